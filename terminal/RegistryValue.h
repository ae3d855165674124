// The one typed registry read: a value counts only with the expected type
// and a size that fits; texts always come back terminated. A NULL key (one
// that could not be opened) has no values.
#pragma once
#include "platform/win32.h"

// Exactly that type and exactly that size.
BOOL ReadRegistryValue(HKEY key, const WCHAR* name, DWORD type, void* data, DWORD size);

BOOL ReadRegistryDword(HKEY key, const WCHAR* name, DWORD* value);

// A REG_SZ value of at most chars characters (a NUL among them or not),
// terminated within the buffer; FALSE when absent, of another type, longer
// or empty.
BOOL ReadRegistryText(HKEY key, const WCHAR* name, WCHAR* text, DWORD chars);

// A value of that type and at most size bytes; *got is its size.
BOOL ReadRegistryBytes(HKEY key, const WCHAR* name, DWORD type, void* data, DWORD size,
                       DWORD* got);
