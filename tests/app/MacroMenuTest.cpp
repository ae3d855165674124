// The macro menu from the bytes of "macro.txt" and the history value, and
// the escapes of what a chosen item sends; no window.
#include "platform/win32.h"
#include <random>
#include <string>
#include <vector>
#include "file_bytes.h"
#include "gtest_wrap.h"
#include "app/MacroMenu.h"

namespace {

// Builds macro menus from bytes in scratch files and compares them, as one line of text, with what
// each file should give. MenuOfFile runs the calls in the order they need: Create, then
// AddMacroFile, then FinishEmpty, with AddHistory before FinishEmpty where a test has history.
// Describe walks the finished menu, and Sent looks up by command id the text an item would send,
// with its escapes still in place. Turning those escapes into bytes is tested apart, through
// Pieces and SendMacroText.
std::string Narrow(LPCWSTR text)
{
    char bytes[512];
    // The length -1 converts the terminating zero too, so bytes can be returned as a C string.
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, NULL, NULL);
    return bytes;
}

// "label#id", "-" for a separator, "~" in front of a greyed item,
// "Name[...]" for a sub-menu.
std::string Describe(HMENU menu)
{
    // Sub-menus are described by recursion, so a file with one item, an empty line and a sub-menu
    // reads "ls#1,-,Tools[top#2]".
    std::string out;
    for (int i = 0; i < GetMenuItemCount(menu); i++) {
        if (i)
            out += ",";
        WCHAR text[256] = {};
        MENUITEMINFOW info = {sizeof info};
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = ARRAYSIZE(text);
        // TRUE looks the item up by position, as separators and sub-menus have no command id to
        // find them by.
        GetMenuItemInfoW(menu, i, TRUE, &info);
        if (info.fType & MFT_SEPARATOR) {
            out += "-";
            continue;
        }
        if (info.fState & MFS_GRAYED)
            out += "~";
        out += Narrow(text);
        if (info.hSubMenu)
            out += "[" + Describe(info.hSubMenu) + "]";
        else
            out += "#" + std::to_string(info.wID);
    }
    return out;
}

// FinishEmpty comes last, because only then is it known which menus stayed empty and need a greyed
// placeholder. The scratch file object ends on return, so a later Sent works from what the menu
// holds.
std::string MenuOfFile(const std::string& bytes, CMacroMenu* menu)
{
    ScratchFile file(bytes);
    EXPECT_TRUE(menu->Create());
    menu->AddMacroFile(file.path());
    menu->FinishEmpty();
    return Describe(menu->Root());
}

// The caller owns the text and frees it with delete[], which does nothing for NULL. The prefix
// tells whether the escapes still have to be replaced.
std::string Sent(const CMacroMenu& menu, UINT id)
{
    BOOL escaped;
    char* text = menu.TextToSend(id, CP_ACP, &escaped);
    std::string out = text ? std::string(escaped ? "E:" : "T:") + text : "none";
    delete[] text;
    return out;
}

// A file, the menu it should give in Describe's form, and the texts of chosen ids; an empty list
// checks the menu alone.
struct MenuCase
{
    const char* name;
    std::string file;
    std::string menu;
    // Command id and what it sends before its escapes ("E:" with them,
    // "T:" as typed).
    std::vector<std::pair<UINT, std::string>> sends;
};

// Ids count from 1 in the order the items are read, through all levels: "b" in the inner menu is
// 1, "a" after it 2 and "r" at the root 3. Sub-menus and separators take none, but a greyed
// placeholder does. A line that is just an escaped brace loses its backslash, while "\\{;x" keeps
// it in the label.
TEST(MacroMenu, TheFileLinesMakeItemsSubMenusAndSeparators)
{
    const MenuCase cases[] = {
        {"items, separator and a sub-menu",
         "ls;ls -l\\r\r\n\r\n{\r\nTools\r\ntop;top\\r\r\n}\r\n",
         "ls#1,-,Tools[top#2]", {{1, "E:ls -l\\r"}, {2, "E:top\\r"}}},
        {"a line without ';' sends itself; an empty send text sends the label",
         "date\r\nwho;\r\n", "date#1,who#2", {{1, "E:date"}, {2, "E:who"}}},
        {"further ';' belong to the send text", "a;b;c\r\n", "a#1", {{1, "E:b;c"}}},
        {"an empty sub-menu gets a greyed None", "{\r\nS\r\n}\r\n", "S[~None#1]", {{1, "E:None"}}},
        {"'}' without a sub-menu changes nothing", "}\r\nx\r\n", "x#1", {}},
        {"nested sub-menus", "{\r\nA\r\n{\r\nB\r\nb\r\n}\r\na\r\n}\r\nr\r\n",
         "A[B[b#1],a#2],r#3", {}},
        {"escaped braces", "\\{\r\n{\r\n\\}\r\n\\{;x\r\n}\r\n", "{#1,}[\\{#2]",
         {{1, "E:{"}, {2, "E:x"}}},
        {"an empty name line", "{\r\n\r\nq\r\n}\r\n", "[q#1]", {}},
        {"a sub-menu never closed keeps its items", "{\r\nS\r\nx\r\n", "S[x#1]", {}},
        {"a last line without CR is a macro whatever it holds", "a\r\n{", "a#1,{#2", {}},
        {"an empty file", "", "~No Macro Defined!#1", {}},
        {"two backslashes stay for the send", "a;a\\\\b\r\n", "a#1", {{1, "E:a\\\\b"}}},
    };
    for (const MenuCase& c : cases) {
        // A fresh menu for each row, so the ids start at 1 again.
        CMacroMenu menu;
        EXPECT_EQ(c.menu, MenuOfFile(c.file, &menu)) << c.name;
        for (const auto& send : c.sends)
            EXPECT_EQ(send.second, Sent(menu, send.first)) << c.name;
    }
}

// History ids go on after those of the file. A ";" does not split an entry, and the CR that ends
// it shows as "\\r" in the label but is sent as a real CR, or as CR LF when crLf is set. Empty
// history adds no separator either.
TEST(MacroMenu, HistoryEntriesShowTheirEnterAndAreSentAsTyped)
{
    struct HistoryCase
    {
        LPCWSTR history;
        BOOL crLf;
        std::string menu;
        std::vector<std::pair<UINT, std::string>> sends;
    };
    const HistoryCase cases[] = {
        {L"cd dir; ls\rcmd1\r", FALSE, "m#1,-,cd dir; ls\\r#2,cmd1\\r#3",
         {{2, "T:cd dir; ls\r"}, {3, "T:cmd1\r"}}},
        {L"a\\tb\r", TRUE, "m#1,-,a\\tb\\r\\n#2", {{2, "T:a\\tb\r\n"}}},
        {L"", FALSE, "m#1", {}},
    };
    for (const HistoryCase& c : cases) {
        ScratchFile file("m\r\n");
        CMacroMenu menu;
        ASSERT_TRUE(menu.Create());
        menu.AddMacroFile(file.path());
        menu.AddHistory(c.history, CP_ACP, c.crLf);
        menu.FinishEmpty();
        EXPECT_EQ(c.menu, Describe(menu.Root()));
        for (const auto& send : c.sends)
            EXPECT_EQ(send.second, Sent(menu, send.first));
    }
}

TEST(MacroMenu, DamagedFilesGiveWhatWasReadAndNeverCrash)
{
    {
        CMacroMenu menu;
        // The length 9 is needed because the literal would otherwise end at its first zero byte.
        // The label and the send text each stop at their own zero, so "b" and "d" are lost.
        EXPECT_EQ("a#1", MenuOfFile(std::string("a\0b;c\0d\r\n", 9), &menu));
        EXPECT_EQ("E:c", Sent(menu, 1));
    }
    {
        // A 100 MB send text.
        std::string big = "big;" + std::string(100 * 1024 * 1024, 'x') + "\r\n";
        CMacroMenu menu;
        EXPECT_EQ("big#1", MenuOfFile(big, &menu));
        BOOL escaped;
        char* text = menu.TextToSend(1, CP_ACP, &escaped);
        ASSERT_TRUE(text);
        // The 6 bytes taken off are "big;" and the CR LF, which leaves all 104857600 of the "x".
        EXPECT_EQ(big.size() - 6, strlen(text));
        delete[] text;
    }
    {
        // A million lines that close nothing.
        std::string many;
        for (int i = 0; i < 1000000; i++)
            many += "}\r\n";
        CMacroMenu menu;
        // Stray "}" lines use up no ids, so "ok" is still 1 after a million of them.
        EXPECT_EQ("ok#1", MenuOfFile(many + "ok\r\n", &menu));
    }
    // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
    std::mt19937 random(16);
    for (int round = 0; round < 20; round++) {
        std::string bytes(4096, 0);
        for (char& b : bytes)
            b = (char)(random() % 7 == 0 ? "\r\n{};\\"[random() % 6] : random());
        CMacroMenu menu;
        MenuOfFile(bytes, &menu);
        // FinishEmpty leaves at least a placeholder, so even a file without one usable line gives
        // an item.
        EXPECT_GT(GetMenuItemCount(menu.Root()), 0);
    }
}

// A file that cannot be opened ends in the same menu as an empty one.
TEST(MacroMenu, AFileThatCannotBeOpenedGivesNoItems)
{
    CMacroMenu menu;
    ASSERT_TRUE(menu.Create());
    menu.AddMacroFile(L"Z:\\nonexistent\\macro.txt");
    menu.FinishEmpty();
    EXPECT_EQ("~No Macro Defined!#1", Describe(menu.Root()));
}

// The pieces of the send, one string per call.
std::vector<std::string> Pieces(const char* text)
{
    std::vector<std::string> pieces;
    // The callback captures nothing and reaches the vector through context. Building each string
    // from its length keeps a zero byte that an escape produced.
    SendMacroText(
        text,
        [](void* context, const char* bytes, int length) {
            ((std::vector<std::string>*)context)->push_back(std::string(bytes, length));
        },
        &pieces);
    return pieces;
}

// The split into calls is part of what is checked: "ls -l\\r" must give "ls -l" and then the CR by
// itself.
TEST(SendMacroText, BytesUpToEachBackslashThenTheEscapeAsOneByte)
{
    struct PieceCase
    {
        const char* text;
        std::vector<std::string> pieces;
    };
    // An unknown escape, a doubled backslash and a cut-off escape send nothing, and the text
    // around them still goes out. A bad hex digit counts 0, so "\\xZ1" is 0 * 16 + 1 = 1, and
    // "\\x00" sends a real zero byte. Empty text makes no call.
    const PieceCase cases[] = {
        {"ls -l\\r", {"ls -l", "\r"}},
        {"\\x1B[A", {"\x1b", "[A"}},
        {"\\x1b\\e", {"\x1b"}},
        {"a\\x0", {"a"}},
        {"a\\x", {"a"}},
        {"a\\\\b", {"a", "b"}},
        {"a\\", {"a"}},
        {"\\b\\n\\t", {"\b", "\n", "\t"}},
        {"\\xFF", {"\xff"}},
        {"\\x00z", {std::string(1, '\0'), "z"}},
        {"\\xZ1", {"\x01"}},
        {"", {}},
    };
    for (const PieceCase& c : cases)
        EXPECT_EQ(c.pieces, Pieces(c.text)) << c.text;
}

} // namespace
