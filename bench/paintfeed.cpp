// paintfeed: what a user sees. Each of the benchmark's streams is sent by
// a Telnet peer on loopback (it sends the stream, then closes) to the main
// window at 480 x 320 (80 columns of the built-in 6 x 10 font), timed from
// the connection to the end of the paint that shows the last byte. Prints
// "paint STREAM MB/s" lines (MB = 10^6 bytes of the stream) for
// bench/run.sh; PAINTFEED_MIB (default 4) sets the size of each stream.
// Shift-JIS is left out (its code page is a program setting). Also prints
// "read STREAM MB/s": the Telnet reader's own socket calls alone, nothing
// drawn, the ceiling of the painted figure. With PAINTFEED_VIRTUAL set the
// window is 240 x 320 and shows its 80 x 25 virtual screen behind scroll
// bars, as on the device.
#include "platform/win32.h"
#include <winsock2.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "gtest_wrap.h"
#include "ui_test.h"
#include "MainWindowTestSupport.h"
#include "StreamPeer.h"
#include "BenchStreams.h"
#include "terminal/Terminal.h"

namespace {

double Seconds(const LARGE_INTEGER& counter)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return (double)counter.QuadPart / (double)frequency.QuadPart;
}

double Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return Seconds(now);
}

size_t StreamBytes()
{
    const char* mibText = getenv("PAINTFEED_MIB");
    return (size_t)(mibText && atoi(mibText) > 0 ? atoi(mibText) : 4) << 20;
}

// The calls the Telnet session's reader makes for each block, and nothing
// else: select on the socket for reading and urgent data, then a recv of
// at most 1024 bytes. The ceiling of any painted figure.
double ReadAlone(CStreamPeer& peer)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(peer.port);
    if (s == INVALID_SOCKET || connect(s, (sockaddr*)&at, sizeof at) != 0)
        return 0;
    char buffer[1024];
    for (;;) {
        fd_set readable, urgent;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        FD_ZERO(&urgent);
        FD_SET(s, &urgent);
        if (select(0, &readable, NULL, &urgent, NULL) <= 0 ||
            recv(s, buffer, sizeof buffer, 0) <= 0)
            break;
    }
    double end = Now();
    closesocket(s);
    return end;
}

}  // namespace

TEST(PaintFeed, TheTelnetReadersOwnCallsAlone)
{
    WSADATA wsa;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &wsa));
    for (int s = 0; s < bench::kStreamCount; s++) {
        if (bench::kStreams[s].shiftJis)
            continue;
        std::string stream = bench::MakeStream(s, StreamBytes());
        CStreamPeer peer;
        ASSERT_TRUE(peer.Start(stream)) << bench::kStreams[s].name;
        double end = ReadAlone(peer);
        ASSERT_GT(end, 0) << bench::kStreams[s].name;
        printf("read %s %.1f\n", bench::kStreams[s].name,
               stream.size() / 1e6 / (end - Seconds(peer.accepted)));
        fflush(stdout);
    }
    WSACleanup();
}

TEST(PaintFeed, EveryStreamFromTheConnectionToItsLastPaint)
{
    size_t bytes = StreamBytes();
    BOOL virtualScreen = getenv("PAINTFEED_VIRTUAL") != NULL;
    WSADATA wsa;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &wsa));
    ResetMainWindowRegistry();
    CTestMainWindow window;
    ASSERT_TRUE(window.Open());
    window.MoveWindow(0, 0, virtualScreen ? 240 : 480, 320);
    PumpFor(300);
    WCHAR path[MAX_PATH];
    wsprintfW(path, L"Z:\\tmp\\vexaro-paintfeed-%u.Vexaro", GetCurrentProcessId());
    // The code page is the program's setting, not the session's: the
    // Shift-JIS stream is left out, as it is from xterm's figures.
    for (int s = 0; s < bench::kStreamCount; s++) {
        if (bench::kStreams[s].shiftJis)
            continue;
        std::string stream = bench::MakeStream(s, bytes);
        CStreamPeer peer;
        ASSERT_TRUE(peer.Start(stream)) << bench::kStreams[s].name;
        WritePlainSessionFile(path, peer.port, virtualScreen);
        double lastPaint = 0;
        int paints = 0;
        window.OpenSessionFile(path);
        bool shown = PumpDispatching(
            [&] { return peer.Done() && !GetUpdateRect(window.m_hWnd, NULL, FALSE); }, 600000,
            [&](MSG& msg) {
                if (!window.PreTranslateMessage(&msg))
                    DispatchPlain(msg);
                if (msg.message == WM_PAINT && msg.hwnd == window.m_hWnd) {
                    lastPaint = Now();
                    paints++;
                }
            });
        ASSERT_TRUE(shown) << bench::kStreams[s].name;
        EXPECT_EQ(80, window.m_pTerminal->m_nColumns);
        PumpFor(300);
        printf("paint %s %.1f\n", bench::kStreams[s].name,
               stream.size() / 1e6 / (lastPaint - Seconds(peer.accepted)));
        printf("(%s: %d paints, one per %.1f blocks of 1024 bytes)\n", bench::kStreams[s].name,
               paints, stream.size() / 1024.0 / std::max(paints, 1));
        fflush(stdout);
    }
    DeleteFileW(path);
    window.Close();
    WSACleanup();
}
