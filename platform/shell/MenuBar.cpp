#include "platform/win32.h"
#include <cstddef>
#include "platform/shell/Screen.h"
#include "platform/shell/Shell.h"
#include "platform/shell/ShellInternal.h"

// A menu bar is an owned popup along the screen bottom holding a toolbar.
// It is never a child of its owner, so the owner's layout and scrolling
// never see it, and it never takes activation or the focus from the owner.
static const WCHAR kBarClass[] = L"VexaroShellMenuBar";

// The bar's own data lives in its window's extra bytes.
enum BarSlot { SLOT_TOOLBAR, SLOT_MENU, SLOT_SERIAL, SLOT_COUNT };

// Buttons of pop-up items get these ids: the base plus the item's position.
static const UINT kPopupIdBase = 0xE000;

// Opens a pop-up button's menu once the toolbar has finished the click.
static const UINT WM_OPEN_POPUP = WM_APP + 1;

static ATOM g_barAtom;
static LONG_PTR g_barSerial;

static LONG_PTR Slot(HWND bar, BarSlot slot)
{
    return GetWindowLongPtrW(bar, slot * sizeof(LONG_PTR));
}

static void SetSlot(HWND bar, BarSlot slot, LONG_PTR value)
{
    SetWindowLongPtrW(bar, slot * sizeof(LONG_PTR), value);
}

static HWND Toolbar(HWND bar) { return (HWND)Slot(bar, SLOT_TOOLBAR); }
static HMENU Menu(HWND bar) { return (HMENU)Slot(bar, SLOT_MENU); }

static BOOL IsMenuBar(HWND hwnd)
{
    return g_barAtom && (ATOM)GetClassLongPtrW(hwnd, GCW_ATOM) == g_barAtom;
}

static HMENU SubMenuOf(HWND bar, UINT id)
{
    HMENU menu = Menu(bar);
    if (!menu || id < kPopupIdBase)
        return NULL;
    return GetSubMenu(menu, (int)(id - kPopupIdBase));
}

// The pop-up opens upwards from the button, tracked for the owner so that
// the chosen command reaches the owner's own message handling.
static void OpenPopup(HWND bar, UINT id)
{
    HMENU popup = SubMenuOf(bar, id);
    HWND toolbar = Toolbar(bar);
    RECT button, barRect;
    if (!popup || !SendMessageW(toolbar, TB_GETRECT, id, (LPARAM)&button))
        return;
    MapWindowPoints(toolbar, NULL, (POINT*)&button, 2);
    GetWindowRect(bar, &barRect);
    SendMessageW(toolbar, TB_PRESSBUTTON, id, MAKELONG(TRUE, 0));
    TrackPopupMenuEx(popup, TPM_LEFTALIGN | TPM_BOTTOMALIGN, button.left, barRect.top,
                     GetWindow(bar, GW_OWNER), NULL);
    SendMessageW(toolbar, TB_PRESSBUTTON, id, MAKELONG(FALSE, 0));
}

// A plain button is a command of the owner: from a menu item it comes as a
// menu command does (no control), from a command-bar button as from its
// control.
static void PressButton(HWND bar, UINT id)
{
    if (SubMenuOf(bar, id)) {
        PostMessageW(bar, WM_OPEN_POPUP, id, 0);
        return;
    }
    LPARAM control = Menu(bar) ? 0 : (LPARAM)bar;
    PostMessageW(GetWindow(bar, GW_OWNER), WM_COMMAND, MAKEWPARAM(id, 0), control);
}

static LRESULT CALLBACK BarProc(HWND bar, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_SIZE:
        MoveWindow(Toolbar(bar), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_COMMAND:
        if (lParam && (HWND)lParam == Toolbar(bar)) {
            PressButton(bar, LOWORD(wParam));
            return 0;
        }
        break;
    case WM_OPEN_POPUP:
        OpenPopup(bar, (UINT)wParam);
        return 0;
    case SHCMBM_GETSUBMENU:
        return (LRESULT)SubMenuOf(bar, (UINT)lParam);
    case SHCMBM_GETMENU:
        return (LRESULT)Menu(bar);
    case WM_NCDESTROY:
        if (Menu(bar))
            DestroyMenu(Menu(bar));
        SetSlot(bar, SLOT_MENU, 0);
        break;
    }
    // The toolbar answers the button messages.
    if (msg >= WM_USER && msg < SHCMBM_GETSUBMENU && Toolbar(bar))
        return SendMessageW(Toolbar(bar), msg, wParam, lParam);
    return DefWindowProcW(bar, msg, wParam, lParam);
}

static BOOL RegisterBarClass()
{
    if (g_barAtom)
        return TRUE;
    INITCOMMONCONTROLSEX controls = { sizeof controls, ICC_BAR_CLASSES };
    InitCommonControlsEx(&controls);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = BarProc;
    wc.cbWndExtra = SLOT_COUNT * sizeof(LONG_PTR);
    wc.hInstance = GetModuleHandleW(NULL);
    wc.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = kBarClass;
    g_barAtom = RegisterClassW(&wc);
    return g_barAtom != 0;
}

// Takes over the menu: the bar destroys it when the bar goes.
static HWND CreateBar(HWND owner, HMENU menu)
{
    if (!RegisterBarClass()) {
        if (menu)
            DestroyMenu(menu);
        return NULL;
    }
    SIZE screen = GetScreenSize();
    int height = GetShellBarHeight();
    HINSTANCE instance = GetModuleHandleW(NULL);
    HWND bar = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kBarClass, NULL,
                               WS_POPUP | WS_CLIPCHILDREN, 0, screen.cy - height,
                               screen.cx, height, owner, NULL, instance, NULL);
    if (!bar) {
        if (menu)
            DestroyMenu(menu);
        return NULL;
    }
    SetSlot(bar, SLOT_MENU, (LONG_PTR)menu);
    SetSlot(bar, SLOT_SERIAL, ++g_barSerial);
    HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, NULL,
        WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | CCS_NORESIZE |
        CCS_NOPARENTALIGN | CCS_NODIVIDER,
        0, 0, screen.cx, height, bar, NULL, instance, NULL);
    if (!toolbar) {
        DestroyWindow(bar);
        return NULL;
    }
    SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SetSlot(bar, SLOT_TOOLBAR, (LONG_PTR)toolbar);
    return bar;
}

// One button per top-level item, in the menu's order, so that a button's
// index is its item's position.
static BOOL AddMenuButton(HWND toolbar, HMENU menu, int position)
{
    WCHAR text[64] = L"";
    MENUITEMINFOW item = { sizeof item };
    item.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    item.dwTypeData = text;
    item.cch = ARRAYSIZE(text);
    if (!GetMenuItemInfoW(menu, position, TRUE, &item))
        return FALSE;
    TBBUTTON button = {};
    if (item.fType & MFT_SEPARATOR) {
        button.fsStyle = BTNS_SEP;
    } else {
        button.iBitmap = I_IMAGENONE;
        button.idCommand = item.hSubMenu ? kPopupIdBase + position : item.wID;
        button.fsState = (item.fState & MFS_GRAYED) ? 0 : TBSTATE_ENABLED;
        button.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
        button.iString = (INT_PTR)text;
    }
    return (BOOL)SendMessageW(toolbar, TB_ADDBUTTONSW, 1, (LPARAM)&button);
}

static BOOL AddMenuButtons(HWND bar)
{
    HMENU menu = Menu(bar);
    int count = GetMenuItemCount(menu);
    // Text-only buttons: without this each keeps room for an image and four
    // items no longer fit a 240-pixel screen.
    SendMessageW(Toolbar(bar), TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
    for (int i = 0; i < count; i++) {
        if (!AddMenuButton(Toolbar(bar), menu, i))
            return FALSE;
    }
    return count >= 0;
}

BOOL WINAPI SHCreateMenuBar(SHMENUBARINFO* info)
{
    if (!info || info->cbSize < offsetof(SHMENUBARINFO, clrBk) ||
        !IsWindow(info->hwndParent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->hwndMB = NULL;
    HMENU menu = NULL;
    if (!(info->dwFlags & SHCMBF_EMPTYBAR)) {
        // Only bars made from a menu resource; the program builds no other.
        if (!(info->dwFlags & SHCMBF_HMENU)) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return FALSE;
        }
        menu = LoadMenuW(info->hInstRes, MAKEINTRESOURCEW(info->nToolBarId));
        if (!menu)
            return FALSE;
    }
    HWND bar = CreateBar(info->hwndParent, menu);
    if (!bar)
        return FALSE;
    if (menu && !AddMenuButtons(bar)) {
        DestroyWindow(bar);
        return FALSE;
    }
    StartShell();
    if (!(info->dwFlags & SHCMBF_HIDDEN))
        ShowWindow(bar, SW_SHOWNA);
    info->hwndMB = bar;
    return TRUE;
}

struct NewestBar {
    HWND owner;
    HWND bar;
    LONG_PTR serial;
};

static BOOL CALLBACK FindNewestBar(HWND hwnd, LPARAM context)
{
    NewestBar* newest = (NewestBar*)context;
    if (IsMenuBar(hwnd) && GetWindow(hwnd, GW_OWNER) == newest->owner &&
        Slot(hwnd, SLOT_SERIAL) > newest->serial) {
        newest->bar = hwnd;
        newest->serial = Slot(hwnd, SLOT_SERIAL);
    }
    return TRUE;
}

// The bars live on the thread that made them, which is the program's
// user-interface thread.
HWND WINAPI SHFindMenuBar(HWND owner)
{
    if (!owner)
        return NULL;
    NewestBar newest = { owner, NULL, 0 };
    EnumThreadWindows(GetCurrentThreadId(), FindNewestBar, (LPARAM)&newest);
    return newest.bar;
}

static BOOL CALLBACK PlaceBar(HWND hwnd, LPARAM)
{
    if (IsMenuBar(hwnd)) {
        SIZE screen = GetScreenSize();
        int height = GetShellBarHeight();
        SetWindowPos(hwnd, NULL, 0, screen.cy - height, screen.cx, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

void LayoutMenuBars()
{
    EnumThreadWindows(GetCurrentThreadId(), PlaceBar, 0);
}
