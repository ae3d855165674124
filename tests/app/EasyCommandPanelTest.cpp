// The command-line and key panel on the main window: opened by the panel
// button, driven with xdotool (typing, taps, drags) and xclip, with what
// reaches the session's send function recorded.
#include "platform/win32.h"
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "menu_chooser.h"
#include "ui_test.h"
#include "MainWindowTestSupport.h"
#include "connections/SessionStatus.h"
#include "resources/resource.h"
#include "sessions/SessionSettings.h"
#include "terminal/SessionEvent.h"
#include "tests/platform/class_lib_test.h"
#include "tools/DlgEasyCommand.h"

namespace {

// Holds what RecordSend has collected since a test or Tap last cleared it.
std::string g_sent;

// Takes the place of the window's send function through m_pfnSend, so no connection is needed.
// Bytes of several calls in a row join up, and the length counts rather than a terminator.
void RecordSend(CVexaroDlg*, const char* bytes, int length)
{
    g_sent.append(bytes, length);
}

// The session events that reach the main window's procedure.
std::vector<WPARAM> g_events;
// The window's own procedure, saved when SetUp puts RecordingProc in its place.
WNDPROC g_baseProc;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SESSION_EVENT) {
        // Packs both parameters into one number a test can compare: an upload with lParam 1 is
        // kept as SE_XMODEM_UPLOAD * 10 + 1. This stays unambiguous while lParam is below 10.
        g_events.push_back(wParam * 10 + lParam);
        // What the window does with these (its file dialogs) is the
        // transfer tests' part.
        if (wParam == SE_TOGGLE_CAPTURE || wParam == SE_XMODEM_UPLOAD ||
            wParam == SE_XMODEM_DOWNLOAD)
            return 0;
    }
    // SE_STATUS goes this way too, so the window still reacts to a session's end.
    return CallWindowProcW(g_baseProc, hwnd, msg, wParam, lParam);
}


class EasyCommandPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before the window opens, so that neither settings nor a history stored by an
        // earlier run can reach the test.
        ResetMainWindowRegistry();
        DeleteRegistryValue(HKEY_CURRENT_USER, kProgramKey, L"EasyCommands");
        ASSERT_TRUE(window.Open());
        g_baseProc = (WNDPROC)SetWindowLongPtrW(window, GWLP_WNDPROC, (LONG_PTR)RecordingProc);
        window.m_pfnSend = RecordSend;
        window.LoadKeyMap(KEYMAP_VT100);
        // A session only in that a connection object is thought to exist.
        window.m_pPing = (CPingTraceSession*)&window;
        g_sent.clear();
        g_events.clear();
    }

    void TearDown() override
    {
        // m_pPing holds the window's own address under a session's type, so it is taken back
        // before Close could meet it.
        window.m_pPing = NULL;
        window.m_pfnSend = SendNothing;
        window.Close();
        DeleteRegistryValue(HKEY_CURRENT_USER, kProgramKey, L"EasyCommands");
        ResetMainWindowRegistry();
    }

    // The condition never holds, so messages are handled for the whole time given.
    void Pump(DWORD ms) { PumpWalking([] { return false; }, ms); }

    // Posts the command, so that it runs from the message loop like a press of the button. The
    // result is NULL if no panel came up; with a panel already open it is that same panel, put
    // back in its docked place.
    CDlgEasyCommand* OpenPanel()
    {
        window.PostMessage(WM_COMMAND, ID_EASYCOMMAND_PANEL, 0);
        Pump(300);
        return window.m_pEasyCommand;
    }

    // Needs an open panel, as do KeyCenter and Tap.
    HWND Line() { return ::GetDlgItem(window.m_pEasyCommand->m_hWnd, IDC_EASY_COMMAND_LINE); }

    // The key rectangles are in client coordinates, while the mouse is moved in screen
    // coordinates.
    POINT KeyCenter(int key)
    {
        POINT at = CenterOf(window.m_pEasyCommand->m_rcKeys[key]);
        ::ClientToScreen(window.m_pEasyCommand->m_hWnd, &at);
        return at;
    }

    // Gives the bytes of this tap alone, since the record is cleared first. The key is an index
    // into m_rcKeys.
    std::string Tap(int key)
    {
        g_sent.clear();
        EXPECT_TRUE(ClickAt(KeyCenter(key)));
        Pump(400);
        return g_sent;
    }

    // Pumps after the program has run, because the input it made still waits to be handled when it
    // returns.
    bool Host(const char* program, const char* args)
    {
        bool ok = RunHost(program, args, true);
        Pump(400);
        return ok;
    }

    // Lines sent through the command line, as typed and Enter.
    void SendLines(const std::vector<const WCHAR*>& lines)
    {
        for (const WCHAR* line : lines) {
            ::SetWindowTextW(Line(), line);
            // Called directly instead of pressing Enter, so the lines follow one another without
            // any pumping between them.
            window.m_pEasyCommand->SendCommandLine();
        }
    }

    // Reads the drop-down list from the top, where the newest line stands.
    std::vector<std::string> History()
    {
        std::vector<std::string> entries;
        HWND combo = Line();
        for (int i = 0; i < (int)SendMessageW(combo, CB_GETCOUNT, 0, 0); i++) {
            WCHAR text[300] = {};
            SendMessageW(combo, CB_GETLBTEXT, i, (LPARAM)text);
            char narrow[600];
            WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow, sizeof narrow, NULL, NULL);
            entries.push_back(narrow);
        }
        return entries;
    }

    // Gives the registry value as one string in which a CR ends each line. A missing key, a
    // missing value and a value of another type all read as "missing".
    std::string StoredHistory()
    {
        WCHAR text[600] = {};
        // Leaves out the last character of the zeroed array, so the text stays terminated even if
        // the stored data has no terminator.
        DWORD size = sizeof text - sizeof(WCHAR), type = 0;
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_READ, &key))
            return "missing";
        LONG got = RegQueryValueExW(key, L"EasyCommands", NULL, &type, (BYTE*)text, &size);
        RegCloseKey(key);
        if (got || type != REG_SZ)
            return "missing";
        char narrow[1200];
        WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow, sizeof narrow, NULL, NULL);
        return narrow;
    }

    CTestMainWindow window;
};

TEST_F(EasyCommandPanelTest, ThePanelDocksAtTheBottomWithThePictureOfTheScreen)
{
    ASSERT_TRUE(OpenPanel());
    CDlgEasyCommand* panel = window.m_pEasyCommand;
    // A screen at least 480 pixels wide gets the large picture, a narrower one the small.
    BOOL high = GetSystemMetrics(SM_CXSCREEN) >= 480;
    EXPECT_EQ(high ? IDB_KEY_PANEL_HIRES : IDB_KEY_PANEL, (int)panel->m_nBitmapId);
    RECT rc;
    panel->GetWindowRect(&rc);
    EXPECT_EQ(0, rc.left);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), rc.bottom);
    // The width inside the frame plus a border on both sides: with one-pixel borders the large
    // panel is 351 + 2 = 353 wide.
    EXPECT_EQ((high ? 351 : 179) + 2 * GetSystemMetrics(SM_CXBORDER), rc.right - rc.left);
    RECT line;
    ::GetWindowRect(Line(), &line);
    EXPECT_EQ(rc.top + (high ? 82 : 41), line.top);
    char picture[MAX_PATH];
    // The screen size is part of the name, so runs on different screens do not overwrite each
    // other's picture.
    wsprintfA(picture, "-window root %s/vexaro-panel-%dx%d.png", VEXARO_SCREENSHOT_DIR,
              GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_TRUE(Host("import", picture));
}

TEST_F(EasyCommandPanelTest, ALineTypedIsSentOnlyAtEnterAndOnce)
{
    ASSERT_TRUE(OpenPanel());
    ::SetFocus(Line());
    Pump(200);
    ASSERT_TRUE(Host("xdotool", "type --delay 50 abc"));
    EXPECT_EQ("", g_sent);
    ASSERT_TRUE(Host("xdotool", "key Return"));
    EXPECT_EQ("abc\r", g_sent);
    g_sent.clear();
    ASSERT_TRUE(Host("xdotool", "key Return"));
    // The first Enter emptied the line, so a second one sends the line end alone.
    EXPECT_EQ("\r", g_sent);
    g_sent.clear();
    // The flag is looked at when the line is sent, so it works with the panel already open.
    window.m_options.sendCrLf = TRUE;
    ASSERT_TRUE(Host("xdotool", "type --delay 50 ls"));
    ASSERT_TRUE(Host("xdotool", "key Return"));
    EXPECT_EQ("ls\r\n", g_sent);
    // Down recalls the newest line first.
    ASSERT_TRUE(Host("xdotool", "key Down"));
    WCHAR text[16] = {};
    ::GetWindowTextW(Line(), text, 16);
    EXPECT_EQ(0, lstrcmpW(L"ls", text));
}

TEST_F(EasyCommandPanelTest, TheHistoryKeepsTwentyLinesNewestFirst)
{
    ASSERT_TRUE(OpenPanel());
    SendLines({L"one", L"two", L"one"});
    // Sending "one" again moves it to the front instead of listing it twice.
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), History());
    SendLines({L"TWO"});
    // Lines are compared without regard to case, and the newest spelling stays: "TWO" takes the
    // place of "two".
    EXPECT_EQ((std::vector<std::string>{"TWO", "one"}), History());
    // Twenty new lines fill the list exactly, so "TWO" and "one" must both drop out and "c1"
    // becomes the oldest.
    std::vector<const WCHAR*> many = {L"c1", L"c2", L"c3", L"c4", L"c5", L"c6", L"c7",
                                      L"c8", L"c9", L"c10", L"c11", L"c12", L"c13", L"c14",
                                      L"c15", L"c16", L"c17", L"c18", L"c19", L"c20"};
    SendLines(many);
    std::vector<std::string> history = History();
    ASSERT_EQ(20u, history.size());
    EXPECT_EQ("c20", history.front());
    EXPECT_EQ("c1", history.back());
    // The line is limited to 255 characters.
    ::SetFocus(Line());
    std::string longer(300, 'x');
    WCHAR wide[301];
    MultiByteToWideChar(CP_ACP, 0, longer.c_str(), -1, wide, 301);
    // Goes to the edit control inside the combo box as if put in at the caret; of the 300
    // characters the last 45 are cut.
    SendMessageW(GetWindow(Line(), GW_CHILD), EM_REPLACESEL, FALSE, (LPARAM)wide);
    EXPECT_EQ(255, GetWindowTextLengthW(Line()));
}

TEST_F(EasyCommandPanelTest, TheCloseKeyStoresTheHistoryThatTheMacroMenuLists)
{
    ASSERT_TRUE(OpenPanel());
    SendLines({L"cmd1", L"cmd2"});
    // Key 26 closes the panel, so the panel pointer is gone afterwards.
    Tap(26);
    EXPECT_FALSE(window.m_pEasyCommand);
    // Stored newest first, the order in which the list shows them, so reading it back does not
    // turn the history round.
    EXPECT_EQ("cmd2\rcmd1\r", StoredHistory());
    // A new panel starts with it.
    ASSERT_TRUE(OpenPanel());
    EXPECT_EQ((std::vector<std::string>{"cmd2", "cmd1"}), History());
}

TEST_F(EasyCommandPanelTest, EachKeySendsItsBytes)
{
    struct KeyCase
    {
        int key;
        const char* bytes;
    };
    const KeyCase cases[] = {
        {0, "\x03"}, {1, "\t"}, {2, "\x1b"}, {4, "\x7f"}, {9, "\x1bOP"}, {13, "\x1bOt"},
        {20, "\x1bOz"},
    };
    ASSERT_TRUE(OpenPanel());
    for (const KeyCase& c : cases)
        EXPECT_EQ(c.bytes, Tap(c.key)) << c.key;
    // The panel stays open while the map changes, so a key has to take its bytes from the map in
    // force at the tap. The editing keys are tried here because VT100 has no bytes for Insert,
    // Home and End.
    window.LoadKeyMap(KEYMAP_XTERM);
    const KeyCase editing[] = {
        {3, "\x1b[2~"}, {5, "\x1bOH"}, {6, "\x1bOF"}, {7, "\x1b[5~"}, {8, "\x1b[6~"},
    };
    for (const KeyCase& c : editing)
        EXPECT_EQ(c.bytes, Tap(c.key)) << c.key;
    // SEND sends the command line.
    ::SetWindowTextW(Line(), L"go");
    EXPECT_EQ("go\r", Tap(25));
}

TEST_F(EasyCommandPanelTest, APressSlidingOffSendsNothingAndADragMovesThePanel)
{
    ASSERT_TRUE(OpenPanel());
    POINT f5 = KeyCenter(13);
    char args[160];
    // Pressed on the key but released 30 pixels above it, which cancels the press.
    wsprintfA(args, "mousemove %d %d mousedown 1 mousemove %d %d mouseup 1", (int)f5.x,
              (int)f5.y, (int)f5.x, (int)f5.y - 30);
    g_sent.clear();
    ASSERT_TRUE(Host("xdotool", args));
    EXPECT_EQ("", g_sent);

    RECT before, after;
    window.m_pEasyCommand->GetWindowRect(&before);
    // One pixel inside the panel's corner, where there is no key, so the press starts a drag.
    POINT gap = {before.left + 1, before.top + 1};
    // Two moves, the second measured from the start again: the panel must end 10 to the right and
    // 40 up, not at the sum of both moves.
    wsprintfA(args, "mousemove %d %d mousedown 1 mousemove %d %d mousemove %d %d mouseup 1",
              (int)gap.x, (int)gap.y, (int)gap.x + 5, (int)gap.y - 20, (int)gap.x + 10,
              (int)gap.y - 40);
    ASSERT_TRUE(Host("xdotool", args));
    window.m_pEasyCommand->GetWindowRect(&after);
    EXPECT_EQ(before.left + 10, after.left);
    EXPECT_EQ(before.top - 40, after.top);
    EXPECT_EQ("", g_sent);

    // The panel button brings it back on screen.
    window.m_pEasyCommand->MoveWindow(-30, 10, after.right - after.left,
                                      after.bottom - after.top);
    CDlgEasyCommand* panel = window.m_pEasyCommand;
    // The same pointer shows that the open panel was moved and no second one made.
    EXPECT_EQ(panel, OpenPanel());
    window.m_pEasyCommand->GetWindowRect(&after);
    EXPECT_EQ(0, after.left);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), after.bottom);
}

TEST_F(EasyCommandPanelTest, CaptureAndTransferKeysArePosted)
{
    ASSERT_TRUE(OpenPanel());
    Tap(21);
    Tap(23);
    EXPECT_EQ((std::vector<WPARAM>{SE_TOGGLE_CAPTURE * 10, SE_XMODEM_DOWNLOAD * 10}), g_events);
    g_events.clear();
    // Key 22 opens a menu while Tap is still waiting, so the chooser has to be ready before the
    // tap. The 1K choice travels as lParam 1.
    CMenuChooser oneK(NULL, {"XModem-1K"});
    Tap(22);
    EXPECT_TRUE(oneK.Done());
    Pump(200);
    EXPECT_EQ((std::vector<WPARAM>{SE_XMODEM_UPLOAD * 10 + 1}), g_events);
    g_events.clear();
    CMenuChooser dismissed(NULL, {"?XModem", "{Escape}"});
    Tap(22);
    EXPECT_TRUE(dismissed.Done());
    Pump(200);
    // Leaving the menu with Escape must not start an upload.
    EXPECT_TRUE(g_events.empty());
}

TEST_F(EasyCommandPanelTest, PasteSendsLineByLine)
{
    ASSERT_TRUE(OpenPanel());
    // xclip stays behind as the owner of the selection until another owner
    // takes it; it must not hold the test's output open meanwhile.
    ASSERT_TRUE(Host("sh", "-c \"printf 'a\\r\\n\\r\\nb' | xclip -selection clipboard "
                           ">/dev/null 2>&1\""));
    // The lines "a", "" and "b" each go out with a CR, also the last one, which has no line end on
    // the clipboard.
    EXPECT_EQ("a\r\rb\r", Tap(24));
    // Taking the clipboard back ends xclip.
    ASSERT_TRUE(OpenClipboard(window.m_hWnd));
    EmptyClipboard();
    CloseClipboard();
    Pump(300);
}

TEST_F(EasyCommandPanelTest, TheSessionsEndClosesThePanelKeepingItsHistory)
{
    ASSERT_TRUE(OpenPanel());
    SendLines({L"kept"});
    // Kept apart, because the panel pointer is NULL once the panel has closed.
    HWND panel = window.m_pEasyCommand->m_hWnd;
    // The connection is gone before the status arrives, so the window finds no session when it
    // handles the event.
    window.m_pPing = NULL;
    window.SendMessage(WM_SESSION_EVENT, SE_STATUS, SESTAT_CLOSED);
    Pump(200);
    EXPECT_FALSE(window.m_pEasyCommand);
    EXPECT_FALSE(IsWindow(panel));
    // Closing this way stores the history just as the close key does.
    EXPECT_EQ("kept\r", StoredHistory());
}

} // namespace
