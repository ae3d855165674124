/*
 * Checks how the terminal options are loaded from and saved to the registry, and how character
 * sets, session flags and session settings are turned into options. The registry tests store raw
 * values, call Load and compare the result with expected options; the save test also reads the
 * stored bytes back. The fixture must redirect HKEY_CURRENT_USER before any value is touched and
 * undo that before it deletes its scratch key. The remaining tests work on structures in memory
 * and need no registry.
 */
#include "platform/win32.h"
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "app/Settings.h"
#include "terminal/BitmapFont.h"

namespace {

// HKEY_CURRENT_USER is pointed at a scratch key of this process, so the
// tests neither see nor leave anything in the shared prefix's settings.
class SettingsRegistry : public ::testing::Test
{
public:
    void SetUp() override
    {
        wsprintfW(m_scratch, L"Software\\VexaroTests\\Settings-%lu", GetCurrentProcessId());
        // Removes what an earlier process with the same ID may have left, so that the test starts
        // from an empty key.
        RegDeleteTreeW(HKEY_CURRENT_USER, m_scratch);
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, m_scratch, 0, NULL, 0, KEY_ALL_ACCESS,
                                  NULL, &m_root, NULL), ERROR_SUCCESS);
        // From here on a path under HKEY_CURRENT_USER is looked up below m_root, in the tests as
        // well as in the code they call.
        ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, m_root), ERROR_SUCCESS);
    }

    void TearDown() override
    {
        // The redirection has to end first: m_scratch is a path from the real HKEY_CURRENT_USER
        // and would not be found below itself.
        RegOverridePredefKey(HKEY_CURRENT_USER, NULL);
        RegCloseKey(m_root);
        RegDeleteTreeW(HKEY_CURRENT_USER, m_scratch);
        // Fails while another test process still has its scratch key there.
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\VexaroTests");
    }

    // Creates the key when it is missing. The caller closes the handle.
    HKEY OpenProgramKey()
    {
        HKEY key = NULL;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, NULL, 0,
                                  KEY_ALL_ACCESS, NULL, &key, NULL), ERROR_SUCCESS);
        return key;
    }

    // Type and size are passed on unchecked, so a test can store a pair that does not belong
    // together, such as a REG_DWORD of 2 bytes.
    void SetRaw(const WCHAR* name, DWORD type, const void* data, DWORD size)
    {
        HKEY key = OpenProgramKey();
        EXPECT_EQ(RegSetValueExW(key, name, 0, type, (const BYTE*)data, size), ERROR_SUCCESS);
        RegCloseKey(key);
    }

    void SetDword(const WCHAR* name, DWORD value) { SetRaw(name, REG_DWORD, &value, 4); }

    void SetString(const WCHAR* name, const WCHAR* value)
    {
        // The size counts the NUL. The text "0" takes (1 + 1) * 2 = 4 bytes, as many as a DWORD,
        // so only its type gives it away.
        SetRaw(name, REG_SZ, value, (lstrlenW(value) + 1) * sizeof(WCHAR));
    }

    void ClearProgramKey() { RegDeleteTreeW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY); }

    // The stored bytes and type of a value; false when it is missing.
    bool GetRaw(const WCHAR* name, DWORD* type, std::vector<BYTE>* data)
    {
        HKEY key = OpenProgramKey();
        DWORD size = 0;
        // The first query asks only for type and size, and the second fetches the bytes into a
        // buffer of that size. A value of no bytes is found but leaves the data empty.
        bool found = RegQueryValueExW(key, name, NULL, type, NULL, &size) == ERROR_SUCCESS;
        data->assign(size, 0);
        if (found && size)
            RegQueryValueExW(key, name, NULL, type, data->data(), &size);
        RegCloseKey(key);
        return found;
    }

    TERMINAL_OPTIONS Load()
    {
        TERMINAL_OPTIONS o;
        // Filled with junk so that a field LoadOptions fails to write shows up in the comparison.
        // The hint and the misc value start at odd values for the same reason.
        memset(&o, 0xA5, sizeof o);
        m_hint = 7;
        m_misc = 0xDEAD;
        LoadOptions(&o, &m_hint, &m_misc);
        return o;
    }

    WCHAR m_scratch[64];
    // Open for the whole test, as the redirection points at it.
    HKEY m_root = NULL;
    // What the last Load gave besides the options, here and in the next field.
    BOOL m_hint = FALSE;
    DWORD m_misc = 0;
};

// What a load must give when nothing usable is stored. The fields not set here are expected to be
// zero.
TERMINAL_OPTIONS DefaultOptions()
{
    TERMINAL_OPTIONS o;
    memset(&o, 0, sizeof o);
    // The bitmap font functions count from 0 but fontNumber counts built-in fonts from 1, so index
    // 0 here goes with fontNumber 1 below. Font number 0 means a system font chosen by face name.
    o.pointSize = (BYTE)GetBitmapFontPointSize(0);
    o.charset = (BYTE)GetBitmapFontCharset(0);
    o.codePage = CodePageFromCharset(o.charset);
    o.doubleByte = IsDoubleByteCharset(o.charset);
    o.fontNumber = 1;
    o.textColor = 0x00FFFFFF;
    o.backgroundColor = 0x00400000;
    o.scrollBackLines = 100;
    o.smartClick = TRUE;
    return o;
}

// Compares field by field and not as one block of memory, because padding and the characters after
// the face name's NUL do not matter.
void ExpectSameOptions(const TERMINAL_OPTIONS& got, const TERMINAL_OPTIONS& want)
{
    EXPECT_EQ(lstrcmpW(got.faceName, want.faceName), 0);
    EXPECT_EQ(got.pointSize, want.pointSize);
    EXPECT_EQ(got.charset, want.charset);
    EXPECT_EQ(got.underline, want.underline);
    EXPECT_EQ(got.codePage, want.codePage);
    EXPECT_EQ(got.doubleByte, want.doubleByte);
    EXPECT_EQ(got.fontNumber, want.fontNumber);
    EXPECT_EQ(got.textColor, want.textColor);
    EXPECT_EQ(got.backgroundColor, want.backgroundColor);
    EXPECT_EQ(got.scrollBackLines, want.scrollBackLines);
    EXPECT_EQ(got.smartClick, want.smartClick);
    EXPECT_EQ(got.alwaysAddEnter, want.alwaysAddEnter);
    EXPECT_EQ(got.neverAddEnter, want.neverAddEnter);
    EXPECT_EQ(got.hwButtonKey, want.hwButtonKey);
    EXPECT_EQ(got.largeKeyPanel, want.largeKeyPanel);
    // The session part is never loaded.
    EXPECT_EQ(std::string(got.terminalType, sizeof got.terminalType),
              std::string(sizeof got.terminalType, 0));
    EXPECT_FALSE(got.sendCrLf || got.addLf || got.autoWrap || got.localEcho || got.virtualScreen);
}

TEST_F(SettingsRegistry, EmptyKeyGivesEveryDefault)
{
    TERMINAL_OPTIONS o = Load();
    ExpectSameOptions(o, DefaultOptions());
    EXPECT_FALSE(m_hint);
    EXPECT_EQ(m_misc, 0u);
    HKEY key;
    // The test never created this key, so opening it shows that loading did.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(SettingsRegistry, KeyThatCannotBeCreatedGivesEveryDefault)
{
    // Nothing can be created under a key that has been deleted.
    HKEY gone;
    // The open handle stays valid after the key is deleted, but creating a subkey through it
    // fails. With HKEY_CURRENT_USER pointed at it, LoadOptions cannot make its key.
    ASSERT_EQ(RegCreateKeyExW(m_root, L"gone", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &gone, NULL),
              ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyW(m_root, L"gone"), ERROR_SUCCESS);
    ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, gone), ERROR_SUCCESS);
    TERMINAL_OPTIONS o = Load();
    // Back to the scratch key before the handle is closed, so that HKEY_CURRENT_USER does not stay
    // on a deleted key.
    RegOverridePredefKey(HKEY_CURRENT_USER, m_root);
    RegCloseKey(gone);
    ExpectSameOptions(o, DefaultOptions());
    EXPECT_FALSE(m_hint);
    EXPECT_EQ(m_misc, 0u);
}

// Options that survive a save and a load unchanged. The values have to agree with each other and
// stay in range for that.
TERMINAL_OPTIONS EveryDisplayFieldSet()
{
    TERMINAL_OPTIONS o;
    memset(&o, 0, sizeof o);
    lstrcpynW(o.faceName, L"Courier New", 32);
    o.pointSize = 9;
    // Loading derives the code page and the double-byte flag from the character set, so 129 must
    // go with 949 and TRUE.
    o.charset = 129;
    o.codePage = 949;
    o.doubleByte = TRUE;
    o.fontNumber = 0;
    o.textColor = 0x00123456;
    o.backgroundColor = 0x00654321;
    // The highest count a load lets through; anything larger would come back as 1000.
    o.scrollBackLines = 1000;
    o.smartClick = FALSE;
    o.alwaysAddEnter = TRUE;
    o.neverAddEnter = TRUE;
    o.hwButtonKey = 0xC1;
    o.largeKeyPanel = TRUE;
    return o;
}

TEST_F(SettingsRegistry, SavedValuesReadBack)
{
    TERMINAL_OPTIONS saved = EveryDisplayFieldSet();
    // The session part is not saved.
    strcpy(saved.terminalType, "xterm-color");
    saved.sendCrLf = saved.localEcho = TRUE;
    SaveOptions(&saved);

    // Built afresh, without the session fields set above, since those must come back as zero.
    TERMINAL_OPTIONS want = EveryDisplayFieldSet();
    ExpectSameOptions(Load(), want);

    DWORD type;
    std::vector<BYTE> data;
    ASSERT_TRUE(GetRaw(L"Options", &type, &data));
    EXPECT_EQ(type, (DWORD)REG_DWORD);
    // Three options that are TRUE give three bits, 4 + 8 + 32 = 44, in the lowest byte first.
    // smartClick is off and adds none.
    EXPECT_EQ(data, (std::vector<BYTE>{4 | 8 | 32, 0, 0, 0}));
    ASSERT_TRUE(GetRaw(L"FontType", &type, &data));
    // FontType packs the point size in the lowest byte, the character set in the next and the font
    // number in the third: 9, 129 and 0 make 0x00008109.
    EXPECT_EQ(data, (std::vector<BYTE>{9, 129, 0, 0}));
    ASSERT_TRUE(GetRaw(L"FontName", &type, &data));
    EXPECT_EQ(type, (DWORD)REG_SZ);
    // "Courier New" has 11 characters, and the NUL is stored too.
    EXPECT_EQ(data.size(), 12u * sizeof(WCHAR));
    ASSERT_TRUE(GetRaw(L"HWButtonMacro", &type, &data));
    EXPECT_EQ(type, (DWORD)REG_DWORD);
    // Typed as a DWORD but only one byte long, and the loader wants it that way: four bytes are
    // refused in the cases further down.
    EXPECT_EQ(data, (std::vector<BYTE>{0xC1}));

    // A built-in font keeps its number and stores an empty face name.
    saved.fontNumber = 2;
    saved.faceName[0] = 0;
    saved.charset = 238;
    SaveOptions(&saved);
    // saved still holds code page 949 and doubleByte TRUE, so 1250 and FALSE can only come from
    // character set 238.
    TERMINAL_OPTIONS o = Load();
    EXPECT_EQ(o.fontNumber, 2);
    EXPECT_EQ(o.codePage, 1250u);
    EXPECT_FALSE(o.doubleByte);
    ASSERT_TRUE(GetRaw(L"FontName", &type, &data));
    // The empty name is stored as its NUL alone, one WCHAR of two bytes.
    EXPECT_EQ(data, (std::vector<BYTE>{0, 0}));
}

TEST_F(SettingsRegistry, SavingClearsTheScrollHintBit)
{
    SetDword(L"Options", OPT_SCROLL_HINT_SHOWN | OPT_SMARTCLICK | 1);
    TERMINAL_OPTIONS o = Load();
    EXPECT_TRUE(m_hint);
    EXPECT_TRUE(o.smartClick);
    // The hint comes out of a load apart from the options, so SaveOptions is not given it and
    // writes the bits without it.
    SaveOptions(&o);
    Load();
    EXPECT_FALSE(m_hint);
}

TEST_F(SettingsRegistry, FaceNameIsBoundedWhateverItsStoredSize)
{
    // Size 9, character set 0 and font number 0, so the face name decides whether the system font
    // is used.
    SetDword(L"FontType", 0x00000009);
    // 32 characters in 64 bytes, without their NUL; the registry would add
    // the NUL itself if one followed the counted bytes.
    WCHAR full[34];
    // Letters run past the 32 that are stored, so no NUL stands directly behind the counted bytes.
    for (int i = 0; i < 33; i++)
        full[i] = (WCHAR)(L'a' + i % 26);
    full[33] = 0;
    SetRaw(L"FontName", REG_SZ, full, 64);
    TERMINAL_OPTIONS o = Load();
    EXPECT_EQ(o.fontNumber, 0);
    // The field holds 32 characters with the NUL, so the last of the 32 stored ones is cut off.
    EXPECT_EQ(lstrlenW(o.faceName), 31);
    EXPECT_EQ(memcmp(o.faceName, full, 31 * sizeof(WCHAR)), 0);

    // Three characters without a NUL, and an odd byte count.
    SetRaw(L"FontName", REG_SZ, L"Abcdef", 7);
    // Seven bytes are three characters and half of the fourth, and the half is dropped.
    o = Load();
    EXPECT_EQ(lstrcmpW(o.faceName, L"Abc"), 0);

    // Longer than 64 bytes: the built-in font.
    SetRaw(L"FontName", REG_SZ, full, 66);
    o = Load();
    // FontType still says 0, a system font, but the 66 bytes of the name are refused and font
    // number 1 takes over.
    EXPECT_EQ(o.fontNumber, 1);
    EXPECT_EQ(o.faceName[0], 0);
}

// One row of a table test: store writes raw registry values, check looks at what the load made of
// them, and name labels a failure.
struct ValueCase
{
    const char* name;
    std::function<void(SettingsRegistry*)> store;
    std::function<void(const TERMINAL_OPTIONS&, BOOL hint, DWORD misc)> check;
};

// Runs table rows against the fixture's scratch key, with the options loaded afresh for each row.
class SettingsValues : public SettingsRegistry
{
public:
    void Run(const std::vector<ValueCase>& cases)
    {
        for (const ValueCase& c : cases) {
            SCOPED_TRACE(c.name);
            // Without this a value stored by one case would still be there for the next.
            ClearProgramKey();
            c.store(this);
            TERMINAL_OPTIONS o = Load();
            c.check(o, m_hint, m_misc);
            // The code page always follows the character set.
            EXPECT_EQ(o.codePage, CodePageFromCharset(o.charset));
            EXPECT_EQ(o.doubleByte, IsDoubleByteCharset(o.charset));
        }
    }
};

void ExpectBuiltInFont(const TERMINAL_OPTIONS& o)
{
    EXPECT_EQ(o.fontNumber, 1);
    EXPECT_EQ(o.faceName[0], 0);
    EXPECT_EQ(o.pointSize, (BYTE)GetBitmapFontPointSize(0));
    EXPECT_EQ(o.charset, (BYTE)GetBitmapFontCharset(0));
}

// A value of the wrong type or size counts as missing and gives its default. A number out of range
// is not refused but limited: a ScreenBufferSize of 5000 becomes 1000, and so does 0xFFFFFFFF,
// which must not pass as a negative number, while 0 is kept as 0.
TEST_F(SettingsValues, InvalidValuesFallBack)
{
    const DWORD one = 1;
    // Stored below with a length of 1 and of 0 bytes; only the single byte is taken as a key.
    const BYTE key = 0x75;
    // The first four of its eight bytes also read as 5, so a loader that ignored the size would
    // give 5 instead of the default 100.
    const ULONGLONG big = 5;
    Run({
        {"Options as text", [](SettingsRegistry* t) { t->SetString(L"Options", L"0"); },
         [](const TERMINAL_OPTIONS& o, BOOL hint, DWORD) { EXPECT_TRUE(o.smartClick); EXPECT_FALSE(hint); }},
        {"Options as binary", [&](SettingsRegistry* t) { t->SetRaw(L"Options", REG_BINARY, &one, 4); },
         [](const TERMINAL_OPTIONS& o, BOOL, DWORD) { EXPECT_TRUE(o.smartClick); }},
        {"Options of 2 bytes", [&](SettingsRegistry* t) { t->SetRaw(L"Options", REG_DWORD, &one, 2); },
         [](const TERMINAL_OPTIONS& o, BOOL, DWORD) { EXPECT_TRUE(o.smartClick); }},
        {"Options 0", [](SettingsRegistry* t) { t->SetDword(L"Options", 0); },
         [](const TERMINAL_OPTIONS& o, BOOL, DWORD) { EXPECT_FALSE(o.smartClick); }},
        {"Options every bit", [](SettingsRegistry* t) { t->SetDword(L"Options", 0xFFFFFFFF); },
         [](const TERMINAL_OPTIONS& o, BOOL hint, DWORD) {
             // alwaysAddEnter and neverAddEnter both come through; the loader does not choose
             // between them.
             EXPECT_TRUE(o.smartClick && o.alwaysAddEnter && o.neverAddEnter && o.largeKeyPanel && hint);
         }},
        {"FontType as binary", [](SettingsRegistry* t) { t->SetRaw(L"FontType", REG_BINARY, "\x09\x80\x00\x00", 4); },
         [](const TERMINAL_OPTIONS& o, BOOL, DWORD) { ExpectBuiltInFont(o); }},
        {"system font without a name", [](SettingsRegistry* t) { t->SetDword(L"FontType", 0x00008009); },
         [](const TERMINAL_OPTIONS& o, BOOL, DWORD) { ExpectBuiltInFont(o); }},
        {"system font with an empty name", [](SettingsRegistry* t) {
             // 0x8009 is size 9, character set 0x80 (128) and font number 0. That asks for a
             // system font, which needs a name that is not empty.
             t->SetDword(L"FontType", 0x00008009);
             t->SetString(L"FontName", L"");
         }, [](const TERMINAL_OPTIONS& o, BOOL, DWORD) { ExpectBuiltInFont(o); }},
        {"system font name as a number", [](SettingsRegistry* t) {
             t->SetDword(L"FontType", 0x00008009);
             // The bytes 41 00 00 00 would read as the text "A", so the type has to be checked as
             // well.
             t->SetDword(L"FontName", 0x41);
         }, [](const TERMINAL_OPTIONS& o, BOOL, DWORD) { ExpectBuiltInFont(o); }},
        {"system font", [](SettingsRegistry* t) {
             t->SetDword(L"FontType", 0x00008009);
             t->SetString(L"FontName", L"MS Gothic");
         }, [](const TERMINAL_OPTIONS& o, BOOL, DWORD) {
             EXPECT_EQ(o.fontNumber, 0);
             EXPECT_EQ(lstrcmpW(o.faceName, L"MS Gothic"), 0);
             EXPECT_EQ(o.pointSize, 9);
             // Follows from the character set 128 in FontType.
             EXPECT_EQ(o.codePage, 932u);
             EXPECT_TRUE(o.doubleByte);
         }},
        {"built-in font past the last", [](SettingsRegistry* t) {
             // Font numbers run from 1 to the count, so count + 1 is the first one that does not
             // exist.
             t->SetDword(L"FontType", (DWORD)(GetBitmapFontCount() + 1) << 16 | 0x8009);
         }, [](const TERMINAL_OPTIONS& o, BOOL, DWORD) { ExpectBuiltInFont(o); }},
        {"built-in font with its own size", [](SettingsRegistry* t) {
             // The last font number that is valid. 0xEE0C is size 0x0C (12) and character set 0xEE
             // (238), which override the font's own, and the stored face name is not used.
             t->SetDword(L"FontType", (DWORD)GetBitmapFontCount() << 16 | 0xEE0C);
             t->SetString(L"FontName", L"ignored");
         }, [](const TERMINAL_OPTIONS& o, BOOL, DWORD) {
             EXPECT_EQ(o.fontNumber, GetBitmapFontCount());
             EXPECT_EQ(o.faceName[0], 0);
             EXPECT_EQ(o.pointSize, 12);
             EXPECT_EQ(o.codePage, 1250u);
         }},
        {"TextColor as text", [](SettingsRegistry* t) { t->SetString(L"TextColor", L"red"); },
         [](const TERMINAL_OPTIONS& o, BOOL, DWORD) { EXPECT_EQ(o.textColor, 0x00FFFFFFu); }},
        {"colours", [](SettingsRegistry* t) {
             t->SetDword(L"TextColor", 0x000000FF);
             t->SetDword(L"BackgroundColor", 0);
         }, [](const TERMINAL_OPTIONS& o, BOOL, DWORD) {
             EXPECT_EQ(o.textColor, 0x000000FFu);
             // A stored 0 is a colour like others and must not be taken for a missing value.
             EXPECT_EQ(o.backgroundColor, 0u);
         }},
        {"ScreenBufferSize 5000", [](SettingsRegistry* t) { t->SetDword(L"ScreenBufferSize", 5000); },
         [](const TERMINAL_OPTIONS& o, BOOL, DWORD) { EXPECT_EQ(o.scrollBackLines, 1000u); }},
        {"ScreenBufferSize 0", [](SettingsRegistry* t) { t->SetDword(L"ScreenBufferSize", 0); },
         [](const TERMINAL_OPTIONS& o, BOOL, DWORD) { EXPECT_EQ(o.scrollBackLines, 0u); }},
        {"ScreenBufferSize negative", [](SettingsRegistry* t) { t->SetDword(L"ScreenBufferSize", 0xFFFFFFFF); },
         [](const TERMINAL_OPTIONS& o, BOOL, DWORD) { EXPECT_EQ(o.scrollBackLines, 1000u); }},
        {"ScreenBufferSize of 8 bytes", [&](SettingsRegistry* t) { t->SetRaw(L"ScreenBufferSize", REG_QWORD, &big, 8); },
         [](const TERMINAL_OPTIONS& o, BOOL, DWORD) { EXPECT_EQ(o.scrollBackLines, 100u); }},
        {"HWButtonMacro of 1 byte", [&](SettingsRegistry* t) { t->SetRaw(L"HWButtonMacro", REG_DWORD, &key, 1); },
         [](const TERMINAL_OPTIONS& o, BOOL, DWORD) { EXPECT_EQ(o.hwButtonKey, 0x75); }},
        {"HWButtonMacro of 4 bytes", [](SettingsRegistry* t) { t->SetDword(L"HWButtonMacro", 0x75); },
         [](const TERMINAL_OPTIONS& o, BOOL, DWORD) { EXPECT_EQ(o.hwButtonKey, 0); }},
        {"HWButtonMacro of 0 bytes", [&](SettingsRegistry* t) { t->SetRaw(L"HWButtonMacro", REG_DWORD, &key, 0); },
         [](const TERMINAL_OPTIONS& o, BOOL, DWORD) { EXPECT_EQ(o.hwButtonKey, 0); }},
        {"HWButtonMacro as binary", [&](SettingsRegistry* t) { t->SetRaw(L"HWButtonMacro", REG_BINARY, &key, 1); },
         [](const TERMINAL_OPTIONS& o, BOOL, DWORD) { EXPECT_EQ(o.hwButtonKey, 0); }},
        {"AppMiscOptions", [](SettingsRegistry* t) { t->SetDword(L"AppMiscOptions", 32); },
         [](const TERMINAL_OPTIONS&, BOOL, DWORD misc) { EXPECT_EQ(misc, 32u); }},
        {"AppMiscOptions as text", [](SettingsRegistry* t) { t->SetString(L"AppMiscOptions", L"32"); },
         [](const TERMINAL_OPTIONS&, BOOL, DWORD misc) { EXPECT_EQ(misc, 0u); }},
    });
}

// A character set with the code page and double-byte flag expected for it.
struct CodePageCase
{
    BYTE charset;
    UINT codePage;
    BOOL doubleByte;
};

TEST(Settings, CodePageFromCharset)
{
    // The first row holds the double-byte sets. The last row holds sets that get 1252, among them
    // 2, 130 and 255, which have no entry of their own above.
    const CodePageCase cases[] = {
        {128, 932, TRUE}, {129, 949, TRUE}, {134, 936, TRUE}, {136, 950, TRUE},
        {161, 1253, FALSE}, {162, 1254, FALSE}, {177, 1255, FALSE}, {178, 1256, FALSE},
        {186, 1257, FALSE}, {204, 1251, FALSE}, {222, 874, FALSE}, {238, 1250, FALSE},
        {0, 1252, FALSE}, {2, 1252, FALSE}, {130, 1252, FALSE}, {255, 1252, FALSE},
    };
    for (const CodePageCase& c : cases) {
        // Without the cast the BYTE would be printed as a character.
        EXPECT_EQ(CodePageFromCharset(c.charset), c.codePage) << (int)c.charset;
        EXPECT_EQ(IsDoubleByteCharset(c.charset), c.doubleByte) << (int)c.charset;
    }
}

// The five session flags share one byte, a bit each in the lowest five.
TEST(Settings, PackedSessionFlags)
{
    TERMINAL_OPTIONS o;
    memset(&o, 0, sizeof o);
    o.sendCrLf = TRUE;
    o.localEcho = 2;        // any non-zero BOOL counts
    // Two flags give 1 + 8 = 9. The value 2 in localEcho must count as one set bit and not spill
    // into another.
    EXPECT_EQ(PackSessionFlags(&o), 9);
    o.addLf = o.autoWrap = o.virtualScreen = TRUE;
    // All five flags give 1 + 2 + 4 + 8 + 16 = 31.
    EXPECT_EQ(PackSessionFlags(&o), 31);

    // Applying replaces all five flags: the three whose bits are missing from 9 were TRUE and must
    // become FALSE.
    ApplyPackedSessionFlags(&o, 9);
    EXPECT_TRUE(o.sendCrLf);
    EXPECT_FALSE(o.addLf);
    EXPECT_FALSE(o.autoWrap);
    // Compared with TRUE itself, since the field held 2 before and applying must write a plain
    // TRUE.
    EXPECT_EQ(o.localEcho, TRUE);
    EXPECT_FALSE(o.virtualScreen);
    // 0xE0 has only the three bits above the flags, which are ignored, so all flags end up
    // cleared.
    ApplyPackedSessionFlags(&o, 0xE0);
    EXPECT_EQ(PackSessionFlags(&o), 0);
    ApplyPackedSessionFlags(&o, 0xFF);
    EXPECT_EQ(PackSessionFlags(&o), 31);
}

// Makes a text on the heap with new[], as its ownership passes through ApplySessionSettings.
// Whoever ends up with the pointer frees it with delete[].
char* NewText(const char* text)
{
    char* copy = new char[strlen(text) + 1];
    strcpy(copy, text);
    return copy;
}

// The user name changes owner without being copied: id must be the same pointer as user, and
// s.userId must be NULL afterwards so that the text is not freed twice.
TEST(Settings, ApplySessionSettingsMovesTheLoginTexts)
{
    TERMINAL_OPTIONS o = DefaultOptions();
    strcpy(o.terminalType, "xterm-color");
    SESSION_COMMON_SETTINGS s;
    memset(&s, 0, sizeof s);
    s.keyMap = KEYMAP_CUSTOM;
    s.addLf = s.virtualScreen = s.saveSessionData = TRUE;
    char* user = NewText("admin");
    s.userId = user;
    char* prompt = NULL;
    char* id = NULL;
    char* passwordPrompt = NULL;
    // An old password is already in place. The settings bring none, so the pointer must become
    // NULL and not keep the old text.
    char* password = NewText("stale");
    EXPECT_TRUE(ApplySessionSettings(&o, &s, &prompt, &id, &passwordPrompt, &password));
    EXPECT_EQ(id, user);
    EXPECT_EQ(s.userId, nullptr);
    EXPECT_EQ(password, nullptr);
    EXPECT_FALSE(o.sendCrLf);
    EXPECT_TRUE(o.addLf);
    EXPECT_FALSE(o.autoWrap);
    EXPECT_TRUE(o.virtualScreen);
    // The terminal type set before the call stays as it was.
    EXPECT_STREQ(o.terminalType, "xterm-color");
    // Packing the result checks all five flags at once: only the two set in the settings may
    // appear.
    EXPECT_EQ(PackSessionFlags(&o), SESSFLAG_ADD_LF | SESSFLAG_VIRTUAL_SCREEN);
    // id is the one owner left, so freeing it frees the text that user points to as well.
    delete[] id;

    memset(&s, 0, sizeof s);
    // The text has been freed, so the pointer is cleared before it is passed in again.
    id = NULL;
    // With settings that are all zero the same call must return FALSE.
    EXPECT_FALSE(ApplySessionSettings(&o, &s, &prompt, &id, &passwordPrompt, &password));
}

}  // namespace
