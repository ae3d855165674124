// The growable 8-bit text buffer and the two allocating code-page
// conversions shared by the whole program.
#pragma once
#include "platform/win32.h"

struct CAnsiBuffer
{
    char* text;     // NUL-terminated, new[]; NULL while nothing is stored
    int capacity;   // bytes allocated

    ~CAnsiBuffer();
    void Append(const char* bytes, int n);
    void AppendWide(const wchar_t* str);
    CAnsiBuffer* Assign(const char* str);
    void Replace(const char* str);
};

// Zeroes a new[] text before freeing it and clears its place: for
// passwords, pass phrases and answers.
void WipeAndFreeText(char** text);

char* WideToMultiByteAlloc(UINT codePage, const wchar_t* text);
wchar_t* MultiByteToWideAlloc(UINT codePage, const char* text);
