/*
 * Finds the folder under which the address book lives and keeps the user's choice of it in the
 * registry. GetAddrBookRoot reads the stored text, has MapAddrBookRoot turn it into a full path,
 * and falls back to the documents folder when nothing usable is stored. Setting and mapped root
 * are separate texts: what is written to the registry is the unmapped form.
 */
#include "platform/win32.h"
#include <shlobj.h>
#include "connections/AddrBookRoot.h"
#include "terminal/RegistryValue.h"

static const WCHAR kProgramKey[] = L"Software\\Brimel Networks\\Vexaro";

static BOOL IsDriveLetter(WCHAR c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

BOOL MapAddrBookRoot(const WCHAR* stored, WCHAR* root)
{
    root[0] = 0;
    int n = lstrlenW(stored);
    while (n > 0 && stored[n - 1] == L'\\')
        n--;
    BOOL onCard = n > 1 && stored[0] == L'\\' && stored[1] != L'\\';
    // Trailing backslashes are already off, so a bare "C:\" has shrunk to two characters and is
    // refused.
    BOOL full = n > 2 && IsDriveLetter(stored[0]) && stored[1] == L':' && stored[2] == L'\\';
    // The 3 covers a "C:" in front and the terminating zero.
    if ((!onCard && !full) || n + 3 > MAX_PATH)
        return FALSE;
    if (onCard)
        lstrcpyW(root, L"C:");
    // The count includes the terminating zero, so exactly n characters are copied.
    lstrcpynW(root + lstrlenW(root), stored, n + 1);
    return TRUE;
}

BOOL GetDocumentsAddrBookRoot(WCHAR* root)
{
    // "\Vexaro" and its zero take 8 characters.
    return SHGetSpecialFolderPathW(NULL, root, CSIDL_PERSONAL, TRUE) &&
           lstrlenW(root) + 8 < MAX_PATH && lstrcatW(root, L"\\Vexaro") &&
           (CreateDirectoryW(root, NULL) || GetLastError() == ERROR_ALREADY_EXISTS);
}

void ReadAddrBookRootSetting(WCHAR* stored)
{
    stored[0] = 0;
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    if (!ReadRegistryText(key, L"AddrBookRootDir", stored, ADDRBOOK_ROOT_SIZE + 1))
        stored[0] = 0;
    RegCloseKey(key);
}

BOOL WriteAddrBookRootSetting(const WCHAR* stored)
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, NULL, 0, KEY_SET_VALUE, NULL, &key,
                        NULL) != ERROR_SUCCESS)
        return FALSE;
    LONG result = RegSetValueExW(key, L"AddrBookRootDir", 0, REG_SZ, (const BYTE*)stored,
                                 (lstrlenW(stored) + 1) * sizeof(WCHAR));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

BOOL GetAddrBookRoot(WCHAR* root)
{
    WCHAR stored[ADDRBOOK_ROOT_SIZE + 1];
    ReadAddrBookRootSetting(stored);
    if (stored[0] && MapAddrBookRoot(stored, root)) {
        // The result is not checked: a mapped root is returned even when its folder could not be
        // made.
        CreateDirectoryW(root, NULL);
        return TRUE;
    }
    return GetDocumentsAddrBookRoot(root);
}
