/*
 * Feeds byte streams to a small terminal and checks what they leave behind: screen rows, cursor,
 * cell attributes, replies to the host and mode fields. The table tests hand their cases to
 * RunScreenCases, which compares all five rows and the cursor, so a stray character on any row
 * fails the case. Tests that need other state build a CTermHarness themselves and read the result
 * through it or straight from the CTerminal members. Each table case gets a terminal of its own,
 * so no mode, margin or tab stop carries over to the next. Positions in CSI sequences count from
 * 1, expected rows and columns from 0.
 */
#include "platform/win32.h"
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "ScreenCases.h"

using namespace std::string_literals;

namespace {

// Tests that build their own harness share the size of the table cases. Column 19 is therefore the
// last one, and a cursor column of 20 means one past it, after the last cell was written.
const int kColumns = kCaseColumns;
const int kRows = kCaseRows;

TEST(Parser, PrintingAndControls)
{
    // The default options leave auto-wrap off, so the wrapping cases switch it on with CSI ? 7 h.
    // The NUL case needs the s suffix, since a plain literal would end at the zero byte. Insert
    // mode traced: "abc", then XY inserted at column 0 gives "XYabc"; with the mode off again Z
    // overwrites the a, which leaves "XYZbc" and the cursor at 3.
    RunScreenCases({
        { "plain", "abc", { "abc" }, 0, 3 },
        { "cr lf", "ab\r\ncd", { "ab", "cd" }, 1, 2 },
        { "lf keeps the column", "ab\ncd", { "ab", "  cd" }, 1, 4 },
        { "backspace", "abc\b\bX", { "aXc" }, 0, 2 },
        { "backspace at column 0", "\b\bX", { "X" }, 0, 1 },
        { "tab to the next eighth", "abc\tX", { "abc     X" }, 0, 9 },
        { "tab near the end", "\x1b[1;19H\tX", { std::string(19, ' ') + "X" }, 0, 20 },
        { "tab stop set", "\x1b[1;4H\x1bH\r\tX", { "   X" }, 0, 4 },
        { "all tab stops cleared", "\x1b[1;4H\x1bH\x1b[3g\r\tX", { "        X" }, 0, 9 },
        { "tab stop cleared at the cursor", "\x1b[1;4H\x1bH\x1b[g\r\tX", { "        X" }, 0, 9 },
        { "other controls are printed", "a\x01\x0b\x0c\x7f", { "a\x01\x0b\x0c\x7f" }, 0, 5 },
        { "NUL prints nothing", "a\0b"s, { "ab" }, 0, 2 },
        { "bytes past the margin are dropped", "abcdefghijklmnopqrstuvwxyz",
          { "abcdefghijklmnopqrst" }, 0, 20 },
        { "auto-wrap", "\x1b[?7habcdefghijklmnopqrstuvwxy",
          { "abcdefghijklmnopqrst", "uvwxy" }, 1, 5 },
        { "auto-wrap on the last row scrolls", "\x1b[?7h\x1b[5;1Habcdefghijklmnopqrstu",
          { "", "", "", "abcdefghijklmnopqrst", "u" }, 4, 1 },
        { "pending wrap then CR LF", "\x1b[?7habcdefghijklmnopqrst\r\nX",
          { "abcdefghijklmnopqrst", "X" }, 1, 1 },
        { "auto-wrap off again", "\x1b[?7h\x1b[?7labcdefghijklmnopqrstuv",
          { "abcdefghijklmnopqrst" }, 0, 20 },
        { "insert mode", "abc\x1b[4h\x1b[1;1HXY\x1b[4lZ", { "XYZbc" }, 0, 3 },
        { "insert mode cuts at the margin", "abcdefghijklmnopqrst\x1b[1;1H\x1b[4hXY",
          { "XYabcdefghijklmnopqr" }, 0, 2 },
    });
}

TEST(Parser, CursorMovement)
{
    // Literals are split after \x1b where the next character is a hex digit, because "\x1bA" would
    // be read as one longer escape. Relative moves traced: CSI 5;10 H goes to row 4, column 9, two
    // up and three left give row 2, column 6, one right gives column 7, and the X leaves the
    // cursor at 8. A save is used up by one restore: the second ESC 8 leaves the cursor at row 4,
    // column 4.
    RunScreenCases({
        { "CUP", "\x1b[3;5HX", { "", "", "    X" }, 2, 5 },
        { "CUP without a row", "\x1b[;5HX", { "    X" }, 0, 5 },
        { "CUP clamps", "\x1b[99;99HX", { "", "", "", "", std::string(19, ' ') + "X" }, 4, 20 },
        { "CUP home", "ab\x1b[HX", { "Xb" }, 0, 1 },
        { "HVP", "\x1b[2;2fX", { "", " X" }, 1, 2 },
        { "relative moves", "\x1b[5;10H\x1b[2A\x1b[3D\x1b[CX", { "", "", "       X" }, 2, 8 },
        { "up stops at the top", "\x1b[2;1H\x1b[9AX", { "X" }, 0, 1 },
        { "down stops at the bottom", "\x1b[9BX", { "", "", "", "", "X" }, 4, 1 },
        { "right stops at the last column", "\x1b[99CX", { std::string(19, ' ') + "X" }, 0, 20 },
        { "left stops at column 0", "abc\x1b[99DX", { "Xbc" }, 0, 1 },
        { "zero counts as one", "\x1b[3;3H\x1b[0A\x1b[0DX", { "", " X" }, 1, 2 },
        { "ESC A and ESC C", "\x1b[3;3H\x1b" "A\x1b" "C\x1b" "CX", { "", "    X" }, 1, 5 },
        { "leading zeros", "\x1b[0002;0003HX", { "", "  X" }, 1, 3 },
        { "comma separates", "\x1b[2,3HX", { "", "  X" }, 1, 3 },
        { "save and restore", "\x1b[2;3H\x1b" "7\x1b[5;5H\x1b" "8X", { "", "  X" }, 1, 3 },
        { "CSI s and u", "\x1b[2;3H\x1b[s\x1b[5;5H\x1b[uX", { "", "  X" }, 1, 3 },
        { "a second restore does nothing", "\x1b[2;3H\x1b" "7\x1b" "8\x1b[5;5H\x1b" "8X",
          { "", "", "", "", "    X" }, 4, 5 },
        { "origin mode", "\x1b[2;4r\x1b[?6h\x1b[1;1HX", { "", "X" }, 1, 1 },
        { "origin mode off homes", "\x1b[2;4r\x1b[?6h\x1b[?6lX", { "X" }, 0, 1 },
    });
}

TEST(Parser, EditingAndErasing)
{
    // Row cuts trailing blanks, so an erased tail shows as a shorter string. Erasing to the start
    // includes the cursor's own cell: with the cursor at column 3, "abcdef" loses four characters
    // and keeps "ef". Inserting and deleting lines moves just the rows from the cursor to the
    // bottom margin: with margins 2 to 4, deleting row 1 pulls 3 and 4 up, blanks row 3 and leaves
    // the 5 below alone.
    RunScreenCases({
        { "EL to the end", "abcdef\x1b[1;4H\x1b[K", { "abc" }, 0, 3 },
        { "ESC K", "abcdef\x1b[1;4H\x1bK", { "abc" }, 0, 3 },
        { "EL to the start", "abcdef\x1b[1;4H\x1b[1K", { "    ef" }, 0, 3 },
        { "EL the line", "abcdef\x1b[1;4H\x1b[2K", { "" }, 0, 3 },
        { "ICH", "abcdef\x1b[1;3H\x1b[2@", { "ab  cdef" }, 0, 2 },
        { "ICH cuts at the margin", "abcdefghijklmnopqrst\x1b[1;1H\x1b[3@",
          { "   abcdefghijklmnopq" }, 0, 0 },
        { "DCH", "abcdef\x1b[1;2H\x1b[2P", { "adef" }, 0, 1 },
        { "ECH", "abcdef\x1b[1;2H\x1b[2X", { "a  def" }, 0, 1 },
        { "ECH of one", "abc\x1b[1;1H\x1b[X", { " bc" }, 0, 0 },
        { "ED below", "ab\r\ncd\r\nef\x1b[2;2H\x1b[J", { "ab", "c" }, 1, 1 },
        { "ESC J", "ab\r\ncd\r\nef\x1b[2;2H\x1bJ", { "ab", "c" }, 1, 1 },
        { "ED above", "ab\r\ncd\r\nef\x1b[2;2H\x1b[1J", { "", "", "ef" }, 1, 1 },
        { "IL", "1\r\n2\r\n3\x1b[2;1H\x1b[L", { "1", "", "2", "3" }, 1, 0 },
        { "IL pushes lines out at the bottom", "1\r\n2\r\n3\r\n4\r\n5\x1b[1;1H\x1b[2L",
          { "", "", "1", "2", "3" }, 0, 0 },
        { "DL", "1\r\n2\r\n3\x1b[1;1H\x1b[M", { "2", "3" }, 0, 0 },
        { "DL in a region", "1\r\n2\r\n3\r\n4\r\n5\x1b[2;4r\x1b[2;1H\x1b[M",
          { "1", "3", "4", "", "5" }, 1, 0 },
        { "DECALN", "ab\x1b#8",
          { std::string(20, 'E'), std::string(20, 'E'), std::string(20, 'E'),
            std::string(20, 'E'), std::string(20, 'E') }, 0, 2 },
        { "ESC # other", "\x1b#3X", { "X" }, 0, 1 },
    });
}

TEST(Parser, IndexAndScrollRegions)
{
    // A line feed on the bottom margin scrolls the region and keeps the column, which gives the
    // staircase of a, b and c between the untouched 0 and 9. From below the region it scrolls too
    // and puts the cursor on the bottom margin: the X lands on row 2 and the a is gone. Margins
    // 3;3 are refused, so the line feed on the last row scrolls the whole screen and the 1 moves
    // up to row 3.
    RunScreenCases({
        { "ESC D", "a\x1b" "Db", { "a", " b" }, 1, 2 },
        { "ESC E", "a\x1b" "Eb", { "a", "b" }, 1, 1 },
        { "ESC M at the top inserts", "a\r\nb\x1b[1;1H\x1bMX", { "X", "a", "b" }, 0, 1 },
        { "ESC M moves up", "a\r\nb\x1bMX", { "aX", "b" }, 0, 2 },
        { "ESC I moves up", "a\r\nb\x1bIX", { "aX", "b" }, 0, 2 },
        { "LF at the bottom margin scrolls the region", "0\x1b[2;4r\x1b[4;1Ha\nb\nc\x1b[5;1H9",
          { "0", "a", " b", "  c", "9" }, 4, 1 },
        { "LF below the region also scrolls it", "\x1b[2;3r\x1b[2;1Ha\x1b[5;1H\nX",
          { "", "", "X" }, 2, 1 },
        { "a top margin drops the lines that leave", "\x1b[1;5r1\r\n2\r\n3\r\n4\r\n5\r\n6",
          { "2", "3", "4", "5", "6" }, 4, 1 },
        { "margins need top above bottom", "\x1b[3;3r\x1b[5;1H1\r\n2", { "", "", "", "1", "2" }, 4, 1 },
        { "wrap inside a region", "\x1b[?7h\x1b[2;3r\x1b[3;1Habcdefghijklmnopqrstuv",
          { "", "abcdefghijklmnopqrst", "uv" }, 2, 2 },
    });
}

TEST(Parser, EscapeMachinery)
{
    // These cases pin where a sequence ends and which bytes still act inside it. In a VT52 address
    // each byte is the position plus 0x20: 0x22 0x25 is row 2, column 5. The byte 0xA0 must give 0
    // and not the far edge, so it counts as a negative char. After ESC < the ESC H sets a tab stop
    // again instead of homing, which is why the tab stops at column 5.
    RunScreenCases({
        { "OSC title is ignored", "\x1b]0;some title\aok", { "ok" }, 0, 2 },
        { "OSC ends at ESC", "\x1b]2;t\x1b[2;1Hok", { "", "ok" }, 1, 2 },
        { "CR inside CSI runs and the sequence goes on", "ab\x1b[1\r0mX", { "Xb" }, 0, 1 },
        { "CAN aborts CSI", "\x1b[12\x18X", { "X" }, 0, 1 },
        { "SUB aborts CSI", "\x1b[12\x1aX", { "X" }, 0, 1 },
        { "ESC CAN drops the next byte", "\x1b\x18xY", { "Y" }, 0, 1 },
        { "ESC CAN runs a following control", "ab\x1b\x18\rY", { "Yb" }, 0, 1 },
        { "a control after ESC runs, ESC waits on", "ab\x1b\rXc", { "cb" }, 0, 1 },
        { "BEL right after ESC is dropped", "\x1b\aok", { "ok" }, 0, 2 },
        { "unknown byte after ESC is dropped", "\x1bQok", { "ok" }, 0, 2 },
        { "ESC ESC", "\x1b\x1b[1;3HX", { "  X" }, 0, 3 },
        { "ESC c does not reset", "ab\x1b" "cX", { "abX" }, 0, 3 },
        { "ESC &", "\x1b&X", { "X" }, 0, 1 },
        { "CSI final without an entry", "\x1b[5Qok", { "ok" }, 0, 2 },
        { "CSI final beyond the table", "\x1b[5zok", { "ok" }, 0, 2 },
        { "ESC inside CSI starts over", "\x1b[5\x1b[2;2HX", { "", " X" }, 1, 2 },
        { "VT52 cursor address", "\x1b[?2l\x1bY\x22\x25X", { "", "", "     X" }, 2, 6 },
        { "VT52 ESC D goes left", "\x1b[?2l\x1b[3;6H\x1b" "DX", { "", "", "    X" }, 2, 5 },
        { "VT52 ESC H homes", "\x1b[?2l\x1b[3;6H\x1bHX", { "X" }, 0, 1 },
        { "ESC < leaves VT52", "\x1b[?2l\x1b<\x1b[1;6H\x1bH\r\tX", { "     X" }, 0, 6 },
        { "ESC Y clamps negative bytes", "\x1bY\xa0\xa0X", { "X" }, 0, 1 },
        { "line drawing G0", "\x1b(0q\x1b(Bq", { "qq" }, 0, 2 },
    });
}

struct AttrCase {
    const char* name;
    std::string input;   // followed by one printed X at (0, 0)
    // The whole attribute word is compared, so a flag or colour that should not be there fails the
    // case as well.
    CellAttr attr;
};

// The argument is the raw field value, one more than the palette entry: Fg(2) is entry 1, red.
// Zero means no explicit colour, which is why the cases that end in default colours expect 0.
CellAttr Fg(int index) { return (CellAttr)index << ATTR_FG_SHIFT; }
CellAttr Bg(int index) { return (CellAttr)index << ATTR_BG_SHIFT; }

// Palette entries: 0-15 the ANSI colours, 16 the default text colour
// (white, equal to 15), 17 the default background. Index fields hold n + 1.
TEST(Parser, Renditions)
{
    // Bold adds 8 to a normal colour: red is entry 1, bold red entry 9, stored as 10. Reverse
    // stores the swapped colours in the cell: the default text on the default background becomes
    // Fg(18) | Bg(16), and with red text the red moves to the background, Bg(2). Concealed text
    // takes the background colour, Fg(18). In 38;5;196 each number is taken as a rendition of its
    // own, so the 5 turns on blinking.
    const AttrCase cases[] = {
        { "bold on white stays white", "\x1b[1m", ATTR_BOLD },
        { "red", "\x1b[31m", Fg(2) },
        { "bold red is bright red", "\x1b[1;31m", ATTR_BOLD | Fg(10) },
        { "red then bold", "\x1b[31;1m", ATTR_BOLD | Fg(10) },
        { "dim red", "\x1b[2;31m", ATTR_DIM | Fg(2) },
        { "blue background", "\x1b[44m", Bg(5) },
        { "reverse", "\x1b[7m", ATTR_REVERSE | Fg(18) | Bg(16) },
        { "reverse then default foreground", "\x1b[7m\x1b[39m", ATTR_REVERSE | Fg(18) | Bg(16) },
        { "reverse red", "\x1b[7;31m", ATTR_REVERSE | Fg(18) | Bg(2) },
        { "reverse red background", "\x1b[7;41m", ATTR_REVERSE | Fg(2) | Bg(16) },
        { "reverse off", "\x1b[7;27m", 0 },
        { "underline and blink", "\x1b[4;5m", ATTR_UNDERLINE | ATTR_BLINK },
        { "underline off", "\x1b[4;24m", 0 },
        { "concealed", "\x1b[8m", ATTR_CONCEALED | Fg(18) },
        { "bold off takes normal white", "\x1b[1;22m", Fg(8) },
        { "dim off brightens", "\x1b[2;21m", 0 },
        { "reset", "\x1b[1;4;31;44m\x1b[0m", 0 },
        { "empty SGR resets", "\x1b[31m\x1b[m", 0 },
        { "256-colour form: only 5 acts", "\x1b[38;5;196m", ATTR_BLINK },
        { "default colours", "\x1b[31;44m\x1b[39;49m", 0 },
        { "CSI = F", "\x1b[=3F", Fg(4) },
        { "CSI = G", "\x1b[=4G", Bg(5) },
        { "F without =", "\x1b[3F", 0 },
        { "bright codes are ignored", "\x1b[91;97m", 0 },
        { "line drawing", "\x1b(0", ATTR_LINE_DRAWING },
        { "SI with G0 line drawing", "\x1b(0\x0f", ATTR_LINE_DRAWING },
        { "SO with G1 text", "\x1b(0\x1b)B\x0e", 0 },
        { "SO with G1 line drawing", "\x1b)0\x0e", ATTR_LINE_DRAWING },
        { "reset keeps line drawing", "\x1b(0\x1b[0m", ATTR_LINE_DRAWING },
        { "field mark", "\x1b[?2000h", 1u << ATTR_FIELD_SHIFT },
        { "field end with Enter", "\x1b[?2001l", 3u << ATTR_FIELD_SHIFT },
        { "CR clears a waiting mark", "\x1b[?2010h\r", 0 },
        { "CSI ? 1 l resets colours", "\x1b[31;44m\x1b[?1l", 0 },
    };
    for (const AttrCase& c : cases) {
        CTermHarness h;
        ASSERT_TRUE(h.Create(kColumns, kRows, CTermHarness::DefaultOptions()));
        // No input of the table prints anything or leaves column 0, so the X falls on (0, 0) and
        // the Y beside it.
        h.Feed(c.input + "XY");
        EXPECT_EQ(h.Attr(0, 0), c.attr) << c.name;
        // A field mark is used up by the first character printed after it; the Y keeps the flags
        // and colours but not the mark.
        EXPECT_EQ(h.Attr(0, 1), c.attr & ~ATTR_FIELD_MARK) << c.name;
    }
}

TEST(Parser, RestoredAttributeCarriesItsColours)
{
    CTermHarness h;
    ASSERT_TRUE(h.Create(kColumns, kRows, CTermHarness::DefaultOptions()));
    // Bold after the restore must brighten the restored red, not white.
    h.Feed("\x1b[31m\x1b" "7\x1b[0m\x1b" "8\x1b[1mX");
    // Red is entry 1 and its bright form entry 9, so the field holds 10. Had the colour not come
    // back with the restore, the word would be plain ATTR_BOLD, as for bold on white.
    EXPECT_EQ(h.Attr(0, 0), ATTR_BOLD | Fg(10));
}

struct ReplyCase {
    const char* name;
    std::string input;
    // Expected in the order sent; an empty list demands that nothing is sent.
    std::vector<std::string> replies;
};

// After the last column is written the cursor waits one past it for the
// wrap; a VT100 counts that as the last column for every relative move.
TEST(Parser, MovesFromAPendingWrapStartAtTheLastColumn)
{
    // Fills columns 0 to 17, so that after CSI 1;19 H the a falls in column 18 and the b in 19,
    // with the cursor waiting at 20.
    const std::string pad(18, ' ');
    // BS traced: the waiting cursor counts as column 19, one step left is 18, so Z replaces the a
    // and not the b, and the cursor ends at 19. A move that started from 20 would hit the b. In
    // insert mode the Z pushes the a into the last column and the b off the row. Moves to the
    // right stay on column 19, where Z replaces the b.
    RunScreenCases({
        { "BS", "\x1b[?7h\x1b[1;19Hab\bZ", { pad + "Zb" }, 0, 19 },
        { "CSI D", "\x1b[?7h\x1b[1;19Hab\x1b[DZ", { pad + "Zb" }, 0, 19 },
        { "CSI 3 D", "\x1b[?7h\x1b[1;17Habcd\x1b[3DZ", { std::string(16, ' ') + "Zbcd" }, 0, 17 },
        { "CSI D stops at column 0", "\x1b[?7h\x1b[1;19Hab\x1b[99DZ", { "Z" + std::string(17, ' ') + "ab" }, 0, 1 },
        { "BS with auto-wrap off", "\x1b[1;19Hab\bZ", { pad + "Zb" }, 0, 19 },
        { "BS in insert mode", "\x1b[?7h\x1b[1;19Hab\x1b[4h\bZ", { pad + "Za" }, 0, 19 },
        { "BS in a scroll region", "\x1b[?7h\x1b[2;4r\x1b[4;19Hab\bZ", { "", "", "", pad + "Zb" }, 3, 19 },
        { "CSI C stays on the last column", "\x1b[?7h\x1b[1;19Hab\x1b[CZ", { pad + "aZ" }, 0, 20 },
        { "TAB stays on the last column", "\x1b[?7h\x1b[1;19Hab\tZ", { pad + "aZ" }, 0, 20 },
        { "erase to the end takes the last column", "\x1b[?7h\x1b[1;19Hab\x1b[K", { pad + "a" }, 0, 20 },
        { "the wrap still comes after CR-less text", "\x1b[?7h\x1b[1;19HabZ", { pad + "ab", "Z" }, 1, 1 },
    });
}

TEST(Parser, DoubleBytePairInTheLastColumnsThenBackspace)
{
    TERMINAL_OPTIONS options = CTermHarness::DefaultOptions();
    CTermHarness::UseShiftJis(&options);
    options.autoWrap = TRUE;
    CTermHarness h;
    ASSERT_TRUE(h.Create(kColumns, kRows, options));
    // The pair fills columns 18 and 19, and the report gives the waiting cursor as column 20, the
    // last one counted from 1. A backspace steps one cell, not one character: from 19 the two of
    // them reach 17.
    h.Feed("\x1b[1;19H\x88\x9f\x1b[6n\b\b");
    EXPECT_EQ(h.Replies(), std::vector<std::string>{ "\x1b[1;20R" });
    EXPECT_EQ(h.CursorColumn(), 17);
    // From column 17 the a and the pair fill the row exactly, so nothing may wrap although
    // auto-wrap is on; the cursor just waits at 20 again.
    h.Feed("a\x88\x9f");
    EXPECT_EQ(h.Row(0), std::string(17, ' ') + "a\x88\x9f");
    EXPECT_EQ(h.Row(1), "");
    EXPECT_EQ(h.CursorColumn(), 20);
}

TEST(Parser, HostReplies)
{
    // Reports count from 1. After an X in the last column the cursor stands at 20 counted from 0,
    // which must be reported as 20 and not 21. Report requests other than 5 and 6 stay unanswered,
    // since an unexpected reply would reach the host as input.
    const ReplyCase cases[] = {
        { "device attributes", "\x1b[c", { "\x1b[?1;0c" } },
        { "device attributes with a parameter", "\x1b[0c", { "\x1b[?1;0c" } },
        { "status", "\x1b[5n", { "\x1b[0n" } },
        { "cursor position", "\x1b[4;10H\x1b[6n", { "\x1b[4;10R" } },
        { "cursor position at a pending wrap", "\x1b[1;20HX\x1b[6n", { "\x1b[1;20R" } },
        { "identify", "\x1bZ", { "\x1b/Z" } },
        { "other reports", "\x1b[7n\x1b[n", {} },
        { "in order", "\x1b[5n\x1b[c", { "\x1b[0n", "\x1b[?1;0c" } },
    };
    for (const ReplyCase& c : cases) {
        CTermHarness h;
        ASSERT_TRUE(h.Create(kColumns, kRows, CTermHarness::DefaultOptions()));
        h.Feed(c.input);
        EXPECT_EQ(h.Replies(), c.replies) << c.name;
    }
}

TEST(Parser, CursorReportCountsScreenRowsWhileScrolledBack)
{
    CTermHarness h;
    ASSERT_TRUE(h.Create(kColumns, kRows, CTermHarness::DefaultOptions()));
    // On five rows the first four line feeds move the cursor down and the other eight scroll,
    // which gives the view lines to scroll back to.
    h.Feed(std::string(12, '\n'));
    h.term->EnterScrollMode();
    h.term->ScrollViewTo(h.owner, -1, 0);
    h.Feed("\x1b[4;10H\x1b[6n");
    // The row counts from the top of the screen, neither from the top of the scrolled view nor
    // from the first line of the scroll-back.
    EXPECT_EQ(h.Replies(), std::vector<std::string>{ "\x1b[4;10R" });
}

TEST(Parser, ColumnSwitchErasesAndTellsTheOwner)
{
    CTermHarness h;
    ASSERT_TRUE(h.Create(kColumns, kRows, CTermHarness::DefaultOptions()));
    h.Feed("abc\r\ndef\x1b[?3h\x1b[?3l");
    // Setting the mode is reported as 2 and resetting it as 0, one event per switch and in that
    // order.
    EXPECT_EQ(h.ColumnModes(), (std::vector<int>{ 2, 0 }));
    EXPECT_EQ(h.Row(0), "");
    // The first switch moves the two written lines into the scroll-back; the second finds an empty
    // screen and adds none.
    EXPECT_EQ(h.term->m_nScreenTop, 2);
}

struct ModeCase {
    const char* name;
    std::string input;
    // A pointer to the member under test, so one loop can check a different field of the terminal
    // in each case.
    BOOL CTerminal::*field;
    // Compared for equality, so a field expected to be TRUE must hold exactly 1, not just some
    // value other than zero.
    BOOL expected;
};

TEST(Parser, Modes)
{
    // Without the question mark every parameter counts: in 2;4;20 the 4 still turns on insert
    // mode. With it just the first one does, so ?66;1000 leaves the mouse off. The saved mouse
    // case switches the mode off between save and restore, so TRUE can come only from the restore.
    const ModeCase cases[] = {
        { "application cursor keys", "\x1b[?1h", &CTerminal::m_bAppCursorKeys, TRUE },
        { "application cursor keys off", "\x1b[?1h\x1b[?1l", &CTerminal::m_bAppCursorKeys, FALSE },
        { "keypad by ESC =", "\x1b=", &CTerminal::m_bKeypadApp, TRUE },
        { "keypad by ESC >", "\x1b=\x1b>", &CTerminal::m_bKeypadApp, FALSE },
        { "keypad by mode 66", "\x1b[?66h", &CTerminal::m_bKeypadApp, TRUE },
        { "mouse", "\x1b[?1000h", &CTerminal::m_nMouseMode, TRUE },
        { "mouse saved and restored", "\x1b[?1000h\x1b[?1000s\x1b[?1000l\x1b[?1000r",
          &CTerminal::m_nMouseMode, TRUE },
        { "insert among other modes", "\x1b[2;4;20h", &CTerminal::m_bInsertMode, TRUE },
        { "private 4 is not insert", "\x1b[?4h", &CTerminal::m_bInsertMode, FALSE },
        { "VT52", "\x1b[?2l", &CTerminal::m_bVt52, TRUE },
        { "only the first private parameter", "\x1b[?66;1000h", &CTerminal::m_nMouseMode, FALSE },
    };
    for (const ModeCase& c : cases) {
        CTermHarness h;
        ASSERT_TRUE(h.Create(kColumns, kRows, CTermHarness::DefaultOptions()));
        h.Feed(c.input);
        EXPECT_EQ(h.term->*c.field, c.expected) << c.name;
    }
}

TEST(Parser, MarginsAreRemovedByModesAndReset)
{
    const char* inputs[] = { "\x1b[2;4r\x1b[?1l", "\x1b[2;4r\x1b[?47l", "\x1b[2;4r\x1b[r" };
    for (const char* input : inputs) {
        CTermHarness h;
        ASSERT_TRUE(h.Create(kColumns, kRows, CTermHarness::DefaultOptions()));
        h.Feed(input);
        // Both margins at -1 stand for no scroll region. The message skips the first byte of the
        // input, the ESC, to stay readable.
        EXPECT_EQ(h.term->m_nTopMargin, -1) << input + 1;
        EXPECT_EQ(h.term->m_nBottomMargin, -1) << input + 1;
    }
}

TEST(Parser, EraseScreenMovesItIntoTheScrollBack)
{
    // Erasing from the home position to the end covers the whole screen, so it has to act like CSI
    // 2 J.
    const char* inputs[] = { "\x1b[6;1H\x1b[2J", "\x1b[H\x1b[J" };
    for (const char* input : inputs) {
        CTermHarness h;
        ASSERT_TRUE(h.Create(kColumns, 24, CTermHarness::DefaultOptions()));
        h.Feed("a\r\nb\r\nc\r\nd\r\ne\r\nf");
        h.Feed(input);
        // The third character tells the inputs apart: '6' in the one that moves to row 6, 'H' in
        // the one that homes. The erase must leave the cursor where that move put it.
        int row = input[2] == '6' ? 5 : 0;
        // Six lines were written on 24 rows, and just those go into the scroll-back: the screen
        // top advances by 6, not by 24.
        EXPECT_EQ(h.term->m_nScreenTop, 6) << input + 1;
        EXPECT_EQ(h.term->m_nViewTop, 6) << input + 1;
        EXPECT_EQ(h.CursorRow(), row) << input + 1;
        for (int r = 0; r < 24; r++)
            EXPECT_EQ(h.Row(r), "") << input + 1;
        // The sixth line of the buffer is the old "f" row, now above the screen. The length of 1
        // is given so that nothing relies on a terminator after the cell bytes.
        EXPECT_EQ(std::string(h.term->m_lines.data[5]->chars, 1), "f");
    }
}

TEST(Parser, ColouredEraseFillsWithTheBackground)
{
    CTermHarness h;
    ASSERT_TRUE(h.Create(kColumns, kRows, CTermHarness::DefaultOptions()));
    // The erase starts at column 1, so the a keeps its cell and columns 1 to 19 become blanks on
    // blue.
    h.Feed("abc\x1b[44m\x1b[1;2H\x1b[K");
    EXPECT_EQ(h.Row(0), "a");
    // Row cuts trailing blanks and can't show the fill, so the stored length is checked. The
    // assertion stops the test before cells are read that a shorter line would not have.
    ASSERT_EQ(h.term->m_lines.data[0]->length, kColumns);
    EXPECT_EQ(h.Attr(0, 1), Bg(5));
    EXPECT_EQ(h.Attr(0, 19), Bg(5));
    h.Feed("\x1b[2J");
    for (int r = 0; r < kRows; r++)
        EXPECT_EQ(h.Attr(r, 7), Bg(5)) << r;
    // Under reverse the drawn background is the foreground slot.
    CTermHarness r;
    ASSERT_TRUE(r.Create(kColumns, kRows, CTermHarness::DefaultOptions()));
    r.Feed("abc\x1b[7m\x1b[1;2H\x1b[K");
    // The foreground slot holds the default background here, so there is no colour to fill with
    // and the line is cut to the a instead of growing to 20 cells.
    EXPECT_EQ(r.term->m_lines.data[0]->length, 1);
}

TEST(Parser, DoubleBytePairs)
{
    TERMINAL_OPTIONS options = CTermHarness::DefaultOptions();
    CTermHarness::UseShiftJis(&options);
    options.autoWrap = TRUE;
    CTermHarness h;
    ASSERT_TRUE(h.Create(kColumns, kRows, options));
    h.Feed("\x1b[1;20H\x88\x9f" "a");
    // The pair would straddle the margin: it wraps whole.
    EXPECT_EQ(h.Row(0), "");
    // The literal is split because the a would otherwise be read as a third hex digit of \x9f.
    EXPECT_EQ(h.Row(1), "\x88\x9f" "a");
    EXPECT_EQ(h.RowUtf8(1), "\xe4\xba\x9c" "a");
    // The flag marks the first cell of a pair; the trail byte and single characters go without it.
    EXPECT_EQ(h.Attr(1, 0), ATTR_LEAD_BYTE);
    EXPECT_EQ(h.CursorColumn(), 3);
    // A control forces a pending lead out as a cell of its own.
    h.Feed("\x88\r");
    // The lone 0x88 waits for a second byte. The CR can't be one, so the lead is written to column
    // 3 without the lead flag, and then the CR runs.
    EXPECT_EQ(h.Row(1), "\x88\x9f" "a\x88");
    EXPECT_EQ(h.Attr(1, 3), 0u);
    // Any byte of 0x80 or more leads, even one the code page takes alone
    // (0xB1 is a half-width katakana in 932).
    h.Feed("\n\xb1\xb2");
    // The CR before left the cursor at column 0, so after the line feed the two bytes form a pair
    // at the start of row 2.
    EXPECT_EQ(h.Row(2), "\xb1\xb2");
    EXPECT_EQ(h.Attr(2, 0), ATTR_LEAD_BYTE);
    EXPECT_EQ(h.Attr(2, 1), 0u);
    EXPECT_EQ(h.CursorColumn(), 2);
}

TEST(Parser, ColumnCountsOverflowNothingWithAutoWrapOff)
{
    TERMINAL_OPTIONS options = CTermHarness::DefaultOptions();
    CTermHarness::UseShiftJis(&options);
    CTermHarness h;
    ASSERT_TRUE(h.Create(kColumns, kRows, options));
    // The options keep auto-wrap off here. With one cell left the pair neither wraps nor leaves
    // half of itself behind, and the z takes the last column.
    h.Feed("\x1b[1;20H\x88\x9fz");
    EXPECT_EQ(h.Row(0), std::string(19, ' ') + "z");
    EXPECT_EQ(h.CursorColumn(), 20);
}

}  // namespace
