// The setup on an X screen of 240 x 320: the library's version question as
// the user sees it, and the program installed by the stand-in, run from
// its installation folder with the settings and files the setup left.
#include "platform/win32.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include "gtest_wrap.h"
#include "ui_test.h"
#include "SetupTestSupport.h"
#include "MainWindowProgram.h"
#include "MainWindowTestSupport.h"
#include "TelnetPeer.h"
#include "platform/installer/ce_setup.h"
#include "resources/resource.h"
#include "terminal/Terminal.h"

namespace {

const WCHAR kVersionCaption[] = L" Setup / Pocket PC 2003 SE";

// Finds the question on its own thread, leaves it on the screen in the
// png and then presses OK.
struct QuestionShot
{
    static DWORD WINAPI Watch(LPVOID self)
    {
        QuestionShot* q = (QuestionShot*)self;
        for (int i = 0; i < 200 && !q->box; i++) {
            HWND box = FindWindowW(L"#32770", kVersionCaption);
            if (box && IsWindowVisible(box))
                q->box = box;
            else
                Sleep(50);
        }
        if (!q->box)
            return 0;
        Sleep(1000);
        GetWindowRect(q->box, &q->rect);
        q->shot = TakeScreenshot(SETUP_QUESTION_SCREENSHOT);
        PostMessageW(q->box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return 0;
    }

    HWND box = NULL;
    RECT rect = {};
    BOOL shot = FALSE;
};

TEST(SetupOnScreen, VersionQuestionShowsUntilAnswered)
{
    std::u16string path = Wide(WindowsPathOf(PackagePath("pelmora.dll")));
    HMODULE library = LoadLibraryW((LPCWSTR)path.c_str());
    ASSERT_TRUE(library != NULL);
    pfnINSTALL_INIT init = (pfnINSTALL_INIT)GetProcAddress(library, INSTALL_INIT_NAME);
    ASSERT_TRUE(init != NULL);
    QuestionShot question;
    HANDLE watcher = CreateThread(NULL, 0, QuestionShot::Watch, &question, 0, NULL);
    EXPECT_EQ(init(NULL, TRUE, FALSE, L"C:\\Program Files\\Vexaro"), codeINSTALL_INIT_CONTINUE);
    WaitForSingleObject(watcher, 30000);
    CloseHandle(watcher);
    FreeLibrary(library);
    ASSERT_TRUE(question.box != NULL);
    EXPECT_TRUE(question.shot);
    // Wine's own box keeps its size whatever the screen: say how it fits.
    printf("version question at %d,%d-%d,%d on a %dx%d screen\n", (int)question.rect.left,
           (int)question.rect.top, (int)question.rect.right, (int)question.rect.bottom,
           GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

class SetupProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DeleteProgramKey();
        m_root = MakeHostTempDir("vexaro-setup-program");
        ASSERT_FALSE(m_root.empty());
        m_folder = m_root + "/Program Files/Vexaro";
        ASSERT_EQ(RunHostCommand("mkdir -p " + ShellQuote(m_folder)), 0);
        std::string log;
        ASSERT_EQ(RunSetupHost({"install", WindowsPathOf(m_folder)}, &log), 0) << log;
    }

    void TearDown() override
    {
        DeleteProgramKey();
        RemoveHostTree(m_root);
    }

    std::string m_root;
    std::string m_folder;
};

// The main window on the test's thread reads the installed key.
TEST_F(SetupProgram, MainWindowStartsWithTheInstalledDefaults)
{
    CTestMainWindow window;
    ASSERT_TRUE(window.Open());
    EXPECT_TRUE(GetMenuState(window.OptionsPopup(), ID_OPTIONS_CONN_MANAGER, MF_BYCOMMAND) &
                MF_CHECKED);
    ASSERT_TRUE(window.m_pTerminal != NULL);
    EXPECT_EQ(window.m_pTerminal->m_options.textColor, 0xFFFFFFu);
    EXPECT_EQ(window.m_pTerminal->m_options.backgroundColor, 0x400000u);
    EXPECT_EQ(window.m_pTerminal->m_cxCell, 6);
    EXPECT_EQ(window.m_pTerminal->m_cyCell, 10);
    window.Close();
}

// The colours of the work area in the png (between the two 26-pixel
// bars), one "count: ... #RRGGBB ..." line each.
std::string WorkAreaColours(const char* png)
{
    std::string histogram;
    RunHostCommand(std::string("convert ") + png +
                       " -crop 240x268+0+26 +repage -format %c histogram:info:-",
                   &histogram);
    return histogram;
}

long ColourCount(const std::string& histogram, const char* colour)
{
    size_t at = histogram.find(colour);
    if (at == std::string::npos)
        return 0;
    size_t line = histogram.rfind('\n', at);
    line = line == std::string::npos ? 0 : line + 1;
    return atol(histogram.c_str() + line);
}

// The installed program, from its folder: the custom map comes from the
// installed "keymap.txt" without the failure box, and the terminal is
// white on dark blue in cells of 6 x 10, 40 columns on this screen.
TEST_F(SetupProgram, InstalledProgramRunsASessionWithTheCustomKeyMap)
{
    CTelnetPeer peer;
    std::string error;
    ASSERT_TRUE(peer.Start("telnetd", &error)) << error;
    std::string session = WindowsPathOf(m_root + "/custom.Vexaro");
    WriteLoginSessionFile((LPCWSTR)Wide(session).c_str(), peer.port, KEYMAP_CUSTOM);
    std::string program = WindowsPathOf(m_folder + "/vexaro.exe.so");
    std::string line = "\"" + program + "\" " + session;
    std::u16string wideProgram = Wide(program), wideLine = Wide(line);
    CBoxWatcher failureBox(L" Vexaro");
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(CreateProcessW((LPCWSTR)wideProgram.c_str(), (WCHAR*)&wideLine[0], NULL, NULL,
                               FALSE, 0, NULL, L"C:\\", &si, &pi));
    std::string record;
    EXPECT_TRUE(peer.ReadPeerFile("login-record.txt", &record));
    int rows = (GetSystemMetrics(SM_CYSCREEN) - 2 * 26) / 10;
    EXPECT_EQ(record, "vxuser|p ss|vt100|" + std::to_string(rows) + " 40\n");
    PumpFor(2000);
    EXPECT_TRUE(TakeScreenshot(SETUP_PROGRAM_SCREENSHOT));
    EXPECT_TRUE(failureBox.Stop().IsEmpty());
    // The terminal draws through its 8-bit halftone table, whose nearest
    // entry to the dark blue 000040 is 00002C; white is in it as it is.
    std::string colours = WorkAreaColours(SETUP_PROGRAM_SCREENSHOT);
    EXPECT_GT(ColourCount(colours, "#00002C"), 240L * 268 * 9 / 10) << colours;
    EXPECT_GT(ColourCount(colours, "#FFFFFF"), 200L) << colours;

    HWND window = NULL;
    CountMainWindows(&window);
    if (window)
        PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, kProgramExitMs) != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    peer.Stop();
}

}  // namespace
