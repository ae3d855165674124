// The device screen as the shell sees it: its size, the height of the
// navigation strip and of the menu bar, and the work area between them.
#pragma once
#include "platform/win32.h"

// The screen size: the simulated one while a test has set it, else the
// real screen (the X screen here).
SIZE GetScreenSize();

// Height of the top strip and of the menu bar: 26 pixels at 96 dpi.
int GetShellBarHeight();

// (0, T, W, H - M) while the top strip shows, (0, 0, W, H - M) while hidden.
void GetShellWorkArea(RECT* area);

// Test hook: acts as if the screen turned to cx x cy (0 x 0 goes back to
// the real screen). The bars move and the windows that SHInitDialog sized
// take the new work area at once; every top-level window of the thread
// then gets WM_SETTINGCHANGE(SETTINGCHANGE_RESET) from the message loop,
// not during this call, as from the device's shell.
void SimulateScreenSize(int cx, int cy);
