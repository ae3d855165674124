#include "platform/win32.h"
#include <cstring>
#include "app/KeyMap.h"
#include "app/FileRoutines.h"
#include "sessions/SessionSettings.h"

namespace {

// Two fixed tables of NUL-padded texts; an empty text is an empty slot.
const char kVt100Map[KEY_MAP_SLOTS][8] = {
    "\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1bOt", "\x1bOu", "\x1bOv", "\x1bOl",
    "\x1bOw", "\x1bOx", "\x1bOy", "\x1bOz",
    "", "\x7f", "\b", "", "", "", "",
    "\x1b[A", "\x1b[B", "\x1b[D", "\x1b[C",
};

// Both maps follow the order of KeySlot, where left comes before right, hence D before C. The
// longest text has 5 bytes, so it fits the 8 with its NUL.
const char kXtermMap[KEY_MAP_SLOTS][8] = {
    "\x1b[11~", "\x1b[12~", "\x1b[13~", "\x1b[14~", "\x1b[15~", "\x1b[17~", "\x1b[18~",
    "\x1b[19~", "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~",
    "\x1b[2~", "\x1b[3~", "\b", "\x1bOH", "\x1bOF", "\x1b[5~", "\x1b[6~",
    "\x1b[A", "\x1b[B", "\x1b[D", "\x1b[C",
};

const char* const kKeyNames[KEY_MAP_SLOTS] = {
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Insert", "Delete", "Backspace", "Home", "End", "Page Up", "Page Down",
    "Arrow Up", "Arrow Down", "Arrow Left", "Arrow Right",
};

struct SlotKey
{
    UINT vk;
    int slot;
};

const SlotKey kSlotKeys[] = {
    {VK_INSERT, KEYSLOT_INSERT}, {VK_DELETE, KEYSLOT_DELETE},
    {VK_BACK, KEYSLOT_BACKSPACE}, {VK_HOME, KEYSLOT_HOME},
    {VK_END, KEYSLOT_END}, {VK_PRIOR, KEYSLOT_PAGE_UP},
    {VK_NEXT, KEYSLOT_PAGE_DOWN}, {VK_UP, KEYSLOT_UP},
    {VK_DOWN, KEYSLOT_DOWN}, {VK_LEFT, KEYSLOT_LEFT},
    {VK_RIGHT, KEYSLOT_RIGHT},
};

// In application cursor mode the arrows send ESC O instead of ESC [ before the same letter.
const char* AppCursorKeyText(UINT vk)
{
    switch (vk) {
    case VK_UP: return "\x1bOA";
    case VK_DOWN: return "\x1bOB";
    case VK_LEFT: return "\x1bOD";
    case VK_RIGHT: return "\x1bOC";
    }
    return NULL;
}

// The byte of the escape whose letter is at text[0]; "\\x" takes the two
// characters after it.
char EscapedByte(const char* text)
{
    switch (text[0]) {
    case 'b': return '\b';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    // The casts keep a byte above 127 from being sign-extended into a wider character; x1b gives
    // 27. The caller has checked that both characters exist.
    case 'x': return (char)HexPairToByte((BYTE)text[1], (BYTE)text[2]);
    }
    return text[0];
}

// The key text of a line is what follows its first ';', or the whole line.
void KeyTextOfLine(const char* line, int length, const char** text, int* textLength)
{
    // Only the first ';' cuts: a;b;c gives b;c, and a line that ends at its first ';' gives an
    // empty text.
    const char* semicolon = (const char*)memchr(line, ';', length);
    *text = semicolon ? semicolon + 1 : line;
    *textLength = length - (int)(*text - line);
}

// Takes the ended lines, the last slot's line the last one read; a last
// line without CR is dropped and a take that fails stops the reading.
struct KeyMapReader
{
    KeyMapLineTaker take;
    void* context;
    int lines;
    BOOL failed;

    static BOOL OnLine(void* self, const char* line, int length, BOOL ended)
    {
        KeyMapReader* r = (KeyMapReader*)self;
        if (!ended)
            return TRUE;
        const char* text = line;
        int textLength = 0;
        if (length)
            KeyTextOfLine(line, length, &text, &textLength);
        if (!r->take(r->context, r->lines, textLength ? text : "", textLength)) {
            r->failed = TRUE;
            return FALSE;
        }
        return ++r->lines < KEY_MAP_SLOTS;
    }
};

// The slot takes the line's key text unescaped; FALSE when memory ran out.
BOOL TakeKeyBytes(void* context, int slot, const char* text, int length)
{
    char** slots = (char**)context;
    delete[] slots[slot];
    slots[slot] = NULL;
    if (length == 0)
        return TRUE;
    slots[slot] = UnescapeKeyText(text, length);
    return slots[slot] != NULL;
}

} // namespace

int KeySlotOfVirtualKey(UINT vk)
{
    // VK_F1 to VK_F12 are consecutive, as are their slots: F5 gives 4.
    if (vk >= VK_F1 && vk <= VK_F12)
        return KEYSLOT_F1 + (int)(vk - VK_F1);
    for (const SlotKey& key : kSlotKeys) {
        if (key.vk == vk)
            return key.slot;
    }
    return -1;
}

const char* KeySlotName(int slot)
{
    return slot >= 0 && slot < KEY_MAP_SLOTS ? kKeyNames[slot] : NULL;
}

const char* BuiltInKeyText(BYTE kind, int slot)
{
    if (slot < 0 || slot >= KEY_MAP_SLOTS)
        return NULL;
    const char* text = kind == KEYMAP_XTERM ? kXtermMap[slot] : kVt100Map[slot];
    return *text ? text : NULL;
}

void FreeKeyMap(char* slots[KEY_MAP_SLOTS])
{
    for (int i = 0; i < KEY_MAP_SLOTS; i++) {
        delete[] slots[i];
        slots[i] = NULL;
    }
}

void FillBuiltInKeyMap(char* slots[KEY_MAP_SLOTS], BYTE kind)
{
    FreeKeyMap(slots);
    for (int i = 0; i < KEY_MAP_SLOTS; i++) {
        const char* text = BuiltInKeyText(kind, i);
        if (!text)
            continue;
        slots[i] = new char[strlen(text) + 1];
        if (slots[i])
            strcpy(slots[i], text);
    }
}

// The result points to a constant or to a slot's own string, so it is valid only until that slot
// is freed or refilled.
const char* KeyBytes(char* const slots[KEY_MAP_SLOTS], UINT vk, BOOL appCursorKeys,
                     BOOL sendCrLf)
{
    switch (vk) {
    case VK_TAB: return "\t";
    case VK_RETURN: return sendCrLf ? "\r\n" : "\r";
    case VK_ESCAPE: return "\x1b";
    case VK_CANCEL: return "\x03";
    }
    if (appCursorKeys && AppCursorKeyText(vk))
        return AppCursorKeyText(vk);
    int slot = KeySlotOfVirtualKey(vk);
    return slot < 0 ? NULL : slots[slot];
}

BOOL IsConsumedKey(UINT vk)
{
    return vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE ||
           vk == VK_CANCEL;
}

int ScrollModeStep(UINT vk)
{
    switch (vk) {
    case VK_LEFT: return 1;
    case VK_RIGHT: return 2;
    case VK_UP:
    case VK_PRIOR: return 3;
    case VK_DOWN:
    case VK_NEXT: return 4;
    case VK_HOME: return 5;
    case VK_END: return 6;
    }
    return 0;
}

int CharToCodePage(UINT codePage, WCHAR ch, char out[8])
{
    int n = WideCharToMultiByte(codePage, 0, &ch, 1, out, 8, NULL, NULL);
    return n > 0 ? n : 0;
}

char* UnescapeKeyText(const char* text, int length)
{
    // An escape yields at most one byte from two or more, so the result is never longer than the
    // text.
    char* out = new char[length + 1];
    if (!out)
        return NULL;
    int n = 0;
    int i = 0;
    while (i < length) {
        char c = text[i++];
        if (c == '\\') {
            // A cut-off escape at the end adds nothing.
            int need = i < length && text[i] == 'x' ? 3 : 1;
            if (i + need > length)
                break;
            c = EscapedByte(text + i);
            i += need;
        }
        // A NUL would end the key's text early.
        if (c)
            out[n++] = c;
    }
    out[n] = 0;
    return out;
}

int ReadKeyMapLines(LPCWSTR path, KeyMapLineTaker take, void* context)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              NULL);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    KeyMapReader reader = {take, context, 0, FALSE};
    BOOL read = ReadTextLines(file, KeyMapReader::OnLine, &reader);
    CloseHandle(file);
    return read && !reader.failed ? reader.lines : -1;
}

BOOL ReadKeyMapFile(LPCWSTR path, char* slots[KEY_MAP_SLOTS])
{
    return ReadKeyMapLines(path, TakeKeyBytes, slots) == KEY_MAP_SLOTS;
}

BOOL GetCustomKeyMapPath(WCHAR path[MAX_PATH])
{
    WCHAR* end = GetAppFolder(path);
    if (!end || lstrlenW(path) + 10 >= MAX_PATH)
        return FALSE;
    lstrcpyW(end, L"keymap.txt");
    return TRUE;
}

BOOL ReadCustomKeyMapFile(char* slots[KEY_MAP_SLOTS])
{
    WCHAR path[MAX_PATH];
    return GetCustomKeyMapPath(path) && ReadKeyMapFile(path, slots);
}
