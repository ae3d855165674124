// What the SSH event tests share: the terminal's text, and a thread that
// answers the main window's prompts and boxes as a user would while the
// window's own thread runs their modal loops.
#pragma once
#include "platform/win32.h"
#include <commctrl.h>
#include <functional>
#include <string>
#include <vector>
#include "ui_test.h"
#include "resources/resource.h"
#include "tests/tools/DlgTestSupport.h"
#include "terminal/Terminal.h"

inline char* NewText(const char* text)
{
    char* copy = new char[lstrlenA(text) + 1];
    lstrcpyA(copy, text);
    return copy;
}

// Every line of the terminal, scroll-back included, trailing blanks cut.
inline std::string TerminalText(CTerminal* terminal)
{
    std::string text;
    terminal->Lock();
    for (int i = 0; i < terminal->m_lines.count; i++) {
        const CTermLine* line = terminal->m_lines.data[i];
        std::string row = line && line->chars ? std::string(line->chars, line->length) : "";
        row.erase(row.find_last_not_of(' ') + 1);
        text += row + "\n";
    }
    terminal->Unlock();
    return text;
}

// What a dialog showed when the answerer found it.
// Pumps until the window's terminal shows text; keys typed meanwhile
// reach the window through its own translation, as in its modal loop.
template <class Window> bool WaitWindowShows(Window& window, const std::string& text, DWORD ms)
{
    return PumpDispatching(
        [&] { return TerminalText(window.m_pTerminal).find(text) != std::string::npos; }, ms,
        [&](MSG& msg) {
            if (!window.PreTranslateMessage(&msg))
                DispatchPlain(msg);
        });
}

struct SeenDialog {
    std::string caption;
    std::string text;       // the program box's edit, else a system box's static
    std::string prompt;     // the prompt's question
    WCHAR passwordChar = 0;
    bool isPrompt = false;
    bool hasYes = false;    // the program box asks a question
};

inline bool IsPrompt(HWND dialog)
{
    return GetDlgItem(dialog, IDC_USER_INPUT_EDIT) != NULL;
}

inline bool IsProgramBox(HWND dialog)
{
    return GetDlgItem(dialog, IDC_MSGBOX_TEXT) != NULL;
}

inline bool IsSystemBox(HWND dialog)
{
    return GetDlgItem(dialog, 0xFFFF) != NULL && !IsProgramBox(dialog);
}

inline bool IsProgramDialog(HWND dialog)
{
    return IsPrompt(dialog) || IsProgramBox(dialog);
}

typedef std::function<void(HWND)> DialogAnswer;

inline DialogAnswer Press(UINT id)
{
    return [id](HWND dialog) { PostMessageW(dialog, WM_COMMAND, id, 0); };
}

// The bar button tapped with the pointer.
inline DialogAnswer Tap(UINT id)
{
    return [id](HWND dialog) { TapBarButton(dialog, id); };
}

inline DialogAnswer TypeAndPress(const char* text, UINT id)
{
    return [text, id](HWND dialog) {
        HWND edit = GetDlgItem(dialog, IDC_USER_INPUT_EDIT);
        for (const char* p = text; *p; p++)
            SendMessageW(edit, WM_CHAR, (BYTE)*p, 1);
        PostMessageW(dialog, WM_COMMAND, id, 0);
    };
}

// Watches on a thread of its own for visible dialogs of this process that
// match() accepts, notes what each shows and answers it with the next of
// answers, one after the other; one beyond them is cancelled.
class CDialogAnswerer {
public:
    CDialogAnswerer(std::function<bool(HWND)> match, std::vector<DialogAnswer> answers)
        : m_match(match), m_answers(answers), m_stop(CreateEventW(NULL, TRUE, FALSE, NULL))
    {
        m_thread = CreateThread(NULL, 0, Watch, this, 0, NULL);
    }
    ~CDialogAnswerer()
    {
        Stop();
        CloseHandle(m_stop);
    }
    CDialogAnswerer(const CDialogAnswerer&) = delete;
    CDialogAnswerer& operator=(const CDialogAnswerer&) = delete;

    // The dialogs seen, in order.
    std::vector<SeenDialog> Stop()
    {
        if (m_thread) {
            SetEvent(m_stop);
            WaitForSingleObject(m_thread, INFINITE);
            CloseHandle(m_thread);
            m_thread = NULL;
        }
        return m_seen;
    }

private:
    static BOOL CALLBACK Visit(HWND hwnd, LPARAM context)
    {
        CDialogAnswerer* self = (CDialogAnswerer*)context;
        WCHAR name[16];
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        if (pid != GetCurrentProcessId() || !IsWindowVisible(hwnd) ||
            !GetClassNameW(hwnd, name, 16) || lstrcmpW(name, L"#32770") || !self->m_match(hwnd))
            return TRUE;
        self->m_found = hwnd;
        return FALSE;
    }
    static DWORD WINAPI Watch(LPVOID p)
    {
        CDialogAnswerer* self = (CDialogAnswerer*)p;
        size_t next = 0;
        while (WaitForSingleObject(self->m_stop, 50) == WAIT_TIMEOUT) {
            self->m_found = NULL;
            EnumWindows(Visit, (LPARAM)self);
            HWND dialog = self->m_found;
            if (!dialog)
                continue;
            Sleep(200);   // let it settle: the posted selection, the first paint
            self->m_seen.push_back(Note(dialog));
            if (next < self->m_answers.size())
                self->m_answers[next++](dialog);
            else
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            while (IsWindow(dialog) && IsWindowVisible(dialog) &&
                   WaitForSingleObject(self->m_stop, 20) == WAIT_TIMEOUT) {
            }
        }
        return 0;
    }
    static SeenDialog Note(HWND dialog)
    {
        SeenDialog seen;
        seen.caption = WindowTextOf(dialog);
        HWND text = GetDlgItem(dialog, IDC_MSGBOX_TEXT);
        seen.text = WindowTextOf(text ? text : GetDlgItem(dialog, 0xFFFF));
        seen.prompt = WindowTextOf(GetDlgItem(dialog, IDC_USER_INPUT_PROMPT));
        seen.passwordChar =
            (WCHAR)SendDlgItemMessageW(dialog, IDC_USER_INPUT_EDIT, EM_GETPASSWORDCHAR, 0, 0);
        seen.isPrompt = IsPrompt(dialog);
        HWND bar = MenuBarOf(dialog);
        seen.hasYes = bar && SendMessageW(bar, TB_COMMANDTOINDEX, IDYES, 0) >= 0;
        return seen;
    }

    std::function<bool(HWND)> m_match;
    std::vector<DialogAnswer> m_answers;
    HANDLE m_stop;
    HANDLE m_thread;
    HWND m_found = NULL;
    std::vector<SeenDialog> m_seen;
};
