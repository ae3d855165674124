// Helpers for tests of the shell's windows: a recording window over the
// work area, and a click on a bar's button.
#pragma once
#include "recording_window.h"
#include "ui_test.h"
#include "platform/shell/Screen.h"

// Shown without activation: on a shared display the foreground is not ours
// to take; the tests that need it have a display of their own.
inline HWND CreateWorkAreaWindow()
{
    RECT area;
    GetShellWorkArea(&area);
    HWND hwnd = CreateRecordingWindow(area.left, area.top, area.right - area.left,
                                      area.bottom - area.top, WS_POPUP);
    if (hwnd)
        ShowWindow(hwnd, SW_SHOWNA);
    return hwnd;
}

// Clicks the bar's button with that command and waits for a WM_COMMAND at
// the owner; returns it, or NULL when none came.
inline const RecordedMessage* ClickBarButton(HWND bar, int id, HWND owner,
                                             DWORD timeoutMs = 5000)
{
    RECT button;
    if (!SendMessageW(bar, TB_GETRECT, id, (LPARAM)&button))
        return NULL;
    MapWindowPoints(bar, NULL, (POINT*)&button, 2);
    if (!ClickAt(CenterOf(button)) ||
        !PumpUntil([&] { return MessageLog::Count(WM_COMMAND, owner) > 0; }, timeoutMs))
        return NULL;
    return MessageLog::Last(WM_COMMAND, owner);
}
