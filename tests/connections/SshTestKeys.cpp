#include "SshTestKeys.h"
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

namespace {

bool NumberOf(EVP_PKEY* key, const char* name, std::string* out)
{
    BIGNUM* number = NULL;
    if (!EVP_PKEY_get_bn_param(key, name, &number))
        return false;
    out->resize(BN_num_bytes(number));
    BN_bn2bin(number, (unsigned char*)&(*out)[0]);
    BN_free(number);
    return true;
}

}  // namespace

bool MakeRsaKey(int bits, unsigned long exponent, std::string* e, std::string* n)
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(NULL, "RSA", NULL);
    BIGNUM* pub = BN_new();
    EVP_PKEY* key = NULL;
    bool made = ctx && pub && BN_set_word(pub, exponent) && EVP_PKEY_keygen_init(ctx) > 0 &&
                EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, bits) > 0 &&
                EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, pub) > 0 &&
                EVP_PKEY_keygen(ctx, &key) > 0 && NumberOf(key, OSSL_PKEY_PARAM_RSA_E, e) &&
                NumberOf(key, OSSL_PKEY_PARAM_RSA_N, n);
    EVP_PKEY_free(key);
    BN_free(pub);
    EVP_PKEY_CTX_free(ctx);
    return made;
}
