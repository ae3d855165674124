// Test windows and dialogs that record the messages tests look for, with
// an optional hook a test sets to act inside a handler.
#pragma once
#include "platform/win32.h"
#include <commctrl.h>

struct RecordedMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    // For WM_NOTIFY: the header and, for the gesture notification, the point.
    HWND notifyFrom;
    UINT notifyCode;
    POINT notifyPoint;
};

class MessageLog {
public:
    static void Clear() { count_ = 0; }

    static void Add(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (!IsRecorded(msg) || count_ == kCapacity)
            return;
        RecordedMessage& r = records_[count_++];
        r = RecordedMessage{ hwnd, msg, wParam, lParam, NULL, 0, { 0, 0 } };
        if (msg == WM_NOTIFY && lParam) {
            const NMHDR* header = (const NMHDR*)lParam;
            r.notifyFrom = header->hwndFrom;
            r.notifyCode = header->code;
            if (header->code == 1000)
                r.notifyPoint = *(const POINT*)(header + 1);
        }
    }

    static int Count(UINT msg, HWND hwnd = NULL)
    {
        int n = 0;
        for (int i = 0; i < count_; i++)
            n += records_[i].msg == msg && (!hwnd || records_[i].hwnd == hwnd);
        return n;
    }

    // The last record of msg (for hwnd when given), or NULL.
    static const RecordedMessage* Last(UINT msg, HWND hwnd = NULL)
    {
        for (int i = count_ - 1; i >= 0; i--) {
            if (records_[i].msg == msg && (!hwnd || records_[i].hwnd == hwnd))
                return &records_[i];
        }
        return NULL;
    }

    // The last WM_NOTIFY with that code, or NULL.
    static const RecordedMessage* LastNotify(UINT code)
    {
        for (int i = count_ - 1; i >= 0; i--) {
            if (records_[i].msg == WM_NOTIFY && records_[i].notifyCode == code)
                return &records_[i];
        }
        return NULL;
    }

    // Called first for every message; TRUE means handled, result in *result.
    typedef BOOL (*Hook)(HWND, UINT, WPARAM, LPARAM, LRESULT* result);
    static Hook hook;

private:
    static BOOL IsRecorded(UINT msg)
    {
        switch (msg) {
        case WM_COMMAND: case WM_SIZE: case WM_SETTINGCHANGE: case WM_NOTIFY:
        case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_KEYDOWN: case WM_KEYUP:
        case WM_INITMENUPOPUP:
            return TRUE;
        }
        return FALSE;
    }

    static const int kCapacity = 512;
    static inline RecordedMessage records_[kCapacity];
    static inline int count_ = 0;
};

inline MessageLog::Hook MessageLog::hook = NULL;

inline LRESULT CALLBACK RecordingWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    MessageLog::Add(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    if (MessageLog::hook && MessageLog::hook(hwnd, msg, wParam, lParam, &result))
        return result;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

inline INT_PTR CALLBACK RecordingDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    MessageLog::Add(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    if (MessageLog::hook && MessageLog::hook(hwnd, msg, wParam, lParam, &result)) {
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
        return TRUE;
    }
    // No focus at creation: focusing a control would activate the dialog.
    return FALSE;
}

// A top-level window of the recording class at the place given.
inline HWND CreateRecordingWindow(int x, int y, int cx, int cy,
                                  DWORD style = WS_POPUP | WS_VISIBLE)
{
    static const WCHAR kClass[] = L"VexaroTestRecorder";
    WNDCLASSW wc = {};
    wc.lpfnWndProc = RecordingWindowProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    return CreateWindowExW(0, kClass, L"Test", style, x, y, cx, cy, NULL, NULL,
                           GetModuleHandleW(NULL), NULL);
}

inline HWND CreateRecordingDialog(UINT templateId)
{
    return CreateDialogParamW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(templateId), NULL,
                              RecordingDialogProc, 0);
}
