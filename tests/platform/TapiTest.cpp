// The telephony layer over the Hayes modem on a socat pty
// (tests/support/hayes_modem.py behind serial_peer.py): sizes and growth of
// its answers, the API range, the device configuration and its panel, one
// open per line across processes, callbacks on the initialising thread and
// none after shutdown, and a table of dial results.
#include "platform/win32.h"
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "SerialPeer.h"
#include "ui_test.h"
#include "platform/tapi/Tapi.h"

namespace {

// Drives the telephony functions against a simulated modem on one serial port. The fixture writes
// line entries to the registry, initialises the library with Record as callback, and shuts it down
// again afterwards; tests that dial first start the modem peer with a plan of answers. Record
// appends what it receives to g_messages, and WaitFor pumps the thread's messages until the wanted
// entry is in that list, so a test has to pump to see an answer. One case starts this same program
// again as a second process, which hands its result back through the registry.
const WCHAR kLinesKey[] = L"Software\\Wine-standin\\TAPI\\Lines";
// The parent deletes this key before it starts the second process, so a result left by an earlier
// run cannot pass for a new one.
const WCHAR kChildKey[] = L"Software\\Wine-standin\\TAPI\\SecondProcess";
// The four lines of the fixture share this port and StartModem puts the peer on it. The L"COM22"
// that the lineGetID case expects is this number written out.
const unsigned kCom = 22;

// One registry entry as SetLines writes it. A nonzero noOptions marks a line whose configuration
// dialog is refused, as the case with device 2 expects.
struct LineSpec {
    LPCWSTR name;
    DWORD port;
    LPCWSTR kind;
    DWORD noOptions;
};

// Replaces the whole list, with the position as the name of the subkey. That position is not the
// device number: the fixture's third entry is not offered, so "Plain Modem" under subkey 3 becomes
// device 2.
void SetLines(const std::vector<LineSpec>& lines)
{
    RegDeleteTreeW(HKEY_CURRENT_USER, kLinesKey);
    for (size_t i = 0; i < lines.size(); i++) {
        WCHAR path[128];
        wsprintfW(path, L"%s\\%u", kLinesKey, (unsigned)i);
        HKEY key;
        RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, NULL, 0, KEY_WRITE, NULL, &key, NULL);
        // The size of a REG_SZ value includes its terminator: "Sim Modem" has 9 characters, so 10
        // * 2 = 20 bytes are stored.
        RegSetValueExW(key, L"Name", 0, REG_SZ, (const BYTE*)lines[i].name,
                       (lstrlenW(lines[i].name) + 1) * sizeof(WCHAR));
        RegSetValueExW(key, L"Kind", 0, REG_SZ, (const BYTE*)lines[i].kind,
                       (lstrlenW(lines[i].kind) + 1) * sizeof(WCHAR));
        RegSetValueExW(key, L"Port", 0, REG_DWORD, (const BYTE*)&lines[i].port, sizeof(DWORD));
        RegSetValueExW(key, L"NoOptions", 0, REG_DWORD, (const BYTE*)&lines[i].noOptions,
                       sizeof(DWORD));
        // Agrees with the guard=500 given to the modem in the hang-up case, which then measures
        // the silence before the escape.
        DWORD guard = 500;
        RegSetValueExW(key, L"GuardTime", 0, REG_DWORD, (const BYTE*)&guard, sizeof guard);
        RegCloseKey(key);
    }
}

// One callback as it came in. The thread id is kept so that a test can prove on which thread the
// library called.
struct Message {
    DWORD device, message;
    DWORD_PTR p1, p2;
    DWORD thread;
};

// Has no lock, because callbacks are expected on the test's own thread. It outlives a test, so
// SetUp empties it.
std::vector<Message> g_messages;
// Makes Record shut the library down from inside the LINE_REPLY callback. SetUp resets it for the
// next test.
BOOL g_shutDownInCallback = FALSE;
// Record is a plain function and cannot reach the fixture, so it finds the handle here. It must be
// set again after another lineInitialize, or the shutdown in the callback would use the old
// handle.
HLINEAPP g_app = 0;

// Stores the message before a possible shutdown, so the reply that triggers the shutdown is itself
// in the list. The callback instance is dropped.
void CALLBACK Record(DWORD device, DWORD message, DWORD_PTR, DWORD_PTR p1, DWORD_PTR p2,
                     DWORD_PTR)
{
    g_messages.push_back({device, message, p1, p2, GetCurrentThreadId()});
    if (g_shutDownInCallback && message == LINE_REPLY)
        lineShutdown(g_app);
}

// The child half of the second-process case: opens the data line and
// leaves the result for the parent.
TEST(TapiSecondProcess, OpensTheFirstLine)
{
    // A normal run of the program contains this test too, and skips it. With no buffer the call
    // returns the size needed, which is nonzero once the variable has a value.
    if (!GetEnvironmentVariableW(L"VEXARO_TAPI_CHILD", NULL, 0))
        GTEST_SKIP() << "run by TapiTest.ALineOpensOnceOnTheMachine";
    HLINEAPP app;
    DWORD count = 0, version;
    LINEEXTENSIONID ext;
    LONG result = lineInitialize(&app, NULL, Record, L"child", &count);
    HLINE line = 0;
    // Each step runs only after success of the one before, so result ends up holding the first
    // error, or 0 when the line opened.
    if (!result)
        result = lineNegotiateAPIVersion(app, 1, TAPI_API_VERSION_LOW, TAPI_API_VERSION_HIGH,
                                         &version, &ext);
    if (!result)
        result = lineOpen(app, 1, &line, version, 0, 0, LINECALLPRIVILEGE_NONE,
                          LINEMEDIAMODE_DATAMODEM, NULL);
    HKEY key;
    RegCreateKeyExW(HKEY_CURRENT_USER, kChildKey, 0, NULL, 0, KEY_WRITE, NULL, &key, NULL);
    // Written on success as well as on failure: the parent tells the two apart by the value and
    // expects LINEERR_ALLOCATED.
    RegSetValueExW(key, L"Result", 0, REG_DWORD, (const BYTE*)&result, sizeof result);
    RegCloseKey(key);
    lineShutdown(app);
}

// Gives each test an initialised library with device 0 for voice, device 1 a configurable modem
// and device 2 a modem without options.
class TapiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_messages.clear();
        g_shutDownInCallback = FALSE;
        SetLines({{L"Voice Line", kCom, L"voice", 0}, {L"Sim Modem", kCom, L"data", 0},
                  {L"Back\\Slash", kCom, L"data", 0}, {L"Plain Modem", kCom, L"data", 1}});
        ASSERT_EQ(0, lineInitialize(&app, NULL, Record, L"Vexaro", &count));
        g_app = app;
    }

    void TearDown() override
    {
        // A test that has already shut the library down sets app to 0, and this step is then left
        // out.
        if (app)
            lineShutdown(app);
        // Gives messages still queued at the shutdown a chance to be dispatched before the
        // registry entries and the peer go away.
        PumpFor(50);
        RegDeleteTreeW(HKEY_CURRENT_USER, kLinesKey);
        peer.Stop();
    }

    // A failed ASSERT returns from this helper only, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop the test itself.
    void StartModem(const std::string& options)
    {
        std::string answer;
        ASSERT_TRUE(peer.StartModem(kCom, options, &answer)) << answer;
    }

    // Returns the error instead of checking it, since several tests want a refusal. The 7 is the
    // callback instance, which Record ignores.
    LONG Open(DWORD device, HLINE* line)
    {
        return lineOpen(app, device, line, TAPI_API_VERSION_HIGH, 0, 7, LINECALLPRIVILEGE_NONE,
                        LINEMEDIAMODE_DATAMODEM, NULL);
    }

    // The zeroed start leaves the size and offset pairs of the variable parts at 0, meaning
    // absent. dwTotalSize has to be right, because lineMakeCall is expected to refuse a structure
    // that is too short.
    static LINECALLPARAMS CallParams()
    {
        LINECALLPARAMS p = {};
        p.dwTotalSize = sizeof p;
        p.dwBearerMode = LINEBEARERMODE_VOICE;
        p.dwMediaMode = LINEMEDIAMODE_DATAMODEM;
        p.dwCallParamFlags = LINECALLPARAMFLAGS_IDLE;
        p.dwAddressMode = LINEADDRESSMODE_ADDRESSID;
        return p;
    }

    // Searches the whole list at each poll, so a message that came before the call counts as well.
    // Tests clear g_messages first where an older one could match.
    bool WaitFor(DWORD message, DWORD p1, DWORD timeoutMs = 10000)
    {
        return PumpUntil([&] {
            for (const Message& m : g_messages)
                if (m.message == message && m.p1 == p1)
                    return true;
            return false;
        }, timeoutMs);
    }

    HLINEAPP app = 0;
    DWORD count = 0;
    CSerialPeer peer;
};

TEST_F(TapiTest, TheLinesOfTheKeyAreOfferedWithTheirCapabilities)
{
    // The name with a backslash is not offered.
    EXPECT_EQ(3u, count);
    // The answer is the lower of the requested top and 0x00030000: asking for 0x00020001 to
    // 0x00020002 yields 0x00020002. Ranges that end at 0x00010004 or begin at 0x00030001 have
    // nothing in common with the library and are refused.
    const struct { DWORD low, high; LONG result; DWORD version; } ranges[] = {
        {0x00020000, 0x00030000, 0, 0x00030000},
        {0x00010004, 0x00020000, 0, 0x00020000},
        {0x00020001, 0x00020002, 0, 0x00020002},
        {0x00010003, 0x00010004, (LONG)LINEERR_INCOMPATIBLEAPIVERSION, 0},
        {0x00030001, 0x00040000, (LONG)LINEERR_INCOMPATIBLEAPIVERSION, 0},
    };
    for (auto r : ranges) {
        DWORD version = 0;
        LINEEXTENSIONID ext;
        EXPECT_EQ(r.result, lineNegotiateAPIVersion(app, 1, r.low, r.high, &version, &ext));
        EXPECT_EQ(r.version, r.result ? 0 : version);
    }
    DWORD version;
    LINEEXTENSIONID ext;
    // Three lines are offered, numbered 0 to 2, so 3 is the first number out of range.
    EXPECT_EQ((LONG)LINEERR_BADDEVICEID,
              lineNegotiateAPIVersion(app, 3, 0x20000, 0x30000, &version, &ext));

    // Too small, only the fixed part, the whole answer.
    std::vector<BYTE> buffer(1024);
    LINEDEVCAPS* caps = (LINEDEVCAPS*)buffer.data();
    // Four bytes less than the fixed part is an error. Exactly the fixed part succeeds without the
    // name, and dwNeededSize then says how much to allocate for the next call.
    caps->dwTotalSize = sizeof(LINEDEVCAPS) - 4;
    EXPECT_EQ((LONG)LINEERR_STRUCTURETOOSMALL, lineGetDevCaps(app, 1, 0x20000, 0, caps));
    caps->dwTotalSize = sizeof(LINEDEVCAPS);
    ASSERT_EQ(0, lineGetDevCaps(app, 1, 0x20000, 0, caps));
    DWORD nameBytes = sizeof(L"Sim Modem");
    EXPECT_EQ(sizeof(LINEDEVCAPS) + nameBytes, caps->dwNeededSize);
    EXPECT_EQ(sizeof(LINEDEVCAPS), caps->dwUsedSize);
    EXPECT_EQ(0u, caps->dwLineNameSize);
    caps->dwTotalSize = (DWORD)buffer.size();
    ASSERT_EQ(0, lineGetDevCaps(app, 1, 0x20000, 0, caps));
    EXPECT_EQ(caps->dwNeededSize, caps->dwUsedSize);
    ASSERT_EQ(nameBytes, caps->dwLineNameSize);
    EXPECT_EQ(0, memcmp(L"Sim Modem", buffer.data() + caps->dwLineNameOffset, nameBytes));
    EXPECT_TRUE(caps->dwMediaModes & LINEMEDIAMODE_DATAMODEM);
    EXPECT_TRUE(caps->dwBearerModes & LINEBEARERMODE_DATA);
    // Device 0 is the voice line: it lacks the data modem mode, and opening it for that mode fails
    // below.
    ASSERT_EQ(0, lineGetDevCaps(app, 0, 0x20000, 0, caps));
    EXPECT_FALSE(caps->dwMediaModes & LINEMEDIAMODE_DATAMODEM);
    HLINE line;
    EXPECT_EQ((LONG)LINEERR_INVALMEDIAMODE, Open(0, &line));
}

TEST_F(TapiTest, TheDeviceConfigurationGrowsAndTakesOnlyItsOwnBlob)
{
    std::vector<BYTE> buffer(1024);
    VARSTRING* v = (VARSTRING*)buffer.data();
    v->dwTotalSize = sizeof(VARSTRING) - 1;
    EXPECT_EQ((LONG)LINEERR_STRUCTURETOOSMALL, lineGetDevConfig(1, v, L"comm/datamodem"));
    v->dwTotalSize = sizeof(VARSTRING);
    ASSERT_EQ(0, lineGetDevConfig(1, v, L"comm/datamodem"));
    EXPECT_EQ(sizeof(VARSTRING) + sizeof(TAPI_DEVICE_CONFIG), v->dwNeededSize);
    EXPECT_EQ(0u, v->dwStringSize);
    EXPECT_EQ((LONG)LINEERR_INVALDEVICECLASS, lineGetDevConfig(1, v, L"comm"));
    v->dwTotalSize = (DWORD)buffer.size();
    ASSERT_EQ(0, lineGetDevConfig(1, v, L"comm/datamodem"));
    ASSERT_EQ(sizeof(TAPI_DEVICE_CONFIG), v->dwStringSize);
    TAPI_DEVICE_CONFIG blob;
    // Copied out because dwStringOffset promises no alignment for the structure within the byte
    // buffer.
    memcpy(&blob, buffer.data() + v->dwStringOffset, sizeof blob);
    // SetLines stores neither a speed nor an initialisation string, so these two are the defaults.
    EXPECT_EQ(9600u, blob.dwBaudRate);
    EXPECT_EQ(0, lstrcmpW(L"ATZ|ATE0V1Q0X4", blob.szInit));

    TAPI_DEVICE_CONFIG changed = blob;
    changed.dwBaudRate = 57600;
    // Made from the changed copy so that it differs from the accepted blob in its version alone.
    TAPI_DEVICE_CONFIG wrongVersion = changed;
    wrongVersion.dwVersion++;
    EXPECT_EQ((LONG)LINEERR_INVALPARAM,
              lineSetDevConfig(1, &changed, sizeof changed - 4, L"comm/datamodem"));
    EXPECT_EQ((LONG)LINEERR_INVALPARAM,
              lineSetDevConfig(1, &wrongVersion, sizeof wrongVersion, L"comm/datamodem"));
    ASSERT_EQ(0, lineSetDevConfig(1, &changed, sizeof changed, L"comm/datamodem"));
    ASSERT_EQ(0, lineGetDevConfig(1, v, L"comm/datamodem"));
    memcpy(&blob, buffer.data() + v->dwStringOffset, sizeof blob);
    EXPECT_EQ(57600u, blob.dwBaudRate);

    EXPECT_EQ((LONG)LINEERR_OPERATIONUNAVAIL,
              lineConfigDialogEdit(2, NULL, L"comm/datamodem", &blob, sizeof blob, v));
}

// The panel, driven by its controls from another thread.
TEST_F(TapiTest, TheConfigurationPanelHandsBackWhatWasEdited)
{
    struct Driver {
        // lineConfigDialogEdit does not return before the panel closes, so the panel has to be
        // worked from a second thread. It looks for the window up to 100 times at 50 ms intervals,
        // about 5 seconds, and exits with 1 if none appears.
        static DWORD WINAPI Run(LPVOID)
        {
            HWND panel = NULL;
            for (int i = 0; i < 100 && !panel; i++, Sleep(50))
                panel = FindWindowW(NULL, L"Modem Settings");
            if (!panel)
                return 1;
            SetDlgItemTextW(panel, 100, L"19200");
            SetDlgItemTextW(panel, 101, L"AT&F|ATE1");
            PostMessageW(panel, WM_COMMAND, IDOK, 0);
            return 0;
        }
    };
    std::vector<BYTE> buffer(2048);
    VARSTRING* v = (VARSTRING*)buffer.data();
    v->dwTotalSize = (DWORD)buffer.size();
    ASSERT_EQ(0, lineGetDevConfig(1, v, L"comm/datamodem"));
    TAPI_DEVICE_CONFIG blob;
    memcpy(&blob, buffer.data() + v->dwStringOffset, sizeof blob);
    HANDLE driver = CreateThread(NULL, 0, Driver::Run, NULL, 0, NULL);
    // Wiped so that the blob read afterwards must come from the dialog and not from
    // lineGetDevConfig. This also clears dwTotalSize, which is therefore set again.
    memset(buffer.data(), 0, buffer.size());
    v->dwTotalSize = (DWORD)buffer.size();
    ASSERT_EQ(0, lineConfigDialogEdit(1, NULL, L"comm/datamodem", &blob, sizeof blob, v));
    WaitForSingleObject(driver, 10000);
    // Starts as a failure, so an exit code that cannot be read does not count as success.
    DWORD found = 1;
    GetExitCodeThread(driver, &found);
    CloseHandle(driver);
    EXPECT_EQ(0u, found) << "no panel showed";
    ASSERT_EQ(sizeof(TAPI_DEVICE_CONFIG), v->dwStringSize);
    memcpy(&blob, buffer.data() + v->dwStringOffset, sizeof blob);
    EXPECT_EQ(19200u, blob.dwBaudRate);
    EXPECT_EQ(0, lstrcmpW(L"AT&F|ATE1", blob.szInit));
}

TEST_F(TapiTest, ALineOpensOnceOnTheMachine)
{
    ASSERT_NO_FATAL_FAILURE(StartModem(""));
    HLINE line = 0, second = 0;
    ASSERT_EQ(0, Open(1, &line));
    EXPECT_EQ((LONG)LINEERR_ALLOCATED, Open(1, &second));

    RegDeleteTreeW(HKEY_CURRENT_USER, kChildKey);
    // Wine maps Z: to the Unix root: /build/tests becomes Z:\build\tests once the slashes are
    // turned. The conversion starts behind the two characters of the drive.
    WCHAR self[MAX_PATH] = L"Z:", command[MAX_PATH + 64];
    MultiByteToWideChar(CP_UTF8, 0, TAPI_TEST_PROGRAM, -1, self + 2, MAX_PATH - 2);
    for (WCHAR* p = self; *p; p++) {
        if (*p == '/')
            *p = '\\';
    }
    wsprintfW(command, L"\"%s\" --gtest_filter=TapiSecondProcess.*", self);
    // The second process inherits this variable at its creation. It is removed right after, so the
    // skip in TapiSecondProcess still works in this process.
    SetEnvironmentVariableW(L"VEXARO_TAPI_CHILD", L"1");
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(CreateProcessW(self, command, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi));
    SetEnvironmentVariableW(L"VEXARO_TAPI_CHILD", NULL);
    // The line stays open here during the wait, which is what the second process must run into.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 30000));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    DWORD result = 0, size = sizeof result;
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, kChildKey, L"Result",
                                          RRF_RT_REG_DWORD, NULL, &result, &size));
    EXPECT_EQ(LINEERR_ALLOCATED, result);

    // Closed, it opens again.
    EXPECT_EQ(0, lineClose(line));
    EXPECT_EQ(0, Open(1, &line));
}

TEST_F(TapiTest, CallbacksComeOnTheInitialisingThreadAndNoneAfterShutdown)
{
    ASSERT_NO_FATAL_FAILURE(StartModem("plan:5551234=BUSY"));
    HLINE line;
    ASSERT_EQ(0, Open(1, &line));
    HCALL call = 0;
    LINECALLPARAMS params = CallParams();
    LINECALLPARAMS shortParams = params;
    shortParams.dwTotalSize = 112;
    EXPECT_EQ((LONG)LINEERR_STRUCTURETOOSMALL, lineMakeCall(line, &call, L"5551234", 0, &shortParams));
    LONG request = lineMakeCall(line, &call, L"5551234", 0, &params);
    // A positive return is a request number, with the outcome following in LINE_REPLY: p1 repeats
    // the number and p2 is 0 for success. Errors known at once are returned directly, as for the
    // short structure above.
    ASSERT_GT(request, 0);
    ASSERT_TRUE(WaitFor(LINE_CALLSTATE, LINECALLSTATE_BUSY));
    ASSERT_GE(g_messages.size(), 2u);
    EXPECT_EQ((DWORD)LINE_REPLY, g_messages[0].message);
    EXPECT_EQ((DWORD_PTR)request, g_messages[0].p1);
    EXPECT_EQ(0u, g_messages[0].p2);
    EXPECT_NE(0u, call);
    for (const Message& m : g_messages)
        EXPECT_EQ(GetCurrentThreadId(), m.thread);

    // A shutdown inside the reply's callback: the busy state never comes.
    lineShutdown(app);
    ASSERT_EQ(0, lineInitialize(&app, NULL, Record, L"Vexaro", &count));
    g_app = app;
    g_messages.clear();
    g_shutDownInCallback = TRUE;
    ASSERT_EQ(0, Open(1, &line));
    ASSERT_GT(lineMakeCall(line, &call, L"5551234", 0, &params), 0);
    // Three seconds leave time for the busy state to arrive if it were still delivered. Exactly
    // one message, the reply, may be in the list afterwards.
    PumpFor(3000);
    ASSERT_EQ(1u, g_messages.size());
    EXPECT_EQ((DWORD)LINE_REPLY, g_messages[0].message);
    // The callback has already ended this session, so the handle is refused, and app is zeroed to
    // keep TearDown from using it.
    EXPECT_EQ((LONG)LINEERR_INVALAPPHANDLE, lineShutdown(app));
    app = 0;
}

// The modem's options and the message that must follow. p1 is left at 0 for LINE_REPLY, where the
// request number is known only after dialling.
struct DialCase {
    const char* options;
    DWORD message, p1, p2;
};

TEST_F(TapiTest, EachModemResultBecomesItsCallState)
{
    const DialCase cases[] = {
        {"plan:555=CONNECT_9600", LINE_CALLSTATE, LINECALLSTATE_CONNECTED, 0},
        {"plan:555=BUSY", LINE_CALLSTATE, LINECALLSTATE_BUSY, 0},
        {"plan:555=NO_ANSWER", LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED,
         LINEDISCONNECTMODE_NOANSWER},
        {"plan:555=NO_CARRIER", LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED,
         LINEDISCONNECTMODE_NOANSWER},
        {"plan:555=NO_DIALTONE", LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED,
         LINEDISCONNECTMODE_NODIALTONE},
        {"plan:555=DELAYED", LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED,
         LINEDISCONNECTMODE_UNAVAIL},
        {"plan:555=BLACKLISTED", LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED,
         LINEDISCONNECTMODE_UNAVAIL},
        {"plan:555=ERROR", LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED,
         LINEDISCONNECTMODE_BADADDRESS},
        {"initfail", LINE_REPLY, 0, LINEERR_OPERATIONFAILED},
        {"ring plan:555=BUSY", LINE_LINEDEVSTATE, LINEDEVSTATE_RINGING, 0},
    };
    for (const DialCase& c : cases) {
        SCOPED_TRACE(c.options);
        ASSERT_NO_FATAL_FAILURE(StartModem(c.options));
        g_messages.clear();
        HLINE line;
        ASSERT_EQ(0, Open(1, &line));
        HCALL call = 0;
        LINECALLPARAMS params = CallParams();
        LONG request = lineMakeCall(line, &call, L"555", 0, &params);
        ASSERT_GT(request, 0);
        DWORD p1 = c.message == LINE_REPLY ? (DWORD)request : c.p1;
        EXPECT_TRUE(WaitFor(c.message, p1));
        // WaitFor matched the message and p1; this checks p2 of the matching entries, for example
        // the reason for a disconnect. Other messages of the call may be in the list too.
        for (const Message& m : g_messages) {
            if (m.message == c.message && m.p1 == p1)
                EXPECT_EQ(c.p2, m.p2);
        }
        // The line and the peer are released in every round, since the next one opens the same
        // line with a new modem on the same port.
        lineDeallocateCall(call);
        lineClose(line);
        peer.Stop();
    }
}

TEST_F(TapiTest, AConnectedCallHandsOutItsPortAndHangsUpByTheEscape)
{
    ASSERT_NO_FATAL_FAILURE(StartModem("guard=500 plan:555=CONNECT_9600"));
    HLINE line;
    ASSERT_EQ(0, Open(1, &line));
    HCALL call = 0;
    LINECALLPARAMS params = CallParams();
    ASSERT_GT(lineMakeCall(line, &call, L"555", 0, &params), 0);
    ASSERT_TRUE(WaitFor(LINE_CALLSTATE, LINECALLSTATE_CONNECTED));

    BYTE buffer[256] = {};
    VARSTRING* id = (VARSTRING*)buffer;
    // Four extra bytes cannot hold the handle and the name, so nothing is stored and dwNeededSize
    // reports the full size. L"COM22" counts 6 characters with its terminator, 12 bytes.
    id->dwTotalSize = sizeof(VARSTRING) + 4;
    ASSERT_EQ(0, lineGetID(line, 0, call, LINECALLSELECT_CALL, id, L"comm/datamodem"));
    EXPECT_EQ(0u, id->dwStringSize);
    EXPECT_EQ(sizeof(VARSTRING) + sizeof(HANDLE) + sizeof(L"COM22"), id->dwNeededSize);
    id->dwTotalSize = sizeof buffer;
    ASSERT_EQ(0, lineGetID(line, 0, call, LINECALLSELECT_CALL, id, L"comm/datamodem"));
    // The variable part starts with the port handle, followed directly by the name. The test
    // closes this handle itself before it drops the call.
    HANDLE port;
    memcpy(&port, buffer + id->dwStringOffset, sizeof port);
    EXPECT_EQ(0, memcmp(L"COM22", buffer + id->dwStringOffset + sizeof port, sizeof(L"COM22")));
    // The far login answers through the handed-out port.
    DWORD written;
    // The far shell works out 6*7, so "tapi42" proves that it ran the command; a mere echo of the
    // typed line would not contain it.
    ASSERT_TRUE(WriteFile(port, "echo tapi$((6*7))\r", 18, &written, NULL));
    std::string seen;
    // The text is collected over the reads, so an answer split between two of them is still found.
    EXPECT_TRUE(PumpUntil([&] {
        char data[256];
        DWORD got = 0;
        if (ReadFile(port, data, sizeof data, &got, NULL))
            seen.append(data, got);
        return seen.find("tapi42") != std::string::npos;
    }, 10000)) << seen;
    CloseHandle(port);

    g_messages.clear();
    LONG request = lineDrop(call, NULL, 0);
    ASSERT_GT(request, 0);
    ASSERT_TRUE(WaitFor(LINE_CALLSTATE, LINECALLSTATE_IDLE));
    std::string log;
    ASSERT_TRUE(peer.ReadPeerFile("modem.log", &log));
    // "<time> <silence ms> <command>": the escape after the guard time,
    // then the hang-up.
    size_t escape = log.find(" +++\n");
    ASSERT_NE(std::string::npos, escape) << log;
    // Goes back to the start of the escape's log line; on the first line rfind gives npos, and
    // adding 1 makes it 0. The number after the first blank is the silence: "12.5 507 +++" gives
    // 507.
    size_t start = log.rfind('\n', escape) + 1;
    int silence = 0;
    ASSERT_EQ(1, sscanf(log.c_str() + log.find(' ', start) + 1, "%d", &silence));
    // 50 ms below the guard time of 500, as tolerance for timing.
    EXPECT_GE(silence, 450);
    // Searching from the escape onwards also proves the order: a hang-up logged earlier would not
    // count.
    EXPECT_NE(std::string::npos, log.find(" ATH0\n", escape)) << log;
    lineDeallocateCall(call);
    lineClose(line);
}

} // namespace
