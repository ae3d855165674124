#include "platform/win32.h"
#include <cstring>
#include "app/MacroMenu.h"
#include "app/FileRoutines.h"
#include "terminal/AnsiBuffer.h"

namespace {

BOOL IsLine(const char* line, int length, const char* text)
{
    return length == (int)strlen(text) && memcmp(line, text, length) == 0;
}

// "\{" and "\}" stand for the brace alone.
void UnescapeBrace(const char** line, int* length)
{
    if (IsLine(*line, *length, "\\{") || IsLine(*line, *length, "\\}")) {
        (*line)++;
        (*length)--;
    }
}

// 8-bit text of the ANSI code page as a new wide text; NULL when memory ran
// out.
WCHAR* AnsiToWide(const char* text, int length)
{
    int n = length > 0 ? MultiByteToWideChar(CP_ACP, 0, text, length, NULL, 0) : 0;
    WCHAR* wide = new WCHAR[n + 1];
    if (!wide)
        return NULL;
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text, length, wide, n);
    wide[n] = 0;
    return wide;
}

char* CopyBytes(const char* bytes, int length)
{
    char* copy = new char[length + 1];
    if (copy) {
        memcpy(copy, bytes, length);
        copy[length] = 0;
    }
    return copy;
}

BOOL OnMacroLine(void* context, const char* line, int length, BOOL ended)
{
    return ((CMacroMenu*)context)->AddLine(line, length, ended);
}

} // namespace

CMacroMenu::CMacroMenu() : m_hRoot(NULL), m_bNameExpected(FALSE) {}

CMacroMenu::~CMacroMenu()
{
    if (m_hRoot)
        DestroyMenu(m_hRoot);
    FreeItems();
}

void CMacroMenu::FreeItems()
{
    for (Item& item : m_items)
        delete[] item.text;
    m_items.clear();
}

BOOL CMacroMenu::Create()
{
    m_hRoot = CreatePopupMenu();
    return m_hRoot != NULL;
}

void CMacroMenu::AddMacroFile(LPCWSTR path)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              NULL);
    if (file == INVALID_HANDLE_VALUE)
        return;
    BOOL ok = ReadTextLines(file, OnMacroLine, this);
    CloseHandle(file);
    m_open.clear();
    m_bNameExpected = FALSE;
    if (ok)
        return;
    // What could not be held counts as no file at all.
    DestroyMenu(m_hRoot);
    FreeItems();
    m_hRoot = CreatePopupMenu();
}

BOOL CMacroMenu::AddLine(const char* line, int length, BOOL ended)
{
    if (!ended)
        return AddMacro(line, length);
    if (IsLine(line, length, "{")) {
        m_bNameExpected = TRUE;
        return TRUE;
    }
    if (IsLine(line, length, "}")) {
        CloseSubMenu();
        return TRUE;
    }
    if (m_bNameExpected)
        return OpenSubMenu(line, length);
    if (length == 0)
        return AppendMenuW(Current(), MF_SEPARATOR, 0, NULL);
    return AddMacro(line, length);
}

BOOL CMacroMenu::AppendItem(HMENU menu, UINT flags, LPCWSTR label, char* text, BOOL asTyped)
{
    // The table owns the text from here on, also when the item fails.
    Item item = {text, asTyped};
    m_items.push_back(item);
    return AppendMenuW(menu, flags, (UINT_PTR)m_items.size(), label);
}

BOOL CMacroMenu::AddMacro(const char* line, int length)
{
    UnescapeBrace(&line, &length);
    const char* semicolon = (const char*)memchr(line, ';', length);
    int labelLength = semicolon ? (int)(semicolon - line) : length;
    char* text = NULL;
    if (semicolon && semicolon + 1 < line + length) {
        text = CopyBytes(semicolon + 1, (int)(line + length - semicolon - 1));
        if (!text)
            return FALSE;
    }
    WCHAR* label = AnsiToWide(line, labelLength);
    if (!label) {
        delete[] text;
        return FALSE;
    }
    BOOL ok = AppendItem(Current(), MF_STRING, label, text, FALSE);
    delete[] label;
    return ok;
}

BOOL CMacroMenu::OpenSubMenu(const char* line, int length)
{
    UnescapeBrace(&line, &length);
    WCHAR* name = AnsiToWide(line, length);
    HMENU sub = name ? CreatePopupMenu() : NULL;
    BOOL ok = sub && AppendMenuW(Current(), MF_POPUP, (UINT_PTR)sub, name);
    delete[] name;
    if (!ok) {
        if (sub)
            DestroyMenu(sub);
        return FALSE;
    }
    m_open.push_back(sub);
    m_bNameExpected = FALSE;
    return TRUE;
}

void CMacroMenu::CloseSubMenu()
{
    if (m_open.empty())
        return;
    HMENU sub = m_open.back();
    if (GetMenuItemCount(sub) == 0)
        AppendItem(sub, MF_STRING | MF_GRAYED, L"None", NULL, FALSE);
    m_open.pop_back();
}

void CMacroMenu::AddHistory(const CString& history, UINT codePage, BOOL sendCrLf)
{
    if (history.IsEmpty())
        return;
    AppendMenuW(m_hRoot, MF_SEPARATOR, 0, NULL);
    LPCWSTR enter = sendCrLf ? L"\\r\\n" : L"\\r";
    int start = 0;
    while (start < history.GetLength()) {
        int cr = history.Find(L'\r', start);
        if (cr < 0)
            cr = history.GetLength();
        CString entry = history.Mid(start, cr - start);
        start = cr + 1;
        char* typed = WideToMultiByteAlloc(codePage, entry);
        char* text = NULL;
        if (typed) {
            int n = lstrlenA(typed);
            text = new char[n + 3];
            if (text) {
                memcpy(text, typed, n);
                lstrcpyA(text + n, sendCrLf ? "\r\n" : "\r");
            }
            delete[] typed;
        }
        AppendItem(m_hRoot, MF_STRING, entry + enter, text, TRUE);
    }
}

void CMacroMenu::FinishEmpty()
{
    if (GetMenuItemCount(m_hRoot) == 0)
        AppendItem(m_hRoot, MF_STRING | MF_GRAYED, L"No Macro Defined!", NULL, FALSE);
}

char* CMacroMenu::TextToSend(UINT id, UINT codePage, BOOL* escaped) const
{
    *escaped = FALSE;
    if (id < 1 || id > m_items.size())
        return NULL;
    const Item& item = m_items[id - 1];
    *escaped = !item.asTyped;
    if (item.text)
        return CopyBytes(item.text, lstrlenA(item.text));
    if (item.asTyped)
        return NULL;
    int n = GetMenuStringW(m_hRoot, id, NULL, 0, MF_BYCOMMAND);
    if (n <= 0)
        return NULL;
    WCHAR* label = new WCHAR[n + 1];
    if (!label)
        return NULL;
    GetMenuStringW(m_hRoot, id, label, n + 1, MF_BYCOMMAND);
    WCHAR* semicolon = label;
    while (*semicolon && *semicolon != L';')
        semicolon++;
    char* text = WideToMultiByteAlloc(codePage, *semicolon ? semicolon + 1 : label);
    delete[] label;
    return text;
}

void SendMacroText(const char* text, MacroPieceSink sink, void* context)
{
    const char* p = text;
    while (*p) {
        const char* backslash = strchr(p, '\\');
        int run = backslash ? (int)(backslash - p) : (int)strlen(p);
        if (run > 0)
            sink(context, p, run);
        if (!backslash)
            return;
        p = backslash + 1;
        char byte;
        switch (*p) {
        case 0:
            return;
        case 'b': byte = '\b'; break;
        case 'n': byte = '\n'; break;
        case 'r': byte = '\r'; break;
        case 't': byte = '\t'; break;
        case 'x':
            if (!p[1] || !p[2])
                return;
            byte = (char)HexPairToByte((BYTE)p[1], (BYTE)p[2]);
            p += 2;
            break;
        default:
            // No escape of its own: the backslash goes with what follows.
            p++;
            continue;
        }
        sink(context, &byte, 1);
        p++;
    }
}
