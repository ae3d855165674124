// Helpers for tests that drive real windows: message pumping, and host
// programs (xdotool, import) started from inside the Wine process.
#pragma once
#include "platform/win32.h"
#include <algorithm>

// Hands every queued message to dispatch(msg) until done() holds or the
// time is up; returns done().
template <class Done, class Dispatch>
bool PumpDispatching(Done done, DWORD timeoutMs, Dispatch dispatch)
{
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
            dispatch(msg);
        if (done())
            return true;
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, NULL, FALSE, std::min<DWORD>(50, timeoutMs - elapsed),
                                  QS_ALLINPUT);
    }
}

inline void DispatchPlain(MSG& msg)
{
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

// Dispatches messages until done() holds or the time is up; returns done().
template <class Done>
bool PumpUntil(Done done, DWORD timeoutMs)
{
    return PumpDispatching(done, timeoutMs, DispatchPlain);
}

inline void PumpFor(DWORD ms)
{
    PumpUntil([] { return false; }, ms);
}

// Runs "/usr/bin/<program> <args>" on the host. With wait, returns whether
// it exited with 0; else whether it started.
inline bool RunHost(const char* program, const char* args, bool wait)
{
    char line[512];
    wsprintfA(line, "/usr/bin/%s %s", program, args);
    WCHAR wide[512];
    MultiByteToWideChar(CP_UTF8, 0, line, -1, wide, 512);
    STARTUPINFOW si = { sizeof si };
    PROCESS_INFORMATION pi;
    if (!CreateProcessW(NULL, wide, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        return false;
    DWORD code = 0;
    if (wait) {
        WaitForSingleObject(pi.hProcess, 10000);
        GetExitCodeProcess(pi.hProcess, &code);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code == 0;
}

// xdotool clicks at a screen point, waiting until it has sent the events.
inline bool ClickAt(POINT at, int button = 1)
{
    char args[128];
    wsprintfA(args, "mousemove %d %d click %d", (int)at.x, (int)at.y, button);
    return RunHost("xdotool", args, true);
}

inline POINT CenterOf(const RECT& r)
{
    POINT p = { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    return p;
}

// A top-level window of this thread with the class, or NULL.
inline HWND FindThreadWindow(LPCWSTR className)
{
    struct Search {
        LPCWSTR name;
        HWND found;
        static BOOL CALLBACK Visit(HWND hwnd, LPARAM context)
        {
            Search* s = (Search*)context;
            WCHAR name[64];
            if (GetClassNameW(hwnd, name, 64) && lstrcmpiW(name, s->name) == 0) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        }
    } search = { className, NULL };
    EnumThreadWindows(GetCurrentThreadId(), Search::Visit, (LPARAM)&search);
    return search.found;
}

// The whole X screen into the png file of that Unix path. Host programs
// started from Wine cannot be waited for, so this waits for the file.
inline BOOL TakeScreenshot(const char* unixPath)
{
    char path[MAX_PATH], args[MAX_PATH + 32];
    wsprintfA(path, "Z:%s", unixPath);
    DeleteFileA(path);
    wsprintfA(args, "-window root %s", unixPath);
    if (!RunHost("import", args, false))
        return FALSE;
    // The file is complete once it has stopped growing.
    LONGLONG last = -1;
    return PumpUntil([&] {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
            return false;
        LONGLONG size = ((LONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow;
        BOOL stable = size > 0 && size == last;
        last = size;
        return stable != FALSE;
    }, 10000);
}
