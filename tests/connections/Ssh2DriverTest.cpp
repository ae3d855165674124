/*
 * Checks the parts of the SSH driver that need no server: splitting received bytes into lines,
 * composing the host text for display, and disconnecting before a worker exists. The line cases
 * feed a buffer one read at a time, drain every complete line after each read, and finally compare
 * what is left over. The connection tests set members directly instead of logging in.
 */
#include "platform/win32.h"
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "connections/ssh/LineBuffer.h"
#include "connections/ssh/SshConnection.h"
#include "recording_window.h"

namespace {

struct LineCase {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> lines;
    std::string rest;           // held after the last line
    bool lineFeedPending;
};

// Has to stay above kLineCases, which copies it during static initialization; objects in one file
// are initialized in the order of their definition.
const std::string k300(300, 'x');

const LineCase kLineCases[] = {
    { "crlf", { "SSH-2.0-x\r\n" }, { "SSH-2.0-x" }, "", false },
    { "crlf split across reads", { "a\r", "\nb\n" }, { "a", "b" }, "", false },
    { "cr then crlf is an empty line", { "a\r\r\nb\n" }, { "a", "", "b" }, "", false },
    { "bare lf and bare cr", { "one\ntwo\r" }, { "one", "two" }, "", true },
    // The first line end decides, whichever it is.
    { "lf before a later cr", { "banner\nSSH-2.0-x\r\n" }, { "banner", "SSH-2.0-x" }, "",
      false },
    { "over-long line is cut, nothing lost", { k300, "\r\n" },
      { std::string(256, 'x'), std::string(44, 'x') }, "", false },
    { "bytes behind the line stay", { "SSH-2.0-x\r\nKEXINIT" }, { "SSH-2.0-x" }, "KEXINIT",
      false },
    { "lf of a final cr may still come", { "SSH-2.0-x\r" }, { "SSH-2.0-x" }, "", true },
    { "incomplete line is held", { "SSH-2.0" }, {}, "SSH-2.0", false },
};

class LineBufferCases : public testing::TestWithParam<LineCase> {};

TEST_P(LineBufferCases, GivesLinesAndKeepsTheRest)
{
    const LineCase& c = GetParam();
    CLineBuffer buffer;
    std::vector<std::string> lines;
    char line[257];
    for (const std::string& read : c.reads) {
        int n = buffer.FeedLine(line, 256, (const BYTE*)read.data(), (int)read.size());
        // Zero is a valid result, an empty line, so only a negative one ends the loop.
        // "a\r\r\nb\n" gives the lengths 1, 0 and 1 before that.
        for (; n >= 0; n = buffer.TakeLine(line, 256))
            lines.push_back(std::string(line, n));
    }
    EXPECT_EQ(lines, c.lines);
    int length = 0;
    BOOL pending = FALSE;
    const BYTE* rest = buffer.Rest(&length, &pending);
    EXPECT_EQ(std::string((const char*)rest, length), c.rest);
    EXPECT_EQ(pending != FALSE, c.lineFeedPending);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineBufferCases, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& info) {
                             // Test names may hold only letters, digits and underscores, so "crlf
                             // split across reads" becomes crlf_split_across_reads.
                             std::string name;
                             for (const char* p = info.param.name; *p; p++)
                                 name += isalnum((unsigned char)*p) ? *p : '_';
                             return name;
                         });

struct HostCase {
    const char* host;
    const char* address;
    const char* shown;
};

const HostCase kHostCases[] = {
    { "myhost", "10.0.0.1", "myhost(10.0.0.1)" },
    { "10.0.0.1", "10.0.0.1", "10.0.0.1" },
    { "myhost", NULL, "myhost" },
};

TEST(SshConnection, AppendHostDisplay)
{
    for (const HostCase& c : kHostCases) {
        CSshConnection connection;
        connection.m_strHost.Assign(c.host);
        connection.m_strAddress.Assign(c.address);
        CAnsiBuffer text = {};
        // Text already in the buffer shows that the host is appended and does not replace it.
        text.Assign("user@");
        connection.AppendHostDisplay(&text);
        EXPECT_EQ(std::string(text.text), std::string("user@") + c.shown) << c.host;
    }
}

// Nothing to cancel yet: the end is posted at once, and only once.
TEST(SshConnection, DisconnectBeforeTheWorkerPostsTheEnd)
{
    HWND owner = CreateRecordingWindow(0, 0, 10, 10, WS_POPUP);
    {
        // The inner block destroys the connection before the messages are counted, so an end
        // posted by its destructor would be noticed as well.
        CSshConnection connection;
        connection.m_hOwner = owner;
        connection.Disconnect(NULL);
        connection.Disconnect(NULL);
    }
    MSG msg;
    int ends = 0;
    // The filter takes only this window's session events, and PeekMessageW returns zero once none
    // is left, which ends the loop without blocking.
    while (PeekMessageW(&msg, owner, WM_SSH_EVENT, WM_SSH_EVENT, PM_REMOVE))
        ends += msg.wParam == SSHEV_WORKER_ENDED;
    EXPECT_EQ(ends, 1);
    DestroyWindow(owner);
}

}  // namespace
