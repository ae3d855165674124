// Ping and Trace Route in the main window against the loopback host, with
// the platform's real ICMP echo: the Tools item chosen with the pointer,
// the host typed into the dialog, the session's title and bar, what the
// terminal shows and the idle form after Disconnect.
#include "platform/win32.h"
#include <commctrl.h>
#include <functional>
#include <string>
#include "gtest_wrap.h"
#include "ui_test.h"
#include "../tools/DlgTestSupport.h"
#include "MainWindowProgram.h"
#include "SshHostTools.h"
#include "MainWindowTestSupport.h"
#include "MenuItemClicker.h"
#include "SshEventTestSupport.h"
#include "app/FileRoutines.h"
#include "connections/PingTraceSession.h"
#include "platform/mfc/CommandBar.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"
#include "terminal/Terminal.h"
#include "tools/DlgPing.h"

namespace {

// Used as the default limit for waits on the session or its text; a wait that is met returns
// sooner, so a long limit costs time only when a test fails.
const DWORD kPingMs = 10000;
// A zero-based position for TB_GETBUTTON, not a command ID.
const int kToolsButton = 1;

// Runs run() and, once the Ping dialog shows, drive(dialog) from inside its
// modal loop; a dialog still open after drive() is cancelled, so that a
// failing step never leaves the loop running.
class CPingDialogDriver {
public:
    // run() is expected to block in the dialog's modal loop, so drive() can't simply follow it. A
    // timer is started first; the modal loop dispatches its ticks, and the first tick that finds
    // the dialog visible calls drive().
    template <class Runner>
    static void Run(Runner run, std::function<void(HWND)> drive)
    {
        // A timer procedure has no context argument, so the step to run goes through a static, and
        // one Run() at a time can be under way.
        s_drive = drive;
        // With no window the ID passed in is ignored; the returned one is what KillTimer needs.
        UINT_PTR timer = SetTimer(NULL, 0, 50, OnTimer);
        run();
        KillTimer(NULL, timer);
        // Still set when no dialog ever showed. The callers' lambdas capture by reference, so it
        // must not outlive this call.
        s_drive = nullptr;
    }

private:
    static VOID CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
    {
        // #32770 is the system's class for dialogs, shared by message boxes, so the title is
        // needed to tell this one.
        HWND dialog = FindWindowW(L"#32770", L"Ping / Trace Route");
        if (!dialog || !IsWindowVisible(dialog) || !s_drive)
            return;
        // Taken out and cleared before anything pumps: PumpFor dispatches further ticks of the
        // same timer, and these must find s_drive empty or drive() would be entered again.
        std::function<void(HWND)> drive = s_drive;
        s_drive = nullptr;
        PumpFor(100);
        drive(dialog);
        PumpFor(500);
        // The 500 ms above let a posted Start close the dialog. One that is still open, after a
        // refused host for instance, is cancelled here so that run() can return.
        if (IsWindow(dialog) && IsWindowVisible(dialog))
            PostMessageW(dialog, WM_COMMAND, ID_DIALOG_CANCEL, 0);
    }
    static inline std::function<void(HWND)> s_drive;
};

class MainWindowPingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMainWindowRegistry();
        ASSERT_TRUE(window.Open());
        SetForegroundWindow(window);
    }
    void TearDown() override
    {
        window.Close();
        WCHAR path[MAX_PATH];
        // The pointer GetAppFolder returns is where the file name is written, so path ends up as
        // the full name of the history file. The deletion may fail when no history was written,
        // which doesn't matter.
        lstrcpyW(GetAppFolder(path), PING_HISTORY_FILE);
        DeleteFileW(path);
        ResetMainWindowRegistry();
    }

    std::string Text() { return TerminalText(window.m_pTerminal); }
    bool WaitForText(const std::string& part, DWORD ms = kPingMs)
    {
        // Pumps while it polls, since the window lives in this thread and shows nothing new until
        // its messages are dispatched. The whole terminal text is searched, not just what was
        // added since the call.
        return PumpUntil([&] { return Text().find(part) != std::string::npos; }, ms);
    }
    std::string Title()
    {
        WCHAR title[128];
        window.GetWindowText(title, ARRAYSIZE(title));
        return Utf8(title);
    }
    std::vector<int> BarCommands()
    {
        std::vector<int> ids;
        // Without a command bar object the count stays 0 and the result is empty, as it is in the
        // idle form.
        HWND bar = window.m_pCommandBar ? window.m_pCommandBar->m_hWnd : NULL;
        int n = bar ? (int)SendMessageW(bar, TB_BUTTONCOUNT, 0, 0) : 0;
        for (int i = 0; i < n; i++) {
            TBBUTTON button = {};
            SendMessageW(bar, TB_GETBUTTON, i, (LPARAM)&button);
            ids.push_back(button.idCommand);
        }
        return ids;
    }
    // Sent, not posted: the call returns after the handler, which for ID_TOOLS_PING means after
    // the dialog has closed.
    void Command(UINT id) { SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

    // Tools > "Ping / Trace Route" by messages, the dialog filled and
    // started as given.
    void StartTool(LPCWSTR host, BOOL ping, LPCWSTR timeout = NULL)
    {
        CPingDialogDriver::Run(
            [&] { Command(ID_TOOLS_PING); },
            [&](HWND dialog) {
                SetWindowTextW(GetDlgItem(dialog, IDC_PING_HOST), host);
                // BM_CLICK makes the button notify the dialog as a real click does; setting the
                // check mark alone would not.
                SendDlgItemMessageW(dialog, ping ? IDC_PING_MODE : IDC_TRACE_ROUTE_MODE,
                                    BM_CLICK, 0, 0);
                // NULL leaves the time-out the dialog came up with.
                if (timeout)
                    SetWindowTextW(GetDlgItem(dialog, IDC_PING_TIMEOUT), timeout);
                // Posted so that drive() returns first; the pumping in OnTimer then delivers it.
                PostMessageW(dialog, WM_COMMAND, ID_DIALOG_START, 0);
            });
    }

    // Looks at the state at once without waiting, so callers first wait for "Session closed..." in
    // the terminal.
    void ExpectIdleForm()
    {
        EXPECT_EQ("Vexaro", Title());
        EXPECT_FALSE(window.m_pPing);
        EXPECT_FALSE(window.m_pCommandBar);
        EXPECT_TRUE(window.MenuBar());
        EXPECT_TRUE(window.m_pTerminal->m_bScrollMode);
    }

    CTestMainWindow window;
};

// Round-trip figures vary; the TTL is the system's own ping's.
TEST_F(MainWindowPingTest, PingChosenFromTheToolsMenuRunsUntilDisconnected)
{
    HWND bar = window.MenuBar();
    TBBUTTON tools = {};
    ASSERT_TRUE(SendMessageW(bar, TB_GETBUTTON, kToolsButton, (LPARAM)&tools));
    RECT button;
    ASSERT_TRUE(SendMessageW(bar, TB_GETRECT, tools.idCommand, (LPARAM)&button));
    // TB_GETRECT answers in the bar's client coordinates, while the pointer needs screen ones; a
    // RECT is converted as two points.
    MapWindowPoints(bar, NULL, (POINT*)&button, 2);
    HMENU toolsMenu = (HMENU)SendMessageW(bar, SHCMBM_GETSUBMENU, 0, tools.idCommand);
    ASSERT_TRUE(toolsMenu);
    // For an item that isn't there GetMenuState gives (UINT)-1, which has the MF_GRAYED bit set,
    // so a missing item fails here too.
    EXPECT_EQ(0u, GetMenuState(toolsMenu, ID_TOOLS_PING, MF_BYCOMMAND) & MF_GRAYED);

    // Set up before the click, because an open menu runs its own message loop and the code after
    // the click may have to wait for it.
    CMenuItemClicker clicker(toolsMenu, ID_TOOLS_PING);
    CPingDialogDriver::Run(
        [&] {
            EXPECT_TRUE(ClickAt(CenterOf(button)));
            PumpUntil([&] { return window.m_pPing != NULL; }, kPingMs);
        },
        [&](HWND dialog) {
            // The typed keys go to whichever window has the focus. Nothing here clicks the host
            // field or a mode, so the test also relies on the dialog opening with the host field
            // focused and Ping chosen.
            SetForegroundWindow(dialog);
            PumpFor(200);
            EXPECT_TRUE(RunHost("xdotool", "type --delay 20 127.0.0.1", true));
            PumpFor(300);
            TakeScreenshot(VEXARO_PING_SCREENSHOT_DIALOG);
            EXPECT_TRUE(TapBarButton(dialog, ID_DIALOG_START));
        });
    EXPECT_TRUE(clicker.Finish());
    ASSERT_TRUE(window.m_pPing);
    // The comma ends the number, so "SEQ= 30," would not match.
    ASSERT_TRUE(WaitForText("SEQ= 3,")) << Text();
    EXPECT_EQ("127.0.0.1 - Vexaro", Title());
    EXPECT_EQ(std::vector<int>{ ID_DISCONNECT }, BarCommands());
    EXPECT_TRUE(window.m_bConnected);
    // Position 0 means that nothing stands before the heading; the text stops just ahead of the
    // first time, which varies.
    EXPECT_EQ(0u, Text().find("PING 127.0.0.1\n32 bytes of data.\n\n32 bytes from 127.0.0.1:\n"
                              "SEQ= 1,  TIME= "))
        << Text();

    Command(ID_DISCONNECT);
    ASSERT_TRUE(WaitForText("Session closed...", 3000)) << Text();
    PumpFor(300);
    TakeScreenshot(VEXARO_PING_SCREENSHOT);
    ExpectIdleForm();
    std::string text = Text();
    EXPECT_NE(std::string::npos, text.find("\n STATISTICS\n")) << text;
    // The opening bracket keeps "100%" from passing as "0%".
    EXPECT_NE(std::string::npos, text.find("> Packets (0% Packet Loss)")) << text;
    EXPECT_NE(std::string::npos, text.find("> Approximate Round Trip Times")) << text;
    EXPECT_EQ(std::string::npos, text.find("Fatal")) << text;
}

TEST_F(MainWindowPingTest, TraceRouteToTheLoopbackHostEndsByItself)
{
    StartTool(L"localhost", FALSE);
    ASSERT_TRUE(WaitForText("Session closed...")) << Text();
    PumpFor(300);
    TakeScreenshot(VEXARO_TRACE_SCREENSHOT);
    std::string text = Text();
    EXPECT_EQ(0u, text.find("TRACE ROUTE to\nlocalhost (127.0.0.1).\n\n     1  RTT= ")) << text;
    // The hop's line wraps on the narrow screen.
    EXPECT_NE(std::string::npos, text.find("1  RTT= <10 ms, localhost (127.0.0.\n1)\n\n\n"
                                           "TRACE ROUTE completed!"))
        << text;
    // No command was sent to end the session, so the trace itself must have brought the idle form
    // back.
    ExpectIdleForm();
}

TEST_F(MainWindowPingTest, AHostOfBlanksOnlyIsRefused)
{
    // Must be watching before StartTool, which returns only when the refusal's box and the dialog
    // are gone.
    CBoxWatcher box(L" Vexaro");
    StartTool(L"   ", TRUE);
    EXPECT_EQ(L"Invalid Server Address!", box.Stop());
    EXPECT_FALSE(window.m_pPing);
    EXPECT_TRUE(window.MenuBar());
}

TEST_F(MainWindowPingTest, StartAndDisconnectOverAndOverNeverFails)
{
    for (int i = 0; i < 30; i++) {
        StartTool(L"127.0.0.1", TRUE);
        ASSERT_TRUE(window.m_pPing) << i;
        ASSERT_TRUE(WaitForText("bytes of data.")) << i;
        Command(ID_DISCONNECT);
        // The next round starts a new session, so the old one has to be gone first.
        ASSERT_TRUE(PumpUntil([&] { return !window.m_pPing; }, 3000)) << i;
        ASSERT_EQ(std::string::npos, Text().find("Fatal")) << i << Text();
    }
}

// Inside the path of tests/connections/ping_path.sh, with its target
// silenced: a request that waits for a minute.
class MainWindowPingPathTest : public MainWindowPingTest {
protected:
    void SetUp() override
    {
        char value[128] = "";
        // A skip leaves m_target empty. gtest still calls TearDown after it, and the empty name
        // tells it that there is nothing to undo.
        if (!GetEnvironmentVariableA("VEXARO_PATH_TARGET_NS", value, sizeof value))
            GTEST_SKIP() << "runs inside the path of ping_path.sh";
        m_target = value;
        Silence("1");
        MainWindowPingTest::SetUp();
    }
    void TearDown() override
    {
        if (m_target.empty())
            return;
        MainWindowPingTest::TearDown();
        // The setting lives in the target's network namespace and outlasts this process, so it is
        // put back for the next test.
        Silence("0");
    }
    void Silence(const char* on)
    {
        // With this setting the target drops echo requests without any answer, so a request stays
        // pending instead of failing early. A failed ASSERT leaves just this method, but gtest
        // then skips the test's body.
        ASSERT_EQ(0, RunHostCommand("ip netns exec " + m_target +
                                    " sysctl -qw net.ipv4.icmp_echo_ignore_all=" + on));
    }
    std::string m_target;
};

TEST_F(MainWindowPingPathTest, DisconnectUnderAPendingEchoGivesTheStatisticsAtOnce)
{
    StartTool(L"203.0.113.2", TRUE, L"60000");
    ASSERT_TRUE(WaitForText("32 bytes of data.")) << Text();
    PumpFor(500);
    Command(ID_DISCONNECT);
    // About 59 of the 60 seconds of the time-out are still to run, so two seconds suffice only if
    // Disconnect breaks off the pending request.
    ASSERT_TRUE(WaitForText("Session closed...", 2000)) << Text();
    std::string text = Text();
    // One request sent and none received: 1 of 1 lost, hence 100%. With no reply there are no
    // times to sum up, and that section must be missing.
    EXPECT_NE(std::string::npos, text.find("> Packets (100% Packet Loss)")) << text;
    EXPECT_NE(std::string::npos, text.find("  - Sent     = 1\n  - Received = 0")) << text;
    EXPECT_EQ(std::string::npos, text.find("Round Trip")) << text;
    EXPECT_EQ(std::string::npos, text.find("Fatal")) << text;
    ExpectIdleForm();
}

// The program itself: its window closed while a Ping waits for a reply
// that never comes.
TEST_F(MainWindowPingPathTest, TheProgramEndsSoonAfterItsWindowClosesUnderAPendingEcho)
{
    // WaitForMainWindow searches the whole desktop by class, so the fixture's own window could be
    // taken for the program's.
    window.Close();
    CProgram program;
    ASSERT_TRUE(program.Start());
    HWND main = WaitForMainWindow();
    ASSERT_TRUE(main);
    PumpFor(1000);
    // Posted, as a sent message would hold the test until the dialog in the other process had
    // closed.
    PostMessageW(main, WM_COMMAND, ID_TOOLS_PING, 0);
    HWND dialog = NULL;
    ASSERT_TRUE(PumpUntil([&] {
        dialog = FindWindowW(L"#32770", L"Ping / Trace Route");
        return dialog && IsWindowVisible(dialog);
    }, kPingMs));
    PumpFor(500);
    SetWindowTextW(GetDlgItem(dialog, IDC_PING_HOST), L"203.0.113.2");
    SetWindowTextW(GetDlgItem(dialog, IDC_PING_TIMEOUT), L"60000");
    PostMessageW(dialog, WM_COMMAND, ID_DIALOG_START, 0);
    // The session object is in another process and out of reach, so the host in the title tells
    // that the session has begun.
    ASSERT_TRUE(PumpUntil([&] {
        WCHAR title[64] = L"";
        GetWindowTextW(main, title, 64);
        return lstrcmpW(title, L"203.0.113.2 - Vexaro") == 0;
    }, kPingMs));
    PumpFor(1000);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.HasEnded(5000));
}

} // namespace
