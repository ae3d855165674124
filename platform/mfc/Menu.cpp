/*
 * Implements the menu wrapper on the shared handle templates. A wrapper must be empty before it
 * creates, loads or attaches a menu, while FromHandle gives a temporary that leaves its menu alone
 * when deleted.
 */
#include "platform/win32.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/Handles.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/Wnd.h"

CMenu* CMenu::FromHandle(HMENU hMenu)
{
    return AfxTempFromHandle<CMenu, CMenu, HMENU, &CMenu::m_hMenu>(hMenu);
}

HMENU CMenu::GetSafeHmenu() const { return AfxSafeHandle(this, &CMenu::m_hMenu); }

BOOL CMenu::Attach(HMENU hMenu) { return AfxAttachHandle(m_hMenu, hMenu); }

HMENU CMenu::Detach() { return AfxDetachHandle(m_hMenu); }

BOOL CMenu::CreateMenu() { return AfxAdoptHandle(m_hMenu, ::CreateMenu(), ::DestroyMenu); }

BOOL CMenu::CreatePopupMenu() { return AfxAdoptHandle(m_hMenu, ::CreatePopupMenu(), ::DestroyMenu); }

BOOL CMenu::LoadMenu(UINT nIDResource)
{
    HMENU hMenu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
    // When a menu is already held, the newly loaded one is destroyed and the result is FALSE.
    return AfxAdoptHandle(m_hMenu, hMenu, ::DestroyMenu);
}

BOOL CMenu::DestroyMenu()
{
    // Detach empties the member first, so the destructor cannot destroy the menu twice.
    return m_hMenu && ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    // With a NULL buffer the call returns just the length.
    int n = ::GetMenuStringW(m_hMenu, nIDItem, NULL, 0, nFlags);
    LPWSTR p = n > 0 ? rString.GetBuffer(n) : NULL;
    // Reached for a missing item, an item without text and a failed allocation alike.
    if (!p) {
        rString.Empty();
        return 0;
    }
    ::GetMenuStringW(m_hMenu, nIDItem, p, n + 1, nFlags);
    rString.ReleaseBuffer();
    return rString.GetLength();
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd->GetSafeHwnd(), lpRect);
}
