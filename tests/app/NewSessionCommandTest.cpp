// Session > Telnet and SSH in the window's own loop: what the window keeps
// of the dialog, an address without a host, Cancel, and the login texts of
// the defaults file, which never reach the connection.
#include "platform/win32.h"
#include <string>
#include "gtest_wrap.h"
#include "DlgScript.h"
#include "MainWindowTestSupport.h"
#include "resources/resource.h"
#include "sessions/SessionFile.h"

namespace {

const WCHAR kTelnet[] = L"New Session :: Telnet";

class NewSessionCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMainWindowRegistry();
        DeleteDefaultsFile(SESSION_TYPE_TELNET);
        ASSERT_TRUE(window.Open());
    }
    void TearDown() override
    {
        window.Close();
        DeleteDefaultsFile(SESSION_TYPE_TELNET);
        ResetMainWindowRegistry();
    }
    // The command as the menu gives it, run in the window's loop.
    INT_PTR Run(CDlgScript& script, UINT id)
    {
        return script.Run([&] {
            window.PostMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
            PumpFor(200);
            return 0;
        });
    }
    CTestMainWindow window;
};

TEST_F(NewSessionCommandTest, AnAddressWithoutAHostStartsNothing)
{
    TELNET_SESSION_SETTINGS s;
    SetBuiltInSessionSettings(&s);
    char host[] = "defaults.example", prompt[] = "login:", password[] = "secret";
    s.host = host;
    s.common.loginPrompt = prompt;
    s.common.password = password;
    ASSERT_EQ(SESSION_WRITE_OK, SaveSessionSettings(NULL, &s));
    std::string message;
    CDlgScript script;
    script.Then(kTelnet, [](HWND d) {
        SetText(d, IDC_NS_ADDRESS, L"alice@");
        Command(d, ID_NEWSESSION_CONNECT);
    });
    script.Then(L" Vexaro", [&](HWND box) {
        message = BoxText(box);
        Command(box, IDOK);
    });
    Run(script, ID_SESSION_TELNET);
    PumpUntil([&] { return script.Left() == 0; }, 5000);
    EXPECT_EQ(0u, script.Left());
    EXPECT_EQ("Invalid Server Address!", message);
    EXPECT_FALSE(window.m_pTelnet);
    EXPECT_FALSE(window.m_pszHost);
    EXPECT_STREQ("alice", window.m_pszUserId);
    EXPECT_FALSE(window.m_pszLoginPrompt);
    EXPECT_FALSE(window.m_pszPassword);
}

TEST_F(NewSessionCommandTest, CancelKeepsTheWindowIdle)
{
    CDlgScript script;
    script.Then(kTelnet, [](HWND d) { Command(d, IDCANCEL); });
    Run(script, ID_SESSION_TELNET);
    PumpUntil([&] { return script.Left() == 0; }, 5000);
    PumpFor(200);
    EXPECT_FALSE(window.m_pTelnet);
    EXPECT_FALSE(window.m_pCommandBar);
}

// The flags, port, terminal type and key map go into the window before the
// session starts; a type the options cannot hold becomes vt100.
TEST_F(NewSessionCommandTest, TheDialogsValuesReachTheWindow)
{
    CDlgScript script;
    script.Then(kTelnet, [](HWND d) {
        SetText(d, IDC_NS_ADDRESS, L"bob@127.0.0.1");
        SetText(d, IDC_NS_PORT, L"1");
        Choose(d, IDC_NS_KEY_MAP, 1);
        Click(d, IDC_NS_LOCAL_ECHO);
        Click(d, IDC_NS_VIRTUAL_SCREEN);
    });
    script.Then(kTelnet, [](HWND d) { Command(d, ID_NEWSESSION_CONNECT); });
    Run(script, ID_SESSION_TELNET);
    // Nothing listens on port 1: the session ends at once, the window keeps
    // what it was given.
    PumpUntil([&] { return script.Left() == 0 && window.m_pszHost != NULL; }, 5000);
    PumpUntil([&] { return window.m_pTelnet == NULL; }, 10000);
    EXPECT_STREQ("127.0.0.1", window.m_pszHost);
    EXPECT_STREQ("bob", window.m_pszUserId);
    EXPECT_EQ(1, window.m_nPort);
    EXPECT_STREQ("xterm-color", window.m_options.terminalType);
    EXPECT_TRUE(window.m_options.localEcho);
    EXPECT_TRUE(window.m_options.virtualScreen);
    EXPECT_FALSE(window.m_options.sendCrLf);
}

} // namespace
