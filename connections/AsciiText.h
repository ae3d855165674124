// Comparison of host texts and prompts, where only ASCII letters match
// their other case (a code page's own letters never do).
#pragma once
#include "platform/win32.h"

inline char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

inline BOOL EqualIgnoringAsciiCase(const char* a, const char* b, int n)
{
    for (int i = 0; i < n; i++) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return FALSE;
    }
    return TRUE;
}
