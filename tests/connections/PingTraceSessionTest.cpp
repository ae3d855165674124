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
        s_bytes.clear();
        s_events.clear();
        s_parse = terminal->m_pfnByteHandler;
        terminal->m_pfnByteHandler = Record;
    }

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
    static void Record(CTerminal* t, BYTE b)
    {
        s_bytes += (char)b;
        s_parse(t, b);
        // The parser hands the next bytes to the handler of its state.
        if (t->m_pfnByteHandler != Record) {
            s_parse = t->m_pfnByteHandler;
            t->m_pfnByteHandler = Record;
        }
    }
    static LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_SESSION_EVENT)
            s_events.push_back({ wParam, lParam });
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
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
    return at == std::string::npos ? -1 : atoi(out.c_str() + at + 4);
}

// Round-trip figures as their form only: "<10 ms" and "N ms" both become
// "# ms".
std::string TimesAsForm(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        size_t j = i;
        if (text[j] == '<')
            j++;
        size_t digits = j;
        while (j < text.size() && isdigit((unsigned char)text[j]))
            j++;
        if (j > digits && text.compare(j, 3, " ms") == 0 && i > 0 && text[i - 1] == ' ') {
            out += "#";
            i = j;
        } else {
            out += text[i++];
        }
    }
    return out;
}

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
    if (received)
        s += "\r\n> Approximate Round Trip Times\r\n\r\n  - Minimum  = # ms\r\n"
             "  - Maximum  = # ms\r\n  - Average  = # ms\r\n";
    return s + "\r\n---------------------------\r\n";
}

TEST_F(PingTest, PingsTheLoopbackHostAtEverySizeUntilStopped)
{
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
        int size = c.size ? c.size : 32;
        Start(c.host, TRUE, c.size);
        ASSERT_TRUE(WaitFed("SEQ= 2,")) << size << ": " << Fed();
        EXPECT_EQ(1, Count(SESTAT_CONNECTED));
        session->Stop(FALSE);
        ASSERT_TRUE(WaitClosed(2000)) << size;
        std::string fed = Fed();
        char first[160];
        snprintf(first, sizeof first, "%s%d bytes from %s\r\nSEQ= 1,  TIME= # ms,  TTL= %d\r\n",
                 c.header, size, c.from, ttl);
        EXPECT_EQ(0u, TimesAsForm(fed).find(first)) << size << ": " << fed;
        int replies = Occurrences(fed, " bytes from ");
        EXPECT_GE(replies, 2);
        size_t stats = fed.find("\r\n\r\n----");
        ASSERT_NE(std::string::npos, stats) << fed;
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
        TearDown();
        SetUp();
        Start(c.host, c.ping);
        ASSERT_TRUE(WaitClosed(15000));
        EXPECT_EQ(std::string("\r\nInvalid destination address!\r\n\r\n\r\nFatal error occurred.\r\n") +
                      c.fatal + " operation aborted.\r\n",
                  Fed());
    }
}

}  // namespace
