#include "platform/win32.h"
#include <mmsystem.h>
#include <cstring>
#include "app/FileRoutines.h"
#include "resources/resource.h"
#include "terminal/BackBuffer.h"
#include "terminal/BitmapFont.h"
#include "terminal/SessionEvent.h"
#include "terminal/Terminal.h"
#include "terminal/RegistryValue.h"

namespace {

const COLORREF kAnsiColors[16] = {
    RGB(0x00, 0x00, 0x00), RGB(0xCD, 0x00, 0x00), RGB(0x00, 0xCD, 0x00), RGB(0xCD, 0xCD, 0x00),
    RGB(0x00, 0x00, 0xCD), RGB(0xCD, 0x00, 0xCD), RGB(0x00, 0xCD, 0xCD), RGB(0xE5, 0xE5, 0xE5),
    RGB(0x4D, 0x4D, 0x4D), RGB(0xFF, 0x00, 0x00), RGB(0x00, 0xFF, 0x00), RGB(0xFF, 0xFF, 0x00),
    RGB(0x00, 0x00, 0xFF), RGB(0xFF, 0x00, 0xFF), RGB(0x00, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF),
};

const WCHAR kProgramKey[] = L"Software\\Brimel Networks\\Vexaro";
const int kLineArrayStep = 64;

int Max(int a, int b) { return a > b ? a : b; }
int Min(int a, int b) { return a < b ? a : b; }

}  // namespace

CTerminal::CTerminal(HWND owner, int width, int height, const TERMINAL_OPTIONS* options)
    : m_hwndOwner(owner), m_pBackBuffer(NULL), m_cxClient(width), m_cyClient(height),
      m_cxCell(0), m_cyCell(0), m_nColumns(0), m_nRows(0), m_nTopMargin(-1), m_nBottomMargin(-1),
      m_options(), m_pBitmapFont(NULL), m_hFont(NULL), m_hOldFont(NULL),
      m_lines{ NULL, 0, 0, kLineArrayStep }, m_nScreenTop(0), m_nViewTop(0), m_nFirstColumn(0),
      m_attr(0), m_leadAttr(0), m_savedAttr(0), m_nFieldMark(0), m_palette(),
      m_crForeground(0), m_crBackground(0), m_nCursorColumn(0), m_nCursorLine(0),
      m_nSavedColumn(-1), m_nSavedRow(-1), m_nPendingLead(0), m_rcDirty(), m_rcUnpainted(),
      m_hCapture(INVALID_HANDLE_VALUE), m_strBellPath(), m_pfnByteHandler(HandleGroundByte),
      m_nIntroducer(-1), m_bPrivateEquals(FALSE), m_bPrivateQuestion(FALSE), m_nParamChar(0),
      m_nParamIndex(0), m_params(), m_tabStops(), m_bAppCursorKeys(FALSE), m_bKeypadApp(FALSE),
      m_nG0(0), m_nG1(0), m_bOriginMode(FALSE), m_bVt52(FALSE), m_nLineDrawChar(0),
      m_hLineDrawSrcDC(NULL), m_hLineDrawCellDC(NULL), m_hLineDrawSrc(NULL),
      m_hLineDrawSrcOld(NULL), m_hLineDrawCell(NULL), m_hLineDrawCellOld(NULL),
      m_nSavedMouseMode(FALSE), m_nMouseMode(FALSE), m_bInsertMode(FALSE), m_bScrollMode(FALSE),
      m_nScrollModeViewTop(0), m_nScrollModeFirstColumn(0), m_selection{ -1, -1, -1, -1 },
      m_nBlinkPending(0), m_pTransfer(NULL), m_nLockDepth(0), m_dwLockOwner(0), m_bForeignSequence(FALSE)
{
    InitializeCriticalSection(&m_lock);
    memset(m_tabStops, ' ', sizeof(m_tabStops));
    m_pBackBuffer = new CBackBuffer(width, height);
    if (m_pBackBuffer)
        ApplySettings(options);
    if (CanDraw()) {
        RECT all = { 0, 0, m_cxClient, m_cyClient };
        FillBackground(&all);
    }
    memcpy(m_palette, kAnsiColors, sizeof(kAnsiColors));
}

// The capture is closed first because it still writes the cursor's line. The font leaves the back
// buffer's DC before either is deleted, since GDI does not delete a selected font.
CTerminal::~CTerminal()
{
    CloseCapture();
    DeleteAllLines();
    delete[] m_lines.data;
    DeselectSystemFont();
    delete m_pBackBuffer;
    if (m_hFont)
        DeleteObject(m_hFont);
    delete m_pBitmapFont;
    ReleaseLineDrawGlyphs();
    DeleteCriticalSection(&m_lock);
}

// The depth and owner are tracked beside the critical section so that SuspendLock can tell how
// many levels this thread holds. Both change only while the lock is held.
void CTerminal::Lock()
{
    EnterCriticalSection(&m_lock);
    if (m_nLockDepth++ == 0)
        m_dwLockOwner = GetCurrentThreadId();
}

void CTerminal::Unlock()
{
    if (--m_nLockDepth == 0)
        m_dwLockOwner = 0;
    LeaveCriticalSection(&m_lock);
}

// Lets go of every level this thread holds (none when another thread or
// nobody holds the lock); ResumeLock takes them again.
int CTerminal::SuspendLock()
{
    // Read without the lock: the value can equal this thread's ID only if this thread stored it,
    // so a change by another thread cannot alter the answer.
    if (m_dwLockOwner != GetCurrentThreadId())
        return 0;
    int depth = m_nLockDepth;
    for (int i = 0; i < depth; i++)
        Unlock();
    return depth;
}

void CTerminal::ResumeLock(int depth)
{
    for (int i = 0; i < depth; i++)
        Lock();
}

// SendMessageW waits for the owner's thread, which may itself be waiting for this lock; holding it
// here could hang both. Other threads can change the terminal meanwhile, so callers must not rely
// on state they read before the call.
LRESULT CTerminal::SendToOwner(WPARAM code, LPARAM lParam)
{
    HWND owner = m_hwndOwner;
    int depth = SuspendLock();
    LRESULT result = SendMessageW(owner, WM_SESSION_EVENT, code, lParam);
    ResumeLock(depth);
    return result;
}

void CTerminal::ApplySettings(const TERMINAL_OPTIONS* options)
{
    PlaySoundW(NULL, NULL, 0);
    Lock();
    if (options)
        m_options = *options;
    DeleteAllLines();
    SetRectEmpty(&m_rcDirty);
    m_nCursorColumn = 0;
    m_nCursorLine = 0;
    m_nSavedColumn = m_nSavedRow = -1;
    m_nScreenTop = m_nViewTop = m_nFirstColumn = 0;
    ClearMarginsAndModes();
    m_options.underline = FALSE;
    ResetColors();
    m_pfnByteHandler = HandleGroundByte;
    m_nIntroducer = -1;
    m_bForeignSequence = FALSE;
    m_attr = m_leadAttr = m_savedAttr = 0;
    m_nPendingLead = 0;
    m_nFieldMark = 0;
    m_bAppCursorKeys = m_bKeypadApp = FALSE;
    m_nG0 = m_nG1 = CHARSET_OTHER;
    ReleaseLineDrawGlyphs();
    m_nSavedMouseMode = m_nMouseMode = FALSE;
    m_bInsertMode = FALSE;
    SetupFont();
    ApplyAttrColors(m_attr);
    LayoutFromWindow(m_options.virtualScreen, FALSE);
    memset(m_tabStops, ' ', sizeof(m_tabStops));
    ClearSelection();
    m_nScrollModeViewTop = m_nScrollModeFirstColumn = 0;
    LeaveScrollMode();
    LoadBellPath();
    Unlock();
}

// The program folder + "SystemBeepName" + ".wav", when all of it exists.
void CTerminal::LoadBellPath()
{
    m_strBellPath[0] = 0;
    WCHAR path[MAX_PATH];
    WCHAR* end = GetAppFolder(path);
    HKEY key;
    if (!end || RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    WCHAR name[MAX_PATH];
    BOOL found = ReadRegistryText(key, L"SystemBeepName", name, MAX_PATH);
    RegCloseKey(key);
    int room = MAX_PATH - (int)(end - path);
    if (!found || lstrlenW(name) + 4 >= room)
        return;
    lstrcpyW(end, name);
    lstrcatW(end, L".wav");
    DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        lstrcpyW(m_strBellPath, path);
}

// Plays on the feeding thread, synchronously, with the lock let go so that
// the window keeps painting (and a reset can stop the sound).
void CTerminal::RingBell()
{
    WCHAR path[MAX_PATH];
    // Copied while the lock is held, because ApplySettings may rewrite the path once it is let go.
    lstrcpynW(path, m_strBellPath, MAX_PATH);
    int depth = SuspendLock();
    PlaySoundW(NULL, NULL, 0);
    // Tries the configured file, then the sound in the program's resources, then the system beep.
    if (!path[0] || !PlaySoundW(path, NULL, SND_FILENAME | SND_SYNC | SND_NODEFAULT)) {
        if (!PlaySoundW(MAKEINTRESOURCEW(IDW_BELL), GetModuleHandleW(NULL),
                        SND_RESOURCE | SND_SYNC | SND_NODEFAULT))
            MessageBeep(MB_ICONEXCLAMATION);
    }
    ResumeLock(depth);
}

// Counts whole rows only: a height of 245 with 16-pixel cells gives 15. The result is 0 while
// there is no cell size.
int CTerminal::VisibleRows() const
{
    return m_cyCell > 0 ? m_cyClient / m_cyCell : 0;
}

int CTerminal::VisibleColumns() const
{
    return m_cxCell > 0 ? m_cxClient / m_cxCell : 0;
}

// The last column and row the cursor may be put on; 0 even for an empty
// screen, so that no position ever lies before a line.
int CTerminal::LastColumn() const
{
    return m_nColumns > 0 ? m_nColumns - 1 : 0;
}

// The cell the cursor stands on. After the last column was written the
// cursor column is one past it, a wrap still to come; every move and report
// starts from the last column itself, as on a VT100.
int CTerminal::CursorCellColumn() const
{
    return Min(m_nCursorColumn, LastColumn());
}

int CTerminal::LastRow() const
{
    return m_nRows > 0 ? m_nRows - 1 : 0;
}

void CTerminal::Redraw(int first, int last)
{
    if (CanDraw())
        RenderLines(first, last);
}

void CTerminal::DirtyWholeClient()
{
    SetRect(&m_rcDirty, 0, 0, m_cxClient, m_cyClient);
}

// Moves the drawn view up by rows lines (down when negative) after the view
// top has changed by as much, and redraws only the uncovered strip.
void CTerminal::ScrollPixels(int rows)
{
    if (rows == 0 || !CanDraw())
        return;
    int vr = VisibleRows();
    if (rows >= vr || -rows >= vr) {
        RenderLines(-1, -1);
        return;
    }
    RECT client = { 0, 0, m_cxClient, m_cyClient };
    m_pBackBuffer->Scroll(&client, 0, -rows * m_cyCell);
    RECT strip = client;
    if (rows > 0)
        strip.top = m_cyClient - rows * m_cyCell;
    else
        strip.bottom = -rows * m_cyCell;
    FillBackground(&strip);
    DirtyWholeClient();
    RenderLines(m_nViewTop + strip.top / m_cyCell, m_nViewTop + strip.bottom / m_cyCell + 1);
}

// A new back buffer of the new size, the system font selected into it,
// the current colours and the whole view drawn again.
void CTerminal::ResizeDrawingArea(int width, int height)
{
    m_cxClient = width;
    m_cyClient = height;
    // The font outlives the buffer, so it is taken out of the old DC before that is deleted.
    DeselectSystemFont();
    delete m_pBackBuffer;
    m_pBackBuffer = new CBackBuffer(width, height);
    if (!m_pBackBuffer)
        return;
    SelectSystemFont();
    ApplyAttrColors(m_attr);
    Redraw(-1, -1);
}

// Colour slots, the back buffer's colours and the palette's default entries
// from the record.
void CTerminal::ResetColors()
{
    m_crForeground = m_options.textColor;
    m_crBackground = m_options.backgroundColor;
    m_palette[16] = m_options.textColor;
    m_palette[17] = m_options.backgroundColor;
    if (m_pBackBuffer && m_pBackBuffer->m_hDC) {
        SetTextColor(m_pBackBuffer->m_hDC, m_options.textColor);
        SetBkColor(m_pBackBuffer->m_hDC, m_options.backgroundColor);
    }
}

void CTerminal::ClearMarginsAndModes()
{
    m_nTopMargin = m_nBottomMargin = -1;
    m_bOriginMode = FALSE;
    m_bVt52 = FALSE;
}

// Opens n NULL entries at index, which must not exceed the count. A NULL entry is a blank line
// that CreateLine allocates when it is needed. On failure the list is unchanged.
BOOL CTerminal::InsertLineEntries(int index, int n)
{
    if (n < 1)
        return TRUE;
    int needed = m_lines.count + n;
    if (needed > m_lines.allocated) {
        // The reserve is the larger of growBy and half the need: 100 entries allocate 164 with a
        // step of 64, and 200 allocate 300.
        int size = needed + Max(m_lines.growBy, needed / 2);
        CTermLine** data = new CTermLine*[size];
        if (!data)
            return FALSE;
        if (m_lines.count)
            memcpy(data, m_lines.data, m_lines.count * sizeof(CTermLine*));
        delete[] m_lines.data;
        m_lines.data = data;
        m_lines.allocated = size;
    }
    memmove(m_lines.data + index + n, m_lines.data + index,
            (m_lines.count - index) * sizeof(CTermLine*));
    memset(m_lines.data + index, 0, n * sizeof(CTermLine*));
    m_lines.count = needed;
    return TRUE;
}

// Clips n to the stored lines. Later lines move down by n, so callers holding indices above the
// removed block must adjust them.
void CTerminal::RemoveLines(int index, int n)
{
    if (index < 0 || index >= m_lines.count || n < 1)
        return;
    n = Min(n, m_lines.count - index);
    for (int i = index; i < index + n; i++)
        delete m_lines.data[i];
    memmove(m_lines.data + index, m_lines.data + index + n,
            (m_lines.count - index - n) * sizeof(CTermLine*));
    m_lines.count -= n;
}

void CTerminal::DeleteAllLines()
{
    RemoveLines(0, m_lines.count);
}

// NULL stands both for an index outside the array and for a blank line not yet allocated.
CTermLine* CTerminal::ExistingLine(int index) const
{
    return index >= 0 && index < m_lines.count ? m_lines.data[index] : NULL;
}

void CTerminal::EmptyLine(int index)
{
    CTermLine* line = ExistingLine(index);
    if (line && line->length > 0)
        line->SetLength(0);
}

// GetLine's slow path: a NULL entry or one past the end of the array.
CTermLine* CTerminal::CreateLine(int index)
{
    if (index < 0)
        return NULL;
    if (index < m_lines.count) {
        CTermLine*& entry = m_lines.data[index];
        if (!entry)
            entry = new CTermLine();
        return entry;
    }
    // The line is allocated before the array grows, so a failure leaves no added entries. With 10
    // lines, index 14 adds five entries and only the last gets a line.
    CTermLine* line = new CTermLine();
    if (!line || !InsertLineEntries(m_lines.count, index + 1 - m_lines.count)) {
        delete line;
        return NULL;
    }
    m_lines.data[index] = line;
    return line;
}

void CTerminal::DropOldestLines()
{
    int excess = m_lines.count - KeptLines();
    // Lines below the screen (after a shrinking resize) can outnumber the
    // limit; the screen itself is never trimmed, so no index turns negative.
    if (excess > m_nScreenTop)
        excess = m_nScreenTop;
    if (excess <= 0)
        return;
    RemoveLines(0, excess);
    m_nScreenTop -= excess;
    m_nViewTop -= excess;
    m_nCursorLine -= excess;
    ShiftSelection(excess);
}

// After the cursor went down a line: the screen follows it past its last
// row (a screen without rows still keeps the cursor on row 0).
void CTerminal::FollowCursorDown()
{
    if (m_nCursorLine - m_nScreenTop <= LastRow())
        return;
    m_nScreenTop = m_nCursorLine - LastRow();
    DropEmptyGap();
}

// Lines past the last stored one are only virtual. Line feeds can push the
// screen far beyond them; the part of that empty stretch which trimming
// could never keep is dropped at once, so indices and the array stay
// bounded however many line feeds arrive.
void CTerminal::DropEmptyGap()
{
    int gapStart = m_lines.count;
    int excess = m_nScreenTop - gapStart - KeptLines();
    if (excess <= 0)
        return;
    m_nScreenTop -= excess;
    m_nCursorLine -= excess;
    // A view beyond the dropped stretch shifts with the screen; one inside it goes to the
    // stretch's start, as its own lines may be gone.
    if (m_nViewTop >= gapStart + excess)
        m_nViewTop -= excess;
    else if (m_nViewTop > gapStart)
        m_nViewTop = gapStart;
}

void CTerminal::KeepCursorVisible()
{
    Lock();
    if (!m_bScrollMode) {
        int vc = VisibleColumns();
        int vr = VisibleRows();
        int rc = m_nCursorColumn - m_nFirstColumn;
        int rr = m_nCursorLine - m_nViewTop;
        BOOL rowVisible = rr >= 0 && rr < vr;
        int followTop = Max(m_nScreenTop, m_nCursorLine - (vr - 1));
        BOOL panned = FALSE;
        if (rc < 0 || rc >= vc) {
            int first = Max(0, m_nCursorColumn - vc);
            if (m_nCursorColumn < m_nColumns)
                first++;
            if (m_nCursorColumn < vc)
                first = 0;
            m_nFirstColumn = first;
            panned = TRUE;
        } else if (m_nFirstColumn > 0 && m_nCursorColumn <= vc) {
            m_nFirstColumn = 0;
            panned = TRUE;
        }
        if (panned) {
            if (!rowVisible)
                m_nViewTop = followTop;
            Redraw(m_nViewTop, m_nViewTop + vr);
        } else if (!rowVisible) {
            int oldTop = m_nViewTop;
            m_nViewTop = followTop;
            if (rr < 0 || rr - (vr - 1) > vr - 1)
                Redraw(m_nViewTop, m_nViewTop + vr);
            else
                ScrollPixels(m_nViewTop - oldTop);
        } else if (IsRectEmpty(&m_rcDirty) && CanDraw() && !m_pTransfer) {
            // The caret's cell, repainted; not while a transfer takes the
            // bytes: nothing changed, and each repaint would wait on the
            // window's thread once per received block.
            AddDirty(rc * m_cxCell, rr * m_cyCell, m_cxCell, m_cyCell);
        }
    }
    Unlock();
}

// Each invalidation is kept in m_rcUnpainted until Paint copies: while a
// block's changes lie inside it, the window's update region already holds
// them (or a paint that has begun will copy them, Paint copying under the
// lock what was drawn before), and the block costs no call to the window.
// A feeding worker does not wait for the paint either: the window's thread
// paints when it next reads its queue, the blocks drawn meanwhile coming
// out in one paint. On the window's own thread the window is updated at
// once. The whole box is invalidated, since the paint only reaches what
// lies in the update region.
void CTerminal::FlushInvalidRect(HWND hwnd)
{
    Lock();
    RECT dirty = m_rcDirty;
    SetRectEmpty(&m_rcDirty);
    RECT both;
    UnionRect(&both, &m_rcUnpainted, &dirty);
    BOOL waiting = IsRectEmpty(&dirty) || EqualRect(&both, &m_rcUnpainted);
    if (!waiting)
        m_rcUnpainted = both;
    Unlock();
    if (waiting)
        return;
    int depth = SuspendLock();
    InvalidateRect(hwnd, &both, FALSE);
    if (GetWindowThreadProcessId(hwnd, NULL) == GetCurrentThreadId())
        UpdateWindow(hwnd);
    ResumeLock(depth);
}

// The view moves by the same distance as the screen, so a scrolled view keeps its offset.
// ScrollPixels needs the new view top, and DropEmptyGap comes last because it may renumber the
// lines.
void CTerminal::MoveScreenTop(int newTop)
{
    int d = newTop - m_nScreenTop;
    m_nViewTop += d;
    m_nScreenTop = newTop;
    ScrollPixels(d);
    DropEmptyGap();
}

// The line indices of the block that starts at screen row first and ends at
// the bottom margin (or the last row); FALSE when first lies below it.
BOOL CTerminal::ScrollBlockBounds(int first, int* top, int* bottom) const
{
    *top = m_nScreenTop + Max(first, 0);
    *bottom = m_nScreenTop + (m_nBottomMargin >= 0 ? m_nBottomMargin : m_nRows - 1);
    return *top <= *bottom;
}

// Op 2 sets the top margin and op 3 the bottom one, where a row off the screen clears it. Op 0
// inserts n blank lines at row first, op 1 deletes n lines there, and op 1 with a negative row
// scrolls the screen up into the scroll-back.
void CTerminal::ScrollRegion(int op, int first, int n)
{
    if (op == 2 || op == 3) {
        int margin = first < 0 || first >= m_nRows ? -1 : first;
        (op == 2 ? m_nTopMargin : m_nBottomMargin) = margin;
        return;
    }
    int top, bottom;
    // A block below the region (insert or delete line under the bottom
    // margin) would move lines outside it: nothing moves.
    if (!ScrollBlockBounds(first, &top, &bottom))
        return;
    // Moving a block by more lines than it has equals emptying it.
    n = Min(n, bottom - top + 1);
    if (n < 1)
        return;
    if (op == 0) {
        if (top >= m_lines.count)
            return;
        RemoveLines(bottom - n + 1, Min(bottom + 1, m_lines.count) - (bottom - n + 1));
        InsertLineEntries(top, n);
        Redraw(top, bottom);
    } else if (op == 1 && first >= 0) {
        if (top >= m_lines.count)
            return;
        // Blanks added behind the block make up for the lines removed at its top, so the lines
        // below it stay put.
        if (bottom + 1 < m_lines.count)
            InsertLineEntries(bottom + 1, n);
        RemoveLines(top, n);
        Redraw(top, m_nViewTop + VisibleRows());
    } else if (op == 1) {
        if (m_nBottomMargin < 1) {
            MoveScreenTop(m_nScreenTop + n);
            return;
        }
        int below = m_nScreenTop + m_nBottomMargin + 1;
        if (below < m_lines.count)
            InsertLineEntries(below, n);
        MoveScreenTop(m_nScreenTop + n);
        // The rows under the region kept their place but their pixels moved.
        Redraw(m_nScreenTop + m_nBottomMargin + 1, m_nViewTop + VisibleRows());
    }
}

// Fits only the drawing area to the window; the column and row counts stay as LayoutFromWindow set
// them. The flush comes after the lock is released.
void CTerminal::ResizeToClient()
{
    Lock();
    RECT rc;
    GetClientRect(m_hwndOwner, &rc);
    int width = rc.right - rc.left;
    int height = rc.bottom - rc.top;
    BOOL changed = width != m_cxClient || height != m_cyClient;
    if (changed) {
        ResizeDrawingArea(width, height);
        KeepCursorVisible();
    }
    Unlock();
    if (changed)
        FlushInvalidRect(m_hwndOwner);
}

// Derives columns and rows from the window. A fixed layout has at least 80 columns, or 132 when
// wide, and 25 rows, with space taken off for the scroll bars this requires.
void CTerminal::LayoutFromWindow(BOOL fixedLayout, BOOL wide)
{
    Lock();
    RECT rc;
    GetWindowRect(m_hwndOwner, &rc);
    int w = Max(rc.right - rc.left, 0);
    int h = Max(rc.bottom - rc.top, 0);
    m_options.virtualScreen = fixedLayout;
    if (HasFont()) {
        m_nColumns = w / m_cxCell;
        m_nRows = h / m_cyCell;
        BOOL hBar = FALSE;
        BOOL vBar = FALSE;
        // One bar can make the other necessary, hence two rounds. With 480x400 pixels, 8x16 cells
        // and 16-pixel bars, 80 columns need a horizontal bar, which leaves 24 rows; the vertical
        // bar then cuts the columns to 58, and round two restores 80.
        for (int round = 0; fixedLayout && round < 2; round++) {
            m_nColumns = Max(m_nColumns, wide ? 132 : 80);
            if (m_nColumns * m_cxCell > w && !hBar) {
                hBar = TRUE;
                h = Max(h - GetSystemMetrics(SM_CYHSCROLL), 0);
                m_nRows = h / m_cyCell;
            }
            if (m_nRows < 25) {
                m_nRows = 25;
                if (!vBar) {
                    vBar = TRUE;
                    w = Max(w - GetSystemMetrics(SM_CXVSCROLL), 0);
                    m_nColumns = w / m_cxCell;
                }
            }
        }
    } else {
        m_nColumns = m_nRows = 0;
    }
    // Margins are row numbers of the old layout and may lie outside the new one.
    ClearMarginsAndModes();
    if (w != m_cxClient || h != m_cyClient)
        ResizeDrawingArea(w, h);
    Unlock();
}

// Takes over only the font, code page and colour fields; unlike ApplySettings it does not drop the
// lines or move the cursor.
void CTerminal::ApplyFontAndColors(const TERMINAL_OPTIONS* options)
{
    Lock();
    lstrcpynW(m_options.faceName, options->faceName, 32);
    m_options.fontNumber = options->fontNumber;
    m_options.pointSize = options->pointSize;
    m_options.charset = options->charset;
    m_options.codePage = options->codePage;
    m_options.doubleByte = options->doubleByte;
    m_options.textColor = options->textColor;
    m_options.backgroundColor = options->backgroundColor;
    m_options.underline = FALSE;
    ResetColors();
    SetupFont();
    Redraw(-1, -1);
    Unlock();
}

// A value of -1 leaves that direction alone. One call moves a single direction, and a changed
// column goes before the line. Positions are not range-checked here, so the caller must clip them.
void CTerminal::ScrollViewTo(HWND hwnd, int column, int line)
{
    Lock();
    BOOL moved = FALSE;
    if (column != -1 && column != m_nFirstColumn) {
        m_nFirstColumn = column;
        Redraw(-1, -1);
        moved = TRUE;
    } else if (line != -1 && line != m_nViewTop) {
        int d = line - m_nViewTop;
        m_nViewTop = line;
        ScrollPixels(d);
        moved = TRUE;
    }
    if (moved && CanDraw())
        DirtyWholeClient();
    Unlock();
    if (moved)
        FlushInvalidRect(hwnd);
}

void CTerminal::ScrollViewStep(HWND hwnd, int action)
{
    Lock();
    int vr = VisibleRows();
    int count = m_lines.count;
    int top = m_nViewTop;
    int target;
    // Steps are a line up or down (1, 2), a page up or down (3, 4), the start (5) and the end (6).
    // With 200 lines and 25 visible rows the last top is 175; with fewer lines than rows it is 0.
    switch (action) {
    case 1: target = Max(top - 1, 0); break;
    case 2: target = Max(Min(top + 1, count - vr), 0); break;
    case 3: target = Max(top - vr, 0); break;
    case 4: target = Max(Min(top + vr, count - vr), 0); break;
    case 5: target = 0; break;
    case 6: target = Max(count - vr, 0); break;
    default: target = -1; break;
    }
    Unlock();
    if (target < 0)
        return;
    // An unchanged target means that the end was already reached, which is answered with a beep.
    if (target == top)
        MessageBeep(MB_ICONEXCLAMATION);
    else
        ScrollViewTo(hwnd, -1, target);
}

BOOL CTerminal::PanView(int direction)
{
    Lock();
    // One step is two thirds of the view: 480 pixels with 16-pixel cells move 20 rows.
    int rowStep = m_cyCell > 0 ? (2 * m_cyClient) / (3 * m_cyCell) : 0;
    int columnStep = m_cxCell > 0 ? (2 * m_cxClient) / (3 * m_cxCell) : 0;
    int lastTop = Max(m_lines.count - VisibleRows(), 0);
    int lastFirst = Max(m_nColumns - VisibleColumns(), 0);
    int top = m_nViewTop;
    int first = m_nFirstColumn;
    switch (direction) {
    case 1:
        top = Max(top - rowStep, 0);
        // Outside scroll mode the view may not go below the screen's top, even where more lines
        // are stored.
        if (!m_bScrollMode)
            top = Min(top, m_nScreenTop);
        break;
    case 2:
        top = Min(top + rowStep, lastTop);
        if (!m_bScrollMode)
            top = Min(top, m_nScreenTop);
        break;
    case 3:
        first = Max(first - columnStep, 0);
        break;
    case 4:
        first = Min(first + columnStep, lastFirst);
        break;
    }
    BOOL changed = top != m_nViewTop || first != m_nFirstColumn;
    if (changed) {
        m_nViewTop = top;
        m_nFirstColumn = first;
        Redraw(-1, -1);
        // The pending rectangle is dropped, so a caller that gets TRUE has to repaint the window
        // itself.
        SetRectEmpty(&m_rcDirty);
    }
    Unlock();
    return changed;
}

void CTerminal::EnterScrollMode()
{
    Lock();
    m_nScrollModeViewTop = m_nViewTop;
    m_nScrollModeFirstColumn = m_nFirstColumn;
    m_bScrollMode = TRUE;
    Unlock();
}

// Returns to the view saved by EnterScrollMode, wherever the user has moved since.
void CTerminal::LeaveScrollMode()
{
    Lock();
    m_nViewTop = m_nScrollModeViewTop;
    m_nFirstColumn = m_nScrollModeFirstColumn;
    m_bScrollMode = FALSE;
    Redraw(-1, -1);
    Unlock();
}

// The main window's own texts and local echo go through the parser in its
// present state; a transfer's handler never sees them and stays installed.
void CTerminal::Feed(HWND hwnd, const BYTE* data, int n)
{
    Lock();
    TermByteHandler saved = m_pfnByteHandler;
    for (int i = 0; i < n; i++) {
        // Any handler other than the escape one counts as ground state here. An escape sequence
        // split over two calls continues where it stopped.
        if (m_pfnByteHandler == HandleEscapeByte)
            HandleEscapeByte(this, data[i]);
        else
            HandleGroundByte(this, data[i]);
    }
    // Parsing these bytes may have replaced a transfer's handler, so it is put back.
    if (saved != HandleGroundByte && saved != HandleEscapeByte)
        m_pfnByteHandler = saved;
    KeepCursorVisible();
    Unlock();
    FlushInvalidRect(hwnd);
}

void CTerminal::FeedString(HWND hwnd, const char* text)
{
    if (text)
        Feed(hwnd, (const BYTE*)text, (int)strlen(text));
}

void CTerminal::SoftReset()
{
    PlaySoundW(NULL, NULL, 0);
    Lock();
    m_crForeground = m_options.textColor;
    m_crBackground = m_options.backgroundColor;
    m_attr = 0;
    ApplyAttrColors(m_attr);
    m_nCursorColumn = 0;
    m_nCursorLine = Max(m_lines.count - 1, 0);
    m_nFirstColumn = 0;
    ClearMarginsAndModes();
    m_options.underline = FALSE;
    m_nSavedColumn = m_nSavedRow = -1;
    m_savedAttr = 0;
    KeepCursorVisible();
    Unlock();
    FlushInvalidRect(m_hwndOwner);
}

void CTerminal::ClearScreen()
{
    Lock();
    m_nFirstColumn = 0;
    EditScreen(7);
    m_nCursorColumn = 0;
    // The cursor goes to the first line in view.
    m_nCursorLine = m_nViewTop;
    Unlock();
    FlushInvalidRect(m_hwndOwner);
}

void CTerminal::WriteCaptureLine(const CTermLine* line, BOOL keepBlanks)
{
    int n = line ? line->length : 0;
    while (!keepBlanks && n > 0 && line->chars[n - 1] == ' ')
        n--;
    DWORD written = 0;
    BOOL ok = n == 0 || (WriteFile(m_hCapture, line->chars, n, &written, NULL) && (int)written == n);
    ok = ok && WriteFile(m_hCapture, "\r\n", 2, &written, NULL) && written == 2;
    if (!ok) {
        CloseHandle(m_hCapture);
        m_hCapture = INVALID_HANDLE_VALUE;
        PostMessageW(m_hwndOwner, WM_SESSION_EVENT, SE_CAPTURE_FAILED, 0);
    }
}

// Writes the line the cursor is on, so it must run before the cursor leaves that line.
void CTerminal::CaptureLine()
{
    if (m_hCapture != INVALID_HANDLE_VALUE)
        WriteCaptureLine(ExistingLine(m_nCursorLine), FALSE);
}

void CTerminal::CloseCapture()
{
    Lock();
    if (m_hCapture != INVALID_HANDLE_VALUE) {
        WriteCaptureLine(ExistingLine(m_nCursorLine), TRUE);
        // Tested again because WriteCaptureLine closes the handle itself when a write fails.
        if (m_hCapture != INVALID_HANDLE_VALUE)
            CloseHandle(m_hCapture);
        m_hCapture = INVALID_HANDLE_VALUE;
    }
    Unlock();
}
