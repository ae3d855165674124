// The SSH1 private key file, read from memory: its public part (modulus,
// exponent, comment), the decryption of its private part (SSH1 triple DES
// keyed with the MD5 of the pass phrase) and the private key it holds.
// Free of Windows headers; its source is free of them too.
#pragma once
#include <cstddef>

struct rsa_st;

const size_t SSH1_KEY_FILE_MIN = 34;
const size_t SSH1_KEY_FILE_MAX = 1048575;

struct Ssh1KeyFile
{
    int cipher;                 // 0 plain, 3 triple DES
    const unsigned char* modulus;
    int modulusLength;
    const unsigned char* exponent;
    int exponentLength;
    const unsigned char* comment;
    int commentLength;
    size_t privateOffset;       // where the private part begins
};

enum Ssh1KeyStatus
{
    SSH1KEY_OK = 0,
    SSH1KEY_REFUSED,            // not such a file, or damaged: no message
    SSH1KEY_CHECK_BYTES,        // the check bytes differ: a wrong pass phrase
};

// A protocol 1 mpint of the file (1 to 8191 bytes, inside the data); 1 and
// the number's bytes, or 0.
int ReadSsh1KeyMpint(const unsigned char** cursor, size_t* remaining,
                     const unsigned char** bytes, int* length);
// The identification, the cipher and the public part; 1 or 0.
int ReadSsh1KeyFileHeader(const unsigned char* data, size_t length, Ssh1KeyFile* file);
// In place, over the whole private part; 0 for an empty pass phrase.
int DecryptSsh1PrivateKey(unsigned char* data, size_t length, const char* passphrase);
// The private part (decrypted): check bytes, d, iqmp, q, p.
Ssh1KeyStatus ReadSsh1PrivatePart(const unsigned char* data, size_t length,
                                  const Ssh1KeyFile* file, rsa_st** key);
