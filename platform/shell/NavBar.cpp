/*
 * Keeps a topmost popup window in step with whichever of the program's windows is in front.
 * EnsureStrip makes the window on first need and starts a timer; each tick, and each call that
 * sets a title or button, goes through FollowForeground, which takes a snapshot with ReadContent
 * and invalidates the strip only if it differs from g_shown. Painting and clicks read the
 * foreground window afresh instead of using g_shown. The window also serves as a queue for layout
 * resets, through a message posted to itself.
 */
#include "platform/win32.h"
#include <cstring>
#include "platform/shell/Screen.h"
#include "platform/shell/Shell.h"
#include "platform/shell/ShellInternal.h"

// The strip along the top of the screen: the foreground window's title on
// the left, its OK or X button on the right. It never takes activation, so
// the foreground window stays the one it names.
static const WCHAR kStripClass[] = L"VexaroShellNavStrip";
static const WCHAR kDoneProp[] = L"VexaroShellDone";
static const UINT_PTR kFollowTimer = 1;
static const UINT kFollowPeriodMs = 250;
static const UINT WM_LAYOUT_RESET = WM_APP + 1;

static HWND g_strip;
static HFONT g_stripFont;

// SHSetNavBarText's text, shown while its window is in front.
static HWND g_navTextOwner;
static WCHAR g_navText[128];

// Snapshots are compared byte by byte, so unused text and any padding must hold the same values in
// each; ReadContent zeroes the whole struct for that.
struct StripContent {
    HWND fore;
    DWORD doneState;
    WCHAR text[128];
};
static StripContent g_shown;

// Only windows of this program: the strip is this program's shell.
static HWND OwnForegroundWindow()
{
    HWND fore = GetForegroundWindow();
    DWORD pid = 0;
    if (!fore || !GetWindowThreadProcessId(fore, &pid) || pid != GetCurrentProcessId())
        return NULL;
    return fore;
}

static DWORD DoneState(HWND hwnd)
{
    return hwnd ? (DWORD)(ULONG_PTR)GetPropW(hwnd, kDoneProp) : 0;
}

static void ReadContent(StripContent* content)
{
    ZeroMemory(content, sizeof *content);
    content->fore = OwnForegroundWindow();
    if (!content->fore)
        return;
    content->doneState = DoneState(content->fore);
    if (content->fore == g_navTextOwner)
        lstrcpynW(content->text, g_navText, ARRAYSIZE(content->text));
    else
        GetWindowTextW(content->fore, content->text, ARRAYSIZE(content->text));
}

// A square as wide as the strip is high, at the right end: a 240 by 26 strip gives left 214 and
// right 240. Painting and hit testing share it, so the area drawn is the area that answers.
static void ButtonRect(HWND strip, RECT* button)
{
    RECT client;
    GetClientRect(strip, &client);
    SetRect(button, client.right - client.bottom, 0, client.right, client.bottom);
}

static void PaintStrip(HWND strip, HDC dc)
{
    StripContent content;
    ReadContent(&content);
    RECT client, button;
    GetClientRect(strip, &client);
    ButtonRect(strip, &button);
    FillRect(dc, &client, GetSysColorBrush(COLOR_ACTIVECAPTION));
    HGDIOBJ oldFont = g_stripFont ? SelectObject(dc, g_stripFont) : NULL;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    RECT text = client;
    text.left = client.bottom / 4;
    text.right = button.left;
    DrawTextW(dc, content.text, -1, &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    const WCHAR* label = content.doneState == SHDB_SHOW ? L"ok"
                       : content.doneState == SHDB_SHOWCANCEL ? L"\x00D7" : NULL;
    if (label) {
        FrameRect(dc, &button, GetSysColorBrush(COLOR_CAPTIONTEXT));
        DrawTextW(dc, label, -1, &button, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    if (oldFont)
        SelectObject(dc, oldFont);
}

// Foreground changes have no notification a window can get cheaply, so
// the strip looks on a timer and repaints when what it shows changed.
static void FollowForeground(HWND strip)
{
    StripContent now;
    ReadContent(&now);
    if (memcmp(&now, &g_shown, sizeof now) != 0) {
        g_shown = now;
        InvalidateRect(strip, NULL, TRUE);
    }
}

static void ClickStrip(HWND strip, POINT at)
{
    RECT button;
    ButtonRect(strip, &button);
    HWND fore = OwnForegroundWindow();
    DWORD state = DoneState(fore);
    if (!PtInRect(&button, at) || (state != SHDB_SHOW && state != SHDB_SHOWCANCEL))
        return;
    WORD id = state == SHDB_SHOW ? IDOK : IDCANCEL;
    // Posted, so the window handles the command after the strip's own mouse message is done;
    // lParam is 0 because no control stands behind it.
    PostMessageW(fore, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

static BOOL CALLBACK SendLayoutReset(HWND hwnd, LPARAM)
{
    SendMessageW(hwnd, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
    return TRUE;
}

static void SendLayoutResets()
{
    EnumThreadWindows(GetCurrentThreadId(), SendLayoutReset, 0);
}

static LRESULT CALLBACK StripProc(HWND strip, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_MOUSEACTIVATE:
        // Were the strip activated by the click, OwnForegroundWindow would find the strip itself
        // and ClickStrip would miss the window it is meant to answer.
        return MA_NOACTIVATE;
    case WM_LBUTTONUP: {
        // The cast to short keeps the sign: 0xFFFF must read as -1, not 65535.
        POINT at = { (short)LOWORD(lParam), (short)HIWORD(lParam) };
        ClickStrip(strip, at);
        return 0;
    }
    case WM_TIMER:
        FollowForeground(strip);
        return 0;
    case WM_LAYOUT_RESET:
        SendLayoutResets();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(strip, &ps);
        PaintStrip(strip, dc);
        EndPaint(strip, &ps);
        return 0;
    }
    }
    return DefWindowProcW(strip, msg, wParam, lParam);
}

static HFONT CreateStripFont(int height)
{
    LOGFONTW font = {};
    // A negative height asks for character height without internal leading: a 26-pixel strip gives
    // 26 * 9 / 20 = 11, so -11.
    font.lfHeight = -(height * 9 / 20);
    font.lfWeight = FW_BOLD;
    lstrcpyW(font.lfFaceName, L"Tahoma");
    return CreateFontIndirectW(&font);
}

static HWND EnsureStrip()
{
    if (g_strip)
        return g_strip;
    HINSTANCE instance = GetModuleHandleW(NULL);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = StripProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    wc.lpszClassName = kStripClass;
    // A class left registered by an earlier attempt whose window creation failed still serves.
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return NULL;
    SIZE screen = GetScreenSize();
    int height = GetShellBarHeight();
    g_strip = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW,
                              kStripClass, NULL, WS_POPUP, 0, 0, screen.cx, height,
                              NULL, NULL, instance, NULL);
    if (!g_strip)
        return NULL;
    // If this fails the strip still works, since PaintStrip then keeps the device context's own
    // font.
    g_stripFont = CreateStripFont(height);
    SetTimer(g_strip, kFollowTimer, kFollowPeriodMs, NULL);
    return g_strip;
}

void ShowNavStrip(BOOL show)
{
    HWND strip = EnsureStrip();
    if (strip)
        ShowWindow(strip, show ? SW_SHOWNA : SW_HIDE);
}

void LayoutNavStrip()
{
    if (!g_strip)
        return;
    SIZE screen = GetScreenSize();
    SetWindowPos(g_strip, HWND_TOPMOST, 0, 0, screen.cx, GetShellBarHeight(),
                 SWP_NOACTIVATE);
}

void RefreshNavStrip()
{
    if (g_strip)
        FollowForeground(g_strip);
}

// Posting lets the caller finish its own layout before the windows hear of the reset. Without a
// strip to post to, the resets are sent at once, inside this call.
void QueueLayoutReset()
{
    HWND strip = EnsureStrip();
    if (!strip || !PostMessageW(strip, WM_LAYOUT_RESET, 0, 0))
        SendLayoutResets();
}

void StartShell()
{
    ShowNavStrip(IsTaskBarShown());
    WatchContextClicks();
}

BOOL WINAPI SHDoneButton(HWND hwnd, DWORD state)
{
    if (!IsWindow(hwnd) || (state != SHDB_SHOW && state != SHDB_HIDE && state != SHDB_SHOWCANCEL))
        return FALSE;
    // The state stays with the window as a property, so it shows again whenever that window
    // returns to the front.
    if (!SetPropW(hwnd, kDoneProp, (HANDLE)(ULONG_PTR)state))
        return FALSE;
    RefreshNavStrip();
    return TRUE;
}

BOOL WINAPI SHSetNavBarText(HWND hwnd, LPCWSTR text)
{
    if (!IsWindow(hwnd))
        return FALSE;
    // One text is held at a time: a call for another window replaces it, and NULL goes back to
    // window titles. The copy is cut to 127 characters.
    g_navTextOwner = text ? hwnd : NULL;
    lstrcpynW(g_navText, text ? text : L"", ARRAYSIZE(g_navText));
    RefreshNavStrip();
    return TRUE;
}

void WINAPI SHShowOutOfMemory(HWND owner, UINT)
{
    MessageBoxW(owner, L"There is not enough memory to complete this operation.",
                L"Out of Memory", MB_OK | MB_ICONERROR);
}
