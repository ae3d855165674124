// CString and CStringArray: searching, clamped slicing, editing,
// formatting with the program's formats, and arrays.
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"
#include "gtest_wrap.h"
#include "class_lib_test.h"
#include "mfc_test_res.h"

namespace {

// Checks the string class and the string array mostly through tables of inputs and expected
// results, run by one loop per test. Rows that need a call hold it as a function pointer, so it
// runs inside the loop and a failure carries the row's name or text. Both sides of a text
// comparison go through Utf8, which lets a failed check print readable text. Many rows sit at the
// edges: negative, past the end, empty, null, or an argument that is the string being changed.
#define EXPECT_WSTREQ_U8(expected, actual) EXPECT_EQ(Utf8(expected), Utf8(actual))

// One search: found is an index from the beginning of the text, not from start, or -1. In "a.b.c"
// the dots are at 1 and 3, so a search from 2 gives 3.
struct FindCase {
    LPCWSTR text;
    LPCWSTR sub;   // a one-character sub also runs Find(WCHAR)
    int start;
    int found;
};

TEST(ClassLibString, FindFromStartPositions)
{
    const FindCase cases[] = {
        { L"name.ext", L".", 0, 4 },
        { L"name.ext", L"ext", 0, 5 },
        { L"a.b.c", L".", 2, 3 },
        { L"a.b.c", L".", 4, -1 },
        { L"abc", L"c", 2, 2 },
        { L"abc", L"c", 3, -1 },
        { L"abc", L"a", -5, 0 },      // a negative start searches from 0
        { L"abc", L"x", 0, -1 },
        { L"abc", L"abcd", 0, -1 },   // longer than the text
        { L"", L"a", 0, -1 },
        { L"abc", L"", 1, 1 },        // the empty text is found where searching starts
    };
    for (const FindCase& c : cases) {
        CString s(c.text);
        EXPECT_EQ(c.found, s.Find(c.sub, c.start)) << Utf8(c.text) << " / " << Utf8(c.sub);
        // The two Find overloads must agree, so rows with a single character run through both.
        if (lstrlenW(c.sub) == 1) {
            EXPECT_EQ(c.found, s.Find(c.sub[0], c.start)) << Utf8(c.text);
        }
    }
}

TEST(ClassLibString, ReverseFindSplitsAtTheLastOne)
{
    // The result is an index from the front: the backslashes in the path are at 2, 6 and 10, and
    // 10 is returned. Left and Mid around it would split off the file name.
    const struct { LPCWSTR text; WCHAR ch; int found; } cases[] = {
        { L"C:\\dir\\sub\\file.txt", '\\', 10 },
        { L"file.tar.gz", '.', 8 },
        { L"nodot", '.', -1 },
        { L"", '.', -1 },
        { L".", '.', 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.found, CString(c.text).ReverseFind(c.ch)) << Utf8(c.text);
}

TEST(ClassLibString, SlicesClampToTheString)
{
    CString s(L"abcdef");
    // A negative start moves to 0 without shortening the count, so Mid(-2, 3) gives "abc" and not
    // "a". A count beyond the end is cut, and a negative count gives an empty string.
    const struct { CString result; LPCWSTR expected; } cases[] = {
        { s.Left(2), L"ab" }, { s.Left(0), L"" }, { s.Left(-3), L"" }, { s.Left(99), L"abcdef" },
        { s.Mid(2), L"cdef" }, { s.Mid(6), L"" }, { s.Mid(99), L"" }, { s.Mid(-4), L"abcdef" },
        { s.Mid(1, 3), L"bcd" }, { s.Mid(4, 99), L"ef" }, { s.Mid(2, -1), L"" },
        { s.Mid(-2, 3), L"abc" }, { s.Mid(7, 2), L"" },
        { s.Right(2), L"ef" }, { s.Right(99), L"abcdef" }, { s.Right(-1), L"" },
        { CString().Mid(1, 2), L"" }, { CString().Right(3), L"" },
    };
    for (const auto& c : cases)
        EXPECT_WSTREQ_U8(c.expected, c.result);
}

TEST(ClassLibString, IndexingOutsideReadsZeroAndIgnoresWrites)
{
    CString s(L"ab");
    EXPECT_EQ(L'b', s[1]);
    // Index 2 equals the length and reads as 0, like the terminator.
    EXPECT_EQ(0, s[2]);
    EXPECT_EQ(0, s.GetAt(-1));
    // The outside writes must neither lengthen the string nor touch its neighbours; only the write
    // at 0 shows in "zb".
    s.SetAt(5, L'x');
    s.SetAt(-1, L'x');
    s.SetAt(0, L'z');
    EXPECT_WSTREQ_U8(L"zb", s);
}

// One editing step on a copy of text: its return value and the result.
struct EditCase {
    const char* name;
    LPCWSTR text;
    // The lambdas capture nothing, so they convert to this pointer type. Steps without a useful
    // return value, such as trimming, return the new length instead.
    int (*edit)(CString& s);
    int returned;
    LPCWSTR expected;
};

TEST(ClassLibString, EditingOperations)
{
    // "insert itself" passes the string's own text, which must survive the buffer growing: "a" +
    // "ab" + "b". "delete from before start" moves to 0 and still removes two characters. "replace
    // growing" must not search the text it has just put in, or it would never finish. "trim left
    // set" treats "*-" as a set of characters, so "-*-a-" loses its first three.
    const EditCase cases[] = {
        { "insert text", L"abcd", [](CString& s) { return s.Insert(2, L"XY"); }, 6, L"abXYcd" },
        { "insert char before start", L"abcd", [](CString& s) { return s.Insert(-3, L'*'); }, 5, L"*abcd" },
        { "insert past end", L"abcd", [](CString& s) { return s.Insert(99, L"!"); }, 5, L"abcd!" },
        { "insert into empty", L"", [](CString& s) { return s.Insert(0, L"x"); }, 1, L"x" },
        { "insert itself", L"ab", [](CString& s) { return s.Insert(1, s); }, 4, L"aabb" },
        { "delete first", L"*abc", [](CString& s) { return s.Delete(0, 1); }, 3, L"abc" },
        { "delete past end", L"abcd", [](CString& s) { return s.Delete(2, 99); }, 2, L"ab" },
        { "delete from before start", L"abcd", [](CString& s) { return s.Delete(-1, 2); }, 2, L"cd" },
        { "delete at end", L"abcd", [](CString& s) { return s.Delete(4, 1); }, 4, L"abcd" },
        { "delete nothing", L"abcd", [](CString& s) { return s.Delete(1, -2); }, 4, L"abcd" },
        { "replace text", L"ababc", [](CString& s) { return s.Replace(L"ab", L"x"); }, 2, L"xxc" },
        { "replace growing", L"aXa", [](CString& s) { return s.Replace(L"a", L"aa"); }, 2, L"aaXaa" },
        { "replace with nothing", L"a,b,c", [](CString& s) { return s.Replace(L",", L""); }, 2, L"abc" },
        { "replace empty pattern", L"abc", [](CString& s) { return s.Replace(L"", L"x"); }, 0, L"abc" },
        { "replace absent", L"abc", [](CString& s) { return s.Replace(L"z", L"y"); }, 0, L"abc" },
        { "replace char", L"a/b/c", [](CString& s) { return s.Replace(L'/', L'\\'); }, 2, L"a\\b\\c" },
        { "trim left", L" \t ab c \r\n", [](CString& s) { s.TrimLeft(); return s.GetLength(); }, 7, L"ab c \r\n" },
        { "trim right", L" \t ab c \r\n", [](CString& s) { s.TrimRight(); return s.GetLength(); }, 7, L" \t ab c" },
        { "trim all blanks", L" \t\r\n", [](CString& s) { s.TrimRight(); return s.GetLength(); }, 0, L"" },
        { "trim right char", L"abxxx", [](CString& s) { s.TrimRight(L'x'); return s.GetLength(); }, 2, L"ab" },
        { "trim left set", L"-*-a-", [](CString& s) { s.TrimLeft(L"*-"); return s.GetLength(); }, 2, L"a-" },
        { "append itself", L"ab", [](CString& s) { s += s; return s.GetLength(); }, 4, L"abab" },
        { "assign own middle", L"abcd", [](CString& s) { s = s.Mid(1, 2); return s.GetLength(); }, 2, L"bc" },
        { "upper", L"Ab-z", [](CString& s) { s.MakeUpper(); return s.GetLength(); }, 4, L"AB-Z" },
        { "lower", L"Ab-Z", [](CString& s) { s.MakeLower(); return s.GetLength(); }, 4, L"ab-z" },
    };
    for (const EditCase& c : cases) {
        CString s(c.text);
        EXPECT_EQ(c.returned, c.edit(s)) << c.name;
        EXPECT_WSTREQ_U8(c.expected, s) << c.name;
        // The stored length is checked separately, because the text could look right while the
        // length still counted characters after the terminator.
        EXPECT_EQ(lstrlenW(c.expected), s.GetLength()) << c.name;
    }
}

TEST(ClassLibString, ComparisonIsCaseSensitiveUnlessAsked)
{
    CString s(L"Vexaro");
    EXPECT_TRUE(s == L"Vexaro");
    EXPECT_FALSE(s == L"vexaro");
    EXPECT_TRUE(s != L"vexaro");
    EXPECT_EQ(0, s.CompareNoCase(L"VEXARO"));
    // Only the sign of the result is promised, so these checks do not ask for -1 or 1.
    EXPECT_LT(CString(L"a").Compare(L"b"), 0);
    EXPECT_GT(CString(L"b").Compare(L"a"), 0);
    EXPECT_GT(CString(L"ab").Compare(L"a"), 0);
    // NULL compares like an empty text, so any non-empty string is greater.
    EXPECT_GT(CString(L"a").Compare(NULL), 0);
    EXPECT_TRUE(CString() == L"");
    EXPECT_TRUE(CString(L"x") + L'y' + CString(L"z") == L"xyz");
    EXPECT_TRUE(L"<" + s + L">" == L"<Vexaro>");
}

TEST(ClassLibString, BufferRoundTrip)
{
    CString s(L"old");
    // This asks for room for 260 characters with the terminator on top, which is why lstrcpynW,
    // whose limit includes the terminator, may be given 261.
    LPWSTR p = s.GetBuffer(260);
    ASSERT_NE(nullptr, p);
    EXPECT_WSTREQ_U8(L"old", p);   // the text is kept
    lstrcpynW(p, L"C:\\Program Files\\Vexaro", 261);
    // Without an argument the length is measured up to the terminator: 3 for the drive, 13 for the
    // folder, 1 for the backslash and 6 for the name make 23. p must not be used after this.
    s.ReleaseBuffer();
    EXPECT_EQ(23, s.GetLength());
    p = s.GetBuffer(0);
    // A given length cuts the text there, so only "C:" is left.
    s.ReleaseBuffer(2);
    EXPECT_WSTREQ_U8(L"C:", s);
    CString empty;
    // Even an empty string with no requested room must give a buffer of its own where the
    // terminator can be written.
    p = empty.GetBuffer(0);
    ASSERT_NE(nullptr, p);
    p[0] = 0;
    empty.ReleaseBuffer();
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(ClassLibString, LoadsFromTheStringTable)
{
    CString s;
    EXPECT_TRUE(s.LoadString(IDS_MFC_HELLO));
    EXPECT_WSTREQ_U8(L"Hello from the string table", s);
    EXPECT_FALSE(s.LoadString(9999));
    // The constructor has to recognise a resource id packed into a pointer and load that string,
    // instead of reading the small number as an address.
    EXPECT_WSTREQ_U8(L"Value %d", CString(MAKEINTRESOURCEW(IDS_MFC_FORMAT)));
}

// make builds the text when the loop calls it, so a wrong result is reported under the row's name.
struct FormatCase {
    const char* name;
    CString (*make)();
    LPCWSTR expected;
};

// Arguments are taken by value, so string literals arrive as pointers, as a %s directive expects.
// Callers holding a CString cast it to LPCWSTR first for the same reason.
template <class... A>
CString Fmt(LPCWSTR format, A... args)
{
    CString s;
    s.Format(format, args...);
    return s;
}

TEST(ClassLibString, FormatsTheProgramsFormats)
{
    // In these wide formats %s takes wide text and %S or %hs narrow text. A star reads its width
    // from the arguments, so 4, 7 prints "   7" and 3, 1 with a minus prints "1  ". A width counts
    // the sign: -42 in %5d gets two blanks. Unknown directives and a lone percent at the end are
    // copied as they stand.
    const FormatCase cases[] = {
        { "name and number", [] { return Fmt(L"%s_%d", L"host", 5); }, L"host_5" },
        { "capture file name",
          [] { return Fmt(L"%d-%02d-%02d (%02d%02d%02d).txt", 2024, 3, 7, 9, 5, 1); },
          L"2024-03-07 (090501).txt" },
        { "unsigned max", [] { return Fmt(L"%u", 4294967295u); }, L"4294967295" },
        { "cursor size", [] { return Fmt(L"(Cur. %d x %d)", 80, 24); }, L"(Cur. 80 x 24)" },
        { "serial settings", [] { return Fmt(L"COM%u@%u,%d", 3u, 115200u, 8); }, L"COM3@115200,8" },
        { "negative", [] { return Fmt(L"%d|%5d|%-5d|", -42, -42, 7); }, L"-42|  -42|7    |" },
        { "hex", [] { return Fmt(L"%x %X %08X", 255, 255, 0xBEEF); }, L"ff FF 0000BEEF" },
        { "long is 32 bits", [] { return Fmt(L"%ld %lu", -3, 4000000000u); }, L"-3 4000000000" },
        { "64 bits", [] { return Fmt(L"%I64d %lld", -5000000000LL, 7000000000LL); },
          L"-5000000000 7000000000" },
        { "fixed point", [] { return Fmt(L" [ %.02fMB Free ]", 1.5); }, L" [ 1.50MB Free ]" },
        { "strings padded", [] { return Fmt(L"%-5s|%5s|%.3s", L"ab", L"cd", L"abcdef"); },
          L"ab   |   cd|abc" },
        { "narrow strings", [] { return Fmt(L"%S/%hs", "one", "two"); }, L"one/two" },
        { "characters", [] { return Fmt(L"%c%c%C", L'A', 0x263A, 'z'); }, L"A\x263Az" },
        { "star width", [] { return Fmt(L"%*d|%-*d|", 4, 7, 3, 1); }, L"   7|1  |" },
        { "percent", [] { return Fmt(L"100%% %%d"); }, L"100% %d" },
        { "null string", [] { return Fmt(L"%s", (LPCWSTR)NULL); }, L"(null)" },
        { "unknown directive", [] { return Fmt(L"a%qb"); }, L"a%qb" },
        { "trailing percent", [] { return Fmt(L"50%"); }, L"50%" },
    };
    for (const FormatCase& c : cases)
        EXPECT_WSTREQ_U8(c.expected, c.make()) << c.name;
}

TEST(ClassLibString, FormatHasNoLengthLimit)
{
    CString big(L'x', 3000);
    EXPECT_EQ(3000, Fmt(L"%s", (LPCWSTR)big).GetLength());
    CString two = Fmt(L"<%s|%s>", (LPCWSTR)big, (LPCWSTR)big);
    // Two times 3000 characters plus "<", "|" and ">" make 6003, so the closing bracket is at
    // index 6002. Checking it shows that the end was not cut.
    EXPECT_EQ(6003, two.GetLength());
    EXPECT_EQ(L'>', two[6002]);
    // The length here comes from the width alone, so a buffer sized from the arguments would be
    // too small.
    EXPECT_EQ(1500, Fmt(L"%1500d", 1).GetLength());
    CString self(L"ab");
    self.Format(L"%s%s", (LPCWSTR)self, (LPCWSTR)self);   // the arguments are the old text
    EXPECT_WSTREQ_U8(L"abab", self);
}

TEST(ClassLibStringArray, AddInsertRemove)
{
    CStringArray a;
    EXPECT_EQ(0, a.Add(L"one"));
    EXPECT_EQ(1, a.Add(L"two"));
    EXPECT_TRUE(a.InsertAt(0, L"zero"));
    // Index 3 equals the size at this point, so the insert appends. Index 9 would leave a gap; it
    // is refused and the size stays 4.
    EXPECT_TRUE(a.InsertAt(3, L"three"));
    EXPECT_FALSE(a.InsertAt(9, L"far"));
    ASSERT_EQ(4, a.GetSize());
    EXPECT_WSTREQ_U8(L"zero", a[0]);
    EXPECT_WSTREQ_U8(L"one", a.GetAt(1));
    EXPECT_WSTREQ_U8(L"three", a[3]);
    // Later elements move down by one, which brings "two" to index 1.
    a.RemoveAt(1);
    EXPECT_EQ(3, a.GetCount());
    EXPECT_WSTREQ_U8(L"two", a[1]);
    a.SetAt(1, L"deux");
    a[2] = L"trois";
    EXPECT_WSTREQ_U8(L"deux", a[1]);
    EXPECT_WSTREQ_U8(L"trois", a[2]);
    // The count is cut to what exists: with three elements, removal from 1 takes two and leaves
    // the first.
    a.RemoveAt(1, 99);
    EXPECT_EQ(1, a.GetSize());
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
}

TEST(ClassLibStringArray, BadIndexesAreHarmless)
{
    CStringArray a;
    a.Add(L"only");
    EXPECT_TRUE(a.GetAt(5).IsEmpty());
    EXPECT_TRUE(a[-1].IsEmpty());
    a.SetAt(3, L"x");
    a[7] = L"scratch";
    EXPECT_TRUE(a[7].IsEmpty());   // a bad index never keeps what was written
    a.RemoveAt(-1);
    // With one element, index 1 is just past the end, the closest index that must still be
    // ignored.
    a.RemoveAt(1);
    ASSERT_EQ(1, a.GetSize());
    EXPECT_WSTREQ_U8(L"only", a[0]);
}

TEST(ClassLibStringArray, GrowsKeepingOrder)
{
    CStringArray a;
    for (int i = 0; i < 1000; ++i) {
        CString s;
        s.Format(L"%d", i);
        // Even numbers go to the front and odd ones to the end. The 500 even ones end up reversed,
        // 998 down to 0 at indexes 0 to 499, followed by 1 up to 999. This exercises growth
        // together with moving the existing elements.
        a.InsertAt(i % 2 ? a.GetSize() : 0, s);
    }
    ASSERT_EQ(1000, a.GetSize());
    EXPECT_WSTREQ_U8(L"998", a[0]);
    EXPECT_WSTREQ_U8(L"0", a[499]);
    EXPECT_WSTREQ_U8(L"999", a[999]);
}

} // namespace
