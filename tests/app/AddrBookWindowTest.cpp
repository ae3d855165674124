// Session > Address Book in the main window, chosen with the pointer: the
// tree over a folder of session files the test writes, a file chosen with
// the keyboard and Connect tapped on the bar reaching inetutils telnetd,
// which records the login texts of the file; the session enters the
// recent list as the file's path.
#include "platform/win32.h"
#include <set>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "DlgScript.h"
#include "MainWindowTestSupport.h"
#include "TelnetPeer.h"
#include "app/MenuBar.h"
#include "app/RecentSessions.h"
#include "connections/AddrBookRoot.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"
#include "terminal/Terminal.h"

namespace {

const WCHAR kBook[] = L"Address Book";

std::string SelectedTreeLabel(HWND dialog)
{
    HWND tree = GetDlgItem(dialog, IDC_ADDRBOOK_TREE);
    HTREEITEM item = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
    WCHAR text[128] = L"";
    TVITEMW tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = 128;
    if (item)
        SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&tv);
    return Utf8(text);
}

std::string Screenshot(const char* name)
{
    return std::string(VEXARO_VIEW_SCREENSHOTS) + "/" + name;
}

class AddrBookWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMainWindowRegistry();
        std::string error;
        ASSERT_TRUE(peer.Start("telnetd", &error)) << error;
        wsprintfW(card, L"vexaro-abwin-%u", GetCurrentProcessId());
        wsprintfW(root, L"C:\\%s\\Vexaro", card);
        WCHAR stored[MAX_PATH];
        wsprintfW(stored, L"\\%s\\Vexaro", card);
        ASSERT_TRUE(WriteAddrBookRootSetting(stored));
        CreateDirectoryW(CString(L"C:\\") + card, NULL);
        CreateDirectoryW(root, NULL);
        CreateDirectoryW(CString(root) + L"\\Telnet", NULL);
        file = CString(root) + L"\\Telnet\\telnetd.Vexaro";
        WriteLoginSessionFile(file, peer.port);
        WriteLoginSessionFile(CString(root) + L"\\Telnet\\aardvark.Vexaro", 1);
        HANDLE other = CreateFileW(CString(root) + L"\\Telnet\\notes.txt", GENERIC_WRITE, 0,
                                   NULL, CREATE_ALWAYS, 0, NULL);
        CloseHandle(other);
    }

    void TearDown() override
    {
        peer.Stop();
        for (const WCHAR* kind : {L"SSH", L"Telnet", L"Direct COM Port", L"Modem (TAPI)"}) {
            CString folder = CString(root) + L"\\" + kind;
            WIN32_FIND_DATAW data;
            HANDLE find = FindFirstFileW(folder + L"\\*", &data);
            if (find != INVALID_HANDLE_VALUE) {
                do
                    DeleteFileW(folder + L"\\" + data.cFileName);
                while (FindNextFileW(find, &data));
                FindClose(find);
            }
            RemoveDirectoryW(folder);
        }
        RemoveDirectoryW(root);
        RemoveDirectoryW(CString(L"C:\\") + card);
        ResetMainWindowRegistry();
    }

    CTelnetPeer peer;
    WCHAR card[64];
    WCHAR root[MAX_PATH];
    CString file;
};

TEST_F(AddrBookWindowTest, AFileChosenWithTheKeyboardAndConnectReachesItsPeer)
{
    CTestMainWindow window;
    ASSERT_TRUE(window.Open());
    HWND bar = window.MenuBar();
    TBBUTTON session = {};
    ASSERT_TRUE(SendMessageW(bar, TB_GETBUTTON, 0, (LPARAM)&session));
    RECT button;
    ASSERT_TRUE(SendMessageW(bar, TB_GETRECT, session.idCommand, (LPARAM)&button));
    MapWindowPoints(bar, NULL, (POINT*)&button, 2);
    std::vector<std::string> labels;
    CDlgScript script;
    script.Then(kBook, [&](HWND d) {
        HWND tree = GetDlgItem(d, IDC_ADDRBOOK_TREE);
        for (HTREEITEM item = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0); item;
             item = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE,
                                            (LPARAM)item)) {
            SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
            labels.push_back(SelectedTreeLabel(d));
        }
        SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, 0);
        TakeScreenshot(Screenshot("vexaro-addrbook-240x320.png").c_str());
        // The root tapped (Wine's tree takes no keys without a selection),
        // then the keys, where the focus is: down to the second Telnet file.
        HTREEITEM top = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
        RECT item;
        *(HTREEITEM*)&item = top;
        SendMessageW(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&item);
        MapWindowPoints(tree, NULL, (POINT*)&item, 2);
        ClickAt(CenterOf(item));
        PumpUntil([&] { return SelectedTreeLabel(d) == "Vexaro Address Book"; }, 5000);
        for (int i = 0; i < 4; i++) {
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_DOWN, 1);
            PostMessageW(GetFocus(), WM_KEYUP, VK_DOWN, 0xC0000001);
        }
    });
    script.Then(kBook, [](HWND d) { TapBarButton(d, ID_ADDRBOOK_CONNECT); },
                [](HWND d) { return SelectedTreeLabel(d) == "telnetd"; });
    auto pump = [&](MSG& msg) {
        if (!window.PreTranslateMessage(&msg))
            DispatchPlain(msg);
    };
    std::string login;
    CMenuItemClicker clicker(GetSubMenu((HMENU)SendMessageW(bar, SHCMBM_GETMENU, 0, 0), 0),
                             ID_SESSION_ADDRESS_BOOK);
    ASSERT_TRUE(ClickAt(CenterOf(button)));
    script.Run([&] {
        return PumpDispatching([&] { return window.m_bConnected != FALSE; }, 20000, pump);
    });
    EXPECT_TRUE(clicker.Finish());
    EXPECT_EQ(0u, script.Left());
    const std::vector<std::string> want = {"Vexaro Address Book", "SSH", "Telnet", "aardvark",
                                           "telnetd", "Direct COM Port", "Modem (TAPI)"};
    EXPECT_EQ(want, labels);
    ASSERT_TRUE(window.m_pTelnet);
    EXPECT_EQ(Utf8(file), Utf8(window.m_strSessionFile));
    EXPECT_TRUE(peer.ReadPeerFile("login-record.txt", &login, "vxuser|p ss")) << login;
    PumpDispatching([&] { return ScreenText(window.m_pTerminal).find('$') != std::string::npos; },
                    10000, pump);
    TakeScreenshot(Screenshot("vexaro-addrbook-session-240x320.png").c_str());
    // Recorded as the file's path.
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_CURRENT_USER, RECENT_SESSIONS_KEY, 0, KEY_QUERY_VALUE, &key));
    BYTE data[1024];
    DWORD size = sizeof data, type = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"SessionData_1", NULL, &type, data, &size));
    BYTE kind = 9;
    DWORD kindSize = 1;
    RegQueryValueExW(key, L"SessionDataType_1", NULL, &type, &kind, &kindSize);
    RegCloseKey(key);
    EXPECT_EQ(RECENT_TYPE_SESSION_FILE, kind);
    EXPECT_EQ(std::string((const char*)(LPCWSTR)file, 2 * (file.GetLength() + 1)),
              std::string((const char*)data, size));
    ASSERT_EQ(1, window.m_recentTexts.GetSize());
    EXPECT_EQ(":: telnetd", Utf8(window.m_recentTexts[0]));
    window.Close();
}

} // namespace
