#include "platform/win32.h"
#include <cstdlib>
#include "platform/shell/Shell.h"
#include "platform/shell/ShellInternal.h"

// How long the pen must rest for a tap-and-hold.
static const DWORD kHoldMs = 600;

static HHOOK g_contextHook;

static BOOL MovedTooFar(POINT at, POINT down)
{
    return abs(at.x - down.x) > GetSystemMetrics(SM_CXDRAG) ||
           abs(at.y - down.y) > GetSystemMetrics(SM_CYDRAG);
}

// Runs everything but mouse input while waiting, so painting and timers go
// on; the mouse messages stay queued for the window.
static BOOL DispatchNonMouseMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, NULL, 0, WM_MOUSEFIRST - 1, PM_REMOVE) ||
           PeekMessageW(&msg, NULL, WM_MOUSELAST + 1, 0xFFFFFFFF, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage((int)msg.wParam);
            return FALSE;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return TRUE;
}

// TRUE when the button stays down, near where it went down, for the whole
// hold time. Button-up and far moves are only looked at, never taken, so
// the window's own handlers still get them.
static BOOL WaitForHold(POINT down)
{
    DWORD start = GetTickCount();
    for (;;) {
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= kHoldMs)
            return TRUE;
        MSG msg;
        if (PeekMessageW(&msg, NULL, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE))
            return FALSE;
        if (PeekMessageW(&msg, NULL, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE)) {
            if (MovedTooFar(msg.pt, down))
                return FALSE;
            // A small wobble: drop it to look at what follows.
            PeekMessageW(&msg, NULL, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
            continue;
        }
        if (!DispatchNonMouseMessages())
            return FALSE;
        MsgWaitForMultipleObjects(0, NULL, FALSE, kHoldMs - elapsed, QS_ALLINPUT);
    }
}

static LRESULT SendContextNotification(HWND control, POINT screenPoint)
{
    NMRGINFO info = {};
    info.hdr.hwndFrom = control;
    info.hdr.idFrom = (UINT_PTR)GetDlgCtrlID(control);
    info.hdr.code = GN_CONTEXTMENU;
    info.ptAction = screenPoint;
    return SendMessageW(GetParent(control), WM_NOTIFY, info.hdr.idFrom, (LPARAM)&info);
}

DWORD WINAPI SHRecognizeGesture(SHRGINFO* info)
{
    if (!info || info->cbSize < sizeof(SHRGINFO) || !IsWindow(info->hwndClient))
        return 0;
    POINT down = info->ptDown;
    ClientToScreen(info->hwndClient, &down);
    if (!WaitForHold(down))
        return 0;
    if (!(info->dwFlags & SHRG_RETURNCMD) && (info->dwFlags & SHRG_NOTIFYPARENT))
        return (DWORD)SendContextNotification(info->hwndClient, down);
    return GN_CONTEXTMENU;
}

static BOOL IsTreeOrList(HWND hwnd)
{
    WCHAR name[32];
    if (!hwnd || !GetClassNameW(hwnd, name, ARRAYSIZE(name)))
        return FALSE;
    return lstrcmpiW(name, WC_TREEVIEWW) == 0 || lstrcmpiW(name, WC_LISTVIEWW) == 0;
}

// Desktop tree and list controls report a right click as NM_RCLICK; the
// program's dialogs wait for the device's tap-and-hold notification, so
// one follows each right click, at the click's screen position.
static LRESULT CALLBACK ContextClickHook(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPRETSTRUCT* call = (const CWPRETSTRUCT*)lParam;
    if (code == HC_ACTION && call->message == WM_NOTIFY && call->lParam) {
        const NMHDR* header = (const NMHDR*)call->lParam;
        if (header->code == (UINT)NM_RCLICK && IsTreeOrList(header->hwndFrom)) {
            DWORD pos = GetMessagePos();
            POINT at = { (short)LOWORD(pos), (short)HIWORD(pos) };
            SendContextNotification(header->hwndFrom, at);
        }
    }
    return CallNextHookEx(g_contextHook, code, wParam, lParam);
}

void WatchContextClicks()
{
    if (!g_contextHook)
        g_contextHook = SetWindowsHookExW(WH_CALLWNDPROCRET, ContextClickHook, NULL,
                                          GetCurrentThreadId());
}
