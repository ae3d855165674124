// The main window's answers to the SSH worker: WM_SSH_EVENT records sent
// from a worker thread as the worker sends them, with the boxes and
// prompts they raise answered from another thread, and what the terminal
// shows afterwards.
#include "platform/win32.h"
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "ui_test.h"
#include "MainWindowTestSupport.h"
#include "SshEventTestSupport.h"
#include "connections/ssh/SshConnection.h"
#include "connections/ssh/SshKeyFolder.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"
#include "sessions/SessionFile.h"
#include "terminal/Terminal.h"

namespace {

// Sends one code from a thread of its own, as the SSH worker does, while
// this thread goes on handling messages (and so the request).
LRESULT SendAsWorker(HWND window, int code, LPARAM argument)
{
    // The record lives in this function's stack frame and the thread works on it through a
    // pointer, so the function must not return while the thread runs. The result starts at -1,
    // which differs from the 0 and 1 the tests expect, so a call that never answered cannot pass
    // for one that did.
    struct Call {
        HWND window;
        int code;
        LPARAM argument;
        LRESULT result;
        static DWORD WINAPI Run(LPVOID p)
        {
            Call* c = (Call*)p;
            c->result = SendSshEvent(c->window, c->code, c->argument);
            return 0;
        }
    } call = { window, code, argument, -1 };
    // The answer comes back through the record, not the thread's exit code, which is 0 whatever
    // the window replied.
    HANDLE thread = CreateThread(NULL, 0, Call::Run, &call, 0, NULL);
    // A plain wait here would deadlock: the worker waits for the window's answer, and the window
    // belongs to this thread. The check is an EXPECT so that a timeout still goes on to the wait
    // below.
    EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; },
                          20000)) << "code " << code;
    // After a timeout the thread may still write to the record, so the function stays until it has
    // ended. A hung request therefore hangs the test instead of writing into a dead stack frame.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return call.result;
}

// The one dialog seen, or an empty record.
SeenDialog Only(const std::vector<SeenDialog>& seen)
{
    // An EXPECT does not leave the function, so the empty list has to be handled on the next line
    // as well.
    EXPECT_EQ(1u, seen.size());
    return seen.empty() ? SeenDialog() : seen[0];
}

class SshEventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMainWindowRegistry();
        ASSERT_TRUE(window.Open());
    }

    void TearDown() override
    {
        window.Close();
        ResetMainWindowRegistry();
    }

    LRESULT Send(int code, LPARAM argument) { return SendAsWorker(window, code, argument); }
    // The pointer travels as it is, without a copy. The text has to live until Send returns, which
    // is after the worker thread has ended.
    LRESULT SendText(int code, const char* text) { return Send(code, (LPARAM)text); }
    std::string Shown() { return TerminalText(window.m_pTerminal); }

    // A connection object that never started: what the worker would have
    // found out about its host.
    CSshConnection* FakeConnection(const char* host, const char* address)
    {
        // The window gets the bare pointer and an earlier one is not freed, so m_pSsh must be NULL
        // before the call. Afterwards either the test deletes the object and clears the pointer,
        // or a worker-ended event makes the window let go of it.
        window.m_pSsh = new CSshConnection;
        window.m_pSsh->m_strHost.Assign(host);
        window.m_pSsh->m_strAddress.Assign(address);
        return window.m_pSsh;
    }

    CTestMainWindow window;
};

TEST_F(SshEventTest, PromptShowsItsTextAndReturnsTheAnswerOrNothing)
{
    // The result tells an empty answer from a cancelled prompt: both leave an empty text, but OK
    // gives 1 and Cancel gives 0. An echo of 0 means that the edit field shows what is typed.
    struct Case {
        const char* name;
        DWORD flags;
        DialogAnswer answer;
        LRESULT result;
        const char* text;
        WCHAR echo;
    } cases[] = {
        { "password OK", SSH_PROMPT_MASKED, TypeAndPress("s3cret", IDOK), 1, "s3cret", '*' },
        { "password Cancel", SSH_PROMPT_MASKED, TypeAndPress("s3cret", IDCANCEL), 0, "", '*' },
        { "plain OK", 0, TypeAndPress("alice", IDOK), 1, "alice", 0 },
        { "empty OK", 0, Press(IDOK), 1, "", 0 },
    };
    for (const Case& c : cases) {
        CPromptRequest request("Password for alice@server:", c.flags);
        // Old text in the answer must not survive. The Cancel and empty OK cases expect an empty
        // answer, so they would fail if this text were left in place.
        request.answer.Assign("left over");
        // The answerer has to be watching before the request goes out, because Send does not
        // return until the dialog has been closed.
        CDialogAnswerer answerer(IsPrompt, { c.answer });
        EXPECT_EQ(c.result, Send(SSHEV_PROMPT, (LPARAM)&request)) << c.name;
        SeenDialog seen = Only(answerer.Stop());
        EXPECT_EQ(" Vexaro/SSH :: User Input", seen.caption) << c.name;
        EXPECT_EQ("Password for alice@server:", seen.prompt) << c.name;
        EXPECT_EQ(c.echo, seen.passwordChar) << c.name;
        // An answer may have no buffer at all, and a std::string must not be built from a null
        // pointer, so null counts as empty here.
        EXPECT_EQ(c.text, std::string(request.answer.text ? request.answer.text : "")) << c.name;
    }
    // Nothing of the answers reaches the terminal.
    EXPECT_EQ(std::string::npos, Shown().find("s3cret"));
}

TEST_F(SshEventTest, ShortTextsUseTheSystemBoxAndLongOnesTheProgramBox)
{
    // The first two cases sit on either side of the limit: 192 characters still go to the system
    // box, 193 to the program's. The program's box sets a line end before and after the text. Bare
    // line feeds become CR LF unless the text already holds such a pair: the third case is
    // converted, while in the fourth the lone line feed after "two" stays.
    struct Case {
        const char* name;
        std::string text;
        UINT flags;
        UINT press;
        bool programBox;
        std::string shown;
    } cases[] = {
        { "192 characters", std::string(192, 'a'), MB_YESNO | MB_ICONQUESTION, IDNO, false,
          std::string(192, 'a') },
        { "193 characters", std::string(193, 'b'), MB_YESNO | MB_ICONQUESTION, IDYES, true,
          "\r\n" + std::string(193, 'b') + "\r\n" },
        { "bare line ends", "first\n" + std::string(200, 'c') + "\nlast", MB_OK, IDOK, true,
          "\r\nfirst\r\n" + std::string(200, 'c') + "\r\nlast\r\n" },
        { "one CR LF pair kept as it is", "one\r\ntwo\n" + std::string(200, 'd'),
          MB_RETRYCANCEL, IDRETRY, true, "\r\none\r\ntwo\n" + std::string(200, 'd') + "\r\n" },
    };
    for (const Case& c : cases) {
        CMessageBoxRequest request(c.text.c_str(), " Confirm :: SSH2", c.flags);
        // Choosing the predicate by case makes the kind of box part of what is checked, besides
        // its text.
        CDialogAnswerer answerer(c.programBox ? IsProgramBox : IsSystemBox, { Press(c.press) });
        // The return value says that the event was handled; the button pressed comes back in the
        // request's result.
        EXPECT_EQ(1, Send(SSHEV_MESSAGE_BOX, (LPARAM)&request)) << c.name;
        SeenDialog seen = Only(answerer.Stop());
        EXPECT_EQ((int)c.press, request.result) << c.name;
        EXPECT_EQ(c.shown, seen.text) << c.name;
        if (!c.programBox) {
            EXPECT_EQ(" Confirm :: SSH2", seen.caption) << c.name;
        }
    }
}

// The new-host question: only a Yes chosen by the user is a Yes.
TEST_F(SshEventTest, AHostKeyQuestionNeverAnsweredIsNotAccepted)
{
    // With 240 characters the question is over the 192 that the system box takes, so the program's
    // own box shows it, as the predicate below expects.
    std::string question(240, 'k');
    {
        CMessageBoxRequest request(question.c_str(), " Confirm :: SSH2", MB_YESNO | MB_ICONQUESTION);
        // The close is posted, so the answering thread does not wait for the box to go. A Yes/No
        // box has no Cancel button, yet closing it has to give IDCANCEL, which a caller cannot
        // mistake for a Yes.
        CDialogAnswerer answerer(IsProgramBox,
                                 { [](HWND box) { PostMessageW(box, WM_CLOSE, 0, 0); } });
        Send(SSHEV_MESSAGE_BOX, (LPARAM)&request);
        EXPECT_TRUE(Only(answerer.Stop()).hasYes);
        EXPECT_EQ(IDCANCEL, request.result) << "closed without a button";
    }
    {
        CMessageBoxRequest request(question.c_str(), " Confirm :: SSH2", MB_YESNO | MB_ICONQUESTION);
        // No handler knows this code, so nothing writes to the request. The IDCANCEL checked next
        // is the value it was created with, and a refused event thus reads as "not accepted".
        EXPECT_EQ(0, Send(SSHEV_MESSAGE_BOX + 1, (LPARAM)&request));
        EXPECT_EQ(IDCANCEL, request.result) << "code not handled";
    }
    // The handle is kept from before the close, so that the worker sends to a window that no
    // longer exists, as it may when the user closes the program during a login. TearDown closes
    // the window a second time, which Close has to bear.
    HWND gone = window.m_hWnd;
    window.Close();
    CMessageBoxRequest request(question.c_str(), " Confirm :: SSH2", MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(0, SendAsWorker(gone, SSHEV_MESSAGE_BOX, (LPARAM)&request));
    EXPECT_EQ(IDCANCEL, request.result) << "window gone";
}

TEST_F(SshEventTest, WarningBoxShowsTheTextWithOnlyOk)
{
    CDialogAnswerer answerer(IsProgramBox, { Press(IDOK) });
    // This event carries the bare text and no request record, so no button is reported back. The
    // text has just 40 characters and still gets the program's box: the 192-character limit of the
    // message box event does not apply.
    EXPECT_EQ(1, SendText(SSHEV_WARNING_BOX, "HOST KEY HAS CHANGED!\nFingerprint: ab:cd"));
    SeenDialog seen = Only(answerer.Stop());
    EXPECT_EQ("\r\nHOST KEY HAS CHANGED!\r\nFingerprint: ab:cd\r\n", seen.text);
    EXPECT_FALSE(seen.hasYes);
}

TEST_F(SshEventTest, PrintsProgressLogErrorAndWarningLines)
{
    // For the session events the argument is the protocol number that goes into the line: 2 prints
    // "SSH2", 1 prints "SSH1".
    EXPECT_EQ(1, Send(SSHEV_SESSION_REQUESTING, 2));
    EXPECT_EQ(1, SendText(SSHEV_LOG, "Server version: OpenSSH_9.2"));
    EXPECT_EQ(1, SendText(SSHEV_ERROR, "Authentication failed."));
    EXPECT_EQ(1, SendText(SSHEV_WARNING, "Weak cipher."));
    EXPECT_EQ(1, Send(SSHEV_SESSION_DENIED, 1));
    EXPECT_EQ(1, Send(SSHEV_SESSION_STARTED, 2));
    std::string shown = Shown();
    // One search for the whole block also fixes the order of the lines and that nothing comes
    // between them. The denied line is followed by an empty one.
    EXPECT_NE(std::string::npos,
              shown.find("Requesting SSH2 session...\n"
                         "Server version: OpenSSH_9.2\n"
                         "ERROR // Authentication failed.\n"
                         "WARNING // Weak cipher.\n"
                         "SSH1 session denied.\n\n"
                         "SSH2 session started.\n"))
        << shown;
}

TEST_F(SshEventTest, TerminalInfoAnswersTypeCellsAndPixels)
{
    lstrcpyA(window.m_options.terminalType, "xterm");
    CTerminal* terminal = window.m_pTerminal;
    CTerminalRequest request;
    EXPECT_EQ(1, Send(SSHEV_TERMINAL_INFO, (LPARAM)&request));
    EXPECT_STREQ("xterm", request.terminalType.text);
    // With no columns the width check below would compare zero with zero and prove nothing.
    ASSERT_GT(terminal->m_nColumns, 0);
    EXPECT_EQ(terminal->m_nColumns, request.columns);
    EXPECT_EQ(terminal->m_nRows, request.rows);
    // The pixel size is cells times cell size: 80 columns of 8 pixels would be reported as 640.
    EXPECT_EQ(terminal->m_nColumns * terminal->m_cxCell, request.width);
    EXPECT_EQ(terminal->m_nRows * terminal->m_cyCell, request.height);
}

TEST_F(SshEventTest, HostRequestsAnswerFromTheConnection)
{
    // A host given by its address is written once, without the brackets. In the last row there is
    // no connection: the two queries come back empty and the append adds nothing.
    struct Case {
        const char* host;
        const char* address;
        const char* name;
        const char* dotted;
        const char* appended;
    } cases[] = {
        { "myhost", "10.0.0.1", "myhost", "10.0.0.1", "> myhost(10.0.0.1)" },
        { "10.0.0.1", "10.0.0.1", "10.0.0.1", "10.0.0.1", "> 10.0.0.1" },
        { NULL, NULL, "", "", "> " },
    };
    for (const Case& c : cases) {
        if (c.host)
            FakeConnection(c.host, c.address);
        CAnsiBuffer name = {}, address = {}, appended = {};
        // The old text tells the requests apart: the two queries must replace or clear it, while
        // the append must keep what is there.
        name.Assign("stale");
        address.Assign("stale");
        appended.Assign("> ");
        EXPECT_EQ(1, Send(SSHEV_GET_HOST_NAME, (LPARAM)&name));
        EXPECT_EQ(1, Send(SSHEV_GET_HOST_ADDRESS, (LPARAM)&address));
        EXPECT_EQ(1, Send(SSHEV_APPEND_HOST, (LPARAM)&appended));
        EXPECT_EQ(c.name, std::string(name.text ? name.text : "")) << c.name;
        EXPECT_EQ(c.dotted, std::string(address.text ? address.text : "")) << c.name;
        EXPECT_EQ(c.appended, std::string(appended.text)) << c.name;
        // No worker-ended event is sent here, so the test frees the object itself. The pointer
        // must be NULL afterwards, both for the row without a connection and for the window's
        // close.
        delete window.m_pSsh;
        window.m_pSsh = NULL;
    }
}

TEST_F(SshEventTest, LocalHostNameKeepsAnAddressWhoseNameHasNoDot)
{
    CAnsiBuffer text = {};
    // The buffer serves both ways: the address goes in and a name found for it would replace it.
    // The loopback address usually resolves to "localhost", which has no dot, so the address
    // stays.
    text.Assign("127.0.0.1");
    EXPECT_EQ(1, Send(SSHEV_LOCAL_HOST_NAME, (LPARAM)&text));
    EXPECT_STREQ("127.0.0.1", text.text);
}

// The pattern goes behind the key folder in the requester's buffer and is
// cut to what is left of it.
TEST_F(SshEventTest, KeyFilePatternsCompleteThePathInTheRequestersBuffer)
{
    CString longPattern(L'x', 400);
    struct Case {
        int code;
        CString* member;
        LPCWSTR pattern;
    } cases[] = {
        { SSHEV_SSH1_KEY_PATTERN, &window.m_strSsh1KeyPattern, L"identity" },
        { SSHEV_PUBKEY_PATTERN, &window.m_strPubkeyPattern, L"id_*" },
        { SSHEV_HOSTKEY_PATTERN, &window.m_strHostbasedPattern, L"" },
        { SSHEV_PUBKEY_PATTERN, &window.m_strPubkeyPattern, longPattern },
    };
    for (const Case& c : cases) {
        *c.member = c.pattern;
        // Eight characters more than the buffer the handler may assume, all filled with a mark,
        // make a write past the end visible.
        WCHAR path[SSH_KEY_PATH_SIZE + 8];
        for (WCHAR& ch : path)
            ch = '#';
        GetSshKeyFolder(path);
        int folder = lstrlenW(path);
        ASSERT_GT(folder, 0);
        // The handler gets a pointer into the middle of the buffer, behind the folder, and no
        // length. It has to work out the room left from the folder's own length.
        EXPECT_EQ(1, Send(c.code, (LPARAM)(path + folder))) << c.code;
        // One place is kept for the ending zero. With a size of 100 and a folder of 30 characters,
        // 69 characters of the pattern would fit.
        CString expected = CString(path, folder) + CString(c.pattern).Left(SSH_KEY_PATH_SIZE - 1 - folder);
        EXPECT_EQ(Utf8(expected), Utf8(path)) << c.code;
        EXPECT_EQ('#', path[SSH_KEY_PATH_SIZE]) << "written past the buffer";
    }
}

TEST_F(SshEventTest, RequestsWithoutARecordDoNothingAndUnknownCodesAreRefused)
{
    // A known code without a record still counts as handled and returns 1. No answerer runs here,
    // so a box or prompt raised for a null record would hold up Send and fail the test.
    int requests[] = { SSHEV_PROMPT, SSHEV_TERMINAL_INFO, SSHEV_GET_HOST_NAME,
                       SSHEV_GET_HOST_ADDRESS, SSHEV_APPEND_HOST, SSHEV_LOCAL_HOST_NAME,
                       SSHEV_MESSAGE_BOX, SSHEV_WARNING_BOX, SSHEV_SSH1_KEY_PATTERN,
                       SSHEV_PUBKEY_PATTERN, SSHEV_HOSTKEY_PATTERN, SSHEV_LOG, SSHEV_ERROR,
                       SSHEV_WARNING };
    for (int code : requests)
        EXPECT_EQ(1, Send(code, 0)) << code;
    int unknown[] = { 0, 99, 240, 301, 700, 1000, 1040, 3000 };
    for (int code : unknown)
        EXPECT_EQ(0, Send(code, 0)) << code;
}

// Keys are sent only once the shell is ready; the end of the worker ends
// the session like a closed Telnet connection.
TEST_F(SshEventTest, SendFunctionsFollowTheShellAndTheWorkerEndClosesTheSession)
{
    FakeConnection("server", "127.0.0.1");
    // The string passes to the window, which releases it with delete[], so it must come from
    // new[]. The size is six letters and the ending zero.
    window.m_pszHost = new char[7];
    lstrcpyA(window.m_pszHost, "server");
    // The session's bar takes the place of the idle one, so that the last check of this test can
    // show the idle bar coming back.
    window.CreateMenuBar(0, IDR_SESSION_TOOLBAR);
    EXPECT_EQ(1, Send(SSHEV_CONNECTING, 0));
    EXPECT_EQ(1, Send(SSHEV_CONNECTED, 0));
    // A connection alone does not open the way for keys: both functions stay at SendNothing until
    // the shell is ready.
    EXPECT_TRUE(window.m_pfnSend == &SendNothing);
    EXPECT_TRUE(window.m_pfnSendRaw == &SendNothing);
    EXPECT_EQ("server - Vexaro", WindowTextOf(window));
    EXPECT_EQ(1, Send(SSHEV_SESSION_STARTED, 2));
    EXPECT_EQ(1, Send(SSHEV_SHELL_READY, 0));
    // The two pointers part here: typed text goes through the echo function, raw data straight to
    // the connection.
    EXPECT_TRUE(window.m_pfnSend == &CVexaroDlg::SendWithEcho);
    EXPECT_TRUE(window.m_pfnSendRaw == &CVexaroDlg::SendSsh);

    // A posted event returns at once and is handled while the loop below pumps. The window clears
    // m_pSsh in answer, which is the sign to wait for.
    PostMessageW(window, WM_SSH_EVENT, SSHEV_WORKER_ENDED, 0);
    EXPECT_TRUE(PumpUntil([&] { return window.m_pSsh == NULL; }, 5000));
    EXPECT_TRUE(window.m_pfnSend == &SendNothing);
    std::string shown = Shown();
    EXPECT_NE(std::string::npos, shown.find("Trying 127.0.0.1 (PORT: ")) << shown;
    EXPECT_NE(std::string::npos, shown.find("Connected to 127.0.0.1...")) << shown;
    EXPECT_NE(std::string::npos, shown.find("Session closed...")) << shown;
    EXPECT_TRUE(window.OptionsPopup() != NULL);
}

TEST_F(SshEventTest, NetworkPathProgressBecomesSessionEvents)
{
    window.m_pszHost = new char[5];
    lstrcpyA(window.m_pszHost, "host");
    EXPECT_EQ(1, Send(SSHEV_NETWORK_PATH, 100));
    EXPECT_EQ(1, Send(SSHEV_NETWORK_PATH, 200));
    EXPECT_EQ(1, Send(SSHEV_NETWORK_PATH, 150));
    // The two lines have to follow each other directly, so output between them from any of the
    // three steps would fail the test.
    std::string shown = Shown();
    EXPECT_NE(std::string::npos,
              shown.find("Checking network path for host...\nNetwork path not available!\n"))
        << shown;
}

// A global, because the byte handler is a plain function that gets the terminal and the byte but
// no context of the test's.
std::string g_transferred;

void RecordTransferByte(CTerminal*, BYTE b)
{
    g_transferred += (char)b;
}

// Received data goes through whatever byte handler the terminal has, on
// the worker's thread.
TEST_F(SshEventTest, ReceivedDataReachesTheTerminalsCurrentByteHandler)
{
    struct Feed {
        CTerminal* terminal;
        const char* data;
        int length;
        static DWORD WINAPI Run(LPVOID p)
        {
            Feed* f = (Feed*)p;
            CVexaroDlg::SshReceiveCallback((const BYTE*)f->data, f->length, f->terminal);
            return 0;
        }
    };
    auto feedFromWorker = [&](const char* data, int length) {
        Feed feed = { window.m_pTerminal, data, length };
        HANDLE thread = CreateThread(NULL, 0, Feed::Run, &feed, 0, NULL);
        // Messages are handled while the data goes in, so a message sent to the window from the
        // worker's thread would not block it.
        EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; },
                              5000));
        CloseHandle(thread);
    };
    feedFromWorker("hello\r\n\x1b[1mworld", 17);
    // An empty delivery with a null pointer must pass without being read.
    feedFromWorker(NULL, 0);
    EXPECT_NE(std::string::npos, Shown().find("hello\nworld"));

    g_transferred.clear();
    // The terminal's own handler is put back before the check, so the rest of the test and the
    // window's close run with the usual one.
    TermByteHandler saved = window.m_pTerminal->m_pfnByteHandler;
    window.m_pTerminal->m_pfnByteHandler = RecordTransferByte;
    feedFromWorker("\x01\x02\xff", 3);
    window.m_pTerminal->m_pfnByteHandler = saved;
    EXPECT_EQ(std::string("\x01\x02\xff"), g_transferred);
}

// The login name is asked for while none is known; the stored password
// does not stay in the window once the connection has it.
TEST_F(SshEventTest, StartAsksForTheLoginNameUntilGivenAndGivesUpOnCancel)
{
    window.m_pszHost = new char[10];
    lstrcpyA(window.m_pszHost, "127.0.0.1");
    window.m_nPort = 1;   // nothing listens: the worker fails and ends
    window.m_pszPassword = new char[7];
    lstrcpyA(window.m_pszPassword, "stored");
    {
        // StartSshSession asks on this thread and returns after the prompt has closed, so the
        // answer has to come from the answerer's thread.
        CDialogAnswerer answerer(IsPrompt, { Press(IDCANCEL) });
        window.StartSshSession(SSH_PROTO_AUTO, NULL, NULL, NULL, NULL, NULL);
        SeenDialog seen = Only(answerer.Stop());
        EXPECT_EQ(" Vexaro/SSH :: User Input", seen.caption);
        EXPECT_EQ("Please enter SSH login ID\r\nfor '127.0.0.1' :", seen.prompt);
        EXPECT_EQ(0, seen.passwordChar);
        EXPECT_TRUE(window.m_pSsh == NULL);
        EXPECT_TRUE(window.m_pszPassword == NULL) << "a start given up drops the password";
        EXPECT_TRUE(window.OptionsPopup() != NULL) << "the idle menu bar stays";
    }

    // The start given up above has dropped the password, so the second start needs a new one.
    window.m_pszPassword = new char[7];
    lstrcpyA(window.m_pszPassword, "stored");
    // The first OK leaves the field empty and brings the prompt up again; the second gives the
    // name. That makes two dialogs.
    CDialogAnswerer answerer(IsPrompt, { Press(IDOK), TypeAndPress("alice", IDOK) });
    window.StartSshSession(SSH_PROTO_AUTO, NULL, NULL, L"identity", L"id_*", NULL);
    EXPECT_EQ(2u, answerer.Stop().size()) << "an empty name asks again";
    ASSERT_TRUE(window.m_pszUserId);
    EXPECT_STREQ("alice", window.m_pszUserId);
    EXPECT_TRUE(window.m_pszPassword == NULL);
    EXPECT_EQ("id_*", Utf8(window.m_strPubkeyPattern));
    EXPECT_EQ("", Utf8(window.m_strHostbasedPattern));
    // The worker may have failed already, but its end is an event for this thread to handle.
    // Without this check the wait below could pass with no connection ever made.
    ASSERT_TRUE(window.m_pSsh != NULL);
    EXPECT_TRUE(PumpUntil([&] { return window.m_pSsh == NULL; }, 15000));
    std::string shown = Shown();
    EXPECT_NE(std::string::npos, shown.find("Connection failed!")) << shown;
    EXPECT_NE(std::string::npos, shown.find("Session closed...")) << shown;
}

// An SSH session file starts with its own login name, password, protocol
// and key-file patterns, and asks nothing.
TEST_F(SshEventTest, SessionFileStartsWithItsLoginAndKeyPatterns)
{
    WCHAR path[MAX_PATH];
    GetTempPathW(MAX_PATH, path);
    lstrcatW(path, L"ssh-event-test.vxs");
    SSH_SESSION_SETTINGS file;
    // Loading a file that does not exist fills the record with defaults, so just the fields this
    // test cares about are set below.
    LoadSessionSettings(L"C:\\no such file", &file);
    file.host = NewText("127.0.0.1");
    file.port = 1;   // nothing listens: the worker fails and ends
    file.protocolMode = SSH_PROTO_SSH2;
    file.common.userId = NewText("bob");
    file.common.password = NewText("filepw");
    file.ssh2PublicKeyFile = NewText("id_rsa*");
    ASSERT_EQ(SESSION_WRITE_OK, SaveSessionSettings(path, &file));
    // The strings made with NewText belong to the record and go with it; the saved file is all
    // that is used from here on.
    FreeSessionSettings(&file);

    // No prompt is expected, but one that did come up would block OpenSessionFile. It would be
    // cancelled and recorded, and the test would fail instead of hanging.
    CDialogAnswerer answerer(IsPrompt, { Press(IDCANCEL) });
    window.OpenSessionFile(path);
    ASSERT_TRUE(window.m_pSsh != NULL);
    // The connection's fields are read before messages are pumped, since handling the worker's end
    // takes the object away.
    EXPECT_STREQ("filepw", window.m_pSsh->m_strPassword.text);
    EXPECT_STREQ("bob", window.m_pSsh->m_strUser.text);
    EXPECT_EQ(SSH_PROTO_SSH2, window.m_pSsh->m_nProtocolMode);
    EXPECT_TRUE(window.m_pszPassword == NULL) << "the window keeps no copy";
    EXPECT_EQ("id_rsa*", Utf8(window.m_strPubkeyPattern));
    EXPECT_EQ("", Utf8(window.m_strSsh1KeyPattern));
    // The worker has to be finished before the fixture closes the window, and a late prompt would
    // still be seen during this wait.
    EXPECT_TRUE(PumpUntil([&] { return window.m_pSsh == NULL; }, 15000));
    EXPECT_TRUE(answerer.Stop().empty()) << "no prompt";
    DeleteFileW(path);
}

} // namespace
