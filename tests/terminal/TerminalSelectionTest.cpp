// The terminal's side of the pen: SmartClick words, tap fields, drags and
// their highlight changes, the selection's size, shape and text, mouse
// report cells and the blink step.
#include "platform/win32.h"
#include <set>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "terminal/BackBuffer.h"
#include "terminal/SessionEvent.h"
#include "TermHarness.h"

namespace {

// The expected rectangles in these tests are cell numbers times these two, so they hold only while
// the harness opens the terminal with a font of this size.
const int kCw = 6, kCh = 10;   // the 6 x 10 built-in font

// Gives the middle of a cell in client pixels: column 2 of row 1 is (15, 15). Half a cell in from
// the edges, the point cannot fall into a neighbour by rounding.
POINT CellPoint(int column, int row)
{
    POINT pt = { column * kCw + kCw / 2, row * kCh + kCh / 2 };
    return pt;
}

// A kind 1 tap widens to a word or field where that applies; kind 2 takes the one cell even inside
// a field. The result is that of TrackPointer: 0 for a selection, 1 when the host gets a mouse
// report and changed1 carries its cell.
int Tap(CTerminal* t, int kind, int column, int row, RECT* changed1 = nullptr)
{
    RECT ignored;
    POINT pt = CellPoint(column, row);
    return t->TrackPointer(kind, &pt, changed1 ? changed1 : &ignored, nullptr);
}

// Kind 3 drags the free end of the selection the last Tap began. It takes a raw point instead of a
// cell so that tests can put the pen outside the window.
void Move(CTerminal* t, POINT pt, RECT* changed1 = nullptr, RECT* changed2 = nullptr)
{
    RECT a, b;
    t->TrackPointer(3, &pt, changed1 ? changed1 : &a, changed2 ? changed2 : &b);
}

std::string SelectionText(CTerminal* t)
{
    // The length counts the CR LF between lines too, and the text comes without a terminator, so
    // the string is sized by it exactly. With length 0 the copy is skipped.
    int n = t->GetSelectionLength();
    std::string text(n, '\0');
    if (n > 0)
        t->GetSelectionText(&text[0], n);
    return text;
}

TERMINAL_OPTIONS Plain()
{
    // With SmartClick off a tap on unmarked text selects one cell, which makes the anchor of a
    // drag predictable.
    TERMINAL_OPTIONS o = CTermHarness::DefaultOptions();
    o.smartClick = FALSE;
    return o;
}

// The sequence that marks the next printed cell.
const char* const kMark[] = {
    "", "\x1b[?2000h", "\x1b[?2000l", "\x1b[?2001l", "\x1b[?2010h", "\x1b[?2010l", "\x1b[?2011l",
};

// mark is an index into kMark, and its sequence goes out just before the letter of column.
struct MarkAt { int column; int mark; };

// "abcdefghij..." with the marks given.
std::string MarkedLine(int length, std::vector<MarkAt> marks)
{
    std::string text;
    for (int c = 0; c < length; c++) {
        // The sequences take no cell, so the letter's index stays its column. Marks { 10, 1 } and
        // { 20, 3 } put the first sequence before 'k' and the second before 'u'. A mark at or past
        // length would never be written.
        for (const MarkAt& m : marks) {
            if (m.column == c)
                text += kMark[m.mark];
        }
        text += (char)('a' + c % 26);
    }
    return text;
}

struct SmartCase { const char* name; const char* line; int tap; int start; int end; };

TEST(TerminalSelection, SmartClickSelectsTheWordUnderThePen)
{
    const SmartCase cases[] = {
        { "inside a link's path", "see http://host/dir/file. ok", 17, 4, 23 },
        { "the link's scheme", "see http://host/dir/file. ok", 5, 4, 7 },
        { "an address before a comma", "mail bob@example.com, x", 12, 5, 19 },
        { "first of two words with one slash", "x a/b y", 2, 2, 2 },
        { "the slash alone", "x a/b y", 3, 3, 3 },
        { "second of two words", "x a/b y", 4, 4, 4 },
        { "a prompt's word without its colon", "Password:", 3, 0, 7 },
        { "the value of key=value", "set key=value now", 10, 4, 12 },
        { "the key alone", "set key=value now", 5, 4, 6 },
        { "^C as both characters", "hit ^C now", 5, 4, 5 },
        { "a blank selects nothing", "hit ^C now", 3, -1, -1 },
        { "past the line's end", "short", 30, -1, -1 },
        { "an option keeps its dash", "ls -la", 4, 3, 5 },
        { "a line of one cell", "a", 0, 0, 0 },
        { "a bracket ends the word", "(f(x)) y", 3, 3, 3 },
    };
    for (const SmartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new terminal for each case, so that no text or selection of the one before can help it
        // pass.
        CTermHarness h;
        ASSERT_TRUE(h.Create(40, 5, CTermHarness::DefaultOptions()));
        h.Feed(std::string(c.line) + "\r\n");
        RECT changed;
        EXPECT_EQ(Tap(h.term, 1, c.tap, 0, &changed), 0);
        // A tap on nothing must also report nothing to repaint, or the caller would invert cells
        // that are not selected.
        if (c.start < 0) {
            EXPECT_EQ(h.term->GetSelectionLength(), 0);
            EXPECT_TRUE(IsRectEmpty(&changed));
            continue;
        }
        // end is inclusive, hence the + 1: "key=value" from 4 to 12 is substr(4, 9).
        EXPECT_EQ(SelectionText(h.term), std::string(c.line).substr(c.start, c.end - c.start + 1));
        // The right edge of a RECT is exclusive: columns 4 to 12 give 24 to 78 pixels.
        RECT expected = { c.start * kCw, 0, (c.end + 1) * kCw, kCh };
        EXPECT_TRUE(EqualRect(&changed, &expected));
    }
}

// A null text marks a tap that hits no field; GetFieldText is not called then and addEnter is not
// compared.
struct FieldCase {
    const char* name;
    std::vector<MarkAt> marks;
    int tap;
    int start, end;         // the selection
    const char* text;       // GetFieldText
    BOOL addEnter;
};

TEST(TerminalSelection, TapFieldsSelectTheFieldAndGiveItsText)
{
    // Mark 1 opens a field, and the cell after mark 2 or 3 is its last one; 3 also asks for Enter.
    // Marks 4, 5 and 6 narrow the text but not the selection: with 4 at column 12 and 5 at 15 the
    // selection stays 10 to 20 while the text is "mnop". A 6 ends the text as 5 does and asks for
    // Enter, even in a field closed by 2.
    const FieldCase cases[] = {
        { "marks 1 and 3", { { 10, 1 }, { 20, 3 } }, 15, 10, 20, "klmnopqrstu", TRUE },
        { "tap on the last cell", { { 10, 1 }, { 20, 3 } }, 20, 10, 20, "klmnopqrstu", TRUE },
        { "marks 1 and 2", { { 10, 1 }, { 20, 2 } }, 12, 10, 20, "klmnopqrstu", FALSE },
        { "4 and 5 within", { { 10, 1 }, { 12, 4 }, { 15, 5 }, { 20, 3 } }, 11, 10, 20, "mnop",
          FALSE },
        { "4 and 6 within", { { 10, 1 }, { 12, 4 }, { 16, 6 }, { 20, 2 } }, 19, 10, 20, "mnopq",
          TRUE },
        { "6 without 4", { { 10, 1 }, { 13, 6 }, { 20, 2 } }, 10, 10, 20, "klmn", TRUE },
        { "the next field ends it", { { 10, 1 }, { 16, 1 }, { 20, 2 } }, 12, 10, 15, "klmnop",
          FALSE },
        { "right of the field", { { 10, 1 }, { 20, 3 } }, 22, 22, 22, nullptr, FALSE },
        { "left of the field", { { 10, 1 }, { 20, 3 } }, 5, 5, 5, nullptr, FALSE },
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // SmartClick and a plain tap widen to the same field.
        for (BOOL smart : { TRUE, FALSE }) {
            if (smart && !c.text)
                continue;       // SmartClick takes the word there
            TERMINAL_OPTIONS o = CTermHarness::DefaultOptions();
            o.smartClick = smart;
            CTermHarness h;
            ASSERT_TRUE(h.Create(40, 5, o));
            h.Feed(MarkedLine(30, c.marks));
            Tap(h.term, 1, c.tap, 0);
            EXPECT_EQ(h.term->GetSelectionLength(), c.end - c.start + 1);
            // m_selection holds column and line of one end, then column and line of the other. The
            // field starts at its mark, left of the tapped cell in most of these cases.
            EXPECT_EQ(h.term->m_selection[0], c.start);
            EXPECT_EQ(h.term->SelectionHasField(), c.text != nullptr);
            if (!c.text)
                continue;
            char out[64];
            // Neither start value can pass for an answer: -1 is no length, and it differs from
            // both TRUE and FALSE.
            int length = -1;
            BOOL addEnter = -1;
            h.term->GetFieldText(out, &length, &addEnter);
            EXPECT_EQ(std::string(out, length), c.text);
            EXPECT_EQ(addEnter, c.addEnter);
        }
    }
}

// SmartClick is on here, so it is the kind 2 tap, and later scroll mode, that keeps the selection
// from widening to columns 10 to 20.
TEST(TerminalSelection, APlainTapAndScrollModeSelectOneCellInAField)
{
    CTermHarness h;
    ASSERT_TRUE(h.Create(40, 5, CTermHarness::DefaultOptions()));
    h.Feed(MarkedLine(30, { { 10, 1 }, { 20, 3 } }));
    Tap(h.term, 2, 15, 0);
    EXPECT_EQ(h.term->GetSelectionLength(), 1);
    h.term->EnterScrollMode();
    Tap(h.term, 1, 15, 0);
    // Column 15 of the alphabet line is 'p'.
    EXPECT_EQ(SelectionText(h.term), "p");
}

// A drag from a marked cell past the line's end reads only the line.
TEST(TerminalSelection, FieldTextStopsAtTheLinesEnd)
{
    CTermHarness h;
    ASSERT_TRUE(h.Create(40, 5, Plain()));
    // The field opens at column 10 and is never closed, and the line ends with 'n' at column 13.
    // The drag to column 35 therefore selects 26 cells, of which four hold text.
    h.Feed(MarkedLine(14, { { 10, 1 } }));
    Tap(h.term, 2, 10, 0);
    Move(h.term, CellPoint(35, 0));
    EXPECT_TRUE(h.term->SelectionHasField());
    char out[64];
    // Filled with a character the line does not have, so that a length beyond the copied text
    // shows up in the comparison.
    memset(out, '#', sizeof out);
    int length;
    BOOL addEnter;
    h.term->GetFieldText(out, &length, &addEnter);
    EXPECT_EQ(std::string(out, length), "klmn");
    EXPECT_FALSE(addEnter);
}

// The ends are given in the order of the drag, so the to end may lie before the from end. A case
// that leaves out shiftJis gets FALSE.
struct TextCase {
    const char* name;
    int columns;
    std::vector<std::string> lines;     // "-" leaves the line missing
    int fromColumn, fromLine, toColumn, toLine;
    std::string text;
    BOOL shiftJis;
};

// Lines are fed first; a missing one is a line feed only, a long one is
// written into its line past the column count.
TEST(TerminalSelection, SelectionTextFollowsTheColumnsOfTheScreen)
{
    // A pair takes two columns, and half a pair at the edge of a selection must come out as a
    // blank. In "a" and two pairs, columns 2 to 4 begin with the second half of the first pair:
    // one blank, then the whole second pair.
    const std::string pair = "\x88\x9f";     // one kanji in code page 932
    // Lines before the last are filled with blanks up to the column count and end in CR LF; the
    // last goes as far as the selection does. On 10 columns, column 6 of "abcdefgh" to column 1 of
    // "ijkl" gives "gh", two blanks, CR LF and "ij".
    const TextCase cases[] = {
        { "one line", 10, { "hello you" }, 6, 0, 8, 0, "you" },
        { "one line past its end", 10, { "hi" }, 1, 0, 4, 0, "i   " },
        { "two lines", 10, { "abcdefgh", "ijkl" }, 6, 0, 1, 1, "gh  \r\nij" },
        { "backwards", 10, { "abcdefgh", "ijkl" }, 1, 1, 6, 0, "gh  \r\nij" },
        { "a line between", 4, { "abcd", "ef", "ghij" }, 3, 0, 0, 2, "d\r\nef  \r\ng" },
        { "missing lines", 4, { "abcd", "-", "-", "wxyz" }, 2, 0, 1, 3,
          "cd\r\n    \r\n    \r\nwx" },
        { "a line longer than the columns", 4, { "abcdefgh", "ijklmnop", "qrstuvwx" }, 2, 0, 1, 2,
          "cd\r\nijkl\r\nqr" },
        { "a pair cut at the start", 10, { "a" + pair + pair }, 2, 0, 4, 0, " " + pair, TRUE },
        { "a pair cut at the end", 10, { "ab", pair + pair }, 1, 0, 2, 1,
          "b" + std::string(8, ' ') + "\r\n" + pair + " ", TRUE },
        { "whole pairs", 10, { "a" + pair + pair }, 1, 0, 4, 0, pair + pair, TRUE },
        { "a pair cut at the end of one line", 10, { "a" + pair + pair }, 1, 0, 3, 0, pair + " ",
          TRUE },
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        TERMINAL_OPTIONS o = Plain();
        if (c.shiftJis)
            CTermHarness::UseShiftJis(&o);
        CTermHarness h;
        // Six rows hold the four lines of the longest case, so nothing scrolls and a line's number
        // is also its row.
        ASSERT_TRUE(h.Create(c.columns, 6, o));
        for (size_t i = 0; i < c.lines.size(); i++) {
            // Text longer than the screen is wide would wrap into further lines if it were fed.
            // Its line feed still goes out, which keeps the lines after it in place.
            if (c.lines[i] != "-" && (int)c.lines[i].size() <= c.columns)
                h.Feed(c.lines[i]);
            h.Feed("\r\n");
        }
        for (size_t i = 0; i < c.lines.size(); i++) {
            if ((int)c.lines[i].size() <= c.columns)
                continue;
            CTermLine* line = h.term->GetLine((int)i);
            // The length is set before the copy and chars is read after it, so the copy does not
            // rest on the line as it was when shorter.
            line->SetLength((int)c.lines[i].size());
            memcpy(line->chars, c.lines[i].data(), c.lines[i].size());
        }
        Tap(h.term, 2, c.fromColumn, c.fromLine);
        Move(h.term, CellPoint(c.toColumn, c.toLine));
        EXPECT_EQ(SelectionText(h.term), c.text);
    }
}

TEST(TerminalSelection, LengthAndRectangleOfAThreeLineSelection)
{
    CTermHarness h;
    ASSERT_TRUE(h.Create(80, 5, Plain()));
    Tap(h.term, 2, 70, 0);
    Move(h.term, CellPoint(5, 2));
    EXPECT_EQ(h.term->GetSelectionLength(), 12 + 82 + 6);
    // The rectangle keeps the start's left edge and the end's right edge, so over several lines
    // right may be less than left: here 420 and 36.
    RECT rect, expected = { 70 * kCw, 0, 6 * kCw, 3 * kCh };
    h.term->GetSelectionRect(&rect);
    EXPECT_TRUE(EqualRect(&rect, &expected));

    // Scrolled so that the first line lies above the view and the last
    // below it: the whole view.
    h.Feed(std::string(20, '\n'));
    Tap(h.term, 2, 3, 0);
    Move(h.term, CellPoint(5, 4));
    // The lines are written straight into the selection because the pen reaches only lines in the
    // view.
    h.term->m_selection[1] = 1;
    h.term->m_selection[3] = h.term->m_nViewTop + 7;
    h.term->GetSelectionRect(&rect);
    RECT whole = { 0, 0, 80 * kCw, 5 * kCh };
    EXPECT_TRUE(EqualRect(&rect, &whole));
}

// The pen outside the window (it holds the capture) stays on the screen's
// columns and lines.
TEST(TerminalSelection, APointerOutsideTheWindowStaysOnTheScreen)
{
    CTermHarness h;
    ASSERT_TRUE(h.Create(10, 4, Plain()));
    h.Feed("abcdefghij\r\nklmnopqrst\r\nuv");
    Tap(h.term, 2, 2, 1);
    // x is 560 on a screen 60 pixels wide and must count as column 9; y of 12 is still row 1.
    POINT farRight = { 10 * kCw + 500, 1 * kCh + 2 };
    Move(h.term, farRight);
    EXPECT_EQ(h.term->m_selection[2], 9);
    EXPECT_EQ(SelectionText(h.term), "mnopqrst");

    // Back from the right edge to a line above, then far below.
    Tap(h.term, 2, 12, 0);
    EXPECT_EQ(h.term->m_selection[0], 9);
    Move(h.term, CellPoint(1, 1));
    // 'j' and CR LF make three, "kl" two more.
    EXPECT_EQ(h.term->GetSelectionLength(), (10 - 9 + 2) + 2);
    // The five characters go in at offset 8. The '#' before and after must survive: nothing is
    // written ahead of the buffer, and no terminator behind the text.
    std::vector<char> guarded(64, '#');
    h.term->GetSelectionText(&guarded[8], h.term->GetSelectionLength());
    EXPECT_EQ(std::string(&guarded[0], 8), std::string(8, '#'));
    EXPECT_EQ(std::string(&guarded[8], 5), "j\r\nkl");
    EXPECT_EQ(guarded[13], '#');
    POINT below = { 3, 40 * kCh };
    Move(h.term, below);
    EXPECT_EQ(h.term->m_selection[3], 3);

    // Left of or above the view the move is ignored.
    POINT above = { 5, -3 };
    RECT c1, c2;
    Move(h.term, above, &c1, &c2);
    EXPECT_EQ(h.term->m_selection[3], 3);
    EXPECT_TRUE(IsRectEmpty(&c1));
}

TEST(TerminalSelection, ASelectionFollowsItsLinesWhenTheOldestGo)
{
    TERMINAL_OPTIONS o = Plain();
    // Thirty lines are more than 20 of scroll-back and 5 rows can hold, so the second loop drops
    // the oldest and the numbers of those left shift. The selection has to shift with them.
    o.scrollBackLines = 20;
    CTermHarness h;
    ASSERT_TRUE(h.Create(10, 5, o));
    for (int i = 0; i < 20; i++)
        h.Feed("line " + std::to_string(i) + "\r\n");
    int top = h.term->m_nScreenTop;
    h.term->m_nViewTop = top;
    Tap(h.term, 2, 0, 1);
    Move(h.term, CellPoint(6, 1));
    std::string held = SelectionText(h.term);
    EXPECT_EQ(held, h.Row(1).substr(0, 7));
    for (int i = 20; i < 30; i++)
        h.Feed("line " + std::to_string(i) + "\r\n");
    EXPECT_EQ(SelectionText(h.term), held);
}

// Every order of anchor, old end and new end on a screen of 3 x 4 cells:
// inverting what the move returns turns the old highlight into the new.
TEST(TerminalSelection, ADragFlipsExactlyTheCellsThatChange)
{
    const int columns = 3, rows = 4, cells = columns * rows;
    CTermHarness h;
    ASSERT_TRUE(h.Create(columns, rows, Plain()));
    h.Feed("abc\r\ndef\r\nghi\r\njkl");
    // Cells are numbered row by row, row * 3 + column. A selection lights the cells from one end
    // to the other, both included, whichever end comes first.
    auto between = [](int a, int b) {
        std::set<int> s;
        for (int i = std::min(a, b); i <= std::max(a, b); i++)
            s.insert(i);
        return s;
    };
    auto flip = [&](std::set<int>* lit, const RECT& r, bool stream) {
        // A stream range over two rows may end left of where it starts.
        if (r.bottom <= r.top || (!stream && r.right <= r.left))
            return;
        // From pixel edges back to the first and last cell; right and bottom are exclusive, hence
        // the - 1.
        int c1 = r.left / kCw, l1 = r.top / kCh;
        int c2 = r.right / kCw - 1, l2 = r.bottom / kCh - 1;
        for (int l = l1; l <= l2; l++) {
            for (int c = 0; c < columns; c++) {
                // A stream leaves out what is left of its start in the first row and right of its
                // end in the last. From column 2 of row 0 to column 0 of row 1 it covers cells 2
                // and 3. A block has the same columns in every row.
                bool in = stream ? !(l == l1 && c < c1) && !(l == l2 && c > c2)
                                 : c >= c1 && c <= c2;
                // erase gives 0 for a cell that was dark, which is then lit. A cell covered twice
                // ends as it began, as it would when inverted on the screen.
                if (in && !lit->erase(l * columns + c))
                    lit->insert(l * columns + c);
            }
        }
    };
    for (int a = 0; a < cells; a++) {
        for (int e = 0; e < cells; e++) {
            for (int n = 0; n < cells; n++) {
                SCOPED_TRACE(testing::Message() << a << " " << e << " " << n);
                RECT c1, c2;
                // The tap starts a new selection, so the model starts empty as well, and the tap's
                // rectangle must light the one cell.
                Tap(h.term, 2, a % columns, a / columns, &c1);
                std::set<int> lit;
                flip(&lit, c1, false);
                Move(h.term, CellPoint(e % columns, e / columns), &c1, &c2);
                flip(&lit, c1, true);
                flip(&lit, c2, false);
                ASSERT_EQ(lit, between(a, e));
                // The second move starts from a highlight that is already wide, so it can shrink
                // it or cross the anchor. With anchor 5, old end 8 and new end 2, cells 6 to 8
                // must go dark, 2 to 4 light up and 5 stay lit.
                Move(h.term, CellPoint(n % columns, n / columns), &c1, &c2);
                flip(&lit, c1, true);
                flip(&lit, c2, false);
                ASSERT_EQ(lit, between(a, n));
            }
        }
    }
}

// column and row are tapped and count from 0; left and top are expected and count from 1.
struct ReportCase { const char* name; int column, row; int left, top; };

// The 1-based cell of a tap while the host asks for mouse reports; the
// view is panned to column 230 of 240 and may show the scroll-back.
TEST(TerminalSelection, MouseReportsCarryOnlyScreenCells)
{
    const ReportCase cases[] = {
        { "column 3 of row 2", 2, 1, 3, 2 },
        { "first cell", 0, 0, 1, 1 },
        { "last row", 0, 4, 1, 5 },
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTermHarness h;
        ASSERT_TRUE(h.Create(40, 5, CTermHarness::DefaultOptions()));
        h.Feed("text\x1b[?1000h");
        RECT cell;
        // A result of 1 means the tap belongs to the host: the rectangle carries a cell, not
        // pixels, and no selection is made.
        EXPECT_EQ(Tap(h.term, 1, c.column, c.row, &cell), 1);
        EXPECT_EQ(cell.left, c.left);
        EXPECT_EQ(cell.top, c.top);
        EXPECT_EQ(h.term->GetSelectionLength(), 0);
    }
    CTermHarness h;
    ASSERT_TRUE(h.Create(240, 5, CTermHarness::DefaultOptions()));
    h.Feed(std::string(20, '\n') + "\x1b[?1000h");
    h.term->m_nFirstColumn = 230;
    RECT cell;
    Tap(h.term, 1, 2, 1, &cell);
    // The tapped cell is column 230 + 2 + 1 = 233, held at 223: the classic mouse report sends 32
    // plus the column in one byte, and 255 - 32 is 223.
    EXPECT_EQ(cell.left, 223);
    EXPECT_EQ(cell.top, 2);
    // The view shows the scroll-back: rows above the screen are not sent.
    h.term->m_nFirstColumn = 0;
    // With the view three lines above the screen, row 1 is still scroll-back and gives cell 0, 0,
    // which no real cell has. Row 3 is the screen's first line and gives 1.
    h.term->m_nViewTop = h.term->m_nScreenTop - 3;
    Tap(h.term, 1, 2, 1, &cell);
    EXPECT_EQ(cell.left, 0);
    EXPECT_EQ(cell.top, 0);
    Tap(h.term, 1, 2, 3, &cell);
    EXPECT_EQ(cell.left, 3);
    EXPECT_EQ(cell.top, 1);
}

std::vector<BYTE> Bits(CTerminal* t)
{
    const BYTE* bits = (const BYTE*)t->m_pBackBuffer->m_pBits;
    // One byte per pixel, with rows padded to a multiple of four as a DIB needs: 121 pixels take
    // 124 bytes. The result is a copy, so it can be compared after the bitmap has changed.
    int stride = (t->m_cxClient + 3) & ~3;
    return std::vector<BYTE>(bits, bits + stride * t->m_cyClient);
}

int TakeBlinkStops(HWND owner)
{
    int n = 0;
    MSG msg;
    // Takes out every waiting session event, counted or not, so the next call sees just what was
    // posted since.
    while (PeekMessageW(&msg, owner, WM_SESSION_EVENT, WM_SESSION_EVENT, PM_REMOVE))
        n += msg.wParam == SE_BLINK_TIMER && msg.lParam == 0;
    return n;
}

TEST(TerminalSelection, BlinkTicksToggleTheBlinkingRunsOnly)
{
    CTermHarness h;
    ASSERT_TRUE(h.Create(20, 4, CTermHarness::DefaultOptions()));
    // The blinking cells are columns 2, 3 and 6 of the first row; the normal text between and
    // below them must stay as it is.
    h.Feed("ab\x1b[5mcd\x1b[0mef\x1b[5mg\r\n\x1b[0mhi");
    // GDI may hold drawing back in a batch, so it is flushed before the bits are read directly.
    GdiFlush();
    // Throws away events left from the setup, so that the counts below are those of the ticks.
    TakeBlinkStops(h.owner);
    std::vector<BYTE> normal = Bits(h.term);
    h.term->BlinkTick(h.owner);
    GdiFlush();
    std::vector<BYTE> inverted = Bits(h.term);
    int stride = (h.term->m_cxClient + 3) & ~3;
    for (size_t i = 0; i < normal.size(); i++) {
        // The DIB runs bottom-up.
        int x = (int)(i % stride), y = h.term->m_cyClient - 1 - (int)(i / stride);
        int column = x / kCw;
        // The padding bytes right of the client width count as not blinking and must not change
        // either.
        bool blinks = y < kCh && x < h.term->m_cxClient &&
                      ((column >= 2 && column <= 3) || column == 6);
        if (blinks)
            ASSERT_EQ(inverted[i], (BYTE)(normal[i] ^ 0xFF)) << x << "," << y;
        else
            ASSERT_EQ(inverted[i], normal[i]) << x << "," << y;
    }
    // Inverting twice gives the first picture back, and as long as blinking text is shown no tick
    // may ask for the timer to stop.
    h.term->BlinkTick(h.owner);
    GdiFlush();
    EXPECT_EQ(Bits(h.term), normal);
    EXPECT_EQ(TakeBlinkStops(h.owner), 0);

    // With the screen cleared nothing blinks any more, and the next tick posts the one stop event.
    h.Feed("\x1b[2J");
    h.term->BlinkTick(h.owner);
    EXPECT_EQ(TakeBlinkStops(h.owner), 1);
}

} // namespace
