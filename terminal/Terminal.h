// The terminal object: line array (scroll-back then screen), cursor,
// modes, parser state, palette and the back buffer everything is drawn to.
#pragma once
#include "platform/win32.h"
#include "terminal/TermLine.h"

class CTerminal;
class CBackBuffer;
class CBitmapFont;

typedef void (*TermByteHandler)(CTerminal* term, BYTE b);

// Designated character sets of G0 and G1; only the line-drawing set
// changes what is drawn.
enum CharsetId : BYTE
{
    CHARSET_OTHER = 0,
    CHARSET_A = 1,
    CHARSET_B = 2,
    CHARSET_LINE_DRAWING = 3,
    CHARSET_1 = 4,
    CHARSET_2 = 5,
};

// Growable array of line pointers; entries may be NULL (empty lines).
struct CTermLineArray
{
    CTermLine** data;
    int count;
    int allocated;
    int growBy;
};

class CTerminal
{
public:
    CTerminal(HWND owner, int width, int height, const TERMINAL_OPTIONS* options);
    ~CTerminal();

    // Object, screen and scroll-back.
    void ApplySettings(const TERMINAL_OPTIONS* options);
    CTermLine* GetLine(int index);
    void TrimScrollBack();
    void KeepCursorVisible();
    void FlushInvalidRect(HWND hwnd);
    void MoveScreenTop(int newTop);
    void ScrollRegion(int op, int first, int n);
    void ResizeToClient();
    void LayoutFromWindow(BOOL fixedLayout, BOOL wide);
    void ApplyFontAndColors(const TERMINAL_OPTIONS* options);
    void ScrollViewTo(HWND hwnd, int column, int line);
    void ScrollViewStep(HWND hwnd, int action);
    BOOL PanView(int direction);
    void EnterScrollMode();
    void LeaveScrollMode();
    void Feed(HWND hwnd, const BYTE* data, int n);
    void FeedString(HWND hwnd, const char* text);
    void SoftReset();
    void ClearScreen();

    // Parser.
    static void HandleGroundByte(CTerminal* term, BYTE b);
    static void HandleEscapeByte(CTerminal* term, BYTE b);
    void PrintByte(BYTE b);
    void MoveCursor(int op, int rows, int columns);
    void EditScreen(int op, int n = 0);
    void SetRendition(int code);
    void RestoreCursor();
    int NextTabStopDistance(int column);

    // Renderer.
    void SetupFont();
    void ApplyAttrColors(CellAttr attr);
    int NearestPaletteIndex(COLORREF color, int count);
    void DrawGlyph(int x, int y, const BYTE cell[2]);
    void DrawTextRun(int x, int y, const BYTE* text, int n);
    void PrepareLineDrawGlyph(int c);
    void RenderLines(int first, int last);
    void Paint(HDC hdc, const RECT* rect);
    void InvertArea(const RECT* rect);
    void CreateCursorCaret(HWND hwnd);
    void DestroyCursorCaret(HWND hwnd);

    // Capture (the hooks of the line feed and the wrap).
    void CaptureLine();
    void CloseCapture();

    HWND m_hwndOwner;
    CBackBuffer* m_pBackBuffer;
    int m_cxClient, m_cyClient;
    int m_cxCell, m_cyCell;
    int m_nColumns, m_nRows;
    int m_nTopMargin, m_nBottomMargin;
    TERMINAL_OPTIONS m_options;
    CBitmapFont* m_pBitmapFont;
    HFONT m_hFont, m_hOldFont;
    CTermLineArray m_lines;
    int m_nScreenTop;
    int m_nViewTop;
    int m_nFirstColumn;
    CellAttr m_attr;
    CellAttr m_leadAttr;
    CellAttr m_savedAttr;
    BYTE m_nFieldMark;
    COLORREF m_palette[18];
    COLORREF m_crForeground, m_crBackground;
    int m_nCursorColumn;
    int m_nCursorLine;
    int m_nSavedColumn, m_nSavedRow;
    BYTE m_nPendingLead;
    RECT m_rcDirty;
    HANDLE m_hCapture;
    WCHAR m_strBellPath[MAX_PATH];
    TermByteHandler m_pfnByteHandler;
    int m_nIntroducer;
    BOOL m_bPrivateEquals, m_bPrivateQuestion;
    BYTE m_nParamChar, m_nParamIndex;
    char m_params[8][5];
    char m_tabStops[132];
    BOOL m_bAppCursorKeys;
    BOOL m_bKeypadApp;
    BYTE m_nG0, m_nG1;
    BOOL m_bOriginMode, m_bVt52;
    char m_nLineDrawChar;
    HDC m_hLineDrawSrcDC, m_hLineDrawCellDC;
    HBITMAP m_hLineDrawSrc, m_hLineDrawSrcOld, m_hLineDrawCell, m_hLineDrawCellOld;
    BOOL m_nSavedMouseMode, m_nMouseMode;
    BOOL m_bInsertMode;
    BOOL m_bScrollMode;
    int m_nScrollModeViewTop, m_nScrollModeFirstColumn;
    int m_selection[4];
    void* m_pTransfer;
};
