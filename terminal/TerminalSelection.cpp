// Pen input on the terminal: the cells a tap or a drag selects (SmartClick
// words, host-marked tap fields, plain cells), the cell of a mouse report,
// the selection's size, shape and text, and the blink step. All of it runs
// on the user-interface thread under the terminal's lock.
#include "platform/win32.h"
#include <cstring>
#include "terminal/SessionEvent.h"
#include "terminal/Terminal.h"

namespace {

// The highest column and row a mouse report can carry in one byte.
const int kMaxReportCell = 223;

int Max(int a, int b) { return a > b ? a : b; }
int Min(int a, int b) { return a < b ? a : b; }

BOOL IsWordByte(BYTE b)
{
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 0x80;
}

BOOL IsJoiner(BYTE b)
{
    return b && strchr(".-_@?!&%/", b) != NULL;
}

BOOL IsSeparator(BYTE b)
{
    return b && strchr(":)]=", b) != NULL;
}

BOOL IsEdge(BYTE b)
{
    return b && strchr(".-_@", b) != NULL;
}

int FieldMark(const CTermLine* line, int column)
{
    return (int)((line->attrs[column] & ATTR_FIELD_MARK) >> ATTR_FIELD_SHIFT);
}

// A cell's byte; 0 outside the line, as past its terminating NUL.
BYTE CellByte(const CTermLine* line, int column)
{
    return column >= 0 && column < line->length ? (BYTE)line->chars[column] : 0;
}

// Cells in reading order: line first, then column.
BOOL Before(int column1, int line1, int column2, int line2)
{
    return line1 < line2 || (line1 == line2 && column1 < column2);
}

} // namespace

void CTerminal::ClearSelection()
{
    for (int& s : m_selection)
        s = -1;
}

// The oldest lines went: the selection's lines move up with the rest; a
// cell whose line went now starts at the oldest line left.
void CTerminal::ShiftSelection(int lines)
{
    if (m_selection[0] < 0)
        return;
    for (int i = 1; i < 4; i += 2) {
        m_selection[i] -= lines;
        if (m_selection[i] < 0) {
            m_selection[i] = 0;
            m_selection[i - 1] = 0;
        }
    }
}

// The pen may leave the window while it holds the capture: the cell stays
// on the screen's columns and on the lines there are (scroll-back and
// screen).
void CTerminal::PointerCell(const POINT* pt, int* column, int* line) const
{
    *column = m_nFirstColumn + pt->x / m_cxCell;
    *line = m_nViewTop + pt->y / m_cyCell;
    *column = Max(0, Min(*column, m_nColumns - 1));
    *line = Max(0, Min(*line, Max(m_lines.count, m_nScreenTop + m_nRows) - 1));
}

// The field around the pointer cell: FALSE when no field starts left of it
// (or on it); *end is -1 when the line ends before the field does.
BOOL CTerminal::FindTapField(const CTermLine* line, int column, int* start, int* end) const
{
    *start = *end = -1;
    if (column >= line->length)
        return FALSE;
    for (int c = column; c >= 0; c--) {
        int mark = FieldMark(line, c);
        if (mark == 1) {
            *start = c;
            break;
        }
        if (c < column && (mark == 2 || mark == 3))
            return FALSE;
    }
    if (*start < 0)
        return FALSE;
    for (int c = column; c < line->length; c++) {
        int mark = FieldMark(line, c);
        if (mark == 2 || mark == 3) {
            *end = c;
            break;
        }
        if (mark == 1 && c > *start) {
            *end = c - 1;
            break;
        }
    }
    return TRUE;
}

// The word under the pen by the rules for links, addresses and prompts;
// FALSE when nothing is selected.
BOOL CTerminal::SmartClickSelect(int column, int lineIndex)
{
    const CTermLine* line = ExistingLine(lineIndex);
    if (!line || column >= line->length)
        return FALSE;
    int start = column, end = column, last = line->length - 1;
    int fieldStart, fieldEnd;
    BOOL field = FindTapField(line, column, &fieldStart, &fieldEnd);
    if (field && (fieldEnd >= 0 || fieldStart == column)) {
        start = fieldStart;
        end = fieldEnd >= 0 ? fieldEnd : column;
    } else {
        BOOL startDone = column == 0 || !IsWordByte(CellByte(line, column));
        BOOL endDone = column == last || !IsWordByte(CellByte(line, column));
        BOOL separatorSeen = FALSE;
        while (!startDone || !endDone) {
            if (!startDone) {
                BYTE b = CellByte(line, start);
                if (IsWordByte(b) || IsJoiner(b)) {
                    start--;
                } else if (IsSeparator(b) && !separatorSeen) {
                    separatorSeen = TRUE;
                    start--;
                } else {
                    start++;
                    startDone = TRUE;
                }
                startDone = startDone || start < 0;
            }
            if (!endDone) {
                BYTE b = CellByte(line, end);
                if (IsWordByte(b) || IsJoiner(b)) {
                    end++;
                    endDone = end > last;
                } else {
                    end--;
                    endDone = TRUE;
                }
            }
        }
        start = Max(start, 0);
        if (end > last)
            end = last < 1 ? -1 : last;
        while (start < end && IsEdge(CellByte(line, end)))
            end--;
        while (start < end && (IsEdge(CellByte(line, start)) || IsSeparator(CellByte(line, start))))
            start++;
        if (IsWordByte(CellByte(line, start))) {
            if (start > 0 && IsEdge(CellByte(line, start - 1)))
                start--;
            if (start > 1 && IsSeparator(CellByte(line, start - 1)) &&
                !IsSeparator(CellByte(line, start - 2)))
                start -= 2;
        }
    }
    // One slash splits two words; more keep a path or link whole.
    int slash = -1, slashes = 0;
    for (int c = start; c < end; c++) {
        if (CellByte(line, c) == '/') {
            slash = c;
            slashes++;
        }
    }
    if (end > start && slashes == 1) {
        if (column == slash)
            start = end = slash;
        else if (column < slash)
            end = slash - 1;
        else
            start = slash + 1;
    }
    if (start < 0 || end < 0)
        return FALSE;
    if (start == end && CellByte(line, start) < 33)
        return FALSE;
    if (start == end && start > 0 && CellByte(line, start) >= 64 && CellByte(line, start) <= 95 &&
        CellByte(line, start - 1) == '^')
        start--;
    m_selection[0] = start;
    m_selection[1] = lineIndex;
    m_selection[2] = end;
    m_selection[3] = lineIndex;
    return TRUE;
}

// A plain cell, widened to the host's tap field around it on a tap.
void CTerminal::SelectPointerCell(int kind, int column, int lineIndex)
{
    int start = column, end = column;
    const CTermLine* line = ExistingLine(lineIndex);
    int fieldStart, fieldEnd;
    if (kind == 1 && !m_bScrollMode && line && FindTapField(line, column, &fieldStart, &fieldEnd) &&
        fieldEnd >= 0) {
        start = fieldStart;
        end = fieldEnd;
    }
    m_selection[0] = start;
    m_selection[1] = lineIndex;
    m_selection[2] = end;
    m_selection[3] = lineIndex;
}

// The stream range from the first cell to the last, in view pixels.
void CTerminal::CellRange(int column1, int line1, int column2, int line2, RECT* out) const
{
    out->left = (column1 - m_nFirstColumn) * m_cxCell;
    out->top = (line1 - m_nViewTop) * m_cyCell;
    out->right = (column2 - m_nFirstColumn + 1) * m_cxCell;
    out->bottom = (line2 - m_nViewTop + 1) * m_cyCell;
}

int CTerminal::TrackPointer(int kind, const POINT* pt, RECT* changed1, RECT* changed2)
{
    Lock();
    SetRectEmpty(changed1);
    if (changed2)
        SetRectEmpty(changed2);
    int mode = m_nMouseMode;
    if (!HasFont() || m_nColumns < 1) {
        if (kind != 3)
            ClearSelection();
    } else if (kind == 3) {
        TrackMove(pt, changed1, changed2);
    } else {
        ClearSelection();
        int column, line;
        if (m_nMouseMode) {
            // Only a cell of the screen can be reported, in one byte each.
            column = m_nFirstColumn + pt->x / m_cxCell + 1;
            int row = m_nViewTop + pt->y / m_cyCell - m_nScreenTop + 1;
            if (pt->x >= 0 && pt->y >= 0 && column <= m_nColumns && row >= 1 && row <= m_nRows) {
                changed1->left = Min(column, kMaxReportCell);
                changed1->top = Min(row, kMaxReportCell);
            }
        } else {
            PointerCell(pt, &column, &line);
            if (m_options.smartClick && !m_bScrollMode && kind == 1)
                SmartClickSelect(column, line);
            else
                SelectPointerCell(kind, column, line);
            if (m_selection[0] >= 0)
                CellRange(m_selection[0], line, m_selection[2], line, changed1);
        }
    }
    Unlock();
    return mode;
}

// The pen moved: the end follows it, and the cells whose highlight flips
// are returned as a stream range and a single cell.
void CTerminal::TrackMove(const POINT* pt, RECT* changed1, RECT* changed2)
{
    if (pt->x < 0 || pt->y < 0)
        return;
    int nc, nl;
    PointerCell(pt, &nc, &nl);
    if (m_selection[0] < 0) {
        m_selection[0] = m_selection[2] = nc;
        m_selection[1] = m_selection[3] = nl;
        CellRange(nc, nl, nc, nl, changed1);
        return;
    }
    int ac = m_selection[0], al = m_selection[1];
    int ec = m_selection[2], el = m_selection[3];
    if (nc == ec && nl == el)
        return;
    m_selection[2] = nc;
    m_selection[3] = nl;
    // The cell after and before a cell in reading order.
    auto next = [&](int c, int l, int* oc, int* ol) {
        *oc = c + 1 < m_nColumns ? c + 1 : 0;
        *ol = c + 1 < m_nColumns ? l : l + 1;
    };
    auto prev = [&](int c, int l, int* oc, int* ol) {
        *oc = c > 0 ? c - 1 : m_nColumns - 1;
        *ol = c > 0 ? l : l - 1;
    };
    int c, l;
    BOOL anchorFlips = FALSE;
    if (Before(ec, el, nc, nl)) {
        if (!Before(ec, el, ac, al)) {
            next(ec, el, &c, &l);
            CellRange(c, l, nc, nl, changed1);
        } else if (!Before(ac, al, nc, nl)) {
            prev(nc, nl, &c, &l);
            CellRange(ec, el, c, l, changed1);
        } else {
            CellRange(ec, el, nc, nl, changed1);
            anchorFlips = TRUE;
        }
    } else {
        if (!Before(nc, nl, ac, al)) {
            next(nc, nl, &c, &l);
            CellRange(c, l, ec, el, changed1);
        } else if (Before(ec, el, ac, al)) {
            prev(ec, el, &c, &l);
            CellRange(nc, nl, c, l, changed1);
        } else {
            CellRange(nc, nl, ec, el, changed1);
            anchorFlips = TRUE;
        }
    }
    if (anchorFlips && changed2)
        CellRange(ac, al, ac, al, changed2);
}

// The selection's cells in reading order, its columns kept on the screen
// (the column count may have changed since); FALSE with none.
BOOL CTerminal::OrderedSelection(int* firstColumn, int* firstLine, int* lastColumn,
                                 int* lastLine) const
{
    if (m_selection[0] < 0 || m_nColumns < 1)
        return FALSE;
    int ac = Min(m_selection[0], m_nColumns - 1), al = m_selection[1];
    int ec = Min(m_selection[2], m_nColumns - 1), el = m_selection[3];
    BOOL anchorFirst = !Before(ec, el, ac, al);
    *firstColumn = anchorFirst ? ac : ec;
    *firstLine = anchorFirst ? al : el;
    *lastColumn = anchorFirst ? ec : ac;
    *lastLine = anchorFirst ? el : al;
    return TRUE;
}

int CTerminal::GetSelectionLength()
{
    Lock();
    int fc, fl, lc, ll, n = 0;
    if (OrderedSelection(&fc, &fl, &lc, &ll)) {
        if (fl == ll)
            n = lc - fc + 1;
        else
            n = (m_nColumns - fc + 2) + (ll - fl - 1) * (m_nColumns + 2) + (lc + 1);
    }
    Unlock();
    return n;
}

void CTerminal::GetSelectionRect(RECT* out)
{
    Lock();
    SetRectEmpty(out);
    int fc, fl, lc, ll;
    if (OrderedSelection(&fc, &fl, &lc, &ll) && HasFont()) {
        CellRange(fc, fl, lc, ll, out);
        if (fl < m_nViewTop)
            out->left = out->top = 0;
        if ((ll - m_nViewTop) * m_cyCell >= m_cyClient) {
            out->right = m_cxClient;
            out->bottom = m_cyClient;
        }
    }
    Unlock();
}

void CTerminal::GetSelectionText(char* buffer, int size)
{
    Lock();
    if (size > 0)
        memset(buffer, ' ', size);
    int fc, fl, lc, ll;
    if (size < 1 || !OrderedSelection(&fc, &fl, &lc, &ll)) {
        Unlock();
        return;
    }
    BOOL doubleByte = m_options.doubleByte;
    int at = 0;
    for (int l = fl; l <= ll && at < size; l++) {
        int from = l == fl ? fc : 0;
        int to = l == ll ? lc + 1 : m_nColumns;     // one past the last column copied
        const CTermLine* line = ExistingLine(l);
        int copied = line ? Min(to, line->length) - from : 0;
        if (copied > 0)
            memcpy(buffer + at, line->chars + from, Min(copied, size - at));
        // A pair's half belongs to no character: a blank stands for it.
        if (doubleByte && line && l == fl && from > 0 && from - 1 < line->length &&
            (line->attrs[from - 1] & ATTR_LEAD_BYTE))
            buffer[at] = ' ';
        if (doubleByte && line && l == ll && to - 1 < line->length && to - 1 >= from &&
            (line->attrs[to - 1] & ATTR_LEAD_BYTE) && at + to - 1 - from < size)
            buffer[at + to - 1 - from] = ' ';
        at += to - from;
        if (l < ll) {
            if (at < size)
                buffer[at] = '\r';
            if (at + 1 < size)
                buffer[at + 1] = '\n';
            at += 2;
        }
    }
    Unlock();
}

BOOL CTerminal::SelectionHasField()
{
    Lock();
    BOOL has = FALSE;
    const CTermLine* line = ExistingLine(m_selection[1]);
    if (m_selection[0] >= 0 && m_selection[1] == m_selection[3] && line) {
        for (int i = 0; i < 4; i += 2) {
            if (m_selection[i] < line->length && FieldMark(line, m_selection[i]))
                has = TRUE;
        }
    }
    Unlock();
    return has;
}

void CTerminal::GetFieldText(char* out, int* length, BOOL* addEnter)
{
    *length = 0;
    *addEnter = FALSE;
    Lock();
    const CTermLine* line = ExistingLine(m_selection[1]);
    if (m_selection[0] >= 0 && m_selection[1] == m_selection[3] && line) {
        int lo = Min(m_selection[0], m_selection[2]);
        int hi = Min(Max(m_selection[0], m_selection[2]), line->length - 1);
        int start = lo;
        for (int c = lo; c <= hi; c++) {
            if (FieldMark(line, c) == 4) {
                start = c;
                break;
            }
        }
        int end = hi;
        BOOL enter = hi >= lo && FieldMark(line, hi) == 3;
        for (int c = start; c <= hi; c++) {
            int mark = FieldMark(line, c);
            if (mark == 5 || mark == 6) {
                end = c;
                enter = mark == 6;
                break;
            }
        }
        if (end >= start) {
            *length = end - start + 1;
            *addEnter = enter;
            memcpy(out, line->chars + start, *length);
        }
    }
    Unlock();
}

void CTerminal::BlinkTick(HWND hwnd)
{
    Lock();
    BOOL found = FALSE;
    for (int l = m_nViewTop; HasFont() && (l - m_nViewTop) * m_cyCell < m_cyClient; l++) {
        const CTermLine* line = ExistingLine(l);
        if (!line)
            continue;
        int end = Min(line->length, m_nFirstColumn + VisibleColumns() + 1);
        for (int c = m_nFirstColumn; c < end; c++) {
            if (!(line->attrs[c] & ATTR_BLINK))
                continue;
            int runEnd = c;
            while (runEnd + 1 < end && (line->attrs[runEnd + 1] & ATTR_BLINK))
                runEnd++;
            RECT run;
            CellRange(c, l, runEnd, l, &run);
            InvertArea(&run);
            InvalidateRect(hwnd, &run, FALSE);
            found = TRUE;
            c = runEnd;
        }
    }
    Unlock();
    if (!found)
        PostMessageW(hwnd, WM_SESSION_EVENT, SE_BLINK_TIMER, 0);
}
