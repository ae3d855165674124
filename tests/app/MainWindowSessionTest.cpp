// Telnet sessions in the main window against real peers on loopback: the
// connection-status texts, the connected and idle forms, the send
// functions, the column switch, the end of a session and closing the
// window while a worker still runs.
#include "platform/win32.h"
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "ui_test.h"
#include "MainWindowTestSupport.h"
#include "TelnetPeer.h"
#include "../connections/ConnMgrSettings.h"
#include "connections/SessionStatus.h"
#include "connections/TelnetSession.h"
#include "platform/shell/Power.h"
#include "resources/resource.h"
#include "sessions/SessionFile.h"
#include "terminal/SessionEvent.h"
#include "terminal/Terminal.h"

namespace {

const DWORD kSessionMs = 15000;

// Overlapping matches count too, as the search goes on one byte after each hit: "aa" is found
// twice in "aaa". Tests compare the result with 1 to show that bytes went out, and did so once.
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

// Binding to port 0 lets the system pick a free port, which getsockname then reads back. The
// socket never listens and is closed again, so a connect to that port is refused. Winsock must be
// started first, which SetUp does.
WORD UnusedPort()
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    bind(s, (sockaddr*)&address, sizeof address);
    getsockname(s, (sockaddr*)&address, &size);
    closesocket(s);
    return ntohs(address.sin_port);
}

class MainWindowSessionTest : public ::testing::Test {
protected:
    // The registry is reset before the window opens, because options are read from it at that
    // point; a test that sets such an option later has to close and open the window again.
    void SetUp() override
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        ResetMainWindowRegistry();
        ASSERT_TRUE(window.Open());
    }

    // The window goes first, so that its session has ended before the peer is stopped. Winsock is
    // cleaned up last, since both ends of the connection use it.
    void TearDown() override
    {
        window.Close();
        peer.Stop();
        for (const CString& file : files)
            DeleteFileW(file);
        ResetMainWindowRegistry();
        WSACleanup();
    }

    // A failed ASSERT returns from this helper alone, not from the test. Callers therefore wrap it
    // in ASSERT_NO_FATAL_FAILURE, or they would go on without a peer. The port is known only after
    // Start, so it is read from peer.port afterwards.
    void StartPeer(const std::string& steps)
    {
        std::string error;
        ASSERT_TRUE(peer.Start("script 127.0.0.1", &error)) << error;
        ASSERT_TRUE(peer.Play(steps));
    }

    // Opens a Telnet session file of the host with these settings.
    void Connect(const char* host, WORD port, BOOL localEcho = FALSE)
    {
        TELNET_SESSION_SETTINGS s;
        SetBuiltInSessionSettings(&s);
        char address[128];
        lstrcpynA(address, host, sizeof address);
        s.host = address;
        s.port = port;
        s.common.localEcho = localEcho;
        window.OpenSessionFile(WriteSessionFileOf(&s));
    }

    // GetTempFileNameW with 0 picks a unique name and creates the file, which CREATE_ALWAYS then
    // opens over. The share mode is 0, so the handle must be closed before the path is handed to
    // the window, which could not open the file otherwise. TearDown deletes what is listed in
    // files.
    CString WriteSessionFileOf(const TELNET_SESSION_SETTINGS* s)
    {
        WCHAR folder[MAX_PATH], path[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        GetTempFileNameW(folder, L"vxs", 0, path);
        HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        EXPECT_EQ(SESSION_WRITE_OK, WriteSessionFile(file, s));
        CloseHandle(file);
        files.push_back(path);
        return path;
    }

    // Every line of the terminal, scroll-back first, trailing blanks cut.
    std::string Text()
    {
        // The lock is held over the whole walk, so the text is one state of the terminal. A line
        // without data counts as an empty row and still takes its place, which keeps blank lines
        // in the expected texts countable.
        CTerminal* t = window.m_pTerminal;
        std::string text;
        t->Lock();
        for (int i = 0; i < t->m_lines.count; i++) {
            const CTermLine* line = t->m_lines.data[i];
            std::string row = line ? std::string(line->chars, line->length) : std::string();
            // For a row of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole row
            // goes. "ab  " gives 1 + 1 = 2 and keeps "ab". The cut of empty lines at the end below
            // works the same way.
            row.erase(row.find_last_not_of(' ') + 1);
            text += (i ? "\n" : "") + row;
        }
        t->Unlock();
        text.erase(text.find_last_not_of('\n') + 1);
        return text;
    }

    // Waits by pumping messages instead of sleeping: the window is opened on the test's own thread
    // and could not handle its session events otherwise.
    bool WaitForText(const std::string& part, DWORD ms = kSessionMs)
    {
        return PumpUntil([&] { return Text().find(part) != std::string::npos; }, ms);
    }

    std::string Title()
    {
        WCHAR title[128];
        window.GetWindowText(title, ARRAYSIZE(title));
        char narrow[128];
        WideCharToMultiByte(CP_ACP, 0, title, -1, narrow, sizeof narrow, NULL, NULL);
        return narrow;
    }

    // What a session's end must leave behind: no session object, the menu bar in place of the
    // command bar, both send functions back to SendNothing and the terminal in scroll mode.
    // m_bConnected is not checked here, because it stays TRUE after a session that did connect;
    // the status-text test compares it by itself.
    void ExpectIdleForm()
    {
        EXPECT_EQ("Vexaro", Title());
        EXPECT_FALSE(window.m_pTelnet);
        EXPECT_FALSE(window.m_pCommandBar);
        EXPECT_TRUE(window.MenuBar());
        EXPECT_TRUE(window.m_pfnSend == SendNothing);
        EXPECT_TRUE(window.m_pfnSendRaw == SendNothing);
        EXPECT_TRUE(window.m_pTerminal->m_bScrollMode);
    }

    // SendMessageW returns after the command has been handled, so a test can go on at once. A
    // command that opens a message box is posted instead.
    void Command(UINT id) { SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

    CTestMainWindow window;
    CTelnetPeer peer;
    std::vector<CString> files;
};

// The first line feed ends the line before, so three blank lines follow a text such as "Connection
// failed!". The connected text brings a line feed of its own, which makes it four.
const char kClosed[] = "\n\n\n\nSession closed...";

TEST_F(MainWindowSessionTest, TheStatusTextsOfSessionsThatEnd)
{
    WORD refused = UnusedPort();
    struct {
        const char* host;
        bool peer;
        std::string text;
        BOOL connected;
    } cases[] = {
        {"x.invalid", false,
         "Resolving x.invalid...\nCannot find IP address for x.invalid..." +
             std::string(kClosed),
         FALSE},
        {"127.0.0.1", false,
         "Trying 127.0.0.1 (PORT: " + std::to_string(refused) + ")...\nConnection failed!" +
             kClosed,
         FALSE},
        {"127.0.0.1", true, "", TRUE},
    };
    // The reference is not const because the last case gets its text here: it holds the peer's
    // port, which is not known before the peer has started.
    for (auto& c : cases) {
        SCOPED_TRACE(c.host);
        WORD port = refused;
        if (c.peer) {
            ASSERT_NO_FATAL_FAILURE(StartPeer("close"));
            port = peer.port;
            c.text = "Trying 127.0.0.1 (PORT: " + std::to_string(port) +
                     ")...\nConnected to 127.0.0.1...\n" + kClosed;
        }
        Connect(c.host, port);
        ASSERT_TRUE(WaitForText("Session closed...")) << Text();
        // Gives late events time to arrive, so that text written after the closing line would fail
        // the exact comparison.
        PumpFor(200);
        EXPECT_EQ(c.text, Text());
        EXPECT_EQ(c.connected, window.m_bConnected);
        ExpectIdleForm();
        peer.Stop();
    }
}

// With the connection manager option a host that is not this machine
// waits for its network path first.
TEST_F(MainWindowSessionTest, TheNetworkPathTexts)
{
    for (BOOL available : {TRUE, FALSE}) {
        SCOPED_TRACE(available ? "available" : "not available");
        CConnMgrSettings connMgr;
        connMgr.SetText(L"Mode", available ? L"connect" : L"fail");
        std::string error;
        ASSERT_TRUE(peer.Start("script 127.0.0.2", &error)) << error;
        ASSERT_TRUE(peer.Play("close"));
        window.m_dwAppMiscOptions = AMO_USE_CONN_MANAGER;
        Connect("127.0.0.2", peer.port);
        ASSERT_TRUE(WaitForText("Session closed...")) << Text();
        std::string checking = "Checking network path for 127.0.0.2...\n";
        EXPECT_EQ(available ? checking + "Trying 127.0.0.2 (PORT: " + std::to_string(peer.port) +
                                  ")...\nConnected to 127.0.0.2...\n" + kClosed
                            : checking + "Network path not available!" + kClosed,
                  Text());
        peer.Stop();
    }
}

// A host name is looked up first; the title is the name, the texts give
// the address. The session before it left the terminal in scroll mode.
TEST_F(MainWindowSessionTest, AConnectedSessionTakesTheSessionFormUntilDisconnected)
{
    // This session fails on purpose, to have scroll mode on before the real one starts. Its lines
    // must be gone later, as the full text is compared from "Resolving localhost..." on.
    Connect("127.0.0.1", UnusedPort());
    ASSERT_TRUE(WaitForText("Session closed...")) << Text();
    ASSERT_TRUE(window.m_pTerminal->m_bScrollMode);
    ASSERT_NO_FATAL_FAILURE(StartPeer("hold"));
    const DWORD minute = 60;
    SetRegistryDword(HKEY_LOCAL_MACHINE, kPowerKey, L"BattPowerOff", minute);
    window.m_dwAppMiscOptions = AMO_FULL_SCREEN | AMO_NO_POWER_SAVE;
    Connect("localhost", peer.port);
    // The command bar is there as soon as the session file has been opened. The title, send
    // functions, full screen and keep-awake timer are checked after the connected text has shown.
    EXPECT_TRUE(window.m_pCommandBar);
    ASSERT_TRUE(WaitForText("Connected to")) << Text();
    PumpFor(200);
    std::string port = std::to_string(peer.port);
    EXPECT_EQ("Resolving localhost...\nFound IP address for localhost...\n"
              "Trying 127.0.0.1 (PORT: " + port + ")...\nConnected to 127.0.0.1...",
              Text());
    EXPECT_EQ("localhost - Vexaro", Title());
    EXPECT_FALSE(window.m_pTerminal->m_bScrollMode);
    EXPECT_TRUE(window.m_bConnected);
    EXPECT_TRUE(window.m_pfnSend == CVexaroDlg::SendTelnet);
    EXPECT_TRUE(window.m_pfnSendRaw == CVexaroDlg::SendTelnetRaw);
    EXPECT_TRUE(window.IsFullScreen());
    EXPECT_EQ((UINT)IDT_KEEP_AWAKE, window.m_nKeepAwakeTimer);
    EXPECT_EQ(D0, GetRequiredPowerState(L"BKL1:"));

    // Disconnecting has to undo what the connection switched on: full screen, the keep-awake timer
    // and the power request for the backlight, which goes from D0 back to unspecified.
    Command(ID_DISCONNECT);
    ASSERT_TRUE(WaitForText("Session closed...")) << Text();
    ExpectIdleForm();
    EXPECT_FALSE(window.IsFullScreen());
    EXPECT_EQ(0u, window.m_nKeepAwakeTimer);
    EXPECT_EQ(PwrDeviceUnspecified, GetRequiredPowerState(L"BKL1:"));
    std::string record;
    EXPECT_TRUE(peer.ReadRecord(&record));
}

// Typed bytes go out with 0xFF doubled and show once with local echo; the
// terminal's answer to ESC [ c goes out once and is never shown, so it is
// never answered again.
TEST_F(MainWindowSessionTest, SentBytesAreDoubledEchoedOnceAndRepliesNeverEchoed)
{
    for (BOOL echo : {TRUE, FALSE}) {
        SCOPED_TRACE(echo ? "local echo" : "no echo");
        // The hex bytes are ESC [ c, which makes the terminal reply. The pause after the connect
        // lets that reply go out before the typed bytes.
        ASSERT_NO_FATAL_FAILURE(StartPeer("send:1b5b63 hold"));
        Connect("127.0.0.1", peer.port, echo);
        ASSERT_TRUE(WaitForText("Connected to")) << Text();
        PumpFor(500);
        // The literal is split because "\xFFB" would be read as a single hex escape. The "xy"
        // below takes the other way in, through the session event, and must follow directly: the
        // peer gets A FF FF B x y, while the screen with local echo shows one FF.
        window.m_pfnSend(&window, "A\xFF" "B", 3);
        SendMessageW(window, WM_SESSION_EVENT, SE_SEND_STRING, (LPARAM) "xy");
        PumpFor(300);
        // The screen is read before the disconnect, which adds its own text.
        std::string shown = Text();
        Command(ID_DISCONNECT);
        std::string record;
        ASSERT_TRUE(peer.ReadRecord(&record));
        EXPECT_EQ(1u, Count(record, "\x1b[?1;0c")) << ToHex(record);
        EXPECT_EQ(1u, Count(record, "A\xFF\xFF" "Bxy")) << ToHex(record);
        EXPECT_EQ(std::string::npos, shown.find("1;0c")) << shown;
        EXPECT_EQ(echo ? 1u : 0u, Count(shown, "A\xFF" "Bxy")) << shown;
        peer.Stop();
    }
}

// The peer asks for the window size; the switch to 132 columns sends it
// again.
TEST_F(MainWindowSessionTest, TheColumnSwitchTurnsTheVirtualScreenOnAndTellsThePeer)
{
    // The bytes are Telnet's IAC DO NAWS, the request for the window size. The pause below lets
    // the first answer, with the old width, go out before the switch.
    ASSERT_NO_FATAL_FAILURE(StartPeer("send:fffd1f hold"));
    Connect("127.0.0.1", peer.port);
    ASSERT_TRUE(WaitForText("Connected to")) << Text();
    PumpFor(500);
    SendMessageW(window, WM_SESSION_EVENT, SE_COLUMN_MODE, 2);
    EXPECT_TRUE(window.m_options.virtualScreen);
    EXPECT_EQ(132, window.m_pTerminal->m_nColumns);
    int rows = window.m_pTerminal->m_nRows;
    Command(ID_DISCONNECT);
    std::string record;
    ASSERT_TRUE(peer.ReadRecord(&record));
    // A size message is IAC SB NAWS, width and height as two bytes each with the high byte first,
    // then IAC SE. The width 132 is 00 84. The length 6 is needed because the literal holds zero
    // bytes and would otherwise end after three. The first answer has another width, so a count of
    // one belongs to the switch.
    std::string naws = std::string("\xff\xfa\x1f\x00\x84\x00", 6) + (char)rows + "\xff\xf0";
    EXPECT_EQ(1u, Count(record, naws)) << ToHex(record);
}

TEST_F(MainWindowSessionTest, ANewWindowSizeIsSentToThePeer)
{
    ASSERT_NO_FATAL_FAILURE(StartPeer("send:fffd1f hold"));
    Connect("127.0.0.1", peer.port);
    ASSERT_TRUE(WaitForText("Connected to")) << Text();
    PumpFor(500);
    window.MoveWindow(0, 26, 200, 150, TRUE);
    PumpFor(200);
    CTerminal* t = window.m_pTerminal;
    // Only whole cells count: with cells 7 pixels wide, 200 / 7 gives 28 columns and 4 pixels stay
    // unused.
    EXPECT_EQ(200 / t->m_cxCell, t->m_nColumns);
    EXPECT_EQ(150 / t->m_cyCell, t->m_nRows);
    Command(ID_DISCONNECT);
    std::string record;
    ASSERT_TRUE(peer.ReadRecord(&record));
    // Same layout as in the column test, with the size after the move. The high byte of the height
    // is added as a char, because a zero byte in a literal would end it.
    std::string naws = std::string("\xff\xfa\x1f\x00", 4) + (char)t->m_nColumns + '\0' +
                       (char)t->m_nRows + "\xff\xf0";
    EXPECT_EQ(1u, Count(record, naws)) << ToHex(record);
}

// The reader still sends while the window waits for it: a status from a
// connect given up, replies to a flood of ESC [ c. Neither may lock the
// two threads together, and the window leaves nothing running.
TEST_F(MainWindowSessionTest, ClosingTheWindowWhileTheReaderSendsEndsAtOnce)
{
    // Each round adds three bytes in hex, so the peer sends 6000 bytes that ask for 2000 replies.
    std::string flood;
    for (int i = 0; i < 2000; i++)
        flood += "1b5b63";
    const struct {
        const char* peer;
        const char* shown;
    } cases[] = {{"stall", "Trying"}, {"flood", "Connected to"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peer);
        std::string error;
        // The stalling peer gets no script: the connect stays open, and "Trying" is the last text
        // to wait for. The other peer lets the session connect and then floods it.
        if (lstrcmpA(c.peer, "stall") == 0) {
            ASSERT_TRUE(peer.Start("stall", &error)) << error;
        } else {
            ASSERT_NO_FATAL_FAILURE(StartPeer("send:" + flood + " hold"));
        }
        const DWORD minute = 60;
        SetRegistryDword(HKEY_LOCAL_MACHINE, kPowerKey, L"BattPowerOff", minute);
        window.m_dwAppMiscOptions = AMO_NO_POWER_SAVE;
        Connect("127.0.0.1", peer.port);
        ASSERT_TRUE(WaitForText(c.shown)) << Text();
        // A deadlock would hang in Close, and a wait that runs into a long timeout would break the
        // limit. The power request must be given back here too, although no normal disconnect came
        // first.
        DWORD start = GetTickCount();
        window.Close();
        EXPECT_LT(GetTickCount() - start, 3000u);
        EXPECT_FALSE(window.m_pTelnet);
        EXPECT_FALSE(window.m_pTerminal);
        EXPECT_EQ(PwrDeviceUnspecified, GetRequiredPowerState(L"BKL1:"));
        peer.Stop();
        // Close has removed the terminal, so the next round needs a new window. The options are
        // set again in each round for the same reason.
        ASSERT_TRUE(window.Open());
    }
}

// The old session is given up while its connect still waits: what it
// still reports, its end included, never reaches the new one.
TEST_F(MainWindowSessionTest, ANewSessionReplacesOneThatStillConnects)
{
    std::string error;
    ASSERT_TRUE(peer.Start("stall", &error)) << error;
    Connect("127.0.0.1", peer.port);
    ASSERT_TRUE(WaitForText("Trying")) << Text();
    // A second peer is needed because the first must go on stalling while the new session
    // connects.
    CTelnetPeer next;
    ASSERT_TRUE(next.Start("script 127.0.0.1", &error)) << error;
    ASSERT_TRUE(next.Play("hold"));
    DWORD start = GetTickCount();
    Connect("127.0.0.1", next.port);
    // Opening the new file gives up the old connect on the way, so the limit shows that it does
    // not wait for that connect to time out.
    EXPECT_LT(GetTickCount() - start, 3000u);
    ASSERT_TRUE(WaitForText("Connected to")) << Text();
    // Time for late reports of the old session to come in. The exact text then shows that none was
    // written, and the checks below that its end did not take the new session down.
    PumpFor(500);
    EXPECT_EQ("Trying 127.0.0.1 (PORT: " + std::to_string(next.port) +
                  ")...\nConnected to 127.0.0.1...",
              Text());
    EXPECT_TRUE(window.m_pTelnet);
    EXPECT_TRUE(window.m_pfnSend == CVexaroDlg::SendTelnet);
    EXPECT_EQ("127.0.0.1 - Vexaro", Title());
    Command(ID_DISCONNECT);
    ASSERT_TRUE(WaitForText("Session closed...")) << Text();
    next.Stop();
}

TEST_F(MainWindowSessionTest, AConnectedSessionThatEndsClosesTheWindowWhenSoSet)
{
    // The value is read when the window opens, hence the close and open.
    SetRegistryDword(HKEY_CURRENT_USER, kProgramKey, L"AppMiscOptions", AMO_EXIT_ON_DISCONNECT);
    window.Close();
    ASSERT_TRUE(window.Open());
    // A session that never connected must not close the window, even with the option set. The
    // pause gives a wrong close time to happen; the second session connects, ends and does close
    // it.
    Connect("127.0.0.1", UnusedPort());
    ASSERT_TRUE(WaitForText("Session closed...")) << Text();
    PumpFor(300);
    EXPECT_TRUE(IsWindowVisible(window));

    ASSERT_NO_FATAL_FAILURE(StartPeer("close"));
    Connect("127.0.0.1", peer.port);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(window); }, kSessionMs));
}

// While a connection exists the title-bar button and Exit ask first, as
// the options say; No leaves the session running.
TEST_F(MainWindowSessionTest, ClosingOrMinimisingWithASessionAsksFirst)
{
    const char kExitText[] = "Connection is still active!\nDo you want to disconnect and exit?";
    const char kMinimizeText[] = "Connection is still active!\nMinimizing the application will "
                                 "*not* automatically terminate the connection. Continue?";
    // No in either box changes nothing. Yes ends the program in the exit box but only minimises in
    // the other, where the session goes on. With no option set there is no box, so the expected
    // text is empty and the command ends the program directly.
    struct {
        DWORD options;
        UINT command;
        LPCWSTR caption;
        const char* text;
        UINT answer;
        BOOL minimised, ended;
    } cases[] = {
        {AMO_CONFIRM_EXIT, ID_TOOLS_EXIT, L" Vexaro", kExitText, IDNO, FALSE, FALSE},
        {AMO_CONFIRM_EXIT, IDOK, L" Vexaro", kExitText, IDYES, FALSE, TRUE},
        {AMO_MINIMIZE_ON_CLOSE, IDCANCEL, L" Minimize App. -  Vexaro", kMinimizeText, IDNO,
         FALSE, FALSE},
        {AMO_MINIMIZE_ON_CLOSE, IDOK, L" Minimize App. -  Vexaro", kMinimizeText, IDYES, TRUE,
         FALSE},
        {0, ID_TOOLS_EXIT, L" Vexaro", "", IDYES, FALSE, TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.options) + " " + std::to_string(c.command));
        ASSERT_NO_FATAL_FAILURE(StartPeer("hold"));
        window.m_dwAppMiscOptions = c.options;
        Connect("127.0.0.1", peer.port);
        ASSERT_TRUE(WaitForText("Connected to")) << Text();
        // The watcher must run before the command, as it gives the answer that closes the box.
        CBoxWatcher box(c.caption, c.answer);
        // Posted, not sent: the command is handled inside PumpFor, so the test does not call into
        // a handler that waits for an answer.
        window.PostMessage(WM_COMMAND, MAKEWPARAM(c.command, 0), 0);
        PumpFor(500);
        CString shown = box.Stop();
        char narrow[256];
        WideCharToMultiByte(CP_ACP, 0, shown, -1, narrow, sizeof narrow, NULL, NULL);
        EXPECT_STREQ(c.text, narrow);
        EXPECT_EQ(c.minimised, window.IsIconic());
        EXPECT_EQ(c.ended, !window.IsWindowVisible());
        // A modeless window is only hidden by the end of its dialog.
        if (!c.ended) {
            EXPECT_TRUE(window.m_pTelnet);
        }
        // A round may leave the window hidden or minimised, so each starts with a new one.
        window.Close();
        peer.Stop();
        ASSERT_TRUE(window.Open());
    }
}

// An empty host would be looked up as this machine.
TEST_F(MainWindowSessionTest, AFileWithoutAHostStartsNoSession)
{
    // "alice@" has a user part but nothing after the '@', so its host is empty as well. The user
    // "bob" is in the file to show that a refused file leaves neither host nor user behind, and no
    // pending login.
    for (const char* host : {"", "alice@"}) {
        SCOPED_TRACE(host);
        TELNET_SESSION_SETTINGS s;
        SetBuiltInSessionSettings(&s);
        char address[16], user[] = "bob";
        lstrcpyA(address, host);
        s.host = address;
        s.common.userId = user;
        CString path = WriteSessionFileOf(&s);
        // OpenSessionFile is called directly and shows its message before it returns, so the
        // watcher has to be there first.
        CBoxWatcher box(L" Vexaro");
        window.OpenSessionFile(path);
        EXPECT_EQ(0, lstrcmpW(L"Invalid Server Address!", box.Stop()));
        EXPECT_FALSE(window.m_pTelnet);
        EXPECT_FALSE(window.m_pCommandBar);
        EXPECT_FALSE(window.m_pszHost);
        EXPECT_FALSE(window.m_pszUserId);
        EXPECT_FALSE(window.m_bAutoLoginPending);
    }
}

// A connected status that comes after its object has gone (a late post)
// finds no session and changes nothing.
TEST_F(MainWindowSessionTest, AConnectedStatusWithoutASessionChangesNothing)
{
    // Both options would show an effect on a real connect, so the missing keep-awake timer and the
    // menu bar still in place mean that the status was ignored.
    window.m_dwAppMiscOptions = AMO_FULL_SCREEN | AMO_NO_POWER_SAVE;
    SendMessageW(window, WM_SESSION_EVENT, SE_STATUS, SESTAT_CONNECTED);
    EXPECT_EQ("Vexaro", Title());
    EXPECT_FALSE(window.m_bConnected);
    EXPECT_TRUE(window.m_pfnSend == SendNothing);
    EXPECT_EQ(0u, window.m_nKeepAwakeTimer);
    EXPECT_TRUE(window.MenuBar());
}

TEST_F(MainWindowSessionTest, TheBlinkTimerRunsOnceAndStops)
{
    // Stopping a timer that does not run is allowed and leaves the member at 0.
    SendMessageW(window, WM_SESSION_EVENT, SE_BLINK_TIMER, 0);
    EXPECT_EQ(0u, window.m_nBlinkTimer);
    SendMessageW(window, WM_SESSION_EVENT, SE_BLINK_TIMER, 1);
    SendMessageW(window, WM_SESSION_EVENT, SE_BLINK_TIMER, 1);
    EXPECT_EQ((UINT)IDT_BLINK, window.m_nBlinkTimer);
    SendMessageW(window, WM_SESSION_EVENT, SE_BLINK_TIMER, 0);
    EXPECT_EQ(0u, window.m_nBlinkTimer);
    // KillTimer fails when the window has no timer of that id. This shows that the stop reached
    // the timer itself and did not just clear the member.
    EXPECT_FALSE(KillTimer(window, IDT_BLINK));
}

} // namespace
