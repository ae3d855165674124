// The macro menu: the lines of "macro.txt" and the command-line history
// made into a pop-up menu with sub-menus and separators, and the escapes of
// the text a chosen item sends. No window is needed for any of it.
#pragma once
#include "platform/win32.h"
#include <vector>
#include "platform/mfc/ClassLib.h"

class CMacroMenu {
public:
    CMacroMenu();
    ~CMacroMenu();

    // FALSE when the root menu cannot be made.
    BOOL Create();
    // The macro items of a macro file; a file that cannot be opened, or
    // does not fit in memory, gives none.
    void AddMacroFile(LPCWSTR path);
    // One line of a macro file; ended FALSE for a last line without CR.
    // FALSE when memory ran out.
    BOOL AddLine(const char* line, int length, BOOL ended);
    // A separator and an item per history entry ("cmd2\rcmd1\r"); each
    // sends its entry as typed, in the code page, and Enter.
    void AddHistory(const CString& history, UINT codePage, BOOL sendCrLf);
    // "No Macro Defined!" in a menu left empty.
    void FinishEmpty();

    HMENU Root() const { return m_hRoot; }
    // What the item sends, before its escapes; NULL when nothing. *escaped
    // tells whether the escapes apply.
    char* TextToSend(UINT id, UINT codePage, BOOL* escaped) const;

private:
    struct Item
    {
        char* text;
        BOOL asTyped;
    };
    HMENU Current() const { return m_open.empty() ? m_hRoot : m_open.back(); }
    BOOL AppendItem(HMENU menu, UINT flags, LPCWSTR label, char* text, BOOL asTyped);
    BOOL AddMacro(const char* line, int length);
    BOOL OpenSubMenu(const char* line, int length);
    void CloseSubMenu();
    void FreeItems();

    HMENU m_hRoot;
    // The sub-menus being filled, innermost last.
    std::vector<HMENU> m_open;
    BOOL m_bNameExpected;
    // Per command id from 1: the item's own send text, or NULL.
    std::vector<Item> m_items;
};

// Sends a macro's text piece by piece: the bytes up to the next backslash
// in one call, then each escape as one byte.
typedef void (*MacroPieceSink)(void* context, const char* bytes, int length);
void SendMacroText(const char* text, MacroPieceSink sink, void* context);
