#include "platform/win32.h"
#include "app/MenuBar.h"
#include "platform/shell/Shell.h"

CMenuBar::CMenuBar(HWND owner)
    : m_hMenuBar(SHFindMenuBar(owner))
{
}

int CMenuBar::GetButtonCount()
{
    return (int)SendMessageW(m_hMenuBar, TB_BUTTONCOUNT, 0, 0);
}

BOOL CMenuBar::PressButton(UINT id, BOOL press)
{
    return (BOOL)SendMessageW(m_hMenuBar, TB_PRESSBUTTON, id, MAKELONG(press, 0));
}

BOOL CMenuBar::EnableButton(UINT id, BOOL enable)
{
    return (BOOL)SendMessageW(m_hMenuBar, TB_ENABLEBUTTON, id, MAKELONG(enable, 0));
}

BOOL CMenuBar::GetButton(int index, TBBUTTON* button)
{
    return (BOOL)SendMessageW(m_hMenuBar, TB_GETBUTTON, index, (LPARAM)button);
}

BOOL CMenuBar::DeleteButton(int index)
{
    // The indexes of the buttons behind it drop by one.
    return (BOOL)SendMessageW(m_hMenuBar, TB_DELETEBUTTON, index, 0);
}

void DestroyMenuBars(HWND owner)
{
    HWND bar;
    // A bar that will not go (another thread's) must not loop forever.
    while ((bar = SHFindMenuBar(owner)) != NULL) {
        if (!DestroyWindow(bar))
            break;
    }
}

static HMENU SubMenuOfButton(HWND bar, UINT id)
{
    return (HMENU)SendMessageW(bar, SHCMBM_GETSUBMENU, 0, id);
}

HMENU GetMenuBarSubMenu(HWND owner, int index, UINT id)
{
    HWND bar = SHFindMenuBar(owner);
    if (!bar)
        return NULL;
    HMENU popup = NULL;
    if (id != 0) {
        popup = SubMenuOfButton(bar, id);
    } else {
        TBBUTTON button = {};
        if (SendMessageW(bar, TB_GETBUTTON, index, (LPARAM)&button))
            popup = SubMenuOfButton(bar, button.idCommand);
    }
    if (popup)
        return popup;
    // This fallback uses index even when an id was given, so the two should name the same pop-up.
    HMENU menu = (HMENU)SendMessageW(bar, SHCMBM_GETMENU, 0, 0);
    return menu ? GetSubMenu(menu, index) : NULL;
}

BOOL CreateDialogMenuBar(HWND dialog, HINSTANCE resources, UINT menuId)
{
    DestroyMenuBars(dialog);
    SHMENUBARINFO mbi = { sizeof mbi };
    mbi.hwndParent = dialog;
    mbi.dwFlags = SHCMBF_HMENU;
    mbi.nToolBarId = menuId;
    mbi.hInstRes = resources;
    if (!SHCreateMenuBar(&mbi)) {
        SHShowOutOfMemory(dialog, 0);
        return FALSE;
    }
    SHDoneButton(dialog, SHDB_SHOWCANCEL);
    return TRUE;
}
