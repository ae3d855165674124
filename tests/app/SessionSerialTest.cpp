// Serial session files in the main window against a socat pty pair: a
// real login through agetty with a command typed with xdotool, and a far
// end driven by the test for the automatic login's answers, Break and
// typed 8-bit characters.
#include "platform/win32.h"
#include <cstring>
#include <string>
#include "gtest_wrap.h"
#include "DlgScript.h"
#include "ui_test.h"
#include "MainWindowProgram.h"
#include "MainWindowTestSupport.h"
#include "SerialPeer.h"
#include "app/RecentSessions.h"
#include "connections/SerialSession.h"
#include "resources/resource.h"
#include "sessions/SessionFile.h"
#include "terminal/Terminal.h"
#include "test_id.h"

namespace {

CString WriteSerialSessionFile(LPCWSTR path, DWORD com, const char* loginPrompt,
                               const char* user, const char* passwordPrompt,
                               const char* password)
{
    COM_SESSION_SETTINGS s;
    SetBuiltInSessionSettings(&s);
    s.portSettings.port = com;
    s.common.loginPrompt = (char*)loginPrompt;
    s.common.userId = (char*)user;
    s.common.passwordPrompt = (char*)passwordPrompt;
    s.common.password = (char*)password;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_EQ(SESSION_WRITE_OK, WriteSessionFile(file, &s));
    CloseHandle(file);
    return path;
}

class SessionSerialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMainWindowRegistry();
        wsprintfW(path, L"Z:\\tmp\\vexaro-serial-%u.Vexaro", TestProcessId());
        ASSERT_TRUE(window.Open());
    }

    void TearDown() override
    {
        window.Close();
        peer.Stop();
        DeleteFileW(path);
        ResetMainWindowRegistry();
    }

    void StartPeer(unsigned com)
    {
        std::string error;
        ASSERT_TRUE(peer.Start(com, &error)) << error;
    }

    std::string Screen() { return ScreenText(window.m_pTerminal); }

    CTestMainWindow window;
    CSerialPeer peer;
    WCHAR path[MAX_PATH];
};

TEST_F(SessionSerialTest, ASessionFileLogsInThroughAgettyAndATypedCommandIsAnswered)
{
    ASSERT_NO_FATAL_FAILURE(StartPeer(5));
    std::string answer;
    ASSERT_TRUE(peer.Command("agetty", &answer));
    char user[64], password[64];
    ASSERT_EQ(2, sscanf(answer.c_str(), "USER %63s %63s", user, password)) << answer;
    WriteSerialSessionFile(path, 5, "login:", user, "Password:", password);
    window.OpenSessionFile(path);
    ASSERT_TRUE(window.Shows("Connected to COM5...")) << Screen();
    EXPECT_NE(std::string::npos,
              Screen().find("\n> COM Port     : COM5\n> Baud Rate    : 9600\n"
                            "> Data Bits    : 8\n> Parity       : None\n> Stop Bits    : 1\n"
                            "> Flow Control : None\n\nConnected to COM5...\n"))
        << Screen();
    EXPECT_EQ(0, lstrcmpW(L"COM5@9600,8,N,1 - Vexaro", window.Title()));
    // The shell's prompt once both answers went out with their Enter.
    ASSERT_TRUE(window.Shows("\n$\n")) << Screen();
    EXPECT_EQ(std::string::npos, Screen().find(password)) << Screen();
    PumpFor(500);
    ASSERT_TRUE(TypeText("COM5@9600,8,N,1 - Vexaro", "echo hello"));
    ASSERT_TRUE(window.Shows("$ echo hello")) << Screen();
    ASSERT_TRUE(RunHost("xdotool", "key Return", true));
    ASSERT_TRUE(window.Shows("$ echo hello\nhello\n$")) << Screen();
    TakeScreenshot(VEXARO_SERIAL_SCREENSHOT);

    window.SendMessage(WM_COMMAND, ID_DISCONNECT);
    ASSERT_TRUE(window.Shows("Session closed...")) << Screen();
    EXPECT_FALSE(window.m_pSerial);
    EXPECT_EQ(0, lstrcmpW(L"Vexaro", window.Title()));
}

// Session > Direct COM Port: the port chosen in the dialog, then Connect:
// the session runs on that port both ways.
TEST_F(SessionSerialTest, TheNewSerialDialogStartsASessionOnItsPort)
{
    DeleteDefaultsFile(SESSION_TYPE_COM);
    ASSERT_NO_FATAL_FAILURE(StartPeer(7));
    CDlgScript script;
    script.Then(L"New Session :: Serial", [](HWND d) {
        SetText(d, IDC_NS_PORT, L"7");
        Command(d, ID_NEWSESSION_CONNECT);
    });
    script.Run([&] {
        window.PostMessage(WM_COMMAND, MAKEWPARAM(ID_SESSION_DIRECT_COM, 0), 0);
        PumpFor(200);
        return 0;
    });
    PumpUntil([&] { return script.Left() == 0; }, 5000);
    EXPECT_EQ(0u, script.Left());
    ASSERT_TRUE(window.Shows("Connected to COM7...")) << Screen();
    EXPECT_EQ(0, lstrcmpW(L"COM7@9600,8,N,1 - Vexaro", window.Title()));
    ASSERT_TRUE(peer.Send("from the far end\r\n"));
    EXPECT_TRUE(window.Shows("from the far end")) << Screen();
    window.m_pfnSend(&window, "typed", 5);
    std::string received;
    EXPECT_TRUE(peer.ReceivedAtLeast(5, &received)) << received;
    EXPECT_EQ("typed", received);
}

// A serial session as the New serial dialog leaves it is recorded with its
// settings; after a restart its entry opens the same port at the same
// rate, and the line carries bytes both ways.
TEST_F(SessionSerialTest, ARecentSerialEntryOpensItsPortAgainAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(StartPeer(9));
    COM_PORT_SETTINGS settings = {9, 19200, 8, 0, 0, FLOW_RTS_CTS};
    window.FreeAutoLoginStrings();
    window.m_strSessionFile.Empty();
    window.m_nRecentIndex = 0;
    window.m_bAddToRecent = TRUE;
    window.StartSerialSession(&settings);
    ASSERT_TRUE(window.Shows("Connected to COM9...")) << Screen();
    ASSERT_EQ(1, window.m_recentTexts.GetSize());
    EXPECT_EQ(0, lstrcmpW(L"COM9@19200,8,N,1,HW", window.m_recentTexts[0]));
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_CURRENT_USER, RECENT_SESSIONS_KEY, 0, KEY_QUERY_VALUE, &key));
    BYTE record[64];
    DWORD size = sizeof record;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"SessionData_1", NULL, NULL, record, &size));
    RegCloseKey(key);
    ASSERT_EQ(14u, size);
    EXPECT_EQ(0, memcmp(record + 2, &settings, 12));
    window.SendMessage(WM_COMMAND, ID_DISCONNECT);
    ASSERT_TRUE(window.Shows("Session closed...")) << Screen();
    window.Close();

    ASSERT_TRUE(window.Open());
    ASSERT_EQ(1, window.m_recentTexts.GetSize());
    window.SendMessage(WM_COMMAND, ID_RECENT_SESSION_FIRST, 0);
    ASSERT_TRUE(window.Shows("Connected to COM9...")) << Screen();
    EXPECT_NE(std::string::npos, Screen().find("> Baud Rate    : 19200\n")) << Screen();
    EXPECT_EQ(0, lstrcmpW(L"COM9@19200,8,N,1,HW - Vexaro", window.Title()));
    ASSERT_TRUE(peer.Send("again\r\n"));
    EXPECT_TRUE(window.Shows("again")) << Screen();
    window.m_pfnSend(&window, "back", 4);
    std::string received;
    EXPECT_TRUE(peer.ReceivedAtLeast(4, &received)) << received;
    EXPECT_EQ("back", received);
    EXPECT_EQ(1, window.m_nRecentIndex);
}

// The far end's prompt waits on the line before the port opens: its
// answer is read at once, and its Enter must not be lost before the
// window has shown the connection.
TEST_F(SessionSerialTest, AnswersToAPromptQueuedBeforeTheOpenArriveWithTheirEnter)
{
    ASSERT_NO_FATAL_FAILURE(StartPeer(12));
    ASSERT_TRUE(peer.Send("\r\nhost login: "));
    WriteSerialSessionFile(path, 12, "login:", "vxuser", "password:", "p ss");
    window.OpenSessionFile(path);
    // A window busy elsewhere a while: what the reader sends is served, the
    // posted connected status waits.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 1000;) {
        MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_SENDMESSAGE);
        MSG sent;
        PeekMessageW(&sent, NULL, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    std::string received;
    ASSERT_TRUE(peer.ReceivedAtLeast(7, &received)) << received;
    EXPECT_EQ("vxuser\r", received);
    ASSERT_TRUE(peer.Send("\r\nPassword: "));
    ASSERT_TRUE(peer.ReceivedAtLeast(12, &received)) << received;
    EXPECT_EQ("vxuser\rp ss\r", received);
    EXPECT_EQ(0, lstrcmpW(L"COM12@9600,8,N,1 - Vexaro", window.Title()));

    // Break is a line break: no byte goes out for it.
    window.SendKey(VK_CANCEL, TRUE);
    // A typed 8-bit character goes out as its code page's byte.
    window.m_options.codePage = 1252;
    for (WPARAM ch : {0x00E9, 0x20AC}) {
        MSG msg = {window.m_hWnd, WM_CHAR, ch, 1};
        window.PreTranslateMessage(&msg);
    }
    ASSERT_TRUE(peer.ReceivedAtLeast(14, &received)) << received;
    PumpFor(300);
    ASSERT_TRUE(peer.Received(&received));
    EXPECT_EQ("vxuser\rp ss\r\xe9\x80", received);

    // Bytes from 0x80 up show as the code page has them.
    ASSERT_TRUE(peer.Send("\r\n\xe9\xfc\x80\r\n"));
    ASSERT_TRUE(window.Shows("\n\xe9\xfc\x80\n")) << Screen();
}

} // namespace
