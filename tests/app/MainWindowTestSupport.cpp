/*
 * Gives main-window tests a known starting state and ways to act on the window and see the result.
 * Session files and registry values are set up first, then CTestMainWindow opens the real window
 * on the test's own thread, so that thread has to pump messages for anything to happen.
 * CBoxWatcher answers a message box from a second thread, as the box holds up the first.
 * ScreenText turns the terminal's lines into text, which Shows polls until the wanted words
 * appear.
 */
#include "platform/win32.h"
#include <string>
#include "MainWindowTestSupport.h"
#include "ui_test.h"
#include "menu_chooser.h"
#include "app/MenuBar.h"
#include "platform/shell/Power.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"
#include "sessions/SessionFile.h"
#include "gtest_wrap.h"
#include "terminal/Terminal.h"

const WCHAR kProgramKey[] = L"Software\\Brimel Networks\\Vexaro";
const WCHAR kBacklightKey[] = L"ControlPanel\\Backlight";
const WCHAR kPowerKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Power";
const WCHAR kPowerStandInKey[] = POWER_STANDIN_KEY;

namespace {

// EXPECT records a failure and carries on, so the path comes back either way. ASSERT would not
// compile in a function that returns a value.
CString WriteTelnetSession(LPCWSTR path, const TELNET_SESSION_SETTINGS& s)
{
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_EQ(SESSION_WRITE_OK, WriteSessionFile(file, &s));
    CloseHandle(file);
    return path;
}

}  // namespace

CString WriteLoginSessionFile(LPCWSTR path, WORD port, BYTE keyMap)
{
    TELNET_SESSION_SETTINGS s;
    // The built-in values go in first; called later, this would undo the assignments below.
    SetBuiltInSessionSettings(&s);
    char host[] = "127.0.0.1", loginPrompt[] = "login:", user[] = "vxuser",
         passwordPrompt[] = "password:", password[] = "p ss";
    s.host = host;
    s.port = port;
    s.common.keyMap = keyMap;
    s.common.loginPrompt = loginPrompt;
    s.common.userId = user;
    s.common.passwordPrompt = passwordPrompt;
    s.common.password = password;
    return WriteTelnetSession(path, s);
}

CString WritePlainSessionFile(LPCWSTR path, WORD port, BOOL virtualScreen)
{
    TELNET_SESSION_SETTINGS s;
    SetBuiltInSessionSettings(&s);
    char host[] = "127.0.0.1";
    s.host = host;
    s.port = port;
    s.common.virtualScreen = virtualScreen;
    return WriteTelnetSession(path, s);
}

void SetRegistryDword(HKEY root, LPCWSTR key, LPCWSTR name, DWORD value)
{
    HKEY k;
    // Creates missing keys along the path. A failure is silent, so a test notices it only through
    // the setting having no effect.
    if (RegCreateKeyExW(root, key, 0, NULL, 0, KEY_SET_VALUE, NULL, &k, NULL) != ERROR_SUCCESS)
        return;
    RegSetValueExW(k, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
    RegCloseKey(k);
}

BOOL GetRegistryDword(HKEY root, LPCWSTR key, LPCWSTR name, DWORD* value)
{
    DWORD type = 0, size = sizeof *value;
    // The size alone proves nothing: the string "1" with its terminator is also 4 bytes, hence the
    // type check. On FALSE, value may already have been overwritten.
    return RegGetValueW(root, key, name, RRF_RT_ANY, &type, value, &size) == ERROR_SUCCESS &&
           type == REG_DWORD && size == sizeof *value;
}

void DeleteRegistryValue(HKEY root, LPCWSTR key, LPCWSTR name)
{
    HKEY k;
    if (RegOpenKeyExW(root, key, 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(k, name);
    RegCloseKey(k);
}

void ResetMainWindowRegistry()
{
    RegDeleteTreeW(HKEY_CURRENT_USER, kProgramKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, kBacklightKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, kPowerStandInKey);
    // This key belongs to the system, so just the two values go and the rest of it stays.
    DeleteRegistryValue(HKEY_LOCAL_MACHINE, kPowerKey, L"BattPowerOff");
    DeleteRegistryValue(HKEY_LOCAL_MACHINE, kPowerKey, L"ExtPowerOff");
}

// The caption is kept as a pointer and must outlive the watcher. The thread starts last, because
// Watch uses the event and the text buffer at once.
CBoxWatcher::CBoxWatcher(LPCWSTR caption, UINT answer, std::function<void(HWND)> seen)
    : m_caption(caption), m_answer(answer), m_seen(seen), m_hStop(CreateEventW(NULL, TRUE, FALSE, NULL)),
      m_hThread(NULL)
{
    m_text[0] = 0;
    m_hThread = CreateThread(NULL, 0, Watch, this, 0, NULL);
}

CBoxWatcher::~CBoxWatcher()
{
    Stop();
    CloseHandle(m_hStop);
}

CString CBoxWatcher::Stop()
{
    // The cleared handle lets the destructor call Stop again after a test has; both calls return
    // the same text.
    if (m_hThread) {
        SetEvent(m_hStop);
        // Once the thread has ended nothing writes m_text, so it can be read without a lock.
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = NULL;
    }
    return CString(m_text);
}

// The box runs its own loop on the window's thread; this thread only
// reads it and posts the answer. One box per watcher.
DWORD WINAPI CBoxWatcher::Watch(LPVOID self)
{
    CBoxWatcher* w = static_cast<CBoxWatcher*>(self);
    // The wait is also the polling pause: a look every 50 ms, and an early end when Stop sets the
    // event.
    while (WaitForSingleObject(w->m_hStop, 50) == WAIT_TIMEOUT) {
        HWND box = FindWindowW(L"#32770", w->m_caption);
        if (!box || !IsWindowVisible(box))
            continue;
        GetDlgItemTextW(box, 0xFFFF, w->m_text, ARRAYSIZE(w->m_text));
        if (w->m_seen)
            w->m_seen(box);
        // Posted, not sent, so this thread does not wait for the box to close.
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(w->m_answer, BN_CLICKED), 0);
        break;
    }
    return 0;
}

BOOL CTestMainWindow::Open()
{
    if (!Create(IDD_MAIN))
        return FALSE;
    ShowWindow(SW_SHOW);
    SetForegroundWindow();
    PumpFor(300);
    return TRUE;
}

void CTestMainWindow::Close()
{
    if (m_hWnd)
        DestroyWindow();
    PumpFor(50);
}

HWND CTestMainWindow::MenuBar() const
{
    return SHFindMenuBar(m_hWnd);
}

bool CTestMainWindow::Shows(const char* text, DWORD timeoutMs)
{
    // A message that PreTranslateMessage has handled must not be dispatched as well. Rows are
    // joined with line ends, so text wrapped over two rows is not found as one piece.
    return PumpDispatching([&] { return ScreenText(m_pTerminal).find(text) != std::string::npos; },
                           timeoutMs, [&](MSG& msg) {
                               if (!PreTranslateMessage(&msg))
                                   DispatchPlain(msg);
                           });
}

bool CTestMainWindow::ChooseFromSessionMenu(const std::vector<std::string>& labels,
                                             std::vector<std::string>* menus,
                                             const std::string& screenshot)
{
    RECT button = {};
    HWND bar = MenuBar();
    if (!::SendMessageW(bar, TB_GETRECT, ID_SESSION_MENU, (LPARAM)&button))
        return false;
    // The toolbar gives the rectangle in its own client coordinates; the chooser gets it in screen
    // coordinates.
    MapWindowPoints(bar, NULL, (POINT*)&button, 2);
    CMenuChooser chooser(&button, labels, screenshot);
    bool done = PumpDispatching([&] { return chooser.Done(0); }, 40000, [&](MSG& msg) {
        if (!PreTranslateMessage(&msg))
            DispatchPlain(msg);
    });
    PumpFor(300);
    // Copied after a timeout too, so a failing test can still see the menus.
    if (menus)
        *menus = chooser.m_menus;
    return done;
}

CString CTestMainWindow::Title()
{
    WCHAR title[64];
    GetWindowText(title, 64);
    return title;
}

HMENU CTestMainWindow::OptionsPopup() const
{
    return GetMenuBarSubMenu(m_hWnd, 2, 0);
}

// Types into the window of that title as a user would. Enter is pressed
// apart, once the text has been handled: Wine may hand a later key-down
// over before the characters of earlier keys.
bool TypeText(const char* title, const char* text)
{
    char args[256];
    wsprintfA(args, "search --onlyvisible --name \"%s\" windowfocus --sync type --delay 30 \"%s\"",
              title, text);
    return RunHost("xdotool", args, true);
}

// The screen's rows without trailing blanks, one a line.
std::string ScreenText(CTerminal* t)
{
    std::string rows;
    // The lock is held over the whole loop so that the rows belong to one state of the screen.
    t->Lock();
    for (int i = 0; i < t->m_lines.count; i++) {
        const CTermLine* line = t->m_lines.data[i];
        std::string row = line ? std::string(line->chars, line->length) : std::string();
        // For "ab  " the last non-blank is at 1 and erasing starts at 2. In a blank row the search
        // gives npos, and npos + 1 wraps to 0, which clears the row.
        rows += row.erase(row.find_last_not_of(' ') + 1) + "\n";
    }
    t->Unlock();
    return rows;
}
