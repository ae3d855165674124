#include "platform/win32.h"
#include <shlobj.h>
#include "connections/ssh/SshKeyFolder.h"
#include "terminal/RegistryValue.h"

static const WCHAR kProgramKey[] = L"Software\\Brimel Networks\\Vexaro";

static BOOL ReadAddressBookRoot(WCHAR* buffer)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    BOOL found = ReadRegistryText(key, L"AddrBookRootDir", buffer, SSH_KEY_PATH_SIZE + 1);
    RegCloseKey(key);
    return found;
}

static BOOL DocumentsRoot(WCHAR* buffer)
{
    return SHGetSpecialFolderPathW(NULL, buffer, CSIDL_PERSONAL, TRUE) &&
           lstrlenW(buffer) + 8 < SSH_KEY_PATH_SIZE &&
           lstrcatW(buffer, L"\\Vexaro") && (CreateDirectoryW(buffer, NULL) ||
                                            GetLastError() == ERROR_ALREADY_EXISTS);
}

WCHAR* GetSshKeyFolder(WCHAR* buffer)
{
    WCHAR root[SSH_KEY_PATH_SIZE + 1];
    BOOL fromRegistry = ReadAddressBookRoot(root);
    if (fromRegistry)
        CreateDirectoryW(root, NULL);
    else if (!DocumentsRoot(root))
        root[0] = 0;
    int n = lstrlenW(root);
    while (n > 0 && root[n - 1] == L'\\')
        root[--n] = 0;
    buffer[0] = 0;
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
