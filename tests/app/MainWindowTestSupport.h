// What the main-window tests share: registry set-up, a watcher that reads
// and answers the program's message boxes, and a main window made
// modeless for the test.
#pragma once
#include "platform/win32.h"
#include <functional>
#include <string>
#include <vector>
#include "app/VexaroDlg.h"
#include "MenuItemClicker.h"
#include "ui_test.h"

extern const WCHAR kProgramKey[];
extern const WCHAR kBacklightKey[];
extern const WCHAR kPowerKey[];
extern const WCHAR kPowerStandInKey[];

void SetRegistryDword(HKEY root, LPCWSTR key, LPCWSTR name, DWORD value);
// FALSE when the value is missing or no DWORD.
BOOL GetRegistryDword(HKEY root, LPCWSTR key, LPCWSTR name, DWORD* value);
void DeleteRegistryValue(HKEY root, LPCWSTR key, LPCWSTR name);
// The program's settings and every key the keep-awake code touches.
void ResetMainWindowRegistry();

// A Telnet session file for 127.0.0.1 at that port, with the login texts
// our telnetd login script asks for ("vxuser", "p ss") and that key map;
// the path, in the folder named as Z:\ sees it.
CString WriteLoginSessionFile(LPCWSTR path, WORD port, BYTE keyMap = 0);
// The same without any login texts: nothing is sent to the peer unasked.
CString WritePlainSessionFile(LPCWSTR path, WORD port, BOOL virtualScreen = FALSE);

// Waits on its own thread for a message box with the caption, keeps its
// text and presses the button; seen(box) runs on that thread just before.
class CBoxWatcher {
public:
    explicit CBoxWatcher(LPCWSTR caption, UINT answer = IDOK,
                         std::function<void(HWND)> seen = nullptr);
    ~CBoxWatcher();
    // Stops looking; the text of the box seen, empty when none came.
    CString Stop();

private:
    static DWORD WINAPI Watch(LPVOID self);
    LPCWSTR m_caption;
    UINT m_answer;
    std::function<void(HWND)> m_seen;
    HANDLE m_hStop;
    HANDLE m_hThread;
    WCHAR m_text[1024];
};

// The main window on the test's thread, created modeless.
class CTestMainWindow : public CVexaroDlg {
public:
    BOOL Open();
    void Close();
    HWND MenuBar() const;
    HMENU OptionsPopup() const;
    // Pumps this thread's messages through the window's own translation,
    // as its modal loop does, until the screen holds the text.
    bool Shows(const char* text, DWORD timeoutMs = 20000);
    CString Title();
    // The command bar's Menu button tapped, then each label clicked in turn
    // as CMenuChooser does, pumping as Shows does; true once all were. menus:
    // what each menu showed; screenshot: a host path for a picture taken
    // before the last click, or empty.
    bool ChooseFromSessionMenu(const std::vector<std::string>& labels,
                               std::vector<std::string>* menus = NULL,
                               const std::string& screenshot = "");
};

// Types into the window of that title as a user would (xdotool). Enter is
// pressed apart, once the text has been handled: Wine may hand a later
// key-down over before the characters of earlier keys.
bool TypeText(const char* title, const char* text);
// The screen's rows without trailing blanks, one a line.
std::string ScreenText(CTerminal* t);
