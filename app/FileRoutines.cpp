#include "platform/win32.h"
#include "app/FileRoutines.h"

void GetAppFolder(WCHAR* folder)
{
    DWORD n = GetModuleFileNameW(NULL, folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        folder[0] = 0;
        return;
    }
    for (int i = (int)n - 1; i >= 0; i--) {
        if (folder[i] == L'\\') {
            folder[i + 1] = 0;
            return;
        }
    }
    folder[0] = 0;
}
