/*
 * Splits known-hosts lines into tokens and converts key bytes to fingerprint text and to and from
 * base64. Nothing here allocates: tokens are pointers into the caller's line, and results go to
 * the caller's buffers.
 */
#include "connections/ssh/SshText.h"
#include <cstdio>

static const char kBase64[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

static bool EndsToken(char c)
{
    return c == 0 || c == '#' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

const char* ScanToken(const char** cursor)
{
    const char* p = *cursor;
    while (*p == ' ' || *p == '\t')
        p++;
    *cursor = p;
    while (!EndsToken(*p))
        p++;
    return p;
}

// For "host ssh-rsa # note" the count is 3, the third token having length 0 at the '#'.
int SplitTokens(const char* line, const char** starts, int* lengths, int maximum)
{
    int count = 0;
    const char* cursor = line;
    while (count < maximum) {
        const char* end = ScanToken(&cursor);
        starts[count] = cursor;
        lengths[count] = (int)(end - cursor);
        count++;
        if (end == cursor)
            break;
        cursor = end;
    }
    return count;
}

// Sixteen bytes give 47 characters and a zero, 48 in all. A count of 0 still writes the zero.
void FormatFingerprint(char* output, const unsigned char* bytes, int count)
{
    output[0] = 0;
    for (int i = 0; i < count; i++)
        sprintf(output + 3 * i, i + 1 < count ? "%02x:" : "%02x", bytes[i]);
}

int Base64Encode(char* output, int outputSize, const unsigned char* input, int inputLength)
{
    if (inputLength < 0 || outputSize < 1)
        return -1;
    // Every started group of three bytes takes four characters: 4 bytes need 8, so outputSize must
    // be at least 9.
    long long needed = 4LL * ((inputLength + 2) / 3);
    if (needed + 1 > outputSize)
        return -1;
    int n = 0;
    for (int i = 0; i < inputLength; i += 3) {
        unsigned group = (unsigned)input[i] << 16;
        if (i + 1 < inputLength)
            group |= (unsigned)input[i + 1] << 8;
        if (i + 2 < inputLength)
            group |= input[i + 2];
        output[n++] = kBase64[(group >> 18) & 63];
        output[n++] = kBase64[(group >> 12) & 63];
        output[n++] = i + 1 < inputLength ? kBase64[(group >> 6) & 63] : '=';
        output[n++] = i + 2 < inputLength ? kBase64[group & 63] : '=';
    }
    output[n] = 0;
    return n;
}

static int Base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

int Base64DecodeInPlace(char* data, int length)
{
    int written = 0;
    unsigned bits = 0;
    int held = 0;
    for (int i = 0; i < length; i++) {
        int v = Base64Value((unsigned char)data[i]);
        if (v < 0)
            continue;
        bits = (bits << 6) | (unsigned)v;
        held += 6;
        // Four characters yield bytes at the second, third and fourth, with 4, 2 and 0 bits left
        // over. Writing cannot overtake reading, because a byte needs 8 bits and a character
        // brings 6.
        if (held >= 8) {
            held -= 8;
            data[written++] = (char)((bits >> held) & 0xFF);
        }
    }
    return written;
}
