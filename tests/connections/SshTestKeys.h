// Keys made and read with OpenSSL for the SSH tests. Free of Windows
// headers, like its source.
#pragma once
#include <cstddef>
#include <string>

// An RSA key's numbers, as unsigned big-endian bytes.
bool MakeRsaKey(int bits, unsigned long exponent, std::string* e, std::string* n);

// What libssh2 1.10 does with a private key handed to it from memory:
// PEM_read_bio_RSAPrivateKey or PEM_read_bio_DSAPrivateKey with its empty
// pass phrase. True when that yields a key of the type ("ssh-rsa" or
// "ssh-dss") that passes OpenSSL's own check.
bool LibraryReadsPrivateKey(const char* pem, size_t length, const char* type);

// The numbers of a private key in PEM, public and private, as hex text;
// empty when it does not parse.
std::string KeyNumbersOfPem(const char* pem, size_t length);
