/*
 * Finds and reserves the file name under which a session is saved. CreateAddrBookFile only checks
 * a path it is given; for an empty path it gets the type folder under the address-book root and
 * has ReserveNumbered try names there through Reserve. The answer of Reserve steers the search: a
 * taken name leads to the next number, a refused one ends the attempts with that base name.
 */
#include "platform/win32.h"
#include "sessions/AddrBookFile.h"
#include "app/FileRoutines.h"
#include "connections/AddrBookRoot.h"

const WCHAR ADDRBOOK_FOLDER_SSH[] = L"SSH";
const WCHAR ADDRBOOK_FOLDER_TELNET[] = L"Telnet";
const WCHAR ADDRBOOK_FOLDER_COM[] = L"Direct COM Port";
const WCHAR ADDRBOOK_FOLDER_MODEM[] = L"Modem (TAPI)";

namespace {

enum Reserved { RESERVED, TAKEN, REFUSED };

// Test and creation in one step: an existing name is never emptied. The
// label is checked apart: "." or a blank one makes a valid file name.
Reserved Reserve(const WCHAR* folder, const CString& name, CString* path)
{
    WCHAR joined[MAX_PATH];
    if (!IsSafeFileName(name, FILE_NAME_PLAIN) ||
        !JoinSafeFileName(folder, name + L".Vexaro", FILE_NAME_PLAIN, joined))
        return REFUSED;
    *path = joined;
    if (GetFileAttributesW(joined) != INVALID_FILE_ATTRIBUTES)
        return TAKEN;
    HANDLE file = CreateFileW(joined, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              NULL);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return RESERVED;
    }
    DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? TAKEN : REFUSED;
}

BOOL ReserveNumbered(const WCHAR* folder, const CString& base, CString* path)
{
    // With "Host.Vexaro" and "Host (2).Vexaro" present, n = 1 and n = 2 give TAKEN and n = 3
    // reserves "Host (3).Vexaro".
    for (int n = 1; n <= ADDRBOOK_MAX_NUMBER; n++) {
        CString name = base;
        if (n > 1) {
            CString number;
            number.Format(L" (%d)", n);
            name += number;
        }
        Reserved r = Reserve(folder, name, path);
        if (r != TAKEN)
            return r == RESERVED;
    }
    return FALSE;
}

} // namespace

BOOL GetAddrBookTypeFolder(const WCHAR* root, const wchar_t* folderName, WCHAR* folder)
{
    return JoinSafeFileName(root, folderName, FILE_NAME_PLAIN, folder) &&
           (CreateDirectoryW(folder, NULL) || GetLastError() == ERROR_ALREADY_EXISTS);
}

BOOL CreateAddrBookFile(CString& path, const wchar_t* folderName, const wchar_t* baseName)
{
    if (!path.IsEmpty()) {
        // OPEN_EXISTING with write access and no sharing shows that the file is there and can be
        // written now. Closing it at once leaves its contents untouched and lets the saver open
        // it.
        HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, NULL);
        if (file == INVALID_HANDLE_VALUE)
            return FALSE;
        CloseHandle(file);
        return TRUE;
    }
    WCHAR root[MAX_PATH], folder[MAX_PATH];
    if (!GetAddrBookRoot(root) || !GetAddrBookTypeFolder(root, folderName, folder))
        return FALSE;
    return ReserveNumbered(folder, baseName ? baseName : L"", &path) ||
           ReserveNumbered(folder, L"New", &path);
}
