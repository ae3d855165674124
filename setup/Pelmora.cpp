// The setup library the installer calls around installing and removing
// the program: a warning on newer systems, the sample files, the first
// settings, and the removal of settings and data files.
#include "platform/win32.h"
#include "platform/installer/ce_setup.h"
#include "setup/SystemVersion.h"

static const WCHAR kVendorKey[] = L"Software\\Brimel Networks";
static const WCHAR kProgramSubkey[] = L"Vexaro";
static const WCHAR kProgramKey[] = L"Software\\Brimel Networks\\Vexaro";

static const WCHAR kNewerSystemCaption[] = L" Setup / Pocket PC 2003 SE";
static const WCHAR kNewerSystemText[] =
    L"This setup wizard installs Vexaro software developed for a previous version of "
    L"Windows Mobile. Therefore, the software may not work properly on your Pocket PC. "
    L"Select OK to continue installation.";

struct DwordDefault
{
    const WCHAR* name;
    DWORD value;
};

// Written in this order, only when the key is new.
static const DwordDefault kDwordDefaults[] = {
    {L"Options", 3},
    {L"FontType", 0x10007},
    {L"TextColor", 0xFFFFFF},
    {L"BackgroundColor", 0x400000},
    {L"ScreenBufferSize", 100},
    {L"HWButtonMacro", 0},
    {L"ToolsPacketReplyTimeout", 900},
    {L"AppMiscOptions", 0x20},
};
static const WCHAR* const kEmptyTextDefaults[] = {
    L"FontName", L"EasyCommands", L"LastCapFileDir", L"LastFileTransferDir",
};

// Removed from the installation folder, in this order.
static const WCHAR* const kDataFiles[] = {
    L"tools_addr_list.dat", L"macro.txt", L"keymap.txt", L"default_config_telnet",
    L"default_config_com", L"default_config_tapi", L"default_config_ssh",
};

// folder + "\" + name into out. No folder means no file step at all: a
// bare "\" + name would reach the root of the current drive. A path that
// does not fit is not composed either.
static BOOL JoinFolder(const WCHAR* folder, const WCHAR* name, WCHAR out[MAX_PATH])
{
    if (!folder || !folder[0])
        return FALSE;
    int folderLength = lstrlenW(folder);
    int nameLength = lstrlenW(name);
    if (folderLength + 1 + nameLength >= MAX_PATH)
        return FALSE;
    CopyMemory(out, folder, folderLength * sizeof(WCHAR));
    out[folderLength] = '\\';
    CopyMemory(out + folderLength + 1, name, (nameLength + 1) * sizeof(WCHAR));
    return TRUE;
}

// The sample takes the data file's name unless the user's file is there;
// then the sample goes and the user's file stays.
static void PlaceSample(const WCHAR* folder, const WCHAR* sample, const WCHAR* target)
{
    WCHAR from[MAX_PATH], to[MAX_PATH];
    if (!JoinFolder(folder, sample, from) || !JoinFolder(folder, target, to))
        return;
    if (!MoveFileW(from, to))
        DeleteFileW(from);
}

static void WriteDefaults(HKEY key)
{
    for (const DwordDefault& d : kDwordDefaults)
        RegSetValueExW(key, d.name, 0, REG_DWORD, (const BYTE*)&d.value, sizeof(DWORD));
    static const WCHAR empty[1] = {0};
    for (const WCHAR* name : kEmptyTextDefaults)
        RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)empty, sizeof empty);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}

codeINSTALL_INIT WINAPI Install_Init(HWND hwndParent, BOOL, BOOL, LPCWSTR)
{
    OSVERSIONINFOW version;
    ZeroMemory(&version, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExW(&version))
        return codeINSTALL_INIT_CONTINUE;
    if (!IsNewerSystem(version.dwMajorVersion, version.dwMinorVersion))
        return codeINSTALL_INIT_CONTINUE;
    int answer = MessageBoxW(hwndParent, kNewerSystemText, kNewerSystemCaption,
                             MB_OKCANCEL | MB_ICONWARNING);
    return answer == IDOK ? codeINSTALL_INIT_CONTINUE : codeINSTALL_INIT_CANCEL;
}

codeINSTALL_EXIT WINAPI Install_Exit(HWND, LPCWSTR pszInstallDir, WORD, WORD, WORD, WORD, WORD)
{
    PlaceSample(pszInstallDir, L"_sample_macro.txt", L"macro.txt");
    PlaceSample(pszInstallDir, L"_sample_keymap.txt", L"keymap.txt");
    HKEY key;
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, NULL, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, NULL, &key, &disposition) != ERROR_SUCCESS)
        return codeINSTALL_EXIT_DONE;
    // An earlier installation's settings, changed by the user since, stay.
    if (disposition == REG_CREATED_NEW_KEY)
        WriteDefaults(key);
    RegCloseKey(key);
    return codeINSTALL_EXIT_DONE;
}

codeUNINSTALL_INIT WINAPI Uninstall_Init(HWND, LPCWSTR pszInstallDir)
{
    // The whole tree: the recent sessions and the modems are subkeys, and
    // a plain key delete refuses a key that has any.
    HKEY vendor;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kVendorKey, 0, KEY_ALL_ACCESS, &vendor) ==
        ERROR_SUCCESS) {
        RegDeleteTreeW(vendor, kProgramSubkey);
        RegCloseKey(vendor);
    }
    WCHAR path[MAX_PATH];
    for (const WCHAR* name : kDataFiles) {
        if (JoinFolder(pszInstallDir, name, path))
            DeleteFileW(path);
    }
    return codeUNINSTALL_INIT_CONTINUE;
}

codeUNINSTALL_EXIT WINAPI Uninstall_Exit(HWND)
{
    return codeUNINSTALL_EXIT_DONE;
}
