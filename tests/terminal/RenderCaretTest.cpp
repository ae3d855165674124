/*
 * Checks where the terminal puts the system caret and the input method windows, and when it shows
 * no caret. Each test starts with a popup window active and the cursor on a known cell, asks the
 * terminal for a caret, then reads back what Windows reports for the thread. The pixel values
 * expected follow from cells 6 wide and 10 high.
 */
#include "platform/win32.h"
#include <imm.h>
#include "RenderTerminalFixture.h"

namespace {

// A second window to be the active one; the terminal's owner stays inactive.
class RenderCaretTest : public RenderTerminalTest
{
protected:
    void SetUp() override
    {
        Open(RenderOptions(1));
        m_view = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 240, 100,
                                 NULL, NULL, NULL, NULL);
        ASSERT_NE(m_view, nullptr);
        SetActiveWindow(m_view);
        ASSERT_EQ(GetActiveWindow(), m_view);
        Feed("\x1b[3;5H");      // row 2, column 4
    }
    void TearDown() override
    {
        DestroyWindow(m_view);
        RenderTerminalTest::TearDown();
    }
    // Returns the window owning this thread's caret, or null when there is none; the rectangle is
    // in that window's client coordinates. GetGUIThreadInfo fails unless cbSize is set first.
    HWND CaretWindow(RECT* rect)
    {
        GUITHREADINFO info = {};
        info.cbSize = sizeof(info);
        GetGUIThreadInfo(GetCurrentThreadId(), &info);
        *rect = info.rcCaret;
        return info.hwndCaret;
    }
    HWND m_view;
};

TEST_F(RenderCaretTest, CaretAndInputWindowsSitOnTheCursorCell)
{
    m_term->CreateCursorCaret(m_view);
    RECT caret;
    ASSERT_EQ(CaretWindow(&caret), m_view);
    // Zero-based column 4 times 6 gives 24, and row 2 times 10 gives 20.
    EXPECT_EQ(caret.left, 24);
    EXPECT_EQ(caret.top, 20);
    EXPECT_EQ(caret.right - caret.left, 6);
    EXPECT_EQ(caret.bottom - caret.top, 10);

    HIMC imc = ImmGetContext(m_view);
    ASSERT_NE(imc, nullptr);
    COMPOSITIONFORM composition = {};
    ASSERT_TRUE(ImmGetCompositionWindow(imc, &composition));
    EXPECT_EQ(composition.dwStyle, (DWORD)CFS_POINT);
    EXPECT_EQ(composition.ptCurrentPos.x, 24);
    EXPECT_EQ(composition.ptCurrentPos.y, 20);
    CANDIDATEFORM candidate = {};
    ASSERT_TRUE(ImmGetCandidateWindow(imc, 0, &candidate));
    EXPECT_EQ(candidate.dwStyle, (DWORD)CFS_CANDIDATEPOS);
    EXPECT_EQ(candidate.ptCurrentPos.x, 24);
    EXPECT_EQ(candidate.ptCurrentPos.y, 20);
    ImmReleaseContext(m_view, imc);

    m_term->DestroyCursorCaret(m_view);
    EXPECT_EQ(CaretWindow(&caret), nullptr);
}

TEST_F(RenderCaretTest, CaretStaysOnTheLastCellAtAPendingWrap)
{
    // Column 999 is clamped to the last one; printing z there leaves the cursor column equal to
    // m_nColumns, one past the last cell.
    Feed("\x1b[3;999Hz");
    ASSERT_EQ(m_term->m_nCursorColumn, m_term->m_nColumns);
    m_term->CreateCursorCaret(m_view);
    RECT caret;
    ASSERT_EQ(CaretWindow(&caret), m_view);
    EXPECT_EQ(caret.left, (m_term->m_nColumns - 1) * 6);
    EXPECT_EQ(caret.top, 20);
    m_term->DestroyCursorCaret(m_view);
}

TEST_F(RenderCaretTest, NoCaretInScrollModeOrForAnInactiveWindow)
{
    RECT caret;
    m_term->EnterScrollMode();
    m_term->CreateCursorCaret(m_view);
    EXPECT_EQ(CaretWindow(&caret), nullptr);
    m_term->LeaveScrollMode();

    // Scroll mode is off again, so only the owner's inactivity can keep the caret away here.
    m_term->CreateCursorCaret(m_owner);
    EXPECT_EQ(CaretWindow(&caret), nullptr);
}

}  // namespace
