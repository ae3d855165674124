// The text forms of SSH2 key files, free of Windows and library headers:
// armoured files (a base64 body framed by "----" lines, RFC 4716 style),
// the numbers of their blobs, and one-line public keys.
#pragma once
#include <cstddef>

enum ArmourStatus
{
    ARMOUR_OK = 0,
    ARMOUR_NOT_ARMOURED,    // no "---- BEGIN" line
    ARMOUR_CUT,             // no end line, no body, or too large
};

// Largest armoured file taken.
const size_t ARMOURED_FILE_LIMIT = 8095;

// Decodes the body into a malloc block (*blob, free with free); *isPrivate
// when the file is framed as an encrypted private key.
ArmourStatus ArmouredTextToBlob(const char* text, size_t length, unsigned char** blob,
                                size_t* blobLength, int* isPrivate);

// Readers of a blob: each consumes its bytes from the cursor.
// A uint32 with fewer than 4 bytes left consumes the rest and gives 0.
unsigned long ArmouredReadUint32(const unsigned char** cursor, size_t* remaining);
// A string (uint32 length, bytes), cut to what remains; NULL for none.
const unsigned char* ArmouredReadString(const unsigned char** cursor, size_t* remaining,
                                        size_t* length);
// An mpint of the armoured form (uint32 bit count, big-endian bytes);
// NULL when its bytes are not all there.
const unsigned char* ArmouredReadMpint(const unsigned char** cursor, size_t* remaining,
                                       size_t* length);

// A public key file in the one-line form ("ssh-rsa BASE64 comment") or
// armoured: its type (the blob's first string) and the blob, in a malloc
// block. 0 when it holds no usable public key.
int ParsePublicKeyText(const char* text, size_t length, char* type, size_t typeSize,
                       unsigned char** blob, size_t* blobLength);

// "type BASE64\n" for a key blob, in a malloc block; NULL without memory.
char* OneLinePublicKey(const char* type, const unsigned char* blob, size_t blobLength,
                       size_t* textLength);
