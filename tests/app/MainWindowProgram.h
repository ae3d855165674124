// The program itself under test, as a process of its own.
#pragma once
#include "platform/win32.h"
#include "ui_test.h"

const DWORD kProgramStartMs = 20000;
const DWORD kProgramExitMs = 5000;

// The program itself, started as a process of its own; it is ended by
// force when it still runs at the end.
class CProgram {
public:
    CProgram();
    ~CProgram();
    // The command line after the program's own path, as given.
    BOOL Start(LPCWSTR arguments = NULL);
    BOOL HasEnded(DWORD ms);

    PROCESS_INFORMATION m_pi;
};

// The main windows of every running instance; the last one found in found.
int CountMainWindows(HWND* found);
// The visible main window of a program started, NULL when none came.
HWND WaitForMainWindow();

