#include "platform/win32.h"
#include <climits>
#include <cstring>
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

static BOOL WriteWholeFile(const WCHAR* path, const void* bytes, DWORD size)
{
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD written = 0;
    BOOL ok = size == 0 || (WriteFile(file, bytes, size, &written, NULL) && written == size);
    if (!FlushFileBuffers(file))
        ok = FALSE;
    if (!CloseHandle(file))
        ok = FALSE;
    return ok;
}

BOOL SaveFileReplacing(const WCHAR* path, const void* bytes, DWORD size)
{
    WCHAR temp[MAX_PATH];
    int n = lstrlenW(path);
    if (n == 0 || n + 4 >= MAX_PATH)
        return FALSE;
    lstrcpyW(temp, path);
    lstrcatW(temp, L".new");
    if (WriteWholeFile(temp, bytes, size) &&
        MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return TRUE;
    DeleteFileW(temp);
    return FALSE;
}

static BOOL IsReservedChar(WCHAR c, FileNameForm form)
{
    if (c < 32)
        return TRUE;
    if ((c == L'*' || c == L'?') && form == FILE_NAME_PATTERN)
        return FALSE;
    const WCHAR* reserved = L"\\/:*?\"<>|";
    for (; *reserved; reserved++) {
        if (c == *reserved)
            return TRUE;
    }
    return FALSE;
}

static BOOL SameTextNoCase(const WCHAR* a, int n, const WCHAR* b)
{
    return lstrlenW(b) == n &&
           CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a, n, b, n) == CSTR_EQUAL;
}

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$, with any extension.
static BOOL IsDeviceName(const WCHAR* name)
{
    int n = 0;
    while (name[n] && name[n] != L'.')
        n++;
    // Trailing blanks are dropped by the file system, so "NUL .txt" is NUL.
    while (n > 0 && name[n - 1] == L' ')
        n--;
    static const WCHAR* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$",
                                            L"CONOUT$"};
    for (const WCHAR* device : kDevices) {
        if (SameTextNoCase(name, n, device))
            return TRUE;
    }
    if (n == 4 && name[3] >= L'1' && name[3] <= L'9')
        return SameTextNoCase(name, 3, L"COM") || SameTextNoCase(name, 3, L"LPT");
    return FALSE;
}

BOOL IsSafeFileName(const WCHAR* name, FileNameForm form)
{
    if (!name)
        return FALSE;
    int n = lstrlenW(name);
    if (n == 0)
        return form == FILE_NAME_PATTERN;
    if (n >= MAX_PATH || !lstrcmpW(name, L".") || !lstrcmpW(name, L".."))
        return FALSE;
    BOOL blank = TRUE;
    for (int i = 0; i < n; i++) {
        if (IsReservedChar(name[i], form))
            return FALSE;
        if (name[i] != L' ')
            blank = FALSE;
    }
    return !blank && !IsDeviceName(name);
}

static BOOL FullPath(const WCHAR* path, WCHAR* full, WCHAR** part)
{
    DWORD n = GetFullPathNameW(path, MAX_PATH, full, part);
    return n > 0 && n < MAX_PATH;
}

BOOL JoinSafeFileName(const WCHAR* folder, const WCHAR* name, FileNameForm form, WCHAR* out)
{
    out[0] = 0;
    int f = lstrlenW(folder);
    while (f > 0 && folder[f - 1] == L'\\')
        f--;
    if (f == 0 || !IsSafeFileName(name, form) || f + 1 + lstrlenW(name) >= MAX_PATH)
        return FALSE;
    WCHAR base[MAX_PATH], joined[MAX_PATH];
    lstrcpynW(base, folder, f + 1);
    lstrcpyW(joined, base);
    lstrcatW(joined, L"\\");
    lstrcatW(joined, name);
    // The joined path's folder, in full form, must be the folder itself:
    // the name neither climbs out of it nor reaches into a subfolder.
    WCHAR full[MAX_PATH], fullBase[MAX_PATH];
    WCHAR* part = NULL;
    if (!FullPath(joined, full, &part) || !part || part == full || !FullPath(base, fullBase, NULL))
        return FALSE;
    part[-1] = 0;
    if (lstrcmpiW(full, fullBase))
        return FALSE;
    lstrcpyW(out, joined);
    return TRUE;
}

namespace {

// The line being collected; it doubles as it grows.
struct GrowingLine
{
    char* text = NULL;
    int length = 0;
    int capacity = 0;

    ~GrowingLine() { delete[] text; }

    BOOL Append(const char* bytes, int n)
    {
        if (n <= 0)
            return TRUE;
        if (n > INT_MAX - length)
            return FALSE;
        if (length + n > capacity) {
            int grown = capacity ? capacity : 64;
            while (grown < length + n) {
                if (grown > INT_MAX / 2)
                    return FALSE;
                grown *= 2;
            }
            char* block = new char[grown];
            if (!block)
                return FALSE;
            if (length)
                memcpy(block, text, length);
            delete[] text;
            text = block;
            capacity = grown;
        }
        memcpy(text + length, bytes, n);
        length += n;
        return TRUE;
    }
};

} // namespace

BOOL ReadTextLines(HANDLE file, TextLineHandler onLine, void* context)
{
    GrowingLine line;
    BOOL skipToLf = FALSE;
    char block[260];
    DWORD got;
    while (ReadFile(file, block, sizeof block, &got, NULL) && got > 0) {
        int n = (int)got;
        int i = 0;
        while (i < n) {
            if (skipToLf) {
                const char* lf = (const char*)memchr(block + i, '\n', n - i);
                if (!lf)
                    break;
                i = (int)(lf - block) + 1;
                skipToLf = FALSE;
                continue;
            }
            const char* cr = (const char*)memchr(block + i, '\r', n - i);
            int end = cr ? (int)(cr - block) : n;
            if (!line.Append(block + i, end - i))
                return FALSE;
            if (!cr)
                break;
            if (!onLine(context, line.text ? line.text : "", line.length, TRUE))
                return TRUE;
            line.length = 0;
            skipToLf = TRUE;
            i = end + 1;
        }
    }
    if (line.length > 0)
        onLine(context, line.text, line.length, FALSE);
    return TRUE;
}
