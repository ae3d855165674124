// Against inetutils telnetd: with our login script, the negotiation a real
// server drives, the automatic login, the terminal type and size, the
// shell and an interrupt's urgent data; with the real login program, a
// login as a test user.
#include "platform/win32.h"
#include <cstdio>
#include <string>
#include "TelnetFixture.h"
#include "ui_test.h"
#include "connections/SessionStatus.h"
#include "terminal/SessionEvent.h"

namespace {

class TelnetdTest : public TelnetTest
{
protected:
    // mode: "telnetd" (our login script) or "login" (the real one).
    void StartTelnetd(const char* mode)
    {
        std::string error;
        if (!peer.Start(mode, &error)) {
            if (error.find("root") != std::string::npos)
                GTEST_SKIP() << error;
            FAIL() << error;
        }
    }

    // The session as the main window starts it: the terminal's own size.
    void StartLoggingIn(const char* terminalType, const char* user, const char* password)
    {
        SetAutoLogin("login:", user, "password:", password);
        StartSession("127.0.0.1", peer.port, FALSE, (WORD)terminal->m_nColumns,
                     (WORD)terminal->m_nRows, terminalType);
    }

    std::string TerminalSize() const
    {
        char size[32];
        sprintf(size, "%d %d", terminal->m_nRows, terminal->m_nColumns);
        return size;
    }

    void Type(const std::string& line)
    {
        std::string typed = line + "\r";
        session->Send(typed.data(), (int)typed.size());
    }
};

TEST_F(TelnetdTest, LogsInAutomaticallyAndRunsTheShell)
{
    struct Case {
        const char* terminalType;
        const char* password;
    };
    const Case cases[] = { { "vt100", "p ss" }, { "xterm-color", "s3cr\xfft" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminalType);
        events.clear();
        ASSERT_NO_FATAL_FAILURE(StartTelnetd("telnetd"));
        if (IsSkipped())
            return;
        StartLoggingIn(c.terminalType, "vxuser", c.password);
        std::string record;
        ASSERT_TRUE(peer.ReadPeerFile("login-record.txt", &record));
        EXPECT_EQ(record, std::string("vxuser|") + c.password + "|" + c.terminalType + "|" +
                              TerminalSize() + "\n");
        EXPECT_EQ(Values(SE_AUTOLOGIN_ANSWERED).size(), 2u);
        EXPECT_TRUE(autoLogin.Cleared());
        ASSERT_TRUE(WaitForScreen("\n$")) << Screen();
        Type("echo hello");
        std::string commands;
        EXPECT_TRUE(peer.ReadPeerFile("commands.txt", &commands, "\n")) << commands;
        EXPECT_EQ(commands, "echo hello\n");
        EXPECT_TRUE(WaitForScreen("echo hello\nhello\n$")) << Screen();
        EXPECT_NE(Screen().find("login: vxuser"), std::string::npos) << Screen();
        EXPECT_EQ(Screen().find(c.password), std::string::npos) << Screen();
        EndSession();
        peer.Stop();
    }
}

TEST_F(TelnetdTest, NewWindowSizeReachesTheShell)
{
    ASSERT_NO_FATAL_FAILURE(StartTelnetd("telnetd"));
    if (IsSkipped())
        return;
    StartLoggingIn("vt100", "vxuser", "pw");
    ASSERT_TRUE(WaitForScreen("\n$")) << Screen();
    session->SendWindowSize(300, 50);
    Type("stty size");
    EXPECT_TRUE(WaitForScreen("50 300")) << Screen();
    session->Disconnect();
    EXPECT_TRUE(WaitForStatus(SESTAT_CLOSED));
}

// An interrupt makes telnetd flush its output and send urgent data: the
// output up to the mark is dropped and the shell's prompt comes back.
TEST_F(TelnetdTest, InterruptedOutputEndsAtTheDataMark)
{
    ASSERT_NO_FATAL_FAILURE(StartTelnetd("telnetd"));
    if (IsSkipped())
        return;
    StartLoggingIn("vt100", "vxuser", "pw");
    ASSERT_TRUE(WaitForScreen("\n$")) << Screen();
    Type("yes");
    ASSERT_TRUE(PumpUntil([&] { return Screen().find('$') == std::string::npos; }, 10000))
        << Screen();
    session->Send("\x03", 1);
    ASSERT_TRUE(WaitForScreen("\n$")) << Screen();
    Type("echo done");
    EXPECT_TRUE(WaitForScreen("\ndone\n$")) << Screen();
    session->Disconnect();
    EXPECT_TRUE(WaitForStatus(SESTAT_CLOSED));
}

// The real login program asks "<host> login: " and "Password: " itself,
// and only the right password gives the test user's shell.
TEST_F(TelnetdTest, RealLoginProgram)
{
    ASSERT_NO_FATAL_FAILURE(StartTelnetd("login"));
    if (IsSkipped())
        return;
    StartLoggingIn("vt100", peer.user.c_str(), peer.password.c_str());
    ASSERT_TRUE(WaitForScreen("\n$", 30000)) << Screen();
    EXPECT_EQ(Values(SE_AUTOLOGIN_ANSWERED).size(), 2u);
    Type("echo T=$TERM; stty size; id -un");
    std::string expected = "T=vt100\n" + TerminalSize() + "\n" + peer.user + "\n$";
    EXPECT_TRUE(WaitForScreen(expected)) << Screen();
    EXPECT_EQ(Screen().find("incorrect"), std::string::npos) << Screen();
    EXPECT_EQ(Screen().find(peer.password), std::string::npos) << Screen();
    session->Disconnect();
    EXPECT_TRUE(WaitForStatus(SESTAT_CLOSED));
}

}  // namespace
