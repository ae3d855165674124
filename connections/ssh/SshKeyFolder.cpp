/*
 * Derives the key folder's path from the address-book root and creates the folder on demand.
 */
#include "platform/win32.h"
#include "connections/AddrBookRoot.h"
#include "connections/ssh/SshKeyFolder.h"

WCHAR* GetSshKeyFolder(WCHAR* buffer)
{
    WCHAR root[MAX_PATH];
    if (!GetAddrBookRoot(root))
        root[0] = 0;
    int n = lstrlenW(root);
    buffer[0] = 0;
    // The 10 covers "\ssh_keys" and the final backslash; the strict limit leaves the NUL.
    if (n == 0 || n + 10 >= SSH_KEY_PATH_SIZE)
        return buffer;
    lstrcpyW(buffer, root);
    lstrcatW(buffer, L"\\ssh_keys");
    if (!CreateDirectoryW(buffer, NULL) && GetLastError() != ERROR_ALREADY_EXISTS) {
        buffer[0] = 0;
        return buffer;
    }
    lstrcatW(buffer, L"\\");
    return buffer;
}
