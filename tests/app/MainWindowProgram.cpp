/*
 * Starts the program as a child process and finds main windows on the desktop by their class.
 * Start fills m_pi, HasEnded waits on its process handle, and the destructor ends a child still
 * running before it closes the handles. The window search is independent of CProgram and counts
 * every instance's windows.
 */
#include "platform/win32.h"
#include "MainWindowProgram.h"
#include "ui_test.h"
#include "app/VexaroDlg.h"

CProgram::CProgram()
{
    ZeroMemory(&m_pi, sizeof m_pi);
}

CProgram::~CProgram()
{
    if (m_pi.hProcess && WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(m_pi.hProcess, 1);
    if (m_pi.hProcess) {
        CloseHandle(m_pi.hProcess);
        CloseHandle(m_pi.hThread);
    }
}

BOOL CProgram::Start(LPCWSTR arguments)
{
    // Wine's usual drive Z: stands for the Unix root, so "/opt/a" becomes "Z:\opt\a".
    WCHAR path[MAX_PATH] = L"Z:";
    MultiByteToWideChar(CP_UTF8, 0, VEXARO_PROGRAM, -1, path + 2, MAX_PATH - 2);
    for (WCHAR* p = path; *p; p++) {
        if (*p == '/')
            *p = '\\';
    }
    CString line;
    line.Format(L"\"%s\"", path);
    if (arguments)
        line += CString(L" ") + arguments;
    STARTUPINFOW si = {sizeof si};
    // CreateProcessW may write into the command line, hence the string's own buffer.
    return CreateProcessW(path, line.GetBuffer(0), NULL, NULL, FALSE, 0, NULL, NULL, &si,
                          &m_pi);
}

BOOL CProgram::HasEnded(DWORD ms)
{
    return WaitForSingleObject(m_pi.hProcess, ms) == WAIT_OBJECT_0;
}

int CountMainWindows(HWND* found)
{
    struct Count {
        int n;
        HWND last;
        static BOOL CALLBACK Visit(HWND hwnd, LPARAM context)
        {
            WCHAR name[64];
            Count* c = (Count*)context;
            if (GetClassNameW(hwnd, name, 64) && lstrcmpW(name, VEXARO_MAIN_WINDOW_CLASS) == 0) {
                c->n++;
                c->last = hwnd;
            }
            return TRUE;
        }
    } count = {0, NULL};
    EnumWindows(Count::Visit, (LPARAM)&count);
    if (found)
        *found = count.last;
    return count.n;
}

HWND WaitForMainWindow()
{
    HWND window = NULL;
    PumpUntil([&] { return CountMainWindows(&window) > 0 && IsWindowVisible(window); },
              kProgramStartMs);
    return window;
}

