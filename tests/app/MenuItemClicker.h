// The pointer on a menu item, for the main-window tests.
#pragma once
#include "platform/win32.h"
#include "ui_test.h"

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
