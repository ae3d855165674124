// Text routines that the SSH code and the known-hosts manager share: the
// tokens of a known-hosts line, fingerprint text and base64. Free of
// Windows and library headers, so that both sides of the SSH code use them.
#pragma once

// Skips blanks and tabs at *cursor (which then points at the token) and
// returns the token's end: the first zero, '#', blank, tab, CR or LF.
const char* ScanToken(const char** cursor);

// Stores start and length of each token of line until a token is empty
// (a '#' starts none) or maximum are stored; the count includes that last
// empty token.
int SplitTokens(const char* line, const char** starts, int* lengths, int maximum);

// "%02x:" per byte, the last without ':'; output needs 3 bytes per byte.
void FormatFingerprint(char* output, const unsigned char* bytes, int count);

// Standard base64 with '=' padding and a terminating zero; the number of
// characters written, or -1 when they and the zero do not fit.
int Base64Encode(char* output, int outputSize, const unsigned char* input, int inputLength);

// Decodes the base64 characters of data into its first bytes, skipping
// every byte outside the alphabet; returns the number of whole bytes.
int Base64DecodeInPlace(char* data, int length);
