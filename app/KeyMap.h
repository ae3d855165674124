// What a key sends: the built-in key maps, the fixed keys, the scroll-mode
// steps, characters in the terminal's code page and the custom map read
// from "keymap.txt". No window is needed for any of it.
#pragma once
#include "platform/win32.h"

const int KEY_MAP_SLOTS = 23;

// The slots of a key map, also the line order of "keymap.txt".
enum KeySlot
{
    KEYSLOT_F1 = 0,
    KEYSLOT_F12 = 11,
    KEYSLOT_INSERT = 12,
    KEYSLOT_DELETE = 13,
    KEYSLOT_BACKSPACE = 14,
    KEYSLOT_HOME = 15,
    KEYSLOT_END = 16,
    KEYSLOT_PAGE_UP = 17,
    KEYSLOT_PAGE_DOWN = 18,
    KEYSLOT_UP = 19,
    KEYSLOT_DOWN = 20,
    KEYSLOT_LEFT = 21,
    KEYSLOT_RIGHT = 22,
};

// The slot of a virtual key, or -1 when the key has none.
int KeySlotOfVirtualKey(UINT vk);

// The key name of a slot as the editor lists it and "keymap.txt" writes
// it; NULL outside the slots.
const char* KeySlotName(int slot);

// A built-in map's text of a slot, NULL when the slot is empty. KEYMAP_XTERM
// gives the XTerm map, every other kind the VT100 map.
const char* BuiltInKeyText(BYTE kind, int slot);

// Frees every slot and leaves it NULL.
void FreeKeyMap(char* slots[KEY_MAP_SLOTS]);
// Frees the slots and refills them from a built-in map; a slot whose copy
// cannot be allocated stays NULL.
void FillBuiltInKeyMap(char* slots[KEY_MAP_SLOTS], BYTE kind);

// A key's bytes outside scroll mode, or NULL when it sends nothing.
// Application cursor keys win over the map for the four arrows; the cancel
// key (VK_CANCEL) gives 0x03 here, the line break of a serial or modem
// session is the caller's.
const char* KeyBytes(char* const slots[KEY_MAP_SLOTS], UINT vk, BOOL appCursorKeys,
                     BOOL sendCrLf);
// The key-down message of these keys must not reach the default processing.
BOOL IsConsumedKey(UINT vk);
// The terminal's view step (CTerminal::ScrollViewStep) of a key in scroll
// mode, or 0 when the key does not move the view.
int ScrollModeStep(UINT vk);

// One UTF-16 unit in the code page into out; returns the number of bytes
// (0 when the conversion gives none).
int CharToCodePage(UINT codePage, WCHAR ch, char out[8]);

// A key text of "keymap.txt" turned into the bytes it stands for, as a
// NUL-terminated new[] string; NULL when it cannot be allocated.
char* UnescapeKeyText(const char* text, int length);

// Hands each line's key text (what follows its first ';', or the whole
// line) to take, line 1 as slot 0: a line ends at its CR, the bytes after
// it up to the next LF are skipped, a last line without CR is dropped and
// reading stops after 23 lines. Returns the number of lines taken, or -1
// when the file cannot be opened, memory ran out or take returned FALSE.
typedef BOOL (*KeyMapLineTaker)(void* context, int slot, const char* text, int length);
int ReadKeyMapLines(LPCWSTR path, KeyMapLineTaker take, void* context);

// Reads a key-map file into the slots, line 1 to slot 0. TRUE when 23 lines
// were read; otherwise the slots read so far are filled and the rest kept.
BOOL ReadKeyMapFile(LPCWSTR path, char* slots[KEY_MAP_SLOTS]);
// "keymap.txt" in the program's folder; FALSE when the folder is unknown.
BOOL GetCustomKeyMapPath(WCHAR path[MAX_PATH]);
// The same for "keymap.txt" in the program's folder.
BOOL ReadCustomKeyMapFile(char* slots[KEY_MAP_SLOTS]);
