#include "platform/win32.h"
#include "platform/shell/Screen.h"
#include "platform/shell/Shell.h"
#include "platform/shell/ShellInternal.h"

// Set by SimulateScreenSize; cx 0 means the real screen.
static SIZE g_simulatedScreen;
static BOOL g_taskBarHidden;

// SHInitDialog keeps its sizing flags on the window so that a turn of the
// screen can size the window again the same way.
static const WCHAR kInitFlagsProp[] = L"VexaroShellInitFlags";

static const DWORD kSizingFlags =
    SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR;

SIZE GetScreenSize()
{
    if (g_simulatedScreen.cx > 0)
        return g_simulatedScreen;
    SIZE size = { GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
    return size;
}

int GetShellBarHeight()
{
    int dpi = 96;
    HDC screen = GetDC(NULL);
    if (screen) {
        dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(NULL, screen);
    }
    return MulDiv(26, dpi, 96);
}

BOOL IsTaskBarShown()
{
    return !g_taskBarHidden;
}

void GetShellWorkArea(RECT* area)
{
    if (!area)
        return;
    SIZE screen = GetScreenSize();
    int bar = GetShellBarHeight();
    SetRect(area, 0, g_taskBarHidden ? 0 : bar, screen.cx, screen.cy - bar);
}

BOOL WINAPI SHFullScreen(HWND hwnd, DWORD state)
{
    if (!IsWindow(hwnd))
        return FALSE;
    if (state & SHFS_HIDETASKBAR)
        g_taskBarHidden = TRUE;
    if (state & SHFS_SHOWTASKBAR)
        g_taskBarHidden = FALSE;
    if (state & (SHFS_HIDETASKBAR | SHFS_SHOWTASKBAR))
        ShowNavStrip(!g_taskBarHidden);
    return TRUE;
}

// The work area, or down to the screen bottom for a window without a menu
// bar.
static void SizeToWorkArea(HWND hwnd, DWORD flags)
{
    RECT area;
    GetShellWorkArea(&area);
    if (flags & SHIDIF_FULLSCREENNOMENUBAR)
        area.bottom = GetScreenSize().cy;
    SetWindowPos(hwnd, NULL, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL WINAPI SHInitDialog(SHINITDLGINFO* info)
{
    if (!info || !IsWindow(info->hDlg))
        return FALSE;
    DWORD flags = (info->dwMask & SHIDIM_FLAGS) ? info->dwFlags : 0;
    StartShell();
    if (flags & SHIDIF_DONEBUTTON)
        SHDoneButton(info->hDlg, SHDB_SHOW);
    else if (flags & SHIDIF_CANCELBUTTON)
        SHDoneButton(info->hDlg, SHDB_SHOWCANCEL);
    // There is no input panel here, so sizing for it and full-screen sizing
    // come to the same.
    if (flags & kSizingFlags) {
        SetPropW(info->hDlg, kInitFlagsProp, (HANDLE)(ULONG_PTR)flags);
        SizeToWorkArea(info->hDlg, flags);
    }
    return TRUE;
}

static BOOL CALLBACK ResizeSizedWindow(HWND hwnd, LPARAM)
{
    DWORD flags = (DWORD)(ULONG_PTR)GetPropW(hwnd, kInitFlagsProp);
    if (flags & kSizingFlags)
        SizeToWorkArea(hwnd, flags);
    return TRUE;
}

void SimulateScreenSize(int cx, int cy)
{
    BOOL real = cx <= 0 || cy <= 0;
    g_simulatedScreen.cx = real ? 0 : cx;
    g_simulatedScreen.cy = real ? 0 : cy;
    LayoutNavStrip();
    LayoutMenuBars();
    EnumThreadWindows(GetCurrentThreadId(), ResizeSizedWindow, 0);
    QueueLayoutReset();
}
