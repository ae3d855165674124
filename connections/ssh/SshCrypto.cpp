/*
 * Callers get plain bytes, C strings and int results, while each BIGNUM made here is freed before
 * its function returns. Results of unknown size leave as malloc blocks for SshFreeText. Both
 * functions that take decimal text go through ParseDecimal, so they agree on what counts as a
 * number.
 */
#include "connections/ssh/SshCrypto.h"
#include <cstring>
#include <cstdlib>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

static int LoadProviders()
{
    // The legacy provider alone would hide AES and 3DES: load both.
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(NULL, "legacy");
    OSSL_PROVIDER* standard = OSSL_PROVIDER_load(NULL, "default");
    return legacy && standard;
}

int SshCryptoInit()
{
    // The function-local static is initialised by the first call, even when threads arrive
    // together. A failed load is kept too: later calls return 0 without trying again.
    static const int loaded = LoadProviders();
    return loaded;
}

void SshMd5(const void* data, size_t length, unsigned char digest[16])
{
    unsigned int n = 0;
    if (!EVP_Digest(data, length, digest, &n, EVP_md5(), NULL))
        memset(digest, 0, 16);
}

char* SshNumberToDecimal(const unsigned char* bytes, int length)
{
    BIGNUM* number = BN_bin2bn(bytes, length, NULL);
    if (!number)
        return NULL;
    char* decimal = BN_bn2dec(number);
    BN_free(number);
    if (!decimal)
        return NULL;
    // Handed out as malloc memory so that the caller needs no OpenSSL.
    char* copy = (char*)malloc(strlen(decimal) + 1);
    if (copy)
        strcpy(copy, decimal);
    OPENSSL_free(decimal);
    return copy;
}

void SshFreeText(char* text)
{
    free(text);
}

// Digits only, all of them, none too many; NULL otherwise or out of memory.
static BIGNUM* ParseDecimal(const char* decimal, int decimalLength)
{
    if (decimalLength < 1 || decimalLength > 4096)
        return NULL;
    // BN_dec2bn alone would accept a leading minus sign and stop quietly at the first non-digit.
    for (int i = 0; i < decimalLength; i++) {
        if (decimal[i] < '0' || decimal[i] > '9')
            return NULL;
    }
    // The input carries a length and need not end in a NUL, which BN_dec2bn requires.
    char* text = (char*)malloc(decimalLength + 1);
    if (!text)
        return NULL;
    memcpy(text, decimal, decimalLength);
    text[decimalLength] = 0;
    BIGNUM* number = NULL;
    int parsed = BN_dec2bn(&number, text);
    free(text);
    if (parsed != decimalLength) {
        BN_free(number);
        return NULL;
    }
    return number;
}

int SshNumberEqualsDecimal(const unsigned char* bytes, int length, const char* decimal,
                           int decimalLength)
{
    BIGNUM* recorded = ParseDecimal(decimal, decimalLength);
    BIGNUM* number = BN_bin2bn(bytes, length, NULL);
    // Stays -1 when either number could not be made, so running out of memory also reads as "no
    // decimal number".
    int result = -1;
    if (recorded && number)
        result = BN_cmp(recorded, number) == 0;
    BN_free(recorded);
    BN_free(number);
    return result;
}

int SshDecimalToNumber(const char* decimal, int decimalLength, unsigned char** bytes,
                       int* length)
{
    *bytes = NULL;
    *length = 0;
    BIGNUM* number = ParseDecimal(decimal, decimalLength);
    if (!number)
        return 0;
    // "256" gives n = 2 and the bytes 01 00. "0" gives n = 0; the extra byte keeps malloc from
    // being asked for zero bytes, and the result is 1 with length 0.
    int n = BN_num_bytes(number);
    *bytes = (unsigned char*)malloc(n + 1);
    if (*bytes) {
        *length = BN_bn2bin(number, *bytes);
    }
    BN_free(number);
    return *bytes ? 1 : -1;
}

void SshWipe(void* data, size_t length)
{
    OPENSSL_cleanse(data, length);
}
