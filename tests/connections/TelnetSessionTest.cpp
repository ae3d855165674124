// A Telnet session's life: what it reports on the way to a connection or
// a failure, the network path, the automatic login and its teardown.
#include "platform/win32.h"
#include <string>
#include <vector>
#include "ConnMgrSettings.h"
#include "TelnetFixture.h"
#include "ui_test.h"
#include "connections/SessionStatus.h"
#include "terminal/SessionEvent.h"

namespace {

typedef std::vector<LPARAM> Codes;

// A port on which nothing listens.
WORD ClosedPort()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = inet_addr("127.0.0.1");
    int size = sizeof(at);
    bind(s, (sockaddr*)&at, sizeof(at));
    getsockname(s, (sockaddr*)&at, &size);
    closesocket(s);
    WSACleanup();
    return ntohs(at.sin_port);
}

// An empty host would be looked up as this machine: no reader starts.
TEST_F(TelnetTest, EmptyOrZeroHostIsRefusedWithoutALookup)
{
    struct Case {
        const char* host;
        bool readerStarts;
    };
    const Case cases[] = { { "", false }, { nullptr, false }, { "0.0.0.0", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host ? c.host : "NULL");
        events.clear();
        StartSession(c.host, 23);
        EXPECT_EQ(!session->m_bReaderEnded, c.readerStarts);
        ASSERT_TRUE(WaitForStatus(SESTAT_CLOSED));
        EXPECT_EQ(Statuses(), (Codes{ SESTAT_BAD_ADDRESS, SESTAT_CLOSED }));
        EXPECT_STREQ(session->m_szAddress, "");
        EndSession();
    }
}

// The statuses the main window prints from, in order; the session itself
// feeds no text to the terminal.
TEST_F(TelnetTest, ReportsEachWayASessionEnds)
{
    struct Case {
        const char* name;
        const char* host;
        bool peer;
        Codes statuses;
        const char* address;
    };
    const Case cases[] = {
        { "host that does not resolve", "nosuch.vexaro.invalid", false,
          { SESTAT_RESOLVING, SESTAT_RESOLVE_FAILED, SESTAT_CLOSED }, "" },
        { "refused port", "127.0.0.1", false,
          { SESTAT_CONNECTING, SESTAT_CONNECT_FAILED, SESTAT_CLOSED }, "127.0.0.1" },
        { "peer that closes at once", "127.0.0.1", true,
          { SESTAT_CONNECTING, SESTAT_CONNECTED, SESTAT_CLOSED }, "127.0.0.1" },
        { "peer by name", "localhost", true,
          { SESTAT_RESOLVING, SESTAT_RESOLVED, SESTAT_CONNECTING, SESTAT_CONNECTED,
            SESTAT_CLOSED },
          "127.0.0.1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        WORD port = ClosedPort();
        if (c.peer) {
            StartScriptedPeer("127.0.0.1", "close");
            port = peer.port;
        }
        StartSession(c.host, port);
        ASSERT_TRUE(WaitForStatus(SESTAT_CLOSED));
        EXPECT_EQ(Statuses(), c.statuses);
        EXPECT_STREQ(session->m_szAddress, c.address);
        EXPECT_EQ(Screen(), "");
        EndSession();
        peer.Stop();
    }
}

// The byte handler runs on the thread that feeds the terminal.
DWORD g_feedThread;
int g_feedPriority;
TermByteHandler g_groundHandler;

void RecordFeedingThread(CTerminal* t, BYTE b)
{
    g_feedThread = GetCurrentThreadId();
    g_feedPriority = GetThreadPriority(GetCurrentThread());
    g_groundHandler(t, b);
}

TEST_F(TelnetTest, TheReaderFeedsAtTheHighestPriority)
{
    g_feedThread = 0;
    g_feedPriority = THREAD_PRIORITY_ERROR_RETURN;
    g_groundHandler = terminal->m_pfnByteHandler;
    terminal->m_pfnByteHandler = RecordFeedingThread;
    StartScriptedPeer("127.0.0.1", "send:41 quiet:300");
    StartSession("127.0.0.1", peer.port);
    ASSERT_TRUE(WaitForStatus(SESTAT_CLOSED));
    EXPECT_EQ(Screen(), "A");
    EXPECT_NE(g_feedThread, 0u);
    EXPECT_NE(g_feedThread, GetCurrentThreadId());
    EXPECT_EQ(g_feedPriority, THREAD_PRIORITY_HIGHEST);
}

// The reader waits in its synchronous "connecting" while this thread
// deletes the session: the delete serves that status and the failure that
// follows, or the two threads wait for each other for ever.
TEST_F(TelnetTest, DeleteWhileTheReaderWaitsOnTheOwner)
{
    StartScriptedPeer("127.0.0.1", "hold");
    StartSession("127.0.0.1", peer.port);
    Sleep(500);
    EXPECT_TRUE(events.empty());
    {
        CWatchdog watchdog(10000, "deleting the session");
        EndSession();
    }
    EXPECT_EQ(Statuses(), (Codes{ SESTAT_CONNECTING, SESTAT_CONNECT_FAILED }));
    PumpFor(100);
    EXPECT_EQ(Statuses().back(), SESTAT_CLOSED);
}

TEST_F(TelnetTest, DeleteWhileConnectedEndsTheReaderFirst)
{
    StartScriptedPeer("127.0.0.1", "send:41 hold");
    StartSession("127.0.0.1", peer.port);
    ASSERT_TRUE(WaitForScreen("A"));
    {
        CWatchdog watchdog(10000, "deleting the session");
        EndSession();
    }
    std::string record;
    EXPECT_TRUE(peer.ReadRecord(&record)) << "the peer never saw the connection close";
}

TEST_F(TelnetTest, DisconnectDuringConnect)
{
    std::string error;
    ASSERT_TRUE(peer.Start("stall", &error)) << error;
    StartSession("127.0.0.1", peer.port);
    ASSERT_TRUE(WaitForStatus(SESTAT_CONNECTING));
    PumpFor(300);
    session->Disconnect();
    ASSERT_TRUE(WaitForStatus(SESTAT_CLOSED, 5000));
    EXPECT_EQ(Statuses(), (Codes{ SESTAT_CONNECTING, SESTAT_CONNECT_FAILED, SESTAT_CLOSED }));
}

// The answers are written by the session on its socket with 0xFF doubled;
// nothing of them reaches the terminal.
TEST_F(TelnetTest, AutoLoginAnswersGoOutDoubledFromTheSession)
{
    StartScriptedPeer("127.0.0.1",
                      "send:686f7374206c6f67696e3a20 expect:7 "
                      "send:0d0a50617373776f72643a20 expect:12 quiet:300");
    SetAutoLogin("login:", "vxuser", "password:", "p\xffw");
    StartSession("127.0.0.1", peer.port);
    ASSERT_TRUE(WaitForStatus(SESTAT_CLOSED));
    EXPECT_EQ(PeerRecord(), std::string("vxuser\rp\xff\xffw\r"));
    EXPECT_EQ(Values(SE_AUTOLOGIN_ANSWERED), (Codes{ 0, 0 }));
    EXPECT_EQ(Screen(), "host login:\nPassword:");
    EXPECT_TRUE(autoLogin.Cleared());
}

// Nothing more comes from the host; the line gets its third column from
// this side, and the once-a-second step sees it.
TEST_F(TelnetTest, AutoLoginStepsOnceASecondWhileTheHostIsSilent)
{
    StartScriptedPeer("127.0.0.1", "send:3e3e expect:7 quiet:300");
    SetAutoLogin(nullptr, "vxuser", nullptr, nullptr);
    StartSession("127.0.0.1", peer.port);
    ASSERT_TRUE(WaitForScreen(">>"));
    PumpFor(1500);
    EXPECT_TRUE(Values(SE_AUTOLOGIN_ANSWERED).empty());
    terminal->FeedString(owner, " ");
    ASSERT_TRUE(WaitForStatus(SESTAT_CLOSED));
    EXPECT_EQ(PeerRecord(), "vxuser\r");
}

TEST_F(TelnetTest, CancelledAutoLoginAnswersNothing)
{
    StartScriptedPeer("127.0.0.1", "send:6c6f67 pause:500 send:696e3a20 quiet:1500");
    SetAutoLogin("login:", "vxuser", "password:", "secret");
    StartSession("127.0.0.1", peer.port);
    ASSERT_TRUE(WaitForScreen("log"));
    session->CancelAutoLogin();
    EXPECT_TRUE(autoLogin.Cleared());
    ASSERT_TRUE(WaitForStatus(SESTAT_CLOSED));
    EXPECT_EQ(PeerRecord(), "");
    EXPECT_EQ(Screen(), "login:");
}

// Hosts that are not this machine go through the network path (the peer
// listens on 127.0.0.2), asked for from the Telnet scheme on.
TEST_F(TelnetTest, NetworkPathComesFirstForOtherHosts)
{
    CConnMgrSettings connMgr;
    connMgr.SetDword(L"ConnectDelay", 700);
    StartScriptedPeer("127.0.0.2", "close");
    StartSession("127.0.0.2", peer.port, TRUE);
    ASSERT_TRUE(WaitForStatus(SESTAT_CLOSED));
    EXPECT_EQ(Values(SE_NETWORK_PATH), (Codes{ NETWORK_PATH_CHECKING }));
    EXPECT_EQ(Statuses(), (Codes{ SESTAT_CONNECTING, SESTAT_CONNECTED, SESTAT_CLOSED }));
    EXPECT_EQ(connMgr.MapLog(), "telnet://127.0.0.2;");
    EXPECT_EQ(connMgr.Count(L"Established"), 1u);
    EXPECT_EQ(connMgr.Count(L"Released"), 1u);
}

TEST_F(TelnetTest, NoNetworkPathEndsTheSession)
{
    const WCHAR* modes[] = { L"fail", L"refuse" };
    for (const WCHAR* mode : modes) {
        CConnMgrSettings connMgr;
        connMgr.SetText(L"Mode", mode);
        events.clear();
        StartSession("127.0.0.2", 23, TRUE);
        ASSERT_TRUE(WaitForStatus(SESTAT_CLOSED));
        EXPECT_EQ(Values(SE_NETWORK_PATH),
                  (Codes{ NETWORK_PATH_CHECKING, NETWORK_PATH_NOT_AVAILABLE }));
        EXPECT_EQ(Statuses(), (Codes{ SESTAT_CLOSED }));
        EXPECT_EQ(connMgr.Count(L"Released"), connMgr.Count(L"Established"));
        EndSession();
    }
}

// The path that never comes is given up by the disconnect or by the
// delete; the reader, which is still inside the establish, frees it.
TEST_F(TelnetTest, EndingWhileThePathIsAwaited)
{
    for (bool deleteAtOnce : { false, true }) {
        SCOPED_TRACE(deleteAtOnce ? "delete" : "disconnect");
        CConnMgrSettings connMgr;
        connMgr.SetText(L"Mode", L"wait");
        events.clear();
        StartSession("127.0.0.2", 23, TRUE);
        ASSERT_TRUE(PumpUntil([&] { return connMgr.Count(L"StatusReads") >= 2; }, 5000));
        {
            CWatchdog watchdog(10000, "ending the session");
            if (deleteAtOnce)
                EndSession();
            else
                session->Disconnect();
        }
        ASSERT_TRUE(WaitForStatus(SESTAT_CLOSED, 5000));
        EXPECT_EQ(Values(SE_NETWORK_PATH),
                  (Codes{ NETWORK_PATH_CHECKING, NETWORK_PATH_NOT_AVAILABLE }));
        EXPECT_EQ(connMgr.Count(L"Established"), 1u);
        EXPECT_EQ(connMgr.Count(L"Released"), 1u);
        EndSession();
    }
}

// With a failing path a local host still connects: no path was asked for.
TEST_F(TelnetTest, LocalHostsNeverAskForANetworkPath)
{
    const char* hosts[] = { "LocalHost", "127.0.0.1" };
    for (const char* host : hosts) {
        SCOPED_TRACE(host);
        CConnMgrSettings connMgr;
        connMgr.SetText(L"Mode", L"fail");
        events.clear();
        StartScriptedPeer("127.0.0.1", "close");
        StartSession(host, peer.port, TRUE);
        ASSERT_TRUE(WaitForStatus(SESTAT_CLOSED));
        EXPECT_TRUE(Values(SE_NETWORK_PATH).empty());
        Codes statuses = Statuses();
        ASSERT_GE(statuses.size(), 2u);
        EXPECT_EQ(statuses[statuses.size() - 2], SESTAT_CONNECTED);
        EXPECT_EQ(connMgr.MapLog(), "");
        EndSession();
        peer.Stop();
    }
}

}  // namespace
