// The program as a process: it starts, stays one instance and ends when
// its window closes.
#include "platform/win32.h"
#include "gtest_wrap.h"
#include "ui_test.h"
#include "MainWindowProgram.h"
#include "MainWindowTestSupport.h"
#include "resources/resource.h"

namespace {

class MainWindowProcessTest : public ::testing::Test {
protected:
    void SetUp() override { ResetMainWindowRegistry(); }
    void TearDown() override { ResetMainWindowRegistry(); }
};

// The window between the navigation bar and the menu bar, each bar as tall
// as given; the screen is left in the png.
void ExpectStartOnTheWorkArea(int bar, const char* screenshot)
{
    CProgram program;
    ASSERT_TRUE(program.Start()) << GetLastError();
    HWND window = WaitForMainWindow();
    ASSERT_TRUE(window);
    // A fresh process's window reaches the X screen a moment after it shows.
    PumpFor(3000);
    RECT rc;
    GetWindowRect(window, &rc);
    EXPECT_EQ(0, rc.left);
    EXPECT_EQ(bar, rc.top);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), rc.right);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN) - bar, rc.bottom);
    WCHAR title[32];
    GetWindowTextW(window, title, 32);
    EXPECT_EQ(0, lstrcmpW(L"Vexaro", title));
    EXPECT_TRUE(TakeScreenshot(screenshot));
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.HasEnded(kProgramExitMs));
}

TEST_F(MainWindowProcessTest, StartsWithItsWindowOnTheWorkAreaAndTakesAScreenshot)
{
    ExpectStartOnTheWorkArea(26, VEXARO_SCREENSHOT);
}

TEST_F(MainWindowProcessTest, HiDpiStartsBetweenTallerBars)
{
    ExpectStartOnTheWorkArea(52, VEXARO_SCREENSHOT_HIDPI);
}

// The second start brings the first to the front and ends.
TEST_F(MainWindowProcessTest, ASecondStartLeavesOneInstance)
{
    CProgram first, second;
    ASSERT_TRUE(first.Start());
    HWND window = WaitForMainWindow();
    ASSERT_TRUE(window);
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));

    ASSERT_TRUE(second.Start());
    EXPECT_TRUE(second.HasEnded(kProgramStartMs));
    EXPECT_EQ(1, CountMainWindows(NULL));
    EXPECT_FALSE(IsIconic(window));
    EXPECT_TRUE(IsWindow(window));

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(first.HasEnded(kProgramExitMs));
}

// However it is closed, the program ends with nothing left running.
TEST_F(MainWindowProcessTest, ClosingTheWindowEndsTheProcess)
{
    enum Way { CLOSE_MESSAGE, OK_COMMAND, EXIT_COMMAND, NAVIGATION_X };
    const Way ways[] = {CLOSE_MESSAGE, OK_COMMAND, EXIT_COMMAND, NAVIGATION_X};
    for (Way way : ways) {
        CProgram program;
        ASSERT_TRUE(program.Start());
        HWND window = WaitForMainWindow();
        ASSERT_TRUE(window) << way;
        switch (way) {
        case CLOSE_MESSAGE:
            PostMessageW(window, WM_CLOSE, 0, 0);
            break;
        case OK_COMMAND:
            PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
            break;
        case EXIT_COMMAND:
            PostMessageW(window, WM_COMMAND, MAKEWPARAM(ID_TOOLS_EXIT, 0), 0);
            break;
        case NAVIGATION_X: {
            PumpFor(1000);
            POINT x = {GetSystemMetrics(SM_CXSCREEN) - 13, 13};
            EXPECT_TRUE(ClickAt(x));
            break;
        }
        }
        EXPECT_TRUE(program.HasEnded(kProgramExitMs)) << way;
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(program.m_pi.hProcess, &code);
        EXPECT_NE(STILL_ACTIVE, code) << way;
    }
}

} // namespace
