// The stored command history is taken only as the panel keeps it: REG_SZ,
// at most 20 entries of 255 characters, each ended by its CR.
#include "platform/win32.h"
#include <string>
#include "gtest_wrap.h"
#include "tools/EasyCommandHistory.h"

namespace {

const WCHAR kKey[] = L"Software\\Brimel Networks\\Vexaro";

void Store(DWORD type, const void* data, DWORD size)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, NULL, 0, KEY_SET_VALUE,
                                             NULL, &key, NULL));
    RegSetValueExW(key, L"EasyCommands", 0, type, (const BYTE*)data, size);
    RegCloseKey(key);
}

std::u16string Entries(int count, int length)
{
    std::u16string text;
    for (int i = 0; i < count; i++)
        text += std::u16string(length, u'a' + i % 26) + u"\r";
    return text;
}

TEST(ReadEasyCommands, OnlyWhatThePanelKeepsCounts)
{
    struct Case
    {
        const char* name;
        DWORD type;
        std::u16string text;
        DWORD extraBytes;   // stored beyond the text's characters (its NUL)
        bool read;
    } cases[] = {
        {"two entries", REG_SZ, u"cmd2\rcmd1\r", 2, true},
        {"twenty entries of 255", REG_SZ, Entries(20, 255), 2, true},
        {"twenty-one entries", REG_SZ, Entries(21, 3), 2, false},
        {"an entry of 256", REG_SZ, Entries(1, 256), 2, false},
        {"another type", REG_EXPAND_SZ, u"cmd\r", 2, false},
        {"unterminated", REG_SZ, u"cmd\r", 0, true},
        {"one byte", REG_SZ, u"", 1, false},
        {"empty", REG_SZ, u"", 2, false},
    };
    for (const Case& c : cases) {
        std::u16string stored = c.text + std::u16string(2, u'\0');
        Store(c.type, stored.data(), (DWORD)(c.text.size() * 2 + c.extraBytes));
        CString history;
        EXPECT_EQ(c.read, ReadEasyCommands(&history) != FALSE) << c.name;
        if (c.read)
            EXPECT_EQ(0, lstrcmpW((LPCWSTR)c.text.c_str(), history)) << c.name;
        else
            EXPECT_TRUE(history.IsEmpty()) << c.name;
    }
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, L"EasyCommands");
        RegCloseKey(key);
    }
}

} // namespace
