// Private key files decoded with OpenSSL behind plain C types: OpenSSH PEM
// (RSA, DSA, PKCS#8) and armoured SSH2 private keys, decrypted with the
// user's pass phrase and handed out unencrypted in memory for the library.
// Free of Windows headers; its source is free of them too.
#pragma once
#include <cstddef>

enum SshKeyStatus
{
    SSHKEY_OK = 0,
    SSHKEY_CANCELLED,           // the pass-phrase prompt was cancelled
    SSHKEY_WRONG_PASSPHRASE,
    SSHKEY_UNSUPPORTED_CIPHER,  // detail: the cipher's name
    SSHKEY_DAMAGED,             // damaged or cut key data
    SSHKEY_PUBLIC_KEY,          // a public key where a private one belongs
    SSHKEY_UNKNOWN_FORMAT,      // detail: the begin line's label, if any
    SSHKEY_UNSUPPORTED_TYPE,    // detail: the key type
    SSHKEY_NO_MEMORY,
};

// The signature of OpenSSL's PEM pass-phrase callback: fills buffer (at
// most size - 1 bytes and a NUL) and returns the length, 0 to cancel.
typedef int (*SshPassphraseFunc)(char* buffer, int size, int rwflag, void* userData);

struct SshPrivateKey
{
    char* pem;              // unencrypted PEM, malloc; wiped by SshFreePrivateKey
    size_t pemLength;
    char type[8];           // "ssh-rsa" or "ssh-dss"
    char detail[64];        // for the messages: what was found
};

SshKeyStatus SshReadPrivateKey(const char* data, size_t length, SshPassphraseFunc ask,
                               void* userData, SshPrivateKey* key);
void SshFreePrivateKey(SshPrivateKey* key);

// Triple DES CBC with a zero IV over data, in place; the key is
// MD5(P) || MD5(P || MD5(P)) cut to 24 bytes, whatever the length of P.
int DecryptArmouredPrivateKey(unsigned char* data, size_t length, const char* passphrase);
