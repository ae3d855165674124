/*
 * Redirects a registry value under the current user's program key to a host folder and later puts
 * the old state back. Set keeps the earlier value, writes the new one and then looks up the key
 * folder; Restore, also run by the destructor, writes the saved value back or deletes the one that
 * was added.
 */
#include "platform/win32.h"
#include "SshPeerKeyRoot.h"
#include "SshHostTools.h"
#include "connections/ssh/SshKeyFolder.h"

static const WCHAR kProgramKey[] = L"Software\\Brimel Networks\\Vexaro";

CSshPeerKeyRoot::~CSshPeerKeyRoot()
{
    Restore();
}

bool CSshPeerKeyRoot::Set(const std::string& hostRoot)
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key,
                        NULL) != ERROR_SUCCESS)
        return false;
    // A second Set before Restore must not replace the saved value with the root the first one
    // wrote.
    if (!m_set) {
        // One element is held back so that the zeroed array still ends in a null when the stored
        // string has none.
        DWORD size = sizeof m_saved - sizeof(WCHAR);
        m_hadRoot = RegQueryValueExW(key, L"AddrBookRootDir", NULL, NULL, (BYTE*)m_saved,
                                     &size) == ERROR_SUCCESS;
        m_set = true;
    }
    WCHAR root[MAX_PATH];
    MultiByteToWideChar(CP_UTF8, 0, WindowsPathOf(hostRoot).c_str(), -1, root, MAX_PATH);
    RegSetValueExW(key, L"AddrBookRootDir", 0, REG_SZ, (const BYTE*)root,
                   (lstrlenW(root) + 1) * sizeof(WCHAR));
    RegCloseKey(key);
    WCHAR folder[SSH_KEY_PATH_SIZE];
    return GetSshKeyFolder(folder)[0] != 0;
}

void CSshPeerKeyRoot::Restore()
{
    HKEY key;
    if (!m_set ||
        RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    if (m_hadRoot)
        RegSetValueExW(key, L"AddrBookRootDir", 0, REG_SZ, (const BYTE*)m_saved,
                       (lstrlenW(m_saved) + 1) * sizeof(WCHAR));
    else
        RegDeleteValueW(key, L"AddrBookRootDir");
    RegCloseKey(key);
    m_set = false;
}
