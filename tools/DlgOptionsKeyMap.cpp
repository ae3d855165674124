// The key-map editor of the Options dialog.
#include "platform/win32.h"
#include <cstring>
#include "tools/DlgOptions.h"
#include "app/FileRoutines.h"
#include "resources/resource.h"
#include "sessions/SessionSettings.h"

namespace {

// Stands beside KEYMAP_VT100 and KEYMAP_XTERM as the third editor type. It is the one type whose
// strings come from a file, can be edited and are written back.
const int kKeyMapCustom = 3;

// A line's key text into its slot, converted from the ANSI code page;
// NUL characters are dropped, as the main window's reader drops them.
BOOL TakeKeyText(void* context, int slot, const char* text, int length)
{
    CString& key = ((CString*)context)[slot];
    key.Empty();
    if (length == 0)
        return TRUE;
    int chars = MultiByteToWideChar(CP_ACP, 0, text, length, NULL, 0);
    LPWSTR buffer = chars > 0 ? key.GetBuffer(chars) : NULL;
    if (!buffer)
        return chars == 0;
    MultiByteToWideChar(CP_ACP, 0, text, length, buffer, chars);
    // The kept characters move down in place: the three characters 'a', NUL, 'b' become "ab" with
    // kept at 2. ReleaseBuffer then needs that explicit length, because old characters may still
    // stand behind it.
    int kept = 0;
    for (int i = 0; i < chars; i++)
        if (buffer[i])
            buffer[kept++] = buffer[i];
    key.ReleaseBuffer(kept);
    return TRUE;
}

} // namespace

void CDlgOptions::KeyBytesToPrintable(CString& out, const char* bytes)
{
    out.Empty();
    for (const BYTE* b = (const BYTE*)bytes; b && *b; b++) {
        // The continue statements go on with the loop over the bytes, so a character with a short
        // escape never reaches the hexadecimal test. ESC followed by "[A" comes out as \x1B[A.
        switch (*b) {
        case 0x08: out += L"\\b"; continue;
        case 0x09: out += L"\\t"; continue;
        case 0x0A: out += L"\\n"; continue;
        case 0x0D: out += L"\\r"; continue;
        }
        if (*b < 0x20 || *b == 0x7F) {
            CString escape;
            escape.Format(L"\\x%02X", *b);
            out += escape;
        } else {
            out += (WCHAR)*b;
        }
    }
}

// Replaces the strings of every slot, so a modified custom map must be saved before this is
// called.
void CDlgOptions::LoadKeyMap(int type)
{
    if (type == kKeyMapCustom) {
        ReadCustomKeyMap();
    } else {
        BYTE kind = type == KEYMAP_XTERM ? KEYMAP_XTERM : KEYMAP_VT100;
        for (int slot = 0; slot < KEY_MAP_SLOTS; slot++)
            KeyBytesToPrintable(m_strKeys[slot], BuiltInKeyText(kind, slot));
    }
    Combo(IDC_OPT_KEY)->SetCurSel(0);
    ShowSelectedKey();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_OPT_KEY_TEXT), type == kKeyMapCustom);
    // The strings now match their source. Both fields are set after loading because
    // OnSelChangeKeyMapType and OnDestroy use them together to decide whether a save is due.
    m_bKeyMapModified = FALSE;
    m_nKeyMapType = (BYTE)type;
}

void CDlgOptions::ShowSelectedKey()
{
    int slot = Combo(IDC_OPT_KEY)->GetCurSel();
    m_bShowingKey = TRUE;
    SetDlgItemText(IDC_OPT_KEY_TEXT, slot >= 0 && slot < KEY_MAP_SLOTS ? m_strKeys[slot] : L"");
    m_bShowingKey = FALSE;
}

void CDlgOptions::OnSelChangeKey()
{
    ShowSelectedKey();
}

void CDlgOptions::OnChangeKeyString()
{
    int slot = Combo(IDC_OPT_KEY)->GetCurSel();
    // Text that ShowSelectedKey puts into the edit also raises the change notification. Without
    // the flag, merely selecting another key would mark the map as modified.
    if (m_bShowingKey || slot < 0 || slot >= KEY_MAP_SLOTS)
        return;
    GetDlgItemText(IDC_OPT_KEY_TEXT, m_strKeys[slot]);
    m_bKeyMapModified = TRUE;
}

void CDlgOptions::OnSelChangeKeyMapType()
{
    CComboBox* kinds = Combo(IDC_OPT_KEYMAP_TYPE);
    CString name = ComboText(IDC_OPT_KEYMAP_TYPE, kinds->GetCurSel());
    int type = name == L"VT100 KeyMap" ? KEYMAP_VT100
               : name == L"XTerm KeyMap" ? KEYMAP_XTERM : kKeyMapCustom;
    // Picking the current type again must not reload it, or unsaved custom edits would be replaced
    // by the file's strings.
    if (type == m_nKeyMapType)
        return;
    if (m_nKeyMapType == kKeyMapCustom && m_bKeyMapModified)
        SaveCustomKeyMap();
    LoadKeyMap(type);
}

// However the dialog closes, Save or Cancel, an edited custom map is
// written.
void CDlgOptions::OnDestroy()
{
    CDialog::OnDestroy();
    if (m_nKeyMapType == kKeyMapCustom && m_bKeyMapModified)
        SaveCustomKeyMap();
}

void CDlgOptions::ReadCustomKeyMap()
{
    // Emptied first, so a slot stays empty when the path, the file or its line is not there.
    for (int slot = 0; slot < KEY_MAP_SLOTS; slot++)
        m_strKeys[slot].Empty();
    WCHAR path[MAX_PATH];
    if (!GetCustomKeyMapPath(path))
        return;
    CWaitCursor wait;
    ReadKeyMapLines(path, TakeKeyText, m_strKeys);
}

char* CDlgOptions::BuildKeyMapFile(const CString keys[KEY_MAP_SLOTS], DWORD* size)
{
    // The first pass measures and the second writes, with the same conversion arguments in both. A
    // two-letter name with three bytes of text takes 2 + 2 + 3 + 2 = 9 bytes. The block has no
    // ending NUL, so callers must go by the size.
    int texts[KEY_MAP_SLOTS];
    DWORD total = 0;
    for (int slot = 0; slot < KEY_MAP_SLOTS; slot++) {
        texts[slot] = keys[slot].IsEmpty()
                          ? 0
                          : WideCharToMultiByte(CP_ACP, 0, keys[slot], keys[slot].GetLength(),
                                                NULL, 0, NULL, NULL);
        total += lstrlenA(KeySlotName(slot)) + 2 + texts[slot] + 2;
    }
    char* bytes = new char[total];
    if (!bytes)
        return NULL;
    char* at = bytes;
    for (int slot = 0; slot < KEY_MAP_SLOTS; slot++) {
        int name = lstrlenA(KeySlotName(slot));
        memcpy(at, KeySlotName(slot), name);
        at += name;
        memcpy(at, " ;", 2);
        at += 2;
        if (texts[slot])
            WideCharToMultiByte(CP_ACP, 0, keys[slot], keys[slot].GetLength(), at, texts[slot],
                                NULL, NULL);
        at += texts[slot];
        memcpy(at, "\r\n", 2);
        at += 2;
    }
    *size = total;
    return bytes;
}

BOOL CDlgOptions::SaveCustomKeyMap()
{
    DWORD size = 0;
    char* bytes = BuildKeyMapFile(m_strKeys, &size);
    WCHAR path[MAX_PATH];
    // The tests run in order: without a block no path is asked for, and without a path nothing is
    // written.
    BOOL saved = bytes && GetCustomKeyMapPath(path) && SaveFileReplacing(path, bytes, size);
    delete[] bytes;
    if (!saved)
        MessageBox(L"Saving CUSTOM KeyMap data failed!", L" Vexaro", MB_OK | MB_ICONERROR);
    return saved;
}
