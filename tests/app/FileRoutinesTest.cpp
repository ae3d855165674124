/*
 * Checks small text and path helpers with tables of inputs and expected results that dwell on the
 * edge cases. The line reader works on a real file: ReadAllLines writes the bytes to a scratch
 * file, opens it and collects lines until ReadFileLine returns FALSE. The folder test takes the
 * path of the running program and checks that the folder found leads back to it.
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
        m_handle = CreateFileW(m_file.path(), GENERIC_READ, 0, NULL, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, NULL);
    }
    // The handle is closed first: m_file is destroyed after this body has run.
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
    // Filled with 'Z' so that a missing terminator shows up in the lines.
    std::vector<char> buffer(size + 1, 'Z');
    // The limit of 20 lines ends the loop if FALSE never comes.
    while (lines.size() < 20 && ReadFileLine(file.handle(), buffer.data(), size))
        lines.push_back(buffer.data());
    // The buffer is terminated after the final FALSE as well.
    EXPECT_EQ(buffer[0], 0);
    return lines;
}

struct LineCase
{
    const char* name;
    std::string bytes;
    int size;
    std::vector<std::string> lines;
};

TEST(ReadFileLine, OnlyCrLfEndsALine)
{
    const std::string x255(255, 'x');
    const std::string x254(254, 'x');
    // A CR is held back until the next byte shows whether CR LF ends the line; at the end of the
    // file a held CR is dropped. A size of 256 leaves 255 bytes for text, so 300 bytes come as 255
    // and 45. When text fills the buffer right before CR LF, the next call gives an empty line.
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

struct IntCase
{
    const char* text;
    int expected;
};

TEST(ParseIntDefault, ZeroOnlyFromZerosAndSaturation)
{
    // A zero counts just when the whole text is zeros, so " 0" gives the default 77 although "
    // +42" is read. 4294967319 is 2^32 + 23 and would become 23 if the value wrapped instead of
    // stopping at INT_MAX.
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

TEST(TrimTrailingBlanks, ControlsBlanksAndHighBytes)
{
    // At the end, bytes from 0x80 up are trimmed like blanks and controls, while 0x7f stays.
    const TrimCase cases[] = {
        {"ab \t\r\n", "ab"}, {"   ", ""}, {"", ""}, {"ab\xe9", "ab"},
        {"ab\x80\x01 ", "ab"}, {"a b", "a b"}, {"a\x7f", "a\x7f"},
        {"!\x20", "!"}, {"\xff\xfe", ""},
    };
    for (const TrimCase& c : cases) {
        char buffer[32];
        // A writable copy, since the text is cut in place.
        lstrcpynA(buffer, c.text, sizeof buffer);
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
    // A bad digit counts as 0 in its own place and leaves the other alone: 'g1' gives 0x01 and
    // '4z' gives 0x40. '@' and 'G' lie just outside 'A' to 'F'.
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
    WCHAR* end = GetAppFolder(folder);
    ASSERT_NE(end, nullptr);
    // The result points at the terminator behind the backslash, where a file name can be appended.
    EXPECT_EQ(*end, 0);
    EXPECT_EQ(end[-1], L'\\');
    int len = (int)(end - folder);
    EXPECT_EQ(memcmp(folder, full, len * sizeof(WCHAR)), 0);
    // What follows the folder in the full path is the bare file name.
    for (const WCHAR* p = full + len; *p; p++)
        EXPECT_NE(*p, L'\\');
    lstrcpynW(end, full + len, MAX_PATH - len);
    EXPECT_NE(GetFileAttributesW(folder), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
