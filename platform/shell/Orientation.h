// Laying a dialog out again from another of its templates when the screen
// turns.
#pragma once
#include "platform/win32.h"

// Moves and sizes the dialog's existing controls to the places that the
// RT_DIALOG template templateId gives them (matched by id; repeated ids in
// order). Controls the template lacks keep their place; visibility, enabled
// state and text never change. FALSE when the template is missing or
// malformed, and then nothing moves.
BOOL RelayoutDialog(HINSTANCE instance, HWND dialog, UINT templateId);

// The same from a template in memory of size bytes.
BOOL RelayoutDialogIndirect(HWND dialog, const void* data, DWORD size);
