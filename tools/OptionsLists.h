// What the options dialog lists, as plain functions of what the system
// reports: the character sets a font offers, the hardware buttons the
// shell knows, and the bell sounds beside the program.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"

// The character-set value of a name of the character-set list; 1 (the
// default set) for a name that is not in it.
BYTE CharsetOfName(LPCWSTR name);
// The list's name of a character-set value; "ANSI (English)" for a value
// without one.
LPCWSTR NameOfCharset(BYTE charset);

// The names a system font offers, from the code-page words of its font
// signature, in the order they are added (the list sorts them itself);
// *selected is the one to select for the record's code page.
// isValidCodePage is the system's IsValidCodePage, or a test's stand-in.
void ListFontCharsets(DWORD codePages0, DWORD codePages1, BOOL (*isValidCodePage)(UINT),
                      UINT recordCodePage, CStringArray* names, CString* selected);

struct HardwareButton
{
    BYTE key;       // the button's virtual-key code, 0xC1 to 0xC6
    CString name;
};

const int MAX_HARDWARE_BUTTONS = 64;

// The buttons under the shell's key list (an open key, or NULL): each
// subkey whose name ends in two hexadecimal digits from C1 to C6, named by
// its "Name" or "Button %d" with its number among the accepted ones,
// sorted by key code, then name. At most 64 subkeys are looked at. Returns
// the number of entries.
int ReadHardwareButtons(HKEY keys, HardwareButton buttons[MAX_HARDWARE_BUTTONS]);

// The base names of the ".wav" files in the folder (a path ending in a
// backslash), in the order the folder lists them.
void ListBellSounds(LPCWSTR folder, CStringArray* names);
