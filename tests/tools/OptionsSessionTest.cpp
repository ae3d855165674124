// What the Options dialog changes in the main window, against inetutils
// telnetd running our login script: the cell size the next session's shell
// sees as `stty size`, the finished session's text redrawn at once, a
// colour picked for the background as the window paints it, and a key
// remapped in the editor as the bytes a raw-mode shell reads.
#include "platform/win32.h"
#include <string>
#include "gtest_wrap.h"
#include "OptionsTestSupport.h"
#include "TelnetPeer.h"
#include "../app/MainWindowTestSupport.h"
#include "../terminal/RenderTestSupport.h"
#include "resources/resource.h"
#include "sessions/SessionFile.h"
#include "terminal/BackBuffer.h"
#include "terminal/Terminal.h"
#include "test_id.h"

namespace {

class OptionsSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetMainWindowRegistry();
        DeleteFileW(keyMap);
        std::string error;
        ASSERT_TRUE(peer.Start("telnetd", &error)) << error;
        wsprintfW(path, L"Z:\\tmp\\vexaro-options-%u.Vexaro", TestProcessId());
        ASSERT_TRUE(window.Open());
    }

    void TearDown() override
    {
        window.Close();
        peer.Stop();
        DeleteFileW(path);
        DeleteFileW(keyMap);
        ResetMainWindowRegistry();
    }

    void WriteSession(BYTE keyMapKind)
    {
        TELNET_SESSION_SETTINGS s;
        SetBuiltInSessionSettings(&s);
        char host[] = "127.0.0.1", loginPrompt[] = "login:", user[] = "vxuser",
             passwordPrompt[] = "password:", password[] = "pw";
        s.host = host;
        s.port = peer.port;
        s.common.keyMap = keyMapKind;
        s.common.loginPrompt = loginPrompt;
        s.common.userId = user;
        s.common.passwordPrompt = passwordPrompt;
        s.common.password = password;
        HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        EXPECT_EQ(SESSION_WRITE_OK, WriteSessionFile(file, &s));
        CloseHandle(file);
    }

    // Pumps the window's messages, keys through its own translation, until
    // done() holds.
    template <class Done>
    bool PumpWindow(Done done, DWORD ms = 10000)
    {
        return PumpDispatching(done, ms, [&](MSG& msg) {
            if (!window.PreTranslateMessage(&msg))
                DispatchPlain(msg);
        });
    }

    std::string Screen()
    {
        std::string rows;
        CTerminal* t = window.m_pTerminal;
        t->Lock();
        for (int i = 0; i < t->m_lines.count; i++) {
            const CTermLine* line = t->m_lines.data[i];
            rows += line ? std::string(line->chars, line->length) : std::string();
            rows += "\n";
        }
        t->Unlock();
        return rows;
    }

    bool Shows(const char* text)
    {
        return PumpWindow([&] { return Screen().find(text) != std::string::npos; });
    }

    // The session's login record once it holds the text, and its shell.
    void LogIn(const char* sizeText)
    {
        std::string record;
        window.OpenSessionFile(path);
        ASSERT_TRUE(peer.ReadPeerFile("login-record.txt", &record, sizeText)) << record;
        EXPECT_EQ(std::string("vxuser|pw|vt100|") + sizeText + "\n", record);
        ASSERT_TRUE(Shows("$ ")) << Screen();
    }

    // Options > Configure on the window, drive(dialog), then Save.
    void Configure(std::function<void(HWND)> drive)
    {
        ConfigureMainWindow(&window, drive, ID_DLG_SAVE);
        PumpFor(200);
    }

    CTestMainWindow window;
    CTelnetPeer peer;
    WCHAR path[MAX_PATH];
    CString keyMap = AppFolderFile(L"keymap.txt");
};

// Built-in font 2 has 8 x 16 cells: the next session's shell gets fewer
// rows and columns, and the text the last one left is redrawn at once.
TEST_F(OptionsSessionTest, TheFontDecidesTheNextSessionsSize)
{
    WriteSession(KEYMAP_VT100);
    ASSERT_NO_FATAL_FAILURE(LogIn("26 40"));
    const char exit[] = "echo bye; exit\r";
    window.m_pfnSend(&window, exit, lstrlenA(exit));
    ASSERT_TRUE(PumpWindow([&] { return !window.m_pTelnet; })) << Screen();
    ASSERT_TRUE(Shows("bye"));
    EXPECT_EQ(10, window.m_pTerminal->m_cyCell);
    EXPECT_TRUE(SaveScreen("terminal-font1-240x320.png"));

    Configure([](HWND dialog) {
        ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_FONT, "*Built-In Font / 2"));
    });
    EXPECT_EQ(2, window.m_options.fontNumber);
    EXPECT_EQ(16, window.m_pTerminal->m_cyCell);
    EXPECT_NE(std::string::npos, Screen().find("bye"));
    PumpFor(300);
    EXPECT_TRUE(SaveScreen("terminal-font2-240x320.png"));
    DWORD fontType = 0;
    EXPECT_TRUE(GetRegistryDword(HKEY_CURRENT_USER, kProgramKey, L"FontType", &fontType));
    EXPECT_EQ(0x2000Cu, fontType);

    ASSERT_NO_FATAL_FAILURE(LogIn("16 30"));
}

// The picked background as the window paints it: the entry of the
// terminal's colour table that GDI takes for it.
TEST_F(OptionsSessionTest, APickedBackgroundShowsInTheWindow)
{
    COLORREF picked = CLR_INVALID;
    Configure([&](HWND dialog) {
        picked = PickWithButton(dialog, IDC_OPT_BACK_COLOR, {70, 70});
    });
    ASSERT_EQ(picked, window.m_options.backgroundColor);
    DWORD stored = 0;
    EXPECT_TRUE(GetRegistryDword(HKEY_CURRENT_USER, kProgramKey, L"BackgroundColor", &stored));
    EXPECT_EQ(picked, stored);
    // The idle window shows its logo until a key map is loaded.
    window.LoadKeyMap(KEYMAP_VT100);
    window.Invalidate();
    window.UpdateWindow();
    PumpFor(300);
    const RGBQUAD& entry =
        window.m_pTerminal->m_pBackBuffer->m_colors[NearestTableIndex(
            window.m_pTerminal->m_pBackBuffer, picked)];
    HDC dc = GetDC(window.m_hWnd);
    COLORREF shown = GetPixel(dc, 3, 3);
    ReleaseDC(window.m_hWnd, dc);
    EXPECT_EQ(RGB(entry.rgbRed, entry.rgbGreen, entry.rgbBlue), shown);
}

// F5 given new bytes in the editor: a session with the custom map sends
// them, and the shell reads them raw.
TEST_F(OptionsSessionTest, AKeyRemappedInTheEditorReachesTheShell)
{
    Configure([](HWND dialog) {
        ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_KEYMAP_TYPE, "Custom KeyMap"));
        ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_KEY, "F5"));
        TypeInto(dialog, IDC_OPT_KEY_TEXT, L"zz\\x01");
    });
    WriteSession(KEYMAP_CUSTOM);
    CBoxWatcher shortFile(L" Vexaro");
    ASSERT_NO_FATAL_FAILURE(LogIn("26 40"));
    EXPECT_EQ("", Utf8(shortFile.Stop()));
    ASSERT_EQ(KEYMAP_CUSTOM, window.m_nKeyMapKind);
    const char command[] = "stty raw -echo; printf 'rea%sy\\n' d; "
                           "head -c 3 | od -An -tx1 > \"${HISTFILE%/*}/keys.txt\"; stty sane\r";
    window.m_pfnSend(&window, command, lstrlenA(command));
    ASSERT_TRUE(Shows("\nready")) << Screen();
    PostMessageW(window.m_hWnd, WM_KEYDOWN, VK_F5, 1);
    PumpWindow([] { return false; }, 500);
    std::string text;
    EXPECT_TRUE(peer.ReadPeerFile("keys.txt", &text, "\n")) << text;
    EXPECT_EQ(" 7a 7a 01\n", text);
}

} // namespace
