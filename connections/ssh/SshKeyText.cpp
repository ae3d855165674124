/*
 * Converts SSH2 key files between text and binary blob. ArmouredTextToBlob splits a file with
 * NextLine, gathers its body lines and decodes them; the ArmouredRead functions then walk such a
 * blob, moving a shared cursor and remaining count together. ParsePublicKeyText tries the armoured
 * form first and falls back to DecodeOneLine just when no begin line was found, and
 * OneLinePublicKey goes the other way.
 */
#include "connections/ssh/SshKeyText.h"
#include <cstdlib>
#include <cstring>
#include "connections/ssh/SshText.h"

// A longer line is handed out in pieces of this size, each treated as a line of its own.
static const size_t kLineLimit = 1023;

// One line of an armoured file: its text without trailing blanks and
// continuation marks, and whether it continues on the next line.
struct ArmourLine
{
    const char* text;
    size_t length;
    bool continued;
};

// Returns where the next line starts, which for at < length is always beyond at, so the caller's
// loop ends. The line points into text and is not NUL-terminated.
static size_t NextLine(const char* text, size_t length, size_t at, ArmourLine* line)
{
    size_t n = 0;
    while (at + n < length && n < kLineLimit && text[at + n] != '\r' && text[at + n] != '\n')
        n++;
    size_t next = at + n;
    if (next < length && (text[next] == '\r' || text[next] == '\n')) {
        // CR LF counts as one line end; a lone CR or LF does too.
        if (text[next] == '\r' && next + 1 < length && text[next + 1] == '\n')
            next++;
        next++;
    }
    line->text = text + at;
    line->continued = false;
    while (n > 0 && ((unsigned char)text[at + n - 1] <= 32 || text[at + n - 1] == '\\')) {
        if (text[at + n - 1] == '\\')
            line->continued = true;
        n--;
    }
    line->length = n;
    return next;
}

static bool Contains(const ArmourLine& line, const char* what)
{
    size_t n = strlen(what);
    for (size_t i = 0; i + n <= line.length; i++) {
        if (memcmp(line.text + i, what, n) == 0)
            return true;
    }
    return false;
}

ArmourStatus ArmouredTextToBlob(const char* text, size_t length, unsigned char** blob,
                                size_t* blobLength, int* isPrivate)
{
    *blob = NULL;
    *blobLength = 0;
    *isPrivate = 0;
    if (length < 1 || length > ARMOURED_FILE_LIMIT)
        return ARMOUR_CUT;
    // The gathered lines are separate pieces of text, so together they never exceed length.
    char* body = (char*)malloc(length + 1);
    if (!body)
        return ARMOUR_CUT;
    size_t held = 0;
    bool begun = false, ended = false, skipNext = false;
    ArmourLine line;
    for (size_t at = 0; at < length && !ended;) {
        at = NextLine(text, length, at, &line);
        // A header such as "Comment: abc\\" goes on in the next line, which has no ": " to give it
        // away; without this flag it would be decoded as key data. Lines starting with "----" are
        // examined even then.
        bool skip = skipNext;
        skipNext = line.continued;
        if (line.length >= 4 && memcmp(line.text, "----", 4) == 0) {
            if (Contains(line, "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----"))
                *isPrivate = 1;
            if (Contains(line, " BEGIN "))
                begun = true;
            else if (Contains(line, " END "))
                ended = true;
        } else if (!skip && begun && line.length > 0 && !Contains(line, ": ")) {
            memcpy(body + held, line.text, line.length);
            held += line.length;
        }
    }
    if (!begun) {
        free(body);
        return ARMOUR_NOT_ARMOURED;
    }
    int decoded = Base64DecodeInPlace(body, (int)held);
    // The text behind the decoded bytes still spells the key's last part.
    memset(body + decoded, 0, held - (size_t)decoded);
    // A missing end line means a cut file, even if what is there decodes well. The block is wiped
    // before it is freed, as it may hold a private key.
    if (!ended || decoded < 1) {
        memset(body, 0, held);
        free(body);
        return ARMOUR_CUT;
    }
    *blob = (unsigned char*)body;
    *blobLength = (size_t)decoded;
    return ARMOUR_OK;
}

unsigned long ArmouredReadUint32(const unsigned char** cursor, size_t* remaining)
{
    if (*remaining < 4) {
        *cursor += *remaining;
        *remaining = 0;
        return 0;
    }
    const unsigned char* p = *cursor;
    unsigned long value = ((unsigned long)p[0] << 24) | ((unsigned long)p[1] << 16) |
                          ((unsigned long)p[2] << 8) | p[3];
    *cursor += 4;
    *remaining -= 4;
    return value;
}

const unsigned char* ArmouredReadString(const unsigned char** cursor, size_t* remaining,
                                        size_t* length)
{
    size_t n = ArmouredReadUint32(cursor, remaining);
    // A length beyond the end is cut and not refused, so callers that need the whole string must
    // check it themselves.
    if (n > *remaining)
        n = *remaining;
    *length = n;
    if (n == 0)
        return NULL;
    const unsigned char* start = *cursor;
    *cursor += n;
    *remaining -= n;
    return start;
}

const unsigned char* ArmouredReadMpint(const unsigned char** cursor, size_t* remaining,
                                       size_t* length)
{
    if (*remaining < 4)
        return NULL;
    // Rounds bits up to bytes: 1024 bits take 128 bytes, 1025 take 129.
    size_t n = (ArmouredReadUint32(cursor, remaining) + 7) / 8;
    if (n > *remaining)
        return NULL;
    const unsigned char* start = *cursor;
    *cursor += n;
    *remaining -= n;
    *length = n;
    return start;
}

// The blob's first string, when it names a key type we can use.
static bool TakeType(const unsigned char* blob, size_t blobLength, char* type, size_t typeSize)
{
    const unsigned char* cursor = blob;
    size_t remaining = blobLength;
    size_t n = 0;
    const unsigned char* name = ArmouredReadString(&cursor, &remaining, &n);
    // n must stay below typeSize to leave room for the NUL that strstr needs.
    if (!name || n < 3 || n >= typeSize)
        return false;
    memcpy(type, name, n);
    type[n] = 0;
    return strstr(type, "rsa") || strstr(type, "dsa") || strstr(type, "dss");
}

// The type word in front is merely stepped over; the type reported comes from the blob, by way of
// TakeType. The comment after the base64 word is ignored.
static int DecodeOneLine(const char* text, size_t length, unsigned char** blob,
                         size_t* blobLength)
{
    size_t at = 0;
    while (at < length && (text[at] == ' ' || text[at] == '\t'))
        at++;
    if (length - at < 5 || memcmp(text + at, "ssh-", 4) != 0)
        return 0;
    while (at < length && text[at] != ' ' && text[at] != '\t' && text[at] != '\r' &&
           text[at] != '\n')
        at++;
    if (at >= length || (text[at] != ' ' && text[at] != '\t'))
        return 0;
    at++;
    size_t end = at;
    while (end < length && text[end] != ' ' && text[end] != '\t' && text[end] != '\r' &&
           text[end] != '\n')
        end++;
    char* data = (char*)malloc(end - at + 1);
    if (!data)
        return 0;
    memcpy(data, text + at, end - at);
    int decoded = Base64DecodeInPlace(data, (int)(end - at));
    if (decoded < 1) {
        free(data);
        return 0;
    }
    *blob = (unsigned char*)data;
    *blobLength = (size_t)decoded;
    return 1;
}

int ParsePublicKeyText(const char* text, size_t length, char* type, size_t typeSize,
                       unsigned char** blob, size_t* blobLength)
{
    int isPrivate = 0;
    *blob = NULL;
    ArmourStatus armour = ArmouredTextToBlob(text, length, blob, blobLength, &isPrivate);
    if (armour == ARMOUR_NOT_ARMOURED && !DecodeOneLine(text, length, blob, blobLength))
        return 0;
    // The order matters: after ARMOUR_CUT the blob is NULL, and TakeType must not run. An armoured
    // private key is refused here and its block freed.
    if (armour == ARMOUR_CUT || isPrivate || !TakeType(*blob, *blobLength, type, typeSize)) {
        free(*blob);
        *blob = NULL;
        return 0;
    }
    return 1;
}

char* OneLinePublicKey(const char* type, const unsigned char* blob, size_t blobLength,
                       size_t* textLength)
{
    size_t typeLength = strlen(type);
    // Type, blank, base64 with 4 characters for each 3 bytes begun, line end and NUL: "ssh-rsa"
    // with a blob of 277 bytes takes 7 + 1 + 372 + 2 = 382.
    size_t room = typeLength + 1 + 4 * ((blobLength + 2) / 3) + 2;
    char* text = (char*)malloc(room);
    if (!text)
        return NULL;
    memcpy(text, type, typeLength);
    text[typeLength] = ' ';
    int n = Base64Encode(text + typeLength + 1, (int)(room - typeLength - 1), blob,
                         (int)blobLength);
    if (n < 0) {
        free(text);
        return NULL;
    }
    // The line end overwrites what follows the base64 text, and textLength counts it but not the
    // NUL.
    size_t end = typeLength + 1 + n;
    text[end++] = '\n';
    text[end] = 0;
    *textLength = end;
    return text;
}
