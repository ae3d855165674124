// A Telnet session file against inetutils telnetd running our login
// script: the automatic login, the terminal type and size the shell sees,
// a command typed with xdotool and its answer, the bytes of typed
// characters and keys as the shell gets them, and the end of the session
// with the window. In the test's own main window and in the program run
// with the file on its command line.
#include "platform/win32.h"
#include <string>
#include "gtest_wrap.h"
#include "ui_test.h"
#include "MainWindowProgram.h"
#include "MainWindowTestSupport.h"
#include "TelnetPeer.h"
#include "DlgScript.h"
#include "app/MenuBar.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"
#include "sessions/SessionFile.h"
#include "terminal/Terminal.h"
#include "test_id.h"

namespace {

const char kTitle[] = "127.0.0.1 - Vexaro";

class SessionTelnetdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMainWindowRegistry();
        std::string error;
        ASSERT_TRUE(peer.Start("telnetd", &error)) << error;
        wsprintfW(path, L"Z:\\tmp\\vexaro-session-%u.Vexaro", TestProcessId());
        WriteLoginSessionFile(path, peer.port);
    }

    void TearDown() override
    {
        peer.Stop();
        DeleteFileW(path);
        ResetMainWindowRegistry();
    }

    // What the login script records for a window of the test's screen.
    std::string ExpectedLogin()
    {
        CTestMainWindow window;
        EXPECT_TRUE(window.Open());
        char record[128];
        wsprintfA(record, "vxuser|p ss|vt100|%d %d\n", window.m_pTerminal->m_nRows,
                  window.m_pTerminal->m_nColumns);
        window.Close();
        return record;
    }

    // handled(text): pumps the window's messages until the text shows.
    template <class Handled>
    void ExpectLoginAndCommand(const std::string& login, Handled handled)
    {
        std::string text;
        ASSERT_TRUE(peer.ReadPeerFile("login-record.txt", &text));
        EXPECT_EQ(login, text);
        // The shell's prompt comes a moment after the record: typing before
        // it would only cancel an automatic login that is already done.
        PumpFor(1500);
        ASSERT_TRUE(TypeText(kTitle, "echo hello"));
        handled("$ echo hello");
        ASSERT_TRUE(RunHost("xdotool", "key Return", true));
        handled("$ echo hello\nhello\n$");
        EXPECT_TRUE(peer.ReadPeerFile("commands.txt", &text, "echo hello")) << text;
        EXPECT_EQ("echo hello\n", text);
    }

    CTelnetPeer peer;
    WCHAR path[MAX_PATH];
};

TEST_F(SessionTelnetdTest, TheSessionFileLogsInAndTheTypedCommandIsAnswered)
{
    std::string login = ExpectedLogin();
    CTestMainWindow window;
    ASSERT_TRUE(window.Open());
    window.OpenSessionFile(path);
    auto screen = [&] { return ScreenText(window.m_pTerminal); };
    // Typed keys reach the window through its own translation, as in its
    // modal loop.
    auto handled = [&](const char* text) {
        EXPECT_TRUE(PumpDispatching(
            [&] { return screen().find(text) != std::string::npos; }, 10000,
            [&](MSG& msg) {
                if (!window.PreTranslateMessage(&msg))
                    DispatchPlain(msg);
            }))
            << screen();
    };
    ASSERT_NO_FATAL_FAILURE(ExpectLoginAndCommand(login, handled));
    EXPECT_NE(std::string::npos, screen().find("login: vxuser")) << screen();
    EXPECT_EQ(std::string::npos, screen().find("p ss")) << screen();
    window.Close();
    EXPECT_FALSE(window.m_pTelnet);
}

TEST_F(SessionTelnetdTest, TheProgramRunsTheSessionOfItsCommandLineUntilClosed)
{
    std::string login = ExpectedLogin();
    CProgram program;
    ASSERT_TRUE(program.Start(path));
    HWND window = WaitForMainWindow();
    ASSERT_TRUE(window);
    // The program's screen cannot be read from here: the screenshot shows it.
    ASSERT_NO_FATAL_FAILURE(ExpectLoginAndCommand(login, [](const char*) { PumpFor(2000); }));
    PumpFor(1000);
    EXPECT_TRUE(TakeScreenshot(VEXARO_SESSION_SCREENSHOT));
    WCHAR title[64];
    GetWindowTextW(window, title, ARRAYSIZE(title));
    EXPECT_EQ(0, lstrcmpW(L"127.0.0.1 - Vexaro", title));
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.HasEnded(kProgramExitMs));
}

// Characters and keys as the window gets them, read back as the bytes the
// shell on the peer received.
TEST_F(SessionTelnetdTest, TypedCharactersAndKeysReachTheShellAsTheirBytes)
{
    CTestMainWindow window;
    ASSERT_TRUE(window.Open());
    window.OpenSessionFile(path);
    auto screen = [&] { return ScreenText(window.m_pTerminal); };
    auto pump = [&](MSG& msg) {
        if (!window.PreTranslateMessage(&msg))
            DispatchPlain(msg);
    };
    auto shows = [&](const char* text) {
        return PumpDispatching([&] { return screen().find(text) != std::string::npos; },
                               10000, pump);
    };
    std::string text;
    ASSERT_TRUE(peer.ReadPeerFile("login-record.txt", &text));
    ASSERT_TRUE(shows("\n$\n")) << screen();
    // "ready" shows only once the terminal is raw, so no byte of ours meets
    // the line discipline's translations. The shell's working folder is not
    // the peer's; its history file is.
    const char command[] = "stty raw -echo; printf 'rea%sy\\n' d; "
                           "head -c 7 | od -An -tx1 > \"${HISTFILE%/*}/keys.txt\"; stty sane\r";
    window.m_pfnSend(&window, command, lstrlenA(command));
    ASSERT_TRUE(shows("\nready")) << screen();

    // Each message is handled before the next setting changes.
    auto post = [&](UINT message, WPARAM wParam) {
        PostMessageW(window.m_hWnd, message, wParam, 1);
        bool seen = false;
        EXPECT_TRUE(PumpDispatching([&] { return seen; }, 5000, [&](MSG& msg) {
            seen = seen || (msg.hwnd == window.m_hWnd && msg.message == message &&
                            msg.wParam == wParam);
            pump(msg);
        }));
    };
    window.m_options.codePage = 1252;
    post(WM_CHAR, 0x00E9);
    window.m_options.codePage = 932;
    window.m_options.charset = SHIFTJIS_CHARSET;
    window.m_options.doubleByte = TRUE;
    post(WM_CHAR, 0x3042);
    window.LoadKeyMap(KEYMAP_VT100);
    post(WM_KEYDOWN, VK_F1);
    post(WM_KEYDOWN, VK_RETURN);

    // Enter goes out as a lone CR, and telnetd hands it on unchanged.
    EXPECT_TRUE(peer.ReadPeerFile("keys.txt", &text, "\n")) << text;
    EXPECT_EQ(" e9 82 a0 1b 4f 50 0d\n", text);
    window.Close();
}

const WCHAR kNewTelnet[] = L"New Session :: Telnet";

// Session > Telnet chosen with the pointer in the window opened without a
// session file; the peer's address and port typed into the dialog, the key
// map and the Enter box set by its controls, and Connect tapped on its bar.
// Then the user logs in by hand: the record shows the terminal type and
// size and the password the shell read.
void ConnectThroughTheDialog(CTelnetPeer& peer, int keyMapItem, bool sendCrLf,
                             const char* record)
{
    CTestMainWindow window;
    ASSERT_TRUE(window.Open());
    char expected[128];
    wsprintfA(expected, record, window.m_pTerminal->m_nRows, window.m_pTerminal->m_nColumns);
    HWND bar = window.MenuBar();
    TBBUTTON session = {};
    ASSERT_TRUE(SendMessageW(bar, TB_GETBUTTON, 0, (LPARAM)&session));
    RECT button;
    ASSERT_TRUE(SendMessageW(bar, TB_GETRECT, session.idCommand, (LPARAM)&button));
    MapWindowPoints(bar, NULL, (POINT*)&button, 2);
    char port[16];
    wsprintfA(port, "%u", peer.port);
    CDlgScript script;
    script.Then(kNewTelnet, [](HWND) { TypeText("New Session :: Telnet", "127.0.0.1"); });
    script.Then(kNewTelnet, [&](HWND) {
        RunHost("xdotool", "key Tab", true);
        TypeText("New Session :: Telnet", port);
    }, [](HWND d) { return ItemText(d, IDC_NS_ADDRESS) == "127.0.0.1"; });
    script.Then(kNewTelnet, [&](HWND d) {
        Choose(d, IDC_NS_KEY_MAP, keyMapItem);
        if (sendCrLf)
            Click(d, IDC_NS_SEND_CRLF);
    }, [&](HWND d) { return ItemText(d, IDC_NS_PORT) == port; });
    script.Then(kNewTelnet, [](HWND d) { TapBarButton(d, ID_NEWSESSION_CONNECT); },
                [&](HWND d) { return Checked(d, IDC_NS_SEND_CRLF) == sendCrLf; });
    auto screen = [&] { return ScreenText(window.m_pTerminal); };
    auto pump = [&](MSG& msg) {
        if (!window.PreTranslateMessage(&msg))
            DispatchPlain(msg);
    };
    auto shows = [&](const char* text) {
        return PumpDispatching([&] { return screen().find(text) != std::string::npos; },
                               15000, pump);
    };
    CMenuItemClicker clicker(GetSubMenu((HMENU)SendMessageW(bar, SHCMBM_GETMENU, 0, 0), 0),
                             ID_SESSION_TELNET);
    ASSERT_TRUE(ClickAt(CenterOf(button)));
    script.Run([&] { return shows("login:"); });
    EXPECT_TRUE(clicker.Finish());
    EXPECT_EQ(0u, script.Left());
    ASSERT_TRUE(window.m_pTelnet);
    ASSERT_TRUE(shows("login:")) << screen();
    std::string text;
    if (sendCrLf) {
        // Logged in through the window's send path; then, with the shell's
        // terminal raw, the Enter key is read back as the bytes it sent.
        window.m_pfnSend(&window, "vxuser\r", 7);
        ASSERT_TRUE(shows("Password:")) << screen();
        window.m_pfnSend(&window, "p ss\r", 5);
        ASSERT_TRUE(peer.ReadPeerFile("login-record.txt", &text)) << screen();
        EXPECT_EQ(expected, text);
        ASSERT_TRUE(shows("\n$")) << screen();
        const char command[] = "stty raw -echo; printf 'rea%sy\\n' d; head -c 2 | od -An -tx1 "
                               "> \"${HISTFILE%/*}/enter.txt\"; stty sane\r";
        window.m_pfnSend(&window, command, lstrlenA(command));
        ASSERT_TRUE(shows("\nready")) << screen();
        ASSERT_TRUE(RunHost("xdotool",
                            "search --onlyvisible --name \"127.0.0.1 - Vexaro\" windowfocus "
                            "--sync key Return",
                            true));
        // The shell's prompt comes back once two bytes were read.
        EXPECT_TRUE(PumpDispatching([&] {
            std::string shown = screen();
            size_t ready = shown.find("\nready");
            return ready != std::string::npos && shown.find('$', ready) != std::string::npos;
        }, 15000, pump)) << screen();
        EXPECT_TRUE(peer.ReadPeerFile("enter.txt", &text, "\n")) << text;
        EXPECT_EQ(" 0d 0a\n", text);
        window.Close();
        return;
    }
    ASSERT_TRUE(TypeText(kTitle, "vxuser"));
    ASSERT_TRUE(shows("login: vxuser")) << screen();
    ASSERT_TRUE(RunHost("xdotool", "key Return", true));
    // The keys reach the session through the window's own translation, so
    // the pumps that follow a key are the window's.
    ASSERT_TRUE(shows("Password:")) << screen();
    // Sent by the window's own send path: the keys are shown typed above.
    window.m_pfnSend(&window, "p ss\r", 5);
    ASSERT_TRUE(peer.ReadPeerFile("login-record.txt", &text)) << screen();
    EXPECT_EQ(expected, text);
    ASSERT_TRUE(shows("\n$")) << screen();
    ASSERT_TRUE(TypeText(kTitle, "echo hello"));
    ASSERT_TRUE(shows("$ echo hello")) << screen();
    ASSERT_TRUE(RunHost("xdotool", "key Return", true));
    ASSERT_TRUE(shows("$ echo hello\nhello\n")) << screen();
    EXPECT_TRUE(peer.ReadPeerFile("commands.txt", &text, "echo hello")) << text;
    EXPECT_EQ(0u, text.find("echo hello\n")) << text;
    window.Close();
}

TEST_F(SessionTelnetdTest, NewTelnetConnectsWithTheVt100KeyMap)
{
    ConnectThroughTheDialog(peer, 0, false, "vxuser|p ss|vt100|%d %d\n");
}

TEST_F(SessionTelnetdTest, NewTelnetConnectsWithTheXTermKeyMap)
{
    ConnectThroughTheDialog(peer, 1, false, "vxuser|p ss|xterm-color|%d %d\n");
}

TEST_F(SessionTelnetdTest, NewTelnetSendsEnterAsCrLf)
{
    ConnectThroughTheDialog(peer, 0, true, "vxuser|p ss|vt100|%d %d\n");
}

} // namespace

// vttest run in the session, as no one here wrote it: its autowrap screen
// (cursor movements, third screen) must keep the upper-case letters in the
// left margin and the lower-case ones in the right margin, in order. On a
// screen of 480 x 320, 80 columns of the small font.
class SessionVttestTest : public SessionTelnetdTest {};

TEST_F(SessionVttestTest, TheAutowrapScreenKeepsBothMarginsInOrder)
{
    CTestMainWindow window;
    ASSERT_TRUE(window.Open());
    CTerminal* t = window.m_pTerminal;
    ASSERT_EQ(80, t->m_nColumns);
    window.OpenSessionFile(path);
    auto pump = [&](MSG& msg) {
        if (!window.PreTranslateMessage(&msg))
            DispatchPlain(msg);
    };
    auto until = [&](auto done) { return PumpDispatching(done, 15000, pump); };
    // The screen alone: a column switch moves the old screen, prompt and
    // all, into the scroll-back.
    auto screen = [&] {
        std::string text = ScreenText(t);
        size_t at = 0;
        for (int i = 0; i < t->m_nScreenTop && at != std::string::npos; i++)
            at = text.find('\n', at) + 1;
        return text.substr(at);
    };
    auto shows = [&](const char* text) {
        return until([&] { return screen().find(text) != std::string::npos; });
    };
    auto send = [&](const char* text) { window.m_pfnSend(&window, text, lstrlenA(text)); };
    std::string text;
    ASSERT_TRUE(peer.ReadPeerFile("login-record.txt", &text));
    ASSERT_TRUE(shows("\n$\n")) << ScreenText(t);
    // vttest empties its input before it reads an answer: each answer goes
    // once its prompt shows and a moment has passed.
    auto answer = [&](const char* prompt, const char* text) {
        ASSERT_TRUE(shows(prompt)) << screen();
        PumpFor(300);
        send(text);
    };
    send("vttest\r");
    ASSERT_NO_FATAL_FAILURE(answer("Enter choice number", "1\r"));
    ASSERT_TRUE(shows("free position around it")) << ScreenText(t);
    ASSERT_NO_FATAL_FAILURE(answer("Push <RETURN>", "\r"));
    ASSERT_TRUE(until([&] { return t->m_nColumns == 132; }));
    ASSERT_NO_FATAL_FAILURE(answer("Push <RETURN>", "\r"));
    const std::string last = "Z" + std::string(78, ' ') + "z";
    ASSERT_TRUE(until([&] { return t->m_nColumns == 80; })) << t->m_nColumns << ScreenText(t);
    ASSERT_TRUE(shows(last.c_str())) << ScreenText(t);
    PumpFor(500);
    t->Lock();
    std::string margins;
    for (int row = 2; row <= 19; row++) {
        const CTermLine* line = t->m_lines.data[t->m_nScreenTop + row];
        margins += line && line->length == 80 ? std::string(1, line->chars[0]) + line->chars[79]
                                              : std::string("--");
    }
    t->Unlock();
    EXPECT_EQ("IiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz", margins) << ScreenText(t);
    EXPECT_TRUE(TakeScreenshot(VEXARO_VTTEST_SCREENSHOT));
    window.Close();
}
