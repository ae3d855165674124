/*
 * Feeds byte strings with escape sequences to a CTerminal and compares what comes out: fields such
 * as m_nScreenTop and m_lines.count, the text of rows, and pixels of the back buffer. CTermHarness
 * owns the window and the terminal, so Create must succeed before anything is fed. Numbered lines
 * serve as content, so the text of a row tells how far it has scrolled. Line indexes count from
 * the oldest kept line, while rows count from the screen top. The capture tests go through real
 * temporary files, and the bell test also through the registry of the current user.
 */
#include "platform/win32.h"
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "app/FileRoutines.h"
#include "terminal/BackBuffer.h"
#include "TermHarness.h"

namespace {

// No line end follows the last number, so the cursor stays on that line and no extra one begins:
// Lines(0, 3) gives "0\r\n1\r\n2". Tests that need the cursor on a fresh line add "\r\n"
// themselves.
std::string Lines(int first, int count)
{
    std::string text;
    for (int i = first; i < first + count; i++)
        text += (i > first ? "\r\n" : "") + std::to_string(i);
    return text;
}

// Rows and columns count from 0 here but from 1 in the escape sequence, so At(10, 0) gives
// ESC[11;1H.
std::string At(int row, int column)
{
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// The back buffer's pixels of one cell row, left part only.
std::vector<COLORREF> PixelRow(CTerminal* t, int row)
{
    // Eight cells are enough to tell the short numbers apart; a difference further right goes
    // unnoticed.
    std::vector<COLORREF> pixels;
    for (int y = row * t->m_cyCell; y < (row + 1) * t->m_cyCell; y++) {
        for (int x = 0; x < 8 * t->m_cxCell; x++)
            pixels.push_back(GetPixel(t->m_pBackBuffer->m_hDC, x, y));
    }
    return pixels;
}

// The expected count is the larger of the scroll-back limit and the rows: a limit of 10 with 24
// rows keeps 24, because the screen itself must always fit.
struct LimitCase {
    const char* name;
    UINT scrollBack;
    int rows;
    int kept;
};

TEST(Terminal, ScrollBackLimitCountsAllLines)
{
    const LimitCase cases[] = {
        { "limit above the rows", 100, 24, 100 },
        { "limit below the rows", 10, 24, 24 },
        { "no scroll-back", 0, 5, 5 },
    };
    for (const LimitCase& c : cases) {
        TERMINAL_OPTIONS options = CTermHarness::DefaultOptions();
        options.scrollBackLines = c.scrollBack;
        CTermHarness h;
        ASSERT_TRUE(h.Create(10, c.rows, options));
        // 30 blocks of 10 lines feed the numbers 0 to 299. Checking after each block shows that
        // the limit holds while the buffer fills, not just at the end.
        for (int block = 0; block < 30; block++) {
            h.Feed(Lines(block * 10, 10) + "\r\n");
            EXPECT_LE(h.term->m_lines.count, c.kept) << c.name;
        }
        EXPECT_EQ(h.term->m_lines.count, c.kept) << c.name;
        // The last "\r\n" leaves the cursor on an empty bottom row, so 299 stands one row above
        // it.
        EXPECT_EQ(h.Row(c.rows - 2), "299") << c.name;
        EXPECT_EQ(h.CursorRow(), c.rows - 1) << c.name;
        EXPECT_EQ(h.term->m_nScreenTop + c.rows, h.term->m_lines.count + 1) << c.name;
    }
}

TEST(Terminal, LineFeedsMoveTheScreenWithoutCreatingLines)
{
    CTermHarness h;
    ASSERT_TRUE(h.Create(20, 24, CTermHarness::DefaultOptions()));
    h.Feed("top" + std::string(30, '\n'));
    EXPECT_EQ(h.term->m_nScreenTop, 7);
    EXPECT_EQ(h.term->m_lines.count, 1);
    EXPECT_EQ(h.CursorRow(), 23);
    h.Feed("x");
    EXPECT_EQ(h.term->m_lines.count, 31);
    EXPECT_EQ(h.term->m_lines.data[1], nullptr);
}

// A fixed 80 x 25 layout in a window of 40 x 20 cells shows fewer rows than
// the screen has, so the cursor can stand just below the view.
struct FixedLayout : ::testing::Test {
    // A failed ASSERT here keeps the test body from running, so the tests can rely on a created
    // terminal and a valid vr.
    void SetUp() override
    {
        TERMINAL_OPTIONS options = CTermHarness::DefaultOptions();
        options.virtualScreen = TRUE;
        ASSERT_TRUE(h.Create(40, 20, options));
        // Whole rows that fit above the horizontal bar. With a bar 17 pixels high, 200 - 17 = 183
        // pixels hold 18 rows of 10.
        vr = h.term->m_cyClient / h.term->m_cyCell;
    }
    CTermHarness h;
    int vr = 0;
};

TEST_F(FixedLayout, GivesTheMinimumSizeAndRoomForBothBars)
{
    EXPECT_EQ(h.term->m_nColumns, 80);
    EXPECT_EQ(h.term->m_nRows, 25);
    EXPECT_EQ(h.term->m_cxClient, 40 * 6 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(h.term->m_cyClient, 20 * 10 - GetSystemMetrics(SM_CYHSCROLL));
    // The same window is laid out again: first with 132 columns, then without the fixed screen,
    // where the size follows the window (40 x 20) and no bar takes pixels from the 240.
    h.term->LayoutFromWindow(TRUE, TRUE);
    EXPECT_EQ(h.term->m_nColumns, 132);
    h.term->LayoutFromWindow(FALSE, FALSE);
    EXPECT_EQ(h.term->m_nColumns, 40);
    EXPECT_EQ(h.term->m_nRows, 20);
    EXPECT_EQ(h.term->m_cxClient, 240);
}

TEST_F(FixedLayout, CursorOneLineBelowTheViewScrollsThePixels)
{
    ASSERT_LT(vr, 25);
    // Fills exactly the visible rows, so the view has not moved when the pixels are saved.
    h.Feed(Lines(0, vr));
    std::vector<std::vector<COLORREF>> before;
    for (int r = 0; r < vr; r++)
        before.push_back(PixelRow(h.term, r));
    // Row vr is the first one hidden below the view. Writing there moves the view by one line, so
    // each row must now show what the row below it showed.
    h.Feed(At(vr, 0) + "X");
    EXPECT_EQ(h.term->m_nViewTop, 1);
    for (int r = 0; r + 1 < vr; r++)
        EXPECT_EQ(PixelRow(h.term, r), before[r + 1]) << r;
    EXPECT_NE(PixelRow(h.term, vr - 1), before[vr - 1]);
}

TEST_F(FixedLayout, ScrollModeHoldsTheView)
{
    h.term->EnterScrollMode();
    h.Feed(Lines(0, 24));
    EXPECT_EQ(h.term->m_nViewTop, 0);
    h.term->LeaveScrollMode();
    EXPECT_EQ(h.term->m_nViewTop, 0);
    h.Feed("x");
    EXPECT_EQ(h.term->m_nViewTop, 23 - (vr - 1));
}

TEST_F(FixedLayout, PanStopsAtTheScreenTopOutsideScrollMode)
{
    // 40 lines on 25 rows put the screen top at 15. The view follows the cursor to 40 - vr, which
    // is 22 when 18 rows are visible.
    h.Feed(Lines(0, 40));
    int screenTop = h.term->m_nScreenTop;
    ASSERT_EQ(screenTop, 15);
    ASSERT_GT(h.term->m_nViewTop, screenTop);
    // The result tells whether the view moved. Outside scroll mode, panning back down ends at the
    // screen top, not at the last line, and a further call returns FALSE.
    EXPECT_TRUE(h.term->PanView(1));
    EXPECT_LT(h.term->m_nViewTop, screenTop);
    EXPECT_TRUE(h.term->PanView(2));
    EXPECT_EQ(h.term->m_nViewTop, screenTop);
    EXPECT_FALSE(h.term->PanView(2));
    h.term->EnterScrollMode();
    EXPECT_TRUE(h.term->PanView(2));
    EXPECT_EQ(h.term->m_nViewTop, 40 - vr);
    // The last first column that still fills the width: with 37 visible columns it is 80 - 37 =
    // 43. Two steps reach it from 0, so the second one is cut short or lands exactly on it.
    int lastFirst = 80 - h.term->m_cxClient / h.term->m_cxCell;
    EXPECT_TRUE(h.term->PanView(4));
    EXPECT_TRUE(h.term->PanView(4));
    EXPECT_EQ(h.term->m_nFirstColumn, lastFirst);
    EXPECT_FALSE(h.term->PanView(4));
    EXPECT_TRUE(h.term->PanView(3));
    EXPECT_TRUE(h.term->PanView(3));
    EXPECT_EQ(h.term->m_nFirstColumn, 0);
    EXPECT_FALSE(h.term->PanView(3));
}

// From and to are view tops. With 40 lines and 10 rows the largest is 30 and a page is 10 lines,
// so page down from 25 gives 30, not 35. An unknown action leaves the view where it is.
struct StepCase {
    const char* name;
    int from;
    int action;
    int to;
};

TEST(Terminal, ScrollViewStepClampsToTheLines)
{
    // 40 lines, 10 visible rows.
    const StepCase cases[] = {
        { "line up", 5, 1, 4 },
        { "line up at the top", 0, 1, 0 },
        { "line down", 5, 2, 6 },
        { "line down at the end", 30, 2, 30 },
        { "page up", 15, 3, 5 },
        { "page up near the top", 4, 3, 0 },
        { "page down", 5, 4, 15 },
        { "page down near the end", 25, 4, 30 },
        { "top", 17, 5, 0 },
        { "bottom", 3, 6, 30 },
        { "unknown action", 3, 9, 3 },
    };
    for (const StepCase& c : cases) {
        CTermHarness h;
        ASSERT_TRUE(h.Create(10, 10, CTermHarness::DefaultOptions()));
        h.Feed(Lines(0, 40));
        ASSERT_EQ(h.term->m_lines.count, 40);
        h.term->EnterScrollMode();
        // A column of -1 means that the line argument counts; it sets the starting position of the
        // case.
        h.term->ScrollViewTo(h.owner, -1, c.from);
        h.term->ScrollViewStep(h.owner, c.action);
        EXPECT_EQ(h.term->m_nViewTop, c.to) << c.name;
    }
}

TEST(Terminal, ScrollViewToMovesPixelsOrRedraws)
{
    CTermHarness h;
    ASSERT_TRUE(h.Create(10, 10, CTermHarness::DefaultOptions()));
    h.Feed(Lines(0, 40));
    h.term->EnterScrollMode();
    h.term->ScrollViewTo(h.owner, -1, 20);
    std::vector<COLORREF> row2 = PixelRow(h.term, 2);
    h.term->ScrollViewTo(h.owner, -1, 18);     // two lines back: row 2 moves to row 4
    EXPECT_EQ(PixelRow(h.term, 4), row2);
    // A jump of 18 lines is more than the 10 visible rows, so no row of the old picture can be
    // reused.
    h.term->ScrollViewTo(h.owner, -1, 0);
    EXPECT_EQ(h.term->m_nViewTop, 0);
    h.term->ScrollViewTo(h.owner, 3, 5);       // a column change ignores the line
    EXPECT_EQ(h.term->m_nFirstColumn, 3);
    EXPECT_EQ(h.term->m_nViewTop, 0);
}

TEST(Terminal, BottomMarginWithoutTopMarginFeedsTheScrollBack)
{
    CTermHarness h;
    ASSERT_TRUE(h.Create(10, 24, CTermHarness::DefaultOptions()));
    h.Feed(Lines(0, 24));
    std::vector<COLORREF> row15 = PixelRow(h.term, 15);
    // A top margin of 0 counts as none, and 11 counts from 1, so the region is rows 0 to 10. The
    // line feed on its last row pushes "0" into the scroll-back, which is why the screen top rises
    // to 1, while row 11 and those below must stay in place.
    h.Feed("\x1b[0;11r" + At(10, 0) + "\n");
    EXPECT_EQ(h.term->m_nScreenTop, 1);
    EXPECT_EQ(h.Row(0), "1");
    EXPECT_EQ(h.Row(9), "10");
    EXPECT_EQ(h.Row(10), "");
    EXPECT_EQ(h.Row(11), "11");
    EXPECT_EQ(h.Row(23), "23");
    EXPECT_EQ(h.CursorRow(), 10);
    // The rows under the region keep their pixels too.
    EXPECT_EQ(PixelRow(h.term, 15), row15);
}

TEST(Terminal, SoftResetKeepsScreenAndTabStops)
{
    CTermHarness h;
    ASSERT_TRUE(h.Create(20, 5, CTermHarness::DefaultOptions()));
    // Sets a tab stop at column 5, margins, red text, a saved cursor and origin mode. The literal
    // is split before the 7 because a hex escape takes in all hex digits that follow it.
    h.Feed("ab\r\ncd" + At(0, 5) + "\x1bH\x1b[2;4r\x1b[31m\x1b[3;3H\x1b" "7\x1b[?6h");
    h.term->SoftReset();
    EXPECT_EQ(h.Row(0), "ab");
    EXPECT_EQ(h.Row(1), "cd");
    EXPECT_EQ(h.term->m_nTopMargin, -1);
    EXPECT_FALSE(h.term->m_bOriginMode);
    EXPECT_EQ(h.term->m_nSavedRow, -1);
    EXPECT_EQ(h.CursorRow(), 1);
    EXPECT_EQ(h.CursorColumn(), 0);
    // The tab reaches column 5 only if the stop set before the reset survived. Attribute 0 shows
    // that red did not.
    h.Feed("\r\tX");
    EXPECT_EQ(h.Row(1), "cd   X");
    EXPECT_EQ(h.Attr(1, 5), 0u);
}

TEST(Terminal, ApplySettingsResetsEverything)
{
    CTermHarness h;
    ASSERT_TRUE(h.Create(20, 5, CTermHarness::DefaultOptions()));
    // The text ends inside an unfinished escape sequence, so the parser is not in its ground state
    // when the settings are applied.
    h.Feed("ab\r\ncd\x1b[4h\x1b[?1000h\x1b(0\x1b[");
    TERMINAL_OPTIONS options = CTermHarness::DefaultOptions();
    options.autoWrap = TRUE;
    h.term->ApplySettings(&options);
    EXPECT_EQ(h.term->m_lines.count, 0);
    EXPECT_EQ(h.term->m_pfnByteHandler, &CTerminal::HandleGroundByte);
    EXPECT_FALSE(h.term->m_bInsertMode);
    EXPECT_FALSE(h.term->m_nMouseMode);
    EXPECT_EQ(h.term->m_attr, 0u);
    EXPECT_EQ(h.CursorRow(), 0);
    // 21 letters on 20 columns: with the new autoWrap option the last one, "u", wraps to the
    // second row.
    h.Feed("abcdefghijklmnopqrstu");
    EXPECT_EQ(h.Row(1), "u");
}

TEST(Terminal, ClearScreenStartsANewScreen)
{
    CTermHarness h;
    ASSERT_TRUE(h.Create(20, 5, CTermHarness::DefaultOptions()));
    h.Feed("ab\r\ncd\r\nef");
    h.term->ClearScreen();
    EXPECT_EQ(h.term->m_nScreenTop, 3);
    EXPECT_EQ(h.term->m_nCursorLine, 3);
    EXPECT_EQ(h.CursorColumn(), 0);
    h.Feed("X");
    EXPECT_EQ(h.Row(0), "X");
}

TEST(Terminal, ResizeToClientKeepsColumnsAndRows)
{
    CTermHarness h;
    ASSERT_TRUE(h.Create(20, 5, CTermHarness::DefaultOptions()));
    h.Feed("abc");
    // Smaller than the 20 x 5 cells need, which is 120 x 50 pixels at 6 x 10. The terminal size
    // must not follow; the back buffer must.
    SetWindowPos(h.owner, NULL, 0, 0, 90, 40, SWP_NOZORDER | SWP_NOACTIVATE);
    h.term->ResizeToClient();
    EXPECT_EQ(h.term->m_cxClient, 90);
    EXPECT_EQ(h.term->m_cyClient, 40);
    EXPECT_EQ(h.term->m_nColumns, 20);
    EXPECT_EQ(h.term->m_nRows, 5);
    ASSERT_NE(h.term->m_pBackBuffer, nullptr);
    EXPECT_NE(h.term->m_pBackBuffer->m_hDC, (HDC)NULL);
    EXPECT_EQ(h.term->m_pBackBuffer->m_header.biWidth, 90);
}

// Swallows its bytes, so text that shows on the screen while it is installed cannot have come
// through it.
void TransferHandler(CTerminal*, BYTE) {}

TEST(Terminal, FeedRunsThroughTheParserAndLeavesATransferAlone)
{
    CTermHarness h;
    ASSERT_TRUE(h.Create(20, 5, CTermHarness::DefaultOptions()));
    h.term->FeedString(h.owner, "\x1b[1mA\x1b[0mB");
    EXPECT_EQ(h.Row(0), "AB");
    EXPECT_EQ(h.Attr(0, 0), ATTR_BOLD);
    h.term->m_pfnByteHandler = TransferHandler;
    // The "C" must appear although the installed handler ignores everything: FeedString parses the
    // text itself and leaves the handler as it was.
    h.term->FeedString(h.owner, "\x1b[2;1HC");
    EXPECT_EQ(h.Row(1), "C");
    EXPECT_EQ(h.term->m_pfnByteHandler, &TransferHandler);
}

// Reads at most 512 bytes, enough for the short captures here. The open fails while a writer still
// holds the file, so the capture has to be closed first.
std::string ReadFileText(const WCHAR* path)
{
    HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    char buffer[512];
    DWORD got = 0;
    if (f == INVALID_HANDLE_VALUE)
        return "(none)";
    ReadFile(f, buffer, sizeof(buffer), &got, NULL);
    CloseHandle(f);
    return std::string(buffer, got);
}

TEST(Terminal, CaptureWritesLinesAsTheCursorLeavesThem)
{
    WCHAR folder[MAX_PATH];
    WCHAR path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"cap", 0, path);
    CTermHarness h;
    ASSERT_TRUE(h.Create(10, 5, CTermHarness::DefaultOptions()));
    h.term->m_hCapture = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(h.term->m_hCapture, INVALID_HANDLE_VALUE);
    // Blanks at the end of "one" are dropped when the cursor leaves the line, and the 12
    // characters wrap after 10 into two lines. "last" is still the cursor's line, so CloseCapture
    // writes it, with its blanks.
    h.Feed("one   \r\n\r\n\x1b[?7h0123456789ab\r\nlast   ");
    h.term->CloseCapture();
    EXPECT_EQ(h.term->m_hCapture, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadFileText(path), "one\r\n\r\n0123456789\r\nab\r\nlast   \r\n");
    DeleteFileW(path);
}

TEST(Terminal, FailedCaptureWriteEndsTheCapture)
{
    CTermHarness h;
    ASSERT_TRUE(h.Create(10, 5, CTermHarness::DefaultOptions()));
    WCHAR folder[MAX_PATH];
    WCHAR path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // A unique number of 0 makes the call create the file, which OPEN_EXISTING below depends on.
    GetTempFileNameW(folder, L"cap", 0, path);
    // A handle opened for reading only: every write fails.
    h.term->m_hCapture = CreateFileW(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(h.term->m_hCapture, INVALID_HANDLE_VALUE);
    // The line end makes the cursor leave the line, which triggers the write that fails. The
    // handle must then be closed and reset, or later lines would go on trying.
    h.Feed("x\r\n");
    EXPECT_EQ(h.term->m_hCapture, INVALID_HANDLE_VALUE);
    DeleteFileW(path);
}

struct BellCase {
    const char* name;
    const WCHAR* value;     // NULL: no registry value
    BOOL createFile;
    BOOL expectPath;
};

TEST(Terminal, BellPathNeedsTheValueAndTheFile)
{
    const BellCase cases[] = {
        { "value and file", L"vexaro_test_bell", TRUE, TRUE },
        { "no file", L"vexaro_test_bell", FALSE, FALSE },
        { "empty value", L"", TRUE, FALSE },
        { "no value", NULL, TRUE, FALSE },
    };
    WCHAR wav[MAX_PATH];
    // Returns the position after the folder, where the file name is appended in place.
    WCHAR* end = GetAppFolder(wav);
    ASSERT_NE(end, nullptr);
    lstrcpyW(end, L"vexaro_test_bell.wav");
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Brimel Networks\\Vexaro", 0, NULL, 0,
                              KEY_ALL_ACCESS, NULL, &key, NULL), ERROR_SUCCESS);
    for (const BellCase& c : cases) {
        // The size is in bytes and includes the terminator, so the empty value is stored with 2
        // bytes and differs from no value at all.
        if (c.value)
            RegSetValueExW(key, L"SystemBeepName", 0, REG_SZ, (const BYTE*)c.value,
                           (lstrlenW(c.value) + 1) * sizeof(WCHAR));
        else
            RegDeleteValueW(key, L"SystemBeepName");
        // An empty file will do, since the path depends on the file being there and not on its
        // content.
        if (c.createFile)
            CloseHandle(CreateFileW(wav, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));
        else
            DeleteFileW(wav);
        // Created after the registry and the file are set up, because the path is already expected
        // once Create returns.
        CTermHarness h;
        ASSERT_TRUE(h.Create(10, 5, CTermHarness::DefaultOptions()));
        EXPECT_EQ(lstrcmpW(h.term->m_strBellPath, c.expectPath ? wav : L""), 0) << c.name;
    }
    RegDeleteValueW(key, L"SystemBeepName");
    RegCloseKey(key);
    DeleteFileW(wav);
}

}  // namespace
