/*
 * Provides the checksum, ciphers, MD5 and RSA steps of protocol 1 on top of OpenSSL. The macro has
 * to precede the OpenSSL headers, which would otherwise mark the RSA calls as deprecated. A
 * CSsh1Cipher sets up separate contexts for both directions from one key; they carry the chaining
 * state from call to call, so data has to go through Transform in stream order. The session key
 * and challenge functions build on the RSA wrappers, which report failure as -1, and wipe their
 * plaintext buffers before they return.
 */
#define OPENSSL_SUPPRESS_DEPRECATED
#include "connections/ssh/Ssh1Crypto.h"
#include <cstring>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include "connections/ssh/SshCrypto.h"

// The usual reflected CRC-32 polynomial, but starting at 0 and without the final inversion, so
// results differ from zlib's crc32. Empty data gives 0, and leading zero bytes do not change the
// result.
unsigned int Ssh1Crc32(const unsigned char* data, int length)
{
    static unsigned int table[256];
    // Initializing a static local fills the table exactly once, even if several session threads
    // arrive together.
    static const bool built = [] {
        for (unsigned int n = 0; n < 256; n++) {
            unsigned int c = n;
            for (int k = 0; k < 8; k++)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        return true;
    }();
    (void)built;
    unsigned int crc = 0;
    for (int i = 0; i < length; i++)
        crc = table[(data[i] ^ crc) & 0xFF] ^ (crc >> 8);
    return crc;
}

CSsh1Cipher::CSsh1Cipher() : m_number(SSH1_CIPHER_NONE), m_encrypt(), m_decrypt(), m_stages(0)
{
}

CSsh1Cipher::~CSsh1Cipher()
{
    Cleanup();
}

// Freeing NULL is allowed, so this also clears a chain that was set up only in part. With no
// stages left, Transform refuses until the next successful setup.
void CSsh1Cipher::Cleanup()
{
    for (int i = 0; i < 3; i++) {
        EVP_CIPHER_CTX_free(m_encrypt[i]);
        EVP_CIPHER_CTX_free(m_decrypt[i]);
        m_encrypt[i] = m_decrypt[i] = NULL;
    }
    m_stages = 0;
    m_number = SSH1_CIPHER_NONE;
}

// Keys count contexts of one side, each with its own zero IV; stage i
// takes the key bytes at i * keyStride and runs in directions[i].
int CSsh1Cipher::Chain(evp_cipher_ctx_st** contexts, int count, const unsigned char* key,
                       int keyLength, int keyStride, const int* directions, int encrypt,
                       int blowfish)
{
    if (!SshCryptoInit())
        return 0;
    const EVP_CIPHER* type = blowfish ? EVP_bf_cbc() : EVP_des_cbc();
    unsigned char iv[8] = {};
    for (int i = 0; i < count; i++) {
        contexts[i] = EVP_CIPHER_CTX_new();
        // Decrypting takes the stages from the back with inverted directions. For the 3DES
        // directions 1, 0, 1 it decrypts with k3, encrypts with k2 and decrypts with k1.
        int direction = encrypt ? directions[i] : !directions[count - 1 - i];
        const unsigned char* stageKey = key + (encrypt ? i : count - 1 - i) * keyStride;
        // The cipher is chosen first without a key, because the Blowfish key length must be set
        // before the key goes in. Padding is off: with it, decryption would hold back the last
        // block, and Run would see fewer bytes than it passed in.
        if (!contexts[i] || !EVP_CipherInit_ex(contexts[i], type, NULL, NULL, NULL, direction) ||
            (blowfish && !EVP_CIPHER_CTX_set_key_length(contexts[i], keyLength)) ||
            !EVP_CipherInit_ex(contexts[i], NULL, NULL, stageKey, iv, direction) ||
            !EVP_CIPHER_CTX_set_padding(contexts[i], 0))
            return 0;
    }
    return 1;
}

// Uses the first 8 key bytes and ignores the rest. If only one direction can be set up, both are
// dropped.
int CSsh1Cipher::SetupDes(const unsigned char* key, int length)
{
    Cleanup();
    static const int kForward[] = { 1 };
    if (length < 8 || !Chain(m_encrypt, 1, key, 8, 0, kForward, 1, 0) ||
        !Chain(m_decrypt, 1, key, 8, 0, kForward, 0, 0)) {
        Cleanup();
        return 0;
    }
    m_stages = 1;
    m_number = SSH1_CIPHER_DES;
    return 1;
}

// Three DES-CBC chains over the whole run: encrypt k1, decrypt k2,
// encrypt k3; decrypting runs them backwards.
int CSsh1Cipher::Setup3Des(const unsigned char* key, int length)
{
    Cleanup();
    if (length < 16)
        return 0;
    unsigned char keys[24];
    memcpy(keys, key, 16);
    // A key shorter than 24 bytes reuses its first 8 bytes as k3, which is two-key 3DES.
    memcpy(keys + 16, length >= 24 ? key + 16 : key, 8);
    static const int kEde[] = { 1, 0, 1 };
    int ok = Chain(m_encrypt, 3, keys, 8, 8, kEde, 1, 0) &&
             Chain(m_decrypt, 3, keys, 8, 8, kEde, 0, 0);
    // The key copy is wiped before the result is tested, so both outcomes are covered.
    SshWipe(keys, sizeof keys);
    if (!ok) {
        Cleanup();
        return 0;
    }
    m_stages = 3;
    m_number = SSH1_CIPHER_3DES;
    return 1;
}

int CSsh1Cipher::SetupBlowfish(const unsigned char* key, int length)
{
    Cleanup();
    static const int kForward[] = { 1 };
    // Blowfish takes 32 key bytes here, not OpenSSL's default of 16, hence the length passed to
    // Chain.
    if (length < 32 || !Chain(m_encrypt, 1, key, 32, 0, kForward, 1, 1) ||
        !Chain(m_decrypt, 1, key, 32, 0, kForward, 0, 1)) {
        Cleanup();
        return 0;
    }
    m_stages = 1;
    m_number = SSH1_CIPHER_BLOWFISH;
    return 1;
}

// Numbers other than DES and Blowfish lead to 3DES, and m_number then says 3DES whatever was asked
// for.
int CSsh1Cipher::Setup(int number, const unsigned char* key, int length)
{
    switch (number) {
    case SSH1_CIPHER_DES: return SetupDes(key, length);
    case SSH1_CIPHER_BLOWFISH: return SetupBlowfish(key, length);
    }
    return Setup3Des(key, length);
}

int CSsh1Cipher::Run(evp_cipher_ctx_st* context, unsigned char* data, int length)
{
    int n = 0;
    // Input and output are the same buffer, which EVP permits when they coincide exactly. A
    // shorter output counts as failure.
    return EVP_CipherUpdate(context, data, &n, data, length) && n == length;
}

// Turns 01 02 03 04 into 04 03 02 01. Protocol 1 reads the Blowfish block halves as little-endian
// words and OpenSSL as big-endian ones, so Transform swaps before and after the cipher.
static void ReverseWords(unsigned char* data, int length)
{
    for (int i = 0; i + 4 <= length; i += 4) {
        unsigned char a = data[i], b = data[i + 1];
        data[i] = data[i + 3];
        data[i + 1] = data[i + 2];
        data[i + 2] = b;
        data[i + 3] = a;
    }
}

int CSsh1Cipher::Transform(unsigned char* data, int length, int encrypt)
{
    // Partial blocks are refused before anything changes, as neither the ciphers nor the word swap
    // could handle the remainder.
    if (m_stages == 0 || length < 0 || length % 8 != 0)
        return 0;
    evp_cipher_ctx_st** contexts = encrypt ? m_encrypt : m_decrypt;
    if (m_number == SSH1_CIPHER_BLOWFISH)
        ReverseWords(data, length);
    int ok = 1;
    for (int i = 0; ok && i < m_stages; i++)
        ok = Run(contexts[i], data, length);
    if (m_number == SSH1_CIPHER_BLOWFISH)
        ReverseWords(data, length);
    return ok;
}

// There is no return value: on failure the digest is all zeros. Callers with fewer than three
// pieces pass an empty one with length 0.
void Md5OfThree(unsigned char digest[16], const void* a, size_t aLength, const void* b,
                size_t bLength, const void* c, size_t cLength)
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned int n = 0;
    if (!context || !EVP_DigestInit_ex(context, EVP_md5(), NULL) ||
        !EVP_DigestUpdate(context, a, aLength) || !EVP_DigestUpdate(context, b, bLength) ||
        !EVP_DigestUpdate(context, c, cLength) || !EVP_DigestFinal_ex(context, digest, &n))
        memset(digest, 0, 16);
    EVP_MD_CTX_free(context);
}

rsa_st* Ssh1RsaFromPublic(const unsigned char* modulus, int modulusLength,
                          const unsigned char* exponent, int exponentLength)
{
    RSA* key = RSA_new();
    BIGNUM* n = BN_bin2bn(modulus, modulusLength, NULL);
    BIGNUM* e = BN_bin2bn(exponent, exponentLength, NULL);
    // RSA_set0_key takes over n and e only when it succeeds, so every path into this block still
    // owns them. The free functions accept NULL.
    if (!key || !n || !e || BN_is_zero(n) || BN_is_zero(e) || !RSA_set0_key(key, n, e, NULL)) {
        BN_free(n);
        BN_free(e);
        RSA_free(key);
        return NULL;
    }
    return key;
}

// numbers: n, e, d, iqmp, q, p as the key file holds them.
rsa_st* Ssh1RsaFromPrivate(const unsigned char* const numbers[6], const int lengths[6])
{
    // All entries start as NULL, so the cleanup works no matter where the loop stops.
    BIGNUM* v[6] = {};
    BIGNUM* dmp1 = BN_new();
    BIGNUM* dmq1 = BN_new();
    BIGNUM* scratch = BN_new();
    BN_CTX* context = BN_CTX_new();
    RSA* key = RSA_new();
    bool ok = dmp1 && dmq1 && scratch && context && key;
    for (int i = 0; i < 6 && ok; i++)
        ok = (v[i] = BN_bin2bn(numbers[i], lengths[i], NULL)) != NULL;
    BIGNUM *n = v[0], *e = v[1], *d = v[2], *iqmp = v[3], *q = v[4], *p = v[5];
    // The file lacks the two CRT exponents, so they are computed as d mod (q - 1) and d mod (p -
    // 1). With p = 11, q = 7 and d = 37 that gives dmp1 = 7 and dmq1 = 1.
    ok = ok && !BN_is_zero(p) && !BN_is_zero(q) && BN_copy(scratch, q) &&
         BN_sub_word(scratch, 1) && BN_mod(dmq1, d, scratch, context) && BN_copy(scratch, p) &&
         BN_sub_word(scratch, 1) && BN_mod(dmp1, d, scratch, context);
    BN_clear_free(scratch);
    BN_CTX_free(context);
    if (ok && RSA_set0_key(key, n, e, d)) {
        // Each successful set0 call hands its numbers to the key. Clearing the pointers keeps the
        // cleanup below from freeing them a second time, since RSA_free releases what the key
        // already owns.
        n = e = d = NULL;
        if (RSA_set0_factors(key, p, q)) {
            p = q = NULL;
            if (RSA_set0_crt_params(key, dmp1, dmq1, iqmp)) {
                dmp1 = dmq1 = iqmp = NULL;
                return key;
            }
        }
    }
    BIGNUM* left[] = { n, e, d, iqmp, q, p, dmp1, dmq1 };
    for (BIGNUM* number : left)
        BN_clear_free(number);
    RSA_free(key);
    return NULL;
}

void Ssh1RsaFree(rsa_st* key)
{
    RSA_free(key);
}

int Ssh1RsaBits(const rsa_st* key)
{
    return key ? RSA_bits(key) : 0;
}

int Ssh1RsaBytes(const rsa_st* key)
{
    return key ? RSA_size(key) : 0;
}

// The caller provides Ssh1RsaBytes(key) bytes of room and a key that is not NULL.
int Ssh1RsaModulus(const rsa_st* key, unsigned char* out)
{
    return BN_bn2bin(RSA_get0_n(key), out);
}

int Ssh1RsaExponent(const rsa_st* key, unsigned char* out, int room)
{
    const BIGNUM* e = RSA_get0_e(key);
    // BN_bn2bin does not know the room, so the size has to be checked first.
    if (BN_num_bytes(e) > room)
        return -1;
    return BN_bn2bin(e, out);
}

int Ssh1RsaPublicEncrypt(const unsigned char* in, int length, unsigned char* out,
                         rsa_st* key)
{
    // PKCS #1 padding needs at least 11 bytes, so a 128-byte key takes up to 117 bytes of data.
    if (!key || length < 0 || length > RSA_size(key) - 11)
        return -1;
    int n = RSA_public_encrypt(length, in, out, key, RSA_PKCS1_PADDING);
    return n > 0 ? n : -1;
}

int Ssh1RsaPrivateDecrypt(const unsigned char* in, int length, unsigned char* out,
                          rsa_st* key)
{
    if (!key || length < 1 || length > RSA_size(key))
        return -1;
    int n = RSA_private_decrypt(length, in, out, key, RSA_PKCS1_PADDING);
    // An empty plaintext counts as failure too.
    return n > 0 ? n : -1;
}

// XORs the session id into the first 16 bytes of the session key, then encrypts with the smaller
// key and the result with the larger one. Returns the length in out, or -1.
int Ssh1SealSessionKey(const unsigned char sessionKey[32], const unsigned char sessionId[16],
                       rsa_st* hostKey, rsa_st* serverKey, unsigned char* out, int room)
{
    // The host key goes first when both have the same size.
    rsa_st* first = Ssh1RsaBytes(serverKey) < Ssh1RsaBytes(hostKey) ? serverKey : hostKey;
    rsa_st* second = first == hostKey ? serverKey : hostKey;
    int size = Ssh1RsaBytes(second);
    // Both layers need their 11 bytes of padding. Keys of 96 and 128 bytes work, since 96 is at
    // least 43 and 128 at least 107; two keys of 128 bytes fail, as 139 would be needed. A NULL
    // key has size 0 and is refused here as well.
    if (size > room || Ssh1RsaBytes(first) < 32 + 11 || size < Ssh1RsaBytes(first) + 11)
        return -1;
    unsigned char plain[32];
    // The XOR works on a copy, so the caller's session key stays usable for the cipher.
    memcpy(plain, sessionKey, 32);
    for (int i = 0; i < 16; i++)
        plain[i] ^= sessionId[i];
    // The room for the larger key also covers the output of the smaller one.
    unsigned char* inner = new unsigned char[size];
    int n = Ssh1RsaPublicEncrypt(plain, 32, inner, first);
    // Stage one's output is a number below its modulus, so it is
    // Ssh1RsaBytes(first) long and nests in the second key.
    if (n > 0)
        n = Ssh1RsaPublicEncrypt(inner, n, out, second);
    SshWipe(plain, sizeof plain);
    SshWipe(inner, size);
    delete[] inner;
    return n;
}

// Decrypts the challenge and answers with the MD5 of its 32 bytes and the session id, which ties
// the answer to this session. On 0 the response is not written.
int Ssh1RsaChallengeResponse(unsigned char response[16], rsa_st* key,
                             const unsigned char* challenge, int length,
                             const unsigned char sessionId[16])
{
    int size = Ssh1RsaBytes(key);
    if (size < 1 || length < 1 || length > size)
        return 0;
    unsigned char* plain = new unsigned char[size];
    int n = Ssh1RsaPrivateDecrypt(challenge, length, plain, key);
    int ok = n >= 1 && n <= 32;
    if (ok) {
        // The challenge is a number: a server that sends its own bytes may
        // have dropped leading zeros.
        unsigned char number[32] = {};
        // Aligns the number to the right: 31 bytes land at 1 to 31, and number[0] stays 0.
        memcpy(number + 32 - n, plain, n);
        Md5OfThree(response, number, 32, sessionId, 16, "", 0);
        SshWipe(number, sizeof number);
    }
    SshWipe(plain, size);
    delete[] plain;
    return ok;
}

int Ssh1RandomBytes(unsigned char* buffer, int length)
{
    // RAND_bytes may also return 0 or -1; both become 0 here, and the buffer must not be used
    // then.
    return RAND_bytes(buffer, length) == 1;
}
