/*
 * Creates the shell's menu bar and fills it with buttons described by a toolbar resource. Create
 * must succeed before LoadToolBar, which refuses to work without a window. The resource supplies
 * the command ids and image size, while a bitmap resource of the same id supplies the pictures.
 */
#include "platform/win32.h"
#include <commctrl.h>
#include <cstring>
#include "platform/mfc/CommandBar.h"
#include "platform/mfc/WinApp.h"
#include "platform/shell/Shell.h"

// The toolbar resource (type 241): version 1, image width and height, the
// button count, then one id per button (0 for a separator).
static const LPCWSTR kToolBarType = MAKEINTRESOURCEW(241);

struct ToolBarResource {
    WORD width;
    WORD height;
    WORD count;
    const WORD* ids;
};

// The ids pointer leads into the resource itself, so it is neither freed nor written to.
static BOOL FindToolBar(HINSTANCE instance, UINT id, ToolBarResource* toolbar)
{
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(id), kToolBarType);
    HGLOBAL loaded = found ? LoadResource(instance, found) : NULL;
    const WORD* data = loaded ? (const WORD*)LockResource(loaded) : NULL;
    DWORD size = found ? SizeofResource(instance, found) : 0;
    // The four header words must be present before any of them is read.
    if (!data || size < 4 * sizeof(WORD) || data[0] != 1)
        return FALSE;
    toolbar->width = data[1];
    toolbar->height = data[2];
    toolbar->count = data[3];
    toolbar->ids = data + 4;
    // Checks that the ids really follow the header: 3 buttons need (4 + 3) * 2 = 14 bytes.
    return size >= (4 + (DWORD)toolbar->count) * sizeof(WORD);
}

BOOL CCommandBar::Create(CWnd* pParentWnd)
{
    SHMENUBARINFO info = {};
    info.cbSize = sizeof info;
    info.hwndParent = pParentWnd->GetSafeHwnd();
    info.dwFlags = SHCMBF_EMPTYBAR;
    info.hInstRes = AfxGetResourceHandle();
    // An object that already has a window is refused before the shell is asked for another.
    if (m_hWnd || !SHCreateMenuBar(&info))
        return FALSE;
    // Subclassed, so that the object lets go when the shell's routines
    // destroy the bar.
    if (!SubclassWindow(info.hwndMB)) {
        ::DestroyWindow(info.hwndMB);
        return FALSE;
    }
    return TRUE;
}

BOOL CCommandBar::LoadToolBar(UINT nIDResource)
{
    HINSTANCE instance = AfxGetResourceHandle();
    ToolBarResource toolbar;
    if (!m_hWnd || !FindToolBar(instance, nIDResource, &toolbar))
        return FALSE;
    // At least one element is allocated, even for a count of 0. The global operator new returns
    // NULL on failure, hence the test.
    TBBUTTON* buttons = new TBBUTTON[toolbar.count ? toolbar.count : 1];
    if (!buttons)
        return FALSE;
    int images = 0;
    for (int i = 0; i < toolbar.count; i++) {
        TBBUTTON& b = buttons[i];
        memset(&b, 0, sizeof b);
        b.idCommand = toolbar.ids[i];
        b.fsStyle = b.idCommand ? BTNS_BUTTON : BTNS_SEP;
        b.fsState = b.idCommand ? TBSTATE_ENABLED : 0;
        // Separators use up no picture: ids 10, 0, 11 give the two buttons images 0 and 1, and
        // images ends at 2.
        b.iBitmap = b.idCommand ? images++ : 0;
    }
    // The toolbar control needs the picture size before the bitmap is added.
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(toolbar.width, toolbar.height));
    TBADDBITMAP bitmap = { instance, nIDResource };
    BOOL loaded = ::FindResourceW(instance, MAKEINTRESOURCEW(nIDResource), (LPCWSTR)RT_BITMAP) &&
                  SendMessage(TB_ADDBITMAP, images, (LPARAM)&bitmap) != -1 &&
                  SendMessage(TB_ADDBUTTONSW, toolbar.count, (LPARAM)buttons);
    delete[] buttons;
    return loaded;
}

void CCommandBar::SetSizes(SIZE sizeButton, SIZE sizeImage)
{
    // The image size first: setting it resets the button size.
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(sizeImage.cx, sizeImage.cy));
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(sizeButton.cx, sizeButton.cy));
    Invalidate();
}

void CCommandBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    ::SendMessageW(m_hWnd, TB_GETITEMRECT, nIndex, (LPARAM)lpRect);
}
