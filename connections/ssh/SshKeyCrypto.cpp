/*
 * Turns the text of a private key file into unencrypted PEM in memory. SshReadPrivateKey has
 * Classify choose the reader: an empty label leads to ReadArmoured, a PEM label to ReadPem. Either
 * reader gets the pass phrase through one shared PassphraseCall and hands back an EVP_PKEY just
 * with SSHKEY_OK, which WritePem then serialises. RsaCrt and DsaNumbersAgree serve both paths:
 * parsing alone does not show that the numbers of a key belong together, and for an encrypted
 * armoured key their verdict is also the sign of a wrong pass phrase.
 */
#include "connections/ssh/SshKeyCrypto.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include "connections/ssh/SshCrypto.h"
#include "connections/ssh/SshKeyText.h"
#include "connections/ssh/SshText.h"

// The first four bytes of an armoured private blob, read big-endian, must give this value.
static const unsigned long kArmouredMagic = 0x3f6ff9ebUL;
// Counts the NUL, so a pass phrase for an armoured key has at most 255 characters.
static const int kPassphraseSize = 256;

// Wraps the caller's prompt so that we learn whether it was asked and
// whether the user cancelled it.
struct PassphraseCall
{
    SshPassphraseFunc ask;
    void* userData;
    // Set before the prompt runs, so it is 1 after a cancel too; ReadPem therefore looks at
    // cancelled first.
    int asked;
    int cancelled;
};

// Has the signature of OpenSSL's PEM callback, and ReadArmouredBlob calls it directly as well. A
// missing prompt function, an error and an empty pass phrase all count as a cancel, because each
// gives a length of 0 or less.
static int AskPassphrase(char* buffer, int size, int rwflag, void* context)
{
    PassphraseCall* call = (PassphraseCall*)context;
    // A reader that tries again after a cancel must not ask the user twice.
    if (call->cancelled)
        return 0;
    call->asked = 1;
    int n = call->ask ? call->ask(buffer, size, rwflag, call->userData) : 0;
    if (n <= 0) {
        call->cancelled = 1;
        return 0;
    }
    return n;
}

// Needs 64 bytes at detail: at most 63 characters and the NUL. Bytes outside printable ASCII
// become '?', since the text comes from the file and ends up in messages.
static void SetDetail(char* detail, const void* text, size_t length)
{
    size_t n = length < 63 ? length : 63;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = ((const unsigned char*)text)[i];
        detail[i] = c >= 32 && c < 127 ? (char)c : '?';
    }
    detail[n] = 0;
}

// The search is bounded by length and not by a NUL, so data may hold zero bytes or lack a
// terminator.
static const char* Find(const char* data, size_t length, const char* what)
{
    return (const char*)memmem(data, length, what, strlen(what));
}

// The bytes of a PEM body (between the headers and the end line), decoded:
// a block cipher leaves a whole number of blocks when nothing is missing.
static bool BodyFillsBlocks(const char* data, size_t length, const char* endLine, int block)
{
    // The body starts at the first blank line, in whichever line-end style comes first. A blank
    // line behind the end line is refused, as the subtraction below would wrap around.
    const char* end = Find(data, length, endLine);
    const char* start = Find(data, length, "\n\n");
    const char* crStart = Find(data, length, "\r\n\r\n");
    if (!start || (crStart && crStart < start))
        start = crStart;
    if (!end || !start || start > end || block < 1)
        return false;
    size_t n = (size_t)(end - start);
    char* body = (char*)malloc(n);
    if (!body)
        return false;
    memcpy(body, start, n);
    int decoded = Base64DecodeInPlace(body, (int)n);
    free(body);
    // With 8-byte blocks, 608 decoded bytes pass, while 605 leave a remainder of 5 and show that
    // something was lost.
    return decoded > 0 && decoded % block == 0;
}

int DecryptArmouredPrivateKey(unsigned char* data, size_t length, const char* passphrase)
{
    size_t n = strlen(passphrase);
    unsigned char key[32];
    // The two digests fill all 32 bytes of key, of which the cipher takes the first 24. The second
    // digest needs the first one appended to the pass phrase, hence the joined block, which is
    // wiped before it is freed.
    SshMd5(passphrase, n, key);
    unsigned char* joined = (unsigned char*)malloc(n + 16);
    if (!joined)
        return 0;
    memcpy(joined, passphrase, n);
    memcpy(joined + n, key, 16);
    SshMd5(joined, n + 16, key + 16);
    SshWipe(joined, n + 16);
    free(joined);
    unsigned char iv[8] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int done = 0, tail = 0;
    // Padding is off, so the output is as long as the input, which must be a multiple of 8. It
    // also means that a wrong pass phrase does not fail here but gives garbage, which
    // KeyFromPayload has to recognise.
    int ok = ctx && EVP_DecryptInit_ex(ctx, EVP_des_ede3_cbc(), NULL, key, iv) &&
             EVP_CIPHER_CTX_set_padding(ctx, 0) &&
             EVP_DecryptUpdate(ctx, data, &done, data, (int)length) &&
             EVP_DecryptFinal_ex(ctx, data + done, &tail);
    EVP_CIPHER_CTX_free(ctx);
    SshWipe(key, sizeof key);
    return ok;
}

// "rsa", "dsa" or "dss" anywhere in the armoured key type, first hit wins.
static const char* HostKeyMethodOf(const unsigned char* type, size_t length)
{
    // Written as i + 3 <= length so that a type shorter than three bytes gives no turn at all,
    // where length - 3 would wrap around.
    for (size_t i = 0; i + 3 <= length; i++) {
        const char* at = (const char*)type + i;
        if (strncasecmp(at, "rsa", 3) == 0)
            return "ssh-rsa";
        if (strncasecmp(at, "dsa", 3) == 0 || strncasecmp(at, "dss", 3) == 0)
            return "ssh-dss";
    }
    return NULL;
}

static bool SameText(const unsigned char* text, size_t length, const char* what)
{
    return length == strlen(what) && strncasecmp((const char*)text, what, length) == 0;
}

// Numbers of a key, read from an armoured payload or from a parsed key.
struct Numbers
{
    BIGNUM* n[8];
    int count;
};

// Stops at the first number that is cut short or cannot be allocated. Numbers read until then stay
// in the slots, and the caller frees them.
static bool ReadNumbers(const unsigned char** cursor, size_t* remaining, Numbers* numbers)
{
    for (int i = 0; i < numbers->count; i++) {
        size_t length = 0;
        const unsigned char* bytes = ArmouredReadMpint(cursor, remaining, &length);
        numbers->n[i] = bytes ? BN_bin2bn(bytes, (int)length, NULL) : NULL;
        if (!numbers->n[i])
            return false;
    }
    return true;
}

// Clears each number before freeing it, as private exponents and factors are among them; NULL
// slots do no harm.
static void FreeNumbers(Numbers* numbers)
{
    for (int i = 0; i < numbers->count; i++)
        BN_clear_free(numbers->n[i]);
}

// The builder holds pointers to the pushed numbers until OSSL_PARAM_BLD_to_param runs, so the
// callers keep their BIGNUMs alive across this call. The caller owns the returned key; NULL means
// that OpenSSL refused the parameters or ran out of memory.
static EVP_PKEY* KeyFromParams(const char* name, OSSL_PARAM_BLD* builder)
{
    EVP_PKEY* pkey = NULL;
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(builder);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(NULL, name, NULL);
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx) <= 0 ||
        EVP_PKEY_fromdata(ctx, &pkey, EVP_PKEY_KEYPAIR, params) <= 0)
        pkey = NULL;
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    return pkey;
}

static bool IsInverseModulo(const BIGNUM* a, const BIGNUM* b, const BIGNUM* m, BN_CTX* bn)
{
    BIGNUM* product = BN_new();
    bool one = product && BN_mod_mul(product, a, b, m, bn) && BN_is_one(product);
    BN_clear_free(product);
    return one;
}

// d mod (f - 1), which must invert e there: so a damaged d, e or factor
// is refused instead of making a key that only the server finds wrong.
static bool CrtExponent(BIGNUM* out, const BIGNUM* d, const BIGNUM* e, const BIGNUM* factor,
                        BN_CTX* bn)
{
    BIGNUM* fm1 = BN_new();
    // A factor of 0 or 1 is turned away before BN_mod, which cannot divide by zero.
    bool ok = fm1 && !BN_is_zero(factor) && BN_sub(fm1, factor, BN_value_one()) &&
              !BN_is_zero(fm1) && BN_mod(out, d, fm1, bn) && IsInverseModulo(e, out, fm1, bn);
    BN_clear_free(fm1);
    return ok;
}

// n = p q, and the CRT values, computed rather than read; d must invert e
// modulo each p - 1, so a damaged number is refused instead of making a
// key that only the server finds wrong.
static bool RsaCrt(BIGNUM* dmp1, BIGNUM* dmq1, BIGNUM* iqmp, const BIGNUM* e, const BIGNUM* d,
                   const BIGNUM* n, const BIGNUM* p, const BIGNUM* q, BN_CTX* bn)
{
    BIGNUM* product = BN_new();
    // For p = 11, q = 3, n = 33, e = 3, d = 7: dmp1 = 7 mod 10 = 7 and 3 * 7 = 21 leaves 1 modulo
    // 10; dmq1 = 7 mod 2 = 1 and 3 * 1 leaves 1 modulo 2; iqmp = 4, because 3 * 4 = 12 leaves 1
    // modulo 11. Swapping p and q would give another iqmp.
    bool ok = product && BN_mul(product, p, q, bn) && BN_cmp(product, n) == 0 &&
              CrtExponent(dmp1, d, e, p, bn) && CrtExponent(dmq1, d, e, q, bn) &&
              BN_mod_inverse(iqmp, q, p, bn);
    BN_free(product);
    return ok;
}

// e, d, n, u, then the factors: the fifth number is q, the sixth p.
static EVP_PKEY* BuildRsa(const Numbers* numbers, BN_CTX* bn)
{
    // The fourth number, u, is read just to get past it: RsaCrt computes the coefficient from p
    // and q, in the direction OpenSSL expects.
    BIGNUM *e = numbers->n[0], *d = numbers->n[1], *n = numbers->n[2];
    BIGNUM *q = numbers->n[4], *p = numbers->n[5];
    BIGNUM* dmp1 = BN_new();
    BIGNUM* dmq1 = BN_new();
    BIGNUM* iqmp = BN_new();
    OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
    EVP_PKEY* pkey = NULL;
    if (dmp1 && dmq1 && iqmp && builder && RsaCrt(dmp1, dmq1, iqmp, e, d, n, p, q, bn) &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_N, n) &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_E, e) &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_D, d) &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_FACTOR1, p) &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_FACTOR2, q) &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_EXPONENT1, dmp1) &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_EXPONENT2, dmq1) &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, iqmp))
        pkey = KeyFromParams("RSA", builder);
    OSSL_PARAM_BLD_free(builder);
    BN_clear_free(dmp1);
    BN_clear_free(dmq1);
    BN_clear_free(iqmp);
    return pkey;
}

// q divides p - 1, g has order q and y = g^x mod p: a damaged number fails.
static bool DsaNumbersAgree(const BIGNUM* p, const BIGNUM* q, const BIGNUM* g,
                            const BIGNUM* y, const BIGNUM* x, BN_CTX* bn)
{
    BIGNUM* pm1 = BN_new();
    BIGNUM* check = BN_new();
    // For p = 23, q = 11, g = 4, x = 3, y = 18: 22 is a multiple of 11, 4^11 mod 23 is 1, and 4^3
    // = 64 leaves 18. g = 1 needs its own test, since 1 raised to any power is 1 and would pass as
    // having order q.
    bool ok = pm1 && check && !BN_is_zero(p) && !BN_is_zero(q) && !BN_is_zero(g) &&
              !BN_is_one(g) && BN_sub(pm1, p, BN_value_one()) && BN_mod(check, pm1, q, bn) &&
              BN_is_zero(check) && BN_mod_exp(check, g, q, p, bn) && BN_is_one(check) &&
              BN_mod_exp(check, g, x, p, bn) && BN_cmp(check, y) == 0;
    BN_free(pm1);
    BN_free(check);
    return ok;
}

// p, g, q, y, x.
static EVP_PKEY* BuildDsa(const Numbers* numbers, BN_CTX* bn)
{
    // The payload has g ahead of q, while DsaNumbersAgree takes q ahead of g, so the names here
    // carry the reordering.
    BIGNUM *p = numbers->n[0], *g = numbers->n[1], *q = numbers->n[2];
    BIGNUM *y = numbers->n[3], *x = numbers->n[4];
    OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
    EVP_PKEY* pkey = NULL;
    if (builder && DsaNumbersAgree(p, q, g, y, x, bn) &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_FFC_P, p) &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_FFC_Q, q) &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_FFC_G, g) &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_PUB_KEY, y) &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_PRIV_KEY, x))
        pkey = KeyFromParams("DSA", builder);
    OSSL_PARAM_BLD_free(builder);
    return pkey;
}

// Numbers of a key OpenSSL parsed, by parameter name; false when one is
// missing.
static bool KeyNumbers(EVP_PKEY* pkey, const char* const* names, Numbers* numbers)
{
    bool all = true;
    for (int i = 0; i < numbers->count; i++) {
        // EVP_PKEY_get_bn_param allocates a number when it finds NULL here, and the caller frees
        // it with FreeNumbers. The call stands left of && so that it runs for each name even after
        // one was missing.
        numbers->n[i] = NULL;
        all = EVP_PKEY_get_bn_param(pkey, names[i], &numbers->n[i]) && all;
    }
    return all;
}

// OpenSSL signs with the file's own CRT values: they must be the ones the
// other numbers give.
static bool RsaKeyAgrees(EVP_PKEY* pkey, BN_CTX* bn)
{
    // The first five follow the parameters of RsaCrt (e, d, n, p, q), the last three its results,
    // so v[5] to v[7] compare with crt.n[0] to crt.n[2]. A change of order here must be made in
    // those indexes too.
    static const char* const names[] = {
        OSSL_PKEY_PARAM_RSA_E, OSSL_PKEY_PARAM_RSA_D, OSSL_PKEY_PARAM_RSA_N,
        OSSL_PKEY_PARAM_RSA_FACTOR1, OSSL_PKEY_PARAM_RSA_FACTOR2,
        OSSL_PKEY_PARAM_RSA_EXPONENT1, OSSL_PKEY_PARAM_RSA_EXPONENT2,
        OSSL_PKEY_PARAM_RSA_COEFFICIENT1,
    };
    Numbers numbers = { {}, 8 };
    Numbers crt = { { BN_new(), BN_new(), BN_new() }, 3 };
    BIGNUM** v = numbers.n;
    // The three result numbers are tested before RsaCrt writes to them, as BN_new may have
    // returned NULL.
    bool ok = KeyNumbers(pkey, names, &numbers) && crt.n[0] && crt.n[1] && crt.n[2] &&
              RsaCrt(crt.n[0], crt.n[1], crt.n[2], v[0], v[1], v[2], v[3], v[4], bn) &&
              BN_cmp(crt.n[0], v[5]) == 0 && BN_cmp(crt.n[1], v[6]) == 0 &&
              BN_cmp(crt.n[2], v[7]) == 0;
    FreeNumbers(&numbers);
    FreeNumbers(&crt);
    return ok;
}

static bool DsaKeyAgrees(EVP_PKEY* pkey, BN_CTX* bn)
{
    // In the order of DsaNumbersAgree's parameters, which is not the order of an armoured payload.
    static const char* const names[] = { OSSL_PKEY_PARAM_FFC_P, OSSL_PKEY_PARAM_FFC_Q,
                                         OSSL_PKEY_PARAM_FFC_G, OSSL_PKEY_PARAM_PUB_KEY,
                                         OSSL_PKEY_PARAM_PRIV_KEY };
    Numbers numbers = { {}, 5 };
    BIGNUM** v = numbers.n;
    bool ok = KeyNumbers(pkey, names, &numbers) &&
              DsaNumbersAgree(v[0], v[1], v[2], v[3], v[4], bn);
    FreeNumbers(&numbers);
    return ok;
}

// A PEM body damaged inside a number still parses: its numbers must agree.
// Other key types are judged later, by their type.
static bool KeyAgrees(EVP_PKEY* pkey)
{
    BN_CTX* bn = BN_CTX_new();
    bool ok = bn && (EVP_PKEY_is_a(pkey, "RSA")   ? RsaKeyAgrees(pkey, bn)
                     : EVP_PKEY_is_a(pkey, "DSA") ? DsaKeyAgrees(pkey, bn)
                                                  : true);
    BN_CTX_free(bn);
    return ok;
}

// Sets *pkey to a key, owned by the caller, just when it returns SSHKEY_OK. The tests run so that
// the user is not asked for a pass phrase when the file is visibly cut or its cipher is unknown.
static SshKeyStatus ReadPem(const char* data, size_t length, const char* label,
                            PassphraseCall* call, EVP_PKEY** pkey, char* detail)
{
    char endLine[96];
    // At most 9 + 63 + 5 characters and a NUL, 78 bytes, as Classify cuts labels at 63.
    snprintf(endLine, sizeof endLine, "-----END %s-----", label);
    if (!Find(data, length, endLine))
        return SSHKEY_DAMAGED;
    const EVP_CIPHER* cipher = NULL;
    const char* dek = Find(data, length, "DEK-Info: ");
    if (dek) {
        // Steps over the 10 characters of "DEK-Info: "; the name then runs to the comma, so
        // "DEK-Info: DES-EDE3-CBC,..." gives "DES-EDE3-CBC".
        dek += 10;
        size_t n = 0;
        while (dek + n < data + length && dek[n] != ',' && dek[n] > 32)
            n++;
        char name[64];
        SetDetail(name, dek, n);
        cipher = EVP_get_cipherbyname(name);
        if (!cipher) {
            strcpy(detail, name);
            return SSHKEY_UNSUPPORTED_CIPHER;
        }
    }
    BIO* bio = BIO_new_mem_buf(data, (int)length);
    if (!bio)
        return SSHKEY_NO_MEMORY;
    *pkey = PEM_read_bio_PrivateKey(bio, NULL, AskPassphrase, call);
    BIO_free(bio);
    // A key that parsed but whose numbers disagree is damaged, whatever pass phrase was given.
    if (*pkey && KeyAgrees(*pkey))
        return SSHKEY_OK;
    if (*pkey) {
        EVP_PKEY_free(*pkey);
        *pkey = NULL;
        return SSHKEY_DAMAGED;
    }
    if (call->cancelled)
        return SSHKEY_CANCELLED;
    // OpenSSL failed after a pass phrase was given, which a wrong one and a damaged body can both
    // cause. With a DEK-Info cipher, a body of whole blocks speaks for a wrong pass phrase and a
    // broken block for damage. Without that header there is no such test, and the pass phrase gets
    // the blame.
    if (call->asked && (!cipher || BodyFillsBlocks(data, length, endLine,
                                                   EVP_CIPHER_get_block_size(cipher))))
        return SSHKEY_WRONG_PASSPHRASE;
    return SSHKEY_DAMAGED;
}

// Reads the decrypted or plain payload: a uint32 length, for DSA a flag, then the numbers. Returns
// NULL for each thing that does not fit, which the caller turns into a status.
static EVP_PKEY* KeyFromPayload(const unsigned char* payload, size_t length, bool rsa)
{
    const unsigned char* cursor = payload;
    size_t remaining = length;
    size_t inner = ArmouredReadUint32(&cursor, &remaining);
    // After a wrong pass phrase this length is garbage and mostly too large, so many such keys end
    // here. Cutting remaining to it drops the cipher's filler: a payload of 592 bytes with an
    // inner length of 583 leaves 588 after the length, and the last 5 are ignored.
    if (remaining < 4 || inner > remaining)
        return NULL;
    remaining = inner;
    // DSA keys carry a flag for predefined parameters; only 0 is in use.
    if (!rsa && ArmouredReadUint32(&cursor, &remaining) != 0)
        return NULL;
    Numbers numbers = { {}, rsa ? 6 : 5 };
    BN_CTX* bn = BN_CTX_new();
    EVP_PKEY* pkey = NULL;
    if (bn && ReadNumbers(&cursor, &remaining, &numbers))
        pkey = rsa ? BuildRsa(&numbers, bn) : BuildDsa(&numbers, bn);
    FreeNumbers(&numbers);
    BN_CTX_free(bn);
    return pkey;
}

// Walks the blob in its fixed order: magic, a uint32 that is passed over, key type, cipher name,
// payload length, payload. The payload is decrypted in place, so afterwards the blob holds the
// private numbers in clear and ReadArmoured wipes it.
static SshKeyStatus ReadArmouredBlob(unsigned char* blob, size_t length, PassphraseCall* call,
                                     EVP_PKEY** pkey, char* detail)
{
    const unsigned char* cursor = blob;
    size_t remaining = length;
    if (length < 9 || ArmouredReadUint32(&cursor, &remaining) != kArmouredMagic)
        return SSHKEY_DAMAGED;
    ArmouredReadUint32(&cursor, &remaining);
    size_t n = 0;
    const unsigned char* type = ArmouredReadString(&cursor, &remaining, &n);
    const char* method = type && n >= 3 ? HostKeyMethodOf(type, n) : NULL;
    if (!method) {
        SetDetail(detail, type ? (const char*)type : "", n);
        return SSHKEY_UNSUPPORTED_TYPE;
    }
    const unsigned char* cipher = ArmouredReadString(&cursor, &remaining, &n);
    if (!cipher)
        return SSHKEY_DAMAGED;
    bool encrypted = SameText(cipher, n, "3des-cbc");
    if (!encrypted && !SameText(cipher, n, "none")) {
        SetDetail(detail, cipher, n);
        return SSHKEY_UNSUPPORTED_CIPHER;
    }
    size_t payloadLength = ArmouredReadUint32(&cursor, &remaining);
    // Decryption runs without padding and needs whole 8-byte blocks, so any other length means a
    // damaged file and is caught before the prompt.
    if (payloadLength > remaining || (encrypted && payloadLength % 8))
        return SSHKEY_DAMAGED;
    unsigned char* payload = (unsigned char*)cursor;
    if (encrypted) {
        char passphrase[kPassphraseSize] = {};
        int given = AskPassphrase(passphrase, kPassphraseSize, 0, call);
        int decrypted = given > 0 && DecryptArmouredPrivateKey(payload, payloadLength, passphrase);
        // Wiped ahead of the tests below, so that no return leaves the pass phrase on the stack.
        SshWipe(passphrase, sizeof passphrase);
        // Tested first, because decrypted is 0 after a cancel as well.
        if (given <= 0)
            return SSHKEY_CANCELLED;
        if (!decrypted)
            return SSHKEY_NO_MEMORY;
    }
    *pkey = KeyFromPayload(payload, payloadLength, method[4] == 'r');
    if (*pkey)
        return SSHKEY_OK;
    // The format gives no other sign of a failed decryption, so damage inside an encrypted payload
    // is reported as a wrong pass phrase too.
    return encrypted ? SSHKEY_WRONG_PASSPHRASE : SSHKEY_DAMAGED;
}

static SshKeyStatus ReadArmoured(const char* data, size_t length, PassphraseCall* call,
                                 EVP_PKEY** pkey, char* detail)
{
    unsigned char* blob = NULL;
    size_t blobLength = 0;
    int isPrivate = 0;
    if (ArmouredTextToBlob(data, length, &blob, &blobLength, &isPrivate) != ARMOUR_OK)
        return SSHKEY_DAMAGED;
    SshKeyStatus status = isPrivate ? ReadArmouredBlob(blob, blobLength, call, pkey, detail)
                                    : SSHKEY_PUBLIC_KEY;
    SshWipe(blob, blobLength);
    free(blob);
    return status;
}

// The unencrypted PKCS#8 form that the library reads from memory.
static SshKeyStatus WritePem(EVP_PKEY* pkey, SshPrivateKey* key)
{
    // The text is copied out before BIO_free, which takes the BIO's memory with it. The added NUL
    // is not counted in pemLength.
    BIO* bio = BIO_new(BIO_s_secmem());
    if (!bio || !PEM_write_bio_PrivateKey(bio, pkey, NULL, NULL, 0, NULL, NULL)) {
        BIO_free(bio);
        return SSHKEY_NO_MEMORY;
    }
    char* text = NULL;
    long n = BIO_get_mem_data(bio, &text);
    key->pem = n > 0 ? (char*)malloc((size_t)n + 1) : NULL;
    if (key->pem) {
        memcpy(key->pem, text, (size_t)n);
        key->pem[n] = 0;
        key->pemLength = (size_t)n;
    }
    BIO_free(bio);
    return key->pem ? SSHKEY_OK : SSHKEY_NO_MEMORY;
}

// Which reader a file needs, or what it holds instead.
static SshKeyStatus Classify(const char* data, size_t length, char* label)
{
    if (Find(data, length, "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----"))
        return SSHKEY_OK;
    size_t at = 0;
    // A one-line public key counts just at the start of the text, after leading blanks.
    while (at < length && (unsigned char)data[at] <= 32)
        at++;
    if (Find(data, length, "---- BEGIN SSH2 PUBLIC KEY ----") ||
        (length - at > 4 && memcmp(data + at, "ssh-", 4) == 0))
        return SSHKEY_PUBLIC_KEY;
    const char* begin = Find(data, length, "-----BEGIN ");
    if (!begin)
        return SSHKEY_UNKNOWN_FORMAT;
    // Steps over the 11 characters of "-----BEGIN ". Without closing dashes the label becomes
    // empty and the format unknown; "EC PRIVATE KEY" is unknown too, but stays in label for the
    // message.
    begin += 11;
    const char* end = Find(begin, (size_t)(data + length - begin), "-----");
    SetDetail(label, begin, end ? (size_t)(end - begin) : 0);
    if (strstr(label, "PUBLIC KEY"))
        return SSHKEY_PUBLIC_KEY;
    if (strcmp(label, "RSA PRIVATE KEY") && strcmp(label, "DSA PRIVATE KEY") &&
        strcmp(label, "PRIVATE KEY") && strcmp(label, "ENCRYPTED PRIVATE KEY"))
        return SSHKEY_UNKNOWN_FORMAT;
    return SSHKEY_OK;
}

SshKeyStatus SshReadPrivateKey(const char* data, size_t length, SshPassphraseFunc ask,
                               void* userData, SshPrivateKey* key)
{
    // Drops an earlier pem pointer without freeing it, so a key that is used again must go through
    // SshFreePrivateKey first. After any status but SSHKEY_OK, pem is NULL.
    memset(key, 0, sizeof *key);
    SshCryptoInit();
    SshKeyStatus status = Classify(data, length, key->detail);
    if (status != SSHKEY_OK)
        return status;
    char label[64];
    // Classify left its label in detail; it moves out so that detail is empty for whatever the
    // reader has to report.
    strcpy(label, key->detail);
    key->detail[0] = 0;
    PassphraseCall call = { ask, userData, 0, 0 };
    EVP_PKEY* pkey = NULL;
    status = label[0] ? ReadPem(data, length, label, &call, &pkey, key->detail)
                      : ReadArmoured(data, length, &call, &pkey, key->detail);
    if (status != SSHKEY_OK)
        return status;
    if (EVP_PKEY_is_a(pkey, "RSA"))
        strcpy(key->type, "ssh-rsa");
    else if (EVP_PKEY_is_a(pkey, "DSA"))
        strcpy(key->type, "ssh-dss");
    else
        status = SSHKEY_UNSUPPORTED_TYPE;
    if (status == SSHKEY_OK)
        status = WritePem(pkey, key);
    // Reached by PKCS#8 files with another kind of key, which KeyAgrees lets through. The name
    // belongs to pkey, so it is copied before the key is freed.
    if (status == SSHKEY_UNSUPPORTED_TYPE)
        snprintf(key->detail, sizeof key->detail, "%s", EVP_PKEY_get0_type_name(pkey));
    EVP_PKEY_free(pkey);
    return status;
}

// Calling it again, or on a key whose read failed, does nothing, as pem is then NULL.
void SshFreePrivateKey(SshPrivateKey* key)
{
    if (key->pem)
        SshWipe(key->pem, key->pemLength);
    free(key->pem);
    key->pem = NULL;
    key->pemLength = 0;
}
