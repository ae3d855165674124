/*
 * Checks the growing byte string CAnsiBuffer and the allocating conversions between wide text and
 * a code page. The buffer tests compare the text and also the block or capacity behind it, which
 * pins when memory is kept, grown or given up.
 */
#include "platform/win32.h"
#include <cstring>
#include "gtest_wrap.h"
#include "terminal/AnsiBuffer.h"

namespace {

TEST(AnsiBuffer, AppendGrowsAndTerminates)
{
    CAnsiBuffer b = {};
    b.Append("abc", 3);
    EXPECT_STREQ(b.text, "abc");
    // Capacity counts the terminator and has no spare room: 3 + 1 here, 5 + 1 after the next
    // append.
    EXPECT_EQ(b.capacity, 4);
    b.Append("de", 2);
    EXPECT_STREQ(b.text, "abcde");
    EXPECT_EQ(b.capacity, 6);
    b.Append(NULL, 3);
    b.Append("x", 0);
    EXPECT_STREQ(b.text, "abcde");
}

TEST(AnsiBuffer, AssignEmptyLeavesNullReplaceKeepsBlock)
{
    CAnsiBuffer b = {};
    b.Assign("hello");
    char* block = b.text;
    // Replace writes into the block at hand, even for an empty text, while Assign with an empty
    // text ends with no block.
    b.Replace("");
    ASSERT_EQ(b.text, block);
    EXPECT_STREQ(b.text, "");
    b.Replace("hi");
    EXPECT_EQ(b.text, block);
    EXPECT_STREQ(b.text, "hi");
    b.Assign("");
    EXPECT_EQ(b.text, nullptr);
}

TEST(AnsiBuffer, AppendWideUsesAnsiCodePage)
{
    CAnsiBuffer b = {};
    b.AppendWide(L"caf\x00e9");
    ASSERT_NE(b.text, nullptr);
    // The accented letter has to become one byte; UTF-8 would give five in all.
    EXPECT_EQ(strlen(b.text), 4u);
}

struct ConvCase { UINT cp; const char* bytes; const wchar_t* wide; };

TEST(Conversions, RoundTripInCodePages)
{
    const ConvCase cases[] = {
        {1252, "abc\xe9", L"abc\x00e9"},
        {932, "\x88\x9f", L"\x4e9c"},
        {936, "\xc4\xe3", L"\x4f60"},
    };
    for (const ConvCase& c : cases) {
        wchar_t* w = MultiByteToWideAlloc(c.cp, c.bytes);
        ASSERT_NE(w, nullptr) << c.cp;
        EXPECT_EQ(lstrcmpW(w, c.wide), 0) << c.cp;
        char* m = WideToMultiByteAlloc(c.cp, w);
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m, c.bytes) << c.cp;
        // Both conversions hand over a new[] block that the caller frees.
        delete[] w;
        delete[] m;
    }
}

TEST(Conversions, EmptyAndNullGiveNull)
{
    EXPECT_EQ(WideToMultiByteAlloc(1252, L""), nullptr);
    EXPECT_EQ(WideToMultiByteAlloc(1252, NULL), nullptr);
    EXPECT_EQ(MultiByteToWideAlloc(1252, ""), nullptr);
    EXPECT_EQ(MultiByteToWideAlloc(1252, NULL), nullptr);
}

}  // namespace
