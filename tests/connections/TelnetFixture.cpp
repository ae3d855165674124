/*
 * Builds and tears down what a Telnet test runs on, and lets the test observe the session. The
 * session reports through messages to the owner window, whose procedure appends them to the events
 * list; the waits pump messages until that list or the screen text shows what is wanted. The peer
 * must be started before the session, since its port is needed to connect, and its record is read
 * after the session has ended.
 */
#include "platform/win32.h"
#include "TelnetFixture.h"
#include "ui_test.h"
#include "connections/SessionStatus.h"
#include "terminal/SessionEvent.h"

namespace {

const WCHAR kOwnerClass[] = L"VexaroTelnetTestOwner";
const int kTerminalWidth = 240;
const int kTerminalHeight = 320;

TERMINAL_OPTIONS TerminalOptions()
{
    TERMINAL_OPTIONS options = {};
    options.codePage = 1252;
    options.fontNumber = 1;
    options.textColor = RGB(0xFF, 0xFF, 0xFF);
    options.scrollBackLines = 200;
    options.autoWrap = TRUE;
    return options;
}

// Rows count from the top of the screen, not from the start of the scroll-back. A row beyond the
// stored lines, or one of blanks only, gives an empty string; "ab  " gives "ab".
std::string RowText(const CTerminal* t, int row)
{
    int index = t->m_nScreenTop + row;
    const CTermLine* line = index < t->m_lines.count ? t->m_lines.data[index] : nullptr;
    std::string text = line ? std::string(line->chars, line->length) : std::string();
    size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

void TelnetTest::SetUp()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = kOwnerClass;
    RegisterClassW(&wc);
    owner = CreateWindowExW(0, kOwnerClass, L"", WS_POPUP, 0, 0, kTerminalWidth, kTerminalHeight,
                            NULL, NULL, GetModuleHandleW(NULL), NULL);
    ASSERT_NE(owner, nullptr);
    // Messages sent while the window is being created find no fixture pointer yet, and OwnerProc
    // passes them to DefWindowProcW.
    SetWindowLongPtrW(owner, GWLP_USERDATA, (LONG_PTR)this);
    TERMINAL_OPTIONS options = TerminalOptions();
    terminal = new CTerminal(owner, kTerminalWidth, kTerminalHeight, &options);
    ASSERT_NE(terminal, nullptr);
    ASSERT_TRUE(terminal->HasFont());
}

void TelnetTest::TearDown()
{
    // The session goes first because it was given both the terminal and the owner window; the
    // window must still be there to take the events sent during the delete.
    EndSession();
    delete terminal;
    if (owner)
        DestroyWindow(owner);
    peer.Stop();
}

void TelnetTest::StartScriptedPeer(const char* bindAddress, const std::string& steps)
{
    std::string error;
    ASSERT_TRUE(peer.Start(std::string("script ") + bindAddress, &error)) << error;
    ASSERT_TRUE(peer.Play(steps));
}

void TelnetTest::StartSession(const char* host, WORD port, BOOL useNetworkPath, WORD columns,
                              WORD rows, const char* terminalType)
{
    session = new CTelnetSession(owner, terminal, terminalType, columns, rows, host, port,
                                 &autoLogin.places, useNetworkPath);
    ASSERT_NE(session, nullptr);
}

void TelnetTest::EndSession()
{
    delete session;
    session = nullptr;
}

// The whole list is searched, so a status recorded before the call counts at once. A test that
// runs several sessions clears events between them, or an old SESTAT_CLOSED would end the wait
// early.
bool TelnetTest::WaitForStatus(LPARAM status, DWORD timeoutMs)
{
    return PumpUntil([&] {
        for (const RecordedEvent& e : events) {
            if (e.code == SE_STATUS && e.value == status)
                return true;
        }
        return false;
    }, timeoutMs);
}

bool TelnetTest::WaitForScreen(const std::string& text, DWORD timeoutMs)
{
    return PumpUntil([&] { return Screen().find(text) != std::string::npos; }, timeoutMs);
}

std::string TelnetTest::PeerRecord()
{
    std::string record;
    EXPECT_TRUE(peer.ReadRecord(&record)) << "no record from the peer";
    return record;
}

std::vector<LPARAM> TelnetTest::Statuses() const
{
    return Values(SE_STATUS);
}

std::vector<LPARAM> TelnetTest::Values(WPARAM code) const
{
    std::vector<LPARAM> values;
    for (const RecordedEvent& e : events) {
        if (e.code == code)
            values.push_back(e.value);
    }
    return values;
}

std::string TelnetTest::Screen() const
{
    // The session's reader thread feeds the terminal, so the lock keeps the lines from changing
    // while all rows are copied. Empty rows between texts stay: "a", "", "b", "" gives "a\n\nb".
    terminal->Lock();
    std::string screen;
    for (int row = 0; row < terminal->m_nRows; row++)
        screen += RowText(terminal, row) + "\n";
    terminal->Unlock();
    size_t end = screen.find_last_not_of('\n');
    return end == std::string::npos ? std::string() : screen.substr(0, end + 1);
}

LRESULT CALLBACK TelnetTest::OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TelnetTest* self = (TelnetTest*)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
    if (msg != WM_SESSION_EVENT || !self)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    self->events.push_back({ wParam, lParam });
    // As the main window with "send Enter as CR LF" off: a host that agreed
    // to BINARY (telnetd) would take CR LF for two line ends.
    if (wParam == SE_AUTOLOGIN_ANSWERED && self->session)
        self->session->Send("\r", 1);
    return 0;
}
