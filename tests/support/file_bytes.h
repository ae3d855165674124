// Writing a test's file in one call, and scratch files of given bytes.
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

// The whole file; FALSE when it cannot be read.
inline BOOL ReadFileBytes(LPCWSTR path, std::string* bytes)
{
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    bytes->clear();
    char buffer[65536];
    DWORD got = 0;
    BOOL ok;
    while ((ok = ReadFile(h, buffer, sizeof buffer, &got, NULL)) && got > 0)
        bytes->append(buffer, got);
    CloseHandle(h);
    return ok;
}

// A file of the given bytes in the temporary folder, deleted at the end.
class ScratchFile
{
public:
    explicit ScratchFile(const std::string& bytes)
    {
        WCHAR dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        GetTempFileNameW(dir, L"vxt", 0, m_path);
        m_written = WriteFileBytes(m_path, bytes);
    }
    ~ScratchFile() { DeleteFileW(m_path); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    LPCWSTR path() const { return m_path; }
    BOOL written() const { return m_written; }

private:
    WCHAR m_path[MAX_PATH];
    BOOL m_written;
};
