/*
 * Reads small files whole into memory and appends single lines to text files. A block from
 * ReadWholeFile goes back through FreeFileData with its size, which is needed to wipe it before it
 * is freed.
 */
#include "platform/win32.h"
#include "connections/ssh/SshFiles.h"

BOOL ReadWholeFile(const WCHAR* path, DWORD maxSize, char** data, DWORD* size)
{
    *data = NULL;
    *size = 0;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD high = 0;
    DWORD length = GetFileSize(file, &high);
    BOOL ok = FALSE;
    // Files of 4 GB and more have a high part and are refused, as is everything above maxSize.
    if (length != INVALID_FILE_SIZE && high == 0 && length <= maxSize) {
        char* block = new char[length + 1];
        DWORD got = 0;
        // An empty file succeeds with an empty string. The extra byte always holds a NUL that size
        // does not count.
        if (block && (length == 0 || (ReadFile(file, block, length, &got, NULL) && got == length))) {
            block[length] = 0;
            *data = block;
            *size = length;
            ok = TRUE;
        } else {
            delete[] block;
        }
    }
    CloseHandle(file);
    return ok;
}

void FreeFileData(char* data, DWORD size)
{
    if (data)
        SecureZeroMemory(data, size);
    delete[] data;
}

static BOOL EndsWithLineEnd(HANDLE file)
{
    DWORD high = 0;
    DWORD length = GetFileSize(file, &high);
    // An empty or new file needs no separator; seeking to -1 would fail there.
    if (length == 0 && high == 0)
        return TRUE;
    char last = '\n';
    DWORD got = 0;
    if (SetFilePointer(file, -1, NULL, FILE_END) == INVALID_SET_FILE_POINTER ||
        !ReadFile(file, &last, 1, &got, NULL))
        return TRUE;
    return last == '\n' || last == '\r';
}

static BOOL WriteAll(HANDLE file, const char* bytes, DWORD length)
{
    DWORD written = 0;
    return WriteFile(file, bytes, length, &written, NULL) && written == length;
}

BOOL AppendLineToFile(const WCHAR* path, const char* line, int length)
{
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL lineEnded = EndsWithLineEnd(file);
    // If the file ends in "a" without a line end, a line feed goes in first, so the new line does
    // not join the old one. The line itself is written as passed.
    BOOL ok = SetFilePointer(file, 0, NULL, FILE_END) != INVALID_SET_FILE_POINTER &&
              (lineEnded || WriteAll(file, "\n", 1)) && WriteAll(file, line, (DWORD)length);
    CloseHandle(file);
    return ok;
}
