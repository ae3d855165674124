// The main window's protocol 1 path end to end against our protocol 1
// server, started by the test on loopback: the new-host question, the
// password and pass-phrase prompts, keys typed into the shell, the column
// switch as a window size, and what "known_hosts" keeps.
#include "platform/win32.h"
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "ui_test.h"
#include "MainWindowProgram.h"
#include "MainWindowTestSupport.h"
#include "SshEventTestSupport.h"
#include "SshHostTools.h"
#include "SshPeerKeyRoot.h"
#include "SshPeerServers.h"
#include "connections/ssh/SshConnection.h"
#include "terminal/Terminal.h"

namespace {

const DWORD kLoginMs = 30000;
const char kPassword[] = "Ssh1-Secret-77";

// The key pairs are made once for the suite. Each test then gets its own server, key root and
// window, since gtest builds a new fixture object per test. A test calls StartServer first,
// because StartLogin takes the port and HostLine the key file from m_server.
class SshEventSsh1Test : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_keys = MakeHostTempDir("vexaro-ssh1-window-keys");
        std::string output;
        // The script's error output joins its normal output, so s_error can tell why the keys are
        // missing. The failure is kept here and reported by SetUp in each test.
        s_ready = RunHostCommand(SSH_PEERS_DIR "/make_ssh1_keys.sh " + s_keys + " 2>&1",
                                 &output) == 0;
        s_error = output;
    }
    static void TearDownTestSuite() { RemoveHostTree(s_keys); }

    // The key root is set before the window opens, so the window's work with key files falls under
    // m_root, where KnownHosts reads.
    void SetUp() override
    {
        ASSERT_TRUE(s_ready) << s_error;
        ResetMainWindowRegistry();
        m_root = MakeHostTempDir("vexaro-ssh1-events");
        ASSERT_TRUE(m_keyRoot.Set(m_root));
        ASSERT_TRUE(window.Open());
        SetForegroundWindow(window);
    }

    // gtest runs this even after a fatal failure in SetUp or the test. The window closes while its
    // server still runs, and the folder goes last, once the key root no longer points to it.
    void TearDown() override
    {
        window.Close();
        StopSshPeer(&m_server);
        m_keyRoot.Restore();
        ResetMainWindowRegistry();
        RemoveHostTree(m_root);
    }

    // options: JSON members without braces.
    void StartServer(const std::string& options = "", const std::string& hostKey = "")
    {
        // The object stays open here and gets its closing brace in the call below. Each optional
        // part brings its own leading comma, so the option "ciphers": 8 becomes one more member
        // after "pub_keys". Values are not escaped: they must be valid JSON as given.
        std::string json = "{\"passwords\": {\"pilot\": \"" + std::string(kPassword) +
                           "\"}, \"pub_keys\": \"" + s_keys + "/all.pub\"";
        if (!hostKey.empty())
            json += ", \"host_key\": \"" + hostKey + "\"";
        if (!options.empty())
            json += ", " + options;
        std::string error;
        // A fatal failure leaves only this helper, which is why the tests wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(StartSsh1Peer(&m_server, json + "}", &error)) << error;
    }

    std::string Shown() { return TerminalText(window.m_pTerminal); }
    bool WaitShown(const std::string& text, DWORD ms = kLoginMs)
    {
        return WaitWindowShows(window, text, ms);
    }
    // The window has dropped its connection when m_pSsh is NULL. False means the time ran out
    // first.
    bool WaitEnded(DWORD ms = kLoginMs)
    {
        return PumpUntil([&] { return window.m_pSsh == NULL; }, ms);
    }
    // A failed read is not reported: the tests judge the text alone.
    std::string KnownHosts()
    {
        std::string text;
        ReadHostFile(m_root + "/ssh_keys/known_hosts", &text);
        return text;
    }
    // The server's host key as a "known_hosts" line of ours.
    std::string HostLine()
    {
        std::string text;
        ReadHostFile(m_server.dir + "/host_key.pub", &text);
        return "127.0.0.1" + text.substr(text.find(' '));
    }
    std::string Record() { return PeerRecord(m_server); }

    // Returns with the login still under way, so any dialog answerer must exist before the call.
    // The old host text is freed because the window owns it as an array.
    void StartLogin(const Ssh1Prefs* prefs = NULL, LPCWSTR keyPattern = L"")
    {
        delete[] window.m_pszHost;
        window.m_pszHost = NewText("127.0.0.1");
        window.m_nPort = (WORD)m_server.port;
        window.m_pszUserId = NewText("pilot");
        window.StartSshSession(SSH_PROTO_SSH1, prefs, NULL, keyPattern, NULL, NULL);
    }

    bool LogIn(std::vector<DialogAnswer> answers, std::vector<SeenDialog>* seen,
               const Ssh1Prefs* prefs = NULL, LPCWSTR keyPattern = L"")
    {
        CDialogAnswerer answerer(IsProgramDialog, answers);
        StartLogin(prefs, keyPattern);
        // The text alone is not enough: keys reach the shell only once the send function is the
        // SSH one. The answerer is stopped on failure too, so seen tells how far a failed login
        // came.
        bool up = WaitShown("SSH1 session started.") &&
                  PumpUntil([&] { return window.m_pfnSendRaw == &CVexaroDlg::SendSsh; },
                            kLoginMs);
        *seen = answerer.Stop();
        return up;
    }

    // Typed on the keyboard into the session's window; Enter apart, once
    // the echo of the text is back.
    bool Type(const char* text)
    {
        PumpFor(500);
        std::string args = std::string("search --onlyvisible --name \"^127.0.0.1 - Vexaro$\" "
                                       "windowfocus --sync type --delay 30 \"") + text + "\"";
        // Each step runs only if the one before it worked, so no Enter is sent after a text whose
        // echo did not come back. The text stands between double quotes in the command and must
        // hold none itself.
        return RunHost("xdotool", args.c_str(), true) && WaitShown(text, 10000) &&
               RunHost("xdotool", "key Return", true);
    }

    // The window's own send function, as its macros and panels use it.
    void SendLine(const char* line)
    {
        window.m_pfnSend(&window, line, lstrlenA(line));
        window.m_pfnSend(&window, "\r", 1);
    }

    void ExitShell()
    {
        SendLine("exit");
        EXPECT_TRUE(WaitEnded());
        // The server writes its record in its own time, so the confirmation may appear after the
        // window has already let go of the connection.
        EXPECT_TRUE(PumpUntil([&] {
            return Record().find("\"exit_confirmation\"") != std::string::npos;
        }, 5000)) << Record();
    }

    static inline std::string s_keys;
    static inline bool s_ready = false;
    static inline std::string s_error;
    SshPeerServer m_server;
    std::string m_root;
    CSshPeerKeyRoot m_keyRoot;
    CTestMainWindow window;
};

const DialogAnswer kYes = Tap(IDYES);
const DialogAnswer kNo = Tap(IDNO);
// The same constant goes into the server's JSON for "pilot", so this answer is the accepted one.
const DialogAnswer kPasswordAnswer = TypeAndPress(kPassword, IDOK);

TEST_F(SshEventSsh1Test, NewHostRefusedStoresNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    CDialogAnswerer answerer(IsProgramDialog, { kNo });
    StartLogin();
    EXPECT_TRUE(WaitEnded());
    std::vector<SeenDialog> seen = answerer.Stop();
    // A single dialog means that no password was asked for after the host was refused.
    ASSERT_EQ(1u, seen.size());
    EXPECT_TRUE(seen[0].hasYes);
    EXPECT_NE(std::string::npos, seen[0].text.find("ssh-rsa1")) << seen[0].text;
    EXPECT_EQ("", KnownHosts());
    EXPECT_NE(std::string::npos, Shown().find("ERROR // Host key verification failed."));
    EXPECT_NE(std::string::npos, Shown().find("SSH1 session denied."));
}

// With the default preferences against a server of 3des and blowfish,
// blowfish; the key stored, typed keys answered, the column switch sent
// rows first, and the next login asks only the password.
TEST_F(SshEventSsh1Test, NewHostAcceptedThenTheShellAnswersTypedKeys)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    std::vector<SeenDialog> seen;
    DialogAnswer yesWithScreenshot = [](HWND dialog) {
        // Gives the box time to paint before the screenshot.
        PumpFor(500);
        TakeScreenshot(VEXARO_SSH1_QUESTION_SCREENSHOT);
        TapBarButton(dialog, IDYES);
    };
    ASSERT_TRUE(LogIn({ yesWithScreenshot, kPasswordAnswer }, &seen)) << Shown();
    ASSERT_EQ(2u, seen.size());
    EXPECT_TRUE(seen[1].isPrompt);
    EXPECT_EQ(" Vexaro/SSH1 :: User Input", seen[1].caption);
    EXPECT_EQ("Enter login password for 'pilot@127.0.0.1'.", seen[1].prompt);
    EXPECT_EQ(HostLine(), KnownHosts());
    // Address, key bits and public exponent, with the modulus after them. These numbers are fixed
    // here, apart from the server's own file that HostLine reads.
    EXPECT_EQ(0u, KnownHosts().find("127.0.0.1 1024 65537 "));

    CAnsiBuffer info = {};
    window.m_pSsh->GetInfoText(&info);
    EXPECT_EQ("> Protocol :\nSSH1 (SSH-1.5-Ssh1Peer)\n> Cipher :\nblowfish\n"
              "> Compression Level :\n0 (disabled)",
              std::string(info.text ? info.text : ""));
    // The comparison above used a copy of the text, so the buffer can be released now.
    WipeText(&info);

    EXPECT_TRUE(Type("echo hello"));
    // The line break before "hello" tells the shell's answer from the echo of the typed command.
    EXPECT_TRUE(WaitShown("echo hello\nhello\n", 10000)) << Shown();
    PumpFor(500);
    TakeScreenshot(VEXARO_SSH1_SESSION_SCREENSHOT);
    // Kept from before the switch: on a screen already 132 columns wide, the wait below would pass
    // without any switch.
    int columns = window.m_pTerminal->m_nColumns;
    SendLine("wide");
    EXPECT_TRUE(PumpUntil([&] { return window.m_pTerminal->m_nColumns == 132; }, 10000));
    EXPECT_TRUE(PumpUntil([&] {
        // The comma and the next name are part of the match, so 132 is the whole number and 1320
        // would not pass.
        return Record().find("\"columns\": 132, \"width\"") != std::string::npos;
    }, 10000)) << Record();
    EXPECT_NE(columns, 132);
    EXPECT_EQ(std::string::npos, Shown().find(kPassword));
    ExitShell();

    ASSERT_TRUE(LogIn({ kPasswordAnswer }, &seen)) << Shown();
    ASSERT_EQ(1u, seen.size());
    EXPECT_TRUE(seen[0].isPrompt);
    ExitShell();
}

TEST_F(SshEventSsh1Test, TripleDesWithCompression)
{
    ASSERT_NO_FATAL_FAILURE(StartServer("\"ciphers\": 8"));
    // With the host already recorded no question comes up, so the password is the only answer
    // needed. The server must be running by now, as HostLine reads its key.
    ASSERT_TRUE(WriteHostFile(m_root + "/ssh_keys/known_hosts", HostLine(), 0644));
    Ssh1Prefs prefs;
    DefaultSsh1Prefs(&prefs);
    prefs.compressionLevel = 6;
    std::vector<SeenDialog> seen;
    ASSERT_TRUE(LogIn({ kPasswordAnswer }, &seen, &prefs)) << Shown();
    CAnsiBuffer info = {};
    window.m_pSsh->GetInfoText(&info);
    std::string text = info.text ? info.text : "";
    WipeText(&info);
    // Both the cipher and the level are checked: 6 comes from the changed preferences, where the
    // defaults show 0.
    EXPECT_NE(std::string::npos, text.find("> Cipher :\n3des\n> Compression Level :\n6"))
        << text;
    SendLine("echo hello");
    EXPECT_TRUE(WaitShown("echo hello\nhello\n", 10000)) << Shown();
    ExitShell();
}

// The program's prompts and boxes, and the system's box of a short text.
bool IsAnyDialog(HWND dialog)
{
    return IsProgramDialog(dialog) || IsSystemBox(dialog);
}

TEST_F(SshEventSsh1Test, KeyFilePassPhraseTypedOrWrong)
{
    ASSERT_NO_FATAL_FAILURE(StartServer("\"auths\": 4"));
    ASSERT_TRUE(WriteHostFile(m_root + "/ssh_keys/known_hosts", HostLine(), 0644));
    std::string key, pub;
    ASSERT_TRUE(ReadHostFile(s_keys + "/locked", &key) &&
                ReadHostFile(s_keys + "/locked.pub", &pub));
    // The pair is copied to the test's key folder under the name that the key pattern "locked"
    // asks for.
    ASSERT_TRUE(WriteHostFile(m_root + "/ssh_keys/locked", key) &&
                WriteHostFile(m_root + "/ssh_keys/locked.pub", pub, 0644));

    // A wrong pass phrase: the error box, then the session is denied.
    CDialogAnswerer answerer(IsAnyDialog, { TypeAndPress("not the phrase", IDOK), Press(IDOK) });
    StartLogin(NULL, L"locked");
    EXPECT_TRUE(WaitEnded());
    std::vector<SeenDialog> seen = answerer.Stop();
    // The prompt and the error box, and no third dialog: a wrong phrase does not lead to a second
    // try or to a password prompt.
    ASSERT_EQ(2u, seen.size()) << Shown();
    EXPECT_TRUE(seen[0].isPrompt);
    EXPECT_NE(std::string::npos, seen[0].prompt.find("locked (locked key)"));
    EXPECT_EQ(" Error :: SSH1", seen[1].caption);
    EXPECT_NE(std::string::npos, Shown().find("SSH1 session denied."));

    // The same window and server are used again. The phrase is the only answer given, so the login
    // rests on the key.
    ASSERT_TRUE(LogIn({ TypeAndPress("pass phrase 1", IDOK) }, &seen, NULL, L"locked"))
        << Shown();
    // The line wraps on the narrow screen.
    EXPECT_NE(std::string::npos, Shown().find("Server allowed 'locked'")) << Shown();
    EXPECT_EQ(std::string::npos, Shown().find("pass phrase 1"));
    ExitShell();
}

TEST_F(SshEventSsh1Test, ChangedHostKeyWarnsAndEnds)
{
    std::string other = m_root + "/other_host_key.json";
    ASSERT_NO_FATAL_FAILURE(StartServer("", other));
    // A line for the address with a key that is not the server's.
    std::string line = "127.0.0.1 1024 65537 12345678901234567890\n";
    ASSERT_TRUE(WriteHostFile(m_root + "/ssh_keys/known_hosts", line, 0644));
    CDialogAnswerer answerer(IsProgramDialog, { Tap(IDOK) });
    StartLogin();
    EXPECT_TRUE(WaitEnded());
    std::vector<SeenDialog> seen = answerer.Stop();
    ASSERT_EQ(1u, seen.size()) << Shown();
    // The box has no Yes, so the changed key cannot be accepted from it.
    EXPECT_FALSE(seen[0].hasYes);
    EXPECT_NE(std::string::npos, seen[0].text.find("REMOTE HOST IDENTIFICATION HAS CHANGED"));
    EXPECT_NE(std::string::npos, Shown().find("ERROR // Host key verification failed."));
    // The whole file is compared: the old line is neither replaced nor joined by the server's key.
    EXPECT_EQ(line, KnownHosts());
}

} // namespace
