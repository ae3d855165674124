// The terminal object: line array (scroll-back then screen), cursor,
// modes, parser state, palette and the back buffer everything is drawn to.
#pragma once
#include "platform/win32.h"
#include "terminal/BackBuffer.h"
#include "terminal/MonoMask.h"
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

    // Two threads share the object: a session's worker feeds blocks (Lock,
    // every byte through m_pfnByteHandler, KeepCursorVisible, Unlock, then
    // FlushInvalidRect), and the user-interface thread paints, scrolls,
    // resizes and resets, each operation taking the lock itself. The lock
    // is recursive, and the terminal lets go of every level it holds around
    // whatever waits on the other thread: replies and the column switch
    // (SendMessage), the window update of FlushInvalidRect and the bell.
    // A byte handler of another module must do the same before it sends
    // across threads. The back buffer's bits are written straight (glyphs,
    // line-drawing cells, fills, scrolls, inversion) only under this lock,
    // as is every GDI call on its DC, and Paint copies under it: a paint
    // never shows half a glyph or a half-moved row. The back buffer is
    // replaced only under it too, so a draw that found it by its DC
    // (CBackBuffer::FromDC) writes into a live bitmap. The worker holds it
    // only while it parses and draws a block, never while the window paints.
    void Lock();
    void Unlock();
    int SuspendLock();
    void ResumeLock(int depth);

    // Object, screen and scroll-back.
    void ApplySettings(const TERMINAL_OPTIONS* options);
    // Both run for every printed byte: the common case stays inline.
    CTermLine* GetLine(int index)
    {
        if (index >= 0 && index < m_lines.count && m_lines.data[index] != NULL)
            return m_lines.data[index];
        return CreateLine(index);
    }
    void TrimScrollBack()
    {
        if (m_lines.count > KeptLines())
            DropOldestLines();
    }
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
    BOOL SetupFont();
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

    // Renderer helpers. HasFont is FALSE when no font at all could be set
    // up at creation: there is no cell size to lay out with, so the creator
    // must check it. A later font change that fails keeps the cell size.
    BOOL HasFont() const { return m_cxCell > 0 && m_cyCell > 0; }
    HDC BackBufferDC() const { return m_pBackBuffer != NULL ? m_pBackBuffer->m_hDC : NULL; }
    BOOL UseBitmapFont(int n);
    BOOL UseSystemFont();
    void SelectSystemFont();
    void DeselectSystemFont();
    void DrawLineDrawGlyph(int x, int y, int c);
    void DrawLineDrawRun(int x, int y, const BYTE* chars, int n);
    BOOL PrepareLineDrawStrip();
    void ReleaseLineDrawGlyphs();
    void FillBackground(const RECT* rect);
    void GdiDrewIntoBackBuffer();
    void ApplyColorsIfChanged(CellAttr attr, CellAttr* applied);
    void RenderLine(CTermLine* line, int y);

    // Pen input and blinking, on the user-interface thread. TrackPointer's
    // kinds: 1 pen down, 2 plain tap (no SmartClick, no fields), 3 pen
    // moved; it returns the mouse-report mode.
    int TrackPointer(int kind, const POINT* pt, RECT* changed1, RECT* changed2);
    int GetSelectionLength();
    void GetSelectionRect(RECT* out);
    void GetSelectionText(char* buffer, int size);
    BOOL SelectionHasField();
    void GetFieldText(char* out, int* length, BOOL* addEnter);
    void BlinkTick(HWND hwnd);
    // The window took the pending blink-timer start: the next blinking
    // draw may ask again.
    void BlinkRequestTaken() { InterlockedExchange(&m_nBlinkPending, 0); }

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
    RECT m_rcUnpainted;         // invalidated in the window, not yet copied by Paint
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
    CMonoMask m_lineDrawStrip;  // the prepared cells of characters 96-126 side by side
    BOOL m_nSavedMouseMode, m_nMouseMode;
    BOOL m_bInsertMode;
    BOOL m_bScrollMode;
    int m_nScrollModeViewTop, m_nScrollModeFirstColumn;
    int m_selection[4];         // anchor column, line; end column, line
    LONG m_nBlinkPending;       // a blink-timer start is posted and not yet taken
    void* m_pTransfer;

private:
    // Screen and view bookkeeping. KeptLines: how many lines the array may
    // hold, the screen included.
    int KeptLines() const
    {
        UINT limit = m_options.scrollBackLines > 0x7FFFFFFFu ? 0x7FFFFFFFu
                                                             : m_options.scrollBackLines;
        return (int)limit > m_nRows ? (int)limit : m_nRows;
    }
    int VisibleRows() const;
    int VisibleColumns() const;
    int LastColumn() const;
    int LastRow() const;
    int CursorCellColumn() const;
    // Without a bitmap in the back buffer there is nothing to draw into:
    // the lines, cursor and view are kept as ever, only the pixel work is
    // skipped.
    BOOL CanDraw() const { return m_pBackBuffer && m_pBackBuffer->m_hDC && HasFont(); }
    void Redraw(int first, int last);
    // Inline: every printed byte grows the dirty rectangle.
    void AddDirty(int x, int y, int cx, int cy)
    {
        if (m_rcDirty.left >= m_rcDirty.right || m_rcDirty.top >= m_rcDirty.bottom) {
            SetRect(&m_rcDirty, x, y, x + cx, y + cy);
            return;
        }
        m_rcDirty.left = x < m_rcDirty.left ? x : m_rcDirty.left;
        m_rcDirty.top = y < m_rcDirty.top ? y : m_rcDirty.top;
        m_rcDirty.right = x + cx > m_rcDirty.right ? x + cx : m_rcDirty.right;
        m_rcDirty.bottom = y + cy > m_rcDirty.bottom ? y + cy : m_rcDirty.bottom;
    }
    void DirtyWholeClient();
    void ScrollPixels(int rows);
    void ResizeDrawingArea(int width, int height);
    void ResetColors();
    void ClearMarginsAndModes();
    BOOL InsertLineEntries(int index, int n);
    void RemoveLines(int index, int n);
    void DeleteAllLines();
    CTermLine* CreateLine(int index);
    void DropOldestLines();
    CTermLine* ExistingLine(int index) const;
    void EmptyLine(int index);
    void FollowCursorDown();
    void DropEmptyGap();
    BOOL ScrollBlockBounds(int first, int* top, int* bottom) const;
    void LoadBellPath();
    void RingBell();
    void WriteCaptureLine(const CTermLine* line, BOOL keepBlanks);
    LRESULT SendToOwner(WPARAM code, LPARAM lParam);

    // Selection.
    void PointerCell(const POINT* pt, int* column, int* line) const;
    void SelectPointerCell(int kind, int column, int line);
    BOOL SmartClickSelect(int column, int line);
    BOOL FindTapField(const CTermLine* line, int column, int* start, int* end) const;
    void TrackMove(const POINT* pt, RECT* changed1, RECT* changed2);
    void CellRange(int column1, int line1, int column2, int line2, RECT* out) const;
    BOOL OrderedSelection(int* firstColumn, int* firstLine, int* lastColumn,
                          int* lastLine) const;
    void ClearSelection();
    void ShiftSelection(int lines);

    // Parser. FlushLead: a pending lead byte goes out as a cell of its own.
    void FlushLead()
    {
        if (m_nPendingLead)
            PrintByte(0);
    }
    void LineFeed();
    void DrawPrinted(CTermLine* line, WORD stored, int width);
    BOOL WrapPrinted(CTermLine** line);
    void StartIntroducer(BYTE b);
    void ActOnIntroducer(BYTE b);
    void HandleSequenceByte(BYTE b);
    void HandleCsiByte(BYTE b);
    void DispatchCsi(BYTE final);
    void HandleOscByte(BYTE b);
    void DesignateCharset(BOOL g1, BYTE b);
    void AlignmentTest();
    void Index();
    void SaveCursor();
    void SetAnsiModes(BOOL set);
    void SetPrivateMode(int mode, BOOL set);
    void SetScrollMargins();
    void SendReply(const char* text);
    void AppendParamChar(BYTE c);
    void EndParam();
    int ParamCount() const;
    int Param(int i) const;
    BOOL IsColoured();
    COLORREF Bright(COLORREF c);
    COLORREF Normal(COLORREF c);
    COLORREF Emphasised(COLORREF c);
    COLORREF SlotFromIndex(CellAttr index, COLORREF fallback) const;
    void UpdateColorIndexes();
    void EraseInLine(int op, int n);
    void EraseInScreen(int op);
    void FillLineColoured(CTermLine* line);
    void EraseScreenToScrollBack(BOOL coloured);

    CRITICAL_SECTION m_lock;
    int m_nLockDepth;           // levels held by m_dwLockOwner
    DWORD m_dwLockOwner;
    BOOL m_bForeignSequence;    // CSI with intermediates or other markers: ignored
};
