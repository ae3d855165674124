// The macro menu and the session menu end to end: a Telnet session file
// against inetutils telnetd, the menus opened from the command bar's Menu
// button (and the hardware button) and their items clicked with xdotool;
// what the shell receives, in raw mode, is read back byte by byte.
#include "platform/win32.h"
#include <functional>
#include <string>
#include <vector>
#include "file_bytes.h"
#include "gtest_wrap.h"
#include "menu_chooser.h"
#include "ui_test.h"
#include "MainWindowTestSupport.h"
#include "TelnetPeer.h"
#include "app/FileRoutines.h"
#include "resources/resource.h"
#include "terminal/Terminal.h"
#include "test_id.h"

namespace {

// Drives a real window against a Telnet server and checks, byte for byte, what a chosen menu item
// makes the shell receive. SetUp logs in and waits for the prompt; the macro and history tests
// then write macro.txt or the history value while the window is already open. Record puts the
// remote terminal in raw mode, runs the given action and reads back a hex dump of what came. The
// action picks items with Choose and, where a macro may send nothing, ends with SendMarker. The
// waits keep messages flowing through Pump, as the window runs on the test's own thread.
class MacroMenuTelnetdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMainWindowRegistry();
        // A history value left by an earlier run would add entries to the macro menu, so it goes
        // before the window opens.
        DeleteRegistryValue(HKEY_CURRENT_USER, kProgramKey, L"EasyCommands");
        std::string error;
        ASSERT_TRUE(peer.Start("telnetd", &error)) << error;
        // The process id keeps the session file's name apart from that of another run.
        wsprintfW(path, L"Z:\\tmp\\vexaro-macro-%u.Vexaro", TestProcessId());
        WriteLoginSessionFile(path, peer.port);
        // The returned pointer marks where the file name belongs in macroPath, behind the folder.
        WCHAR* end = GetAppFolder(macroPath);
        ASSERT_TRUE(end);
        lstrcpyW(end, L"macro.txt");
        DeleteFileW(macroPath);
        ASSERT_TRUE(window.Open());
        window.OpenSessionFile(path);
        std::string text;
        ASSERT_TRUE(peer.ReadPeerFile("login-record.txt", &text));
        // Record types a shell command at this prompt, so no test may begin before it shows.
        ASSERT_TRUE(Shows("\n$")) << Screen();
        PumpFor(500);
    }

    // The window closes first, while the server it talks to is still running; the files and the
    // history value go after it, so the next test starts without them.
    void TearDown() override
    {
        window.Close();
        peer.Stop();
        DeleteFileW(path);
        DeleteFileW(macroPath);
        DeleteRegistryValue(HKEY_CURRENT_USER, kProgramKey, L"EasyCommands");
        ResetMainWindowRegistry();
    }

    std::string Screen() { return ScreenText(window.m_pTerminal); }

    // The window sees each message first, as in a program's main loop; dispatching one it has
    // already handled would handle it twice.
    void Pump(MSG& msg)
    {
        if (!window.PreTranslateMessage(&msg))
            DispatchPlain(msg);
    }

    // Waits up to 10 seconds and looks at the whole screen text again as messages are handled, so
    // the text may also have been there before the call.
    bool Shows(const char* text)
    {
        return PumpDispatching([&] { return Screen().find(text) != std::string::npos; }, 10000,
                               [&](MSG& msg) { Pump(msg); });
    }

    // The next bytes the shell receives after action(), as od prints them
    // (" 6c 73 0d\n"); the terminal is raw, so nothing is translated.
    std::string Record(int count, std::function<void()> action)
    {
        char command[256];
        recordings++;
        // The typed command holds "rea%sy1" and printf puts the "d" in, so only the output reads
        // "ready1" and the echoed command line cannot be taken for it. head ends after exactly
        // count bytes: with too few it keeps waiting, and any beyond go to the shell. The dump
        // lands in the folder of HISTFILE.
        wsprintfA(command,
                  "stty raw -echo; printf 'rea%%sy%d\\n' d; head -c %d | od -An -tx1 > "
                  "\"${HISTFILE%%/*}/keys%d.txt\"; stty sane\r",
                  recordings, count, recordings);
        window.m_pfnSend(&window, command, lstrlenA(command));
        char ready[16];
        wsprintfA(ready, "\nready%d", recordings);
        EXPECT_TRUE(Shows(ready)) << Screen();
        // The ready text is printed after "stty raw", so from here a CR arrives as 0d and is not
        // turned into LF.
        action();
        char name[32];
        wsprintfA(name, "keys%d.txt", recordings);
        std::string text;
        EXPECT_TRUE(peer.ReadPeerFile(name, &text, "\n", 10000)) << text;
        return text;
    }

    // The Menu button, then the labels; TRUE once all were clicked.
    bool Choose(const std::vector<std::string>& labels, std::vector<std::string>* menus = NULL,
                const char* screenshot = NULL)
    {
        // Stays empty when no screenshot is asked for. The screen size in the name keeps pictures
        // from different screens apart.
        char picture[MAX_PATH] = "";
        if (screenshot)
            wsprintfA(picture, "%s/%s-%dx%d.png", VEXARO_SCREENSHOT_DIR, screenshot,
                      GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        return window.ChooseFromSessionMenu(labels, menus, picture);
    }

    // Ends a recording whose macro may send nothing, which would leave head waiting. As the last
    // byte it also proves the macro sent no more than expected: an extra byte would take the place
    // of 51 in the dump.
    void SendMarker() { window.m_pfnSend(&window, "Q", 1); }

    CTelnetPeer peer;
    CTestMainWindow window;
    WCHAR path[MAX_PATH];
    WCHAR macroPath[MAX_PATH];
    // Numbers the ready text and the dump file, so one recording never matches what an earlier one
    // left on the screen or on disk.
    int recordings = 0;
};

// One macro file, the path of labels to click in it, and the dump expected.
struct MacroCase
{
    const char* name;
    std::string file;
    std::vector<std::string> labels;   // after "Macro"
    int count;                          // bytes recorded, the marker "Q" last
    std::string bytes;
};

// The file is rewritten for each row while the same window stays open, so the rows pass only if
// the menu takes the file's current contents.
TEST_F(MacroMenuTelnetdTest, ChosenMacrosReachTheShellAsTheirBytes)
{
    const std::string tools = "ls;ls -l\\r\r\n\r\n{\r\nTools\r\ntop;top\\r\r\n}\r\n";
    // Each count is the macro's bytes plus the marker: "ls -l" and CR are 6, so 7. A 0xFF is the
    // Telnet command byte and travels doubled, yet the shell must get one. Clicking a greyed item
    // leaves the menu open, so those rows add "{Escape}" entries to close it.
    const MacroCase cases[] = {
        {"a macro of the root", tools, {"ls"}, 7, " 6c 73 20 2d 6c 0d 51\n"},
        {"a macro of a sub-menu", tools, {"Tools", "top"}, 5, " 74 6f 70 0d 51\n"},
        {"an escape sequence", "up;\\x1B[A\r\n", {"up"}, 4, " 1b 5b 41 51\n"},
        {"a cut escape sends nothing for it", "z;z\\x0\r\n", {"z"}, 2, " 7a 51\n"},
        {"two backslashes are dropped", "ab;a\\\\b\r\n", {"ab"}, 3, " 61 62 51\n"},
        {"0xFF arrives once", "ff;\\xFF\r\n", {"ff"}, 2, " ff 51\n"},
        {"a line without ';' sends itself", "echo hi\r\n", {"echo hi"}, 8,
         " 65 63 68 6f 20 68 69 51\n"},
        {"a greyed None sends nothing", "{\r\nS\r\n}\r\n", {"S", "None", "{Escape}", "{Escape}"},
         1, " 51\n"},
        {"No Macro Defined! sends nothing", "", {"No Macro Defined!", "{Escape}"}, 1, " 51\n"},
    };
    for (const MacroCase& c : cases) {
        ASSERT_TRUE(WriteFileBytes(macroPath, c.file));
        std::vector<std::string> labels = {"Macro"};
        labels.insert(labels.end(), c.labels.begin(), c.labels.end());
        EXPECT_EQ(c.bytes, Record(c.count, [&] {
                      EXPECT_TRUE(Choose(labels, NULL, c.labels.size() == 2 && c.labels[0] == "Tools"
                                                           ? "vexaro-macro-menu" : NULL))
                          << c.name;
                      SendMarker();
                  })) << c.name;
    }
}

TEST_F(MacroMenuTelnetdTest, HistoryEntriesAreListedAndSentAsTyped)
{
    ASSERT_TRUE(WriteFileBytes(macroPath, "m;x\r\n"));
    // Each entry ends with a real CR, while "\\t" is a backslash and a "t" as the user typed them.
    const WCHAR history[] = L"cd d; ls\\t\rcmd1\r";
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, NULL, 0,
                                             KEY_SET_VALUE, NULL, &key, NULL));
    // The size in bytes includes the terminating zero, which a REG_SZ value needs.
    RegSetValueExW(key, L"EasyCommands", 0, REG_SZ, (const BYTE*)history, sizeof history);
    RegCloseKey(key);
    std::vector<std::string> menus;
    // The backslash and "t" arrive as 5c 74, not as a tab: history is sent without escapes. That
    // makes 11 bytes with the CR, and 12 with the marker.
    EXPECT_EQ(" 63 64 20 64 3b 20 6c 73 5c 74 0d 51\n", Record(12, [&] {
                  EXPECT_TRUE(Choose({"Macro", "cd d; ls\\t\\r"}, &menus));
                  SendMarker();
              }));
    // The session menu comes first and the macro menu second.
    ASSERT_EQ(2u, menus.size());
    EXPECT_EQ("m|-|cd d; ls\\t\\r|cmd1\\r|", menus[1]);
}

TEST_F(MacroMenuTelnetdTest, TheHardwareButtonOpensTheMacroMenu)
{
    ASSERT_TRUE(WriteFileBytes(macroPath, "hw;hw\\r\r\n"));
    window.m_options.hwButtonKey = 0xC1;
    EXPECT_EQ(" 68 77 0d 51\n", Record(4, [&] {
                  // The chooser must exist before the key message is posted, since the open menu
                  // runs its own message loop.
                  CMenuChooser chooser(NULL, {"hw"});
                  // Posted rather than sent, so that it passes through Pump and
                  // PreTranslateMessage. The lParam is that of a released key: repeat count 1,
                  // with the previous-state and transition bits set.
                  PostMessageW(window.m_hWnd, WM_KEYUP, 0xC1, 0xC0000001);
                  EXPECT_TRUE(PumpDispatching([&] { return chooser.Done(0); }, 15000,
                                              [&](MSG& msg) { Pump(msg); }));
                  SendMarker();
              }));
}

TEST_F(MacroMenuTelnetdTest, TheSessionMenuShowsTheSessionAndClearsAndResets)
{
    CTerminal* t = window.m_pTerminal;
    std::vector<std::string> menus;
    ASSERT_TRUE(Choose({"Clear Screen"}, &menus, "vexaro-session-menu"));
    // Clear Screen is in the session menu itself, so no second menu opens.
    ASSERT_EQ(1u, menus.size());
    // 80 columns of 6 pixels on a screen 480 pixels wide.
    if (GetSystemMetrics(SM_CXSCREEN) >= 480)
        EXPECT_EQ(80, t->m_nColumns);
    // Greyed on a screen that already has 80 x 25 cells, with its size.
    std::string virtualScreen = "Enable Virtual Screen|";
    if (t->m_nColumns >= 80 && t->m_nRows >= 25) {
        char size[64];
        wsprintfA(size, "~Enable Virtual Screen|~(Cur. %d x %d)|", t->m_nColumns, t->m_nRows);
        virtualScreen = size;
    }
    EXPECT_EQ("~Telnet|-|Macro|Session Capture / Start|File Transfer|-|" + virtualScreen +
                  "-|Full Screen|No Power Save|-|Clear Screen|Reset Terminal|",
              menus[0]);
    // The cleared screen lies below what went into the scroll-back.
    std::string screen = Screen();
    // Steps past one LF for each scroll-back line, to the first character of the visible screen:
    // with m_nScreenTop 2, "a\nb\nc" gives 4, the "c".
    size_t top = 0;
    for (int i = 0; i < t->m_nScreenTop && top != std::string::npos; i++)
        top = screen.find('\n', top) + 1;
    // No prompt may be left in view. This must come before the next Record, whose command brings
    // new text to the screen.
    EXPECT_EQ(std::string::npos, screen.find('$', top)) << screen;
    // No marker here: the reset itself sends the single CR that ends the recording.
    EXPECT_EQ(" 0d\n", Record(1, [&] { EXPECT_TRUE(Choose({"Reset Terminal"})); }));
    EXPECT_NE(std::string::npos, Screen().find(">>> Terminal Initialized...")) << Screen();
    // A screen narrower than 80 columns takes the virtual screen from here.
    if (t->m_nColumns < 80) {
        EXPECT_TRUE(Choose({"Enable Virtual Screen"}));
        EXPECT_TRUE(PumpUntil([&] { return t->m_nColumns >= 80; }, 5000)) << t->m_nColumns;
        EXPECT_TRUE(window.m_options.virtualScreen);
    }
}

} // namespace
