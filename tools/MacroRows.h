// The rows of the macro editor's list: one per line of "macro.txt", each a
// kind and a text, with the file read into rows and written back, and the
// editing operations on them. No window is needed for any of it.
#pragma once
#include "platform/win32.h"
#include <vector>
#include "platform/mfc/ClassLib.h"
#include "terminal/AnsiBuffer.h"

enum MacroRowKind
{
    MACRO_ROW_MACRO = 0,
    MACRO_ROW_NAME = 1,
    MACRO_ROW_START = 2,
    MACRO_ROW_END = 3,
    MACRO_ROW_SEPARATOR = 4,
};

struct MacroRow
{
    int kind;
    CString text;   // macros and names only
};

// What the list shows for a row.
CString MacroRowText(const MacroRow& row);

// "macro.txt" in the program's folder; FALSE when that path cannot be had.
BOOL GetMacroFilePath(WCHAR path[MAX_PATH]);

class CMacroRows {
public:
    // The rows of a macro file; none when it cannot be opened or held.
    void ReadFile(LPCWSTR path);
    // One line of the file; ended FALSE for a last line without CR.
    void AddLine(const char* line, int length, BOOL ended);
    // The file's bytes, every line ended by CR LF; FALSE when memory ran out.
    BOOL FileBytes(CAnsiBuffer* bytes) const;
    // Rewrites the file whole through the one saver; on failure the old
    // file stays as it was.
    BOOL Save(LPCWSTR path) const;

    // Where a new row goes for a selection (-1: none).
    int InsertPosition(int selected) const;
    // Inserts a row where new rows go; returns its index.
    int Insert(int selected, int kind, LPCWSTR text = L"");
    // A start row and its name row; returns the name row's index.
    int InsertSubMenu(int selected);
    // Deletes the selected row (a name or start row with its start or
    // name); returns the row to select, -1 when none is left.
    int Delete(int selected);
    // Move the selected unit past its neighbour; return the selection.
    int MoveUp(int selected);
    int MoveDown(int selected);

    std::vector<MacroRow> rows;

private:
    // The first and last row of the unit that the row belongs to.
    void Unit(int selected, int* first, int* last) const;
    void MoveBlock(int from, int count, int to);
    BOOL m_bNameExpected = FALSE;
};
