// The main window as the terminal's view, against telnetd and our login
// script: the pen through xdotool (taps, drags, tap-and-hold), what the
// shell receives, what the clipboard holds, scroll mode, the virtual
// screen's scroll bars and the blink timer.
#include "platform/win32.h"
#include <commctrl.h>
#include <initializer_list>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "ui_test.h"
#include "MainWindowProgram.h"
#include "MainWindowTestSupport.h"
#include "TelnetPeer.h"
#include "app/Settings.h"
#include "platform/NoThrowNew.h"
#include "platform/shell/Screen.h"
#include "resources/resource.h"
#include "terminal/BackBuffer.h"
#include "terminal/SessionEvent.h"
#include "terminal/Terminal.h"
#include "test_id.h"

namespace {

const char kRecordFile[] = "taps.bin";

std::string ReadHostFile(const char* unixPath)
{
    std::string text;
    char path[MAX_PATH];
    wsprintfA(path, "Z:%s", unixPath);
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char buffer[4096];
    DWORD n;
    while (ReadFile(file, buffer, sizeof buffer, &n, NULL) && n > 0)
        text.append(buffer, n);
    CloseHandle(file);
    DeleteFileA(path);
    return text;
}

// What xclip reads from that X selection.
std::string XSelection(const char* selection)
{
    char out[64], args[256];
    wsprintfA(out, "/tmp/vexaro-clip-%u.txt", TestProcessId());
    wsprintfA(args, "-c \"/usr/bin/xclip -o -selection %s > %s 2>/dev/null\"", selection, out);
    RunHost("sh", args, true);
    return ReadHostFile(out);
}

// A window of the test that only counts the pen going down on it.
struct CClickTarget {
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_LBUTTONDOWN)
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, GetWindowLongPtrW(hwnd, GWLP_USERDATA) + 1);
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    CClickTarget()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.lpszClassName = L"VexaroClickTarget";
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"target", WS_POPUP | WS_VISIBLE,
                               180, 40, 50, 50, NULL, NULL, wc.hInstance, NULL);
    }
    ~CClickTarget() { DestroyWindow(hwnd); }
    LONG_PTR Clicks() const { return GetWindowLongPtrW(hwnd, GWLP_USERDATA); }
    HWND hwnd;
};

// Reads the pop-up menu that the window tracks, then clicks the item
// named choice (or presses Escape), from a thread of its own while the
// window's thread runs the menu.
class CMenuWatcher {
public:
    CMenuWatcher(const WCHAR* choice, std::string shot = "") : m_choice(choice), m_shot(shot)
    {
        m_hThread = CreateThread(NULL, 0, Watch, this, 0, NULL);
    }
    ~CMenuWatcher() { Stop(); }
    // The items seen, each "text|flags" with g for greyed and c for
    // checked, "-" for a separator; empty when no menu came.
    std::string Stop()
    {
        if (m_hThread) {
            WaitForSingleObject(m_hThread, 8000);
            CloseHandle(m_hThread);
            m_hThread = NULL;
        }
        return m_items;
    }

private:
    static DWORD WINAPI Watch(LPVOID self)
    {
        CMenuWatcher* w = (CMenuWatcher*)self;
        for (int i = 0; i < 120; i++, Sleep(50)) {
            HWND popup = FindWindowW(L"#32768", NULL);
            if (!popup || !IsWindowVisible(popup))
                continue;
            HMENU menu = (HMENU)SendMessageW(popup, MN_GETHMENU, 0, 0);
            int chosen = -1;
            for (int k = 0; menu && k < GetMenuItemCount(menu); k++) {
                WCHAR text[64] = L"";
                GetMenuStringW(menu, k, text, 64, MF_BYPOSITION);
                UINT state = GetMenuState(menu, k, MF_BYPOSITION);
                char item[80];
                WideCharToMultiByte(CP_UTF8, 0, text, -1, item, sizeof item, NULL, NULL);
                w->m_items += (state & MF_SEPARATOR) ? std::string("-")
                                                     : std::string(item) + "|" +
                                                           ((state & MF_GRAYED) ? "g" : "") +
                                                           ((state & MF_CHECKED) ? "c" : "");
                w->m_items += "\n";
                if (w->m_choice && lstrcmpW(text, w->m_choice) == 0)
                    chosen = k;
            }
            if (!w->m_shot.empty())
                TakeScreenshot(w->m_shot.c_str());
            RECT item;
            if (chosen >= 0 && GetMenuItemRect(NULL, menu, chosen, &item))
                ClickAt(CenterOf(item));
            else
                RunHost("xdotool", "key Escape", true);
            return 0;
        }
        return 0;
    }

    const WCHAR* m_choice;
    std::string m_shot;
    HANDLE m_hThread;
    std::string m_items;
};

class TerminalViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMainWindowRegistry();
        std::string error;
        ASSERT_TRUE(peer.Start("telnetd", &error)) << error;
        wsprintfW(path, L"Z:\\tmp\\vexaro-view-%u.Vexaro", TestProcessId());
        WriteLoginSessionFile(path, peer.port);
    }

    void TearDown() override
    {
        window.Close();
        peer.Stop();
        DeleteFileW(path);
        ResetMainWindowRegistry();
    }

    // Logs in with these "Options" and waits for the shell's prompt.
    void Connect(DWORD options)
    {
        SetRegistryDword(HKEY_CURRENT_USER, kProgramKey, L"Options", options);
        ASSERT_TRUE(window.Open());
        window.OpenSessionFile(path);
        std::string text;
        ASSERT_TRUE(peer.ReadPeerFile("login-record.txt", &text));
        ASSERT_TRUE(Shows("\n$")) << Screen();
        Pump(300);
    }

    std::string Screen() { return ScreenText(window.m_pTerminal); }

    void Pump(DWORD ms)
    {
        PumpDispatching([] { return false; }, ms, [&](MSG& msg) { Dispatch(msg); });
    }

    void Dispatch(MSG& msg)
    {
        if (!window.PreTranslateMessage(&msg))
            DispatchPlain(msg);
    }

    bool Shows(const std::string& text, DWORD ms = 10000)
    {
        return PumpDispatching([&] { return Screen().find(text) != std::string::npos; }, ms,
                               [&](MSG& msg) { Dispatch(msg); });
    }

    // The shell draws the screen with printf, the terminal at the peer
    // raw; then everything the window sends is recorded.
    void DrawAndRecord(const std::string& format, const std::string& shown)
    {
        std::string command = "stty raw -echo; printf '\\033[H\\033[2J" + format +
                              "'; cat > \"${HISTFILE%/*}/" + kRecordFile + "\"\r";
        window.m_pfnSend(&window, command.data(), (int)command.size());
        ASSERT_TRUE(Shows(shown)) << Screen();
        Pump(500);
    }

    void Run(const std::string& line)
    {
        std::string command = line + "\r";
        window.m_pfnSend(&window, command.data(), (int)command.size());
    }

    // The middle of a cell of the screen, in screen pixels.
    POINT Cell(int column, int row)
    {
        CTerminal* t = window.m_pTerminal;
        POINT at = {(column - t->m_nFirstColumn) * t->m_cxCell + t->m_cxCell / 2,
                    (t->m_nScreenTop + row - t->m_nViewTop) * t->m_cyCell + t->m_cyCell / 2};
        ClientToScreen(window.m_hWnd, &at);
        return at;
    }

    // xdotool with the points' coordinates in place of each "%P".
    void Xdo(std::string args, std::initializer_list<POINT> points = {})
    {
        for (POINT p : points) {
            size_t at = args.find("%P");
            args.replace(at, 2, std::to_string(p.x) + " " + std::to_string(p.y));
        }
        ASSERT_TRUE(RunHost("xdotool", args.c_str(), true)) << args;
        Pump(400);
    }

    void Tap(int column, int row)
    {
        Xdo("mousemove %P mousedown 1 mouseup 1", {Cell(column, row)});
    }

    static POINT Between(POINT a, POINT b)
    {
        POINT p = {(a.x + b.x) / 2, (a.y + b.y) / 2};
        return p;
    }

    // With a screenshot taken while the pen is still down.
    void Drag(int column1, int row1, int column2, int row2, const char* shot = nullptr)
    {
        POINT a = Cell(column1, row1), b = Cell(column2, row2);
        Xdo("mousemove %P mousedown 1 mousemove %P mousemove %P", {a, Between(a, b), b});
        if (shot) {
            GdiFlush();
            Pump(300);
            EXPECT_TRUE(TakeScreenshot(Shot(shot).c_str()));
        }
        Xdo("mouseup 1");
    }

    static std::string Shot(const char* name)
    {
        return std::string(VEXARO_VIEW_SCREENSHOTS) + "/view-" + name + ".png";
    }

    // What the shell has received so far, once it holds expected.
    std::string Recorded(const std::string& expected)
    {
        std::string text;
        peer.ReadPeerFile(kRecordFile, &text, expected.c_str(), 8000);
        return text;
    }

    // The clipboard as X sees it, once it holds the text: Wine hands it
    // over a moment after the window set it.
    std::string Clipboard(const std::string& expected)
    {
        std::string text;
        PumpDispatching([&] { return (text = XSelection("clipboard")) == expected; }, 5000,
                        [&](MSG& msg) { Dispatch(msg); });
        return text;
    }

    POINT ScrollButton()
    {
        HWND bar = window.m_pCommandBar->m_hWnd;
        RECT r = {};
        SendMessageW(bar, TB_GETRECT, ID_SCROLL_MODE, (LPARAM)&r);
        MapWindowPoints(bar, NULL, (POINT*)&r, 2);
        return CenterOf(r);
    }

    BOOL ScrollButtonPressed()
    {
        return (BOOL)SendMessageW(window.m_pCommandBar->m_hWnd, TB_ISBUTTONPRESSED,
                                  ID_SCROLL_MODE, 0);
    }

    CTelnetPeer peer;
    CTestMainWindow window;
    WCHAR path[MAX_PATH];
};

TEST_F(TerminalViewTest, ADragCopiesItsCellsToTheClipboardAsUnicode)
{
    ASSERT_NO_FATAL_FAILURE(Connect(0));
    ASSERT_NO_FATAL_FAILURE(DrawAndRecord("hello world\\r\\nsecond line\\r\\ncaf\\351 ok",
                                          "caf\xe9 ok"));
    Drag(6, 0, 10, 0);
    EXPECT_EQ(Clipboard("world"), "world");
    int columns = window.m_pTerminal->m_nColumns;
    Drag(6, 0, 5, 1);
    // The window's clipboard holds CR LF; Wine hands X a line feed.
    std::string part = "world" + std::string(columns - 11, ' ');
    EXPECT_EQ(Clipboard(part + "\nsecond"), part + "\nsecond");
    ASSERT_TRUE(OpenClipboard(window.m_hWnd));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    EXPECT_EQ(CString(data ? (LPCWSTR)GlobalLock(data) : L""), CString(std::wstring(part.begin(), part.end()).c_str()) + L"\r\nsecond");
    if (data)
        GlobalUnlock(data);
    CloseClipboard();
    Drag(0, 2, 3, 2);
    EXPECT_EQ(Clipboard("caf\xc3\xa9"), "caf\xc3\xa9");
    // Nothing of it went to the host.
    Run("");
    EXPECT_EQ(Recorded("\r"), "\r");
    // The highlight while the pen is down, for the record.
    Drag(6, 0, 5, 1, "drag");
}

TEST_F(TerminalViewTest, SmartClickTapsSendWordsKeysAndFields)
{
    ASSERT_NO_FATAL_FAILURE(Connect(OPT_SMARTCLICK));
    ASSERT_NO_FATAL_FAILURE(DrawAndRecord(
        "go http://host/dir/file. now\\r\\n"
        "mail bob@example.com, x\\r\\n"
        "x a/b y\\r\\n"
        "Password:\\r\\n"
        "set key=value now\\r\\n"
        "see ab]cd\\r\\n"
        "hit ^C now\\r\\n"
        "\\r\\n"
        "pick \\033[?2000halpha bet\\033[?2001la end",
        "alpha beta end"));
    // The tap that gives the window the focus sends nothing for a blank.
    {
        CClickTarget other;
        SetForegroundWindow(other.hwnd);
        SetFocus(other.hwnd);
        Pump(300);
        Tap(5, 7);
        EXPECT_EQ(GetFocus(), window.m_hWnd);
    }
    const struct { int column, row; } taps[] = {
        {16, 0}, {12, 1}, {4, 2}, {3, 3}, {9, 4}, {7, 5}, {5, 6}, {5, 7}, {7, 8},
    };
    for (const auto& tap : taps) {
        if (tap.row != 1) {
            Tap(tap.column, tap.row);
            continue;
        }
        // The word stays highlighted while the pen rests on it.
        POINT at = Cell(tap.column, tap.row), aside = {at.x + 8, at.y};
        Xdo("mousemove %P mousedown 1 mousemove %P", {at, aside});
        EXPECT_TRUE(TakeScreenshot(Shot("smartclick").c_str()));
        Xdo("mouseup 1");
    }
    std::string expected = "http://host/dir/file\rbob@example.com\rbPassword\rkey\rab\r\x03\r"
                           "alpha beta\r";
    EXPECT_EQ(Recorded(expected), expected);
}

TEST_F(TerminalViewTest, MouseModeSendsAPressAndAReleaseOfTheTappedCell)
{
    ASSERT_NO_FATAL_FAILURE(Connect(OPT_SMARTCLICK));
    ASSERT_NO_FATAL_FAILURE(DrawAndRecord("\\033[?1000hmouse\\r\\nhere", "here"));
    Tap(2, 1);
    const std::string expected = "\x1b[M\x20\x23\x22\x1b[M\x23\x23\x22";
    EXPECT_EQ(Recorded(expected), expected);
    EXPECT_EQ(window.m_pTerminal->GetSelectionLength(), 0);
}

TEST_F(TerminalViewTest, TapAndHoldShowsTheMenuAndDisconnectEndsTheSession)
{
    ASSERT_NO_FATAL_FAILURE(Connect(OPT_SMARTCLICK));
    ASSERT_NO_FATAL_FAILURE(DrawAndRecord("hold here", "hold here"));
    {
        // A quick tap opens no menu.
        CMenuWatcher none(NULL);
        Tap(1, 0);
        Pump(1500);
        EXPECT_EQ(none.Stop(), "");
    }
    char args[128];
    POINT at = Cell(1, 0);
    wsprintfA(args, "mousemove %d %d mousedown 1 sleep 1 mouseup 1", at.x, at.y);
    // A loaded machine may hand the window the press only together with the
    // release, which is a tap: hold again until the menu comes.
    std::string items;
    for (int attempt = 0; attempt < 3 && items.empty(); attempt++) {
        CMenuWatcher watcher(L"Disconnect", Shot("menu"));
        ASSERT_TRUE(RunHost("xdotool", args, false));
        Shows("Session closed...", 7000);
        items = watcher.Stop();
        if (items.empty())
            RunHost("xdotool", "mouseup 1", true);
    }
    EXPECT_EQ(items, "127.0.0.1|g\nDisconnect|\n-\nFull Screen|\nNo Power Save|\n");
    EXPECT_TRUE(Shows("Session closed...", 15000)) << Screen();
    EXPECT_FALSE(window.m_pTelnet);
    EXPECT_NE(GetCapture(), window.m_hWnd);
}

TEST_F(TerminalViewTest, ScrollModeShowsItsHintOnceAndPagesThroughTheScrollBack)
{
    ASSERT_NO_FATAL_FAILURE(Connect(OPT_SMARTCLICK));
    Run("seq 1 200");
    ASSERT_TRUE(Shows("\n200\n")) << Screen();
    Pump(500);
    CTerminal* t = window.m_pTerminal;
    int rows = t->m_cyClient / t->m_cyCell;
    int top = t->m_nViewTop;
    CString hint;
    {
        CBoxWatcher box(L" Vexaro", IDOK,
                        [](HWND) { TakeScreenshot(Shot("scroll-hint").c_str()); });
        Xdo("mousemove %P click 1", {ScrollButton()});
        Pump(3000);
        hint = box.Stop();
    }
    EXPECT_EQ(hint, L"Vexaro is now in scroll mode. Please use the directional pad for "
                    L"scrolling.\n\n[ Up/Down - Scroll by Page, Left/Right - Scroll by Line ]");
    EXPECT_TRUE(ScrollButtonPressed());
    EXPECT_TRUE(t->m_bScrollMode);
    DWORD options = 0;
    EXPECT_TRUE(GetRegistryDword(HKEY_CURRENT_USER, kProgramKey, L"Options", &options));
    EXPECT_EQ(options, (DWORD)(OPT_SMARTCLICK | OPT_SCROLL_HINT_SHOWN));

    auto key = [&](UINT vk) {
        PostMessageW(window.m_hWnd, WM_KEYDOWN, vk, 1);
        Pump(300);
    };
    key(VK_UP);
    key(VK_UP);
    EXPECT_EQ(t->m_nViewTop, top - 2 * rows);
    key(VK_DOWN);
    EXPECT_EQ(t->m_nViewTop, top - rows);

    Xdo("mousemove %P click 1", {ScrollButton()});
    EXPECT_FALSE(ScrollButtonPressed());
    EXPECT_FALSE(t->m_bScrollMode);
    EXPECT_EQ(t->m_nViewTop, top);
    {
        CBoxWatcher box(L" Vexaro");
        Xdo("mousemove %P click 1", {ScrollButton()});
        Pump(1000);
        EXPECT_EQ(box.Stop(), L"");
    }
    EXPECT_TRUE(t->m_bScrollMode);
}

TEST_F(TerminalViewTest, TheVirtualScreenShowsBarsThatMoveTheView)
{
    ASSERT_NO_FATAL_FAILURE(Connect(OPT_SMARTCLICK));
    window.ToggleVirtualScreen();
    Pump(300);
    EXPECT_TRUE(TakeScreenshot(Shot("scroll-bars").c_str()));
    CTerminal* t = window.m_pTerminal;
    EXPECT_EQ(t->m_nColumns, 80);
    EXPECT_GE(t->m_nRows, 25);
    SCROLLINFO v = {sizeof v, SIF_ALL}, h = {sizeof h, SIF_ALL};
    ASSERT_TRUE(GetScrollInfo(window.m_hWnd, SB_VERT, &v));
    ASSERT_TRUE(GetScrollInfo(window.m_hWnd, SB_HORZ, &h));
    EXPECT_EQ(v.nMin, 0);
    EXPECT_EQ(v.nMax, t->m_nRows - 1);
    EXPECT_EQ((int)v.nPage, t->m_cyClient / t->m_cyCell);
    EXPECT_EQ(h.nMax, 79);
    EXPECT_EQ((int)h.nPage, t->m_cxClient / t->m_cxCell);

    // The screen's rows fit: only the horizontal bar shows. Its right
    // arrow, then its thumb dragged to the end.
    SCROLLBARINFO bar = {sizeof bar};
    ASSERT_TRUE(GetScrollBarInfo(window.m_hWnd, OBJID_HSCROLL, &bar));
    int button = GetSystemMetrics(SM_CXHSCROLL);
    POINT arrow = {bar.rcScrollBar.right - button / 2,
                   (bar.rcScrollBar.top + bar.rcScrollBar.bottom) / 2};
    Xdo("mousemove %P click 1", {arrow});
    EXPECT_EQ(t->m_nFirstColumn, 1);
    EXPECT_EQ(GetScrollPos(window.m_hWnd, SB_HORZ), 1);
    ASSERT_TRUE(GetScrollBarInfo(window.m_hWnd, OBJID_HSCROLL, &bar));
    // The thumb stands just right of the left arrow.
    POINT thumb = {bar.rcScrollBar.left + button + 4, arrow.y};
    POINT end = {bar.rcScrollBar.right + 40, arrow.y};
    Xdo("mousemove %P mousedown 1 mousemove %P mousemove %P mouseup 1",
        {thumb, Between(thumb, end), end});
    int last = h.nMax - (int)h.nPage + 1;
    EXPECT_EQ(t->m_nFirstColumn, last);
    EXPECT_EQ(GetScrollPos(window.m_hWnd, SB_HORZ), last);
    Xdo("mousemove %P click 1", {arrow});
    EXPECT_EQ(t->m_nFirstColumn, last);

    window.ToggleVirtualScreen();
    Pump(300);
    EXPECT_FALSE(GetWindowLongW(window.m_hWnd, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
}

// The screen turns: the peer's terminal takes the window's new size; a
// minimised window tells it nothing.
TEST_F(TerminalViewTest, AResizedWindowTellsThePeerItsSize)
{
    ASSERT_NO_FATAL_FAILURE(Connect(OPT_SMARTCLICK));
    CTerminal* t = window.m_pTerminal;
    auto sttySize = [&](const char* marker, int rows, int columns) {
        Run(std::string("echo ") + marker + "$(stty size)");
        std::string shown = std::string("\n") + marker + std::to_string(rows) + " " +
                            std::to_string(columns) + "\n";
        EXPECT_TRUE(Shows(shown)) << shown << Screen();
    };
    int columns = t->m_nColumns, rows = t->m_nRows;
    SimulateScreenSize(320, 240);
    Pump(500);
    int turnedColumns = t->m_nColumns, turnedRows = t->m_nRows;
    EXPECT_GT(turnedColumns, columns);
    EXPECT_LT(turnedRows, rows);
    sttySize("turned:", turnedRows, turnedColumns);
    ShowWindow(window.m_hWnd, SW_MINIMIZE);
    Pump(500);
    sttySize("minimised:", turnedRows, turnedColumns);
    ShowWindow(window.m_hWnd, SW_RESTORE);
    SimulateScreenSize(0, 0);
    Pump(500);
    sttySize("back:", rows, columns);
}

std::vector<BYTE> BackBufferBits(CTerminal* t)
{
    t->Lock();
    GdiFlush();
    const BYTE* bits = t->m_pBackBuffer->m_pBits;
    std::vector<BYTE> copy(bits, bits + ((t->m_cxClient + 3) & ~3) * t->m_cyClient);
    t->Unlock();
    return copy;
}

TEST_F(TerminalViewTest, TheBlinkTimerTogglesTheBlinkingCellsUntilNoneIsLeft)
{
    ASSERT_NO_FATAL_FAILURE(Connect(OPT_SMARTCLICK));
    Run("printf 'plain \\033[5mblink\\033[0m plain\\n'");
    ASSERT_TRUE(Shows("plain blink plain\n")) << Screen();
    ASSERT_TRUE(PumpDispatching([&] { return window.m_nBlinkTimer != 0; }, 3000,
                                [&](MSG& msg) { Dispatch(msg); }));
    CTerminal* t = window.m_pTerminal;
    // The timer is stopped here, so that only the test's ticks count; the
    // redraw's request for it is dropped.
    t->Lock();
    t->RenderLines(-1, -1);
    t->Unlock();
    MSG msg;
    while (PeekMessageW(&msg, window.m_hWnd, WM_SESSION_EVENT, WM_SESSION_EVENT, PM_REMOVE)) {
        if (msg.wParam != SE_BLINK_TIMER)
            Dispatch(msg);
    }
    KillTimer(window.m_hWnd, window.m_nBlinkTimer);
    Pump(200);
    std::vector<BYTE> before = BackBufferBits(t);
    t->BlinkTick(window.m_hWnd);
    std::vector<BYTE> after = BackBufferBits(t);
    int stride = (t->m_cxClient + 3) & ~3;
    int row = -1;
    for (int i = 0; i < t->m_lines.count; i++) {
        const CTermLine* line = t->m_lines.data[i];
        if (line && std::string(line->chars, line->length).find("plain blink") == 0)
            row = i - t->m_nViewTop;
    }
    ASSERT_GE(row, 0);
    int differing = 0;
    for (size_t i = 0; i < before.size(); i++) {
        int x = (int)(i % stride), y = t->m_cyClient - 1 - (int)(i / stride);
        bool blinks = y / t->m_cyCell == row && x >= 6 * t->m_cxCell && x < 11 * t->m_cxCell;
        if (blinks) {
            ASSERT_EQ(after[i], (BYTE)~before[i]) << x << "," << y;
            differing++;
        } else {
            ASSERT_EQ(after[i], before[i]) << x << "," << y;
        }
    }
    EXPECT_EQ(differing, 5 * t->m_cxCell * t->m_cyCell);
    Pump(200);
    EXPECT_TRUE(TakeScreenshot(Shot("blink-inverted").c_str()));
    t->BlinkTick(window.m_hWnd);
    EXPECT_EQ(BackBufferBits(t), before);
    Pump(200);
    EXPECT_TRUE(TakeScreenshot(Shot("blink-normal").c_str()));

    // Once the screen is cleared the next tick stops the timer.
    SetTimer(window.m_hWnd, IDT_BLINK, GetCaretBlinkTime(), NULL);
    Run("clear");
    EXPECT_TRUE(PumpDispatching([&] { return window.m_nBlinkTimer == 0; }, 5000,
                                [&](MSG& msg) { Dispatch(msg); }));
}

// A megabyte of blinking text keeps the window no busier than as much bold
// text: the requests for the timer do not pile up in its queue.
TEST_F(TerminalViewTest, ABlinkFloodLeavesTheWindowIdleAsSoonAsBoldText)
{
    ASSERT_NO_FATAL_FAILURE(Connect(OPT_SMARTCLICK));
    auto run = [&](int sgr) {
        char command[160];
        wsprintfA(command, "yes \"$(printf '\\033[%dmX\\033[0m')\" | head -c 1000000; echo "
                           "do$((1+%d))ne", sgr, sgr);
        char done[16];
        wsprintfA(done, "\ndo%dne", sgr + 1);
        DWORD start = GetTickCount();
        Run(command);
        EXPECT_TRUE(Shows(done, 120000)) << Screen();
        // Idle: a message posted now is handled.
        bool seen = false;
        PostMessageW(window.m_hWnd, WM_APP + 77, 0, 0);
        PumpDispatching([&] { return seen; }, 120000, [&](MSG& msg) {
            seen = seen || (msg.hwnd == window.m_hWnd && msg.message == WM_APP + 77);
            Dispatch(msg);
        });
        return GetTickCount() - start;
    };
    DWORD bold = run(1);
    DWORD blink = run(5);
    printf("1 MB bold: %lu ms, blinking: %lu ms\n", (unsigned long)bold, (unsigned long)blink);
    EXPECT_LE(blink, bold + 2000);
}

// The window keeps no hold on the pen when the selection's buffer cannot
// be had.
TEST_F(TerminalViewTest, AFailedAllocationAtPenUpLetsThePenGo)
{
    ASSERT_NO_FATAL_FAILURE(Connect(0));
    ASSERT_NO_FATAL_FAILURE(DrawAndRecord("abcdefghijklmnop", "abcdefghijklmnop"));
    CClickTarget other;
    CString box;
    {
        CBoxWatcher watcher(L"Out of Memory");
        FailNextAllocationOfSize(13 + 1);
        Drag(1, 0, 13, 0);
        Pump(800);
        box = watcher.Stop();
    }
    EXPECT_NE(box, L"");
    EXPECT_NE(GetCapture(), window.m_hWnd);
    // The main window came to the top with the drag; the pen goes to the
    // window under it unless one holds the capture.
    ShowWindow(other.hwnd, SW_HIDE);
    ShowWindow(other.hwnd, SW_SHOWNA);
    Pump(200);
    RECT r;
    GetWindowRect(other.hwnd, &r);
    ASSERT_TRUE(ClickAt(CenterOf(r)));
    Pump(300);
    EXPECT_EQ(other.Clicks(), 1);
}

// Each paint shows the view on the bars, also where output alone moved
// it: out to a cursor past the visible columns, and back home after a
// carriage return.
TEST(TerminalViewBarsTest, EachPaintShowsWhereOutputMovedTheView)
{
    ResetMainWindowRegistry();
    CTestMainWindow window;
    ASSERT_TRUE(window.Open());
    window.ToggleVirtualScreen();
    PumpFor(300);
    CTerminal* t = window.m_pTerminal;
    ASSERT_LT(t->m_cxClient / t->m_cxCell, 70);
    struct Step {
        std::string text;
        bool movedOut;
    } steps[] = {{std::string(70, 'x'), true}, {"\r", false}, {"\n" + std::string(75, 'y'), true},
                 {"\r\n", false}};
    for (const Step& step : steps) {
        t->FeedString(window.m_hWnd, step.text.c_str());
        PumpFor(100);
        EXPECT_EQ(step.movedOut, t->m_nFirstColumn > 0) << step.text;
        EXPECT_EQ(t->m_nFirstColumn, GetScrollPos(window.m_hWnd, SB_HORZ)) << step.text;
        EXPECT_EQ(0, GetScrollPos(window.m_hWnd, SB_VERT)) << step.text;
    }
    window.Close();
    ResetMainWindowRegistry();
}

} // namespace
