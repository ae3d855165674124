#include "platform/win32.h"
#include "platform/storage/StorageCard.h"
#include "app/FileRoutines.h"

namespace {

const DWORD kNamesSize = 4096;

// The configured names, read once at the first call; the position of the
// next one to look at.
struct CardFind
{
    WCHAR names[kNamesSize / sizeof(WCHAR) + 2];
    const WCHAR* next;
};

void ReadNames(CardFind* find)
{
    DWORD size = kNamesSize;
    memset(find->names, 0, sizeof find->names);
    if (RegGetValueW(HKEY_CURRENT_USER, STORAGE_STANDIN_KEY, STORAGE_STANDIN_CARDS,
                     RRF_RT_REG_MULTI_SZ, NULL, find->names, &size) != ERROR_SUCCESS)
        memset(find->names, 0, sizeof find->names);
    find->next = find->names;
}

void FillRecord(WIN32_FIND_DATAW* data, const WCHAR* name)
{
    memset(data, 0, sizeof *data);
    data->dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY;
    lstrcpynW(data->cFileName, name, MAX_PATH);
}

// A card whose folder is there now, its name a plain one.
BOOL IsPresent(const WCHAR* name)
{
    WCHAR folder[MAX_PATH];
    if (!IsSafeFileName(name, FILE_NAME_PLAIN) || lstrlenW(name) + 4 > MAX_PATH)
        return FALSE;
    lstrcpyW(folder, L"C:\\");
    lstrcatW(folder, name);
    DWORD attributes = GetFileAttributesW(folder);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

HANDLE FindFirstFlashCard(WIN32_FIND_DATAW* data)
{
    CardFind* find = new CardFind;
    if (!find) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    ReadNames(find);
    FillRecord(data, L"");
    return (HANDLE)find;
}

BOOL FindNextFlashCard(HANDLE handle, WIN32_FIND_DATAW* data)
{
    CardFind* find = (CardFind*)handle;
    if (!find || handle == INVALID_HANDLE_VALUE)
        return FALSE;
    while (*find->next) {
        const WCHAR* name = find->next;
        find->next += lstrlenW(name) + 1;
        if (IsPresent(name)) {
            FillRecord(data, name);
            return TRUE;
        }
    }
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
}

BOOL FindCloseFlashCard(HANDLE handle)
{
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return FALSE;
    delete (CardFind*)handle;
    return TRUE;
}
