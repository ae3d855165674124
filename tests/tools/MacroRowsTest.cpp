// The macro editor's rows: "macro.txt" read into rows and written back
// byte for byte, and the row operations, as tables.
#include "platform/win32.h"
#include <random>
#include <string>
#include <vector>
#include "file_bytes.h"
#include "gtest_wrap.h"
#include "ui_test.h"
#include "tools/MacroRows.h"
#include "test_id.h"

namespace {

// "m:text", "n:name", "{", "}", "-", joined by '|'.
std::string Describe(const CMacroRows& rows)
{
    std::string out;
    for (const MacroRow& row : rows.rows) {
        // The bar goes in front of each row but the first, so an empty list gives an empty string,
        // as the "an empty file" case expects.
        if (!out.empty())
            out += "|";
        // The length of -1 makes the conversion include the closing NUL, which the appends below
        // rely on.
        char text[256];
        WideCharToMultiByte(CP_UTF8, 0, row.text, -1, text, sizeof text, NULL, NULL);
        // Only macro and name rows show their text. The other kinds show a fixed mark, so a
        // comparison says nothing about text stored in them.
        switch (row.kind) {
        case MACRO_ROW_MACRO: out += std::string("m:") + text; break;
        case MACRO_ROW_NAME: out += std::string("n:") + text; break;
        case MACRO_ROW_START: out += "{"; break;
        case MACRO_ROW_END: out += "}"; break;
        case MACRO_ROW_SEPARATOR: out += "-"; break;
        }
    }
    return out;
}

// Goes through a real file, so each case runs the reader on bytes from disk. The argument is a
// std::string because a case may hold NULs.
CMacroRows RowsOf(const std::string& file)
{
    ScratchFile scratch(file);
    CMacroRows rows;
    rows.ReadFile(scratch.path());
    return rows;
}

// A failed FileBytes is reported but does not stop the test: the result is then whatever text
// there is, or "" for a null pointer. The result is a copy, so it outlives the buffer.
std::string BytesOf(const CMacroRows& rows)
{
    CAnsiBuffer bytes = {};
    EXPECT_TRUE(rows.FileBytes(&bytes));
    return bytes.text ? bytes.text : "";
}

// One file, the rows it must give in Describe's form, and the bytes those rows must give back. The
// last differ from the file where the reader had to fill in or drop something.
struct FileCase
{
    const char* name;
    std::string file;
    std::string rows;
    std::string written;   // empty: the file's own bytes
};

// In "{\r\n}\r\n" the '}' cannot serve as the name, so the reader puts in "New Sub-Menu Name" and
// still takes the '}' as the end row. The file written is then one line longer than the file read.
TEST(MacroRows, FilesGiveRowsAndAreWrittenBackByteForByte)
{
    // The doubled backslashes are C++ spelling: "\\{" is the two bytes \{ in the file. The reader
    // drops that backslash and the writer puts it back, while sequences such as \r and \x1B stay
    // in the row as typed.
    const FileCase cases[] = {
        {"macros, a sub-menu and a separator", "a\r\n{\r\nS\r\nb\r\n}\r\n\r\n",
         "m:a|{|n:S|m:b|}|-", ""},
        {"a lone brace is escaped", "\\{\r\n\\}\r\n", "m:{|m:}", ""},
        {"an escaped brace names a sub-menu", "{\r\n\\}\r\n}\r\n", "{|n:}|}", ""},
        {"a last '{' line with its CR LF gives no name", "{\r\n", "{", ""},
        {"'{' then '}' gets a name", "{\r\n}\r\n", "{|n:New Sub-Menu Name|}",
         "{\r\nNew Sub-Menu Name\r\n}\r\n"},
        {"an empty line where a name is expected", "{\r\n\r\n", "{|n:New Sub-Menu Name|-",
         "{\r\nNew Sub-Menu Name\r\n\r\n"},
        {"a second '{' adds nothing", "{\r\n{\r\nN\r\n", "{|n:N", "{\r\nN\r\n"},
        {"a last '{' without CR LF is a macro", "x\r\n{", "m:x|m:{", "x\r\n\\{\r\n"},
        {"escapes are kept as typed", "ls;ls -l\\r\\x1B\r\n", "m:ls;ls -l\\r\\x1B", ""},
        {"an empty file", "", "", ""},
    };
    for (const FileCase& c : cases) {
        CMacroRows rows = RowsOf(c.file);
        EXPECT_EQ(c.rows, Describe(rows)) << c.name;
        EXPECT_EQ(c.written.empty() ? c.file : c.written, BytesOf(rows)) << c.name;
    }
}

// A row operation on a fresh list. "selected" is the row it is given, -1 for none, and "selection"
// is the index it must return as the row to select next.
struct EditCase
{
    const char* name;
    std::string file;
    int selected;
    int op;          // 0 new macro, 1 separator, 2 sub-menu, 3 end, 4 delete, 5 up, 6 down
    std::string rows;
    int selection;
};

TEST(MacroRows, EditsKeepEachNameAfterItsStart)
{
    // The indexes in the cases count these rows: 0 a, 1 the start, 2 its name S, 3 b, 4 the end, 5
    // the separator.
    const std::string sub = "a\r\n{\r\nS\r\nb\r\n}\r\n\r\n";   // a|{|n:S|m:b|}|-
    // A start and its name are never parted. Inserting after row 1 therefore lands at 3, and b
    // moved up from 3 lands at 1, before the start. A start or name moves with its whole block:
    // moving row 1 down puts the separator at 1 and the start at 2. Deleting is different: it
    // takes the start and name but leaves b and the end.
    const EditCase cases[] = {
        {"new with nothing selected goes last", sub, -1, 0, "m:a|{|n:S|m:b|}|-|m:New Macro\\r", 6},
        {"new after a start goes after its name", sub, 1, 0, "m:a|{|n:S|m:New Macro\\r|m:b|}|-", 3},
        {"a separator after the selection", sub, 0, 1, "m:a|-|{|n:S|m:b|}|-", 1},
        {"a sub-menu start selects its name", sub, 0, 2,
         "m:a|{|n:New Sub-Menu Name|{|n:S|m:b|}|-", 2},
        {"an end row", sub, 3, 3, "m:a|{|n:S|m:b|}|}|-", 4},
        {"deleting a name removes its start only", sub, 2, 4, "m:a|m:b|}|-", 1},
        {"deleting the last row selects the new last", sub, 5, 4, "m:a|{|n:S|m:b|}", 4},
        {"deleting a macro", sub, 0, 4, "{|n:S|m:b|}|-", 0},
        {"a macro moves up over a separator", sub + "c\r\n", 6, 5,
         "m:a|{|n:S|m:b|}|m:c|-", 5},
        {"a macro moved up over an end enters the sub-menu", "a\r\n{\r\nS\r\nb\r\n}\r\nc\r\n",
         5, 5, "m:a|{|n:S|m:b|m:c|}", 4},
        {"a macro moved up past the name leaves the sub-menu", sub, 3, 5,
         "m:a|m:b|{|n:S|}|-", 1},
        {"the first row does not move up", sub, 0, 5, "m:a|{|n:S|m:b|}|-", 0},
        {"a sub-menu moved down over a separator", sub, 1, 6, "m:a|-|{|n:S|m:b|}", 2},
        {"a macro moved down past a start enters the sub-menu", sub, 0, 6,
         "{|n:S|m:a|m:b|}|-", 2},
        {"the last row does not move down", sub, 5, 6, "m:a|{|n:S|m:b|}|-", 5},
        {"a sub-menu moved up over a macro", sub, 2, 5, "{|n:S|m:b|}|m:a|-", 1},
        {"an unclosed sub-menu moves to the end of the list", "a\r\n{\r\nS\r\nb\r\n", 1, 5,
         "{|n:S|m:b|m:a", 0},
    };
    for (const EditCase& c : cases) {
        CMacroRows rows = RowsOf(c.file);
        // No case expects -2, so a case whose op number has no branch below fails on its
        // selection.
        int selection = -2;
        switch (c.op) {
        case 0: selection = rows.Insert(c.selected, MACRO_ROW_MACRO, L"New Macro\\r"); break;
        case 1: selection = rows.Insert(c.selected, MACRO_ROW_SEPARATOR); break;
        case 2: selection = rows.InsertSubMenu(c.selected); break;
        case 3: selection = rows.Insert(c.selected, MACRO_ROW_END); break;
        case 4: selection = rows.Delete(c.selected); break;
        case 5: selection = rows.MoveUp(c.selected); break;
        case 6: selection = rows.MoveDown(c.selected); break;
        }
        EXPECT_EQ(c.rows, Describe(rows)) << c.name;
        EXPECT_EQ(c.selection, selection) << c.name;
    }
}

// Whatever a damaged file holds, the rows are what was read, and their
// file read again gives the same rows.
TEST(MacroRows, DamagedFilesGiveWhatWasReadAndNeverCrash)
{
    {
        // A NUL ends the text the list shows and the file keeps.
        CMacroRows rows = RowsOf(std::string("a\0b;c\r\n{\r\nS\0T\r\n}\r\n", 18));
        // The length 18 counts both NULs; built from the pointer alone, the string would end after
        // "a". The CR LF behind each cut text still ends its line, so the following rows are read
        // as usual.
        EXPECT_EQ("m:a|{|n:S|}", Describe(rows));
        EXPECT_EQ("a\r\n{\r\nS\r\n}\r\n", BytesOf(rows));
    }
    {
        // A 100 MB line.
        CMacroRows rows = RowsOf("big;" + std::string(100 * 1024 * 1024, 'x') + "\r\nend");
        // Stops the test here if the count is wrong, because both rows are indexed next.
        ASSERT_EQ(2u, rows.rows.size());
        // The 4 is "big;". Nothing of the long line is cut, and the line after it is still read
        // though it has no CR LF.
        EXPECT_EQ(4 + 100 * 1024 * 1024, rows.rows[0].text.GetLength());
        EXPECT_EQ(0, lstrcmpW(L"end", rows.rows[1].text));
    }
    {
        // A million lines, ends that close nothing among them.
        std::string many;
        // Each turn adds an end and a macro, so ends have even indexes and macros odd ones: the
        // last two are 999998 and 999999.
        for (int i = 0; i < 500000; i++)
            many += "}\r\nm\r\n";
        CMacroRows rows = RowsOf(many);
        ASSERT_EQ(1000000u, rows.rows.size());
        EXPECT_EQ(MACRO_ROW_END, rows.rows[999998].kind);
        EXPECT_EQ(MACRO_ROW_MACRO, rows.rows[999999].kind);
        EXPECT_EQ(many, BytesOf(rows));
    }
    // Random bytes but NUL (which ends a text, above), braces and line ends
    // among them.
    std::mt19937 random(16);
    // The seed is constant, so a round number in a failure message names the same bytes on each
    // run.
    for (int round = 0; round < 20; round++) {
        // The zeros only set the size; the loop replaces each one. 1 + random() % 255 lies between
        // 1 and 255, so no NUL gets in.
        std::string bytes(4096, 0);
        for (char& b : bytes)
            b = (char)(random() % 7 == 0 ? "\r\n{}\\"[random() % 5] : 1 + random() % 255);
        // Random input need not come back byte for byte, since names are filled in and lone braces
        // escaped. What must hold is that the written form reads as the same rows.
        CMacroRows rows = RowsOf(bytes);
        CMacroRows again = RowsOf(BytesOf(rows));
        EXPECT_EQ(Describe(rows), Describe(again)) << round;
    }
}

std::string FileText(LPCWSTR path)
{
    // Opened without sharing, so a handle that Save left open for writing would also show as
    // "<missing>". An empty file gives "" instead.
    HANDLE h = CreateFileW(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buffer[256];
    DWORD got = 0;
    ReadFile(h, buffer, sizeof buffer, &got, NULL);
    CloseHandle(h);
    return std::string(buffer, got);
}

// A failed rewrite, with the saver's new file a link to a full device or
// a folder, keeps the old "macro.txt" whole.
TEST(MacroRows, AFailedSaveKeepsTheOldFile)
{
    // The same folder as "dir" below, spelled for the host's ln and rm, which take no drive
    // letter.
    char folder[64];
    wsprintfA(folder, "/tmp/vxmacro%u", TestProcessId());
    WCHAR file[MAX_PATH], fresh[MAX_PATH];
    wsprintfW(file, L"Z:\\tmp\\vxmacro%u\\macro.txt", TestProcessId());
    wsprintfW(fresh, L"%s.new", file);
    WCHAR dir[MAX_PATH];
    wsprintfW(dir, L"Z:\\tmp\\vxmacro%u", TestProcessId());
    CreateDirectoryW(dir, NULL);
    // Leftovers would spoil the first Save or the link. The results are ignored because there is
    // usually nothing to delete.
    DeleteFileW(fresh);
    DeleteFileW(file);
    CMacroRows rows = RowsOf("a\r\n{\r\nS\r\n}\r\n");
    ASSERT_TRUE(rows.Save(file));
    EXPECT_EQ("a\r\n{\r\nS\r\n}\r\n", FileText(file));
    // Makes the new content differ from the old; otherwise a rewrite that went through would look
    // like a kept file.
    rows.rows.push_back({MACRO_ROW_MACRO, L"more"});

    char args[160];
    // Opening the link works, but writes to /dev/full fail for lack of space, so this Save fails
    // while writing.
    wsprintfA(args, "-s /dev/full %s/macro.txt.new", folder);
    ASSERT_TRUE(RunHost("ln", args, true));
    // The host's program may still be starting when the call returns.
    bool linked = false;
    // Waits up to 50 times 100 ms. OPEN_EXISTING keeps the probe from creating the file itself.
    for (int i = 0; i < 50 && !linked; i++) {
        HANDLE h = CreateFileW(fresh, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
        linked = h != INVALID_HANDLE_VALUE;
        if (linked)
            CloseHandle(h);
        else
            Sleep(100);
    }
    ASSERT_TRUE(linked);
    EXPECT_FALSE(rows.Save(file));
    EXPECT_EQ("a\r\n{\r\nS\r\n}\r\n", FileText(file));
    wsprintfA(args, "-f %s/macro.txt.new", folder);
    ASSERT_TRUE(RunHost("rm", args, true));
    // The link must be gone before a folder can take its name, so this waits until opening it
    // fails.
    for (int i = 0; i < 50 && linked; i++) {
        HANDLE h = CreateFileW(fresh, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
        linked = h != INVALID_HANDLE_VALUE;
        if (linked) {
            CloseHandle(h);
            Sleep(100);
        }
    }

    // A folder cannot be opened as a file to write, so this time Save fails before any byte is
    // written.
    ASSERT_TRUE(CreateDirectoryW(fresh, NULL));
    EXPECT_FALSE(rows.Save(file));
    EXPECT_EQ("a\r\n{\r\nS\r\n}\r\n", FileText(file));
    RemoveDirectoryW(fresh);
    // The same rows save once the way is clear, so the two failures did not harm them.
    ASSERT_TRUE(rows.Save(file));
    EXPECT_EQ("a\r\n{\r\nS\r\n}\r\nmore\r\n", FileText(file));
    DeleteFileW(file);
    RemoveDirectoryW(dir);
}

// The first three rows have empty text, so what they show comes from the kind alone; a macro shows
// its own text.
TEST(MacroRows, RowsShowTheirKind)
{
    EXPECT_EQ(0, lstrcmpW(L">>>>> Sub-Menu START >>>>>", MacroRowText({MACRO_ROW_START, L""})));
    EXPECT_EQ(0, lstrcmpW(L"<<<<< Sub-Menu END <<<<<", MacroRowText({MACRO_ROW_END, L""})));
    EXPECT_EQ(0, lstrcmpW(L"------- [ Separator ] -------",
                          MacroRowText({MACRO_ROW_SEPARATOR, L""})));
    EXPECT_EQ(0, lstrcmpW(L"ls", MacroRowText({MACRO_ROW_MACRO, L"ls"})));
}

} // namespace
