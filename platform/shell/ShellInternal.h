// What the shell's own files share; not for the program.
#pragma once
#include "platform/win32.h"

// Screen.cpp: whether the top strip shows (SHFullScreen).
BOOL IsTaskBarShown();

// NavBar.cpp: the navigation strip along the top of the screen.
void ShowNavStrip(BOOL show);
void LayoutNavStrip();
void RefreshNavStrip();

// Sends WM_SETTINGCHANGE(SETTINGCHANGE_RESET) to every top-level window of
// the thread once the current message is done. Windows refuses to post it
// (its lParam may point to text), so the strip posts itself a reminder.
void QueueLayoutReset();

// MenuBar.cpp: puts every bar of the thread back along the screen bottom.
void LayoutMenuBars();

// Gesture.cpp: right clicks on tree and list controls of the thread become
// GN_CONTEXTMENU notifications to their parents.
void WatchContextClicks();

// Called by the calls every window makes at its start (dialog
// initialisation, menu bar): brings up the strip and the click watch.
void StartShell();
