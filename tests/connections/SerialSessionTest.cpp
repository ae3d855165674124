// The serial session against a socat pty pair whose far end the test
// drives (tests/support/serial_peer.py): the port as each setting opens
// it, every byte value through the terminal, the failures, an idle line,
// a line that goes away and disconnects under load.
#include "platform/win32.h"
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "SerialPeer.h"
#include "hex_text.h"
#include "ui_test.h"
#include "connections/SerialSession.h"
#include "connections/SessionStatus.h"
#include "terminal/SessionEvent.h"
#include "terminal/Terminal.h"

namespace {

// Checks CSerialSession from both ends of the line: what it reports to its owner window and feeds
// to the terminal, and what the far end receives. Session events reach the fixture's window
// procedure as messages, so a test has to pump messages before it can see a status. Terminal bytes
// take another path, through the byte handler into g_fed, which is read under the terminal's lock.
// Tests that open a port start the peer first, open the session, then wait for the connected
// status before they judge or send anything.
const WCHAR kOwnerClass[] = L"VexaroSerialTestOwner";
const unsigned kCom = 21;

// What the byte handler got, in order; the test's thread reads it under
// the terminal's lock.
std::string g_fed;

void RecordByte(CTerminal*, BYTE b)
{
    // The string keeps zero bytes like others, so its size is the exact count of bytes handled.
    g_fed += (char)b;
}

class SerialSessionTest : public ::testing::Test {
protected:
    // The window comes first because the terminal and later the session are given its handle. The
    // fixture's pointer is stored only after creation, so messages sent while the window is being
    // created find none and go to the default procedure.
    void SetUp() override
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.lpszClassName = kOwnerClass;
        // The result is not checked: from the second test on the class already exists and
        // registering fails, yet the window can still be created. The assertion on the window
        // catches a real failure.
        RegisterClassW(&wc);
        owner = CreateWindowExW(0, kOwnerClass, L"", WS_POPUP, 0, 0, 240, 320, NULL, NULL,
                                GetModuleHandleW(NULL), NULL);
        ASSERT_TRUE(owner);
        SetWindowLongPtrW(owner, GWLP_USERDATA, (LONG_PTR)this);
        TERMINAL_OPTIONS options = {};
        options.codePage = 1252;
        options.fontNumber = 1;
        options.scrollBackLines = 200;
        terminal = new CTerminal(owner, 240, 320, &options);
        terminal->m_pfnByteHandler = RecordByte;
        // g_fed is global and outlives the fixture, so bytes of the test before must go.
        g_fed.clear();
    }

    // The session goes first because it was given the terminal and the window, and the peer stops
    // last so that the far end outlasts the session. Deleting a null session is fine for a test
    // that opened none.
    void TearDown() override
    {
        delete session;
        delete terminal;
        DestroyWindow(owner);
        peer.Stop();
    }

    // A fatal assertion leaves only this helper, not the test calling it, which is why callers
    // wrap it in ASSERT_NO_FATAL_FAILURE.
    void StartPeer(unsigned com = kCom)
    {
        std::string error;
        ASSERT_TRUE(peer.Start(com, &error)) << error;
    }

    // The arguments run in order of how often tests vary them, not in the order of the structure.
    // Port(9600, FLOW_NONE) becomes {21, 9600, 8, 0, 0, FLOW_NONE}: COM21, eight data bits, no
    // parity, one stop bit.
    static COM_PORT_SETTINGS Port(DWORD baud, BYTE flow, BYTE dataBits = 8, BYTE parity = 0,
                                  BYTE stopBits = 0, DWORD com = kCom)
    {
        COM_PORT_SETTINGS s = {com, baud, dataBits, parity, stopBits, flow};
        return s;
    }

    // The old session is deleted before the new one is made, so two never hold the port together.
    // The recorded statuses stay: a test that opens more than once clears them itself, or
    // WaitForStatus would be satisfied by the earlier session.
    void Open(const COM_PORT_SETTINGS& settings)
    {
        delete session;
        events.clear();
        session = new CSerialSession(owner, terminal, &settings, NULL);
    }

    // Looks through all statuses recorded so far, so one that came before the call counts too.
    bool WaitForStatus(LPARAM status, DWORD timeoutMs = 10000)
    {
        return PumpUntil([&] {
            for (LPARAM s : statuses)
                if (s == status)
                    return true;
            return false;
        }, timeoutMs);
    }

    std::string Fed()
    {
        terminal->Lock();
        std::string fed = g_fed;
        terminal->Unlock();
        return fed;
    }

    // Returns once at least count bytes are in; more may have come, so callers compare the whole
    // text afterwards.
    bool WaitForFed(size_t count, DWORD timeoutMs = 20000)
    {
        return PumpUntil([&] { return Fed().size() >= count; }, timeoutMs);
    }

    // Windows runs this on the thread that created the window, the test's own, so statuses and
    // printed need no lock.
    static LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        SerialSessionTest* self = (SerialSessionTest*)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
        if (msg != WM_SESSION_EVENT || !self)
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        if (wParam == SE_STATUS)
            self->statuses.push_back(lParam);
        // As the main window does once it shows the connection.
        if (wParam == SE_STATUS && lParam == SESTAT_CONNECTED && self->session)
            self->session->ConnectedShown();
        if (wParam == SE_PRINT_TEXT)
            self->printed += (const char*)lParam;
        return 0;
    }

    HWND owner = NULL;
    CTerminal* terminal = nullptr;
    CSerialSession* session = nullptr;
    CSerialPeer peer;
    std::vector<LPARAM> statuses;
    std::vector<int> events;
    std::string printed;
};

std::string Banner(const char* com, const char* baud, const char* bits, const char* parity,
                   const char* stop, const char* flow)
{
    return std::string("\r\n> COM Port     : ") + com + "\r\n> Baud Rate    : " + baud +
           "\r\n> Data Bits    : " + bits + "\r\n> Parity       : " + parity +
           "\r\n> Stop Bits    : " + stop + "\r\n> Flow Control : " + flow + "\r\n\r\n";
}

// One setting and its expected traces in the banner, the summary, the device state and the near
// end's stty output.
struct PortCase {
    COM_PORT_SETTINGS port;
    const char* parity;
    const char* stop;
    const char* flow;           // the banner's flow text
    const wchar_t* summary;
    BOOL ctsFlow, dsrFlow;
    DWORD dtr, rts;
    BOOL outX, inX;
    const char* stty[3];        // words stty -a of the near end shows
};

TEST_F(SerialSessionTest, EachSettingOpensThePortAsItsBannerAndSummarySay)
{
    ASSERT_NO_FATAL_FAILURE(StartPeer());
    const PortCase cases[] = {
        {Port(9600, FLOW_NONE), "None", "1", "None", L"COM21@9600,8,N,1", FALSE, FALSE,
         DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE, FALSE, FALSE, {"speed 9600", "-crtscts", "-ixon"}},
        {Port(19200, FLOW_XON_XOFF, 7, EVENPARITY), "Even", "1", "Software (XON/XOFF)",
         L"COM21@19200,7,E,1,SW", FALSE, FALSE, DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE, TRUE,
         TRUE, {"speed 19200", "ixoff", "ixon"}},
        {Port(115200, FLOW_RTS_CTS, 8, ODDPARITY, TWOSTOPBITS), "Odd", "2",
         "Hardware (RTS/CTS)", L"COM21@115200,8,O,2,HW", TRUE, FALSE, DTR_CONTROL_ENABLE,
         RTS_CONTROL_HANDSHAKE, FALSE, FALSE, {"speed 115200", "crtscts", "cstopb"}},
        {Port(9600, FLOW_CUSTOM), "None", "1", "All HW/CTRL disabled", L"COM21@9600,8,N,1,HW",
         FALSE, FALSE, DTR_CONTROL_DISABLE, RTS_CONTROL_DISABLE, FALSE, FALSE,
         {"-crtscts", "-ixon", "cs8"}},
        {Port(9600, FLOW_CUSTOM | HWFLOW_DTR | HWFLOW_DTR_HANDSHAKE), "None", "1", "DTR(H)",
         L"COM21@9600,8,N,1,HW", FALSE, FALSE, DTR_CONTROL_HANDSHAKE, RTS_CONTROL_DISABLE, FALSE,
         FALSE, {"-crtscts", "-ixon", "cs8"}},
        // 143: DTR, RTS handshake, CTS and the custom kind.
        {Port(38400, 143, 8, MARKPARITY, ONE5STOPBITS), "Mark", "1.5", "DTR,RTS(H),CTS",
         L"COM21@38400,8,M,1.5,HW", TRUE, FALSE, DTR_CONTROL_ENABLE, RTS_CONTROL_HANDSHAKE,
         FALSE, FALSE, {"speed 38400", "crtscts", "cstopb"}},
    };
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.flow);
        statuses.clear();
        g_fed.clear();
        Open(c.port);
        ASSERT_TRUE(WaitForStatus(SESTAT_CONNECTED));
        char baud[16], bits[8];
        wsprintfA(baud, "%u", (unsigned)c.port.baudRate);
        wsprintfA(bits, "%u", (unsigned)c.port.dataBits);
        // Compared without a further wait, so the whole banner must be fed before the connected
        // status is seen. The peer has sent nothing, so nothing may follow it.
        EXPECT_EQ(Banner("COM21", baud, bits, c.parity, c.stop, c.flow), Fed());
        WCHAR summary[SERIAL_SUMMARY_SIZE];
        CSerialSession::FormatSummary(&c.port, summary);
        EXPECT_EQ(0, lstrcmpW(c.summary, summary));
        // A second open is not refused here: the port's state reads back.
        HANDLE again = CreateFileW(L"\\\\.\\COM21", GENERIC_READ | GENERIC_WRITE, 0, NULL,
                                   OPEN_EXISTING, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, again);
        DCB dcb = {sizeof dcb};
        ASSERT_TRUE(GetCommState(again, &dcb));
        CloseHandle(again);
        // A pty keeps eight bits and no parity whatever it is given: those
        // two are checked in the state handed to the port below.
        EXPECT_EQ(c.port.baudRate, dcb.BaudRate);
        // One and a half stop bits has the value 1 in a DCB and is expected back as 2, which means
        // two stop bits.
        EXPECT_EQ(c.port.stopBits == ONE5STOPBITS ? TWOSTOPBITS : c.port.stopBits, dcb.StopBits)
            << "a pty knows one or two stop bits";
        EXPECT_EQ(c.ctsFlow, (BOOL)dcb.fOutxCtsFlow);
        EXPECT_EQ(c.outX, (BOOL)dcb.fOutX);
        EXPECT_EQ(c.inX, (BOOL)dcb.fInX);
        std::string stty;
        ASSERT_TRUE(peer.Command("stty", &stty));
        // The space put before the word keeps "crtscts" from matching inside "-crtscts". The end
        // is left open, so "speed 9600" matches whatever follows it.
        for (const char* word : c.stty)
            EXPECT_NE(std::string::npos, (" " + stty + " ").find(std::string(" ") + word))
                << word << " in " << stty;
        // What only the device state says, read from the settings as applied.
        DCB applied = {sizeof applied};
        CSerialSession::ApplyPortSettings(&c.port, &applied);
        EXPECT_EQ(c.dtr, applied.fDtrControl);
        EXPECT_EQ(c.rts, applied.fRtsControl);
        EXPECT_EQ(c.dsrFlow, (BOOL)applied.fOutxDsrFlow);
        EXPECT_EQ(c.port.dataBits, applied.ByteSize);
        EXPECT_EQ(c.port.parity, applied.Parity);
        delete session;
        // Cleared because Open and TearDown delete this pointer again.
        session = nullptr;
    }
}

TEST_F(SerialSessionTest, WritesMayTakeAMultipleOfTheByteTimeAtLeastFiftyMilliseconds)
{
    // The expected values fit 240 times the time of a ten-bit byte, or 2400000 / baud: 250 ms at
    // 9600 and 8000 ms at 300. At 115200 that gives about 21, so the floor of 50 applies.
    const struct { DWORD baud, perByte; } cases[] = {{9600, 250}, {115200, 50}, {300, 8000}};
    for (auto c : cases)
        EXPECT_EQ(c.perByte, CSerialSession::WriteMultiplier(c.baud)) << c.baud;
}

TEST_F(SerialSessionTest, EveryByteValueReachesTheByteHandlerUnchangedAfterTheBanner)
{
    ASSERT_NO_FATAL_FAILURE(StartPeer());
    // Sent before the open: read at the open, shown after the banner.
    ASSERT_TRUE(peer.Send("early"));
    Open(Port(115200, FLOW_NONE));
    ASSERT_TRUE(WaitForStatus(SESTAT_CONNECTED));
    std::string banner = Banner("COM21", "115200", "8", "None", "1", "None");
    ASSERT_TRUE(WaitForFed(banner.size() + 5));
    EXPECT_EQ(banner + "early", Fed());

    std::string bytes;
    // Includes zero and the XON and XOFF characters, which must pass as plain data without flow
    // control.
    for (int i = 0; i < 256; i++)
        bytes += (char)i;
    // A fixed seed gives the same bytes on each run with the same library.
    srand(9);
    // The shift drops the low seven bits and the cast keeps the next eight; the smallest RAND_MAX
    // allowed, 32767, still gives 0 to 255.
    for (int i = 0; i < 65536; i++)
        bytes += (char)(rand() >> 7);
    ASSERT_TRUE(peer.Send(bytes));
    ASSERT_TRUE(WaitForFed(banner.size() + 5 + bytes.size()));
    EXPECT_TRUE(Fed() == banner + "early" + bytes) << "the bytes differ";

    // And the other way, as given.
    session->Send(bytes.data(), (int)bytes.size());
    std::string received;
    ASSERT_TRUE(peer.ReceivedAtLeast(bytes.size(), &received, 30000));
    EXPECT_TRUE(received == bytes);
}

TEST_F(SerialSessionTest, APortThatCannotOpenPrintsTheBannerAndEnds)
{
    ASSERT_NO_FATAL_FAILURE(StartPeer());
    const struct { COM_PORT_SETTINGS port; const char* com; const char* baud; const char* bits;
                   const char* text; } cases[] = {
        {Port(9600, FLOW_NONE, 8, 0, 0, 9), "COM9", "9600", "8", "Opening COM9 failed!\r\n"},
        {Port(0, FLOW_NONE), "COM21", "0", "8", "Opening COM21 failed!\r\n"},
        // Four data bits: the platform refuses them.
        {Port(9600, FLOW_NONE, 4), "COM21", "9600", "4", "Opening COM21 failed!\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        statuses.clear();
        printed.clear();
        g_fed.clear();
        Open(c.port);
        // Nothing is pumped between Open and these checks, so banner and failure text must both
        // arrive before the constructor returns.
        EXPECT_EQ(Banner(c.com, c.baud, c.bits, "None", "1", "None"), Fed());
        EXPECT_EQ(c.text, printed);
        EXPECT_FALSE(session->IsOpen());
        PumpFor(100);
        // Comparing the whole list proves that closed came exactly once and connected not at all.
        EXPECT_EQ(std::vector<LPARAM>{SESTAT_CLOSED}, statuses);
    }
}

TEST_F(SerialSessionTest, AnIdleLineCostsNoTimeAndALineThatGoesEndsTheSession)
{
    ASSERT_NO_FATAL_FAILURE(StartPeer());
    Open(Port(9600, FLOW_NONE));
    ASSERT_TRUE(WaitForStatus(SESTAT_CONNECTED));
    FILETIME created, exited, kernel0, user0, kernel1, user1;
    // Process times cover all threads, so a reader spinning on the idle line would show up here.
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel0, &user0);
    PumpFor(10000);
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel1, &user1);
    auto ticks = [](FILETIME t) { return ((ULONGLONG)t.dwHighDateTime << 32) | t.dwLowDateTime; };
    ULONGLONG used = ticks(kernel1) - ticks(kernel0) + ticks(user1) - ticks(user0);
    // FILETIME counts units of 100 ns, 10000 to the millisecond, so the limit is 200 ms of
    // processor time, 2% of the wait.
    EXPECT_LT(used, 200 * 10000ULL) << used / 10000 << " ms of 10 s";
    EXPECT_FALSE(WaitForStatus(SESTAT_CLOSED, 0));

    std::string answer;
    ASSERT_TRUE(peer.Command("kill", &answer));
    EXPECT_TRUE(WaitForStatus(SESTAT_CLOSED, 5000));
    EXPECT_FALSE(session->IsOpen());
}

TEST_F(SerialSessionTest, ABreakHoldsTheLineAbout270MsAndSendsNoByte)
{
    ASSERT_NO_FATAL_FAILURE(StartPeer());
    Open(Port(9600, FLOW_NONE));
    ASSERT_TRUE(WaitForStatus(SESTAT_CONNECTED));
    DWORD start = GetTickCount();
    // The call returns only when the break is over, so the time around it measures the break. The
    // lower bound sits below 270 because GetTickCount moves in steps of several milliseconds.
    session->SendBreak();
    DWORD took = GetTickCount() - start;
    EXPECT_GE(took, 250u);
    EXPECT_LT(took, 600u);
    // A byte caused by the break would arrive ahead of this one and spoil the comparison with "a".
    session->Send("a", 1);
    std::string received;
    ASSERT_TRUE(peer.ReceivedAtLeast(1, &received));
    PumpFor(200);
    ASSERT_TRUE(peer.Received(&received));
    EXPECT_EQ("a", received);
    // Closed, the port takes no break and no byte.
    session->Disconnect();
    ASSERT_TRUE(WaitForStatus(SESTAT_CLOSED));
    start = GetTickCount();
    session->SendBreak();
    session->Send("b", 1);
    // Far less than the 250 ms a held break takes, so the closed session must return at once.
    EXPECT_LT(GetTickCount() - start, 100u);
    PumpFor(200);
    ASSERT_TRUE(peer.Received(&received));
    EXPECT_EQ("a", received);
}

// The port is closed once, by the reader, while the far end floods and
// this thread keeps writing.
TEST_F(SerialSessionTest, DisconnectingDuringAFloodEndsEverySessionOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartPeer());
    std::string answer;
    ASSERT_TRUE(peer.Command("flood", &answer));
    for (int i = 0; i < 50; i++) {
        statuses.clear();
        Open(Port(115200, FLOW_NONE));
        ASSERT_TRUE(WaitForStatus(SESTAT_CONNECTED)) << i;
        // Waits 0, 10, 20, 30 or 40 ms in turn, so the disconnect meets the flood at different
        // moments.
        PumpFor(i % 5 * 10);
        session->Send("x", 1);
        session->Disconnect();
        // Sent after the disconnect, so it must not reach the far end; the last check finds any
        // byte other than x.
        session->Send("y", 1);
        ASSERT_TRUE(WaitForStatus(SESTAT_CLOSED)) << i;
        EXPECT_FALSE(session->IsOpen());
        // Gives a second closed status time to arrive before they are counted.
        PumpFor(20);
        int closed = 0;
        for (LPARAM s : statuses)
            closed += s == SESTAT_CLOSED;
        EXPECT_EQ(1, closed) << i;
    }
    ASSERT_TRUE(peer.Command("quiet", &answer));
    // A pty drops what its far end has not read yet when the near end
    // closes, so some of the bytes written just before may be lost.
    PumpFor(500);
    std::string received;
    ASSERT_TRUE(peer.Received(&received));
    EXPECT_FALSE(received.empty());
    // Each of the 50 rounds writes a single x before its disconnect, so more would mean a byte was
    // sent twice.
    EXPECT_LE(received.size(), 50u);
    EXPECT_EQ(std::string::npos, received.find_first_not_of('x')) << ToHex(received);
}

} // namespace
