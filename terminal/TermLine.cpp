/*
 * Edits a terminal line kept as two parallel arrays, a byte and an attribute for each cell, which
 * have to move together. A double-byte character takes two cells, the first marked ATTR_LEAD_BYTE,
 * and the cutting methods step back one cell rather than leave half a pair behind. Edits that need
 * room call Reallocate with a size rounded to tens; when that fails they give up and keep the old
 * arrays.
 */
#include "platform/win32.h"
#include <cstring>
#include "terminal/TermLine.h"

namespace {

void FillBlanks(char* chars, CellAttr* attrs, int from, int to, CellAttr attr)
{
    for (int i = from; i < to; i++) {
        chars[i] = ' ';
        attrs[i] = attr;
    }
}

}  // namespace

// Copies n + 1 elements, so both source arrays must have one element beyond the n cells in use. If
// an allocation fails the line is empty, as after the default constructor.
CTermLine::CTermLine(const char* srcChars, const CellAttr* srcAttrs, int n)
    : chars(new char[n + 1]), attrs(new CellAttr[n + 1]), length(n), capacity(n + 1)
{
    if (!chars || !attrs) {
        delete[] chars;
        delete[] attrs;
        chars = NULL;
        attrs = NULL;
        length = capacity = 0;
        return;
    }
    memcpy(chars, srcChars, n + 1);
    memcpy(attrs, srcAttrs, (n + 1) * sizeof(CellAttr));
}

CTermLine::~CTermLine()
{
    delete[] chars;
    delete[] attrs;
}

// New arrays of size cells: the first keep cells copied, the rest blank.
// On allocation failure the line stays as it was.
BOOL CTermLine::Reallocate(int size, int keep)
{
    char* newChars = new char[size];
    CellAttr* newAttrs = new CellAttr[size];
    // Both new arrays must exist before an old one is freed; if just one was obtained, it is given
    // back.
    if (!newChars || !newAttrs) {
        delete[] newChars;
        delete[] newAttrs;
        return FALSE;
    }
    if (keep > 0) {
        memcpy(newChars, chars, keep);
        memcpy(newAttrs, attrs, keep * sizeof(CellAttr));
    }
    FillBlanks(newChars, newAttrs, keep > 0 ? keep : 0, size, 0);
    delete[] chars;
    delete[] attrs;
    chars = newChars;
    attrs = newAttrs;
    capacity = size;
    return TRUE;
}

void CTermLine::SetLength(int n)
{
    if (n < 0)
        n = 0;
    if (n < length) {
        // With a lead byte in cell 3, SetLength(4) would cut off its second half, so the length
        // becomes 3.
        if (n > 0 && (attrs[n - 1] & ATTR_LEAD_BYTE))
            n--;
        FillBlanks(chars, attrs, n, length, 0);
        length = n;
    } else if (n < capacity) {
        FillBlanks(chars, attrs, length, n, 0);
        // The size leaves spare cells: n = 7 allocates 10 and n = 8 allocates 20. On failure the
        // length stays, which callers can test.
        length = n;
    } else if (Reallocate(((n + 2) / 10 + 1) * 10, length)) {
        length = n;
    }
}

void CTermLine::InsertBlanks(int col, int n, CellAttr attr)
{
    if (n < 1 || col < 0)
        return;
    // A column past the end is padded first so the line stays contiguous.
    if (col > length)
        SetLength(col);
    // Still short means that SetLength got no memory, and moving cells would then use a negative
    // count.
    if (col > length)
        return;
    int size = ((length + n + 3) / 10 + 1) * 10;
    if (size > capacity && !Reallocate(size, length))
        return;
    memmove(chars + col + n, chars + col, length - col);
    memmove(attrs + col + n, attrs + col, (length - col) * sizeof(CellAttr));
    FillBlanks(chars, attrs, col, col + n, attr);
    length += n;
}

void CTermLine::DeleteCells(int col, int n)
{
    if (n < 1 || col < 0 || col >= length)
        return;
    int start = col;
    int count = n;
    // Deleting the second half of a pair takes the lead byte too: with a lead in cell 4,
    // DeleteCells(5, 1) removes cells 4 and 5.
    if (col > 0 && (attrs[col - 1] & ATTR_LEAD_BYTE)) {
        start = col - 1;
        count = n + 1;
    }
    if (count >= length - start) {
        FillBlanks(chars, attrs, start, length, 0);
        length = start;
        return;
    }
    // With length 10, start 2 and count 3, cells 5-9 move to 2-6, cells 7-9 become blank and the
    // length is 7.
    int tail = length - start - count;
    memmove(chars + start, chars + start + count, tail);
    memmove(attrs + start, attrs + start + count, tail * sizeof(CellAttr));
    FillBlanks(chars, attrs, length - count, length, 0);
    length -= count;
}

// Modes 2, 8 and 9 blank n cells from col, mode 3 blanks from the start through col, and mode 4
// empties the line without using attr.
void CTermLine::Erase(int mode, int col, int n, CellAttr attr)
{
    // Blanks are single cells; a lead mark on one would make later cuts treat it as half of a
    // pair.
    attr &= ~ATTR_LEAD_BYTE;
    switch (mode) {
    case 2: case 8: case 9:
        if (n < 1 || col < 0)
            return;
        // The line is extended so that blanks past its old end carry attr as well.
        if (col + n > length)
            SetLength(col + n);
        if (col + n <= length)
            FillBlanks(chars, attrs, col, col + n, attr);
        break;
    case 3: {
        int end = col + 1 < length ? col + 1 : length;
        if (end > 0)
            FillBlanks(chars, attrs, 0, end, attr);
        break;
    }
    case 4:
        SetLength(0);
        break;
    }
}

// Stores one cell at col, which the caller has made room for; cells between
// the old end and col read as blanks.
inline void CTermLine::StoreCell(BOOL insert, int col, BYTE b, CellAttr attr)
{
    if (insert)
        InsertBlanks(col, 1, attr);
    if (col > length)
        FillBlanks(chars, attrs, length, col, 0);
    chars[col] = (char)b;
    attrs[col] = attr;
    if (col >= length)
        length = col + 1;
}

// Returns what was stored: the byte, a pair as lead * 256 + b, or 0 for nothing. In double-byte
// mode a byte from 0x80 up is held in pendingLead first; 0x88 followed by 0x9F then fills two
// cells and returns 0x889F. Passing b = 0 flushes a held lead as a single cell.
WORD CTermLine::PutByte(BOOL doubleByte, BOOL insert, int col, BYTE* pendingLead,
                        CellAttr* pendingAttr, BYTE b, CellAttr attr)
{
    if (col < 0)
        return 0;
    if (!chars) {
        int size = ((col + 3 > 10 ? col + 3 : 10) / 10) * 10 + 10;
        if (!Reallocate(size, 0))
            return 0;
    } else if (col + 3 > capacity && !Reallocate(((col + 3) / 10 + 1) * 10, length)) {
        return 0;
    }
    BYTE lead = *pendingLead;
    if (lead && b) {
        if (insert)
            InsertBlanks(col, 2, attr);
        StoreCell(FALSE, col, lead, attr | ATTR_LEAD_BYTE);
        StoreCell(FALSE, col + 1, b, attr & ~ATTR_LEAD_BYTE);
        *pendingLead = 0;
        *pendingAttr = 0;
        return (WORD)((lead << 8) | b);
    }
    if (doubleByte && b >= 0x80) {
        *pendingLead = b;
        *pendingAttr = attr;
        return 0;
    }
    WORD stored = 0;
    if (lead) {
        StoreCell(insert, col, lead, *pendingAttr & ~ATTR_LEAD_BYTE);
        col++;
        *pendingLead = 0;
        *pendingAttr = 0;
        stored = (WORD)(lead << 8);
    }
    if (b) {
        StoreCell(insert, col, b, attr & ~ATTR_LEAD_BYTE);
        stored |= b;
    }
    return stored;
}

// Moves src's cells from col on over the start of this line. Cells here beyond the moved count
// stay, and src is unchanged if memory runs out.
void CTermLine::TakeTail(CTermLine* src, int col)
{
    if (col < 0 || src->length <= col)
        return;
    int start = col;
    if (col > 0 && (src->attrs[col - 1] & ATTR_LEAD_BYTE))
        start = col - 1;
    int count = src->length - start;
    int size = (count / 10 + 1) * 10;
    if (size > capacity && !Reallocate(size, length))
        return;
    memcpy(chars, src->chars + start, count);
    memcpy(attrs, src->attrs + start, count * sizeof(CellAttr));
    // Deleted only after the copy, because DeleteCells overwrites these cells.
    src->DeleteCells(start, count);
    if (count > length)
        length = count;
}
