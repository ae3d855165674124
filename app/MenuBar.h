// Access to a window's shell menu bar, its buttons and its pop-ups.
#pragma once
#include "platform/win32.h"
#include <commctrl.h>

// Names the owner's newest menu bar without owning it; with no bar every
// call sends to NULL and does nothing.
class CMenuBar {
public:
    explicit CMenuBar(HWND owner);

    int GetButtonCount();
    BOOL PressButton(UINT id, BOOL press);
    BOOL EnableButton(UINT id, BOOL enable);
    BOOL GetButton(int index, TBBUTTON* button);
    BOOL DeleteButton(int index);

    HWND m_hMenuBar;
};

// Destroys every menu bar of the owner.
void DestroyMenuBars(HWND owner);

// The pop-up of a button, by command id when id is not 0, else by index.
HMENU GetMenuBarSubMenu(HWND owner, int index, UINT id);

// A dialog's own menu bar from its menu resource, after any bar it had,
// and the title bar's Cancel button. On failure the shell's out-of-memory
// box shows and the result is FALSE; the dialog then ends itself.
BOOL CreateDialogMenuBar(HWND dialog, HINSTANCE resources, UINT menuId);
