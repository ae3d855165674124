/*
 * Parses an SSH1 private key held in memory without copying it: the pointers in Ssh1KeyFile lead
 * into the caller's bytes, which must outlive them. The header is read first and yields the cipher
 * and the start of the private part. The caller has that part decrypted in place when the cipher
 * asks for it, and it is then joined with the header's modulus and exponent into one RSA key.
 */
#include "connections/ssh/Ssh1KeyFile.h"
#include <cstring>
#include "connections/ssh/Ssh1Crypto.h"
#include "connections/ssh/SshCrypto.h"

static const char kIdentification[] = "SSH PRIVATE KEY FILE FORMAT 1.1\n";

static unsigned int ReadUint32(const unsigned char* p)
{
    return (unsigned int)p[0] << 24 | (unsigned int)p[1] << 16 | (unsigned int)p[2] << 8 | p[3];
}

int ReadSsh1KeyMpint(const unsigned char** cursor, size_t* remaining,
                     const unsigned char** bytes, int* length)
{
    if (*remaining < 2)
        return 0;
    int bits = (*cursor)[0] << 8 | (*cursor)[1];
    // The count is in bits and rounds up to whole bytes: 9 bits take (9 + 7) / 8 = 2 bytes. Cursor
    // and remaining move only on success.
    int n = (bits + 7) / 8;
    if (n < 1 || n > 8191 || (size_t)n > *remaining - 2)
        return 0;
    *bytes = *cursor + 2;
    *length = n;
    *cursor += 2 + n;
    *remaining -= 2 + n;
    return 1;
}

int ReadSsh1KeyFileHeader(const unsigned char* data, size_t length, Ssh1KeyFile* file)
{
    // The identification is compared with its NUL.
    if (length < SSH1_KEY_FILE_MIN || length > SSH1_KEY_FILE_MAX ||
        memcmp(data, kIdentification, sizeof kIdentification) != 0)
        return 0;
    file->cipher = data[33];
    if (file->cipher != 0 && file->cipher != SSH1_CIPHER_3DES)
        return 0;
    if (length < 42)
        return 0;
    // The identification takes 33 bytes with its NUL and the cipher 1; the next 8 bytes are
    // skipped, so the modulus begins at 34 + 8 = 42.
    const unsigned char* cursor = data + 42;
    size_t remaining = length - 42;
    if (!ReadSsh1KeyMpint(&cursor, &remaining, &file->modulus, &file->modulusLength) ||
        !ReadSsh1KeyMpint(&cursor, &remaining, &file->exponent, &file->exponentLength) ||
        remaining < 4)
        return 0;
    size_t commentLength = ReadUint32(cursor);
    if (commentLength > 0x3FFFF || commentLength > remaining - 4)
        return 0;
    file->comment = cursor + 4;
    file->commentLength = (int)commentLength;
    file->privateOffset = (size_t)(cursor + 4 + commentLength - data);
    return 1;
}

int DecryptSsh1PrivateKey(unsigned char* data, size_t length, const char* passphrase)
{
    if (!passphrase || !passphrase[0] || length % 8 != 0 || length > SSH1_KEY_FILE_MAX)
        return 0;
    unsigned char key[16];
    SshMd5(passphrase, strlen(passphrase), key);
    CSsh1Cipher cipher;
    int ok = cipher.Setup3Des(key, sizeof key) && cipher.Transform(data, (int)length, 0);
    SshWipe(key, sizeof key);
    return ok;
}

Ssh1KeyStatus ReadSsh1PrivatePart(const unsigned char* data, size_t length,
                                  const Ssh1KeyFile* file, rsa_st** key)
{
    if (length < 5)
        return SSH1KEY_REFUSED;
    // Two bytes are stored twice. A wrong pass phrase still matches by chance about once in 65536
    // times, so a match does not prove the numbers below.
    if (data[0] != data[2] || data[1] != data[3])
        return SSH1KEY_CHECK_BYTES;
    const unsigned char* cursor = data + 4;
    size_t remaining = length - 4;
    // Slots 0 and 1 come from the header; the loop fills 2 to 5 in file order.
    const unsigned char* numbers[6] = { file->modulus, file->exponent };
    int lengths[6] = { file->modulusLength, file->exponentLength };
    for (int i = 2; i < 6; i++) {
        if (!ReadSsh1KeyMpint(&cursor, &remaining, &numbers[i], &lengths[i]))
            return SSH1KEY_REFUSED;
    }
    *key = Ssh1RsaFromPrivate(numbers, lengths);
    return *key ? SSH1KEY_OK : SSH1KEY_REFUSED;
}
