/*
 * Checks one terminal line on its own: how its parallel character and attribute arrays grow, and
 * how writing, inserting, erasing and moving cells change them. A double-byte character takes two
 * cells, the first marked with ATTR_LEAD_BYTE, and the edits tested here must not split such a
 * pair. PutByte keeps a waiting lead byte and its attribute in variables of the caller, so these
 * have to be passed on from call to call. The tables state exact capacities, so a change in the
 * growth rule shows up here.
 */
#include "platform/win32.h"
#include <string>
#include "gtest_wrap.h"
#include "terminal/TermLine.h"

namespace {

const CellAttr kRed = 2u << ATTR_FG_SHIFT;

std::string Text(const CTermLine& line)
{
    // A line that was never written has no character array.
    return std::string(line.chars ? line.chars : "", line.length);
}

// Writes text from column 0, a byte per cell; '^' stands for a lead byte
// (0x88) whose trail (0x9F) follows.
void Fill(CTermLine* line, const char* text)
{
    // Both carry a waiting lead byte from one PutByte call to the next; the column moves by two
    // only after the trail has stored the pair.
    BYTE lead = 0;
    CellAttr pending = 0;
    int col = 0;
    for (const char* p = text; *p; p++) {
        if (*p == '^') {
            line->PutByte(TRUE, FALSE, col, &lead, &pending, 0x88, 0);
            line->PutByte(TRUE, FALSE, col, &lead, &pending, 0x9F, 0);
            col += 2;
        } else {
            line->PutByte(FALSE, FALSE, col++, &lead, &pending, (BYTE)*p, 0);
        }
    }
}

struct GrowthCase {
    const char* name;
    int firstColumn;
    int capacity;
};

TEST(TermLine, FirstByteAllocatesByColumn)
{
    // Capacities are multiples of ten. Column 16 still fits in 20 cells while column 17 takes 30,
    // one column earlier than a line that already has 20 cells grows in the next test.
    const GrowthCase cases[] = {
        { "column 0", 0, 20 },
        { "column 7", 7, 20 },
        { "column 16", 16, 20 },
        { "column 17", 17, 30 },
        { "column 27", 27, 40 },
    };
    for (const GrowthCase& c : cases) {
        CTermLine line;
        BYTE lead = 0;
        CellAttr pending = 0;
        EXPECT_EQ(line.PutByte(FALSE, FALSE, c.firstColumn, &lead, &pending, 'x', 0), 'x') << c.name;
        EXPECT_EQ(line.capacity, c.capacity) << c.name;
        EXPECT_EQ(line.length, c.firstColumn + 1) << c.name;
        // Cells skipped on the way to the first column must be plain blanks, not uninitialised
        // memory.
        for (int i = 0; i < c.firstColumn; i++) {
            EXPECT_EQ(line.chars[i], ' ') << c.name;
            EXPECT_EQ(line.attrs[i], 0u) << c.name;
        }
    }
}

TEST(TermLine, PutByteGrowsWhenThreeCellsPastCapacity)
{
    CTermLine line;
    BYTE lead = 0;
    CellAttr pending = 0;
    line.PutByte(FALSE, FALSE, 0, &lead, &pending, 'a', 0);
    ASSERT_EQ(line.capacity, 20);
    // Column 17 makes the length 18 and stays within 20; column 18 would leave a single spare
    // cell, so the arrays grow and must keep the old cells.
    line.PutByte(FALSE, FALSE, 17, &lead, &pending, 'b', kRed);
    EXPECT_EQ(line.capacity, 20);
    line.PutByte(FALSE, FALSE, 18, &lead, &pending, 'c', kRed);
    EXPECT_EQ(line.capacity, 30);
    EXPECT_EQ(Text(line), "a                bc");
    EXPECT_EQ(line.attrs[18], kRed);
}

struct LengthCase {
    const char* name;
    // A negative value skips this step, leaving the line without arrays.
    int start;       // SetLength first to this
    int n;
    int length;
    int capacity;
};

TEST(TermLine, SetLengthGrowthAndCuts)
{
    // When a length does not fit, the expected capacity is ((n + 2) / 10 + 1) * 10: 27 gives 30
    // and 28 gives 40. A fresh line set to 9 gets 20, which the two cuts then keep, while growing
    // from 5 to 9 fits the 10 already there.
    const LengthCase cases[] = {
        { "fresh line", -1, 5, 5, 10 },
        { "grow within", 5, 9, 9, 10 },
        { "reach capacity", 5, 10, 10, 20 },
        { "far", 5, 27, 27, 30 },
        { "farther", 5, 28, 28, 40 },
        { "cut", 9, 3, 3, 20 },
        { "to zero", 9, 0, 0, 20 },
    };
    for (const LengthCase& c : cases) {
        CTermLine line;
        if (c.start >= 0)
            line.SetLength(c.start);
        line.SetLength(c.n);
        EXPECT_EQ(line.length, c.length) << c.name;
        EXPECT_EQ(line.capacity, c.capacity) << c.name;
        EXPECT_EQ(Text(line), std::string(c.length, ' ')) << c.name;
    }
}

TEST(TermLine, SetLengthNeverLeavesALoneLead)
{
    CTermLine line;
    Fill(&line, "ab^");
    ASSERT_EQ(line.length, 4);
    // Three cells would end on the lead byte at column 2, so the whole pair goes and two cells
    // remain.
    line.SetLength(3);
    EXPECT_EQ(line.length, 2);
    EXPECT_EQ(Text(line), "ab");
    // The cut cells read as blanks when the line grows again.
    line.SetLength(4);
    EXPECT_EQ(Text(line), "ab  ");
    EXPECT_EQ(line.attrs[2], 0u);
}

TEST(TermLine, DoubleBytePairIsStoredByTheSecondByte)
{
    CTermLine line;
    BYTE lead = 0;
    CellAttr pending = 0;
    // The first byte returns 0 and leaves the line untouched; the second returns both as one
    // value, 0x88 * 256 + 0x9F = 0x889F.
    EXPECT_EQ(line.PutByte(TRUE, FALSE, 5, &lead, &pending, 0x88, kRed), 0);
    EXPECT_EQ(lead, 0x88);
    EXPECT_EQ(line.length, 0);
    EXPECT_EQ(line.PutByte(TRUE, FALSE, 5, &lead, &pending, 0x9F, kRed), 0x889F);
    EXPECT_EQ(lead, 0);
    ASSERT_EQ(line.length, 7);
    EXPECT_EQ((BYTE)line.chars[5], 0x88);
    EXPECT_EQ((BYTE)line.chars[6], 0x9F);
    EXPECT_EQ(line.attrs[5], kRed | ATTR_LEAD_BYTE);
    EXPECT_EQ(line.attrs[6], kRed);
}

TEST(TermLine, LoneLeadForcedOutByZero)
{
    CTermLine line;
    BYTE lead = 0;
    CellAttr pending = 0;
    line.PutByte(TRUE, FALSE, 0, &lead, &pending, 0x88, kRed | ATTR_LEAD_BYTE);
    // The zero byte forces the waiting lead out into a cell of its own. Its attribute is the one
    // given with the lead, not the 0 given here, and it loses the lead mark because no trail
    // follows.
    EXPECT_EQ(line.PutByte(TRUE, FALSE, 0, &lead, &pending, 0, 0), 0x8800);
    ASSERT_EQ(line.length, 1);
    EXPECT_EQ((BYTE)line.chars[0], 0x88);
    EXPECT_EQ(line.attrs[0], kRed);
    EXPECT_EQ(lead, 0);
    // Zero with nothing pending stores nothing.
    EXPECT_EQ(line.PutByte(TRUE, FALSE, 1, &lead, &pending, 0, 0), 0);
    EXPECT_EQ(line.length, 1);
}

TEST(TermLine, InsertModePushesTheTailRight)
{
    CTermLine line;
    Fill(&line, "abcd");
    BYTE lead = 0;
    CellAttr pending = 0;
    line.PutByte(FALSE, TRUE, 1, &lead, &pending, 'X', kRed);
    EXPECT_EQ(Text(line), "aXbcd");
    EXPECT_EQ(line.attrs[1], kRed);
    // The first byte moves nothing yet; the second makes room for both cells at once, so the old
    // text starts at column 2.
    line.PutByte(TRUE, TRUE, 0, &lead, &pending, 0x88, 0);
    line.PutByte(TRUE, TRUE, 0, &lead, &pending, 0x9F, 0);
    EXPECT_EQ(Text(line).substr(2), "aXbcd");
    EXPECT_EQ(line.attrs[0], ATTR_LEAD_BYTE);
}

struct DeleteCase {
    const char* name;
    const char* text;
    int col;
    int n;
    const char* after;
};

TEST(TermLine, DeleteCells)
{
    // A count past the end stops there. In "a^b" the pair lies at columns 1 and 2, so deleting one
    // cell at its trail removes both.
    const DeleteCase cases[] = {
        { "middle", "abcdef", 1, 2, "adef" },
        { "to the end", "abcdef", 3, 10, "abc" },
        { "trail of a pair", "a^b", 2, 1, "ab" },
        { "past the end", "abc", 3, 1, "abc" },
        { "none", "abc", 0, 0, "abc" },
    };
    for (const DeleteCase& c : cases) {
        CTermLine line;
        Fill(&line, c.text);
        line.DeleteCells(c.col, c.n);
        EXPECT_EQ(Text(line), c.after) << c.name;
    }
}

TEST(TermLine, CellsFreedByDeleteReadAsBlanks)
{
    CTermLine line;
    Fill(&line, "abcdef");
    line.DeleteCells(0, 4);
    BYTE lead = 0;
    CellAttr pending = 0;
    // Writing at column 6 brings columns 2 to 5 back into the line, and the letters they held
    // before the delete must not reappear.
    line.PutByte(FALSE, FALSE, 6, &lead, &pending, 'z', 0);
    EXPECT_EQ(Text(line), "ef    z");
}

struct EraseCase {
    const char* name;
    const char* text;
    int mode;
    int col;
    int n;
    const char* after;
};

TEST(TermLine, Erase)
{
    // Mode 3 blanks from the line's start through the column and stops at its end. Mode 2 blanks n
    // cells from the column, mode 8 does so even past the end (1 + 4 = 5 cells), and mode 4 sets
    // the length to 0.
    const EraseCase cases[] = {
        { "mode 3 at column 0", "abcd", 3, 0, 0, " bcd" },
        { "mode 3 past the end", "abcd", 3, 10, 0, "    " },
        { "mode 3 on an empty line", "", 3, 4, 0, "" },
        { "mode 2 inside", "abcdef", 2, 1, 2, "a  def" },
        { "mode 8 lengthens", "ab", 8, 1, 4, "a    " },
        { "mode 9", "abc", 9, 0, 1, " bc" },
        { "mode 4 empties", "abc", 4, 0, 0, "" },
        { "unknown mode", "abc", 5, 0, 3, "abc" },
    };
    for (const EraseCase& c : cases) {
        CTermLine line;
        Fill(&line, c.text);
        // The attribute carries the lead mark on purpose: blanks must never take it over, or the
        // next cell would count as a trail.
        line.Erase(c.mode, c.col, c.n, kRed | ATTR_LEAD_BYTE);
        EXPECT_EQ(Text(line), c.after) << c.name;
        for (int i = 0; i < line.length; i++)
            EXPECT_FALSE(line.attrs[i] & ATTR_LEAD_BYTE) << c.name;
    }
}

TEST(TermLine, InsertBlanksGrowthAndPastTheEnd)
{
    CTermLine line;
    Fill(&line, "abcdef");
    ASSERT_EQ(line.capacity, 20);
    line.InsertBlanks(2, 3, kRed);
    EXPECT_EQ(Text(line), "ab   cdef");
    EXPECT_EQ(line.attrs[2], kRed);
    EXPECT_EQ(line.capacity, 20);
    line.InsertBlanks(0, 9, 0);      // (9 + 9 + 3) / 10 + 1 = 3 steps
    EXPECT_EQ(line.capacity, 30);
    EXPECT_EQ(line.length, 18);
    CTermLine shortLine;
    Fill(&shortLine, "ab");
    // Columns 2 to 4 only fill the gap and stay plain; the inserted blanks at 5 and 6 take the
    // given attribute.
    shortLine.InsertBlanks(5, 2, kRed);
    EXPECT_EQ(Text(shortLine), "ab     ");
    EXPECT_EQ(shortLine.attrs[3], 0u);
    EXPECT_EQ(shortLine.attrs[5], kRed);
    EXPECT_GT(shortLine.capacity, shortLine.length);
}

TEST(TermLine, TakeTailMovesWholePairs)
{
    CTermLine src;
    Fill(&src, "abc^de");
    CTermLine dst;
    Fill(&dst, "0123456789");
    dst.TakeTail(&src, 4);      // column 4 is the trail of the pair at 3
    EXPECT_EQ(Text(src), "abc");
    ASSERT_GE(dst.length, 4);
    EXPECT_EQ((BYTE)dst.chars[0], 0x88);
    EXPECT_EQ(dst.attrs[0], ATTR_LEAD_BYTE);
    // The tail "^de" is four cells long and overwrites "0123"; cells of the target beyond it stay.
    EXPECT_EQ(Text(dst).substr(2), "de456789");
    CTermLine source;
    CTermLine fresh;
    Fill(&source, "abcdefghijkl");
    fresh.TakeTail(&source, 1);
    EXPECT_EQ(Text(fresh), "bcdefghijkl");
    EXPECT_EQ(fresh.capacity, 20);     // (11 / 10 + 1) * 10
    fresh.TakeTail(&source, 5);        // nothing past column 5 any more
    EXPECT_EQ(Text(source), "a");
}

TEST(TermLine, CopyConstructorTakesTheTerminator)
{
    const char chars[] = "abc";
    // Four attributes for three characters: the constructor also copies the entry at the
    // terminator, hence capacity 3 + 1.
    const CellAttr attrs[4] = { 1, 2, 3, 4 };
    CTermLine line(chars, attrs, 3);
    EXPECT_EQ(line.length, 3);
    EXPECT_EQ(line.capacity, 4);
    EXPECT_EQ(line.chars[3], 0);
    EXPECT_EQ(line.attrs[3], 4u);
}

}  // namespace
