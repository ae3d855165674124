/*
 * Checks three text helpers on fixed inputs: Base64 in both directions, the splitting of a line
 * into tokens, and the printing of bytes as a fingerprint. The helpers write into buffers the
 * caller owns and report a length or count, so the tests build strings from pointer and length and
 * probe the exact buffer sizes. No test depends on another.
 */
#include "platform/win32.h"
#include <cstring>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "connections/ssh/SshText.h"

namespace {

struct Base64Case {
    const char* plain;
    const char* encoded;
};

// RFC 4648, section 10.
const Base64Case kBase64Cases[] = {
    {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST(SshBase64, EncodesAndDecodesTheStandardVectors)
{
    for (const Base64Case& c : kBase64Cases) {
        char out[32];
        int n = Base64Encode(out, sizeof out, (const unsigned char*)c.plain, (int)strlen(c.plain));
        EXPECT_EQ(n, (int)strlen(c.encoded)) << c.plain;
        EXPECT_STREQ(out, c.encoded);
        std::string text = c.encoded;
        int decoded = Base64DecodeInPlace(&text[0], (int)text.size());
        // The decoded bytes overwrite the start of text, which keeps its encoded size, so the
        // returned count sets where the result ends.
        EXPECT_EQ(std::string(text.data(), decoded), c.plain);
    }
}

TEST(SshBase64, NeedsRoomForTheTextAndItsZero)
{
    char out[9];
    const unsigned char six[] = "foobar";
    // Six bytes encode to 8 characters, so 9 bytes just hold them with the zero and 8 do not; one
    // byte gives 4 characters and needs 5.
    EXPECT_EQ(Base64Encode(out, 9, six, 6), 8);
    EXPECT_EQ(Base64Encode(out, 8, six, 6), -1);
    EXPECT_EQ(Base64Encode(out, 4, six, 1), -1);
}

TEST(SshBase64, DecodingSkipsLineEndsBlanksPaddingAndHighBytes)
{
    std::string broken = "Zm9v\r\nYm E=\xC3\xA9\n==";
    int n = Base64DecodeInPlace(&broken[0], (int)broken.size());
    EXPECT_EQ(std::string(broken.data(), n), "fooba");
    EXPECT_EQ(Base64DecodeInPlace(&broken[0], 0), 0);
}

struct TokenCase {
    const char* line;
    std::vector<std::string> tokens;    // the last one is the empty end
};

const TokenCase kTokenCases[] = {
    {"10.0.0.1 ssh-rsa AAAA\n", {"10.0.0.1", "ssh-rsa", "AAAA", ""}},
    {" \t10.0.0.1\t\tssh-dss  KEY\r\n", {"10.0.0.1", "ssh-dss", "KEY", ""}},
    {"10.0.0.1#comment", {"10.0.0.1", ""}},
    {"# a comment line", {""}},
    {"", {""}},
    {"a b c d e f", {"a", "b", "c", "d"}},
};

TEST(SshTokens, SplitStopsAtAnEmptyTokenOrTheMaximum)
{
    for (const TokenCase& c : kTokenCases) {
        const char* starts[4];
        int lengths[4];
        int n = SplitTokens(c.line, starts, lengths, 4);
        std::vector<std::string> got;
        for (int i = 0; i < n; i++)
            got.push_back(std::string(starts[i], lengths[i]));
        EXPECT_EQ(got, c.tokens) << c.line;
    }
    const char* start;
    int length;
    EXPECT_EQ(SplitTokens("a", &start, &length, 0), 0);
}

TEST(SshFingerprint, SixteenBytesGiveFortySevenCharacters)
{
    unsigned char bytes[16];
    for (int i = 0; i < 16; i++)
        bytes[i] = (unsigned char)(i * 17);
    // 16 pairs of digits and 15 colons make 47 characters, plus the zero.
    char out[48];
    FormatFingerprint(out, bytes, 16);
    EXPECT_STREQ(out, "00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff");
}

}  // namespace
