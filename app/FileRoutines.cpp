/*
 * Finds the program's folder, reads a text file line by line, trims text and turns decimal and
 * hexadecimal text into numbers. The routines share no state; between calls ReadFileLine keeps its
 * place only in the file's own read position.
 */
#include "platform/win32.h"
#include <climits>
#include "app/FileRoutines.h"

WCHAR* GetAppFolder(WCHAR* buffer)
{
    DWORD n = GetModuleFileNameW(NULL, buffer, MAX_PATH);
    // A result of MAX_PATH means that the path was cut.
    if (n == 0 || n >= MAX_PATH) {
        buffer[0] = 0;
        return NULL;
    }
    for (int i = (int)n - 1; i >= 0; i--) {
        if (buffer[i] == L'\\') {
            buffer[i + 1] = 0;
            return buffer + i + 1;
        }
    }
    buffer[0] = 0;
    return NULL;
}

static BOOL ReadByte(HANDLE file, char* b)
{
    DWORD got = 0;
    return ReadFile(file, b, 1, &got, NULL) && got == 1;
}

// A byte read past a cut line belongs to the next line: step back over it.
static void UnreadByte(HANDLE file)
{
    SetFilePointer(file, -1, NULL, FILE_CURRENT);
}

BOOL ReadFileLine(HANDLE file, char* buffer, int size)
{
    // Without room for one byte a caller reading until FALSE would never end.
    if (size < 2) {
        if (size == 1)
            buffer[0] = 0;
        return FALSE;
    }
    int n = 0;
    BOOL heldCr = FALSE;
    BOOL ended = FALSE;
    char b;
    while (n < size - 1) {
        if (!ReadByte(file, &b))
            break;
        // A CR is held until the next byte shows whether it starts a CR LF or belongs to the text.
        // With size 3 and the bytes a, CR, b, the CR fills the buffer and b is left for the next
        // call.
        if (heldCr) {
            heldCr = FALSE;
            if (b == '\n') {
                ended = TRUE;
                break;
            }
            buffer[n++] = '\r';
            if (n == size - 1) {
                UnreadByte(file);
                break;
            }
        }
        if (b == '\r')
            heldCr = TRUE;
        else
            buffer[n++] = b;
    }
    buffer[n] = 0;
    // An empty line is TRUE with an empty buffer, which tells it from the end of the file.
    return n > 0 || ended;
}

int TrimTrailingBlanks(char* text)
{
    int n = lstrlenA(text);
    while (n > 0) {
        unsigned char c = (unsigned char)text[n - 1];
        if (c > 32 && c < 128)
            break;
        text[--n] = 0;
    }
    return n;
}

static BOOL IsDecimalBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

static BOOL IsOnlyZeros(const char* text)
{
    for (; *text; text++) {
        if (*text != '0')
            return FALSE;
    }
    return TRUE;
}

int ParseIntDefault(const char* text, int fallback)
{
    if (!text || !*text)
        return fallback;
    const char* p = text;
    while (IsDecimalBlank(*p))
        p++;
    BOOL negative = (*p == '-');
    if (*p == '-' || *p == '+')
        p++;
    // Accumulate in 64 bits and stop growing once past the 32-bit range.
    const long long limit = (long long)INT_MAX + 1;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        if (value < limit)
            value = value * 10 + (*p - '0');
    }
    // The limit is one above INT_MAX, so its negative is exactly INT_MIN and fits the cast.
    if (negative)
        value = value > limit ? -limit : -value;
    else if (value > INT_MAX)
        value = INT_MAX;
    // The whole text is tested here: 000 gives 0, while -0 and 0x give the fallback.
    if (value == 0)
        return IsOnlyZeros(text) ? 0 : fallback;
    return (int)value;
}

static BYTE HexNibble(WCHAR c)
{
    if (c >= L'0' && c <= L'9')
        return (BYTE)(c - L'0');
    if (c >= L'A' && c <= L'F')
        return (BYTE)(c - L'A' + 10);
    if (c >= L'a' && c <= L'f')
        return (BYTE)(c - L'a' + 10);
    return 0;
}

BYTE HexPairToByte(WCHAR high, WCHAR low)
{
    return (BYTE)(HexNibble(high) * 16 + HexNibble(low));
}
