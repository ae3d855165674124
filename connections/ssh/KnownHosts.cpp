/*
 * Checks a server's host key against a text file of known keys and adds new keys to it, for both
 * protocol versions. A lookup packs what it seeks into an entry struct and passes it with a line
 * check to ScanLines, which stops at the first line whose check gives something other than
 * KNOWN_HOST_NONE. The checks cut a line into tokens in the order in which the append functions
 * write them, so both sides have to change together. Nothing is kept between calls.
 */
#include "platform/win32.h"
#include <cstring>
#include <cstdio>
#include "connections/ssh/KnownHosts.h"
#include "connections/ssh/SshCrypto.h"
#include "connections/ssh/SshFiles.h"
#include "connections/ssh/SshText.h"
#include "terminal/AnsiBuffer.h"

// Room for one line on the stack of ScanLines. The decimal modulus is the long part of a protocol
// 1 line: 16384 bits take 4933 digits, which still fits.
static const int kLineLimit = 8192;

// Borrowed pointers that live for one ScanLines call. They travel through an untyped argument, and
// CheckSsh1Line casts them back.
struct Ssh1Entry
{
    const Ssh1HostKey* key;
    const char* address;
};

struct Ssh2Entry
{
    const char* address;
    const char* type;
    const char* key;
};

// The entry must be the struct that the chosen check casts to; the compiler cannot verify this
// pairing.
typedef KnownHostResult (*LineCheck)(const char* line, const void* entry);

// Every CR or LF ends a line, so "a b\r\n" gives "a b\r" and then a second line that holds just
// the LF.
int NextKnownHostsLine(const char* data, DWORD size, DWORD* at, char* line, int limit)
{
    int n = 0;
    BOOL ended = FALSE;
    // The line end counts toward the limit. A line of exactly limit characters comes without its
    // LF, and the next call returns that LF on its own.
    while (*at + n < size && n < limit) {
        char c = data[*at + n++];
        if (c == '\n' || c == '\r') {
            ended = TRUE;
            break;
        }
    }
    memcpy(line, data + *at, n);
    line[n] = 0;
    *at += n;
    // What does not fit is no line of its own.
    while (!ended && *at < size && data[*at] != '\n' && data[*at] != '\r')
        (*at)++;
    return n;
}

// A missing or unreadable file counts as empty.
static KnownHostResult ScanLines(const WCHAR* path, LineCheck check, const void* entry)
{
    char* data = NULL;
    DWORD size = 0;
    if (!ReadWholeFile(path, KNOWN_HOSTS_FILE_LIMIT, &data, &size))
        return KNOWN_HOST_NONE;
    char line[kLineLimit + 1];
    KnownHostResult result = KNOWN_HOST_NONE;
    DWORD at = 0;
    // KNOWN_HOST_CHANGED ends the scan as well, so a matching line further down cannot override an
    // earlier one that differs. A call takes at least one byte, which guarantees an end.
    while (result == KNOWN_HOST_NONE && at < size) {
        NextKnownHostsLine(data, size, &at, line, kLineLimit);
        result = check(line, entry);
    }
    delete[] data;
    return result;
}

// Tokens are not NUL-terminated, so the length is compared first; without that "ssh-rs" would pass
// for "ssh-rsa".
static BOOL TokenIs(const char* start, const char* end, const char* text)
{
    size_t n = strlen(text);
    return (size_t)(end - start) == n && memcmp(start, text, n) == 0;
}

// The address token, when it is this address and text follows it.
static const char* MatchAddress(const char* line, const char* address)
{
    const char* start = line;
    // ScanToken gets the cursor by address and may move it, so start is read only after the call.
    const char* end = ScanToken(&start);
    return TokenIs(start, end, address) && *end ? end : NULL;
}

static KnownHostResult CheckSsh2Line(const char* line, const void* context)
{
    const Ssh2Entry* entry = (const Ssh2Entry*)context;
    const char* cursor = MatchAddress(line, entry->address);
    if (!cursor)
        return KNOWN_HOST_NONE;
    const char* typeEnd = ScanToken(&cursor);
    // Another key type leaves the address undecided, since a server may have one line for each
    // type.
    if (typeEnd > cursor && !TokenIs(cursor, typeEnd, entry->type))
        return KNOWN_HOST_NONE;
    // An entry cut off after the address or the type counts as changed, so a damaged line does not
    // make the host look new.
    if (typeEnd == cursor || !*typeEnd)
        return KNOWN_HOST_CHANGED;
    cursor = typeEnd;
    const char* keyEnd = ScanToken(&cursor);
    return TokenIs(cursor, keyEnd, entry->key) ? KNOWN_HOST_MATCH : KNOWN_HOST_CHANGED;
}

KnownHostResult LookupSsh2KnownHost(const char* address, const char* type, const char* key,
                                    const WCHAR* path)
{
    Ssh2Entry entry = { address, type, key };
    return ScanLines(path, CheckSsh2Line, &entry);
}

static BOOL AppendLine(const WCHAR* path, const CAnsiBuffer* line)
{
    return line->text && AppendLineToFile(path, line->text, (int)strlen(line->text));
}

BOOL AppendSsh2KnownHost(const char* address, const char* type, const char* key,
                         const WCHAR* path)
{
    CAnsiBuffer line = {};
    line.Append(address, (int)strlen(address));
    line.Append(" ", 1);
    line.Append(type, (int)strlen(type));
    line.Append(" ", 1);
    line.Append(key, (int)strlen(key));
    // The LF keeps the next appended entry from joining this one.
    line.Append("\n", 1);
    return AppendLine(path, &line);
}

// Counts whole bytes below the first nonzero one, then the bits of that byte. For 00 01 FF, i is
// 1, the byte behind it gives 8 and the top byte 1, so the result is 9. Zero and an empty number
// give 0.
int NumberBits(const BYTE* bytes, int length)
{
    int i = 0;
    while (i < length && bytes[i] == 0)
        i++;
    if (i == length)
        return 0;
    int bits = (length - i - 1) * 8;
    for (BYTE top = bytes[i]; top; top >>= 1)
        bits++;
    return bits;
}

// Expects the address, the bit count, the exponent and the modulus, in decimal. Once the address
// fits, every deviation means KNOWN_HOST_CHANGED.
static KnownHostResult CheckSsh1Line(const char* line, const void* context)
{
    const Ssh1HostKey* key = ((const Ssh1Entry*)context)->key;
    const char* cursor = MatchAddress(line, ((const Ssh1Entry*)context)->address);
    if (!cursor)
        return KNOWN_HOST_NONE;
    const char* end = ScanToken(&cursor);
    int bits = 0;
    const char* digit = cursor;
    // The bound on bits stops the loop before the int can overflow: the largest value still
    // multiplied is 1048576.
    for (; digit < end && *digit >= '0' && *digit <= '9' && bits <= 1 << 20; digit++)
        bits = bits * 10 + (*digit - '0');
    if (digit == cursor || bits != NumberBits(key->modulus, key->modulusLength) || !*end)
        return KNOWN_HOST_CHANGED;
    cursor = end;
    end = ScanToken(&cursor);
    // Just 1 means equal; with any other result from the comparison the key does not match.
    if (!*end || SshNumberEqualsDecimal(key->exponent, key->exponentLength, cursor,
                                        (int)(end - cursor)) != 1)
        return KNOWN_HOST_CHANGED;
    cursor = end;
    end = ScanToken(&cursor);
    return SshNumberEqualsDecimal(key->modulus, key->modulusLength, cursor,
                                  (int)(end - cursor)) == 1
               ? KNOWN_HOST_MATCH
               : KNOWN_HOST_CHANGED;
}

KnownHostResult LookupSsh1KnownHost(const Ssh1HostKey* key, const char* address,
                                    const WCHAR* path)
{
    Ssh1Entry entry = { key, address };
    return ScanLines(path, CheckSsh1Line, &entry);
}

// Puts the separating space in front itself and leaves the line untouched when the conversion
// fails. The text goes back through SshFreeText, not delete[].
static BOOL AppendDecimal(CAnsiBuffer* line, const BYTE* bytes, int length)
{
    char* decimal = SshNumberToDecimal(bytes, length);
    if (!decimal)
        return FALSE;
    line->Append(" ", 1);
    line->Append(decimal, (int)strlen(decimal));
    SshFreeText(decimal);
    return TRUE;
}

BOOL AppendSsh1KnownHost(const Ssh1HostKey* key, const char* address, const WCHAR* path)
{
    char bits[16];
    // A space, at most 11 characters for an int and the NUL need 13 of the 16 bytes.
    sprintf(bits, " %d", NumberBits(key->modulus, key->modulusLength));
    CAnsiBuffer line = {};
    line.Append(address, (int)strlen(address));
    line.Append(bits, (int)strlen(bits));
    BOOL numbers = AppendDecimal(&line, key->exponent, key->exponentLength) &&
                   AppendDecimal(&line, key->modulus, key->modulusLength);
    line.Append("\n", 1);
    // If a number could not be converted, nothing is written, so no entry without its numbers gets
    // into the file.
    return numbers && AppendLine(path, &line);
}

// The unsigned bytes of a number without its leading zeros.
static void SkipLeadingZeros(const BYTE** bytes, int* length)
{
    while (*length > 0 && **bytes == 0) {
        (*bytes)++;
        (*length)--;
    }
}

void Ssh1HostKeyFingerprint(char* output, const Ssh1HostKey* key)
{
    // The skipping moves these local copies, so the key stays as it is. Numbers with and without
    // leading zero bytes get the same fingerprint.
    const BYTE* n = key->modulus;
    int nLength = key->modulusLength;
    const BYTE* e = key->exponent;
    int eLength = key->exponentLength;
    SkipLeadingZeros(&n, &nLength);
    SkipLeadingZeros(&e, &eLength);
    BYTE digest[16] = {};
    BYTE* joined = new BYTE[nLength + eLength + 1];
    if (joined) {
        memcpy(joined, n, nLength);
        memcpy(joined + nLength, e, eLength);
        SshMd5(joined, nLength + eLength, digest);
        SecureZeroMemory(joined, nLength + eLength);
        delete[] joined;
    }
    FormatFingerprint(output, digest, 16);
}
