/*
 * Holds 8-bit text in a heap block that grows on demand, and converts strings between a code page
 * and UTF-16 into new[] blocks that the caller frees. Append does all the growing; AppendWide,
 * Assign and Replace prepare their input and end in it. The text's end is found with strlen, so
 * capacity counts allocated bytes and not the length.
 */
#include "platform/win32.h"
#include <cstring>
#include "terminal/AnsiBuffer.h"

// Buffers carry passwords and answers too, so no block is given back
// with its text still in it.
static void WipeBlock(char* block, int size)
{
    if (block && size > 0)
        SecureZeroMemory(block, size);
}

CAnsiBuffer::~CAnsiBuffer()
{
    WipeBlock(text, capacity);
    delete[] text;
}

void CAnsiBuffer::Append(const char* bytes, int n)
{
    if (!bytes || n < 1)
        return;
    if (!text) {
        text = new char[n + 1];
        if (!text) {
            capacity = 0;
            return;
        }
        capacity = n + 1;
        memcpy(text, bytes, n);
        text[n] = 0;
        return;
    }
    // A zero byte among earlier appended bytes ends the text here, and the next append writes over
    // it.
    int len = (int)strlen(text);
    // Growth is exact: "abc" in 4 bytes plus 2 more needs 6. The old block is freed before bytes
    // is copied, so bytes must not point into text.
    if (len + n + 1 > capacity) {
        char* block = new char[len + n + 1];
        if (!block) {
            capacity = len;
            return;
        }
        memcpy(block, text, len);
        WipeBlock(text, capacity);
        delete[] text;
        text = block;
        capacity = len + n + 1;
    }
    memcpy(text + len, bytes, n);
    text[len + n] = 0;
}

void CAnsiBuffer::AppendWide(const wchar_t* str)
{
    if (!str)
        return;
    char* converted = WideToMultiByteAlloc(GetACP(), str);
    if (!converted)
        return;
    Append(converted, (int)strlen(converted));
    delete[] converted;
}

// Frees the old block first, so str must not point into it. NULL and "" both leave text NULL.
CAnsiBuffer* CAnsiBuffer::Assign(const char* str)
{
    WipeBlock(text, capacity);
    delete[] text;
    text = NULL;
    capacity = 0;
    if (str)
        Append(str, (int)strlen(str));
    return this;
}

// Keeps the block for reuse: the zero at its start makes Append write from the beginning.
void CAnsiBuffer::Replace(const char* str)
{
    if (text)
        text[0] = 0;
    if (str)
        Append(str, (int)strlen(str));
}

void WipeAndFreeText(char** text)
{
    if (!text || !*text)
        return;
    WipeBlock(*text, (int)strlen(*text));
    delete[] *text;
    *text = NULL;
}

// lstrlenW, not wcslen: wchar_t is 16-bit under -fshort-wchar and glibc's
// wide functions count in 32-bit units.
char* WideToMultiByteAlloc(UINT codePage, const wchar_t* text)
{
    if (!text)
        return NULL;
    int len = lstrlenW(text);
    // The first call only measures. The length passed excludes the terminator, so one byte is
    // added for it; an empty string measures 0 and returns NULL, just as a failure does.
    int size = WideCharToMultiByte(codePage, 0, text, len, NULL, 0, NULL, NULL);
    if (size < 1)
        return NULL;
    char* out = new char[size + 1];
    if (!out)
        return NULL;
    int written = WideCharToMultiByte(codePage, 0, text, len, out, size, NULL, NULL);
    out[written > 0 ? written : 0] = 0;
    return out;
}

wchar_t* MultiByteToWideAlloc(UINT codePage, const char* text)
{
    if (!text)
        return NULL;
    int len = (int)strlen(text);
    int size = MultiByteToWideChar(codePage, 0, text, len, NULL, 0);
    if (size < 1)
        return NULL;
    wchar_t* out = new wchar_t[size + 1];
    if (!out)
        return NULL;
    int written = MultiByteToWideChar(codePage, 0, text, len, out, size);
    out[written > 0 ? written : 0] = 0;
    return out;
}
