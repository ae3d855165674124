// RSA keys made with OpenSSL for the SSH tests, as unsigned big-endian
// numbers. Free of Windows headers, like its source.
#pragma once
#include <string>

bool MakeRsaKey(int bits, unsigned long exponent, std::string* e, std::string* n);
