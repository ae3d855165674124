// Driving a modal dialog from inside its own loop: a thread timer waits
// until the dialog shows, then hands it to the test's steps.
#pragma once
#include "platform/win32.h"
#include <commctrl.h>
#include <functional>
#include <string>
#include "ui_test.h"

// The visible dialog of this thread, or NULL.
inline HWND ShownDialog()
{
    HWND dialog = FindThreadWindow(L"#32770");
    return dialog && IsWindowVisible(dialog) ? dialog : NULL;
}

class CDialogDriver {
public:
    // Runs run() (which enters a modal loop) and, once its dialog shows,
    // drive(dialog) from inside that loop; returns what run() returned.
    template <class Runner>
    static INT_PTR Run(Runner run, std::function<void(HWND)> drive)
    {
        s_drive = drive;
        UINT_PTR timer = SetTimer(NULL, 0, 50, OnTimer);
        INT_PTR result = run();
        KillTimer(NULL, timer);
        s_drive = nullptr;
        return result;
    }

private:
    static VOID CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND dialog = ShownDialog();
        if (!dialog || !s_drive)
            return;
        std::function<void(HWND)> drive = s_drive;
        s_drive = nullptr;
        PumpFor(100);   // the first paint and the posted selection
        drive(dialog);
    }

    static inline std::function<void(HWND)> s_drive;
};

// gtest compares wide strings with the C library's 32-bit idea of them.
inline std::string Utf8(LPCWSTR text)
{
    char buffer[4096];
    WideCharToMultiByte(CP_UTF8, 0, text ? text : L"", -1, buffer, sizeof buffer, NULL, NULL);
    return buffer;
}

inline std::string WindowTextOf(HWND hwnd)
{
    WCHAR text[4096] = L"";
    GetWindowTextW(hwnd, text, ARRAYSIZE(text));
    return Utf8(text);
}

inline RECT WindowRectOf(HWND hwnd)
{
    RECT rc = {};
    GetWindowRect(hwnd, &rc);
    return rc;
}

// The menu bar of a dialog, found from any thread (SHFindMenuBar looks at
// its own thread's windows only).
inline HWND MenuBarOf(HWND owner)
{
    struct Search {
        HWND owner, bar;
        static BOOL CALLBACK Visit(HWND hwnd, LPARAM context)
        {
            Search* s = (Search*)context;
            WCHAR name[32];
            if (GetWindow(hwnd, GW_OWNER) == s->owner && GetClassNameW(hwnd, name, 32) &&
                lstrcmpW(name, L"VexaroShellMenuBar") == 0)
                s->bar = hwnd;
            return TRUE;
        }
    } search = { owner, NULL };
    EnumWindows(Search::Visit, (LPARAM)&search);
    return search.bar;
}

// Taps the menu-bar button of that command as a user would.
inline bool TapBarButton(HWND owner, UINT id)
{
    HWND bar = MenuBarOf(owner);
    RECT button;
    if (!bar || !SendMessageW(bar, TB_GETRECT, id, (LPARAM)&button))
        return false;
    MapWindowPoints(bar, NULL, (POINT*)&button, 2);
    return ClickAt(CenterOf(button));
}
