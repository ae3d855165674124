#include "platform/win32.h"
#include <cstdio>
#include <cstring>
#include "terminal/BackBuffer.h"
#include "terminal/SessionEvent.h"
#include "terminal/Terminal.h"

namespace {

const BYTE BEL = 7;
const BYTE CAN = 24;
const BYTE SUB = 26;
const BYTE ESC = 27;

int Max(int a, int b) { return a > b ? a : b; }
int Min(int a, int b) { return a < b ? a : b; }

}  // namespace

void CTerminal::HandleGroundByte(CTerminal* t, BYTE b)
{
    if (b >= 0x20) {
        t->PrintByte(b);
        return;
    }
    switch (b) {
    case 0:
        t->FlushLead();
        break;
    case BEL:
        t->FlushLead();
        t->RingBell();
        break;
    case 8:
        t->MoveCursor(3, 0, 1);
        break;
    case 9:
        t->MoveCursor(5, 0, 0);
        break;
    case 10:
        t->LineFeed();
        break;
    case 13:
        t->FlushLead();
        t->m_nFieldMark = 0;
        t->m_nCursorColumn = 0;
        if (t->m_options.addLf)
            t->LineFeed();
        break;
    case 14: case 15:
        t->FlushLead();
        if ((b == 14 ? t->m_nG1 : t->m_nG0) == CHARSET_LINE_DRAWING)
            t->m_attr |= ATTR_LINE_DRAWING;
        else
            t->m_attr &= ~ATTR_LINE_DRAWING;
        break;
    case ESC:
        t->m_nIntroducer = -1;
        t->m_pfnByteHandler = HandleEscapeByte;
        break;
    default:
        t->PrintByte(b);
        break;
    }
}

void CTerminal::LineFeed()
{
    // The order matters: the flush may still store a cell in the old line, and CaptureLine has to
    // run while m_nCursorLine is the line being left.
    FlushLead();
    m_nFieldMark = 0;
    CaptureLine();
    m_nCursorLine++;
    if (m_nBottomMargin < 0) {
        FollowCursorDown();
    } else if (m_nCursorLine - m_nScreenTop > m_nBottomMargin) {
        ScrollRegion(1, m_nTopMargin, 1);
        m_nCursorLine = m_nScreenTop + m_nBottomMargin;
    }
}

// PutByte reports what it stored as a word: lead byte high, other byte low, and 0 when there is
// nothing to draw or advance over yet. Both halves set means a character two cells wide.
void CTerminal::PrintByte(BYTE b)
{
    CTermLine* line = GetLine(m_nCursorLine);
    if (line) {
        CellAttr attr = m_attr;
        // A field mark is used once: it goes into the attribute of this byte and is then cleared,
        // so the following cells do not carry it.
        if (m_nFieldMark) {
            attr = (attr & ~ATTR_FIELD_MARK) | ((CellAttr)m_nFieldMark << ATTR_FIELD_SHIFT);
            m_nFieldMark = 0;
            m_attr &= ~ATTR_FIELD_MARK;
        }
        int col = m_nCursorColumn;
        WORD stored = line->PutByte(m_options.doubleByte, m_bInsertMode, col, &m_nPendingLead,
                                    &m_leadAttr, b, attr);
        if (stored) {
            int width = (stored >> 8) && (stored & 0xFF) ? 2 : 1;
            // What insertion pushes past the margin falls off. A byte
            // inserted at or past the margin is about to wrap; only the
            // cells it pushed go, or a screen of one column would carry
            // them down the lines without end.
            if (m_bInsertMode && line->length > m_nColumns)
                line->SetLength(col < m_nColumns ? m_nColumns : col + width);
            // Wrapping waits for the next character. On 80 columns, a byte at column 79 gives 80
            // <= 80 and leaves the cursor at column 80; the next one gives 81 and wraps. A
            // two-cell character at column 79 wraps at once. WrapPrinted replaces line and resets
            // the column, so the drawing below uses the new position.
            if (col + width <= m_nColumns || WrapPrinted(&line))
                DrawPrinted(line, stored, width);
        }
    }
    // This comes last because dropping old lines shifts the line indexes and may free lines, so
    // neither the pointer nor an index taken above may be used after it.
    TrimScrollBack();
}

// The byte just stored went past the last column. With auto-wrap the cells
// from there move to the start of the next line, which becomes the cursor
// line; without it they are dropped. FALSE when nothing is left to draw.
BOOL CTerminal::WrapPrinted(CTermLine** line)
{
    // Keep the old line at hand, since the caller's pointer is replaced by the new line further
    // down.
    CTermLine* written = *line;
    if (!m_options.autoWrap) {
        if (written->length > m_nColumns)
            written->SetLength(m_nColumns);
        return FALSE;
    }
    // The cursor has not moved yet, hence >= here where LineFeed, which moves first, uses >.
    if (m_nBottomMargin > 0 && m_nCursorLine - m_nScreenTop >= m_nBottomMargin) {
        ScrollRegion(1, m_nTopMargin, 1);
        // The written line now lies above the bottom margin row, whichever
        // way the region scrolled.
        m_nCursorLine = m_nScreenTop + m_nBottomMargin;
    } else {
        m_nCursorLine++;
        FollowCursorDown();
    }
    CTermLine* next = GetLine(m_nCursorLine);
    if (next)
        next->TakeTail(written, m_nColumns);
    // The capture runs after TakeTail, so the written line no longer holds the cells that moved to
    // the next one.
    if (m_hCapture != INVALID_HANDLE_VALUE)
        WriteCaptureLine(written, FALSE);
    m_nCursorColumn = 0;
    *line = next;
    return next != NULL;
}

// Draws what PutByte stored at the cursor and advances the cursor past it.
void CTerminal::DrawPrinted(CTermLine* line, WORD stored, int width)
{
    int col = m_nCursorColumn;
    m_nCursorColumn += width;
    if (!CanDraw())
        return;
    int x = (col - m_nFirstColumn) * m_cxCell;
    int y = (m_nCursorLine - m_nViewTop) * m_cyCell;
    int cx = width * m_cxCell;
    if (x + cx <= 0 || x >= m_cxClient || y + m_cyCell <= 0 || y >= m_cyClient)
        return;
    if (m_bInsertMode) {
        RECT rest = { x, y, m_cxClient, y + m_cyCell };
        m_pBackBuffer->Scroll(&rest, cx, 0);
        AddDirty(x, y, m_cxClient - x, m_cyCell);
    }
    AddDirty(x, y, cx, m_cyCell);
    BYTE lead = (BYTE)(stored >> 8);
    BYTE low = (BYTE)stored;
    if (lead && low) {
        BYTE cell[2] = { lead, low };
        DrawGlyph(x, y, cell);
    } else if (lead) {
        BYTE cell[2] = { 0, lead };
        ApplyAttrColors(line->attrs[col]);
        DrawGlyph(x, y, cell);
        ApplyAttrColors(m_attr);
    } else if ((m_attr & ATTR_LINE_DRAWING) && low >= 96 && low <= 126) {
        DrawLineDrawGlyph(x, y, low);
    } else {
        BYTE cell[2] = { 0, low };
        DrawGlyph(x, y, cell);
    }
}

// An introducer of -1 means that ESC was seen and the next byte decides the kind of sequence; any
// other value means a sequence is being collected.
void CTerminal::HandleEscapeByte(CTerminal* t, BYTE b)
{
    t->FlushLead();
    if (t->m_nIntroducer == -1)
        t->StartIntroducer(b);
    else
        t->HandleSequenceByte(b);
}

void CTerminal::StartIntroducer(BYTE b)
{
    // A control character right after ESC is executed; the introducer is
    // still to come.
    if (b < 0x20 && b != ESC && b != BEL && b != CAN && b != SUB) {
        HandleGroundByte(this, b);
        return;
    }
    // Start a fresh sequence. The old text in m_params can stay, because Param reads below
    // m_nParamIndex and EndParam terminates each entry as it is counted.
    m_nIntroducer = b;
    m_bPrivateEquals = m_bPrivateQuestion = FALSE;
    m_bForeignSequence = FALSE;
    m_nParamChar = m_nParamIndex = 0;
    switch (b) {
    case ESC:
        m_nIntroducer = -1;
        return;
    // These introducers need more bytes, so the escape handler stays in place.
    case '#': case '(': case ')': case 'Y': case '[': case ']': case CAN: case SUB:
        return;
    }
    // The sequence is complete with this byte. The ground state is restored before acting, because
    // a reply lets go of the lock and the other thread must not find the parser half way through a
    // sequence.
    m_pfnByteHandler = HandleGroundByte;
    ActOnIntroducer(b);
}

void CTerminal::ActOnIntroducer(BYTE b)
{
    switch (b) {
    case '7':
        SaveCursor();
        break;
    case '8':
        RestoreCursor();
        break;
    case '<':
        m_bVt52 = FALSE;
        break;
    case '=': case '>':
        m_bKeypadApp = b == '=';
        break;
    case 'A':
        MoveCursor(0, 1, 0);
        break;
    case 'B':
        MoveCursor(1, 1, 0);
        break;
    case 'C':
        MoveCursor(2, 0, 1);
        break;
    case 'D':
        if (m_bVt52)
            MoveCursor(3, 0, 1);
        else
            Index();
        break;
    case 'E':
        m_nCursorColumn = 0;
        LineFeed();
        break;
    case 'H':
        if (m_bVt52)
            MoveCursor(4, 0, 0);
        else if (CursorCellColumn() < (int)sizeof(m_tabStops))
            m_tabStops[CursorCellColumn()] = 'T';
        break;
    case 'I':
        if (m_nCursorLine > m_nScreenTop)
            m_nCursorLine--;
        else
            ScrollRegion(0, m_nTopMargin, 1);
        break;
    case 'J':
        EditScreen(5);
        break;
    case 'K':
        EditScreen(2);
        break;
    case 'M':
        if (m_nCursorLine <= m_nScreenTop + Max(m_nTopMargin, 0))
            ScrollRegion(0, m_nTopMargin, 1);
        else
            m_nCursorLine--;
        break;
    case 'Z':
        SendReply("\x1b/Z");
        break;
    }
}

void CTerminal::HandleSequenceByte(BYTE b)
{
    // ESC CAN (or SUB) ends together with the byte after it.
    if (m_nIntroducer == CAN || m_nIntroducer == SUB) {
        m_pfnByteHandler = HandleGroundByte;
        if (b < 0x20)
            HandleGroundByte(this, b);
        return;
    }
    // A control character inside a sequence is executed at once and the sequence goes on, but CAN
    // and SUB abandon it. ESC takes the same path into HandleGroundByte, which sets the introducer
    // back to -1 and so starts a new sequence. BEL is let through because it ends an OSC string.
    if (b < 0x20 && b != BEL) {
        if (b == CAN || b == SUB)
            m_pfnByteHandler = HandleGroundByte;
        else
            HandleGroundByte(this, b);
        return;
    }
    switch (m_nIntroducer) {
    case '#':
        m_pfnByteHandler = HandleGroundByte;
        if (b == '8')
            AlignmentTest();
        break;
    case '(': case ')':
        m_pfnByteHandler = HandleGroundByte;
        DesignateCharset(m_nIntroducer == ')', b);
        break;
    // Two bytes follow, row then column, each zero-based with 32 added: '%' (37) and '*' (42) give
    // row 5, column 10. m_nParamIndex tells which one is due. Bytes below 32 or above 127 come out
    // negative, and MoveCursor raises those to 0.
    case 'Y':
        if (m_nParamIndex == 0) {
            m_params[0][0] = (char)b;
            m_nParamIndex = 1;
            break;
        }
        m_params[1][0] = (char)b;
        m_pfnByteHandler = HandleGroundByte;
        MoveCursor(4, (signed char)m_params[0][0] - 32, (signed char)m_params[1][0] - 32);
        break;
    case '[':
        HandleCsiByte(b);
        break;
    case ']':
        HandleOscByte(b);
        break;
    }
}

void CTerminal::DesignateCharset(BOOL g1, BYTE b)
{
    BYTE id;
    switch (b) {
    case '0': id = CHARSET_LINE_DRAWING; break;
    case '1': id = CHARSET_1; break;
    case '2': id = CHARSET_2; break;
    case 'A': id = CHARSET_A; break;
    case 'B': id = CHARSET_B; break;
    default: id = CHARSET_OTHER; break;
    }
    // A new G1 is just remembered until byte 14 selects it, while a new G0 changes the
    // line-drawing bit straight away.
    if (g1) {
        m_nG1 = id;
        return;
    }
    m_nG0 = id;
    if (id == CHARSET_LINE_DRAWING)
        m_attr |= ATTR_LINE_DRAWING;
    else
        m_attr &= ~ATTR_LINE_DRAWING;
}

// Digits beyond the fourth and parameters beyond the eighth do not fit the
// store and are dropped.
void CTerminal::AppendParamChar(BYTE c)
{
    // Leading zeros are skipped so that they do not use up the four digits: 00012 is stored as 12,
    // and a plain 0 as an empty string, which Param reads as 0. Stopping at four leaves the fifth
    // char for the terminator.
    if (m_nParamIndex >= 8 || (c == '0' && m_nParamChar == 0) || m_nParamChar >= 4)
        return;
    m_params[m_nParamIndex][m_nParamChar++] = (char)c;
}

// Closes the current parameter, even an empty one, so ";5" gives the two values 0 and 5.
void CTerminal::EndParam()
{
    if (m_nParamIndex < 8)
        m_params[m_nParamIndex++][m_nParamChar] = 0;
    m_nParamChar = 0;
}

int CTerminal::ParamCount() const
{
    return m_nParamIndex;
}

// The store holds digits only, at most four of them.
int CTerminal::Param(int i) const
{
    // A parameter that was not sent gives 0, the same as an explicit 0. The largest value is 9999,
    // so the sum cannot overflow.
    int value = 0;
    for (const char* p = i < m_nParamIndex ? m_params[i] : ""; *p; p++)
        value = value * 10 + (*p - '0');
    return value;
}

void CTerminal::HandleCsiByte(BYTE b)
{
    if (b >= '0' && b <= '9') {
        AppendParamChar(b);
        return;
    }
    switch (b) {
    case ';': case ',':
        EndParam();
        return;
    case '=':
        m_bPrivateEquals = TRUE;
        return;
    case '?':
        m_bPrivateQuestion = TRUE;
        return;
    }
    // Intermediates and the other private markers belong to sequences this
    // terminal does not know; they run on to their real final byte.
    if ((b >= 0x20 && b <= 0x2F) || b == ':' || b == '<' || b == '>') {
        m_bForeignSequence = TRUE;
        return;
    }
    // The last parameter has no separator after it and is closed here. A sequence without digits
    // therefore still has one parameter of 0, which is how a bare "CSI m" resets the attributes.
    // The ground handler is back in place before the dispatch, as replies let go of the lock.
    EndParam();
    m_pfnByteHandler = HandleGroundByte;
    if (!m_bForeignSequence)
        DispatchCsi(b);
}

void CTerminal::DispatchCsi(BYTE final)
{
    int n = Param(0);
    int k = Max(n, 1);
    int row = m_nCursorLine - m_nScreenTop;
    switch (final) {
    case '@': EditScreen(0, k); break;
    case 'A': MoveCursor(0, k, 0); break;
    case 'B': MoveCursor(1, k, 0); break;
    case 'C': MoveCursor(2, 0, k); break;
    case 'D': MoveCursor(3, 0, k); break;
    case 'F':
        if (m_bPrivateEquals)
            SetRendition(n + 100);
        break;
    case 'G':
        if (m_bPrivateEquals)
            SetRendition(n + 200);
        break;
    case 'H': case 'f':
        MoveCursor(4, n - 1, ParamCount() > 1 ? Param(1) - 1 : 0);
        break;
    case 'J':
        if (n == 1)
            EditScreen(6);
        else if (n == 2 || (m_nCursorColumn == 0 && row == 0))
            EditScreen(7);
        else
            EditScreen(5);
        break;
    case 'K': EditScreen(n == 1 ? 3 : n == 2 ? 4 : 2); break;
    case 'L': ScrollRegion(0, row, k); break;
    case 'M': ScrollRegion(1, row, k); break;
    case 'P': EditScreen(1, k); break;
    case 'X': EditScreen(8, k); break;
    case 'c': SendReply("\x1b[?1;0c"); break;
    case 'g':
        if (n == 0 && CursorCellColumn() < (int)sizeof(m_tabStops))
            m_tabStops[CursorCellColumn()] = ' ';
        else if (n == 3)
            memset(m_tabStops, ' ', sizeof(m_tabStops));
        break;
    case 'h': case 'l':
        if (m_bPrivateQuestion)
            SetPrivateMode(n, final == 'h');
        else
            SetAnsiModes(final == 'h');
        break;
    case 'm':
        for (int i = 0; i < ParamCount(); i++)
            SetRendition(Param(i));
        break;
    case 'n':
        if (n == 5) {
            SendReply("\x1b[0n");
        } else if (n == 6) {
            char reply[32];
            snprintf(reply, sizeof(reply), "\x1b[%d;%dR", row + 1, CursorCellColumn() + 1);
            SendReply(reply);
        }
        break;
    case 'r':
        if (!m_bPrivateQuestion)
            SetScrollMargins();
        else if (n == 1000)
            m_nMouseMode = m_nSavedMouseMode;
        break;
    case 's':
        if (!m_bPrivateQuestion)
            SaveCursor();
        else if (n == 1000)
            m_nSavedMouseMode = m_nMouseMode;
        break;
    case 'u': RestoreCursor(); break;
    }
}

void CTerminal::HandleOscByte(BYTE b)
{
    if (b >= '0' && b <= '9')
        AppendParamChar(b);
    else if (b == ';')
        EndParam();
    else if (b == BEL)
        m_pfnByteHandler = HandleGroundByte;
}

// The send waits for the owner, so text may be a buffer on the caller's stack. The lock is let go
// meanwhile, so line pointers and indexes must not be kept across this call.
void CTerminal::SendReply(const char* text)
{
    SendToOwner(SE_SEND_STRING, (LPARAM)text);
}

void CTerminal::SaveCursor()
{
    // The row is saved relative to the screen, so it stays valid when later output moves the
    // screen top.
    m_nSavedRow = m_nCursorLine - m_nScreenTop;
    m_nSavedColumn = m_nCursorColumn;
    m_savedAttr = m_attr;
}

// ESC D: down a line, scrolling the region at its bottom row; the cursor
// keeps its row whether the region's lines or the screen top moved.
void CTerminal::Index()
{
    int row = m_nCursorLine - m_nScreenTop;
    int bottomRow = m_nBottomMargin >= 0 ? m_nBottomMargin : m_nRows - 1;
    if (row < bottomRow) {
        m_nCursorLine++;
        return;
    }
    ScrollRegion(1, m_nTopMargin, 1);
    m_nCursorLine = m_nScreenTop + row;
}

void CTerminal::AlignmentTest()
{
    for (int r = 0; r < m_nRows; r++) {
        CTermLine* line = GetLine(m_nScreenTop + r);
        if (!line)
            continue;
        // Going through length 0 discards the old cells. The length is checked afterwards because
        // the line may fail to grow, and the memset relies on m_nColumns cells being there.
        line->SetLength(0);
        line->SetLength(m_nColumns);
        if (line->length != m_nColumns)
            continue;
        memset(line->chars, 'E', m_nColumns);
        for (int c = 0; c < m_nColumns; c++)
            line->attrs[c] = m_attr & ~ATTR_LEAD_BYTE;
    }
    Redraw(m_nScreenTop, m_nScreenTop + m_nRows - 1);
    TrimScrollBack();
}

void CTerminal::SetAnsiModes(BOOL set)
{
    for (int i = 0; i < ParamCount(); i++) {
        if (Param(i) == 4)
            m_bInsertMode = set;
    }
}

void CTerminal::SetPrivateMode(int mode, BOOL set)
{
    switch (mode) {
    case 1:
        m_bAppCursorKeys = set;
        // Resetting this mode also removes the margins and returns to the default colours. The
        // index bits in m_attr and the two colour slots describe the same colours and have to
        // change together.
        if (!set) {
            m_nTopMargin = m_nBottomMargin = -1;
            m_attr &= ~(ATTR_FG_INDEX | ATTR_BG_INDEX);
            m_crForeground = m_options.textColor;
            m_crBackground = m_options.backgroundColor;
            ApplyAttrColors(m_attr);
        }
        break;
    case 2:
        if (!set)
            m_bVt52 = TRUE;
        break;
    // The screen goes into the scroll-back before the owner changes the column count, so the old
    // text is kept. The lock is let go during the send.
    case 3:
        EditScreen(7);
        SendToOwner(SE_COLUMN_MODE, set ? 2 : 0);
        break;
    // The cursor goes home on either change; with origin mode on, MoveCursor places home at the
    // top margin.
    case 6:
        m_bOriginMode = set;
        MoveCursor(4, 0, 0);
        break;
    case 7:
        m_options.autoWrap = set;
        break;
    case 47:
        if (!set)
            m_nTopMargin = m_nBottomMargin = -1;
        break;
    case 66:
        m_bKeypadApp = set;
        break;
    case 1000:
        m_nMouseMode = set;
        break;
    // This mode and the three after it leave a mark from 1 to 6 for the next printed byte to store
    // with its cell. A carriage return or line feed before that discards it.
    case 2000:
        m_nFieldMark = set ? 1 : 2;
        break;
    case 2001:
        if (!set)
            m_nFieldMark = 3;
        break;
    case 2010:
        m_nFieldMark = set ? 4 : 5;
        break;
    case 2011:
        if (!set)
            m_nFieldMark = 6;
        break;
    }
}

void CTerminal::SetScrollMargins()
{
    if (ParamCount() < 2) {
        m_nTopMargin = m_nBottomMargin = -1;
    } else {
        // Rows arrive one-based: "5;20" becomes 4 and 19. A pair that is not in ascending order
        // leaves the margins as they were, but the cursor still goes home.
        int top = Param(0) - 1;
        int bottom = Param(1) - 1;
        if (top < bottom) {
            ScrollRegion(2, top, 0);
            ScrollRegion(3, bottom, 0);
        }
    }
    MoveCursor(4, 0, 0);
}

// Palette entries 0 to 7 have their bright twins at 8 to 15. The colour is matched to the nearest
// of the 16, so entry 1 becomes entry 9, and one that matches a bright entry is returned
// unchanged.
COLORREF CTerminal::Bright(COLORREF c)
{
    int i = NearestPaletteIndex(c, 16);
    return i < 8 ? m_palette[i + 8] : c;
}

COLORREF CTerminal::Normal(COLORREF c)
{
    int i = NearestPaletteIndex(c, 16);
    return i >= 8 ? m_palette[i - 8] : c;
}

// A foreground picked by SGR 30-37 (or 40-47 under reverse) follows the
// bold and dim state.
COLORREF CTerminal::Emphasised(COLORREF c)
{
    // Bold is applied before dim, so with both set the result is the normal colour.
    if (m_attr & ATTR_BOLD)
        c = Bright(c);
    if (m_attr & ATTR_DIM)
        c = Normal(c);
    return c;
}

void CTerminal::UpdateColorIndexes()
{
    // Index 0 stands for the default colour and palette entry i is stored as i + 1, so entry 4
    // becomes 5. SlotFromIndex does the reverse.
    CellAttr fg = m_crForeground == m_options.textColor
        ? 0 : (CellAttr)(NearestPaletteIndex(m_crForeground, 18) + 1) & 0x1F;
    CellAttr bg = m_crBackground == m_options.backgroundColor
        ? 0 : (CellAttr)(NearestPaletteIndex(m_crBackground, 18) + 1) & 0x1F;
    m_attr = (m_attr & ~(ATTR_FG_INDEX | ATTR_BG_INDEX)) | (fg << ATTR_FG_SHIFT) | (bg << ATTR_BG_SHIFT);
}

// The two slots hold the colours as drawn, so under reverse they are swapped and a code that picks
// a foreground has to write m_crBackground. After each code the indexes in m_attr are brought in
// line with the slots before the colours are applied.
void CTerminal::SetRendition(int code)
{
    const COLORREF text = m_options.textColor;
    const COLORREF back = m_options.backgroundColor;
    BOOL reversed = (m_attr & ATTR_REVERSE) != 0;
    COLORREF swap = m_crForeground;
    switch (code) {
    case 0:
        m_attr &= ATTR_NOT_DRAWN;
        m_crForeground = text;
        m_crBackground = back;
        break;
    case 1:
        m_crForeground = Bright(m_crForeground);
        m_attr |= ATTR_BOLD;
        break;
    case 2:
        m_crForeground = Normal(m_crForeground);
        m_attr |= ATTR_DIM;
        break;
    case 4:
        m_attr |= ATTR_UNDERLINE;
        break;
    case 5:
        m_attr |= ATTR_BLINK;
        break;
    case 7: case 27:
        // 7 swaps the slots when not yet reversed, 27 when reversed.
        if (reversed == (code == 27)) {
            m_crForeground = m_crBackground;
            m_crBackground = swap;
            m_attr ^= ATTR_REVERSE;
        }
        break;
    case 8:
        if (!(m_attr & ATTR_CONCEALED)) {
            m_attr |= ATTR_CONCEALED;
            m_crForeground = m_crBackground;
        }
        break;
    // The bit is tested first here and for 22, or a code sent without a preceding 2 or 1 would
    // shift a colour that had not been changed.
    case 21:
        if (m_attr & ATTR_DIM) {
            m_crForeground = Bright(m_crForeground);
            m_attr &= ~ATTR_DIM;
        }
        break;
    case 22:
        if (m_attr & ATTR_BOLD) {
            m_crForeground = Normal(m_crForeground);
            m_attr &= ~ATTR_BOLD;
        }
        break;
    case 24:
        m_attr &= ~ATTR_UNDERLINE;
        break;
    case 39:
        (reversed ? m_crBackground : m_crForeground) = text;
        break;
    case 49:
        (reversed ? m_crForeground : m_crBackground) = back;
        break;
    default:
        if (code >= 30 && code <= 37) {
            COLORREF c = m_palette[code - 30];
            if (reversed)
                m_crBackground = c;
            else
                m_crForeground = Emphasised(c);
        } else if (code >= 40 && code <= 47) {
            COLORREF c = m_palette[code - 40];
            if (reversed)
                m_crForeground = Emphasised(c);
            else
                m_crBackground = c;
        } else if (code >= 100 && code <= 115) {
            // These codes, and those from 200, write the slot directly, whatever the reverse, bold
            // or dim state.
            m_crForeground = m_palette[code - 100];
        } else if (code >= 200 && code <= 215) {
            m_crBackground = m_palette[code - 200];
        }
        break;
    }
    UpdateColorIndexes();
    ApplyAttrColors(m_attr);
}

COLORREF CTerminal::SlotFromIndex(CellAttr index, COLORREF fallback) const
{
    // The five-bit index can hold values up to 31, so it is limited to the last of the 18 palette
    // entries.
    return index == 0 ? fallback : m_palette[Min((int)index - 1, 17)];
}

// The colour slots follow the restored attribute, whose indexes describe
// the colours as drawn, so that later SGR codes start from them.
void CTerminal::RestoreCursor()
{
    // A saved position of -1 means nothing is saved. Restoring uses it up, so a second restore
    // without a new save does nothing.
    if (m_nSavedColumn < 0 || m_nSavedRow < 0)
        return;
    m_attr = m_savedAttr;
    m_crForeground = SlotFromIndex((m_attr & ATTR_FG_INDEX) >> ATTR_FG_SHIFT, m_options.textColor);
    m_crBackground = SlotFromIndex((m_attr & ATTR_BG_INDEX) >> ATTR_BG_SHIFT, m_options.backgroundColor);
    ApplyAttrColors(m_attr);
    m_nCursorLine = m_nScreenTop + m_nSavedRow;
    m_nCursorColumn = m_nSavedColumn;
    m_nSavedColumn = m_nSavedRow = -1;
}

void CTerminal::MoveCursor(int op, int rows, int columns)
{
    FlushLead();
    rows = Max(rows, 0);
    columns = Max(columns, 0);
    switch (op) {
    case 0:
        m_nCursorLine = Max(m_nCursorLine - rows, m_nScreenTop + Max(m_nTopMargin, 0));
        break;
    case 1: {
        int bottom = m_nBottomMargin >= 1 ? m_nBottomMargin : LastRow();
        m_nCursorLine = Min(m_nCursorLine + rows, m_nScreenTop + bottom);
        break;
    }
    case 2:
        m_nCursorColumn = Min(CursorCellColumn() + columns, LastColumn());
        break;
    case 3:
        m_nCursorColumn = Max(CursorCellColumn() - columns, 0);
        break;
    case 4: {
        m_nCursorColumn = columns < m_nColumns ? columns : LastColumn();
        int row = rows + (m_bOriginMode ? Max(m_nTopMargin, 0) : 0);
        m_nCursorLine = m_nScreenTop + Min(row, LastRow());
        break;
    }
    case 5: {
        int d = NextTabStopDistance(m_nCursorColumn);
        int next = d > 0 ? m_nCursorColumn + d : (m_nCursorColumn / 8 + 1) * 8;
        m_nCursorColumn = Min(next, LastColumn());
        break;
    }
    }
}

// Only the 132 entries of the table are looked at, however wide the screen.
int CTerminal::NextTabStopDistance(int column)
{
    if (column + 1 >= m_nColumns)
        return 0;
    for (int i = Max(column + 1, 0); i < (int)sizeof(m_tabStops); i++) {
        if (m_tabStops[i] == 'T')
            return i - column;
    }
    return 0;
}

// Tells whether erased cells must be stored as coloured blanks or can simply be cut off. Under
// reverse the background picked is in m_crForeground, where bold or dim may have turned the
// default into its bright or normal twin; that still counts as the default.
BOOL CTerminal::IsColoured()
{
    COLORREF back = m_options.backgroundColor;
    if (!(m_attr & ATTR_REVERSE))
        return m_crBackground != back;
    return m_crForeground != back
        && !((m_attr & ATTR_BOLD) && m_crForeground == Bright(back))
        && !((m_attr & ATTR_DIM) && m_crForeground == Normal(back));
}

void CTerminal::FillLineColoured(CTermLine* line)
{
    line->SetLength(m_nColumns);
    line->Erase(2, 0, m_nColumns, m_attr);
}

void CTerminal::EditScreen(int op, int n)
{
    if (op >= 5 && op <= 7)
        EraseInScreen(op);
    else
        EraseInLine(op, n);
    // Erasing creates lines; the scroll-back limit holds for them too.
    TrimScrollBack();
}

void CTerminal::EraseInLine(int op, int n)
{
    CTermLine* line = GetLine(m_nCursorLine);
    if (!line)
        return;
    int col = CursorCellColumn();
    // Counts never reach past the screen's right edge.
    n = Min(n, Max(m_nColumns - col, 1));
    BOOL coloured = IsColoured();
    switch (op) {
    case 0:
        line->InsertBlanks(col, n, m_attr);
        if (line->length > m_nColumns)
            line->SetLength(m_nColumns);
        break;
    case 1:
        line->DeleteCells(col, n);
        if (coloured) {
            line->InsertBlanks(line->length, n, m_attr);
            if (line->length > m_nColumns)
                line->SetLength(m_nColumns);
        }
        break;
    case 2:
        if (coloured) {
            line->SetLength(m_nColumns);
            line->Erase(2, col, m_nColumns - col, m_attr);
        } else if (col < line->length) {
            line->SetLength(col);
        } else {
            return;
        }
        break;
    case 3: case 8:
        if (coloured && line->length < col + 1)
            line->SetLength(col + 1);
        line->Erase(op, col, n, m_attr);
        break;
    case 4:
        if (coloured)
            FillLineColoured(line);
        else
            line->SetLength(0);
        break;
    default:
        return;
    }
    Redraw(m_nCursorLine, m_nCursorLine);
}

void CTerminal::EraseInScreen(int op)
{
    BOOL coloured = IsColoured();
    int lastLine = m_nScreenTop + m_nRows - 1;
    if (op == 5) {
        EraseInLine(2, 0);
        if (coloured) {
            for (int l = m_nCursorLine + 1; l <= lastLine; l++) {
                CTermLine* line = GetLine(l);
                if (line)
                    FillLineColoured(line);
            }
        } else {
            RemoveLines(m_nCursorLine + 1, m_lines.count - m_nCursorLine - 1);
        }
        Redraw(m_nCursorLine, lastLine);
    } else if (op == 6) {
        EraseInLine(3, 0);
        // Lines above the cursor are emptied in place, since removing them would shift the cursor
        // line and those below it.
        for (int l = m_nScreenTop; l < m_nCursorLine; l++) {
            CTermLine* line = coloured ? GetLine(l) : NULL;
            if (line)
                FillLineColoured(line);
            else
                EmptyLine(l);
        }
        Redraw(m_nScreenTop, m_nCursorLine);
    } else {
        EraseScreenToScrollBack(coloured);
    }
}

// The whole screen, as far as it exists, becomes scroll-back; the cursor
// keeps its row on the new screen.
void CTerminal::EraseScreenToScrollBack(BOOL coloured)
{
    int count = m_lines.count;
    // No text is copied; the screen top just moves behind the last existing line. With 120 lines,
    // the top at 100 and the cursor on 105, the new top is 120 and the cursor 125, still row 5.
    // The new lines are created here if they need colour, otherwise when first written to.
    m_nCursorLine += count - m_nScreenTop;
    m_nScreenTop = m_nViewTop = count;
    for (int r = 0; coloured && r < m_nRows; r++) {
        CTermLine* line = GetLine(m_nScreenTop + r);
        if (line)
            FillLineColoured(line);
    }
    Redraw(m_nScreenTop, m_nScreenTop + m_nRows - 1);
}
