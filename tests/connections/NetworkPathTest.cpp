// The network path against the Connection Manager stand-in: what it asks
// for, how long it waits, and that a cancel is never lost.
#include "platform/win32.h"
#include <string>
#include "gtest_wrap.h"
#include "ConnMgrSettings.h"
#include "Watchdog.h"
#include "connections/NetworkPath.h"

namespace {

// The expected URLs in the mapping test spell this address out, so a change here has to be
// repeated there.
const wchar_t kHost[] = L"203.0.113.9";

TEST(LocalHost, OnlyTheTwoNamesOfThisMachine)
{
    struct Case {
        const char* host;
        BOOL local;
    };
    const Case cases[] = {
        { "localhost", TRUE },   { "LOCALHOST", TRUE },  { "LocalHost", TRUE },
        { "127.0.0.1", TRUE },   { "127.0.0.2", FALSE }, { "localhost.", FALSE },
        { " localhost", FALSE }, { "localhos", FALSE },  { "::1", FALSE },
        { "", FALSE },           { nullptr, FALSE },
    };
    for (const Case& c : cases) {
        // A null char pointer must not be streamed into the failure message, so the null row gets
        // a printable name.
        const char* name = c.host ? c.host : "NULL";
        EXPECT_EQ(IsLocalHost(c.host), c.local) << name;
        // Passing -1 as the length converts the terminator as well, so the row "" tests an empty
        // wide string, while the nullptr row skips the conversion and passes a real null.
        wchar_t wide[32] = {};
        if (c.host)
            MultiByteToWideChar(CP_ACP, 0, c.host, -1, wide, 32);
        EXPECT_EQ(IsLocalHostW(c.host ? wide : nullptr), c.local) << name;
    }
}

// The Telnet scheme index is 1, SSH's 0.
TEST(NetworkPath, EstablishAsTheConnectionManagerAnswers)
{
    struct Case {
        const char* name;
        const WCHAR* mode;
        const WCHAR* mapSchemes;    // NULL: every scheme maps
        int firstScheme;
        BOOL connected;
        // The URLs asked for, in order and each ended by a semicolon, in the form MapLog returns
        // them.
        std::string mapped;
        DWORD established;
    };
    const std::string ssh = "ssh://203.0.113.9;", telnet = "telnet://203.0.113.9;",
                      http = "http://203.0.113.9;";
    const Case cases[] = {
        { "connects", L"connect", nullptr, 1, TRUE, telnet, 1 },
        { "connection fails", L"fail", nullptr, 1, FALSE, telnet, 1 },
        { "establish refused", L"refuse", nullptr, 1, FALSE, telnet, 0 },
        { "no scheme maps", L"connect", L"ftp://;", 1, FALSE, telnet + http, 0 },
        { "from index 1 ssh is never tried", L"connect", L"ssh://;", 1, FALSE, telnet + http, 0 },
        { "from index 0 the first that maps wins", L"connect", L"telnet://;http://;", 0, TRUE,
          ssh + telnet, 1 },
        { "the last scheme", L"connect", L"http://;", 1, TRUE, telnet + http, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CConnMgrSettings connMgr;
        connMgr.SetText(L"Mode", c.mode);
        if (c.mapSchemes)
            connMgr.SetText(L"MapSchemes", c.mapSchemes);
        // Allocated on the heap so that the test chooses when the destructor runs and can count
        // releases before and after it.
        CNetworkPath* path = new CNetworkPath(NULL);
        EXPECT_EQ(path->Establish(kHost, c.firstScheme), c.connected);
        EXPECT_EQ(connMgr.MapLog(), c.mapped);
        EXPECT_EQ(connMgr.Count(L"Established"), c.established);
        // A failure leaves nothing held; a path that is up is held until the end.
        EXPECT_EQ(connMgr.Count(L"Released"), c.connected ? 0u : c.established);
        delete path;
        // Deleting releases a path that is still up, but must not release again what a failed
        // Establish gave back. "connects" goes from 0 to 1 here, "connection fails" is already at
        // 1 and stays there.
        EXPECT_EQ(connMgr.Count(L"Released"), c.established);
    }
}

TEST(NetworkPath, WaitsForTheConnectionPollingTwiceASecond)
{
    CConnMgrSettings connMgr;
    // With reads 500 ms apart, those at 0, 500, 1000 and 1500 ms come too early and the one at
    // 2000 ms sees the connection. That makes five reads, and the limits of 4 and 6 leave room for
    // timer jitter.
    connMgr.SetDword(L"ConnectDelay", 1600);
    CNetworkPath path(NULL);
    DWORD start = GetTickCount();
    EXPECT_TRUE(path.Establish(kHost, 1));
    DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, 1500u);
    EXPECT_LT(elapsed, 2600u);
    EXPECT_GE(connMgr.Count(L"StatusReads"), 4u);
    EXPECT_LE(connMgr.Count(L"StatusReads"), 6u);
}

TEST(NetworkPath, NullHostMapsNothing)
{
    CConnMgrSettings connMgr;
    CNetworkPath path(NULL);
    EXPECT_FALSE(path.Establish(nullptr, 0));
    EXPECT_EQ(connMgr.MapLog(), "");
}

// Cancels the path from another thread after a delay, as the user's
// disconnect does.
class CCancelLater
{
public:
    // The thread may run before the constructor returns, so the two members it reads are set in
    // the initializer list, ahead of CreateThread.
    CCancelLater(CNetworkPath* path, DWORD delayMs) : m_path(path), m_delay(delayMs)
    {
        m_thread = CreateThread(NULL, 0, Run, this, 0, NULL);
    }
    // Joining here means Cancel has returned before the path can be destroyed, provided the path
    // was created first and outlives this object.
    ~CCancelLater()
    {
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }

private:
    static DWORD WINAPI Run(LPVOID param)
    {
        CCancelLater* self = (CCancelLater*)param;
        Sleep(self->m_delay);
        self->m_path->Cancel();
        return 0;
    }

    CNetworkPath* m_path;
    DWORD m_delay;
    HANDLE m_thread;
};

// Wherever the cancel falls (before the establish, during the establish
// call, while the status is polled) Establish gives up at once and the
// request is released exactly once.
TEST(NetworkPath, CancelIsNeverLost)
{
    struct Case {
        const char* name;
        DWORD establishDelay;
        int cancelAt;           // ms after Establish begins; -1: before it
        DWORD established;
    };
    const Case cases[] = {
        { "before Establish", 0, -1, 0 },
        { "during the establish call", 800, 200, 1 },
        { "while the status is polled", 0, 700, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CConnMgrSettings connMgr;
        connMgr.SetText(L"Mode", L"wait");
        connMgr.SetDword(L"EstablishDelay", c.establishDelay);
        CNetworkPath* path = new CNetworkPath(NULL);
        // This cancel precedes the call it has to stop, so the path must remember it and make no
        // request at all.
        if (c.cancelAt < 0)
            path->Cancel();
        DWORD start = GetTickCount();
        {
            // Declared before the canceller and so destroyed after it: the time limit also covers
            // the wait for the cancelling thread.
            CWatchdog watchdog(10000, "a cancelled Establish");
            CCancelLater cancel(path, c.cancelAt < 0 ? 0 : c.cancelAt);
            EXPECT_FALSE(path->Establish(kHost, 1));
        }
        DWORD stopAt = c.cancelAt < 0 ? 0 : c.cancelAt;
        // The establish call may run to its end before the cancel takes effect, so the later of
        // the two moments counts, plus 300 ms of slack. The rows get 300, 1100 and 1000 ms.
        DWORD latest = (c.establishDelay > stopAt ? c.establishDelay : stopAt) + 300;
        EXPECT_LE(GetTickCount() - start, latest);
        EXPECT_EQ(connMgr.Count(L"Established"), c.established);
        EXPECT_EQ(connMgr.Count(L"Released"), c.established);
        delete path;
        EXPECT_EQ(connMgr.Count(L"Released"), c.established);
    }
}

TEST(NetworkPath, CancelReleasesAPathThatIsUpOnce)
{
    CConnMgrSettings connMgr;
    CNetworkPath path(NULL);
    ASSERT_TRUE(path.Establish(kHost, 1));
    path.Cancel();
    EXPECT_EQ(connMgr.Count(L"Released"), 1u);
    // The first Cancel gave the request back, so the second must find nothing to release.
    path.Cancel();
    EXPECT_EQ(connMgr.Count(L"Released"), 1u);
}

// Cancels at every moment of a short establish; none may be lost.
TEST(NetworkPath, CancelRacingTheEstablish)
{
    CConnMgrSettings connMgr;
    connMgr.SetText(L"Mode", L"wait");
    connMgr.SetDword(L"EstablishDelay", 5);
    for (DWORD delay = 0; delay < 40; delay++) {
        CNetworkPath path(NULL);
        CWatchdog watchdog(10000, "a cancelled Establish");
        // Delays of 0 to 9 ms fall on both sides of the 5 ms establish call, and the 40 rounds try
        // each of them four times.
        CCancelLater cancel(&path, delay % 10);
        EXPECT_FALSE(path.Establish(kHost, 1)) << delay;
    }
    // How many rounds got as far as a request depends on timing, so only the balance over all
    // rounds can be checked.
    EXPECT_EQ(connMgr.Count(L"Released"), connMgr.Count(L"Established"));
}

}  // namespace
