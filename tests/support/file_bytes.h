// Writing a test's file in one call.
#pragma once
#include "platform/win32.h"
#include <string>

// Creates or replaces the file with exactly these bytes; FALSE when it
// cannot be written.
inline BOOL WriteFileBytes(LPCWSTR path, const std::string& bytes)
{
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           NULL);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD written = 0;
    BOOL ok = bytes.empty() ||
              (WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, NULL) &&
               written == bytes.size());
    CloseHandle(h);
    return ok;
}
