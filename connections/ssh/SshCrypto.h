// OpenSSL for the SSH code behind plain C types: the providers, MD5, the
// decimal numbers of the protocol 1 known-hosts file and wiping. Free of
// Windows headers; its source is free of them too.
#pragma once
#include <cstddef>

// Loads the legacy providers (Blowfish, CAST, RC4, DES) and the default
// one beside them, once per process; 1 when both are there.
int SshCryptoInit();

void SshMd5(const void* data, size_t length, unsigned char digest[16]);

// An unsigned big-endian number as decimal text, freed with SshFreeText;
// NULL when out of memory.
char* SshNumberToDecimal(const unsigned char* bytes, int length);
void SshFreeText(char* text);

// 1 when the decimal text (length bytes, digits only) is the number, 0
// when it is another, -1 when it is no decimal number.
int SshNumberEqualsDecimal(const unsigned char* bytes, int length, const char* decimal,
                           int decimalLength);

// Decimal text (length bytes, digits only) as an unsigned big-endian
// number without leading zeros, in *bytes freed with SshFreeText: 1; 0 when
// it is no decimal number; -1 when out of memory.
int SshDecimalToNumber(const char* decimal, int decimalLength, unsigned char** bytes,
                       int* length);

// Overwrites memory that held a secret; the compiler cannot drop it.
void SshWipe(void* data, size_t length);
