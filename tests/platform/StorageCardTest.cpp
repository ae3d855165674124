// The storage-card stand-in: an empty-name record first, then each
// configured card whose folder under C:\ exists now; names that are no
// plain folder names are never listed.
#include "platform/win32.h"
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "platform/storage/StorageCard.h"

namespace {

std::string Narrow(const WCHAR* text)
{
    std::string out;
    for (; *text; text++)
        out += (char)*text;
    return out;
}

std::vector<std::string> Cards()
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFlashCard(&data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        names.push_back(Narrow(data.cFileName));
        EXPECT_EQ((DWORD)(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY),
                  data.dwFileAttributes);
    } while (FindNextFlashCard(find, &data));
    EXPECT_TRUE(FindCloseFlashCard(find));
    return names;
}

void SetCards(const WCHAR* names, DWORD bytes)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, STORAGE_STANDIN_KEY, 0, NULL, 0,
                                             KEY_SET_VALUE, NULL, &key, NULL));
    RegSetValueExW(key, STORAGE_STANDIN_CARDS, 0, REG_MULTI_SZ, (const BYTE*)names, bytes);
    RegCloseKey(key);
}

TEST(StorageCard, ListsTheConfiguredCardsWhoseFoldersExistNow)
{
    RegDeleteTreeW(HKEY_CURRENT_USER, STORAGE_STANDIN_KEY);
    EXPECT_EQ(std::vector<std::string>{""}, Cards());

    // CON and ..\x would name a device and a folder outside C:\.
    const WCHAR names[] = L"VxCardA\0VxMissing\0..\\Windows\0CON\0a:b\0VxCardB\0";
    SetCards(names, sizeof names);
    CreateDirectoryW(L"C:\\VxCardA", NULL);
    CreateDirectoryW(L"C:\\VxCardB", NULL);
    EXPECT_EQ((std::vector<std::string>{"", "VxCardA", "VxCardB"}), Cards());
    // A card taken out.
    RemoveDirectoryW(L"C:\\VxCardA");
    EXPECT_EQ((std::vector<std::string>{"", "VxCardB"}), Cards());
    RemoveDirectoryW(L"C:\\VxCardB");
    EXPECT_EQ(std::vector<std::string>{""}, Cards());
    EXPECT_FALSE(FindCloseFlashCard(INVALID_HANDLE_VALUE));
    RegDeleteTreeW(HKEY_CURRENT_USER, STORAGE_STANDIN_KEY);
}

} // namespace
