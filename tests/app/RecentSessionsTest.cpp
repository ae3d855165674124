// The recent sessions of the main window against inetutils telnetd: the
// record written at each connect, the order written when the window goes,
// the entries after a restart reaching their peer again, slot reuse and
// the limit, damaged records written before start, and clearing.
#include "platform/win32.h"
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "ui_test.h"
#include "menu_chooser.h"
#include "MainWindowTestSupport.h"
#include "TelnetPeer.h"
#include "app/MenuBar.h"
#include "app/RecentSessions.h"
#include "app/Settings.h"
#include "platform/shell/Shell.h"
#include "connections/TelnetSession.h"
#include "resources/resource.h"
#include "terminal/Terminal.h"
#include "test_id.h"

namespace {

const DWORD kConnectMs = 15000;

std::string Narrow(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); i++)
        out += (char)text[i];
    return out;
}

std::vector<std::string> Texts(const CVexaroDlg& window)
{
    std::vector<std::string> texts;
    for (int i = 0; i < window.m_recentTexts.GetSize(); i++)
        texts.push_back(Narrow(window.m_recentTexts[i]));
    return texts;
}

std::vector<int> Order(const CVexaroDlg& window)
{
    std::vector<int> order;
    for (int i = 0; i < RECENT_SESSION_SLOTS && window.m_recentOrder[i]; i++)
        order.push_back(window.m_recentOrder[i]);
    return order;
}

bool ReadValue(LPCWSTR name, std::string* bytes)
{
    BYTE data[1024];
    DWORD size = sizeof data, type;
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RECENT_SESSIONS_KEY, 0, KEY_QUERY_VALUE, &key))
        return false;
    LONG result = RegQueryValueExW(key, name, NULL, &type, data, &size);
    RegCloseKey(key);
    bytes->assign((const char*)data, result == ERROR_SUCCESS ? size : 0);
    return result == ERROR_SUCCESS;
}

void WriteValue(LPCWSTR name, DWORD type, const std::string& bytes)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, RECENT_SESSIONS_KEY, 0, NULL, 0,
                                             KEY_SET_VALUE, NULL, &key, NULL));
    RegSetValueExW(key, name, 0, type, (const BYTE*)bytes.data(), (DWORD)bytes.size());
    RegCloseKey(key);
}

void WriteSlot(int slot, BYTE type, DWORD size, const std::string& bytes)
{
    WriteValue(RecentValueName(L"SessionDataType", slot), REG_BINARY, std::string(1, (char)type));
    WriteValue(RecentValueName(L"SessionDataSize", slot), REG_DWORD,
               std::string((const char*)&size, 4));
    WriteValue(RecentValueName(L"SessionData", slot), REG_BINARY, bytes);
}

std::string HostRecord(WORD port, const char* address)
{
    RecentRecord r = BuildHostRecord(port, SESSFLAG_AUTO_WRAP, 0, address, "vt100");
    return std::string(r.begin(), r.end());
}

class RecentSessionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMainWindowRegistry();
        std::string error;
        ASSERT_TRUE(peer.Start("telnetd", &error)) << error;
        wsprintfW(path, L"Z:\\tmp\\vexaro-recent-%u.Vexaro", TestProcessId());
        WriteLoginSessionFile(path, peer.port);
        wsprintfA(file, ":: vexaro-recent-%u", TestProcessId());
    }

    void TearDown() override
    {
        peer.Stop();
        DeleteFileW(path);
        ResetMainWindowRegistry();
    }

    std::string At(const char* user)
    {
        char text[64];
        wsprintfA(text, "%s@127.0.0.1:%u", user, peer.port);
        return text;
    }

    // What a new-session dialog leaves before its session starts.
    void ConnectAsNewSession(CVexaroDlg& window, const char* user)
    {
        window.FreeAutoLoginStrings();
        window.m_strSessionFile.Empty();
        WCHAR address[64];
        wsprintfW(address, L"%S@127.0.0.1", user);
        window.SetUserAndHost(address);
        window.m_nPort = peer.port;
        window.SetTerminalType(L"vt100");
        window.m_nRecentIndex = 0;
        window.m_bAddToRecent = TRUE;
        window.StartTelnetSession();
        ASSERT_TRUE(PumpUntil([&] { return window.m_bConnected; }, kConnectMs)) << user;
    }

    bool ShowsLogin(CVexaroDlg& window)
    {
        return PumpUntil(
            [&] { return ScreenText(window.m_pTerminal).find("login:") != std::string::npos; },
            kConnectMs);
    }

    CTelnetPeer peer;
    WCHAR path[MAX_PATH];
    char file[64];
};

TEST_F(RecentSessionsTest, RecordsAtConnectOrderAtCloseAndEntriesReachTheirPeerAfterARestart)
{
    {
        CTestMainWindow window;
        ASSERT_TRUE(window.Open());
        ASSERT_NO_FATAL_FAILURE(ConnectAsNewSession(window, "vxuser"));
        std::string bytes;
        ASSERT_TRUE(ReadValue(L"SessionData_1", &bytes));
        std::string expected = std::string((const char*)&peer.port, 2) +
                               (char)PackSessionFlags(&window.m_options) +
                               (char)window.m_nKeyMapKind;
        expected += std::string("vxuser@127.0.0.1\0vt100\0", 23);
        EXPECT_EQ(ToHex(expected), ToHex(bytes));
        ASSERT_TRUE(ReadValue(L"SessionDataType_1", &bytes));
        EXPECT_EQ(std::string(1, '\0'), bytes);
        ASSERT_TRUE(ReadValue(L"SessionDataSize_1", &bytes));
        EXPECT_EQ(ToHex(std::string("\x1b\0\0\0", 4)), ToHex(bytes));
        // The order waits for the window to go.
        EXPECT_FALSE(ReadValue(L"SessionOrder", &bytes));

        // From the address book: the file's path, and no second Telnet entry.
        window.m_strSessionFile = path;
        window.OpenSessionFile(path);
        ASSERT_TRUE(PumpUntil([&] { return window.m_bConnected; }, kConnectMs));
        ASSERT_TRUE(ReadValue(L"SessionData_2", &bytes));
        EXPECT_EQ(ToHex(std::string((const char*)path, 2 * (lstrlenW(path) + 1))),
                  ToHex(bytes));
        EXPECT_EQ((std::vector<std::string>{file, At("vxuser")}), Texts(window));
        window.Close();
        ASSERT_TRUE(ReadValue(L"SessionOrder", &bytes));
        EXPECT_EQ(ToHex(std::string("\x02\x01", 2) + std::string(13, '\0')), ToHex(bytes));
    }
    CTestMainWindow window;
    ASSERT_TRUE(window.Open());
    EXPECT_EQ((std::vector<std::string>{file, At("vxuser")}), Texts(window));
    HMENU sessions = GetMenuBarSubMenu(window.m_hWnd, 0, 0);
    WCHAR item[64] = {};
    GetMenuStringW(sessions, ID_RECENT_SESSION_FIRST + 1, item, 64, MF_BYCOMMAND);
    EXPECT_EQ(At("vxuser"), Narrow(item));
    // Chosen from the Session pop-up with the pointer.
    HWND bar = window.MenuBar();
    TBBUTTON button = {};
    ASSERT_TRUE(SendMessageW(bar, TB_GETBUTTON, 0, (LPARAM)&button));
    RECT rect;
    ASSERT_TRUE(SendMessageW(bar, TB_GETRECT, button.idCommand, (LPARAM)&rect));
    MapWindowPoints(bar, NULL, (POINT*)&rect, 2);
    {
        CMenuChooser chooser(&rect, {At("vxuser")},
                             std::string(VEXARO_VIEW_SCREENSHOTS) + "/vexaro-recent-240x320.png");
        ASSERT_TRUE(chooser.Done());
        ASSERT_EQ(1u, chooser.m_menus.size());
        EXPECT_EQ(0u, chooser.m_menus[0].find(std::string(file) + "|" + At("vxuser") +
                                              "|-|Address Book|"))
            << chooser.m_menus[0];
    }
    EXPECT_TRUE(ShowsLogin(window)) << ScreenText(window.m_pTerminal);
    // Moved to the top, nothing written.
    EXPECT_EQ((std::vector<std::string>{At("vxuser"), file}), Texts(window));
    EXPECT_EQ((std::vector<int>{1, 2}), Order(window));
    std::string bytes;
    EXPECT_FALSE(ReadValue(L"SessionData_3", &bytes));

    // The file entry logs in with the file's texts.
    window.SendMessage(WM_COMMAND, ID_RECENT_SESSION_FIRST + 1, 0);
    std::string login;
    EXPECT_TRUE(peer.ReadPeerFile("login-record.txt", &login, "vxuser|p ss")) << login;
    EXPECT_EQ((std::vector<std::string>{file, At("vxuser")}), Texts(window));
    window.Close();
}

TEST_F(RecentSessionsTest, TheSixteenthReusesTheOldestSlotAndAReconnectMovesItsEntry)
{
    CTestMainWindow window;
    ASSERT_TRUE(window.Open());
    char user[8];
    for (int i = 1; i <= 16; i++) {
        wsprintfA(user, "u%d", i);
        ASSERT_NO_FATAL_FAILURE(ConnectAsNewSession(window, user));
    }
    std::vector<std::string> texts = Texts(window);
    ASSERT_EQ(15u, texts.size());
    EXPECT_EQ(At("u16"), texts[0]);
    EXPECT_EQ(At("u2"), texts[14]);
    EXPECT_EQ(1, window.m_recentOrder[0]);
    std::string bytes;
    ASSERT_TRUE(ReadValue(L"SessionData_1", &bytes));
    EXPECT_NE(std::string::npos, bytes.find("u16@127.0.0.1"));

    // The same session from a dialog again: its slot rewritten, one entry.
    BYTE slotOfU5 = window.m_recentOrder[11];
    ASSERT_EQ(At("u5"), texts[11]);
    ASSERT_NO_FATAL_FAILURE(ConnectAsNewSession(window, "u5"));
    texts = Texts(window);
    ASSERT_EQ(15u, texts.size());
    EXPECT_EQ(At("u5"), texts[0]);
    EXPECT_EQ(At("u16"), texts[1]);
    EXPECT_EQ(At("u6"), texts[11]);
    EXPECT_EQ(At("u4"), texts[12]);
    EXPECT_EQ(slotOfU5, window.m_recentOrder[0]);

    // The oldest chosen from the menu comes first, the others keep their order.
    window.SendMessage(WM_COMMAND, ID_RECENT_SESSION_LAST, 0);
    ASSERT_TRUE(PumpUntil([&] { return window.m_bConnected; }, kConnectMs));
    std::vector<std::string> moved = Texts(window);
    ASSERT_EQ(15u, moved.size());
    EXPECT_EQ(At("u2"), moved[0]);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.end() - 1),
              std::vector<std::string>(moved.begin() + 1, moved.end()));
    window.Close();
}

// Written before start: each damaged slot drops out, the items left open
// their own sessions, and a new session never takes a slot still named.
TEST_F(RecentSessionsTest, DamagedRecordsDropOutAndEachItemOpensItsOwnSession)
{
    WriteSlot(1, RECENT_TYPE_TELNET, 22, HostRecord(peer.port, "a@127.0.0.1"));
    WriteSlot(2, RECENT_TYPE_TELNET, 0, HostRecord(peer.port, "z@127.0.0.1"));
    WriteSlot(3, RECENT_TYPE_TELNET, 40, HostRecord(peer.port, "y@127.0.0.1"));
    WriteSlot(4, RECENT_TYPE_TELNET, 9, std::string("\x17\0\0\0nonul", 9));
    WriteSlot(5, 7, 22, HostRecord(peer.port, "x@127.0.0.1"));
    WriteSlot(6, RECENT_TYPE_SERIAL, 22, HostRecord(peer.port, "w@127.0.0.1"));
    WriteSlot(9, RECENT_TYPE_TELNET, 22, HostRecord(peer.port, "b@127.0.0.1"));
    WriteSlot(10, RECENT_TYPE_TELNET, 22, HostRecord(peer.port, "c@127.0.0.1"));
    WriteValue(L"SessionOrder", REG_BINARY,
               std::string("\x01\x02\x03\x04\x05\x06\x07\x10\x09\x01\x0a\0\0\0\0", 15));
    CTestMainWindow window;
    ASSERT_TRUE(window.Open());
    EXPECT_EQ((std::vector<std::string>{At("a"), At("b"), At("c")}), Texts(window));
    EXPECT_EQ((std::vector<int>{1, 9, 10}), Order(window));
    for (int i = 2; i >= 0; i--) {
        // The last first: each choice moves its entry to the top.
        window.SendMessage(WM_COMMAND, ID_RECENT_SESSION_FIRST + 2, 0);
        ASSERT_TRUE(window.m_pszUserId);
        EXPECT_EQ(std::string(1, (char)('a' + i)), window.m_pszUserId);
        ASSERT_TRUE(PumpUntil([&] { return window.m_bConnected; }, kConnectMs));
    }
    EXPECT_EQ((std::vector<std::string>{At("a"), At("b"), At("c")}), Texts(window));
    ASSERT_NO_FATAL_FAILURE(ConnectAsNewSession(window, "d"));
    EXPECT_EQ((std::vector<int>{2, 1, 9, 10}), Order(window));

    // Values deleted behind the window's back.
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_CURRENT_USER, RECENT_SESSIONS_KEY, 0, KEY_SET_VALUE, &key));
    RegDeleteValueW(key, L"SessionData_9");
    RegCloseKey(key);
    CBoxWatcher box(L" Vexaro");
    window.SendMessage(WM_COMMAND, ID_RECENT_SESSION_FIRST + 2, 0);
    EXPECT_EQ("Reading session settings failed!", Narrow(box.Stop()));
    window.Close();
}

TEST_F(RecentSessionsTest, ClearingWithYesRemovesTheKeyAndTheItems)
{
    WriteSlot(1, RECENT_TYPE_TELNET, 22, HostRecord(peer.port, "a@127.0.0.1"));
    WriteValue(L"SessionOrder", REG_BINARY, std::string("\x01", 1) + std::string(14, '\0'));
    CTestMainWindow window;
    ASSERT_TRUE(window.Open());
    HMENU sessions = GetMenuBarSubMenu(window.m_hWnd, 0, 0);
    ASSERT_EQ((UINT)ID_RECENT_SESSION_FIRST, GetMenuItemID(sessions, 0));
    for (UINT answer : {IDNO, IDYES}) {
        CBoxWatcher box(L" Vexaro", answer);
        window.SendMessage(WM_COMMAND, ID_OPTIONS_CLEAR_HISTORY, 0);
        EXPECT_EQ("Recent session history entries under [ Session ] menu will be permanently "
                  "removed. Continue?",
                  Narrow(box.Stop()));
    }
    HKEY key;
    EXPECT_NE(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_CURRENT_USER, RECENT_SESSIONS_KEY, 0, KEY_QUERY_VALUE, &key));
    EXPECT_EQ(0, window.m_recentTexts.GetSize());
    EXPECT_NE((UINT)ID_RECENT_SESSION_FIRST, GetMenuItemID(sessions, 0));
    // The next session is the only entry, in slot 1.
    ASSERT_NO_FATAL_FAILURE(ConnectAsNewSession(window, "n"));
    EXPECT_EQ((std::vector<int>{1}), Order(window));
    window.Close();
}

} // namespace
