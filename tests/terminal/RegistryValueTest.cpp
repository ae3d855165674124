/*
 * Checks that registry reads refuse a value of the wrong type or size, and that texts come back
 * terminated within the caller's buffer. Each test works on a key the fixture creates and deletes,
 * and Set stores raw bytes under any type, so malformed values can be made too.
 */
#include "platform/win32.h"
#include <cstring>
#include "gtest_wrap.h"
#include "terminal/RegistryValue.h"

namespace {

// A key of the test's own, removed at the end.
class RegistryValue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side in one prefix off each other's
        // key.
        wsprintfW(m_name, L"Software\\VexaroRegistryTest%lu", GetCurrentProcessId());
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, m_name, 0, NULL, 0, KEY_ALL_ACCESS, NULL,
                                  &m_key, NULL),
                  ERROR_SUCCESS);
    }
    void TearDown() override
    {
        RegCloseKey(m_key);
        RegDeleteTreeW(HKEY_CURRENT_USER, m_name);
    }
    void Set(const WCHAR* name, DWORD type, const void* data, DWORD size)
    {
        ASSERT_EQ(RegSetValueExW(m_key, name, 0, type, (const BYTE*)data, size), ERROR_SUCCESS);
    }

    WCHAR m_name[64];
    HKEY m_key = NULL;
};

TEST_F(RegistryValue, TypeAndSizeMustMatch)
{
    DWORD four = 4;
    BYTE one = 1;
    Set(L"dword", REG_DWORD, &four, 4);
    Set(L"short", REG_DWORD, &one, 1);
    Set(L"binary", REG_BINARY, &four, 4);
    DWORD value = 99;
    EXPECT_TRUE(ReadRegistryDword(m_key, L"dword", &value));
    EXPECT_EQ(value, 4u);
    EXPECT_FALSE(ReadRegistryDword(m_key, L"short", &value));
    EXPECT_FALSE(ReadRegistryDword(m_key, L"binary", &value));
    EXPECT_FALSE(ReadRegistryDword(m_key, L"missing", &value));
    EXPECT_FALSE(ReadRegistryDword(NULL, L"dword", &value));
    BYTE b = 0;
    // The same one-byte value is readable when one byte is asked for, so it was its size that
    // ReadRegistryDword refused.
    EXPECT_TRUE(ReadRegistryValue(m_key, L"short", REG_DWORD, &b, 1));
    EXPECT_EQ(b, 1);

    BYTE bytes[8] = {};
    DWORD got = 77;
    EXPECT_TRUE(ReadRegistryBytes(m_key, L"binary", REG_BINARY, bytes, sizeof bytes, &got));
    EXPECT_EQ(got, 4u);
    // Larger than the room given: refused, nothing counted.
    EXPECT_FALSE(ReadRegistryBytes(m_key, L"binary", REG_BINARY, bytes, 3, &got));
    EXPECT_EQ(got, 0u);
}

// bytes is the size handed to the registry, which may cut stored short or split a character; chars
// is the room offered to the reader.
struct TextCase
{
    const char* name;
    const WCHAR* stored;
    DWORD bytes;
    DWORD chars;
    BOOL found;
    const WCHAR* text;
};

TEST_F(RegistryValue, TextsAreTerminatedWithinTheBuffer)
{
    // Seven bytes hold three whole characters and a half one, which is dropped. Eight bytes of
    // "abcdef" are "abcd", and with room for four the last gives way to the NUL.
    const TextCase cases[] = {
        {"with its NUL", L"abc", 8, 8, TRUE, L"abc"},
        {"without a NUL", L"abcdef", 6, 8, TRUE, L"abc"},
        {"odd byte count", L"abcdef", 7, 8, TRUE, L"abc"},
        // Wine stores the NUL itself when one follows the counted bytes.
        {"fills the buffer", L"abcdef", 8, 4, TRUE, L"abc"},
        {"longer than the buffer", L"abcdef", 14, 4, FALSE, L""},
        {"empty", L"", 2, 8, FALSE, L""},
        {"no bytes", L"", 0, 8, FALSE, L""},
    };
    for (const TextCase& c : cases) {
        Set(L"text", REG_SZ, c.stored, c.bytes);
        WCHAR text[8];
        // Fills the buffer with non-zero characters, so a missing terminator shows up in the
        // comparison.
        memset(text, 0x55, sizeof text);
        EXPECT_EQ(ReadRegistryText(m_key, L"text", text, c.chars), c.found) << c.name;
        EXPECT_EQ(lstrcmpW(text, c.text), 0) << c.name;
    }
    DWORD number = 7;
    Set(L"number", REG_DWORD, &number, 4);
    WCHAR text[8];
    EXPECT_FALSE(ReadRegistryText(m_key, L"number", text, 8));
    // A refused read must still leave an empty text, not the old contents.
    EXPECT_EQ(text[0], 0);
}

}  // namespace
