// What the modem code takes from the telephony layer's answers, whatever
// their offsets and sizes claim, and the registry keys of the modems'
// saved settings.
#include "platform/win32.h"
#include <cstring>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "connections/ModemLines.h"

namespace {

// Builds telephony answers by hand, with offsets and sizes that may claim anything, and checks
// what the reading functions take from them. The answer tests are tables: each row fills a zeroed
// buffer, calls the function and compares the part or name it hands back. The last test goes
// through the registry instead, saving and reading one device configuration, and deletes the
// modems' key before and after itself.
const WCHAR kModemsKey[] = L"Software\\Brimel Networks\\Vexaro\\Modems";
const std::string kLongNameText(MODEM_NAME_SIZE - 1, 'x');
const char* const kLongName = kLongNameText.c_str();

TEST(ModemAnswers, AStringPartCountsOnlyInsideTheUsedSizeAndTheBuffer)
{
    // Offsets count from the start of the answer, whose head takes 24 bytes. So 24 + 16 = 40 just
    // fits a used size of 40, while 24 + 17 = 41 does not. In the wrapping rows a 32-bit sum would
    // look small: 24 + 0xFFFFFFF0 gives 8.
    struct Case {
        const char* name;
        DWORD buffer, used, offset, size;
        bool taken;
    } cases[] = {
        {"inside", 64, 40, 24, 16, true},
        {"empty at the end", 64, 40, 40, 0, true},
        {"beyond the used size", 64, 40, 24, 17, false},
        {"offset beyond the used size", 64, 40, 41, 0, false},
        {"used size beyond the buffer", 48, 4096, 24, 32, false},
        {"size that wraps around", 64, 64, 24, 0xFFFFFFF0, false},
        {"offset that wraps around", 64, 64, 0xFFFFFFF0, 32, false},
        {"a buffer shorter than the head", 20, 20, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The head is written in full below, so the memory holds at least a VARSTRING even when
        // the row claims 20 bytes; the function is told the claimed size.
        std::vector<BYTE> answer(c.buffer < sizeof(VARSTRING) ? sizeof(VARSTRING) : c.buffer);
        VARSTRING* v = (VARSTRING*)answer.data();
        v->dwTotalSize = c.buffer;
        v->dwUsedSize = c.used;
        v->dwStringOffset = c.offset;
        v->dwStringSize = c.size;
        const BYTE* part = NULL;
        DWORD size = 0;
        EXPECT_EQ(c.taken, GetVarStringPart(answer.data(), c.buffer, &part, &size) != FALSE);
        if (c.taken) {
            EXPECT_EQ(answer.data() + c.offset, part);
            EXPECT_EQ(c.size, size);
        }
    }
}

TEST(ModemAnswers, ALineNameIsTakenFromInsideTheAnswerAndTerminated)
{
    const DWORD head = sizeof(LINEDEVCAPS);
    // Sizes are in bytes and a character takes two: 18 bytes hold the nine of "Sim Modem", and 17
    // leave eight whole ones. A used size of 0 in a row means the whole buffer.
    struct Case {
        const char* name;
        std::string text;       // the name's characters, as placed
        DWORD used, offset, size;
        const char* taken;
    } cases[] = {
        {"terminated", std::string("Sim Modem\0", 10), 0, head, 20, "Sim Modem"},
        {"without its terminator", "Sim Modem", 0, head, 18, "Sim Modem"},
        {"an odd size", "Sim Modem", 0, head, 17, "Sim Mode"},
        {"beyond the used size", "Sim Modem", head + 10, head, 18, ""},
        {"offset beyond the buffer", "Sim Modem", 0, 4000, 2, ""},
        {"longer than a name", std::string(300, 'x'), 0, head, 600, kLongName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> caps(head + 600 + 8, 0);
        LINEDEVCAPS* d = (LINEDEVCAPS*)caps.data();
        d->dwTotalSize = (DWORD)caps.size();
        d->dwUsedSize = c.used ? c.used : (DWORD)caps.size();
        d->dwLineNameOffset = c.offset;
        d->dwLineNameSize = c.size;
        // The name's characters go after the head, whatever the offset says.
        WCHAR* text = (WCHAR*)(caps.data() + head);
        for (size_t i = 0; i < c.text.size(); i++)
            text[i] = (BYTE)c.text[i];
        WCHAR name[MODEM_NAME_SIZE];
        // Filled with a nonzero pattern, so that a name the function left unwritten or without its
        // terminator cannot pass as an empty one.
        memset(name, 0xAB, sizeof name);
        GetLineName(caps.data(), (DWORD)caps.size(), name);
        char got[MODEM_NAME_SIZE * 2] = "";
        WideCharToMultiByte(CP_ACP, 0, name, -1, got, sizeof got, NULL, NULL);
        EXPECT_STREQ(c.taken, got);
        EXPECT_LT(lstrlenW(name), MODEM_NAME_SIZE);
    }
}

// A "\" of a line name never makes a deeper key; a line without a name
// never touches the "Modems" key itself; settings for another device go.
TEST(ModemSavedSettings, EachModemHasOneKeyOfItsOwn)
{
    RegDeleteTreeW(HKEY_CURRENT_USER, kModemsKey);
    const BYTE blob[] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(SaveDeviceConfig(L"Back\\Slash", 3, blob, sizeof blob));
    HKEY key;
    EXPECT_EQ(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_CURRENT_USER,
                            L"Software\\Brimel Networks\\Vexaro\\Modems\\Back_Slash", 0,
                            KEY_READ, &key));
    RegCloseKey(key);
    EXPECT_NE(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Brimel Networks\\Vexaro\\Modems\\Back",
                            0, KEY_READ, &key));
    std::vector<BYTE> read;
    ASSERT_TRUE(ReadSavedDeviceConfig(L"Back\\Slash", 3, &read));
    EXPECT_EQ(std::vector<BYTE>(blob, blob + sizeof blob), read);

    EXPECT_FALSE(SaveDeviceConfig(L"", 3, blob, sizeof blob));
    EXPECT_FALSE(ReadSavedDeviceConfig(L"", 3, &read));
    // The key still opens, so the refused read with an empty name has not deleted the parent of
    // the modems' settings.
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kModemsKey, 0, KEY_READ, &key));
    RegCloseKey(key);

    // Asking for device 4 meets the settings of device 3 and removes the key, so the next read
    // fails even with the right device.
    EXPECT_FALSE(ReadSavedDeviceConfig(L"Back\\Slash", 4, &read));
    EXPECT_TRUE(read.empty());
    EXPECT_FALSE(ReadSavedDeviceConfig(L"Back\\Slash", 3, &read)) << "deleted with its key";
    RegDeleteTreeW(HKEY_CURRENT_USER, kModemsKey);
}

} // namespace
