/*
 * Reads registry values into caller buffers, refusing any of the wrong type or too large. Every
 * reader goes through ReadRegistryBytes, which zeroes *got before it can fail.
 */
#include "platform/win32.h"
#include "terminal/RegistryValue.h"

BOOL ReadRegistryBytes(HKEY key, const WCHAR* name, DWORD type, void* data, DWORD size,
                       DWORD* got)
{
    DWORD gotType = 0, gotSize = size;
    *got = 0;
    if (!key || RegQueryValueExW(key, name, NULL, &gotType, (BYTE*)data, &gotSize) !=
                    ERROR_SUCCESS ||
        gotType != type || gotSize > size)
        return FALSE;
    *got = gotSize;
    return TRUE;
}

BOOL ReadRegistryValue(HKEY key, const WCHAR* name, DWORD type, void* data, DWORD size)
{
    DWORD got;
    return ReadRegistryBytes(key, name, type, data, size, &got) && got == size;
}

BOOL ReadRegistryDword(HKEY key, const WCHAR* name, DWORD* value)
{
    return ReadRegistryValue(key, name, REG_DWORD, value, sizeof *value);
}

BOOL ReadRegistryText(HKEY key, const WCHAR* name, WCHAR* text, DWORD chars)
{
    if (chars == 0)
        return FALSE;
    // The stored text need not be terminated: the last character's place
    // takes the NUL when it fills the buffer.
    DWORD got = 0;
    BOOL ok = ReadRegistryBytes(key, name, REG_SZ, text, chars * sizeof(WCHAR), &got);
    DWORD n = got / sizeof(WCHAR);
    // With chars 4, six bytes give n = 3 and the NUL goes to text[3]; eight give n = 4, cut back
    // to text[3]. A failed read leaves got 0, so text becomes empty.
    text[n < chars ? n : chars - 1] = 0;
    return ok && text[0] != 0;
}
