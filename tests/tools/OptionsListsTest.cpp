// What the Options dialog lists, without a window: the character sets of
// a font signature, names and values of the sets, the hardware buttons of
// a shell key list and the bell sounds of a folder.
#include "platform/win32.h"
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "DlgTestSupport.h"
#include "file_bytes.h"
#include "tools/OptionsLists.h"

namespace {

// Code pages the device accepts, by test case.
std::vector<UINT> g_valid;

// The callback is given only a code page, so the case's list reaches it through g_valid, which
// must be set before ListFontCharsets is called.
BOOL ValidInCase(UINT codePage)
{
    for (UINT valid : g_valid)
        if (valid == codePage)
            return TRUE;
    return FALSE;
}

// Keeps the array's order, which the font cases compare; a caller that does not care about order
// sorts the result itself.
std::vector<std::string> Names(const CStringArray& names)
{
    std::vector<std::string> out;
    for (int i = 0; i < names.GetSize(); i++)
        out.push_back(Utf8(names[i]));
    return out;
}

// Holds 1255 too, so a case that does not list Hebrew leaves it out for want of its signature bit,
// not for want of a valid page.
const std::vector<UINT> kAllPages = {1252, 1250, 1251, 1253, 1254, 1255, 1256, 1257,
                                     874,  932,  936,  949,  950};

TEST(OptionsLists, FontCharsetsFollowTheSignatureAndTheRecord)
{
    // cp0 and cp1 are the code page words of a font signature. A set is listed when its bit is set
    // and its page is valid, and the record's page decides the selection. With bits 1, 17 and 19
    // and record 1251, Cyrillic is not offered, so the first Asian set, Korean, is selected rather
    // than ANSI. With nothing valid, ANSI is still listed, so the list is not empty.
    struct
    {
        const char* name;
        DWORD cp0, cp1;
        std::vector<UINT> valid;
        UINT record;
        std::vector<std::string> listed;    // in the order added
        const char* selected;
    } cases[] = {
        {"Japanese bit, record 1252", 1u << 17, 0, kAllPages, 1252,
         {"ANSI (English)", "Japanese(Shift-JIS)"}, "ANSI (English)"},
        {"Japanese bit, record 932", 1u << 17, 0, kAllPages, 932,
         {"ANSI (English)", "Japanese(Shift-JIS)"}, "Japanese(Shift-JIS)"},
        {"Japanese bit, 932 not valid", 1u << 17, 0, {1252}, 932, {"ANSI (English)"},
         "ANSI (English)"},
        {"record's page not offered: Asian sets first", (1u << 17) | (1u << 19) | 2, 0,
         kAllPages, 1251, {"ANSI (English)", "Korean", "Japanese(Shift-JIS)", "Eastern European"},
         "Korean"},
        {"DejaVu Sans Mono", 0x600001DF, 0, kAllPages, 1251,
         {"ANSI (English)", "Arabic", "Baltic", "Eastern European", "Greek", "Cyrillic/Russian",
          "Turkish"},
         "Cyrillic/Russian"},
        {"no signature bits", 0, 0, kAllPages, 1252, {"ANSI (English)"}, "ANSI (English)"},
        {"only the second word", 0, 0x80000000, kAllPages, 1252, {"ANSI (English)"},
         "ANSI (English)"},
        {"nothing valid", 0x600001DF, 0, {}, 1252, {"ANSI (English)"}, "ANSI (English)"},
        {"Thai and Chinese", (1u << 16) | (1u << 18) | (1u << 20), 0, kAllPages, 1252,
         {"ANSI (English)", "Chinese Traditional", "Chinese Simplified", "Thai"},
         "ANSI (English)"},
        {"Thai alone, 1252 not valid", 1u << 16, 0, {874}, 1252, {"Thai"}, "Thai"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_valid = c.valid;
        CStringArray names;
        CString selected;
        ListFontCharsets(c.cp0, c.cp1, ValidInCase, c.record, &names, &selected);
        EXPECT_EQ(c.listed, Names(names));
        EXPECT_EQ(c.selected, Utf8(selected));
    }
}

// Each pair is checked both ways, so a name chosen in the list and the value stored for it lead
// back to each other.
TEST(OptionsLists, CharsetNamesAndValues)
{
    struct
    {
        LPCWSTR name;
        BYTE charset;
    } cases[] = {
        {L"ANSI (English)", 0},      {L"Default", 1},           {L"Symbols", 2},
        {L"Japanese(Shift-JIS)", 128}, {L"Korean", 129},        {L"Chinese Simplified", 134},
        {L"Chinese Traditional", 136}, {L"Greek", 161},         {L"Turkish", 162},
        {L"Hebrew", 177},            {L"Arabic", 178},          {L"Baltic", 186},
        {L"Cyrillic/Russian", 204},  {L"Thai", 222},            {L"Eastern European", 238},
        {L"OEM/DOS", 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.charset, CharsetOfName(c.name)) << Utf8(c.name);
        EXPECT_EQ(Utf8(c.name), Utf8(NameOfCharset(c.charset)));
    }
    // Exact names only; anything else is the default set.
    for (LPCWSTR other : {L"ansi (english)", L"Korean ", L"", L"Vietnamese"})
        EXPECT_EQ(1, CharsetOfName(other)) << Utf8(other);
    // The two fallbacks differ: an unknown value is shown as ANSI, while an unknown name above
    // gives 1, the default set.
    EXPECT_EQ("ANSI (English)", Utf8(NameOfCharset(163)));
}

// A key of its own under the test's registry branch, as the shell's key
// list; removed at the end.
class ShellKeys
{
public:
    // Creating a key that exists just opens it with its subkeys. Leftovers would then add buttons
    // and shift their numbers, so the branch is deleted first.
    ShellKeys()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kPath);
        RegCreateKeyExW(HKEY_CURRENT_USER, kPath, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key_, NULL);
    }
    ~ShellKeys()
    {
        RegCloseKey(key_);
        RegDeleteTreeW(HKEY_CURRENT_USER, kPath);
    }
    // A subkey without a "Name" value, whose button must be listed by number.
    void Add(LPCWSTR name)
    {
        HKEY sub;
        RegCreateKeyExW(key_, name, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &sub, NULL);
        RegCloseKey(sub);
    }
    // Takes the type and size as they are, so a test can store a value that is not a proper
    // string.
    void Add(LPCWSTR name, DWORD type, const void* data, DWORD size)
    {
        HKEY sub;
        RegCreateKeyExW(key_, name, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &sub, NULL);
        RegSetValueExW(sub, L"Name", 0, type, (const BYTE*)data, size);
        RegCloseKey(sub);
    }
    // The size is in bytes and counts the closing NUL: "Record" is 7 characters, 14 bytes.
    void AddNamed(LPCWSTR name, LPCWSTR value)
    {
        Add(name, REG_SZ, value, (lstrlenW(value) + 1) * sizeof(WCHAR));
    }
    HKEY key() const { return key_; }

private:
    static constexpr LPCWSTR kPath = L"Software\\Vexaro Tests\\Shell Keys";
    HKEY key_ = NULL;
};

// One line for each button: the key code as two hex digits, then the name, such as "C1 Record".
std::vector<std::string> Buttons(HKEY keys)
{
    HardwareButton buttons[MAX_HARDWARE_BUTTONS];
    int n = ReadHardwareButtons(keys, buttons);
    std::vector<std::string> out;
    for (int i = 0; i < n; i++) {
        char row[128];
        wsprintfA(row, "%02X %s", buttons[i].key, Utf8(buttons[i].name).c_str());
        out.push_back(row);
    }
    return out;
}

// The keys are added out of order on purpose: 40C5 comes first here but must be "Button 5",
// because the number is its place in the enumeration.
TEST(OptionsLists, HardwareButtonsFromTheShellsKeyList)
{
    ShellKeys keys;
    keys.Add(L"40C5");
    keys.AddNamed(L"40C1", L"Record");
    keys.Add(L"40C7");
    keys.Add(L"C");
    keys.AddNamed(L"40C3", L"");                 // empty: numbered
    // A "Name" that is not a string is ignored: the button is numbered 4 by its place, not 7 by
    // this value.
    DWORD number = 7;
    keys.Add(L"40C4", REG_DWORD, &number, sizeof number);
    // Four characters, 8 bytes, with no closing NUL stored, so the reader has to end the string
    // itself.
    WCHAR unterminated[] = {'M', 'e', 'm', 'o'};
    keys.Add(L"40C6", REG_SZ, unterminated, sizeof unterminated);
    CString longName(L'N', 100);
    keys.AddNamed(L"40C2", longName);
    // Enumerated by name: 40C1 (1), 40C2 (2), 40C3 (3), 40C4 (4), 40C5
    // (5), 40C6 (6); C and 40C7 are no buttons.
    std::vector<std::string> want = {"C1 Record", "C2 Button 2", "C3 Button 3", "C4 Button 4",
                                     "C5 Button 5", "C6 Memo"};
    EXPECT_EQ(want, Buttons(keys.key()));
}

// Enumerated as 40c5, the long name, x40C5, zzC1. The long name is skipped without using up a
// number, so x40C5 is button 2 and zzC1 button 3. Sorting by code then puts zzC1 first, and
// "Alpha" before "Button 2" within C5.
TEST(OptionsLists, HardwareButtonsSortByCodeAndSkipWhatDoesNotFit)
{
    ShellKeys keys;
    keys.Add(L"x40C5");
    keys.AddNamed(L"40c5", L"Alpha");
    CString tooLong = CString(L'k', 40) + L"C2";   // longer than a key name may be
    keys.Add(tooLong);
    keys.Add(L"zzC1");
    // Sorted by code, then name; the long name is skipped.
    EXPECT_EQ((std::vector<std::string>{"C1 Button 3", "C5 Alpha", "C5 Button 2"}),
              Buttons(keys.key()));
    EXPECT_TRUE(Buttons(NULL).empty());
}

TEST(OptionsLists, AtMost64SubkeysAreLookedAt)
{
    ShellKeys keys;
    // The names run 00C1, 01C2 and so on, and 1 + i % 6 stays within C1 to C6. Each of the 70 is
    // thus a proper button, and only the limit can bring the count to 64.
    for (int i = 0; i < 70; i++) {
        WCHAR name[16];
        wsprintfW(name, L"%02dC%d", i, 1 + i % 6);
        keys.Add(name);
    }
    EXPECT_EQ(64u, Buttons(keys.key()).size());
}

TEST(OptionsLists, BellSoundsAreTheWaveFilesOfTheFolder)
{
    WCHAR folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    lstrcatW(folder, L"vexaro bells\\");
    CreateDirectoryW(folder, NULL);
    auto in = [&](LPCWSTR name) { return CString(folder) + name; };
    // The extension matches in either case and only the last one is cut, so "two.dots.wav" gives
    // "two.dots". "x.wave" must not pass for a wave file.
    LPCWSTR files[] = {L"ding.wav", L"Chime.WAV", L"two.dots.wav", L"notes.txt", L"x.wave"};
    for (LPCWSTR f : files)
        ASSERT_TRUE(WriteFileBytes(in(f), "RIFF"));
    // A folder with a matching name must not be listed as a sound.
    CreateDirectoryW(in(L"folder.wav"), NULL);
    CStringArray names;
    ListBellSounds(folder, &names);
    std::vector<std::string> got = Names(names);
    // The order of a folder listing is not part of the check. In byte order the capital C comes
    // before the small letters.
    std::sort(got.begin(), got.end());
    EXPECT_EQ((std::vector<std::string>{"Chime", "ding", "two.dots"}), got);
    for (LPCWSTR f : files)
        DeleteFileW(in(f));
    // A folder can be removed only when empty, so the files and the inner folder go first.
    RemoveDirectoryW(in(L"folder.wav"));
    RemoveDirectoryW(folder);
    // names still holds the three sounds, so this also shows that the list is emptied when the
    // folder is missing.
    ListBellSounds(L"C:\\no such folder\\", &names);
    EXPECT_EQ(0, names.GetSize());
}

} // namespace
