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
#include "BenchStreams.h"
#include "sessions/SessionFile.h"
#include "terminal/Terminal.h"

namespace {

double Now()
{
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

// Accepts one client, notes when, sends the bytes (0xFF doubled, as Telnet
// data), closes its side and reads until the client has closed too, so
// that nothing it sent turns the close into a reset.
struct StreamPeer {
    SOCKET listener = INVALID_SOCKET;
    WORD port = 0;
    std::string wire;
    double accepted = 0;
    volatile LONG done = 0;
    HANDLE thread = NULL;

    bool Start(const std::string& bytes)
    {
        for (char c : bytes) {
            wire += c;
            if ((BYTE)c == 0xFF)
                wire += c;
        }
        listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in at = {};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof at;
        if (listener == INVALID_SOCKET || bind(listener, (sockaddr*)&at, sizeof at) != 0 ||
            listen(listener, 1) != 0 || getsockname(listener, (sockaddr*)&at, &size) != 0)
            return false;
        port = ntohs(at.sin_port);
        thread = CreateThread(NULL, 0, Serve, this, 0, NULL);
        return thread != NULL;
    }

    static DWORD WINAPI Serve(void* arg)
    {
        StreamPeer* p = (StreamPeer*)arg;
        SOCKET s = accept(p->listener, NULL, NULL);
        p->accepted = Now();
        for (size_t sent = 0; s != INVALID_SOCKET && sent < p->wire.size();) {
            int n = send(s, p->wire.data() + sent, (int)std::min<size_t>(p->wire.size() - sent, 65536), 0);
            if (n <= 0)
                break;
            sent += n;
        }
        if (s != INVALID_SOCKET) {
            shutdown(s, SD_SEND);
            char buffer[4096];
            while (recv(s, buffer, sizeof buffer, 0) > 0) {
            }
            closesocket(s);
        }
        InterlockedExchange(&p->done, 1);
        return 0;
    }

    ~StreamPeer()
    {
        if (listener != INVALID_SOCKET)
            closesocket(listener);
        if (thread) {
            WaitForSingleObject(thread, 10000);
            CloseHandle(thread);
        }
    }
};

void WriteStreamSession(LPCWSTR path, WORD port)
{
    TELNET_SESSION_SETTINGS s;
    SetBuiltInSessionSettings(&s);
    char host[] = "127.0.0.1";
    s.host = host;
    s.port = port;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    ASSERT_EQ(SESSION_WRITE_OK, WriteSessionFile(file, &s));
    CloseHandle(file);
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
        StreamPeer peer;
        ASSERT_TRUE(peer.Start(stream)) << bench::kStreams[s].name;
        WriteStreamSession(path, peer.port);
        double lastPaint = 0;
        window.OpenSessionFile(path);
        bool shown = PumpDispatching(
            [&] { return peer.done && !GetUpdateRect(window.m_hWnd, NULL, FALSE); }, 600000,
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
               stream.size() / 1e6 / (lastPaint - peer.accepted));
        fflush(stdout);
    }
    DeleteFileW(path);
    window.Close();
    WSACleanup();
}
