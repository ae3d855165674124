// The main window's keyboard: characters and keys posted to the real
// window go through its message loop and arrive as bytes at the send
// function; key maps loaded from "keymap.txt" beside the program.
#include "platform/win32.h"
#include <imm.h>
#include <string>
#include <vector>
#include "file_bytes.h"
#include "gtest_wrap.h"
#include "menu_chooser.h"
#include "MainWindowTestSupport.h"
#include "app/FileRoutines.h"
#include "platform/mfc/CommandBar.h"
#include "resources/resource.h"
#include "sessions/SessionSettings.h"
#include "terminal/Terminal.h"
#include "tests/platform/class_lib_test.h"

namespace {

// Post clears this before its message; tests that send in other ways clear it themselves.
std::string g_sent;

// Installed as m_pfnSend. It appends, so keys typed in a row are compared as one string.
void RecordSend(CVexaroDlg*, const char* bytes, int length)
{
    g_sent.append(bytes, length);
}

// The key messages that got past the pre-translation to the window.
std::vector<UINT> g_reached;
WNDPROC g_baseProc;

// Sees a posted message only when the loop dispatches it, so a key consumed earlier leaves no
// entry. Everything is passed on, which lets the window act as it normally does.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_CHAR ||
        msg == WM_IME_COMPOSITION)
        g_reached.push_back(msg);
    return CallWindowProcW(g_baseProc, hwnd, msg, wParam, lParam);
}

// Tells about the last Post or Key, since Post empties the list.
BOOL Reached(UINT msg)
{
    for (UINT m : g_reached) {
        if (m == msg)
            return TRUE;
    }
    return FALSE;
}

// "keymap.txt" beside the test program, removed at the end.
class AppFolderKeyMap
{
public:
    // Removes a file left by an earlier run, so an object on which Write is not called stands for
    // a missing file.
    AppFolderKeyMap()
    {
        WCHAR* end = GetAppFolder(m_path);
        if (end)
            lstrcpyW(end, L"keymap.txt");
        DeleteFileW(m_path);
    }
    ~AppFolderKeyMap() { DeleteFileW(m_path); }
    void Write(const std::string& bytes) { EXPECT_TRUE(WriteFileBytes(m_path, bytes)); }

private:
    WCHAR m_path[MAX_PATH];
};

std::string KeyMapLines(int n, const char* f1Text)
{
    std::string file = std::string("F1 ;") + f1Text + "\r\n";
    for (int i = 1; i < n; i++)
        file += "Key ;k" + std::to_string(i) + "\r\n";
    return file;
}

class KeyInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMainWindowRegistry();
        ASSERT_TRUE(window.Open());
        // Done after Open, as the window must exist before its procedure can be replaced.
        g_baseProc = (WNDPROC)SetWindowLongPtrW(window, GWLP_WNDPROC, (LONG_PTR)RecordingProc);
        window.m_pfnSend = RecordSend;
        g_sent.clear();
    }

    void TearDown() override
    {
        // The pretended session is the window itself under another type, so it is taken away
        // before the window closes.
        window.m_pPing = NULL;
        window.m_pfnSend = SendNothing;
        window.Close();
        ResetMainWindowRegistry();
    }

    // Posts the message and runs it through the window's loop; returns the
    // bytes sent meanwhile.
    std::string Post(UINT msg, WPARAM wParam, LPARAM lParam = 0)
    {
        g_sent.clear();
        g_reached.clear();
        // Posted and not sent, because a sent message would go straight to the window's procedure
        // and miss the pre-translation under test.
        PostMessageW(window, msg, wParam, lParam);
        PumpWalking([] { return false; }, 100);
        return g_sent;
    }

    // The 1 is the repeat count of a single press.
    std::string Key(UINT vk) { return Post(WM_KEYDOWN, vk, 1); }

    // HasConnection() only asks whether a session object is there.
    void PretendSession() { window.m_pPing = (CPingTraceSession*)&window; }

    // Gives the terminal bytes as if the host had sent them. The text ends at its first NUL.
    void FeedHost(const char* bytes)
    {
        window.m_pTerminal->Feed(window, (const BYTE*)bytes, lstrlenA(bytes));
    }

    CTestMainWindow window;
};

// A character the code page lacks goes out as "?", such as 0x3042 in 1252. In 932 the same
// character takes two bytes, while the half-width 0xFF71 takes one.
TEST_F(KeyInputTest, CharactersGoOutInTheTerminalsCodePage)
{
    struct
    {
        UINT codePage;
        BYTE charset;
        BOOL doubleByte;
        WCHAR ch;
        const char* bytes;
    } cases[] = {
        {1252, ANSI_CHARSET, FALSE, L'a', "a"},
        {1252, ANSI_CHARSET, FALSE, 0x03, "\x03"},
        {1252, ANSI_CHARSET, FALSE, 0x00E9, "\xe9"},
        {1252, ANSI_CHARSET, FALSE, 0x20AC, "\x80"},
        {1252, ANSI_CHARSET, FALSE, 0x3042, "?"},
        {932, SHIFTJIS_CHARSET, TRUE, L'a', "a"},
        {932, SHIFTJIS_CHARSET, TRUE, 0x3042, "\x82\xa0"},
        {932, SHIFTJIS_CHARSET, TRUE, 0x65E5, "\x93\xfa"},
        {932, SHIFTJIS_CHARSET, TRUE, 0xFF71, "\xb1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + " " + std::to_string(c.ch));
        // The code page, character set and double-byte flag are set together so that they agree.
        window.m_options.codePage = c.codePage;
        window.m_options.charset = c.charset;
        window.m_options.doubleByte = c.doubleByte;
        EXPECT_EQ(c.bytes, Post(WM_CHAR, c.ch));
        EXPECT_TRUE(Reached(WM_CHAR));
    }
}

// Real key presses through the X server: ordinary keys come back as
// characters, special keys from the map, and the consumed keys only once.
// Each group is handled before the next is typed: Wine may hand a later
// key-down over before the character of an earlier one.
TEST_F(KeyInputTest, TypedKeysReachTheSendFunction)
{
    window.LoadKeyMap(KEYMAP_VT100);
    char title[64], args[256];
    GetWindowTextA(window, title, sizeof title);
    // The anchors keep the search from matching a longer title, and --sync waits until the window
    // has the focus, without which the keys would go elsewhere.
    wsprintfA(args, "search --onlyvisible --name \"^%s$\" windowfocus --sync", title);
    ASSERT_TRUE(RunHost("xdotool", args, true));
    struct
    {
        const char* xdotool;
        const char* bytes;
    } groups[] = {
        {"type --delay 30 \"a1 B\"", "a1 B"},
        {"key --delay 30 Tab BackSpace F1 Up Delete", "\t\b\x1bOP\x1b[A\x7f"},
        {"key ctrl+c", "\x03"},
        {"key Return", "\r"},
    };
    for (const auto& g : groups) {
        SCOPED_TRACE(g.xdotool);
        g_sent.clear();
        std::string want = g.bytes;
        ASSERT_TRUE(RunHost("xdotool", g.xdotool, true));
        // Stops as soon as enough bytes are there, so a slow machine gets up to three seconds and
        // a fast one does not wait.
        PumpWalking([&] { return g_sent.size() >= want.size(); }, 3000);
        // The wait above ends at the expected length, so bytes sent twice would come after it;
        // this gives them time to show.
        PumpWalking([] { return false; }, 100);
        EXPECT_EQ(want, g_sent);
    }
}

// An empty string means that the map has nothing for the key. Consumed keys are the ones that
// would also arrive as a character if the key-down were translated, and their bytes would go out a
// second time.
TEST_F(KeyInputTest, SpecialKeysGoThroughTheLoadedMap)
{
    struct
    {
        BYTE kind;
        UINT vk;
        const char* bytes;
        BOOL consumed;
    } cases[] = {
        {KEYMAP_VT100, VK_F5, "\x1bOt", FALSE},
        {KEYMAP_VT100, VK_INSERT, "", FALSE},
        {KEYMAP_VT100, VK_DELETE, "\x7f", FALSE},
        {KEYMAP_VT100, VK_END, "", FALSE},
        {KEYMAP_XTERM, VK_F6, "\x1b[17~", FALSE},
        {KEYMAP_XTERM, VK_HOME, "\x1bOH", FALSE},
        {KEYMAP_XTERM, VK_BACK, "\b", TRUE},
        {KEYMAP_XTERM, VK_TAB, "\t", TRUE},
        {KEYMAP_XTERM, VK_RETURN, "\r", TRUE},
        {KEYMAP_XTERM, VK_ESCAPE, "\x1b", TRUE},
        {KEYMAP_XTERM, VK_CANCEL, "\x03", TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.vk));
        window.LoadKeyMap(c.kind);
        EXPECT_EQ(c.bytes, Key(c.vk));
        // Keys such as F5 and Home still reach the window although their bytes were sent.
        EXPECT_EQ(!c.consumed, Reached(WM_KEYDOWN));
        // Enter and Esc would end the dialog if they got through.
        EXPECT_TRUE(window.IsWindowVisible());
    }
}

TEST_F(KeyInputTest, EnterFollowsTheSessionFlag)
{
    window.LoadKeyMap(KEYMAP_VT100);
    // The flag is changed without loading the map again, so Enter has to look at it on each press.
    window.m_options.sendCrLf = TRUE;
    EXPECT_EQ("\r\n", Key(VK_RETURN));
    window.m_options.sendCrLf = FALSE;
    EXPECT_EQ("\r", Key(VK_RETURN));
}

// The host switches the mode with ESC [ ? 1 h and ESC [ ? 1 l. While it is on, the arrows send ESC
// O, whichever map is loaded; off, Up sends ESC [ A again.
TEST_F(KeyInputTest, HostsCursorKeyModeWinsOverEveryMap)
{
    for (BYTE kind : {KEYMAP_XTERM, KEYMAP_VT100}) {
        SCOPED_TRACE(kind);
        window.LoadKeyMap(kind);
        FeedHost("\x1b[?1h");
        EXPECT_EQ("\x1bOA", Key(VK_UP));
        EXPECT_EQ("\x1bOC", Key(VK_RIGHT));
        FeedHost("\x1b[?1l");
        EXPECT_EQ("\x1b[A", Key(VK_UP));
    }
}

TEST_F(KeyInputTest, ScrollModeKeysMoveTheViewAndSendNothing)
{
    window.LoadKeyMap(KEYMAP_XTERM);
    // Fills the scrollback well beyond two screens; otherwise the page steps below would stop at
    // the first line.
    for (int i = 0; i < 200; i++)
        FeedHost("line\r\n");
    CTerminal* terminal = window.m_pTerminal;
    int rows = terminal->m_nRows;
    ASSERT_GT(rows, 1);
    terminal->EnterScrollMode();
    // End puts the view at the newest lines, and the steps are measured from there.
    EXPECT_EQ("", Key(VK_END));
    int bottom = terminal->m_nViewTop;
    ASSERT_GT(bottom, 2 * rows);
    struct
    {
        UINT vk;
        int top;    // from the bottom, in lines
    } steps[] = {
        {VK_LEFT, -1}, {VK_UP, -1 - rows}, {VK_RIGHT, -rows}, {VK_PRIOR, -2 * rows},
        {VK_DOWN, -rows}, {VK_NEXT, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.vk);
        EXPECT_EQ("", Key(s.vk));
        EXPECT_EQ(bottom + s.top, terminal->m_nViewTop);
    }
    EXPECT_EQ("", Key(VK_HOME));
    // Home shows the oldest line kept, End the newest again.
    EXPECT_EQ(0, terminal->m_nViewTop);
    EXPECT_EQ("", Key(VK_END));
    EXPECT_EQ(bottom, terminal->m_nViewTop);
    // The other keys send as ever.
    EXPECT_EQ("\x1b[11~", Key(VK_F1));
    EXPECT_EQ("\r", Key(VK_RETURN));
    terminal->LeaveScrollMode();
}

TEST_F(KeyInputTest, CommandBarButtonsSendTheirKeys)
{
    window.LoadKeyMap(KEYMAP_VT100);
    struct
    {
        UINT id;
        const char* bytes;
    } cases[] = {
        {ID_KEY_F1, "\x1bOP"}, {ID_KEY_F2, "\x1bOQ"}, {ID_KEY_F3, "\x1bOR"},
        {ID_KEY_F4, "\x1bOS"}, {ID_KEY_ENTER, "\r"}, {ID_KEY_ESC, "\x1b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        g_sent.clear();
        // Sent and not posted, so the bytes are there when the call returns and no pumping is
        // needed.
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(c.id, 0), 0);
        EXPECT_EQ(c.bytes, g_sent);
    }
}

TEST_F(KeyInputTest, TheUsersFirstKeyCancelsAutomaticLogin)
{
    window.LoadKeyMap(KEYMAP_VT100);
    window.m_bAutoLoginPending = TRUE;
    // The Enter after an automatic-login answer is not the user's.
    g_sent.clear();
    // FALSE marks a key the program sends by itself, so the login in progress goes on.
    window.SendKey(VK_RETURN, FALSE);
    EXPECT_EQ("\r", g_sent);
    EXPECT_TRUE(window.m_bAutoLoginPending);
    // A key that sends nothing is no typing either.
    Key(VK_SHIFT);
    EXPECT_TRUE(window.m_bAutoLoginPending);
    EXPECT_EQ("x", Post(WM_CHAR, L'x'));
    EXPECT_FALSE(window.m_bAutoLoginPending);

    // Set again, as the character has just cleared it, to show that a special key cancels the
    // login too.
    window.m_bAutoLoginPending = TRUE;
    EXPECT_EQ("\x1bOP", Key(VK_F1));
    EXPECT_FALSE(window.m_bAutoLoginPending);
}

TEST_F(KeyInputTest, F10AsSystemKeyOnlyDuringASession)
{
    window.LoadKeyMap(KEYMAP_VT100);
    // Without a session F10 is left to the window and sends nothing.
    EXPECT_EQ("", Post(WM_SYSKEYDOWN, VK_F10));
    EXPECT_TRUE(Reached(WM_SYSKEYDOWN));
    PretendSession();
    EXPECT_EQ("\x1bOx", Post(WM_SYSKEYDOWN, VK_F10));
    // During a session it is consumed, so the window does not also treat it as its menu key.
    EXPECT_FALSE(Reached(WM_SYSKEYDOWN));
    // Other keys that arrive as system keys are left alone even during a session.
    EXPECT_EQ("", Post(WM_SYSKEYDOWN, VK_F9));
    EXPECT_TRUE(Reached(WM_SYSKEYDOWN));
}

// The key is taken only if it equals the setting and a session is there; a setting of 0 matches no
// press.
TEST_F(KeyInputTest, HardwareButtonIsTakenOnlyDuringASession)
{
    const UINT button = 0xC1;
    struct
    {
        BYTE setting;
        UINT key;
        BOOL session;
        BOOL taken;
    } cases[] = {
        {0xC1, button, TRUE, TRUE},
        {0xC1, button, FALSE, FALSE},
        {0xC1, 0xC2, TRUE, FALSE},
        {0, button, TRUE, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.setting) + " " + std::to_string(c.key) + " " +
                     std::to_string(c.session));
        window.m_options.hwButtonKey = c.setting;
        // Set back first, because the case before may have left its pretended session.
        window.m_pPing = NULL;
        if (c.session)
            PretendSession();
        // A taken key opens the macro menu, which is then dismissed.
        std::vector<std::string> labels;
        if (c.taken)
            labels = {"?No Macro Defined!", "{Escape}"};
        // Made before the key is posted, since the menu appears while Post is still pumping.
        CMenuChooser chooser(NULL, labels);
        Post(WM_KEYUP, c.key);
        EXPECT_TRUE(chooser.Done());
        EXPECT_EQ(!c.taken, Reached(WM_KEYUP));
    }
    window.m_options.hwButtonKey = 0;
}

TEST_F(KeyInputTest, CustomMapComesFromKeymapTxt)
{
    AppFolderKeyMap file;
    // The file holds the escape as the four characters \x1B, which loading turns into one byte.
    // The "!" sets the text apart from what VT100 itself sends for F1. Lines beyond the 23rd do no
    // harm.
    file.Write(KeyMapLines(30, "\\x1BOP!"));
    window.LoadKeyMap(KEYMAP_CUSTOM);
    EXPECT_EQ(KEYMAP_CUSTOM, window.m_nKeyMapKind);
    EXPECT_EQ("\x1bOP!", Key(VK_F1));
    // The Right key takes the 23rd line, so 23 lines are the least a map needs.
    EXPECT_EQ("k22", Key(VK_RIGHT));

    // The same kind again does not read the changed file.
    file.Write(KeyMapLines(23, "changed"));
    window.LoadKeyMap(KEYMAP_CUSTOM);
    EXPECT_EQ("\x1bOP!", Key(VK_F1));
    // Going to another map and back is what makes the file be read anew.
    window.LoadKeyMap(KEYMAP_XTERM);
    window.LoadKeyMap(KEYMAP_CUSTOM);
    EXPECT_EQ("changed", Key(VK_F1));
}

TEST_F(KeyInputTest, UnreadableCustomMapFallsBackToVt100)
{
    struct
    {
        const char* name;
        std::string bytes;   // empty: no file
    } cases[] = {
        {"no file", ""},
        {"22 lines", KeyMapLines(22, "mine")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so no file of the case before is left.
        AppFolderKeyMap file;
        if (!c.bytes.empty())
            file.Write(c.bytes);
        // Loading another map first makes the custom one a real change, and lets the checks below
        // tell VT100 from what was loaded before.
        window.LoadKeyMap(KEYMAP_XTERM);
        // Has to watch before the map is loaded, as LoadKeyMap does not return while its message
        // box is open.
        CBoxWatcher box(L" Vexaro");
        window.LoadKeyMap(KEYMAP_CUSTOM);
        EXPECT_EQ(0, lstrcmpW(L"Reading CUSTOM KeyMap data file failed! Default 'VT100 KeyMap' "
                              L"will be used.",
                              box.Stop()));
        EXPECT_EQ(KEYMAP_VT100, window.m_nKeyMapKind);
        // Under the XTERM map F1 would send ESC [ 11 ~ and Home ESC O H, so these bytes show that
        // the VT100 map is really in use and not just named.
        EXPECT_EQ("\x1bOP", Key(VK_F1));
        EXPECT_EQ("", Key(VK_HOME));
        EXPECT_EQ("\x1b[A", Key(VK_UP));
    }
}

TEST_F(KeyInputTest, InputMethodTextIsTakenWhole)
{
    window.m_options.codePage = 932;
    window.m_bAutoLoginPending = TRUE;
    // Without a result the composition goes on to the window.
    EXPECT_EQ("", Post(WM_IME_COMPOSITION, 0x3042, GCS_COMPSTR));
    EXPECT_TRUE(Reached(WM_IME_COMPOSITION));
    // With one it is consumed, also when the context holds no text.
    EXPECT_EQ("", Post(WM_IME_COMPOSITION, 0, GCS_RESULTSTR));
    EXPECT_FALSE(Reached(WM_IME_COMPOSITION));
    // A result without text is no typing, so the automatic login stays pending.
    EXPECT_TRUE(window.m_bAutoLoginPending);

    // The input method completes a composition: its result goes out once,
    // in the code page, and no character message repeats it.
    g_sent.clear();
    HIMC imc = ImmGetContext(window);
    ASSERT_TRUE(imc);
    const WCHAR text[] = {0x65E5, 0x672C, L'a'};
    // Two Japanese characters and an 'a', to have double-byte and single-byte output in one
    // result.
    EXPECT_TRUE(ImmSetCompositionStringW(imc, SCS_SETSTR, (LPVOID)text, sizeof text, NULL, 0));
    EXPECT_TRUE(ImmNotifyIME(imc, NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
    ImmReleaseContext(window, imc);
    PumpWalking([] { return false; }, 200);
    // The literal is split before "a" because 'a' is a hexadecimal digit and would be read as part
    // of the \x7b.
    EXPECT_EQ("\x93\xfa\x96\x7b" "a", g_sent);
    EXPECT_FALSE(window.m_bAutoLoginPending);
}

TEST_F(KeyInputTest, TurnedScreenRestoresFullScreen)
{
    // The bar also supplies the second window needed for the "other window" case.
    window.CreateMenuBar(0, IDR_SESSION_TOOLBAR);
    window.SetFullScreen(TRUE);
    ASSERT_TRUE(window.IsFullScreen());
    struct
    {
        const char* name;
        HWND hwnd;
        WPARAM value;
        BOOL restored;
    } cases[] = {
        {"other value", window, 0x3001, FALSE},
        {"other window", window.m_pCommandBar->m_hWnd, 0x3002, FALSE},
        {"layout reset", window, 0x3002, TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Moves the window out of its full-screen place before each case. IsFullScreen goes by
        // where the window is, not by what was last asked for.
        window.MoveWindow(0, 26, 200, 200, FALSE);
        ASSERT_FALSE(window.IsFullScreen());
        MSG msg = {c.hwnd, WM_SETTINGCHANGE, c.value, 0};
        // Called directly with a message made here, so the target window and the value can be
        // chosen freely. Both have to match before the full screen comes back.
        window.PreTranslateMessage(&msg);
        EXPECT_EQ(c.restored, window.IsFullScreen());
    }
}

} // namespace
