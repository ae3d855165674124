#include "platform/win32.h"
#include "platform/shell/Shell.h"

// Windows bound to the hardware buttons VK_APP_FIRST..VK_APP_LAST.
static HWND g_appKeyWindows[VK_APP_LAST - VK_APP_FIRST + 1];
static HHOOK g_appKeyHook;

static HWND BoundWindow(WPARAM vk)
{
    if (vk < VK_APP_FIRST || vk > VK_APP_LAST)
        return NULL;
    HWND bound = g_appKeyWindows[vk - VK_APP_FIRST];
    return IsWindow(bound) ? bound : NULL;
}

// A hardware button's key message goes to its bound window, posted as the
// device's shell does, whichever window had the focus.
static LRESULT CALLBACK AppKeyHook(int code, WPARAM wParam, LPARAM lParam)
{
    MSG* msg = (MSG*)lParam;
    if (code == HC_ACTION && wParam == PM_REMOVE &&
        (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP)) {
        HWND bound = BoundWindow(msg->wParam);
        if (bound && msg->hwnd != bound) {
            PostMessageW(bound, msg->message, msg->wParam, msg->lParam);
            msg->message = WM_NULL;
        }
    }
    return CallNextHookEx(g_appKeyHook, code, wParam, lParam);
}

BOOL WINAPI SHSetAppKeyWndAssoc(BYTE vk, HWND hwnd)
{
    if (vk < VK_APP_FIRST || vk > VK_APP_LAST || (hwnd && !IsWindow(hwnd)))
        return FALSE;
    if (hwnd && !g_appKeyHook) {
        g_appKeyHook = SetWindowsHookExW(WH_GETMESSAGE, AppKeyHook, NULL,
                                         GetCurrentThreadId());
        if (!g_appKeyHook)
            return FALSE;
    }
    g_appKeyWindows[vk - VK_APP_FIRST] = hwnd;
    return TRUE;
}

// There is no input panel on the desktop.
BOOL WINAPI SHSipPreference(HWND, SIPSTATE)
{
    return TRUE;
}
