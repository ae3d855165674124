// The modem session through the telephony layer to the Hayes modem on a
// socat pty (tests/support/hayes_modem.py): one table of dial plans with
// what the terminal shows and what the modem logged, the saved device
// configuration, the hang-up, and the line messages no Hayes result gives.
#include "platform/win32.h"
#include <algorithm>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "AutoLoginTexts.h"
#include "SerialPeer.h"
#include "Watchdog.h"
#include "ui_test.h"
#include "connections/ModemSession.h"
#include "connections/SessionStatus.h"
#include "terminal/SessionEvent.h"
#include "terminal/Terminal.h"

namespace {

// Runs real modem sessions against a simulated line and modem, and compares what the session
// reports with what the modem logged. The fixture describes the lines in the registry and creates
// an owner window, whose procedure records the events a session sends and answers those that need
// a reply. Status events are seen while a test pumps messages, so waits go through PumpUntil and
// PumpFor rather than a plain sleep. A test starts the modem first, then dials, then checks the
// recorded statuses and text. The session is deleted before the terminal and window it was given.
const WCHAR kOwnerClass[] = L"VexaroModemTestOwner";
const WCHAR kServiceKey[] = L"Software\\Wine-standin\\TAPI";
const WCHAR kLinesKey[] = L"Software\\Wine-standin\\TAPI\\Lines";
const WCHAR kModemKey[] = L"Software\\Brimel Networks\\Vexaro\\Modems\\Sim Modem";
const unsigned kCom = 23;

// Writes one line of the simulated telephony service, with its index as the key's name. The text
// sizes are in bytes and include the terminator, hence the + 1 and the * 2. The port is kCom, the
// same one StartModem gives the peer, which is how the line and the modem meet.
void SetLine(int index, LPCWSTR name, LPCWSTR kind)
{
    WCHAR path[128];
    wsprintfW(path, L"%s\\%d", kLinesKey, index);
    HKEY key;
    RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, NULL, 0, KEY_WRITE, NULL, &key, NULL);
    RegSetValueExW(key, L"Name", 0, REG_SZ, (const BYTE*)name, (lstrlenW(name) + 1) * 2);
    RegSetValueExW(key, L"Kind", 0, REG_SZ, (const BYTE*)kind, (lstrlenW(kind) + 1) * 2);
    DWORD port = kCom, guard = 500;
    RegSetValueExW(key, L"Port", 0, REG_DWORD, (const BYTE*)&port, sizeof port);
    RegSetValueExW(key, L"GuardTime", 0, REG_DWORD, (const BYTE*)&guard, sizeof guard);
    RegCloseKey(key);
}

// Counts the places where part begins. The search goes on one character after each hit, so
// overlapping hits count too: "aa" is found twice in "aaa".
int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

class ModemSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Lines and settings left by an earlier run that did not reach its TearDown would change
        // which device is chosen, so both keys go first.
        RegDeleteTreeW(HKEY_CURRENT_USER, kLinesKey);
        RegDeleteTreeW(HKEY_CURRENT_USER, kModemKey);
        // The voice line takes index 0 on purpose: the data modem is then device 1, the default of
        // Dial, and device 0 serves as a remembered device that cannot carry data.
        SetLine(0, L"Voice Line", L"voice");
        SetLine(1, L"Sim Modem", L"data");
        WNDCLASSW wc = {};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.lpszClassName = kOwnerClass;
        // The class stays registered for the whole process. From the second test on this call
        // fails, and the window is created from the class already there.
        RegisterClassW(&wc);
        owner = CreateWindowExW(0, kOwnerClass, L"", WS_POPUP, 0, 0, 240, 320, NULL, NULL,
                                GetModuleHandleW(NULL), NULL);
        // Messages sent during the creation of the window come before this line; OwnerProc finds
        // no fixture for them and leaves them to the default procedure.
        SetWindowLongPtrW(owner, GWLP_USERDATA, (LONG_PTR)this);
        TERMINAL_OPTIONS options = {};
        options.codePage = 1252;
        options.fontNumber = 1;
        options.scrollBackLines = 200;
        options.autoWrap = TRUE;
        terminal = new CTerminal(owner, 240, 320, &options);
    }

    void TearDown() override
    {
        // The session holds the owner, the terminal and the places of autoLogin, so it goes before
        // them. The autoLogin member itself is destroyed after TearDown.
        delete session;
        session = nullptr;
        delete terminal;
        DestroyWindow(owner);
        peer.Stop();
        RegDeleteTreeW(HKEY_CURRENT_USER, kLinesKey);
        RegDeleteTreeW(HKEY_CURRENT_USER, kModemKey);
    }

    // The modem with its options; "USER name password" with "agetty".
    std::string StartModem(const std::string& options)
    {
        std::string answer;
        // Tests for agetty parse the answer for the user and password; on failure it is shown as
        // the reason.
        EXPECT_TRUE(peer.StartModem(kCom, options, &answer)) << answer;
        return answer;
    }

    // Replaces the current session and forgets its statuses and text, so that waits and
    // comparisons see this call alone. The modemEvents list is not cleared here. A failed
    // assertion returns from this method and not from the test, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void Dial(LPCWSTR number, DWORD device = 1)
    {
        delete session;
        statuses.clear();
        printed.clear();
        session = new CModemSession(owner, terminal, &autoLogin.places);
        ASSERT_TRUE(session->Start(TRUE, device, number, 1252));
        session->Dial();
    }

    // Looks through all statuses since the last Dial, so one that came before this call is found
    // at once. For the same reason it cannot wait for a second occurrence of a status.
    bool WaitForStatus(LPARAM status, DWORD timeoutMs = 20000)
    {
        return PumpUntil([&] {
            for (LPARAM s : statuses)
                if (s == status)
                    return true;
            return false;
        }, timeoutMs);
    }

    std::string Log()
    {
        std::string log;
        peer.ReadPeerFile("modem.log", &log);
        return log;
    }

    // Copies the terminal's lines under its lock, one row per line with the trailing blanks
    // removed. A missing line becomes an empty row. For a row of blanks find_last_not_of gives
    // npos, and npos + 1 is 0, so the whole row is erased. A prompt "$ " on its own line thus
    // reads as "\n$\n".
    std::string Screen()
    {
        std::string screen;
        terminal->Lock();
        for (int i = 0; i < terminal->m_lines.count; i++) {
            const CTermLine* line = terminal->m_lines.data[i];
            std::string row = line ? std::string(line->chars, line->length) : "";
            screen += row.erase(row.find_last_not_of(' ') + 1) + "\n";
        }
        terminal->Unlock();
        return screen;
    }

    // Finds the fixture through the window's user data, as a window procedure has no object of its
    // own. Besides recording, it plays the main window's part: it confirms a connected status with
    // ConnectedShown and sends a carriage return once the automatic login was answered.
    static LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        ModemSessionTest* self = (ModemSessionTest*)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
        if (msg != WM_SESSION_EVENT || !self)
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        if (wParam == SE_STATUS) {
            self->statuses.push_back(lParam);
            if (lParam == SESTAT_CONNECTED && self->session)
                self->session->ConnectedShown();
        }
        // The text is appended while the message is being handled; the pointer itself is not kept.
        if (wParam == SE_PRINT_TEXT)
            self->printed += (const char*)lParam;
        if (wParam == SE_AUTOLOGIN_ANSWERED && self->session)
            self->session->Send("\r", 1);
        if (wParam == SE_MODEM)
            self->modemEvents.push_back(lParam);
        return 0;
    }

    HWND owner = NULL;
    CTerminal* terminal = nullptr;
    CModemSession* session = nullptr;
    CSerialPeer peer;
    // Every session made by Dial gets the address of these places. Without a call of Set the texts
    // are all null and there is no automatic login to do.
    CAutoLoginTexts autoLogin;
    std::vector<LPARAM> statuses, modemEvents;
    std::string printed;
};

// A dial plan lists the results the modem gives to successive calls of a number. The options go to
// the peer as they stand.
struct PlanCase {
    const char* options;
    std::string printed;        // what the session printed, whole
    int dials;                  // ATDT commands in the modem's log
    LPARAM last;                // the status it ends in
};

TEST_F(ModemSessionTest, EachDialPlanPrintsItsProgressAndEndsAsTheModemSays)
{
    const std::string head = "Sim Modem initialized...\r\nDialing 5551234...\r\n";
    const std::string busy = "Line is busy! Redialing...\r\n" + head;
    std::string tenBusy = head;
    // Ten busy results in all: the head for the first dial, nine rounds that each dial again, then
    // a last busy line followed by the giving up instead of another dial.
    for (int i = 1; i < 10; i++)
        tenBusy += busy;
    tenBusy += "Line is busy! Redialing...\r\nToo many attempts. Dialing aborted...\r\n";
    const PlanCase cases[] = {
        {"plan:5551234=BUSY,BUSY,BUSY,CONNECT_9600", head + busy + busy + busy, 4,
         SESTAT_CONNECTED},
        {"plan:5551234=BUSY", tenBusy, 10, SESTAT_CLOSED},
        {"plan:5551234=NO_ANSWER", head + "\rDisconnected: No Answer\r\n", 1,
         SESTAT_CLOSED},
        {"plan:5551234=NO_DIALTONE", head + "\rDisconnected: No Dial Tone\r\n", 1,
         SESTAT_CLOSED},
        {"plan:5551234=DELAYED", head + "\rDisconnected: Line Unavailable\r\n", 1,
         SESTAT_CLOSED},
        {"plan:5551234=ERROR", head + "\rDisconnected: Bad Phone Number\r\n", 1,
         SESTAT_CLOSED},
        {"initfail", head + "Connection failed...\r\n", 0, SESTAT_CLOSED},
        {"ring plan:5551234=CONNECT_9600", head + "Phone Ringing...\r\n", 1,
         SESTAT_CONNECTED},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.options);
        StartModem(c.options);
        ASSERT_NO_FATAL_FAILURE(Dial(L"5551234"));
        EXPECT_TRUE(WaitForStatus(c.last, 30000));
        // The status may be seen before the run is quite over. Text printed too much would arrive
        // in this pause and break the exact comparison below.
        PumpFor(200);
        EXPECT_EQ(c.printed, printed);
        // The blank before and the line end after make this match a whole command. The row
        // "initfail" expects 0 although "Dialing" is printed, as the modem never gets the number.
        EXPECT_EQ(c.dials, Count(Log(), " ATDT5551234\n")) << Log();
        delete session;
        session = nullptr;
        peer.Stop();
    }
}

TEST_F(ModemSessionTest, AConnectedCallLogsInAndHangsUpByTheEscape)
{
    std::string answer = StartModem("agetty guard=500 plan:5551234=CONNECT_9600");
    char user[64], password[64];
    // A width of 63 leaves room for the terminator in each array of 64.
    ASSERT_EQ(2, sscanf(answer.c_str(), "USER %63s %63s", user, password)) << answer;
    const char* texts[4] = {"login:", user, "Password:", password};
    // Set before Dial, so the texts are in place when the session starts and the login prompt
    // arrives.
    autoLogin.Set(texts);
    ASSERT_NO_FATAL_FAILURE(Dial(L"5551234"));
    ASSERT_TRUE(WaitForStatus(SESTAT_CONNECTED));
    ASSERT_TRUE(PumpUntil([&] { return Screen().find("\n$\n") != std::string::npos; }, 20000))
        << Screen();
    EXPECT_TRUE(autoLogin.Cleared());
    // The typed command is echoed as "mo$((6*7))", so "mo42" on the screen can only come from a
    // shell that ran it. The count of 16 includes the carriage return.
    session->Send("echo mo$((6*7))\r", 16);
    ASSERT_TRUE(PumpUntil([&] { return Screen().find("mo42") != std::string::npos; }, 10000))
        << Screen();

    session->HangUp(TRUE);
    PumpFor(100);
    EXPECT_EQ(1, (int)std::count(statuses.begin(), statuses.end(), SESTAT_CLOSED));
    // A second hang-up, as the reader's after the user's, does nothing.
    session->HangUp(TRUE);
    PumpFor(3000);
    EXPECT_EQ(1, (int)std::count(statuses.begin(), statuses.end(), SESTAT_CLOSED));
    std::string log = Log();
    // The search for ATH0 starts at the escape, which checks the order too: the modem must be back
    // in command mode before it can take the hang-up.
    size_t escape = log.find(" +++\n");
    ASSERT_NE(std::string::npos, escape) << log;
    EXPECT_NE(std::string::npos, log.find(" ATH0\n", escape)) << log;
    delete session;
    session = nullptr;
    // Compared after the session is deleted, so that an event sent by its destructor would count
    // as well. Exactly one is expected over the whole life of the session.
    EXPECT_EQ(std::vector<LPARAM>{-1}, modemEvents);
}

TEST_F(ModemSessionTest, TheDeviceAndItsSavedConfigurationAreChosenAsRemembered)
{
    StartModem("plan:5551234=BUSY");
    // A voice line remembered: the data modem serves.
    session = new CModemSession(owner, terminal, NULL);
    // Start alone chooses the device, so its choice can be checked without dialing.
    ASSERT_TRUE(session->Start(TRUE, 0, L"5551234", 1252));
    EXPECT_EQ(1u, session->m_dwDevice);
    EXPECT_EQ(0, lstrcmpW(L"Sim Modem", session->m_szModemName));
    delete session;
    session = nullptr;

    // A configuration saved for another device is deleted, not applied.
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kModemKey, 0, NULL, 0,
                                             KEY_WRITE, NULL, &key, NULL));
    TAPI_DEVICE_CONFIG blob = {TAPI_DEVICE_CONFIG_VERSION, sizeof blob, 19200, 8, 0, 0, 0, 500};
    // ATS0=0 is the mark of the saved configuration: the counts below search the modem's log for
    // it to tell whether this init string was sent.
    lstrcpyW(blob.szInit, L"ATZ|ATE0V1Q0X4|ATS0=0");
    // The saved ID is that of the voice line, while the session runs on device 1.
    DWORD other = 0;
    RegSetValueExW(key, L"DeviceSettings", 0, REG_BINARY, (const BYTE*)&blob, sizeof blob);
    RegSetValueExW(key, L"DeviceID", 0, REG_DWORD, (const BYTE*)&other, sizeof other);
    RegCloseKey(key);
    ASSERT_NO_FATAL_FAILURE(Dial(L"5551234"));
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kModemKey, 0, KEY_READ, &key));
    delete session;
    session = nullptr;
    PumpFor(500);
    EXPECT_EQ(0, Count(Log(), "ATS0=0"));

    // A cut one is kept but not taken; the right one is applied.
    const struct { DWORD size; int used; } saved[] = {{sizeof blob - 8, 0}, {sizeof blob, 1}};
    for (auto s : saved) {
        RegCreateKeyExW(HKEY_CURRENT_USER, kModemKey, 0, NULL, 0, KEY_WRITE, NULL, &key, NULL);
        DWORD device = 1;
        RegSetValueExW(key, L"DeviceSettings", 0, REG_BINARY, (const BYTE*)&blob, s.size);
        RegSetValueExW(key, L"DeviceID", 0, REG_DWORD, (const BYTE*)&device, sizeof device);
        RegCloseKey(key);
        peer.Stop();
        // With no answer the session ends after a single dial, so an init string that is applied
        // appears once and not again for every redial.
        StartModem("plan:5551234=NO_ANSWER");
        ASSERT_NO_FATAL_FAILURE(Dial(L"5551234"));
        EXPECT_TRUE(WaitForStatus(SESTAT_CLOSED));
        EXPECT_EQ(s.used, Count(Log(), "ATS0=0")) << Log();
        delete session;
        session = nullptr;
    }
}

TEST_F(ModemSessionTest, ALineInUseALongNumberAndMessagesOfOtherCalls)
{
    StartModem("plan:5551234=BUSY,CONNECT_9600");
    HLINEAPP app;
    DWORD count;
    HLINE line;
    // A second application holds the data line open, which makes the session's own attempt fail
    // before the modem is initialized; the printed text is therefore that one line.
    ASSERT_EQ(0, lineInitialize(&app, NULL, CModemSession::LineCallback, L"other", &count));
    ASSERT_EQ(0, lineOpen(app, 1, &line, TAPI_API_VERSION_HIGH, 0, 0, LINECALLPRIVILEGE_NONE,
                          LINEMEDIAMODE_DATAMODEM, NULL));
    ASSERT_NO_FATAL_FAILURE(Dial(L"5551234"));
    EXPECT_TRUE(WaitForStatus(SESTAT_CLOSED));
    EXPECT_EQ("Phone line is already in use...\r\n", printed);
    // Gives up the application's hold on the line, so that the next dials can open it.
    lineShutdown(app);
    PumpFor(300);

    // The printed number is cut at 80 bytes.
    WCHAR number[256];
    for (int i = 0; i < 255; i++)
        number[i] = L'0' + i % 10;
    number[255] = 0;
    ASSERT_NO_FATAL_FAILURE(Dial(number));
    // The digits run 0 to 9 over and over, so the 80 shown end in a 9, and one more or one less
    // before the dots would fail the search.
    std::string shown(80, '0');
    for (int i = 0; i < 80; i++)
        shown[i] = (char)('0' + i % 10);
    PumpFor(1500);
    EXPECT_NE(std::string::npos, printed.find("Dialing " + shown + "...\r\n")) << printed;
    delete session;
    session = nullptr;

    // Busy once, then connected: the first call's late messages change nothing.
    ASSERT_NO_FATAL_FAILURE(Dial(L"5551234"));
    // The plan's first result has to be still unused here. Seeing the redial first proves that the
    // connection below belongs to a second call.
    ASSERT_TRUE(PumpUntil([&] { return printed.find("Redialing") != std::string::npos; }, 10000));
    ASSERT_TRUE(WaitForStatus(SESTAT_CONNECTED));
    HCALL current = session->m_hCall;
    printed.clear();
    // The handle differs from that of the current call, as a message left over from the finished
    // one would. Taken as its own, either message could end the live session.
    session->OnLineMessage(current + 1000, LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED,
                           LINEDISCONNECTMODE_NORMAL);
    session->OnLineMessage(current + 1000, LINE_CALLSTATE, LINECALLSTATE_IDLE, 0);
    EXPECT_EQ("", printed);
    EXPECT_EQ(0, (int)std::count(statuses.begin(), statuses.end(), SESTAT_CLOSED));
}

// The telephony service is gone when a busy line redials: the session ends
// and nothing reaches it any more.
TEST_F(ModemSessionTest, ARedialThatCannotStartTheServiceAgainEndsTheSession)
{
    StartModem("plan:5551234=BUSY");
    ASSERT_NO_FATAL_FAILURE(Dial(L"5551234"));
    HKEY key;
    // Written after Dial, when the service has already started once, so the failure hits the new
    // start that follows the busy result.
    RegCreateKeyExW(HKEY_CURRENT_USER, kServiceKey, 0, NULL, 0, KEY_WRITE, NULL, &key, NULL);
    RegSetValueExW(key, L"Initialize", 0, REG_SZ, (const BYTE*)L"fail", sizeof(L"fail"));
    RegCloseKey(key);
    EXPECT_TRUE(WaitForStatus(SESTAT_CLOSED));
    // Reached even if the wait above failed, as that is an EXPECT; a value left behind would keep
    // later tests from starting the service.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kServiceKey, L"Initialize");
    EXPECT_EQ("Sim Modem initialized...\r\nDialing 5551234...\r\nLine is busy! Redialing...\r\n"
              "Re-Initializing TAPI service failed! Please try again later.\r\n",
              printed);
    EXPECT_FALSE(g_pModemSession);
    // The session object still exists, but the global pointer is cleared, so the callback must
    // find nobody to give the ringing to.
    CModemSession::LineCallback(session->m_hCall, LINE_LINEDEVSTATE, 0, LINEDEVSTATE_RINGING, 0,
                                0);
    EXPECT_EQ(std::string::npos, printed.find("Ringing"));
    delete session;
    session = nullptr;
    PumpFor(50);
    EXPECT_EQ(1, (int)std::count(statuses.begin(), statuses.end(), SESTAT_CLOSED));
}

// The reasons no Hayes result gives, through synthetic call states.
TEST_F(ModemSessionTest, EveryDisconnectReasonHasItsText)
{
    const struct { DWORD mode; const char* text; } reasons[] = {
        {LINEDISCONNECTMODE_NORMAL, "Disconnected by Remote Party\r\n"},
        {LINEDISCONNECTMODE_REJECT, "Remote Party Rejected Call\r\n"},
        {LINEDISCONNECTMODE_PICKUP, "Local Phone Picked Up\r\n"},
        {LINEDISCONNECTMODE_FORWARDED, "Call Forwarded\r\n"},
        {LINEDISCONNECTMODE_BUSY, "Line is Busy\r\n"},
        {LINEDISCONNECTMODE_UNREACHABLE, "Unreachable\r\n"},
        {LINEDISCONNECTMODE_CONGESTION, "Congestion\r\n"},
        {LINEDISCONNECTMODE_INCOMPATIBLE, "Incompatible Mode\r\n"},
        {LINEDISCONNECTMODE_UNKNOWN, "Unknown Reason\r\n"},
    };
    for (auto r : reasons) {
        statuses.clear();
        printed.clear();
        session = new CModemSession(owner, terminal, NULL);
        // No call is made: a made-up handle stands for the current call, and the callback passes
        // the same 77 for its message to be accepted.
        session->m_hCall = 77;
        CModemSession::LineCallback(77, LINE_CALLSTATE, 0, LINECALLSTATE_DISCONNECTED, r.mode, 0);
        // Checked straight after the callback, as the text reaches the owner during the call. The
        // closed status is compared after some pumping.
        EXPECT_EQ(std::string("\rDisconnected: ") + r.text, printed);
        // Hung up: later messages reach no session.
        CModemSession::LineCallback(77, LINE_LINEDEVSTATE, 0, LINEDEVSTATE_RINGING, 0, 0);
        EXPECT_EQ(std::string("\rDisconnected: ") + r.text, printed);
        PumpFor(20);
        EXPECT_EQ(std::vector<LPARAM>{SESTAT_CLOSED}, statuses);
        delete session;
        session = nullptr;
    }
}

// The far end hangs up (its line goes) while the user disconnects, at
// every offset between the two up to the reader noticing the loss: each
// session ends once, the line is free for the next, nothing hangs.
TEST_F(ModemSessionTest, DisconnectingWhileTheFarEndHangsUpEndsEverySessionOnce)
{
    int readerFirst = 0;
    for (int i = 0; i < 50; i++) {
        SCOPED_TRACE(i);
        StartModem("plan:5551234=CONNECT_9600");
        // Dial leaves this list alone, and each round expects exactly one event of its own.
        modemEvents.clear();
        ASSERT_NO_FATAL_FAILURE(Dial(L"5551234"));
        ASSERT_TRUE(WaitForStatus(SESTAT_CONNECTED));
        std::string answer;
        {
            // Covers the stretch where two hang-ups may block each other, from the loss of the
            // line to the deletion of the session, and ends with this block.
            CWatchdog watchdog(30000, "a hang-up racing the far end's");
            ASSERT_TRUE(peer.Command("kill", &answer)) << answer;
            // Shifts the user's hang-up by 8 ms a round, from 0 to 392 ms after the far end went.
            PumpFor(i * 8);
            // A null pointer here means the reader has already ended the session before the user's
            // hang-up, so this adds 1 for such a round.
            readerFirst += !g_pModemSession;
            session->HangUp(TRUE);
            PumpFor(100);
            delete session;
            session = nullptr;
        }
        EXPECT_EQ(1, (int)std::count(statuses.begin(), statuses.end(), SESTAT_CLOSED));
        EXPECT_EQ(std::vector<LPARAM>{-1}, modemEvents);
        EXPECT_FALSE(g_pModemSession);
        peer.Stop();
    }
    // Both came first: the user's hang-up and the reader's.
    EXPECT_GT(readerFirst, 0);
    // Outside these limits one of the two orders never happened, and the test would have shown
    // nothing about it.
    EXPECT_LT(readerFirst, 50);
}

} // namespace
