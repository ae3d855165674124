// Modem sessions in the main window, through the telephony layer to the
// Hayes modem on a socat pty: a session file's redials, the connected
// title and a real login through agetty; Session > Modem (TAPI) through
// the New modem dialog; the boxes of a modem that cannot start; the window
// closed while the modem dials.
#include "platform/win32.h"
#include <string>
#include "gtest_wrap.h"
#include "DlgScript.h"
#include "app/Settings.h"
#include "ui_test.h"
#include "MainWindowProgram.h"
#include "MainWindowTestSupport.h"
#include "SerialPeer.h"
#include "app/RecentSessions.h"
#include "connections/ModemSession.h"
#include "resources/resource.h"
#include "sessions/SessionFile.h"
#include "terminal/Terminal.h"
#include "test_id.h"

namespace {

const WCHAR kServiceKey[] = L"Software\\Wine-standin\\TAPI";
const WCHAR kLinesKey[] = L"Software\\Wine-standin\\TAPI\\Lines";
const unsigned kCom = 6;

void SetDataLine(LPCWSTR line = L"0", LPCWSTR name = L"Sim Modem")
{
    HKEY key;
    RegCreateKeyExW(HKEY_CURRENT_USER, CString(kLinesKey) + L"\\" + line, 0, NULL, 0, KEY_WRITE,
                    NULL, &key, NULL);
    RegSetValueExW(key, L"Name", 0, REG_SZ, (const BYTE*)name,
                   (lstrlenW(name) + 1) * sizeof(WCHAR));
    DWORD port = kCom, guard = 500;
    RegSetValueExW(key, L"Port", 0, REG_DWORD, (const BYTE*)&port, sizeof port);
    RegSetValueExW(key, L"GuardTime", 0, REG_DWORD, (const BYTE*)&guard, sizeof guard);
    RegCloseKey(key);
}

void WriteModemSessionFile(LPCWSTR path, const char* number, const char* user,
                           const char* password)
{
    MODEM_SESSION_SETTINGS s;
    SetBuiltInSessionSettings(&s);
    s.phoneNumber = (char*)number;
    s.deviceId = 0;
    s.common.loginPrompt = (char*)(user ? "login:" : NULL);
    s.common.userId = (char*)user;
    s.common.passwordPrompt = (char*)(password ? "Password:" : NULL);
    s.common.password = (char*)password;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_EQ(SESSION_WRITE_OK, WriteSessionFile(file, &s));
    CloseHandle(file);
}

class SessionModemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMainWindowRegistry();
        RegDeleteTreeW(HKEY_CURRENT_USER, kLinesKey);
        SetDataLine();
        wsprintfW(path, L"Z:\\tmp\\vexaro-modem-%u.Vexaro", TestProcessId());
        ASSERT_TRUE(window.Open());
    }

    void TearDown() override
    {
        window.Close();
        peer.Stop();
        DeleteFileW(path);
        RegDeleteTreeW(HKEY_CURRENT_USER, kLinesKey);
        ResetMainWindowRegistry();
    }

    std::string StartModem(const std::string& options)
    {
        std::string answer;
        EXPECT_TRUE(peer.StartModem(kCom, options, &answer)) << answer;
        return answer;
    }

    std::string Screen() { return ScreenText(window.m_pTerminal); }

    CTestMainWindow window;
    CSerialPeer peer;
    WCHAR path[MAX_PATH];
};

TEST_F(SessionModemTest, AModemSessionFileRedialsLogsInAndShowsItsNumberAsTitle)
{
    std::string answer = StartModem("agetty guard=500 plan:5551234=BUSY,BUSY,CONNECT_9600");
    char user[64], password[64];
    ASSERT_EQ(2, sscanf(answer.c_str(), "USER %63s %63s", user, password)) << answer;
    WriteModemSessionFile(path, "5551234", user, password);
    window.OpenSessionFile(path);
    ASSERT_TRUE(window.Shows("Connection established...")) << Screen();
    EXPECT_NE(std::string::npos,
              Screen().find("Sim Modem initialized...\nDialing 5551234...\n"
                            "Line is busy! Redialing...\nSim Modem initialized...\n"
                            "Dialing 5551234...\nLine is busy! Redialing...\n"
                            "Sim Modem initialized...\nDialing 5551234...\n"
                            "Connection established...\n"))
        << Screen();
    EXPECT_EQ(0, lstrcmpW(L"5551234@MODEM - Vexaro", window.Title()));
    ASSERT_TRUE(window.Shows("\n$\n")) << Screen();
    EXPECT_EQ(std::string::npos, Screen().find(password));
    PumpFor(300);
    TakeScreenshot(VEXARO_MODEM_SCREENSHOT);

    window.SendMessage(WM_COMMAND, ID_DISCONNECT);
    ASSERT_TRUE(window.Shows("Session closed...")) << Screen();
    EXPECT_FALSE(window.m_pModem);
    EXPECT_FALSE(g_pModemSession);
    std::string log;
    PumpFor(2500);
    ASSERT_TRUE(peer.ReadPeerFile("modem.log", &log));
    EXPECT_NE(std::string::npos, log.find(" ATH0\n", log.find(" +++\n"))) << log;
}

std::string RecentValue(LPCWSTR name)
{
    BYTE data[512];
    DWORD size = sizeof data, type;
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RECENT_SESSIONS_KEY, 0, KEY_QUERY_VALUE, &key))
        return "<none>";
    LONG result = RegQueryValueExW(key, name, NULL, &type, data, &size);
    RegCloseKey(key);
    return result ? "<none>" : std::string((const char*)data, size);
}

void WriteRecentValue(LPCWSTR name, DWORD type, const std::string& bytes)
{
    HKEY key;
    RegCreateKeyExW(HKEY_CURRENT_USER, RECENT_SESSIONS_KEY, 0, NULL, 0, KEY_SET_VALUE, NULL, &key,
                    NULL);
    RegSetValueExW(key, name, 0, type, (const BYTE*)bytes.data(), (DWORD)bytes.size());
    RegCloseKey(key);
}

// A modem session started as the modem dialog leaves it is recorded with
// its device and number; after a restart its entry, and one prepared for
// the second line device (id stored most significant byte first), dial
// again through the device they name.
TEST_F(SessionModemTest, ARecentModemEntryDialsItsOwnDeviceAndNumber)
{
    SetDataLine(L"1", L"Second Modem");
    StartModem("guard=500 plan:5551234=CONNECT_9600 plan:5559876=CONNECT_9600");
    window.FreeAutoLoginStrings();
    window.m_strSessionFile.Empty();
    window.m_nRecentIndex = 0;
    window.m_bAddToRecent = TRUE;
    ASSERT_TRUE(window.CreateModemSession(0, "5551234"));
    window.StartModemSession();
    ASSERT_TRUE(window.Shows("Connection established...")) << Screen();
    std::string record = std::string(1, (char)PackSessionFlags(&window.m_options)) +
                         (char)window.m_nKeyMapKind + std::string("\0\0\0\0" "5551234\0", 12);
    EXPECT_EQ(record, RecentValue(L"SessionData_1"));
    EXPECT_EQ(std::string(1, (char)RECENT_TYPE_MODEM), RecentValue(L"SessionDataType_1"));
    window.SendMessage(WM_COMMAND, ID_DISCONNECT);
    ASSERT_TRUE(window.Shows("Session closed...")) << Screen();
    std::string log;
    // The modem hangs up after its guard time.
    ASSERT_TRUE(PumpUntil([&] {
        return peer.ReadPeerFile("modem.log", &log) && log.find(" ATH0\n") != std::string::npos;
    }, 10000)) << log;
    window.Close();
    // Slot 2: device 1, number 5559876.
    WriteRecentValue(L"SessionDataType_2", REG_BINARY, std::string(1, (char)RECENT_TYPE_MODEM));
    DWORD size = 14;
    WriteRecentValue(L"SessionDataSize_2", REG_DWORD, std::string((const char*)&size, 4));
    WriteRecentValue(L"SessionData_2", REG_BINARY, std::string("\x04\0\0\0\0\x01" "5559876\0", 14));
    WriteRecentValue(L"SessionOrder", REG_BINARY, std::string("\x01\x02", 2) + std::string(13, '\0'));
    ASSERT_TRUE(window.Open());
    ASSERT_EQ(2, window.m_recentTexts.GetSize());
    EXPECT_EQ(0, lstrcmpW(L"5551234 (Modem)", window.m_recentTexts[0]));
    EXPECT_EQ(0, lstrcmpW(L"5559876 (Modem)", window.m_recentTexts[1]));
    window.SendMessage(WM_COMMAND, ID_RECENT_SESSION_FIRST + 1);
    ASSERT_TRUE(window.Shows("Connection established...")) << Screen();
    EXPECT_NE(std::string::npos, Screen().find("Second Modem initialized...\nDialing 5559876..."))
        << Screen();
    ASSERT_TRUE(window.m_pModem);
    EXPECT_EQ(1u, window.m_pModem->m_dwDevice);
    EXPECT_EQ(0, lstrcmpW(L"5559876 (Modem)", window.m_recentTexts[0]));
    window.SendMessage(WM_COMMAND, ID_DISCONNECT);
    ASSERT_TRUE(window.Shows("Session closed...")) << Screen();
    size_t hangUps = 1;
    ASSERT_TRUE(PumpUntil([&] {
        size_t n = 0;
        for (size_t at = 0; peer.ReadPeerFile("modem.log", &log) &&
                            (at = log.find(" ATH0\n", at)) != std::string::npos; at++)
            n++;
        return n > hangUps;
    }, 10000)) << log;
    window.SendMessage(WM_COMMAND, ID_RECENT_SESSION_FIRST + 1);
    ASSERT_TRUE(window.Shows("Sim Modem initialized...\nDialing 5551234...")) << Screen();
    ASSERT_TRUE(window.Shows("Connection established...")) << Screen();
    EXPECT_EQ(0u, window.m_pModem->m_dwDevice);
}

TEST_F(SessionModemTest, AModemThatCannotStartSaysWhyAndLeavesNoSession)
{
    const struct { const char* number; bool lines, service; const wchar_t* box; } cases[] = {
        {"", true, true, L"Please enter a phone number."},
        {"5551234", true, false, L"Initializing TAPI service failed! Please try again later."},
        {"5551234", false, true, L"Cannot detect any usable modem or TAPI device!"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.number);
        if (!c.lines)
            RegDeleteTreeW(HKEY_CURRENT_USER, kLinesKey);
        HKEY key;
        RegCreateKeyExW(HKEY_CURRENT_USER, kServiceKey, 0, NULL, 0, KEY_WRITE, NULL, &key, NULL);
        LPCWSTR mode = c.service ? L"run" : L"fail";
        RegSetValueExW(key, L"Initialize", 0, REG_SZ, (const BYTE*)mode,
                       (lstrlenW(mode) + 1) * sizeof(WCHAR));
        RegCloseKey(key);
        WriteModemSessionFile(path, c.number, NULL, NULL);
        CBoxWatcher watcher(L" Vexaro");
        window.OpenSessionFile(path);
        CString box = watcher.Stop();
        char shown[256] = "";
        WideCharToMultiByte(CP_UTF8, 0, box, -1, shown, sizeof shown, NULL, NULL);
        EXPECT_EQ(0, lstrcmpW(c.box, box)) << shown;
        EXPECT_FALSE(window.m_pModem);
        EXPECT_FALSE(g_pModemSession);
        EXPECT_EQ(0, lstrcmpW(L"Vexaro", window.Title()));
    }
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kServiceKey, L"Initialize");
}

TEST_F(SessionModemTest, ClosingTheWindowWhileTheModemDialsHangsUp)
{
    StartModem("plan:5551234=CONNECT_9600");
    WriteModemSessionFile(path, "5551234", NULL, NULL);
    window.OpenSessionFile(path);
    ASSERT_TRUE(window.Shows("Dialing 5551234..."));
    window.Close();
    EXPECT_FALSE(window.m_pModem);
    EXPECT_FALSE(g_pModemSession);
    // The line is free again at once for the next session.
    ASSERT_TRUE(window.Open());
    window.OpenSessionFile(path);
    ASSERT_TRUE(window.Shows("Connection established...")) << Screen();
}

// Session > Modem (TAPI): the dialog's number dialled on its modem with
// its flags and key map, up to a real login; Cancel leaves no session.
TEST_F(SessionModemTest, TheNewModemDialogDialsItsNumberUpToALogin)
{
    std::string answer = StartModem("agetty guard=500 plan:5557000=BUSY,CONNECT_9600");
    char user[64], password[64];
    ASSERT_EQ(2, sscanf(answer.c_str(), "USER %63s %63s", user, password)) << answer;
    DeleteDefaultsFile(SESSION_TYPE_MODEM);
    struct Case {
        const char* name;
        bool connect;
    } cases[] = {{"cancelled", false}, {"connected", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string modems;
        CDlgScript script;
        script.Then(L"New Session :: Modem (TAPI)", [&](HWND d) {
            modems = ChosenText(d, IDC_NS_MODEM);
            if (!c.connect) {
                Command(d, IDCANCEL);
                return;
            }
            SetText(d, IDC_NS_PHONE, L"5557000");
            Click(d, IDC_NS_AUTO_WRAP);
            Choose(d, IDC_NS_KEY_MAP, 1);
        });
        if (c.connect)
            script.Then(L"New Session :: Modem (TAPI)",
                        [](HWND d) { Command(d, ID_NEWSESSION_CONNECT); });
        script.Run([&] {
            window.PostMessage(WM_COMMAND, MAKEWPARAM(ID_SESSION_MODEM, 0), 0);
            PumpFor(200);
            return 0;
        });
        PumpUntil([&] { return script.Left() == 0; }, 5000);
        EXPECT_EQ(0u, script.Left());
        EXPECT_EQ("Sim Modem", modems);
        if (!c.connect) {
            PumpFor(200);
            EXPECT_FALSE(window.m_pModem);
            EXPECT_FALSE(g_pModemSession);
            EXPECT_EQ(0, lstrcmpW(L"Vexaro", window.Title()));
            continue;
        }
        ASSERT_TRUE(window.Shows("Connection established...")) << Screen();
        EXPECT_NE(std::string::npos,
                  Screen().find("Sim Modem initialized...\nDialing 5557000...\n"
                                "Line is busy! Redialing...\nSim Modem initialized...\n"
                                "Dialing 5557000...\nConnection established...\n"))
            << Screen();
        EXPECT_EQ(0, lstrcmpW(L"5557000@MODEM - Vexaro", window.Title()));
        EXPECT_FALSE(window.m_options.autoWrap);
        EXPECT_EQ(KEYMAP_XTERM, window.m_nKeyMapKind);
        ASSERT_TRUE(window.Shows(" login:")) << Screen();
        window.m_pfnSend(&window, user, lstrlenA(user));
        window.m_pfnSend(&window, "\r", 1);
        ASSERT_TRUE(window.Shows("Password:")) << Screen();
        window.m_pfnSend(&window, password, lstrlenA(password));
        window.m_pfnSend(&window, "\r", 1);
        ASSERT_TRUE(window.Shows("\n$\n")) << Screen();
        window.SendMessage(WM_COMMAND, ID_DISCONNECT);
        ASSERT_TRUE(window.Shows("Session closed...")) << Screen();
        EXPECT_FALSE(window.m_pModem);
    }
}

} // namespace
