// The program as a process: it starts, stays one instance and ends when
// its window closes.
#include "platform/win32.h"
#include "gtest_wrap.h"
#include "ui_test.h"
#include "MainWindowTestSupport.h"
#include "resources/resource.h"

namespace {

const DWORD kStartMs = 20000;
const DWORD kExitMs = 5000;

class CProgram {
public:
    CProgram() { ZeroMemory(&m_pi, sizeof m_pi); }

    ~CProgram()
    {
        if (m_pi.hProcess && WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(m_pi.hProcess, 1);
        if (m_pi.hProcess) {
            CloseHandle(m_pi.hProcess);
            CloseHandle(m_pi.hThread);
        }
    }

    BOOL Start()
    {
        WCHAR path[MAX_PATH] = L"Z:";
        MultiByteToWideChar(CP_UTF8, 0, VEXARO_PROGRAM, -1, path + 2, MAX_PATH - 2);
        for (WCHAR* p = path; *p; p++) {
            if (*p == '/')
                *p = '\\';
        }
        WCHAR line[MAX_PATH + 2];
        wsprintfW(line, L"\"%s\"", path);
        STARTUPINFOW si = {sizeof si};
        return CreateProcessW(path, line, NULL, NULL, FALSE, 0, NULL, NULL, &si, &m_pi);
    }

    BOOL HasEnded(DWORD ms) { return WaitForSingleObject(m_pi.hProcess, ms) == WAIT_OBJECT_0; }

    PROCESS_INFORMATION m_pi;
};

// The main windows of every running instance.
int CountMainWindows(HWND* found)
{
    struct Count {
        int n;
        HWND last;
        static BOOL CALLBACK Visit(HWND hwnd, LPARAM context)
        {
            WCHAR name[64];
            Count* c = (Count*)context;
            if (GetClassNameW(hwnd, name, 64) && lstrcmpW(name, VEXARO_MAIN_WINDOW_CLASS) == 0) {
                c->n++;
                c->last = hwnd;
            }
            return TRUE;
        }
    } count = {0, NULL};
    EnumWindows(Count::Visit, (LPARAM)&count);
    if (found)
        *found = count.last;
    return count.n;
}

HWND WaitForMainWindow()
{
    HWND window = NULL;
    PumpUntil([&] { return CountMainWindows(&window) > 0 && IsWindowVisible(window); }, kStartMs);
    return window;
}

class MainWindowProcessTest : public ::testing::Test {
protected:
    void SetUp() override { ResetMainWindowRegistry(); }
    void TearDown() override { ResetMainWindowRegistry(); }
};

TEST_F(MainWindowProcessTest, StartsWithItsWindowOnTheWorkAreaAndTakesAScreenshot)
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
    EXPECT_EQ(26, rc.top);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), rc.right);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN) - 26, rc.bottom);
    WCHAR title[32];
    GetWindowTextW(window, title, 32);
    EXPECT_EQ(0, lstrcmpW(L"Vexaro", title));
    EXPECT_TRUE(RunHost("import", "-window root " VEXARO_SCREENSHOT, true));
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.HasEnded(kExitMs));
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
    EXPECT_TRUE(second.HasEnded(kStartMs));
    EXPECT_EQ(1, CountMainWindows(NULL));
    EXPECT_FALSE(IsIconic(window));
    EXPECT_TRUE(IsWindow(window));

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(first.HasEnded(kExitMs));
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
        EXPECT_TRUE(program.HasEnded(kExitMs)) << way;
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(program.m_pi.hProcess, &code);
        EXPECT_NE(STILL_ACTIVE, code) << way;
    }
}

} // namespace
