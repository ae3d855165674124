/*
 * Checks the shell's layout on the real screen: a strip along the top, one bar height kept free at
 * the bottom and the work area between them. The fixture measures screen and bar and opens a
 * recording dialog; the tests then hide or show the strip, or have dialogs sized, and compare
 * rectangles and logged messages. The strip's state outlives a single call, so it is shown again
 * after each use, while a window to pass still exists. The last tests also need the foreground,
 * pointer input or a fixed screen size and dpi.
 */
#include "platform/win32.h"
#include "gtest_wrap.h"
#include "recording_window.h"
#include "ui_test.h"
#include "platform/shell/Screen.h"
#include "platform/shell/Shell.h"
#include "shell_test_res.h"

namespace {

static const WCHAR kStripClass[] = L"VexaroShellNavStrip";

RECT WindowRect(HWND hwnd)
{
    RECT rect = {};
    GetWindowRect(hwnd, &rect);
    return rect;
}

void ExpectRect(const RECT& expected, const RECT& actual, const char* what)
{
    EXPECT_EQ(expected.left, actual.left) << what;
    EXPECT_EQ(expected.top, actual.top) << what;
    EXPECT_EQ(expected.right, actual.right) << what;
    EXPECT_EQ(expected.bottom, actual.bottom) << what;
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageLog::Clear();
        screen = { GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
        bar = GetShellBarHeight();
        dialog = NewDialog();
        // A fatal failure in SetUp skips the test body, but TearDown still runs, then with a NULL
        // dialog.
        ASSERT_TRUE(dialog);
    }

    void TearDown() override
    {
        // Comes before DestroyWindow because the call needs a window. A strip left hidden would
        // move the top of the next test's work area from the bar height to 0.
        SHFullScreen(dialog, SHFS_SHOWTASKBAR);
        SimulateScreenSize(0, 0);
        DestroyWindow(dialog);
    }

    HWND NewDialog()
    {
        HWND hwnd = CreateRecordingDialog(IDD_TEST_PORTRAIT);
        // SW_SHOWNA shows the dialog without activating it, so a test that needs it in the
        // foreground must ask for that itself.
        if (hwnd)
            ShowWindow(hwnd, SW_SHOWNA);
        return hwnd;
    }

    BOOL InitDialog(HWND hwnd, DWORD flags)
    {
        SHINITDLGINFO info = { SHIDIM_FLAGS, hwnd, flags };
        return SHInitDialog(&info);
    }

    RECT Rect(int left, int top, int right, int bottom)
    {
        RECT rect = { left, top, right, bottom };
        return rect;
    }

    SIZE screen;
    int bar = 0;
    HWND dialog = NULL;
};

TEST_F(ScreenTest, BarsAre26PixelsAt96Dpi)
{
    EXPECT_EQ(26, bar);
    SIZE size = GetScreenSize();
    EXPECT_EQ(screen.cx, size.cx);
    EXPECT_EQ(screen.cy, size.cy);
}

TEST_F(ScreenTest, FullScreenHidesTheStripAndGivesItsRowsToTheWorkArea)
{
    struct Case {
        bool startHidden;
        DWORD flags;
        // Only the two task bar flags change this; the button and icon flags leave the strip as it
        // was.
        bool stripShown;
    } cases[] = {
        { false, SHFS_HIDETASKBAR, false },
        { false, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON, false },
        { false, SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON, true },
        { true, SHFS_SHOWSIPBUTTON, false },
        { true, SHFS_SHOWTASKBAR, true },
        { true, SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON | SHFS_SHOWSTARTICON, true },
    };
    for (const Case& c : cases) {
        // Puts the strip into a known state first, so that the flags under test are seen either to
        // change it or to leave it alone.
        SHFullScreen(dialog, c.startHidden ? SHFS_HIDETASKBAR : SHFS_SHOWTASKBAR);
        EXPECT_TRUE(SHFullScreen(dialog, c.flags)) << c.flags;
        RECT area;
        GetShellWorkArea(&area);
        // The bottom bar stays reserved in every case and only the top moves. On a 480 x 640
        // screen with 52-pixel bars the area runs from 52 to 588 with the strip and from 0 to 588
        // without it.
        ExpectRect(Rect(0, c.stripShown ? bar : 0, screen.cx, screen.cy - bar), area, "work area");
        HWND strip = FindThreadWindow(kStripClass);
        ASSERT_TRUE(strip);
        EXPECT_EQ(c.stripShown, IsWindowVisible(strip) != FALSE) << c.flags;
    }
}

TEST_F(ScreenTest, TheStripIsATopmostRowThatNeverActivates)
{
    SHFullScreen(dialog, SHFS_SHOWTASKBAR);
    HWND strip = FindThreadWindow(kStripClass);
    ASSERT_TRUE(strip);
    ExpectRect(Rect(0, 0, screen.cx, bar), WindowRect(strip), "strip");
    LONG exStyle = GetWindowLongW(strip, GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    EXPECT_TRUE(exStyle & WS_EX_NOACTIVATE);
    // Sends the question Windows asks before a click activates a window. MA_NOACTIVATE leaves the
    // active window alone but still lets the click through to the strip.
    EXPECT_EQ(MA_NOACTIVATE, SendMessageW(strip, WM_MOUSEACTIVATE, 0,
                                          MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)));
}

TEST_F(ScreenTest, FullScreenNeedsAWindow)
{
    EXPECT_FALSE(SHFullScreen(NULL, SHFS_HIDETASKBAR));
    RECT area;
    GetShellWorkArea(&area);
    // The refused call must not have hidden the strip, so the work area still starts below it.
    EXPECT_EQ(bar, area.top);
}

TEST_F(ScreenTest, InitDialogSizesTheDialogToTheWorkArea)
{
    struct Case {
        const char* what;
        DWORD flags;
        bool stripHidden;
        bool sized;
        // Without a menu bar the dialog also gets the bottom row, so it ends at screen.cy instead
        // of screen.cy - bar.
        bool toScreenBottom;
    } cases[] = {
        { "full screen", SHIDIF_SIZEDLGFULLSCREEN, false, true, false },
        { "for the input panel", SHIDIF_SIZEDLG, false, true, false },
        { "strip hidden", SHIDIF_SIZEDLGFULLSCREEN, true, true, false },
        { "no menu bar", SHIDIF_FULLSCREENNOMENUBAR, false, true, true },
        { "sizing and cancel", SHIDIF_SIZEDLG | SHIDIF_CANCELBUTTON, false, true, false },
        { "button only", SHIDIF_DONEBUTTON, false, false, false },
    };
    for (const Case& c : cases) {
        HWND hwnd = NewDialog();
        ASSERT_TRUE(hwnd);
        SHFullScreen(hwnd, c.stripHidden ? SHFS_HIDETASKBAR : SHFS_SHOWTASKBAR);
        RECT before = WindowRect(hwnd);
        // Creating and showing the dialog may already have logged sizes, so only an increase over
        // this count is evidence of sizing.
        int sizes = MessageLog::Count(WM_SIZE, hwnd);
        EXPECT_TRUE(InitDialog(hwnd, c.flags)) << c.what;
        int top = c.stripHidden ? 0 : bar;
        int bottom = c.toScreenBottom ? screen.cy : screen.cy - bar;
        ExpectRect(c.sized ? Rect(0, top, screen.cx, bottom) : before, WindowRect(hwnd), c.what);
        EXPECT_EQ(c.sized, MessageLog::Count(WM_SIZE, hwnd) > sizes) << c.what;
        SHFullScreen(hwnd, SHFS_SHOWTASKBAR);
        DestroyWindow(hwnd);
    }
}

TEST_F(ScreenTest, InitDialogAndDoneButtonRefuseBadArguments)
{
    EXPECT_FALSE(SHInitDialog(NULL));
    // After DestroyWindow the handle is not NULL but names no window, which is a different case
    // from the NULL argument above.
    HWND gone = NewDialog();
    DestroyWindow(gone);
    EXPECT_FALSE(InitDialog(gone, SHIDIF_SIZEDLGFULLSCREEN));
    EXPECT_FALSE(SHDoneButton(gone, SHDB_SHOW));
    EXPECT_FALSE(SHDoneButton(dialog, 3));
    EXPECT_FALSE(SHSetNavBarText(gone, L"x"));
    EXPECT_TRUE(SHSetNavBarText(dialog, L"Title"));
    EXPECT_TRUE(SHSetNavBarText(dialog, NULL));
}

// Closes the box the shell shows, keeping what it said.
static WCHAR g_boxText[256];
static WCHAR g_boxCaption[64];

// Runs from the box's own message loop, because SHShowOutOfMemory does not return until the box is
// closed. While no box exists yet it returns with the timer still running, so the next tick tries
// again.
static void CALLBACK CloseMessageBox(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND box = FindThreadWindow(L"#32770");
    if (!box)
        return;
    KillTimer(NULL, timer);
    GetDlgItemTextW(box, 0xFFFF, g_boxText, ARRAYSIZE(g_boxText));
    GetWindowTextW(box, g_boxCaption, ARRAYSIZE(g_boxCaption));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// The box takes the foreground.
TEST_F(ScreenTest, ForegroundOutOfMemoryBoxIsShownAndReturnsWhenClosed)
{
    // Emptied first, so that text from an earlier run cannot satisfy the checks.
    g_boxText[0] = g_boxCaption[0] = 0;
    SetTimer(NULL, 0, 100, CloseMessageBox);
    SHShowOutOfMemory(dialog, 0);
    EXPECT_GT(lstrlenW(g_boxText), 0);
    EXPECT_EQ(0, lstrcmpW(L"Out of Memory", g_boxCaption));
}

// With pointer input: the strip's button closes the foreground dialog.

TEST_F(ScreenTest, PointerStripButtonSendsOkOrCancelToTheForegroundDialog)
{
    struct Case {
        const char* what;
        DWORD initFlags;
        DWORD doneState;
        // 0 means that the click must not produce any command.
        WORD command;
    } cases[] = {
        { "done button", SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN, 0, IDOK },
        { "cancel button", SHIDIF_CANCELBUTTON | SHIDIF_SIZEDLGFULLSCREEN, 0, IDCANCEL },
        { "changed to cancel", SHIDIF_DONEBUTTON, SHDB_SHOWCANCEL, IDCANCEL },
        { "hidden", SHIDIF_DONEBUTTON, SHDB_HIDE, 0 },
    };
    // The middle of a bar-sized square at the right end of the strip: with a width of 480 and a
    // bar of 52 this is (454, 26).
    POINT button = { screen.cx - bar / 2, bar / 2 };
    for (const Case& c : cases) {
        HWND hwnd = NewDialog();
        ASSERT_TRUE(InitDialog(hwnd, c.initFlags));
        if (c.doneState)
            SHDoneButton(hwnd, c.doneState);
        SetForegroundWindow(hwnd);
        PumpFor(300);
        // Cleared only after the pump has settled the dialog, so a WM_COMMAND counted below comes
        // after the click.
        MessageLog::Clear();
        ASSERT_TRUE(ClickAt(button)) << c.what;
        // An expected command ends the wait early, so its limit can be generous. An unwanted one
        // can only be ruled out by waiting the full 700 ms.
        bool arrived = PumpUntil([&] { return MessageLog::Count(WM_COMMAND, hwnd) > 0; },
                                 c.command ? 5000 : 700);
        EXPECT_EQ(c.command != 0, arrived) << c.what;
        if (arrived) {
            EXPECT_EQ(c.command, LOWORD(MessageLog::Last(WM_COMMAND, hwnd)->wParam)) << c.what;
        }
        // The strip took the click without taking the foreground from the dialog.
        EXPECT_EQ(hwnd, GetForegroundWindow()) << c.what;
        DestroyWindow(hwnd);
    }
}

// On a 480 x 640 screen at 192 dpi.

TEST_F(ScreenTest, HiDpiBarsAreTwiceAsHigh)
{
    HDC dc = GetDC(NULL);
    // The fixed numbers below hold only for this screen, so any other setup stops the test here.
    ASSERT_EQ(192, GetDeviceCaps(dc, LOGPIXELSY));
    ReleaseDC(NULL, dc);
    ASSERT_EQ(480, screen.cx);
    ASSERT_EQ(640, screen.cy);
    EXPECT_EQ(52, bar);

    SHMENUBARINFO info = { sizeof info, dialog, SHCMBF_HMENU, IDM_TEST_BAR,
                           GetModuleHandleW(NULL) };
    ASSERT_TRUE(SHCreateMenuBar(&info));
    // The bar takes the last 52 rows: 640 - 52 = 588. The dialog then fills rows 52 to 588,
    // between strip and bar.
    ExpectRect(Rect(0, 588, 480, 640), WindowRect(info.hwndMB), "menu bar");
    ASSERT_TRUE(InitDialog(dialog, SHIDIF_SIZEDLGFULLSCREEN));
    ExpectRect(Rect(0, 52, 480, 588), WindowRect(dialog), "dialog");
    ExpectRect(Rect(0, 0, 480, 52), WindowRect(FindThreadWindow(kStripClass)), "strip");
}

}  // namespace
