// Against inetutils telnetd running our login script: the negotiation a
// real server drives, the automatic login, the terminal type and size.
#include "platform/win32.h"
#include <cstdio>
#include <string>
#include "TelnetFixture.h"
#include "connections/SessionStatus.h"
#include "terminal/SessionEvent.h"

namespace {

class TelnetdTest : public TelnetTest
{
protected:
    void StartTelnetd()
    {
        std::string error;
        if (!peer.Start("telnetd " TELNET_PEER_DIR "/telnet_login.sh", &error)) {
            if (error.find("root") != std::string::npos)
                GTEST_SKIP() << error;
            FAIL() << error;
        }
    }

    // The session as the main window starts it: the terminal's own size.
    void StartLoggingIn(const char* terminalType, const char* password)
    {
        SetAutoLogin("login:", "vxuser", "password:", password);
        StartSession("127.0.0.1", peer.port, FALSE, (WORD)terminal->m_nColumns,
                     (WORD)terminal->m_nRows, terminalType);
    }

    std::string ExpectedRecord(const char* terminalType, const char* password) const
    {
        char record[128];
        sprintf(record, "vxuser|%s|%s|%d %d\n", password, terminalType, terminal->m_nRows,
                terminal->m_nColumns);
        return record;
    }
};

TEST_F(TelnetdTest, LogsInAutomatically)
{
    struct Case {
        const char* terminalType;
        const char* password;
    };
    const Case cases[] = { { "vt100", "p ss" }, { "xterm-color", "s3cr\xfft" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminalType);
        events.clear();
        ASSERT_NO_FATAL_FAILURE(StartTelnetd());
        if (IsSkipped())
            return;
        StartLoggingIn(c.terminalType, c.password);
        std::string record;
        ASSERT_TRUE(peer.ReadRecord(&record));
        EXPECT_EQ(record, ExpectedRecord(c.terminalType, c.password));
        EXPECT_EQ(Values(SE_AUTOLOGIN_ANSWERED).size(), 2u);
        EXPECT_TRUE(autoLogin.Cleared());
        EXPECT_NE(Screen().find("login: vxuser"), std::string::npos) << Screen();
        EXPECT_EQ(Screen().find(c.password), std::string::npos) << Screen();
        EndSession();
        peer.Stop();
    }
}

TEST_F(TelnetdTest, NewWindowSizeReachesTheShell)
{
    ASSERT_NO_FATAL_FAILURE(StartTelnetd());
    if (IsSkipped())
        return;
    StartLoggingIn("vt100", "pw");
    std::string record;
    ASSERT_TRUE(peer.ReadRecord(&record));
    ASSERT_TRUE(WaitForScreen("\n$")) << Screen();
    session->SendWindowSize(300, 50);
    session->Send("stty size\r\n", 11);
    EXPECT_TRUE(WaitForScreen("50 300")) << Screen();
    session->Disconnect();
    EXPECT_TRUE(WaitForStatus(SESTAT_CLOSED));
}

}  // namespace
