// The cryptography of SSH protocol 1 behind plain C types: its CRC-32, its
// three ciphers (DES, the inner-CBC triple DES, Blowfish with its words
// byte-reversed), the RSA stages of the key exchange and the challenge,
// and MD5 over three runs. Free of Windows headers; its source is free of
// them too.
#pragma once
#include <cstddef>

struct evp_cipher_ctx_st;
struct rsa_st;

// CRC-32 of the reflected IEEE 802.3 polynomial, started at 0 and not
// inverted at the end, as protocol 1 packets carry it.
unsigned int Ssh1Crc32(const unsigned char* data, int length);

enum Ssh1CipherNumber
{
    SSH1_CIPHER_NONE = 0,
    SSH1_CIPHER_DES = 2,
    SSH1_CIPHER_3DES = 3,
    SSH1_CIPHER_BLOWFISH = 6,
};

// One direction pair of a protocol 1 cipher: an encrypt and a decrypt
// chain, each keyed once with a zero IV and carried from packet to packet.
class CSsh1Cipher
{
public:
    CSsh1Cipher();
    ~CSsh1Cipher();
    CSsh1Cipher(const CSsh1Cipher&) = delete;
    CSsh1Cipher& operator=(const CSsh1Cipher&) = delete;

    // DES on the first 8 key bytes.
    int SetupDes(const unsigned char* key, int length);
    // k1, k2, k3 from 24 bytes or more, k3 = k1 from 16.
    int Setup3Des(const unsigned char* key, int length);
    // 32 key bytes.
    int SetupBlowfish(const unsigned char* key, int length);
    // Picks the setup by the protocol number: 2, 6, any other 3DES.
    int Setup(int number, const unsigned char* key, int length);
    // In place over a multiple of 8 bytes; 0 when the operation failed
    // (the data is then not to be used).
    int Transform(unsigned char* data, int length, int encrypt);
    void Cleanup();
    int Number() const { return m_number; }

private:
    int Chain(evp_cipher_ctx_st** contexts, int count, const unsigned char* key, int keyLength,
              int keyStride, const int* directions, int encrypt, int blowfish);
    int Run(evp_cipher_ctx_st* context, unsigned char* data, int length);

    int m_number;
    // The encrypt side's contexts, then the decrypt side's, each in the
    // order they run; triple DES uses three per side.
    evp_cipher_ctx_st* m_encrypt[3];
    evp_cipher_ctx_st* m_decrypt[3];
    int m_stages;
};

// MD5 over three runs in order.
void Md5OfThree(unsigned char digest[16], const void* a, size_t aLength, const void* b,
                size_t bLength, const void* c, size_t cLength);

// RSA keys from unsigned big-endian numbers; NULL when they cannot be had.
rsa_st* Ssh1RsaFromPublic(const unsigned char* modulus, int modulusLength,
                          const unsigned char* exponent, int exponentLength);
// The CRT values are worked out from d, p and q.
rsa_st* Ssh1RsaFromPrivate(const unsigned char* const numbers[6], const int lengths[6]);
void Ssh1RsaFree(rsa_st* key);
int Ssh1RsaBits(const rsa_st* key);
int Ssh1RsaBytes(const rsa_st* key);
// The modulus as unsigned big-endian bytes into out (Ssh1RsaBytes of room).
int Ssh1RsaModulus(const rsa_st* key, unsigned char* out);
int Ssh1RsaExponent(const rsa_st* key, unsigned char* out, int room);

// PKCS#1 v1.5; the output length, or -1 when the input does not fit the
// key or the operation fails. out holds Ssh1RsaBytes bytes.
int Ssh1RsaPublicEncrypt(const unsigned char* in, int length, unsigned char* out,
                         rsa_st* key);
int Ssh1RsaPrivateDecrypt(const unsigned char* in, int length, unsigned char* out,
                          rsa_st* key);

// The session key sealed for the server: the 32 key bytes, the first 16
// XORed with the session id, encrypted with the smaller key and then the
// larger. out gets the larger key's size; its length, or -1 when the two
// stages cannot nest (the larger modulus must be 11 bytes longer).
int Ssh1SealSessionKey(const unsigned char sessionKey[32], const unsigned char sessionId[16],
                       rsa_st* hostKey, rsa_st* serverKey, unsigned char* out, int room);

// The answer to an RSA challenge: MD5 of the decrypted number as 32
// bytes, right-aligned, then the session id. 0 when the challenge does not
// decrypt to at most 32 bytes.
int Ssh1RsaChallengeResponse(unsigned char response[16], rsa_st* key,
                             const unsigned char* challenge, int length,
                             const unsigned char sessionId[16]);

// Fills with random bytes; 0 when the generator failed.
int Ssh1RandomBytes(unsigned char* buffer, int length);
