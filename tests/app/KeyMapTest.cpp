// The key maps without a window: each special key's bytes in the VT100,
// XTerm and custom maps and with application cursor keys, the scroll-mode
// steps, characters in code pages, and the "keymap.txt" reader on good and
// bad files.
#include "platform/win32.h"
#include <cstring>
#include <string>
#include <vector>
#include "file_bytes.h"
#include "gtest_wrap.h"
#include "app/KeyMap.h"
#include "sessions/SessionSettings.h"

namespace {

// The 23 slots, freed at the end.
struct Slots
{
    char* s[KEY_MAP_SLOTS] = {};
    ~Slots() { FreeKeyMap(s); }
    std::string Text(int slot) const { return s[slot] ? s[slot] : "(none)"; }
};

// What a key sends; NULL and an empty text both send nothing.
std::string Sent(const char* bytes)
{
    return bytes && *bytes ? bytes : "";
}

// Reads the bytes as a key-map file into slots that held the XTerm map.
BOOL ReadOverXtermMap(const std::string& bytes, Slots* slots)
{
    ScratchFile file(bytes);
    EXPECT_TRUE(file.written());
    FillBuiltInKeyMap(slots->s, KEYMAP_XTERM);
    return ReadKeyMapFile(file.path(), slots->s);
}

const char* const kKeyNames[KEY_MAP_SLOTS] = {
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Insert", "Delete", "Backspace", "Home", "End", "Page Up", "Page Down",
    "Arrow Up", "Arrow Down", "Arrow Left", "Arrow Right",
};

// "keymap.txt" as the editor writes it: name, " ;", text, CR LF.
std::string KeyMapFileText(const std::vector<std::string>& texts)
{
    std::string file;
    for (size_t i = 0; i < texts.size(); i++)
        file += std::string(kKeyNames[i % KEY_MAP_SLOTS]) + " ;" + texts[i] + "\r\n";
    return file;
}

std::vector<std::string> NumberedTexts(int n)
{
    std::vector<std::string> texts;
    for (int i = 0; i < n; i++)
        texts.push_back("line" + std::to_string(i + 1));
    return texts;
}

// The custom map of the key table below, with the reader's escapes.
const char kCustomFile[] =
    "F1 ;\\x1b[1;5P\r\n"      // only the first ';' ends the name
    "F2 ;\\eOQ\r\n"           // an unknown escape keeps its letter
    "F3 ;\r\n"                // empty: the key sends nothing
    "F4 ;date\\r\r\n"
    "F5 ;\\x00x\r\n"          // a zero byte adds nothing
    "F6 ;\\q\r\n"
    "F7 ;\\\\\r\n"
    "F8 ;\\x4\r\n"            // a cut-off escape adds nothing
    "F9 ;ab\\\r\n"            // a backslash at the end is dropped
    "F10 ;\\xG1\r\n"          // a bad digit counts 0
    "F11 ;\\b\\n\\t\r\n"
    "F12\r\n"                 // no ';': the whole line
    "Insert ;ins;x\r\n"
    "Delete ;\\x7F\r\n"
    "Backspace ;\\x7f\r\n"
    "Home ;\\x1BOH\r\n"
    "End ;\xe9\r\n"           // bytes as they stand, no code page
    "Page Up ;a\nb\r\n"       // a lone LF belongs to the line
    "Page Down ;\\x1b[6~\r\n"
    "Arrow Up ;k\r\n"
    "Arrow Down ;j\r\n"
    "Arrow Left ;h\r\n"
    "Arrow Right ;l\r\n";

struct KeyRow
{
    const char* name;
    UINT vk;
    const char* vt100;
    const char* xterm;
    const char* custom;
    const char* appCursor;  // NULL: as in the map
    bool consumed;
};

const KeyRow kKeyRows[] = {
    {"F1", VK_F1, "\x1bOP", "\x1b[11~", "\x1b[1;5P", NULL, false},
    {"F2", VK_F2, "\x1bOQ", "\x1b[12~", "eOQ", NULL, false},
    {"F3", VK_F3, "\x1bOR", "\x1b[13~", "", NULL, false},
    {"F4", VK_F4, "\x1bOS", "\x1b[14~", "date\r", NULL, false},
    {"F5", VK_F5, "\x1bOt", "\x1b[15~", "x", NULL, false},
    {"F6", VK_F6, "\x1bOu", "\x1b[17~", "q", NULL, false},
    {"F7", VK_F7, "\x1bOv", "\x1b[18~", "\\", NULL, false},
    {"F8", VK_F8, "\x1bOl", "\x1b[19~", "", NULL, false},
    {"F9", VK_F9, "\x1bOw", "\x1b[20~", "ab", NULL, false},
    {"F10", VK_F10, "\x1bOx", "\x1b[21~", "\x01", NULL, false},
    {"F11", VK_F11, "\x1bOy", "\x1b[23~", "\b\n\t", NULL, false},
    {"F12", VK_F12, "\x1bOz", "\x1b[24~", "F12", NULL, false},
    {"Insert", VK_INSERT, "", "\x1b[2~", "ins;x", NULL, false},
    {"Delete", VK_DELETE, "\x7f", "\x1b[3~", "\x7f", NULL, false},
    {"Backspace", VK_BACK, "\b", "\b", "\x7f", NULL, true},
    {"Home", VK_HOME, "", "\x1bOH", "\x1bOH", NULL, false},
    {"End", VK_END, "", "\x1bOF", "\xe9", NULL, false},
    {"Page Up", VK_PRIOR, "", "\x1b[5~", "a\nb", NULL, false},
    {"Page Down", VK_NEXT, "", "\x1b[6~", "\x1b[6~", NULL, false},
    {"Up", VK_UP, "\x1b[A", "\x1b[A", "k", "\x1bOA", false},
    {"Down", VK_DOWN, "\x1b[B", "\x1b[B", "j", "\x1bOB", false},
    {"Left", VK_LEFT, "\x1b[D", "\x1b[D", "h", "\x1bOD", false},
    {"Right", VK_RIGHT, "\x1b[C", "\x1b[C", "l", "\x1bOC", false},
    {"Tab", VK_TAB, "\t", "\t", "\t", NULL, true},
    {"Enter", VK_RETURN, "\r", "\r", "\r", NULL, true},
    {"Esc", VK_ESCAPE, "\x1b", "\x1b", "\x1b", NULL, true},
    {"Break", VK_CANCEL, "\x03", "\x03", "\x03", NULL, true},
    {"letter", 'A', "", "", "", NULL, false},
    {"Shift", VK_SHIFT, "", "", "", NULL, false},
    {"F13", VK_F13, "", "", "", NULL, false},
};

TEST(KeyMap, EachKeySendsItsBytesInEveryMap)
{
    Slots vt100, xterm, custom;
    FillBuiltInKeyMap(vt100.s, KEYMAP_VT100);
    FillBuiltInKeyMap(xterm.s, KEYMAP_XTERM);
    ScratchFile file(kCustomFile);
    ASSERT_TRUE(ReadKeyMapFile(file.path(), custom.s));
    struct Map
    {
        const char* name;
        char** slots;
        const char* KeyRow::*column;
    } maps[] = {
        {"VT100", vt100.s, &KeyRow::vt100},
        {"XTerm", xterm.s, &KeyRow::xterm},
        {"custom", custom.s, &KeyRow::custom},
    };
    for (const Map& map : maps) {
        for (const KeyRow& row : kKeyRows) {
            SCOPED_TRACE(std::string(map.name) + " " + row.name);
            const char* want = row.*map.column;
            EXPECT_EQ(want, Sent(KeyBytes(map.slots, row.vk, FALSE, FALSE)));
            EXPECT_EQ(row.appCursor ? row.appCursor : want,
                      Sent(KeyBytes(map.slots, row.vk, TRUE, FALSE)));
            EXPECT_EQ(row.consumed, !!IsConsumedKey(row.vk));
        }
    }
}

TEST(KeyMap, EnterSendsCrLfWhenTheSessionAsksForIt)
{
    Slots map;
    FillBuiltInKeyMap(map.s, KEYMAP_VT100);
    EXPECT_EQ("\r\n", Sent(KeyBytes(map.s, VK_RETURN, FALSE, TRUE)));
    EXPECT_EQ("\t", Sent(KeyBytes(map.s, VK_TAB, FALSE, TRUE)));
}

TEST(KeyMap, OtherKindsGiveTheVt100Map)
{
    for (BYTE kind : {0, 1, 3, 7}) {
        SCOPED_TRACE(kind);
        for (int slot = 0; slot < KEY_MAP_SLOTS; slot++)
            EXPECT_EQ(BuiltInKeyText(KEYMAP_VT100, slot), BuiltInKeyText(kind, slot));
    }
    EXPECT_EQ(NULL, BuiltInKeyText(KEYMAP_XTERM, -1));
    EXPECT_EQ(NULL, BuiltInKeyText(KEYMAP_XTERM, KEY_MAP_SLOTS));
}

TEST(KeyMap, ScrollModeMovesTheView)
{
    struct
    {
        UINT vk;
        int step;
    } cases[] = {
        {VK_LEFT, 1}, {VK_RIGHT, 2}, {VK_UP, 3}, {VK_PRIOR, 3}, {VK_DOWN, 4},
        {VK_NEXT, 4}, {VK_HOME, 5}, {VK_END, 6}, {VK_F1, 0}, {VK_INSERT, 0},
        {VK_BACK, 0}, {VK_RETURN, 0}, {VK_TAB, 0}, {'A', 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vk);
        EXPECT_EQ(c.step, ScrollModeStep(c.vk));
    }
}

TEST(KeyMap, CharactersInTheCodePage)
{
    struct
    {
        UINT codePage;
        WCHAR ch;
        const char* bytes;
    } cases[] = {
        {1252, L'a', "a"},
        {1252, 0x03, "\x03"},          // Ctrl+C
        {1252, 0x00E9, "\xe9"},
        {1252, 0x20AC, "\x80"},
        {1252, 0x00FF, "\xff"},        // the Telnet send doubles it, not the key
        {1252, 0x0416, "?"},           // not in the code page: its default
        {932, L'a', "a"},
        {932, 0x3042, "\x82\xa0"},
        {932, 0x65E5, "\x93\xfa"},
        {932, 0x0416, "\x84\x47"},
        {932, 0xFF71, "\xb1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + " " + std::to_string(c.ch));
        char out[8];
        int n = CharToCodePage(c.codePage, c.ch, out);
        EXPECT_EQ(c.bytes, std::string(out, n));
    }
}

TEST(KeyMapFile, MissingOrShortFilesFail)
{
    struct
    {
        const char* name;
        std::string bytes;
        int filled;             // slots taken from the file
    } cases[] = {
        {"empty", "", 0},
        {"22 lines", KeyMapFileText(NumberedTexts(22)), 22},
        {"last line without CR", KeyMapFileText(NumberedTexts(22)) + "Arrow Right ;x", 22},
        {"LF alone ends no line", "F1 ;a\nF2 ;b\nF3 ;c\n", 0},
        {"CR alone: the rest waits for an LF", "F1 ;a\rF2 ;b\rF3 ;c\r", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Slots slots;
        EXPECT_FALSE(ReadOverXtermMap(c.bytes, &slots));
        for (int i = c.filled; i < KEY_MAP_SLOTS; i++)
            EXPECT_EQ(Sent(BuiltInKeyText(KEYMAP_XTERM, i)), Sent(slots.s[i])) << i;
    }
    Slots slots;
    EXPECT_FALSE(ReadKeyMapFile(L"C:\\no such folder\\keymap.txt", slots.s));
}

TEST(KeyMapFile, LinesGoToTheSlotsInOrder)
{
    std::string longText(100000, 'w');
    std::string split(259 - 4, 's');    // its CR ends the first block, its LF opens the next
    struct
    {
        const char* name;
        std::string bytes;
        std::vector<std::string> want;  // the slots from 0; "(none)" for NULL
    } cases[] = {
        {"30 lines: the first 23", KeyMapFileText(NumberedTexts(30)), NumberedTexts(23)},
        {"over-long line", "F1 ;" + longText + "\r\n" + KeyMapFileText(NumberedTexts(22)),
         {longText, "line1"}},
        {"CR LF across blocks", "F1 ;" + split + "\r\n" + KeyMapFileText(NumberedTexts(22)),
         {split, "line1"}},
        {"bytes up to the LF skipped", "F1 ;a\rjunk\nF2 ;b\r\r\n" + KeyMapFileText(NumberedTexts(21)),
         {"a", "b", "line1"}},
        {"bad hex", "F1 ;\\xZZ\r\nF2 ;\\xz1y\r\n" + KeyMapFileText(NumberedTexts(21)),
         {"", "\x01y", "line1"}},
        {"a raw zero byte is dropped", std::string("F1 ;a\0b\r\n", 9) + KeyMapFileText(NumberedTexts(22)),
         {"ab", "line1"}},
        {"empty texts stay empty", "F1 ;\r\nF2 ;\r\n" + KeyMapFileText(NumberedTexts(21)),
         {"(none)", "(none)", "line1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Slots slots;
        EXPECT_TRUE(ReadOverXtermMap(c.bytes, &slots));
        for (size_t i = 0; i < c.want.size(); i++)
            EXPECT_EQ(c.want[i], slots.Text((int)i)) << i;
    }
}

// Bytes of every kind, no CR LF structure to speak of: whatever the file
// gives, the reader ends and leaves only texts it allocated.
TEST(KeyMapFile, GarbageNeverBreaksTheReader)
{
    std::string bytes;
    unsigned seed = 12345;
    for (int i = 0; i < 20000; i++) {
        seed = seed * 1103515245 + 12345;
        bytes += (char)(seed >> 16);
    }
    ScratchFile file(bytes);
    Slots slots;
    ReadKeyMapFile(file.path(), slots.s);
    for (int i = 0; i < KEY_MAP_SLOTS; i++)
        EXPECT_TRUE(!slots.s[i] || strlen(slots.s[i]) < bytes.size());
}

} // namespace
