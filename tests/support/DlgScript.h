// Driving nested modal dialogs and message boxes from inside their loops:
// a thread timer runs each step once the window of its caption shows.
// Steps only read controls and post messages, so every dialog's own loop
// handles what a step did before the next one runs.
#pragma once
#include "platform/win32.h"
#include <commctrl.h>
#include <deque>
#include <functional>
#include <string>
#include "gtest_wrap.h"
#include "tests/tools/DlgTestSupport.h"

inline std::string ItemText(HWND dialog, int id)
{
    return WindowTextOf(GetDlgItem(dialog, id));
}

inline bool Checked(HWND dialog, int id)
{
    return SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

inline bool Enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != 0;
}

inline bool Shown(HWND dialog, int id)
{
    return IsWindowVisible(GetDlgItem(dialog, id)) != 0;
}

inline void Click(HWND dialog, int id)
{
    PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

inline void Command(HWND dialog, UINT id)
{
    PostMessageW(dialog, WM_COMMAND, id, 0);
}

// Sets an edit's text as typing would: EN_CHANGE follows.
inline void SetText(HWND dialog, int id, LPCWSTR text)
{
    SetDlgItemTextW(dialog, id, text);
}

// Selects a list item and tells the dialog, as a user's choice does.
inline void Choose(HWND dialog, int id, int item)
{
    HWND list = GetDlgItem(dialog, id);
    SendMessageW(list, CB_SETCURSEL, item, 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)list);
}

inline std::string ChosenText(HWND dialog, int id)
{
    HWND list = GetDlgItem(dialog, id);
    int item = (int)SendMessageW(list, CB_GETCURSEL, 0, 0);
    WCHAR text[256] = L"";
    if (item >= 0)
        SendMessageW(list, CB_GETLBTEXT, item, (LPARAM)text);
    return Utf8(text);
}

// Types into the window of that title as a user would (xdotool).
inline bool TypeIntoWindow(const char* title, const char* text)
{
    char args[256];
    wsprintfA(args, "search --onlyvisible --name \"%s\" windowfocus --sync type --delay 30 \"%s\"",
              title, text);
    return RunHost("xdotool", args, true);
}

// The text of a system message box.
inline std::string BoxText(HWND box)
{
    return ItemText(box, 0xFFFF);
}

class CDlgScript {
public:
    typedef std::function<void(HWND)> Action;

    // The step runs on the visible window of this caption, once ready
    // (when given) holds for it.
    CDlgScript& Then(LPCWSTR caption, Action action,
                     std::function<bool(HWND)> ready = nullptr)
    {
        Step step;
        lstrcpynW(step.caption, caption, ARRAYSIZE(step.caption));
        step.action = action;
        step.ready = ready;
        m_steps.push_back(step);
        return *this;
    }

    // Runs run() (which enters the first modal loop) with the steps; what
    // is left undone is counted in Left().
    template <class Runner>
    INT_PTR Run(Runner run)
    {
        s_current = this;
        m_lastStep = GetTickCount();
        UINT_PTR timer = SetTimer(NULL, 0, 60, OnTimer);
        INT_PTR result = run();
        KillTimer(NULL, timer);
        s_current = nullptr;
        return result;
    }

    size_t Left() const { return m_steps.size(); }

private:
    struct Step {
        WCHAR caption[128];   // std::wstring would use the C library's wide strings
        Action action;
        std::function<bool(HWND)> ready;
    };

    struct Search {
        LPCWSTR caption;
        HWND found;
    };

    static BOOL CALLBACK Visit(HWND hwnd, LPARAM context)
    {
        Search* s = (Search*)context;
        WCHAR text[256];
        if (IsWindowVisible(hwnd) && GetWindowTextW(hwnd, text, 256) &&
            lstrcmpW(text, s->caption) == 0)
            s->found = hwnd;
        return TRUE;
    }

    // A step that never finds its window ends every dialog of the thread,
    // so the test goes on.
    static BOOL CALLBACK CancelDialog(HWND hwnd, LPARAM)
    {
        WCHAR name[16];
        if (IsWindowVisible(hwnd) && GetClassNameW(hwnd, name, 16) &&
            lstrcmpW(name, L"#32770") == 0)
            PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }

    static VOID CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
    {
        CDlgScript* self = s_current;
        // A step that pumps messages itself (a screenshot) finishes first.
        if (!self || self->m_bInStep)
            return;
        if (self->m_steps.empty() || GetTickCount() - self->m_lastStep > 10000) {
            if (!self->m_steps.empty() && GetTickCount() - self->m_lastStep > 10000) {
                ADD_FAILURE() << "no window for the step on " << Utf8(self->m_steps.front().caption);
                self->m_steps.clear();
            }
            if (GetTickCount() - self->m_lastStep > 10000)
                EnumThreadWindows(GetCurrentThreadId(), CancelDialog, 0);
            return;
        }
        Search search = {self->m_steps.front().caption, NULL};
        EnumThreadWindows(GetCurrentThreadId(), Visit, (LPARAM)&search);
        if (!search.found || (self->m_steps.front().ready && !self->m_steps.front().ready(search.found)))
            return;
        self->m_lastStep = GetTickCount();
        Action action = self->m_steps.front().action;
        self->m_steps.pop_front();
        self->m_bInStep = true;
        action(search.found);
        self->m_bInStep = false;
        self->m_lastStep = GetTickCount();
    }

    std::deque<Step> m_steps;
    DWORD m_lastStep = 0;
    bool m_bInStep = false;
    static inline CDlgScript* s_current = nullptr;
};
