// One screen or scroll-back line, the cell attribute word and the
// terminal's options record.
#pragma once
#include "platform/win32.h"

typedef DWORD CellAttr;

enum : CellAttr
{
    ATTR_LEAD_BYTE = 0x00000001,
    ATTR_FIELD_MARK = 0x0000000E,     // bits 1-3
    ATTR_LINE_DRAWING = 0x00008000,
    ATTR_CONCEALED = 0x00010000,
    ATTR_REVERSE = 0x00020000,
    ATTR_BLINK = 0x00040000,
    ATTR_UNDERLINE = 0x00080000,
    ATTR_DIM = 0x00100000,
    ATTR_BOLD = 0x00200000,
    ATTR_BG_INDEX = 0x07C00000,       // bits 22-26
    ATTR_FG_INDEX = 0xF8000000,       // bits 27-31
};

const int ATTR_FIELD_SHIFT = 1;
const int ATTR_BG_SHIFT = 22;
const int ATTR_FG_SHIFT = 27;
// Bits that do not change how a cell is drawn.
const CellAttr ATTR_NOT_DRAWN = 0x800F;

struct CTermLine
{
    char* chars;        // one byte per cell (new[])
    CellAttr* attrs;    // one attribute per cell (new[])
    int length;         // cells in use
    int capacity;       // cells allocated in both arrays

    CTermLine() : chars(NULL), attrs(NULL), length(0), capacity(0) {}
    CTermLine(const char* srcChars, const CellAttr* srcAttrs, int n);
    ~CTermLine();

    void SetLength(int n);
    void InsertBlanks(int col, int n, CellAttr attr);
    void DeleteCells(int col, int n);
    void Erase(int mode, int col, int n, CellAttr attr);
    WORD PutByte(BOOL doubleByte, BOOL insert, int col, BYTE* pendingLead,
                 CellAttr* pendingAttr, BYTE b, CellAttr attr);
    void TakeTail(CTermLine* src, int col);

private:
    BOOL Reallocate(int size, int keep);
    void StoreCell(BOOL insert, int col, BYTE b, CellAttr attr);
};

// The terminal's display, behaviour and session settings. Copied whole,
// so it holds no pointers.
struct TERMINAL_OPTIONS
{
    WCHAR faceName[32];
    BYTE pointSize;
    BYTE charset;
    BOOL underline;
    UINT codePage;
    BOOL doubleByte;
    int fontNumber;             // 0 system font, n >= 1 built-in font n - 1
    COLORREF textColor;
    COLORREF backgroundColor;
    UINT scrollBackLines;
    char terminalType[32];
    BOOL sendCrLf;
    BOOL addLf;
    BOOL autoWrap;
    BOOL localEcho;
    BOOL virtualScreen;
    BOOL smartClick;
    BOOL alwaysAddEnter;
    BOOL neverAddEnter;
    BYTE hwButtonKey;
    BOOL largeKeyPanel;
};
