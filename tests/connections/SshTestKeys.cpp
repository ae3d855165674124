/*
 * Makes RSA keys for the tests and reads private keys from PEM text through OpenSSL. MakeRsaKey
 * returns the public numbers as raw bytes, LibraryReadsPrivateKey tells whether a key loads and
 * passes OpenSSL's own check, and KeyNumbersOfPem writes a key's numbers as text so that two keys
 * can be compared. Each function frees the OpenSSL objects it creates on every path.
 */
#include "SshTestKeys.h"
#include <cstring>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/dsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

// The library's own calls are the deprecated ones.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

bool NumberOf(EVP_PKEY* key, const char* name, std::string* out)
{
    // A null pointer makes OpenSSL allocate the number, which is then freed here.
    BIGNUM* number = NULL;
    if (!EVP_PKEY_get_bn_param(key, name, &number))
        return false;
    // The bytes are big-endian without leading zeros: 65537 becomes the three bytes 01 00 01.
    out->resize(BN_num_bytes(number));
    BN_bn2bin(number, (unsigned char*)&(*out)[0]);
    BN_free(number);
    return true;
}

// libssh2's pass-phrase callback, with the empty pass phrase it is given.
int LibraryPassphrase(char* buffer, int size, int, void* passphrase)
{
    // One byte is kept for the terminator, so at most size - 1 characters are copied. The returned
    // length leaves the terminator out.
    int n = (int)strlen((const char*)passphrase);
    if (n > size - 1)
        n = size - 1;
    memcpy(buffer, passphrase, n);
    buffer[n] = 0;
    return n;
}

BIO* PemBio(const char* pem, size_t length)
{
    // The BIO reads the caller's memory without copying it, so pem must outlive the BIO.
    return BIO_new_mem_buf(pem, (int)length);
}

}  // namespace

bool MakeRsaKey(int bits, unsigned long exponent, std::string* e, std::string* n)
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(NULL, "RSA", NULL);
    BIGNUM* pub = BN_new();
    EVP_PKEY* key = NULL;
    // The chain stops at the first failure, and the order matters: the context must be initialised
    // for key generation before size and exponent are set. The EVP calls may return negative
    // values on failure, hence the comparison with 0.
    bool made = ctx && pub && BN_set_word(pub, exponent) && EVP_PKEY_keygen_init(ctx) > 0 &&
                EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, bits) > 0 &&
                EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, pub) > 0 &&
                EVP_PKEY_keygen(ctx, &key) > 0 && NumberOf(key, OSSL_PKEY_PARAM_RSA_E, e) &&
                NumberOf(key, OSSL_PKEY_PARAM_RSA_N, n);
    // These frees accept null, so they serve a chain that broke off early as well.
    EVP_PKEY_free(key);
    BN_free(pub);
    EVP_PKEY_CTX_free(ctx);
    return made;
}

bool LibraryReadsPrivateKey(const char* pem, size_t length, const char* type)
{
    BIO* bio = PemBio(pem, length);
    // The callback argument is a non-const pointer, so the empty pass phrase is a local array.
    char empty[] = "";
    bool good = false;
    if (bio && strcmp(type, "ssh-rsa") == 0) {
        RSA* rsa = PEM_read_bio_RSAPrivateKey(bio, NULL, LibraryPassphrase, empty);
        // RSA_check_key can also return -1 for an error, which must not count as good.
        good = rsa && RSA_check_key(rsa) == 1;
        RSA_free(rsa);
    } else if (bio && strcmp(type, "ssh-dss") == 0) {
        DSA* dsa = PEM_read_bio_DSAPrivateKey(bio, NULL, LibraryPassphrase, empty);
        EVP_PKEY* pkey = EVP_PKEY_new();
        EVP_PKEY_CTX* ctx = NULL;
        // The set1 call takes a reference of its own, so dsa and pkey are both freed below. A
        // missing key leaves ctx null and the result false.
        if (dsa && pkey && EVP_PKEY_set1_DSA(pkey, dsa))
            ctx = EVP_PKEY_CTX_new(pkey, NULL);
        good = ctx && EVP_PKEY_check(ctx) == 1;
        EVP_PKEY_CTX_free(ctx);
        EVP_PKEY_free(pkey);
        DSA_free(dsa);
    }
    BIO_free(bio);
    return good;
}

std::string KeyNumbersOfPem(const char* pem, size_t length)
{
    static const char* const names[] = {
        OSSL_PKEY_PARAM_RSA_N, OSSL_PKEY_PARAM_RSA_E, OSSL_PKEY_PARAM_RSA_D,
        OSSL_PKEY_PARAM_RSA_FACTOR1, OSSL_PKEY_PARAM_RSA_FACTOR2,
        OSSL_PKEY_PARAM_RSA_EXPONENT1, OSSL_PKEY_PARAM_RSA_EXPONENT2,
        OSSL_PKEY_PARAM_RSA_COEFFICIENT1, OSSL_PKEY_PARAM_FFC_P, OSSL_PKEY_PARAM_FFC_Q,
        OSSL_PKEY_PARAM_FFC_G, OSSL_PKEY_PARAM_PUB_KEY, OSSL_PKEY_PARAM_PRIV_KEY,
    };
    BIO* bio = PemBio(pem, length);
    EVP_PKEY* pkey = bio ? PEM_read_bio_PrivateKey(bio, NULL, NULL, NULL) : NULL;
    std::string text;
    for (const char* name : names) {
        BIGNUM* number = NULL;
        // Names the key type does not have are skipped, so an RSA key yields the first eight and a
        // DSA key the last five. PEM text that cannot be read gives an empty string.
        if (!pkey || !EVP_PKEY_get_bn_param(pkey, name, &number))
            continue;
        char* hex = BN_bn2hex(number);
        text += std::string(name) + "=" + (hex ? hex : "?") + "\n";
        OPENSSL_free(hex);
        BN_free(number);
    }
    EVP_PKEY_free(pkey);
    BIO_free(bio);
    return text;
}
