// What the transfer tests share: test files, the file dialogs answered
// from another thread as a user would, and an action run while the
// transfer dialog shows.
#pragma once
#include "platform/win32.h"
#include <commdlg.h>
#include <functional>
#include <string>
#include "tests/tools/DlgTestSupport.h"
#include "MainWindowTestSupport.h"
#include "terminal/SessionEvent.h"

// Posts the event as the command-line panel does and pumps until its
// handler has returned, the outcome box answered meanwhile; its text.
inline CString RunSessionEvent(CTestMainWindow& window, WPARAM code, LPARAM argument,
                               DWORD ms, std::function<void(HWND)> boxSeen = nullptr)
{
    CBoxWatcher box(L" Vexaro", IDOK, boxSeen);
    PostMessageW(window.m_hWnd, WM_SESSION_EVENT, code, argument);
    bool handled = false;
    PumpDispatching([&] { return handled; }, ms, [&](MSG& msg) {
        bool mine = msg.hwnd == window.m_hWnd && msg.message == WM_SESSION_EVENT &&
                    msg.wParam == code;
        if (!window.PreTranslateMessage(&msg))
            DispatchPlain(msg);
        handled = handled || mine;
    });
    PumpFor(200);
    return handled ? box.Stop() : CString(L"(still running)");
}

inline CString Wide(const std::string& text)
{
    WCHAR buffer[MAX_PATH];
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, buffer, MAX_PATH);
    return buffer;
}

// Random bytes that surely hold the ones XModem, Telnet and the tty treat
// apart.
inline std::string TestBytes(size_t n, unsigned seed)
{
    std::string s;
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        s += (char)(seed >> 16);
    }
    const char special[] = { (char)0xFF, 0x11, 0x13, 0x18, 0x1A, 0x0D, 0x00 };
    for (size_t i = 0; i < sizeof special && i < n; i++)
        s[(i * 7919) % n] = special[i];
    return s;
}

inline std::string Padded(std::string data, size_t unit = 128)
{
    data.resize((data.size() + unit - 1) / unit * unit, 0x1A);
    return data;
}

// A visible pop-up that the window owns, or NULL.
inline HWND OwnedPopup(HWND owner)
{
    struct Search {
        HWND owner, found;
        static BOOL CALLBACK Visit(HWND hwnd, LPARAM context)
        {
            Search* s = (Search*)context;
            if (GetWindow(hwnd, GW_OWNER) == s->owner && IsWindowVisible(hwnd)) {
                WCHAR name[16];
                GetClassNameW(hwnd, name, 16);
                if (lstrcmpW(name, L"#32770") == 0)
                    s->found = hwnd;
            }
            return TRUE;
        }
    } search = { owner, NULL };
    EnumWindows(Search::Visit, (LPARAM)&search);
    return search.found;
}

// How the file dialog is answered.
enum Answer
{
    ANSWER_OK,           // the name typed, then OK (an overwrite question: Yes)
    ANSWER_CANCEL,
    ANSWER_REFUSED,      // the name typed and OK; the dialog's own error box
                         // is closed, then the dialog cancelled
};

// Answers the file dialog of that title from another thread, as a user
// would: the name typed into the name box, then OK. What the dialog
// proposed and the folder it showed are kept.
class CFileDialogAnswer {
public:
    CFileDialogAnswer(LPCWSTR title, const CString& path, Answer how = ANSWER_OK)
        : m_title(title), m_path(path), m_how(how)
    {
        m_hThread = CreateThread(NULL, 0, Run, this, 0, NULL);
    }
    ~CFileDialogAnswer() { Wait(); }
    // TRUE when the dialog came and was answered.
    bool Wait()
    {
        if (m_hThread) {
            WaitForSingleObject(m_hThread, 30000);
            CloseHandle(m_hThread);
            m_hThread = NULL;
        }
        return m_answered;
    }
    std::string proposed, folderShown;
    bool errorShown = false;

private:
    static DWORD WINAPI Run(LPVOID p)
    {
        CFileDialogAnswer* a = (CFileDialogAnswer*)p;
        for (int i = 0; i < 400 && !a->m_answered; i++) {
            Sleep(50);
            HWND dlg = FindWindowW(L"#32770", a->m_title);
            if (dlg && IsWindowVisible(dlg))
                a->Respond(dlg);
        }
        return 0;
    }

    void Respond(HWND dlg)
    {
        Sleep(300);
        HWND name = GetDlgItem(dlg, 0x47c);   // the name box
        if (!name)
            name = GetDlgItem(dlg, 0x480);
        WCHAR text[MAX_PATH] = L"";
        SendMessageW(name, WM_GETTEXT, MAX_PATH, (LPARAM)text);
        proposed = Utf8(text);
        text[0] = 0;
        SendMessageW(dlg, CDM_GETFOLDERPATH, MAX_PATH, (LPARAM)text);
        folderShown = Utf8(text);
        m_answered = true;
        if (m_how == ANSWER_CANCEL) {
            PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        SendMessageW(name, WM_SETTEXT, 0, (LPARAM)(LPCWSTR)m_path);
        PostMessageW(dlg, WM_COMMAND, IDOK, 0);
        for (int i = 0; i < 40 && IsWindow(dlg); i++) {
            Sleep(50);
            HWND popup = OwnedPopup(dlg);
            if (!popup)
                continue;
            errorShown = true;
            Sleep(200);
            PostMessageW(popup, WM_COMMAND, m_how == ANSWER_OK ? IDYES : IDOK, 0);
            if (m_how == ANSWER_REFUSED) {
                Sleep(500);
                PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
                return;
            }
        }
    }

    LPCWSTR m_title;
    CString m_path;
    Answer m_how;
    bool m_answered = false;
    HANDLE m_hThread;
};

// Runs action(dialog) on a thread of its own once the transfer dialog
// shows.
class CWhileTransfer {
public:
    explicit CWhileTransfer(std::function<void(HWND)> action) : m_action(action)
    {
        m_hThread = CreateThread(NULL, 0, Run, this, 0, NULL);
    }
    // A dialog that never came is no longer looked for.
    ~CWhileTransfer()
    {
        m_bStop = true;
        WaitForSingleObject(m_hThread, 60000);
        CloseHandle(m_hThread);
    }
    bool shown = false;

private:
    static DWORD WINAPI Run(LPVOID p)
    {
        CWhileTransfer* w = (CWhileTransfer*)p;
        for (int i = 0; i < 600 && !w->m_bStop; i++) {
            HWND dlg = FindWindowW(L"#32770", L"Vexaro");
            if (dlg && IsWindowVisible(dlg)) {
                w->shown = true;
                w->m_action(dlg);
                return 0;
            }
            Sleep(50);
        }
        return 0;
    }
    std::function<void(HWND)> m_action;
    volatile bool m_bStop = false;
    HANDLE m_hThread;
};

