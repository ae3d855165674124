// The known-hosts files of the key folder: "known_hosts" (protocol 1) and
// "known_hosts2" (protocol 2), one host key per line keyed by the server's
// dotted address; the first line for an address (and, for protocol 2, its
// key type) decides.
#pragma once
#include "platform/win32.h"

enum KnownHostResult
{
    KNOWN_HOST_NONE = 1,
    KNOWN_HOST_MATCH = 2,
    KNOWN_HOST_CHANGED = 3,
};

const DWORD KNOWN_HOSTS_FILE_LIMIT = 16 * 1024 * 1024;

// Cuts the next line of a known-hosts file's bytes at *at into line (limit
// bytes and a NUL), with its line end when that was reached; the rest of a
// longer line is passed over up to its end. Returns the bytes kept.
int NextKnownHostsLine(const char* data, DWORD size, DWORD* at, char* line, int limit);

// A protocol 1 host key: its RSA numbers, unsigned big-endian.
struct Ssh1HostKey
{
    const BYTE* exponent;
    int exponentLength;
    const BYTE* modulus;
    int modulusLength;
};

// Bits of an unsigned big-endian number (leading zero bytes allowed).
int NumberBits(const BYTE* bytes, int length);

KnownHostResult LookupSsh1KnownHost(const Ssh1HostKey* key, const char* address,
                                    const WCHAR* path);
BOOL AppendSsh1KnownHost(const Ssh1HostKey* key, const char* address, const WCHAR* path);
// MD5 over the modulus and then the exponent bytes, as FormatFingerprint
// text (48 bytes of room).
void Ssh1HostKeyFingerprint(char* output, const Ssh1HostKey* key);

// type is the key blob's first string; key is the blob in base64.
KnownHostResult LookupSsh2KnownHost(const char* address, const char* type, const char* key,
                                    const WCHAR* path);
BOOL AppendSsh2KnownHost(const char* address, const char* type, const char* key,
                         const WCHAR* path);
