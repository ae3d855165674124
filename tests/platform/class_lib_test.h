// Helpers for the class-library tests: a message pump that takes the
// library's PreTranslateMessage path, and an answerer for message boxes.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"
#include "ui_test.h"
#include <string>

// Wide text as UTF-8, for readable comparisons in failure messages.
inline std::string Utf8(LPCWSTR text)
{
    if (!text)
        return "<null>";
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    std::string s(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, &s[0], n, NULL, NULL);
    return s;
}

// Dispatches messages as the class library's loops do until done() holds
// or the time is up; returns done().
template <class Done>
bool PumpWalking(Done done, DWORD timeoutMs = 3000)
{
    return PumpDispatching(done, timeoutMs, [](MSG& msg) {
        if (!CWnd::WalkPreTranslateTree(NULL, &msg))
            DispatchPlain(msg);
    });
}

// While it lives, answers every system message box of this thread with OK
// and keeps the text and caption of the last one.
class BoxAnswerer {
public:
    BoxAnswerer() : m_count(0), m_hOwner(NULL)
    {
        s_pActive = this;
        m_timer = SetTimer(NULL, 0, 30, Tick);
    }
    ~BoxAnswerer()
    {
        KillTimer(NULL, m_timer);
        s_pActive = NULL;
    }
    int m_count;
    CString m_text;
    CString m_caption;
    HWND m_hOwner;

private:
    // A message box is a visible dialog no class-library object owns.
    static BOOL CALLBACK FindBox(HWND hWnd, LPARAM lParam)
    {
        WCHAR cls[16];
        if (!GetClassNameW(hWnd, cls, 16) || lstrcmpW(cls, L"#32770") || !IsWindowVisible(hWnd)
            || CWnd::FromHandlePermanent(hWnd))
            return TRUE;
        *(HWND*)lParam = hWnd;
        return FALSE;
    }
    static BOOL CALLBACK ReadText(HWND hWnd, LPARAM lParam)
    {
        CString text;
        CWnd::FromHandle(hWnd)->GetWindowText(text);
        WCHAR cls[16];
        CString* pLongest = (CString*)lParam;
        if (GetClassNameW(hWnd, cls, 16) && !lstrcmpiW(cls, L"Static")
            && text.GetLength() > pLongest->GetLength())
            *pLongest = text;
        return TRUE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND hBox = NULL;
        EnumThreadWindows(GetCurrentThreadId(), FindBox, (LPARAM)&hBox);
        if (!hBox || !s_pActive)
            return;
        s_pActive->m_text.Empty();
        EnumChildWindows(hBox, ReadText, (LPARAM)&s_pActive->m_text);
        CWnd::FromHandle(hBox)->GetWindowText(s_pActive->m_caption);
        s_pActive->m_hOwner = GetWindow(hBox, GW_OWNER);
        ++s_pActive->m_count;
        PostMessageW(hBox, WM_COMMAND, IDOK, 0);
    }
    UINT_PTR m_timer;
    static inline BoxAnswerer* s_pActive = NULL;
};
