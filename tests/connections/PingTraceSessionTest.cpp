// Ping and Trace Route against the loopback host, with the real ICMP echo
// of the platform (the tests run as root, which its raw socket needs): the
// bytes fed to the terminal, the events to the owner and how a stop ends
// the run.
#include "platform/win32.h"
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "ui_test.h"
#include "SshHostTools.h"
#include "connections/PingTraceSession.h"
#include "connections/SessionStatus.h"
#include "terminal/SessionEvent.h"
#include "terminal/Terminal.h"

namespace {

// Runs ping and trace sessions against real hosts and compares the full text they feed to the
// terminal. The fixture puts its own handler in front of the terminal's parser to keep a copy of
// each byte, and an owner window collects the session events. Constructing the session starts the
// run; a ping goes on until Stop, while a trace ends by itself, and both report SESTAT_CLOSED.
// Figures that vary, such as times, are reduced to a fixed form first. A second fixture does the
// same over a prepared network path and skips its tests where that path is absent.
const WCHAR kOwnerClass[] = L"VexaroPingTestOwner";

struct Event {
    WPARAM code;
    LPARAM value;
};

class PingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.lpszClassName = kOwnerClass;
        RegisterClassW(&wc);
        owner = CreateWindowExW(0, kOwnerClass, L"", WS_POPUP, 0, 0, 240, 320, NULL, NULL,
                                GetModuleHandleW(NULL), NULL);
        ASSERT_NE(owner, nullptr);
        TERMINAL_OPTIONS options = {};
        options.codePage = 1252;
        options.fontNumber = 1;
        options.scrollBackLines = 500;
        options.autoWrap = TRUE;
        terminal = new CTerminal(owner, 240, 320, &options);
        // These are static and outlive the fixture object, so what the previous run left must go
        // before the new terminal feeds anything.
        s_bytes.clear();
        s_events.clear();
        // The terminal's own handler is kept before Record takes its place, as Record passes each
        // byte on to it.
        s_parse = terminal->m_pfnByteHandler;
        terminal->m_pfnByteHandler = Record;
    }

    // Tests with a table also call this and SetUp themselves, to give each row a new terminal and
    // empty records. The session goes first, because it feeds the terminal and notifies the
    // window.
    void TearDown() override
    {
        delete session;
        delete terminal;
        DestroyWindow(owner);
    }

    void Start(const wchar_t* host, BOOL ping, WORD size = 32, DWORD timeout = 900)
    {
        session = new CPingTraceSession(owner, terminal, host, ping, size, timeout, FALSE, FALSE);
    }

    // What reached the terminal so far.
    std::string Fed()
    {
        // The copy is made under the terminal's lock. The text may grow between two calls, so a
        // test that checks several things takes one copy and uses it throughout.
        terminal->Lock();
        std::string bytes = s_bytes;
        terminal->Unlock();
        return bytes;
    }

    bool WaitFed(const std::string& text, DWORD ms = 10000)
    {
        return PumpUntil([&] { return Fed().find(text) != std::string::npos; }, ms);
    }

    bool WaitClosed(DWORD ms = 10000)
    {
        return PumpUntil([&] { return Count(SESTAT_CLOSED) > 0; }, ms);
    }

    int Count(LPARAM status)
    {
        int n = 0;
        // Each comparison gives 0 or 1, so the sum is the number of status events with this value;
        // events of another code do not count even if their value is equal.
        for (const Event& e : s_events)
            n += e.code == SE_STATUS && e.value == status;
        return n;
    }

    static int Occurrences(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            n++;
        return n;
    }

    HWND owner = NULL;
    CTerminal* terminal = nullptr;
    CPingTraceSession* session = nullptr;

private:
    // Stores the byte, then lets the real parser handle it. An escape character, for example, may
    // make the parser install another handler for the byte after it.
    static void Record(CTerminal* t, BYTE b)
    {
        s_bytes += (char)b;
        s_parse(t, b);
        // The parser hands the next bytes to the handler of its state.
        if (t->m_pfnByteHandler != Record) {
            s_parse = t->m_pfnByteHandler;
            // Without this the parser's new handler would get the next byte directly, and the rest
            // of the text would be missing from the record.
            t->m_pfnByteHandler = Record;
        }
    }
    static LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_SESSION_EVENT)
            s_events.push_back({ wParam, lParam });
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    // Static, because a byte handler and a window procedure are plain functions that get no
    // fixture object.
    static inline std::string s_bytes;
    static inline std::vector<Event> s_events;
    static inline TermByteHandler s_parse;
};

// The time-to-live the system's own ping sees from this host.
int SystemPingTtl()
{
    std::string out;
    RunHostCommand("ping -c 1 -W 2 127.0.0.1", &out);
    size_t at = out.find("ttl=");
    // The number starts 4 characters after the "ttl=" found, and atoi stops at the blank behind
    // it. The result is -1 if ping gave no reply line, which the caller's assertion catches.
    return at == std::string::npos ? -1 : atoi(out.c_str() + at + 4);
}

// Round-trip figures as their form only: "<10 ms" and "N ms" both become
// "# ms".
std::string TimesAsForm(const std::string& text)
{
    // Walks the text and replaces a number, with an optional "<", if a blank stands before it and
    // " ms" behind it. In "TIME= <10 ms" the "<10" becomes "#"; "TTL= 64" stays, since no " ms"
    // follows.
    std::string out;
    for (size_t i = 0; i < text.size();) {
        size_t j = i;
        if (text[j] == '<')
            j++;
        size_t digits = j;
        while (j < text.size() && isdigit((unsigned char)text[j]))
            j++;
        // At least one digit is required, so a lone "<" is copied as it is. The test of i keeps
        // text[i - 1] inside the string, and the blank before prevents a match in the middle of a
        // word or number.
        if (j > digits && text.compare(j, 3, " ms") == 0 && i > 0 && text[i - 1] == ' ') {
            out += "#";
            i = j;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Builds the closing block in the form TimesAsForm leaves. The loss is a whole percentage, rounded
// down: 3 sent and 2 received give 100 / 3 = 33. The number sent must not be 0, as it is the
// divisor.
std::string Statistics(int sent, int received)
{
    std::string s = "\r\n\r\n---------------------------\r\n STATISTICS\r\n"
                    "---------------------------\r\n\r\n";
    char line[128];
    snprintf(line, sizeof line, "> Packets (%d%% Packet Loss)\r\n\r\n", (sent - received) * 100 / sent);
    s += line;
    snprintf(line, sizeof line, "  - Sent     = %d\r\n  - Received = %d\r\n  - Lost     = %d\r\n",
             sent, received, sent - received);
    s += line;
    // Without a reply there are no times, and the session leaves out the whole section.
    if (received)
        s += "\r\n> Approximate Round Trip Times\r\n\r\n  - Minimum  = # ms\r\n"
             "  - Maximum  = # ms\r\n  - Average  = # ms\r\n";
    return s + "\r\n---------------------------\r\n";
}

TEST_F(PingTest, PingsTheLoopbackHostAtEverySizeUntilStopped)
{
    // The expected time-to-live comes from the system's own ping, so the test does not depend on
    // how this host is configured.
    int ttl = SystemPingTtl();
    ASSERT_GT(ttl, 0);
    struct Case {
        const wchar_t* host;
        WORD size;
        const char* header;
        const char* from;
    } cases[] = {
        { L"127.0.0.1", 32, "PING 127.0.0.1\r\n32 bytes of data.\r\n\r\n", "127.0.0.1:" },
        { L"localhost", 32, "PING localhost (127.0.0.1)\r\n32 bytes of data.\r\n\r\n",
          "localhost (127.0.0.1):" },
        { L"127.0.0.1", 64, "PING 127.0.0.1\r\n64 bytes of data.\r\n\r\n", "127.0.0.1:" },
        { L"127.0.0.1", 128, "PING 127.0.0.1\r\n128 bytes of data.\r\n\r\n", "127.0.0.1:" },
        { L"127.0.0.1", 256, "PING 127.0.0.1\r\n256 bytes of data.\r\n\r\n", "127.0.0.1:" },
        { L"127.0.0.1", 512, "PING 127.0.0.1\r\n512 bytes of data.\r\n\r\n", "127.0.0.1:" },
        { L"127.0.0.1", 1024, "PING 127.0.0.1\r\n1024 bytes of data.\r\n\r\n", "127.0.0.1:" },
        { L"127.0.0.1", 0, "PING 127.0.0.1\r\n32 bytes of data.\r\n\r\n", "127.0.0.1:" },
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // A size of 0 asks for the default, which the last row expects to be 32.
        int size = c.size ? c.size : 32;
        Start(c.host, TRUE, c.size);
        // Waiting for the second reply shows that the run repeats, and is why at least two replies
        // are expected below.
        ASSERT_TRUE(WaitFed("SEQ= 2,")) << size << ": " << Fed();
        EXPECT_EQ(1, Count(SESTAT_CONNECTED));
        session->Stop(FALSE);
        ASSERT_TRUE(WaitClosed(2000)) << size;
        std::string fed = Fed();
        char first[160];
        snprintf(first, sizeof first, "%s%d bytes from %s\r\nSEQ= 1,  TIME= # ms,  TTL= %d\r\n",
                 c.header, size, c.from, ttl);
        EXPECT_EQ(0u, TimesAsForm(fed).find(first)) << size << ": " << fed;
        // The blank on both sides and the word "from" keep the header's "bytes of data" out of the
        // count.
        int replies = Occurrences(fed, " bytes from ");
        EXPECT_GE(replies, 2);
        size_t stats = fed.find("\r\n\r\n----");
        ASSERT_NE(std::string::npos, stats) << fed;
        // The same count is passed as sent and received, so a single lost request would fail the
        // comparison.
        EXPECT_EQ(Statistics(replies, replies), TimesAsForm(fed.substr(stats))) << size;
        EXPECT_EQ(std::string::npos, fed.find("Fatal")) << size;
    }
}

TEST_F(PingTest, TraceRouteToTheLoopbackHostNamesItAndCompletes)
{
    struct Case {
        const wchar_t* host;
        const char* header;
    } cases[] = {
        { L"127.0.0.1", "TRACE ROUTE to 127.0.0.1.\r\n\r\n" },
        { L"localhost", "TRACE ROUTE to\r\nlocalhost (127.0.0.1).\r\n\r\n" },
    };
    // A trace ends when it reaches the host, so there is no Stop here. The time is compared as it
    // stands: the loopback reply must be shown as "<10 ms". The hop is named localhost even if the
    // trace was started with the address.
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Start(c.host, FALSE);
        ASSERT_TRUE(WaitClosed());
        EXPECT_EQ(std::string(c.header) +
                      "\x1b[7m     1 \x1b[0m RTT= <10 ms, localhost (127.0.0.1)\r\n"
                      "\r\n\r\nTRACE ROUTE completed!\r\n",
                  Fed());
    }
}

TEST_F(PingTest, HostsWithoutAnAddressEndWithTheInvalidAddressText)
{
    WCHAR longName[301];
    // 300 letters without a dot are no possible host name, as DNS allows 63 in a label and 255 in
    // a name.
    for (int i = 0; i < 300; i++)
        longName[i] = 'a';
    longName[300] = 0;
    struct Case {
        const wchar_t* host;
        BOOL ping;
        const char* fatal;
    } cases[] = {
        { L"x.invalid", TRUE, "PING" },
        { L"x.invalid", FALSE, "TRACE ROUTE" },
        { L"0", TRUE, "PING" },
        { L"0.0.0.0", FALSE, "TRACE ROUTE" },
        { longName, TRUE, "PING" },
    };
    for (const Case& c : cases) {
        // The first round discards the objects the framework has just set up, so all rows start
        // alike.
        TearDown();
        SetUp();
        Start(c.host, c.ping);
        // Allows more time than usual, because a name lookup may take a while to fail.
        ASSERT_TRUE(WaitClosed(15000));
        EXPECT_EQ(std::string("\r\nInvalid destination address!\r\n\r\n\r\nFatal error occurred.\r\n") +
                      c.fatal + " operation aborted.\r\n",
                  Fed());
    }
}

// A path made by ping_path.sh: routers 192.0.2.1 and 198.51.100.2, the
// target 203.0.113.2, which a test silences with icmp_echo_ignore_all.
class PingPathTest : public PingTest {
protected:
    void SetUp() override
    {
        char value[512] = "";
        // Skipping returns from here with m_target still empty. The framework runs TearDown all
        // the same, which takes the empty name as the sign that nothing was set up.
        if (!GetEnvironmentVariableA("VEXARO_PATH_TARGET_NS", value, sizeof value))
            GTEST_SKIP() << "runs inside the path of ping_path.sh";
        m_target = value;
        GetEnvironmentVariableA("VEXARO_PATH_LONG_NAME", value, sizeof value);
        m_longName = value;
        PingTest::SetUp();
    }
    void TearDown() override
    {
        if (m_target.empty())
            return;
        PingTest::TearDown();
        // The setting belongs to the target's network namespace and outlives the test, so the next
        // one would find a silent target without this.
        Silence(false);
    }
    void Silence(bool silent)
    {
        ASSERT_EQ(0, RunHostCommand("ip netns exec " + m_target +
                                    " sysctl -qw net.ipv4.icmp_echo_ignore_all=" +
                                    (silent ? "1" : "0")));
    }
    // Calls the base class directly, so that a silenced target stays silent; this class's own
    // TearDown would let it answer again.
    void Restart()
    {
        PingTest::TearDown();
        PingTest::SetUp();
    }
    std::string m_target, m_longName;
};

const char kTarget[] = "203.0.113.2";

// The addresses of Debian's traceroute, one per hop, run on the same path.
std::vector<std::string> TraceRouteRecord()
{
    std::string out;
    RunHostCommand("traceroute -I -n -q 1 203.0.113.2", &out);
    std::vector<std::string> hops;
    // Starts at the end of the first line, which is the header and holds no hop.
    size_t at = out.find('\n');
    while (at != std::string::npos && at + 1 < out.size()) {
        size_t end = out.find('\n', at + 1);
        std::string line = out.substr(at + 1, end == std::string::npos ? end : end - at - 1);
        char address[64] = "";
        // The hop number is read but not stored or counted, so a result of 1 means that the
        // address was found.
        if (sscanf(line.c_str(), "%*d %63s", address) == 1)
            hops.push_back(address);
        at = end;
    }
    return hops;
}

// The address of each hop line: the one in parentheses, else the last word.
std::vector<std::string> HopAddresses(const std::string& fed)
{
    std::vector<std::string> hops;
    for (size_t at = fed.find("RTT= "); at != std::string::npos; at = fed.find("RTT= ", at + 1)) {
        std::string line = fed.substr(at, fed.find("\r\n", at) - at);
        size_t open = line.rfind('(');
        // With the bracket at open, the rest of the line is "(address)"; leaving out 2 characters
        // drops both brackets.
        hops.push_back(open != std::string::npos
                           ? line.substr(open + 1, line.size() - open - 2)
                           : line.substr(line.rfind(' ') + 1));
    }
    return hops;
}

TEST_F(PingPathTest, TraceRouteNamesEveryHopInTheOrderTracerouteFinds)
{
    std::vector<std::string> record = TraceRouteRecord();
    // Checks the path itself first: if the system's tool sees other hops, the fault is in the
    // setup, and the test stops before the session runs.
    ASSERT_EQ((std::vector<std::string>{ "192.0.2.1", "198.51.100.2", kTarget }), record);
    Start(L"203.0.113.2", FALSE);
    ASSERT_TRUE(WaitClosed(15000));
    std::string fed = Fed();
    EXPECT_EQ(record, HopAddresses(fed)) << fed;
    EXPECT_EQ("TRACE ROUTE to 203.0.113.2.\r\n\r\n"
              "\x1b[7m     1 \x1b[0m RTT= # ms, r1.path.test (192.0.2.1)\r\n"
              "\x1b[7m     2 \x1b[0m RTT= # ms, r2.path.test (198.51.100.2)\r\n"
              "\x1b[7m     3 \x1b[0m RTT= # ms, " + m_longName + " (203.0.113.2)\r\n"
              "\r\n\r\nTRACE ROUTE completed!\r\n",
              TimesAsForm(fed));
}

TEST_F(PingPathTest, TraceRouteToTheSilentTargetGivesUpAfter128Hops)
{
    Silence(true);
    // 126 hops wait 100 ms each, about 13 seconds in all, well inside the limit of the wait below.
    // The routers still answer for hops 1 and 2, since the target alone is silenced.
    Start(L"203.0.113.2", FALSE, 32, 100);
    ASSERT_TRUE(WaitClosed(60000));
    std::string expected = "TRACE ROUTE to 203.0.113.2.\r\n\r\n"
                           "\x1b[7m     1 \x1b[0m RTT= # ms, r1.path.test (192.0.2.1)\r\n"
                           "\x1b[7m     2 \x1b[0m RTT= # ms, r2.path.test (198.51.100.2)\r\n";
    for (int hop = 3; hop <= 128; hop++) {
        char line[64];
        // The width of 5 comes after one blank, so the text keeps its columns from hop 3 to hop
        // 128.
        snprintf(line, sizeof line, "\x1b[7m %5d \x1b[0m Request timed out.\r\n", hop);
        expected += line;
    }
    expected += "\r\n\r\nFailed to reach the host in 128 hops.\r\nTRACE ROUTE aborted.";
    EXPECT_EQ(expected, TimesAsForm(Fed()));
}

// Every request times out; the statistics show the loss and no times.
TEST_F(PingPathTest, PingToTheSilentTargetTimesOutOnceAPerTimeOut)
{
    Silence(true);
    Start(L"203.0.113.2", TRUE, 32, 500);
    ASSERT_TRUE(WaitFed("SEQ= 3,  Request timed out.\r\n", 5000)) << Fed();
    session->Stop(FALSE);
    ASSERT_TRUE(WaitClosed(2000));
    std::string fed = Fed();
    int lines = Occurrences(fed, "Request timed out.");
    int sent = -1;
    size_t at = fed.find("  - Sent     = ");
    ASSERT_NE(std::string::npos, at) << fed;
    // 15 is the length of the text searched for, up to the blank behind the equals sign, so the
    // number begins there.
    sent = atoi(fed.c_str() + at + 15);
    std::string expected = "PING 203.0.113.2\r\n32 bytes of data.\r\n\r\n";
    for (int i = 1; i <= lines; i++)
        expected += "SEQ= " + std::to_string(i) + ",  Request timed out.\r\n";
    // Uses the sent figure the session itself printed, since a stop may find one more request
    // waiting: 3 lines go with 3 or 4 sent. No time is printed, so the text needs no conversion.
    EXPECT_EQ(expected + Statistics(sent, 0), fed);
    // The request the stop found waiting counts as sent and lost.
    EXPECT_LE(sent - lines, 1);
}

// A time-out of 0 comes back at once; the next request still waits for
// the rest of 100 ms.
TEST_F(PingPathTest, ATimeOutOfZeroSendsAtMostTenRequestsASecond)
{
    Silence(true);
    Start(L"203.0.113.2", TRUE, 32, 0);
    PumpFor(3000);
    session->Stop(FALSE);
    ASSERT_TRUE(WaitClosed(2000));
    std::string fed = Fed();
    int lines = Occurrences(fed, "Request timed out.");
    // In 3000 ms one request per 100 ms makes 30, plus the one sent at the very start. The lower
    // limit is loose, to allow for a slow machine.
    EXPECT_LE(lines, 31) << fed;
    EXPECT_GE(lines, 10) << fed;
    size_t at = fed.find("  - Sent     = ");
    ASSERT_NE(std::string::npos, at) << fed;
    int sent = atoi(fed.c_str() + at + 15);
    EXPECT_LE(sent - lines, 1);
    EXPECT_GE(sent, lines);
    EXPECT_EQ(std::string::npos, fed.find("Fatal")) << fed;
}

// A stop under a request that waits for a minute ends the run at once and
// prints the statistics; the platform still holds the buffers of that
// request, and runs straight after it work the same.
TEST_F(PingPathTest, StopDuringAPendingEchoEndsAtOnceEveryTime)
{
    Silence(true);
    for (int i = 0; i < 30; i++) {
        Restart();
        Start(L"203.0.113.2", TRUE, 32, 60000);
        ASSERT_TRUE(WaitFed("32 bytes of data.", 5000)) << i;
        // Moves the stop by 0, 100 or 200 ms, so that it meets the request at different ages.
        PumpFor(i % 3 * 100);
        DWORD stopped = GetTickCount();
        session->Stop(FALSE);
        ASSERT_TRUE(WaitClosed(2000)) << i;
        // Deleted inside the measured time, so a destructor that waited for the pending request
        // would fail the limit too. The pointer is then set to null because Restart deletes it
        // again.
        delete session;
        session = nullptr;
        EXPECT_LT(GetTickCount() - stopped, 2000u) << i;
        std::string fed = Fed();
        // One request was sent and none answered, hence a loss of 100 percent and no line for a
        // time-out.
        EXPECT_EQ("PING 203.0.113.2\r\n32 bytes of data.\r\n\r\n" + Statistics(1, 0), fed) << i;
    }
    // After the stopped runs a normal ping must still get its reply, with the target answering
    // again.
    Silence(false);
    Restart();
    Start(L"203.0.113.2", TRUE);
    EXPECT_TRUE(WaitFed("SEQ= 1,  TIME= ", 5000)) << Fed();
}

// A name of 255 bytes and its reverse lookup are printed whole.
TEST_F(PingPathTest, LongNamesArePrintedWhole)
{
    WCHAR wide[300];
    MultiByteToWideChar(CP_ACP, 0, m_longName.c_str(), -1, wide, 300);
    ASSERT_EQ(255u, m_longName.size());
    Start(wide, TRUE);
    // The sequence number follows the line that names the host, so both the header and that line
    // are complete once it is seen.
    ASSERT_TRUE(WaitFed("SEQ= 1,", 5000)) << Fed();
    session->Stop(FALSE);
    ASSERT_TRUE(WaitClosed(2000));
    std::string fed = Fed();
    EXPECT_EQ(0u, fed.find("PING " + m_longName + " (203.0.113.2)\r\n32 bytes of data.\r\n\r\n"
                           "32 bytes from " + m_longName + " (203.0.113.2):\r\n"))
        << fed;
}

}  // namespace
