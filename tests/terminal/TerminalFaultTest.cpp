/*
 * Feeds the terminal malformed, huge and random input and checks its arrays, cursor and running
 * time afterwards. Most tests follow one path: create a harness, feed it bytes, then call
 * ExpectSound or compare screen rows. One test feeds from a second thread while this one paints
 * and resizes, with a watchdog to end a hang. The time limits are generous, meant to catch work
 * that grows with the numbers in the input rather than to measure speed. Both the generator and
 * the tables are deterministic, so a failing case can be run again.
 */
#include "platform/win32.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "ui_test.h"
#include "terminal/SessionEvent.h"
#include "ScreenCases.h"
#include "TermHarness.h"

// Host bytes are untrusted: whatever arrives, the terminal must stay inside
// its arrays and keep memory and time bounded.

namespace {

int MaxLineCapacity(const CTerminal* t)
{
    int most = 0;
    // The array may hold entries without a line, which have no capacity to count.
    for (int i = 0; i < t->m_lines.count; i++) {
        const CTermLine* line = t->m_lines.data[i];
        if (line && line->capacity > most)
            most = line->capacity;
    }
    return most;
}

// What must hold after every block, whatever was fed.
void ExpectSound(const CTerminal* t, int columns, const char* name)
{
    // The larger of scroll-back and screen height: even with a scroll-back of 0, one screen of
    // lines is allowed for.
    int kept = (int)t->m_options.scrollBackLines > t->m_nRows
        ? (int)t->m_options.scrollBackLines : t->m_nRows;
    ASSERT_GE(t->m_nScreenTop, 0) << name;
    ASSERT_GE(t->m_nCursorLine, t->m_nScreenTop) << name;
    ASSERT_GE(t->m_nCursorColumn, 0) << name;
    // A pair that wraps on a one-column screen leaves the cursor at 2.
    ASSERT_LE(t->m_nCursorColumn, columns > 2 ? columns : 2) << name;
    // The screen may lie below the last stored line, since line feeds alone create none, but by no
    // more than the kept lines. With 24 rows and a scroll-back of 100, the next check allows 124
    // lines past the screen top.
    ASSERT_LE(t->m_nScreenTop, t->m_lines.count + kept) << name;
    ASSERT_LE(t->m_lines.count, t->m_nScreenTop + t->m_nRows + kept) << name;
    ASSERT_LE(t->m_nParamIndex, 8) << name;
    ASSERT_LE(t->m_nParamChar, 4) << name;
    for (int i = 0; i < t->m_lines.count; i++) {
        const CTermLine* line = t->m_lines.data[i];
        if (!line)
            continue;
        if (line->chars) {
            // Strictly greater, so there is room for one more entry after the last cell.
            ASSERT_GT(line->capacity, line->length) << name << ", line " << i;
            ASSERT_GE(line->length, 0) << name;
        } else {
            ASSERT_EQ(line->length, 0) << name;
        }
        // Bounds the memory of a line by the screen width, not by the input: 190 cells at 80
        // columns.
        ASSERT_LE(line->capacity, 2 * columns + 30) << name << ", line " << i;
    }
}

struct StoreCase {
    const char* name;
    std::string input;
    int cursorColumn;
    CellAttr attr;      // of the X printed after the input at row 0
};

TEST(Faults, ParameterStoreCutsWhatDoesNotFit)
{
    std::string manyParams = "\x1b[";
    for (int i = 0; i < 300; i++)
        manyParams += "1;";
    // Parameters beyond the eighth and digits beyond the fourth are lost, but the sequence still
    // runs. Eight ones set bold and the 31 after them has no effect; 123456789 is read as 1234 and
    // stops at column 19, the last of 20.
    const StoreCase cases[] = {
        { "a ninth parameter is dropped", "\x1b[1;1;1;1;1;1;1;1;31m", 0, ATTR_BOLD },
        { "digits beyond four are dropped", "\x1b[123456789C", 19, 0 },
        { "hundreds of parameters", manyParams + "31m", 0, ATTR_BOLD },
        { "a long digit run", "\x1b[" + std::string(5000, '7') + "C", 19, 0 },
        { "a long OSC", "\x1b]" + std::string(3000, '5') + std::string(300, ';') + "t\a", 0, 0 },
        { "leading zeros do not count", "\x1b[00000000000000004C", 4, 0 },
    };
    for (const StoreCase& c : cases) {
        CTermHarness h;
        ASSERT_TRUE(h.Create(20, 5, CTermHarness::DefaultOptions()));
        // Marks the table, so that a single byte written past the store would show.
        memset(h.term->m_tabStops, 'T', sizeof(h.term->m_tabStops));
        h.Feed(c.input);
        EXPECT_EQ(h.CursorColumn(), c.cursorColumn) << c.name;
        // Goes back to the top left and prints, so that cell (0, 0) shows the attribute the input
        // left behind.
        h.Feed("\x1b[1;1HX");
        EXPECT_EQ(h.Attr(0, 0), c.attr) << c.name;
        // The tab stops lie right after the parameter store.
        EXPECT_EQ(std::string(h.term->m_tabStops, sizeof(h.term->m_tabStops)),
                  std::string(sizeof(h.term->m_tabStops), 'T')) << c.name;
    }
}

TEST(Faults, CountsAreClampedToTheScreen)
{
    const char* inputs[] = {
        "\x1b[999999999X", "\x1b[999999999@", "\x1b[44m\x1b[999999999P", "\x1b[44m\x1b[999999999X",
        "\x1b[999999999L", "\x1b[999999999M", "\x1b[2;5r\x1b[3;1H\x1b[9999L",
    };
    for (const char* input : inputs) {
        CTermHarness h;
        ASSERT_TRUE(h.Create(80, 24, CTermHarness::DefaultOptions()));
        // Five short lines with the cursor beyond the text of the first, so the counts act both
        // past the end of a line and on lines below.
        h.Feed("0\r\n1\r\n2\r\n3\r\n4\x1b[1;6H");
        h.Feed(input);
        // The name skips the escape byte to keep the failure message printable.
        ExpectSound(h.term, 80, input + 1);
        // 90 cells is what a full line of 80 takes when growing in tens: (80 + 2) / 10 + 1 = 9
        // steps.
        EXPECT_LE(MaxLineCapacity(h.term), 90) << input + 1;
        EXPECT_LE(h.term->m_lines.count, 24) << input + 1;
    }
    // Thousands of huge counts cost about as much as as many screen erases.
    CTermHarness h;
    TERMINAL_OPTIONS options = CTermHarness::DefaultOptions();
    options.scrollBackLines = 1000;
    ASSERT_TRUE(h.Create(80, 24, options));
    // Fills the scroll-back first, so the burst works on a long line array.
    h.Feed(std::string(2000, '\n'));
    std::string burst;
    for (int i = 0; i < 2000; i++)
        burst += "\x1b[44m\x1b[9999L\x1b[9999M\x1b[9999X\x1b[9999@\x1b[9999P\x1b[0m";
    DWORD start = GetTickCount();
    h.Feed(burst);
    // Unsigned subtraction gives the right span even if the tick count wraps in between.
    EXPECT_LT(GetTickCount() - start, 3000u);
    ExpectSound(h.term, 80, "burst");
}

TEST(Faults, TabScansStayInTheTableOnWideScreens)
{
    CTermHarness h;
    ASSERT_TRUE(h.Create(200, 3, CTermHarness::DefaultOptions()));
    // The fields after the 132-entry table hold 'T' bytes: a scan reading
    // past the table would stop on them.
    h.term->m_bAppCursorKeys = 0x54545454;
    h.term->m_bKeypadApp = 0x54545454;
    // Column numbers here are one above the index. From index 131 the next stop is 136, and from
    // 150 it is 152: past the table, stops lie at multiples of eight. Setting a stop at index 159
    // and clearing one at 169 must write nothing.
    h.Feed("\x1b[1;132H\tA\x1b[1;151H\tB\x1b[1;160H\x1bH\x1b[1;170H\x1b[g");
    EXPECT_EQ(h.Row(0).find('A'), 136u);
    EXPECT_EQ(h.Row(0).find('B'), 152u);
    EXPECT_EQ(h.term->m_bAppCursorKeys, 0x54545454);
    EXPECT_EQ(h.term->m_bKeypadApp, 0x54545454);
}

struct SizeCase {
    const char* name;
    int columns;
    int rows;
};

TEST(Faults, EmptyScreensNeverIndexBeforeALine)
{
    const SizeCase sizes[] = { { "0 x 0", 0, 0 }, { "0 x 3", 0, 3 }, { "5 x 0", 5, 0 }, { "1 x 1", 1, 1 } };
    // The literals are split before D, E, 7 and 8 because those are hexadecimal digits and would
    // otherwise become part of the \x1b escape.
    const char* input = "ab\r\n\x1b[?7hxyz\x1b[99;99H\x1b[5Aq\tw\x1b[H\x1b[J\x1b[2J\x1b[5L\x1b[5M"
                        "\x1b[3@\x1b[3P\x1b[3X\x1b[K\x1b[1K\x1b#8\x1b" "D\x1b" "E\x1bM\x1b[6n"
                        "\x1b[1;1r\n\n\x1b" "7\x1b" "8\x1b[?6h\x1b[5B\b\b\x88\x9f";
    for (const SizeCase& s : sizes) {
        TERMINAL_OPTIONS options = CTermHarness::DefaultOptions();
        CTermHarness::UseShiftJis(&options);
        CTermHarness h;
        ASSERT_TRUE(h.Create(s.columns, s.rows, options));
        ASSERT_EQ(h.term->m_nColumns, s.columns);
        ASSERT_EQ(h.term->m_nRows, s.rows);
        // Margins, origin mode and the saved cursor persist, so later rounds start from the state
        // the earlier ones left.
        for (int i = 0; i < 20; i++) {
            h.Feed(input);
            ExpectSound(h.term, s.columns, s.name);
        }
    }
}

struct ForeignCase {
    const char* name;
    const char* input;
};

TEST(Faults, ForeignControlSequencesRunToTheirFinalByte)
{
    // Each sequence has to be swallowed whole and do nothing. "ok" then lands at row 2, column 2,
    // without an attribute or a reply, and the handler is back at ground state. A parser that
    // stopped too early would print the rest of the sequence.
    const ForeignCase cases[] = {
        { "secondary attributes", "\x1b[>c" },
        { "secondary attributes with parameters", "\x1b[>0;95;0c" },
        { "soft reset", "\x1b[!p" },
        { "mode request", "\x1b[?1$p" },
        { "cursor style", "\x1b[2 q" },
        { "colon sub-parameters", "\x1b[38:2:1:2:3m" },
        { "mouse report form", "\x1b[<0;1;1M" },
        { "intermediate before digits", "\x1b[ 5A" },
    };
    for (const ForeignCase& c : cases) {
        CTermHarness h;
        ASSERT_TRUE(h.Create(20, 5, CTermHarness::DefaultOptions()));
        h.Feed(std::string("\x1b[3;3H") + c.input + "ok");
        EXPECT_EQ(h.Row(2), "  ok") << c.name;
        EXPECT_EQ(h.Attr(2, 2), 0u) << c.name;
        EXPECT_TRUE(h.Replies().empty()) << c.name;
        EXPECT_EQ(h.term->m_pfnByteHandler, &CTerminal::HandleGroundByte) << c.name;
    }
}

struct GapCase {
    const char* name;
    int lineFeeds;
    int count;          // lines after the x
    int screenTop;
    BOOL textKept;
};

TEST(Faults, LineFeedsFarBelowTheLinesStayBounded)
{
    const GapCase cases[] = {
        { "gap within the scroll-back", 50, 51, 27, TRUE },
        { "gap beyond the scroll-back", 150, 100, 76, FALSE },
        { "two million line feeds", 2000000, 100, 76, FALSE },
    };
    for (const GapCase& c : cases) {
        CTermHarness h;
        ASSERT_TRUE(h.Create(80, 24, CTermHarness::DefaultOptions()));
        h.Feed("text");
        DWORD start = GetTickCount();
        h.Feed(std::string(c.lineFeeds, '\n'));
        ExpectSound(h.term, 80, c.name);
        EXPECT_LE(h.term->m_lines.allocated, 1000) << c.name;
        h.Feed("x");
        EXPECT_LT(GetTickCount() - start, 3000u) << c.name;
        EXPECT_EQ(h.term->m_lines.count, c.count) << c.name;
        EXPECT_EQ(h.term->m_nScreenTop, c.screenTop) << c.name;
        EXPECT_EQ(h.CursorRow(), 23) << c.name;
        // A line feed keeps the column, so the x follows four blanks, the width of "text".
        EXPECT_EQ(h.Row(23), std::string(4, ' ') + "x") << c.name;
        CTermLine* first = h.term->m_lines.data[0];
        EXPECT_EQ(first && first->length == 4, c.textKept) << c.name;
    }
}

TEST(Faults, LinesMadeByErasingAreTrimmed)
{
    // None of these loops prints a character; the lines come from erasing or filling alone and
    // must still be cut to the scroll-back of 100.
    const char* loops[] = { "\x1b[44m\x1b[K\n", "\x1b[X\n", "\x1b[K\n", "\x1b#8\n\n\n\n\n",
                            "\x1b[44m\x1b[2J", "\x1b[1K\n" };
    for (const char* loop : loops) {
        CTermHarness h;
        ASSERT_TRUE(h.Create(20, 5, CTermHarness::DefaultOptions()));
        std::string stream;
        for (int i = 0; i < 3000; i++)
            stream += loop;
        h.Feed(stream);
        EXPECT_LE(h.term->m_lines.count, 100) << loop + 1;
        ExpectSound(h.term, 20, loop + 1);
    }
}

// A region without a top margin scrolls by moving the screen top, not the
// lines: the cursor must keep its row and the wrapped tail the right line.
TEST(Faults, ScrollingAtTheRegionBottomKeepsTheCursorRow)
{
    // Five lines fill the screen, so one scroll drops "a". With the bottom margin at row 3, "d"
    // and "e" must stay in place while the rows above move up. In the wrap case 20 letters fill
    // the row and the "u" goes to the new bottom row.
    const std::string lines = "a\r\nb\r\nc\r\nd\r\ne";
    RunScreenCases({
        { "index on the last row", lines + "\x1b" "DX", { "b", "c", "d", "e", " X" }, 4, 2 },
        { "index on a bottom margin", lines + "\x1b[0;3r\x1b[3;1H\x1b" "DX",
          { "b", "c", "X", "d", "e" }, 2, 1 },
        { "wrap on a bottom margin", lines + "\x1b[?7h\x1b[0;3r\x1b[3;1Habcdefghijklmnopqrstu",
          { "b", "abcdefghijklmnopqrst", "u", "d", "e" }, 2, 1 },
    });
}

TEST(Faults, InsertAndDeleteLinesBelowTheRegionMoveNothing)
{
    // The region covers rows 2 and 3 and the cursor stands on row 5, outside it, so rows and
    // cursor must come out as they went in.
    const std::string start = "a\r\nb\r\nc\r\nd\r\ne\x1b[2;3r\x1b[5;1H";
    const std::vector<std::string> rows = { "a", "b", "c", "d", "e" };
    RunScreenCases({
        { "insert a line", start + "\x1b[L", rows, 4, 0 },
        { "insert lines", start + "\x1b[3L", rows, 4, 0 },
        { "delete a line", start + "\x1b[M", rows, 4, 0 },
        { "delete lines", start + "\x1b[3M", rows, 4, 0 },
    });
}

DWORD WINAPI FeedOnWorker(void* arg)
{
    std::pair<CTermHarness*, std::string>* job = (std::pair<CTermHarness*, std::string>*)arg;
    job->first->Feed(job->second);
    return 0;
}

// A deadlock also stops the user-interface thread, so it cannot fail the
// test itself: the watchdog ends the process unless released in time.
DWORD WINAPI Watchdog(void* released)
{
    // Waits for the event, not for the worker, so it also catches a hang of this thread after the
    // worker is done.
    if (WaitForSingleObject((HANDLE)released, 60000) != WAIT_OBJECT_0) {
        fprintf(stderr, "deadlock: the threads still wait on each other after 60 s\n");
        fflush(stderr);
        ExitProcess(3);
    }
    return 0;
}

// A worker feeds while the user-interface thread paints, scrolls, resizes
// and answers the terminal's messages by feeding it (local echo) and laying
// it out again: any lock held across those messages deadlocks here.
TEST(Faults, FeedingThreadAndUserInterfaceThreadDoNotDeadlock)
{
    CTermHarness h;
    // Visible, so that the window really receives paint messages during the run.
    ASSERT_TRUE(h.Create(40, 12, CTermHarness::DefaultOptions(), TRUE));
    int echoes = 0;
    h.onEvent = [&](WPARAM code, LPARAM lParam) {
        if (code == SE_SEND_STRING) {
            h.term->FeedString(h.owner, "e");
            echoes++;
        } else if (code == SE_COLUMN_MODE) {
            h.term->LayoutFromWindow(FALSE, lParam == 2);
        }
    };
    std::pair<CTermHarness*, std::string> job(&h, std::string());
    // Each line asks for two replies, 800 in all. Every fortieth adds a column switch, ten in all:
    // set at multiples of 80, reset at the others.
    for (int i = 0; i < 400; i++) {
        job.second += "line " + std::to_string(i) + " of text\r\n\x1b[6n\x1b[c";
        if (i % 40 == 0)
            job.second += i % 80 ? "\x1b[?3l\a" : "\x1b[?3h";
    }
    HANDLE released = CreateEventW(NULL, TRUE, FALSE, NULL);
    HANDLE watchdog = CreateThread(NULL, 0, Watchdog, released, 0, NULL);
    HANDLE worker = CreateThread(NULL, 0, FeedOnWorker, &job, 0, NULL);
    ASSERT_NE(worker, (HANDLE)NULL);
    PumpUntil([&] {
        // A timeout of 0 only polls; blocking here would leave the messages the worker waits on
        // unanswered.
        if (WaitForSingleObject(worker, 0) == WAIT_OBJECT_0)
            return true;
        h.term->ScrollViewStep(h.owner, 5);
        h.term->ScrollViewStep(h.owner, 6);
        h.term->ResizeToClient();
        InvalidateRect(h.owner, NULL, FALSE);
        return false;
    }, INFINITE);
    // The watchdog is released and waited for before its event handle is closed, since it may
    // still be waiting on it.
    SetEvent(released);
    WaitForSingleObject(watchdog, INFINITE);
    CloseHandle(watchdog);
    CloseHandle(released);
    CloseHandle(worker);
    EXPECT_EQ(h.Replies().size(), 800u);
    EXPECT_EQ(echoes, 800);
    EXPECT_EQ(h.ColumnModes().size(), 10u);
}

// Random bytes with the shapes hosts send: sequences, digit and separator
// runs, long runs of one byte, lead bytes.
class ByteSoup {
public:
    explicit ByteSoup(DWORD seed) : state_(seed) {}

    std::string Make(size_t size)
    {
        static const char* kPieces[] = {
            "\x1b[", "\x1b]", "\x1bY", "\x1b#8", "\x1b(0", "\x1b(B", "\x1b)0", "\x0e", "\x0f",
            "\x1b[?7h", "\x1b[?7l", "\x1b[?3h", "\x1b[4h", "\x1b[4l", "\x1b[?6h", "\x1b[r",
            "\x1b[44m", "\x1b[7m", "\x1b[0m", "\x1b" "7", "\x1b" "8", "\x1b" "D", "\x1bM",
            "\x1b[?2000h", "\x1b[?2l", "\x1b<", "\r\n", "\x1b[2J", "\x1b[6n", "\x18", "\x1a",
        };
        static const char kFinals[] = "@ABCDHJKLMPXfghlmnrsu=?;>! $q";
        std::string out;
        // Pieces are added whole, so the result can be longer than asked for.
        while (out.size() < size) {
            DWORD r = Next();
            // Two of eight draws add a whole sequence, one a number with a separator or final
            // byte, one now and then a long run, one a lone final byte, and three a random byte.
            switch (r % 8) {
            case 0: case 1:
                out += kPieces[Next() % (sizeof(kPieces) / sizeof(kPieces[0]))];
                break;
            case 2:
                out += std::to_string(Next() % 100000);
                // The size is reduced by one to leave out the string's terminating zero.
                out += (char)(Next() % 2 ? ';' : kFinals[Next() % (sizeof(kFinals) - 1)]);
                break;
            case 3:
                // One in 64 of these draws makes a run of up to 3000 equal bytes; the string holds
                // seven characters to choose from.
                if (Next() % 64 == 0)
                    out += std::string(1 + Next() % 3000, "\n;9A\x88 \t"[Next() % 7]);
                break;
            case 4:
                out += kFinals[Next() % (sizeof(kFinals) - 1)];
                break;
            default: {
                char b = (char)(Next() & 0xFF);
                // Each bell plays (or fails to) synchronously: keep them rare.
                out += b == '\a' ? '\b' : b;
                break;
            }
            }
        }
        return out;
    }

private:
    // A xorshift generator: the state must not be zero, or every later value would be zero too.
    DWORD Next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    DWORD state_;
};

struct FuzzCase {
    const char* name;
    int columns;
    int rows;
    BOOL doubleByte;
    UINT scrollBack;
};

TEST(Faults, RandomBytesKeepTheTerminalSound)
{
    // Very small screens, a missing scroll-back and a width above the 132 tab-stop entries put the
    // limits under pressure.
    const FuzzCase cases[] = {
        { "10 x 4", 10, 4, FALSE, 20 },
        { "10 x 4 double-byte", 10, 4, TRUE, 20 },
        { "1 x 1", 1, 1, TRUE, 0 },
        { "0 x 0", 0, 0, FALSE, 5 },
        { "140 x 6", 140, 6, TRUE, 50 },
    };
    for (const FuzzCase& c : cases) {
        TERMINAL_OPTIONS options = CTermHarness::DefaultOptions();
        if (c.doubleByte)
            CTermHarness::UseShiftJis(&options);
        options.scrollBackLines = c.scrollBack;
        CTermHarness h;
        ASSERT_TRUE(h.Create(c.columns, c.rows, options));
        ByteSoup soup(0x9E3779B9u + (DWORD)c.columns);
        // The same terminal takes all 60 blocks, about 245,000 bytes, so odd states can build up;
        // checking after each block shows roughly where one went wrong.
        for (int round = 0; round < 60; round++) {
            h.Feed(soup.Make(4096));
            ExpectSound(h.term, c.columns, c.name);
            // Stops at the first broken rule instead of feeding a terminal that is already
            // inconsistent.
            if (HasFatalFailure())
                return;
        }
    }
}

}  // namespace
