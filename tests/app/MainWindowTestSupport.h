// What the main-window tests share: registry set-up, a watcher that reads
// and answers the program's message boxes, and a main window made
// modeless for the test.
#pragma once
#include "platform/win32.h"
#include "app/VexaroDlg.h"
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

// Waits on its own thread for a message box with the caption, keeps its
// text and presses the button.
class CBoxWatcher {
public:
    explicit CBoxWatcher(LPCWSTR caption, UINT answer = IDOK);
    ~CBoxWatcher();
    // Stops looking; the text of the box seen, empty when none came.
    CString Stop();

private:
    static DWORD WINAPI Watch(LPVOID self);
    LPCWSTR m_caption;
    UINT m_answer;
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
};

// Clicks an item of a pop-up menu once it is on the screen, from a thread
// of its own: the window's thread is then inside the menu's loop.
class CMenuItemClicker {
public:
    CMenuItemClicker(HMENU menu, UINT id) : m_menu(menu), m_position(-1), m_clicked(FALSE)
    {
        for (int i = 0; i < GetMenuItemCount(menu); i++) {
            if (GetMenuItemID(menu, i) == id)
                m_position = i;
        }
        m_thread = CreateThread(NULL, 0, Run, this, 0, NULL);
    }

    BOOL Finish()
    {
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        return m_clicked;
    }

private:
    static DWORD WINAPI Run(LPVOID self)
    {
        CMenuItemClicker* c = static_cast<CMenuItemClicker*>(self);
        RECT item;
        for (int i = 0; i < 100 && !c->m_clicked; i++, Sleep(50)) {
            HWND popup = FindWindowW(L"#32768", NULL);
            if (popup && IsWindowVisible(popup) && GetMenuItemRect(NULL, c->m_menu, c->m_position, &item))
                c->m_clicked = ClickAt(CenterOf(item));
        }
        return 0;
    }

    HMENU m_menu;
    int m_position;
    BOOL m_clicked;
    HANDLE m_thread;
};
