/*
 * Checks the file and text helpers against real files and tables of cases. The line readers get
 * their bytes through OpenScratchFile, and ReadAllLines and ReadBlockLines turn what they deliver
 * into vectors that are compared whole. The two readers follow different rules for a lone CR, so
 * their tables are not interchangeable. The saving and joining tests work in a ScratchFolder,
 * which has to outlive the paths used in it and clears itself away at the end. The remaining tests
 * call one function per table row and need no shared state.
 */
#include "platform/win32.h"
#include <climits>
#include <cstring>
#include <string>
#include <vector>
#include "file_bytes.h"
#include "gtest_wrap.h"
#include "app/FileRoutines.h"

namespace {

// A scratch file of given bytes, open for reading from the start.
class OpenScratchFile
{
public:
    explicit OpenScratchFile(const std::string& bytes) : m_file(bytes)
    {
        EXPECT_TRUE(m_file.written());
        // Opened without sharing, so nothing else can open the file while the test reads it.
        m_handle = CreateFileW(m_file.path(), GENERIC_READ, 0, NULL, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, NULL);
    }
    // The handle is closed here, before m_file is destroyed, so the file is no longer open when
    // its owner goes.
    ~OpenScratchFile() { CloseHandle(m_handle); }
    HANDLE handle() const { return m_handle; }

private:
    ScratchFile m_file;
    HANDLE m_handle;
};

// Every line ReadFileLine gives until FALSE.
std::vector<std::string> ReadAllLines(const std::string& bytes, int size)
{
    OpenScratchFile file(bytes);
    EXPECT_NE(file.handle(), INVALID_HANDLE_VALUE);
    std::vector<std::string> lines;
    // Filled with 'Z', so a terminator found later was written by ReadFileLine and was not there
    // by chance. The extra byte lies beyond the size the function is told.
    std::vector<char> buffer(size + 1, 'Z');
    // The limit of 20 lines ends the loop even if the function never gives FALSE; the tables stay
    // well below it.
    while (lines.size() < 20 && ReadFileLine(file.handle(), buffer.data(), size))
        lines.push_back(buffer.data());
    // The buffer is terminated after the final FALSE as well.
    EXPECT_EQ(buffer[0], 0);
    return lines;
}

// The size is that of the buffer with its terminator, so 256 leaves room for 255 characters.
struct LineCase
{
    const char* name;
    std::string bytes;
    int size;
    std::vector<std::string> lines;
};

// A CR can be judged only by the byte after it, so it is held back: before an LF it ends the line,
// before anything else it belongs to the text, and at the end of the file it is dropped. A file of
// one CR therefore gives no line at all.
TEST(ReadFileLine, OnlyCrLfEndsALine)
{
    // Fills a 256-byte buffer exactly. The line is handed out before the CR LF behind it is read,
    // and that CR LF then gives an empty line of its own.
    const std::string x255(255, 'x');
    // Leaves one free place. In x254, CR, 'y' the held CR takes that place and 'y' begins the next
    // line; in x254, CR, LF the CR is never stored and the line ends cleanly.
    const std::string x254(254, 'x');
    // With two bytes each call gives one character, so "abc" comes as three lines and its CR LF as
    // an empty fourth. One byte holds just the terminator, so nothing is read.
    const LineCase cases[] = {
        {"two lines, last unended", "ab\r\ncd", 256, {"ab", "cd"}},
        {"lone CR stays", "a\rb\r\n", 256, {"a\rb"}},
        {"lone LF stays", "a\nb\r\n", 256, {"a\nb"}},
        {"CR before CR LF stays", "a\r\r\n", 256, {"a\r"}},
        {"empty lines", "\r\n\r\n", 256, {"", ""}},
        {"LF CR is no end", "a\n\rb", 256, {"a\n\rb"}},
        {"held CR dropped at end", "ab\r", 256, {"ab"}},
        {"second CR held and dropped", "ab\r\r", 256, {"ab\r"}},
        {"lone CR only", "\r", 256, {}},
        {"empty file", "", 256, {}},
        {"size cut", std::string(300, 'x'), 256, {x255, std::string(45, 'x')}},
        {"cut then CR LF", x255 + "\r\nab\r\n", 256, {x255, "", "ab"}},
        {"held CR fills the buffer", x254 + "\ry\r\n", 256, {x254 + "\r", "y"}},
        {"held CR at the cut before CR", x254 + "\r\rz", 256, {x254 + "\r", "\rz"}},
        {"CR LF right at the cut", x254 + "\r\nq", 256, {x254, "q"}},
        {"two-byte buffer", "abc\r\nd", 2, {"a", "b", "c", "", "d"}},
        {"one-byte buffer reads nothing", "abc", 1, {}},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(ReadAllLines(c.bytes, c.size), c.lines) << c.name;
}

// Every line ReadTextLines hands on, an unended last line marked with a
// trailing '|'.
std::vector<std::string> ReadBlockLines(const std::string& bytes)
{
    OpenScratchFile file(bytes);
    EXPECT_NE(file.handle(), INVALID_HANDLE_VALUE);
    std::vector<std::string> lines;
    // Captures nothing, so that it can be passed as a plain function pointer; the vector comes in
    // through the context. The length is used because a line may contain NULs.
    auto take = [](void* context, const char* line, int length, BOOL ended) -> BOOL {
        ((std::vector<std::string>*)context)->push_back(std::string(line, length) +
                                                         (ended ? "" : "|"));
        return TRUE;
    };
    // The result is TRUE for an empty file as well, where the handler is never called.
    EXPECT_TRUE(ReadTextLines(file.handle(), take, &lines));
    return lines;
}

struct BlockLineCase
{
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

// Unlike ReadFileLine, this reader ends a line at any CR and drops everything up to the next LF.
// "a\rskipped\nb\r\n" thus gives "a" and "b", and "ab\rcd" gives just "ab", already marked as
// ended. An LF with no CR before it is ordinary text.
TEST(ReadTextLines, ACrEndsTheLineAndTheRestToTheLfIsSkipped)
{
    // Makes the CR byte 260 and the LF byte 261, so a reader taking 260 bytes at a time gets them
    // apart. The LF must still be skipped and not show up in the next line.
    const std::string x259(259, 'x');
    // Long enough to need several such blocks, so the parts have to be put together before the
    // line is handed on.
    const std::string x1000(1000, 'y');
    const BlockLineCase cases[] = {
        {"CR LF lines, last unended", "ab\r\ncd", {"ab", "cd|"}},
        {"lone CR ends a line, the next up to the LF is skipped", "a\rskipped\nb\r\n", {"a", "b"}},
        {"lone LF stays", "a\nb\r\n", {"a\nb"}},
        {"empty lines", "\r\n\r\n", {"", ""}},
        {"CR at the end", "ab\r", {"ab"}},
        {"a CR in the skipped part ends nothing", "ab\rcd\r\nef", {"ab", "ef|"}},
        {"CR without any LF skips the rest", "ab\rcd", {"ab"}},
        {"NULs stay in the line", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
        {"empty file", "", {}},
        {"CR LF cut between blocks", x259 + "\r\nnext\r\n", {x259, "next"}},
        {"CR ends a block", std::string(258, 'x') + "\r\r\nz", {std::string(258, 'x'), "z|"}},
        {"a line across blocks", x1000 + "\r\n" + x1000, {x1000, x1000 + "|"}},
    };
    for (const BlockLineCase& c : cases)
        EXPECT_EQ(ReadBlockLines(c.bytes), c.lines) << c.name;
}

TEST(ReadTextLines, ALineOfAnyLengthAndAMillionLines)
{
    // A line of 100 MB shows that no fixed line limit applies.
    std::string big(100 * 1024 * 1024, 'b');
    std::vector<std::string> lines = ReadBlockLines(big + "\r\nend\r\n");
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(big.size(), lines[0].size());
    EXPECT_EQ("end", lines[1]);
    big.clear();
    // clear() keeps the memory, so this asks for its release before the second large input is
    // built.
    big.shrink_to_fit();

    std::string many;
    // Even numbers give the line "l" and odd ones an empty line, hence 500000 lines with text.
    for (int i = 0; i < 1000000; i++)
        many += i % 2 ? "\r\n" : "l\r\n";
    OpenScratchFile file(many);
    // Counting instead of collecting spares a million strings.
    struct Count { int lines, nonEmpty; } count = {0, 0};
    auto take = [](void* context, const char*, int length, BOOL) -> BOOL {
        Count* c = (Count*)context;
        c->lines++;
        c->nonEmpty += length > 0;
        return TRUE;
    };
    EXPECT_TRUE(ReadTextLines(file.handle(), take, &count));
    EXPECT_EQ(1000000, count.lines);
    EXPECT_EQ(500000, count.nonEmpty);
}

TEST(ReadTextLines, TheHandlerStopsTheReading)
{
    OpenScratchFile file("a\r\nb\r\nc\r\n");
    int seen = 0;
    auto take = [](void* context, const char*, int, BOOL) -> BOOL {
        // Gives TRUE for the first line (1 < 2) and FALSE for the second (2 < 2), so the third is
        // never handed on.
        return ++*(int*)context < 2;
    };
    // Being stopped by the handler is no failure.
    EXPECT_TRUE(ReadTextLines(file.handle(), take, &seen));
    EXPECT_EQ(2, seen);
}

struct IntCase
{
    const char* text;
    int expected;
};

// Here 77 is the default. Zero is believed only if the text consists of zeros alone, so " 0", "-0"
// and "0x1" give 77, while "  +42" and "12x" are read as far as their digits go.
TEST(ParseIntDefault, ZeroOnlyFromZerosAndSaturation)
{
    // 4294967319 is 2^32 + 23 and would become 23 if it wrapped to 32 bits; it has to stop at
    // INT_MAX, and its negative at INT_MIN.
    const IntCase cases[] = {
        {"0", 0}, {"000", 0}, {"", 77}, {NULL, 77}, {"abc", 77}, {" 0", 77},
        {"-0", 77}, {"+0", 77}, {"0x1", 77}, {"0 ", 77}, {"12x", 12}, {"-3", -3},
        {"  +42", 42}, {"\t\r\n5", 5}, {"- 5", 77}, {"007", 7},
        {"2147483647", INT_MAX}, {"2147483648", INT_MAX},
        {"4294967319", INT_MAX}, {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN}, {"-2147483649", INT_MIN},
        {"-4294967319", INT_MIN}, {"-99999999999999999999999", INT_MIN},
    };
    for (const IntCase& c : cases)
        EXPECT_EQ(ParseIntDefault(c.text, 77), c.expected) << (c.text ? c.text : "NULL");
}

struct TrimCase
{
    const char* text;
    const char* expected;
};

// Cuts blanks, control characters and bytes from 0x80 up off the end, but keeps 0x7f. "ab\x80\x01
// " loses three bytes one after another and leaves "ab"; a blank inside the text stays.
TEST(TrimTrailingBlanks, ControlsBlanksAndHighBytes)
{
    const TrimCase cases[] = {
        {"ab \t\r\n", "ab"}, {"   ", ""}, {"", ""}, {"ab\xe9", "ab"},
        {"ab\x80\x01 ", "ab"}, {"a b", "a b"}, {"a\x7f", "a\x7f"},
        {"!\x20", "!"}, {"\xff\xfe", ""},
    };
    for (const TrimCase& c : cases) {
        char buffer[32];
        // Trimming works in place, so the constant text is copied into a writable buffer first.
        lstrcpynA(buffer, c.text, sizeof buffer);
        // The function returns the new length.
        EXPECT_EQ(TrimTrailingBlanks(buffer), lstrlenA(c.expected)) << c.text;
        EXPECT_STREQ(buffer, c.expected);
    }
}

struct HexCase
{
    WCHAR high;
    WCHAR low;
    BYTE expected;
};

TEST(HexPairToByte, BadDigitCountsZero)
{
    // A bad digit counts zero without spoiling the other: 'g','1' gives 0x01 and '4','z' gives
    // 0x40. '@' and 'G' stand just outside the range 'A' to 'F', and the full-width forms 0xFF10
    // and 0xFF21 are no digits either.
    const HexCase cases[] = {
        {'4', '1', 0x41}, {'f', 'F', 0xFF}, {'g', '1', 0x01}, {'4', 'z', 0x40},
        {'A', '0', 0xA0}, {'9', 'a', 0x9A}, {'@', 'G', 0x00},
        {(WCHAR)(char)'\xe9', '1', 0x01}, {0xFF10, 0xFF21, 0x00},
    };
    for (const HexCase& c : cases)
        EXPECT_EQ(HexPairToByte(c.high, c.low), c.expected) << c.high << " " << c.low;
}

TEST(GetAppFolder, EndsAfterTheLastBackslash)
{
    WCHAR full[MAX_PATH];
    DWORD n = GetModuleFileNameW(NULL, full, MAX_PATH);
    ASSERT_GT(n, 0u);
    WCHAR folder[MAX_PATH];
    // The result points at the terminator behind the folder's last backslash, so a caller can
    // write a file name straight to it.
    WCHAR* end = GetAppFolder(folder);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(*end, 0);
    EXPECT_EQ(end[-1], L'\\');
    int len = (int)(end - folder);
    EXPECT_EQ(memcmp(folder, full, len * sizeof(WCHAR)), 0);
    // What follows the folder in the full path is the bare file name.
    for (const WCHAR* p = full + len; *p; p++)
        EXPECT_NE(*p, L'\\');
    // Appending the program's own name must give the path of a file that exists.
    lstrcpynW(end, full + len, MAX_PATH - len);
    EXPECT_NE(GetFileAttributesW(folder), INVALID_FILE_ATTRIBUTES);
}

// A folder of its own under the temporary folder, removed with its files.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The process number keeps test programs running side by side out of each other's folder.
        // Tests of one process use the same name in turn.
        wsprintfW(m_path, L"%svxsave%lu", temp, GetCurrentProcessId());
        CreateDirectoryW(m_path, NULL);
    }
    ~ScratchFolder()
    {
        WCHAR pattern[MAX_PATH];
        wsprintfW(pattern, L"%s\\*", m_path);
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW(pattern, &found);
        while (find != INVALID_HANDLE_VALUE) {
            // Passes over "." and "..", and any other name that begins with a dot.
            if (found.cFileName[0] != L'.') {
                std::u16string path = Path((const char16_t*)found.cFileName);
                // A read-only file could not be deleted.
                SetFileAttributesW((LPCWSTR)path.c_str(), FILE_ATTRIBUTE_NORMAL);
                // DeleteFileW fails on a folder, such as the "blocked.new" of a test, so that is
                // removed as a folder; it has to be empty.
                if (!DeleteFileW((LPCWSTR)path.c_str()))
                    RemoveDirectoryW((LPCWSTR)path.c_str());
            }
            if (!FindNextFileW(find, &found)) {
                FindClose(find);
                break;
            }
        }
        // Comes last, since a folder can be removed only when nothing is left in it.
        RemoveDirectoryW(m_path);
    }
    LPCWSTR path() const { return m_path; }
    // Builds UTF-16 text that the callers cast to LPCWSTR, which relies on WCHAR being 16 bits
    // wide.
    std::u16string Path(const char16_t* name) const
    {
        return std::u16string((const char16_t*)m_path) + u"\\" + name;
    }

private:
    WCHAR m_path[MAX_PATH];
};

// Reads at most 256 bytes, enough for the short texts saved here. "<missing>" differs from the
// empty string of an empty file.
std::string ReadBytes(const std::u16string& path)
{
    HANDLE h = CreateFileW((LPCWSTR)path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                           OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buffer[256];
    DWORD got = 0;
    ReadFile(h, buffer, sizeof buffer, &got, NULL);
    CloseHandle(h);
    return std::string(buffer, got);
}

// True for a folder as well as for a file.
BOOL Exists(const std::u16string& path)
{
    return GetFileAttributesW((LPCWSTR)path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(SaveFileReplacing, ReplacesWholeAndLeavesNoNewFile)
{
    ScratchFolder folder;
    std::u16string file = folder.Path(u"keymap.txt");
    ASSERT_TRUE(SaveFileReplacing((LPCWSTR)file.c_str(), "first, longer text", 18));
    EXPECT_EQ(ReadBytes(file), "first, longer text");
    // Shorter than the first text, so a leftover tail of the old content would show. The save of
    // length 0 after it must succeed and leave an empty file.
    ASSERT_TRUE(SaveFileReplacing((LPCWSTR)file.c_str(), "second", 6));
    EXPECT_EQ(ReadBytes(file), "second");
    ASSERT_TRUE(SaveFileReplacing((LPCWSTR)file.c_str(), "", 0));
    EXPECT_EQ(ReadBytes(file), "");
    EXPECT_FALSE(Exists(file + u".new"));
}

TEST(SaveFileReplacing, FailureKeepsTheOldFile)
{
    ScratchFolder folder;
    // The ".new" beside it cannot be written: the file is not touched.
    std::u16string blocked = folder.Path(u"blocked");
    ASSERT_TRUE(WriteFileBytes((LPCWSTR)blocked.c_str(), "old"));
    // A folder holding the ".new" name keeps a file of that name from being created.
    ASSERT_TRUE(CreateDirectoryW((LPCWSTR)(blocked + u".new").c_str(), NULL));
    EXPECT_FALSE(SaveFileReplacing((LPCWSTR)blocked.c_str(), "new", 3));
    EXPECT_EQ(ReadBytes(blocked), "old");

    // A folder that does not exist.
    std::u16string nowhere = folder.Path(u"none\\file");
    EXPECT_FALSE(SaveFileReplacing((LPCWSTR)nowhere.c_str(), "new", 3));
    EXPECT_FALSE(Exists(nowhere));
}

struct NameCase
{
    const char* name;
    const char16_t* text;
    BOOL plain;
    BOOL pattern;
};

TEST(IsSafeFileName, RefusesPathsDevicesAndBlanks)
{
    // MAX_PATH characters leave no room for a terminator in a path buffer.
    const std::u16string longName(MAX_PATH, u'a');
    // The two modes differ just for the empty name, '*' and '?', which a pattern may have. Device
    // names are refused in any case and with an extension or a blank behind them, but "COM10" and
    // "CONSOLE" are ordinary names.
    const NameCase cases[] = {
        {"plain name", u"host (1).Vexaro", TRUE, TRUE},
        {"dots inside", u"a..b", TRUE, TRUE},
        {"empty", u"", FALSE, TRUE},
        {"blank", u"   ", FALSE, FALSE},
        {"dot", u".", FALSE, FALSE},
        {"dot dot", u"..", FALSE, FALSE},
        {"climbs", u"..\\x", FALSE, FALSE},
        {"backslash", u"a\\b", FALSE, FALSE},
        {"slash", u"a/b", FALSE, FALSE},
        {"drive", u"C:x", FALSE, FALSE},
        {"colon", u"x:y", FALSE, FALSE},
        {"star", u"*.pub", FALSE, TRUE},
        {"question", u"id_?sa", FALSE, TRUE},
        {"quote", u"a\"b", FALSE, FALSE},
        {"angle", u"a<b", FALSE, FALSE},
        {"bar", u"a|b", FALSE, FALSE},
        {"control", u"a\tb", FALSE, FALSE},
        {"device", u"COM1", FALSE, FALSE},
        {"device lower with extension", u"aux.txt", FALSE, FALSE},
        {"device NUL", u"NUL", FALSE, FALSE},
        {"device CON", u"con", FALSE, FALSE},
        {"device LPT9", u"Lpt9.dat", FALSE, FALSE},
        {"device CONOUT$", u"CONOUT$", FALSE, FALSE},
        {"device with blank", u"NUL .txt", FALSE, FALSE},
        {"not a device", u"COM10", TRUE, TRUE},
        {"not a device either", u"CONSOLE", TRUE, TRUE},
        {"too long", longName.c_str(), FALSE, FALSE},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(IsSafeFileName((LPCWSTR)c.text, FILE_NAME_PLAIN), c.plain) << c.name;
        EXPECT_EQ(IsSafeFileName((LPCWSTR)c.text, FILE_NAME_PATTERN), c.pattern) << c.name;
    }
}

TEST(JoinSafeFileName, ResultLiesDirectlyInTheFolder)
{
    ScratchFolder folder;
    WCHAR out[MAX_PATH];
    ASSERT_TRUE(JoinSafeFileName(folder.path(), L"host.Vexaro", FILE_NAME_PLAIN, out));
    EXPECT_EQ(std::u16string((const char16_t*)out), folder.Path(u"host.Vexaro"));

    // A folder given with its separator joins the same way.
    std::u16string withSlash = std::u16string((const char16_t*)folder.path()) + u"\\";
    // The separator must not be doubled, so the result equals the one for the folder without it.
    ASSERT_TRUE(JoinSafeFileName((LPCWSTR)withSlash.c_str(), L"x", FILE_NAME_PLAIN, out));
    EXPECT_EQ(std::u16string((const char16_t*)out), folder.Path(u"x"));

    const WCHAR* refused[] = {L"..", L"..\\x", L"a\\b", L"C:x", L"", L"COM1"};
    for (const WCHAR* name : refused) {
        // A mark that shows a refusal empties the output instead of leaving old text in it.
        out[0] = L'Z';
        EXPECT_FALSE(JoinSafeFileName(folder.path(), name, FILE_NAME_PLAIN, out));
        EXPECT_EQ(out[0], 0);
    }
    // Together longer than a path may be.
    std::u16string longName(MAX_PATH - 8, u'a');
    // The name has MAX_PATH - 8 = 252 characters and is below the limit by itself, but not with
    // the folder in front.
    EXPECT_FALSE(JoinSafeFileName(folder.path(), (LPCWSTR)longName.c_str(), FILE_NAME_PLAIN, out));
}

}  // namespace
