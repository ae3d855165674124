#include "platform/win32.h"
#include "app/FileRoutines.h"

WCHAR* GetAppFolder(WCHAR* buffer)
{
    DWORD n = GetModuleFileNameW(NULL, buffer, MAX_PATH);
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
