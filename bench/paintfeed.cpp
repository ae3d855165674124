// paintfeed: what a user sees. Each of the benchmark's streams is sent by
// a Telnet peer on loopback (it sends the stream, then closes) to the main
// window at 480 x 320 (80 columns of the built-in 6 x 10 font), timed from
// the connection to the end of the paint that shows the last byte. Prints
// "paint STREAM MB/s" lines (MB = 10^6 bytes of the stream) for
// bench/run.sh; PAINTFEED_MIB (default 4) sets the size of each stream.
// Shift-JIS is left out (its code page is a program setting).
#include "platform/win32.h"
#include <winsock2.h>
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

}  // namespace

TEST(PaintFeed, EveryStreamFromTheConnectionToItsLastPaint)
{
    const char* mibText = getenv("PAINTFEED_MIB");
    size_t bytes = (size_t)(mibText && atoi(mibText) > 0 ? atoi(mibText) : 4) << 20;
    WSADATA wsa;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &wsa));
    ResetMainWindowRegistry();
    CTestMainWindow window;
    ASSERT_TRUE(window.Open());
    window.MoveWindow(0, 0, 480, 320);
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
        WritePlainSessionFile(path, peer.port);
        double lastPaint = 0;
        window.OpenSessionFile(path);
        bool shown = PumpDispatching(
            [&] { return peer.Done() && !GetUpdateRect(window.m_hWnd, NULL, FALSE); }, 600000,
            [&](MSG& msg) {
                if (!window.PreTranslateMessage(&msg))
                    DispatchPlain(msg);
                if (msg.message == WM_PAINT && msg.hwnd == window.m_hWnd)
                    lastPaint = Now();
            });
        ASSERT_TRUE(shown) << bench::kStreams[s].name;
        EXPECT_EQ(80, window.m_pTerminal->m_nColumns);
        PumpFor(300);
        printf("paint %s %.1f\n", bench::kStreams[s].name,
               stream.size() / 1e6 / (lastPaint - Seconds(peer.accepted)));
        fflush(stdout);
    }
    DeleteFileW(path);
    window.Close();
    WSACleanup();
}
