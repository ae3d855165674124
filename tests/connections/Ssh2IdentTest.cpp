#include "platform/win32.h"
#include <string>
#include "SshPeerFixture.h"
#include "SshHostTools.h"
#include "hex_text.h"
#include "ui_test.h"

namespace {

const char kClient2[] = "SSH-2.0-BrimelSSH_1.0\n";
const char kClient1[] = "SSH-1.5-BrimelSSH_1.0\n";

// JSON script of the identification peer: each segment its own send.
std::string Script(const std::vector<std::string>& segments, int upstream = 0,
                   int splitLine = 0)
{
    std::string json = "{\"segments\": [";
    for (size_t i = 0; i < segments.size(); i++)
        json += (i ? ", \"" : "\"") + ToHex(segments[i]) + "\"";
    json += "], \"upstream\": " + (upstream ? std::to_string(upstream) : std::string("null"));
    if (splitLine)
        json += ", \"split_line\": " + std::to_string(splitLine);
    return json + "}";
}

class Ssh2Ident : public SshPeerTest
{
protected:
    void TearDown() override
    {
        SshPeerTest::TearDown();
        StopSshPeer(&m_ident);
    }

    // The client's line as the peer received it, once the peer has seen
    // the client go.
    std::string ClientLine()
    {
        PumpUntil([&] { return !HostProcessAlive(m_ident.pid); }, 10000);
        std::string hex = PeerRecord(m_ident), bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += (char)std::stoi(hex.substr(i, 2), nullptr, 16);
        return bytes;
    }

    SshPeerServer m_ident;
};

// What arrives before and with the server's line: no packaged server sends
// it, so the peer is ours, in front of the real sshd, whose own line it
// cuts between CR and LF.
TEST_F(Ssh2Ident, BannerLinesAndSplitLineEndsBeforeARealSession)
{
    std::string error;
    std::string longLine(300, 'b');
    ASSERT_TRUE(StartIdentPeer(&m_ident,
                               Script({ "Welcome\r\n", "cr only\r", "\nlf only\n",
                                        longLine + "\r", "\n" },
                                      m_peers->sshd.port, -1),
                               &error))
        << error;
    ASSERT_TRUE(m_owner->Start(m_ident.port, kSshPeerUser, kSshPeerPassword, SSH_PROTO_AUTO,
                               NULL));
    ASSERT_TRUE(m_owner->WaitFor(SSHEV_SHELL_READY)) << m_owner->Texts(SSHEV_ERROR);
    m_owner->SendText("echo mark$((6*7))\r");
    EXPECT_TRUE(m_owner->WaitForData("mark42"));
    m_owner->Finish();
    EXPECT_EQ(ClientLine(), kClient2);
    EXPECT_EQ(m_owner->Texts(SSHEV_ERROR), "");
}

// dropbear sends its key exchange in the segment of its line: those bytes
// must reach the library. Its ciphers are none of the table's, so the
// cipher list is left empty and the library's own order applies.
TEST_F(Ssh2Ident, KeyExchangeInTheSegmentOfTheLine)
{
    Ssh2Prefs prefs = PrefsWith(SSH2_METHOD_CIPHER, {});
    ASSERT_TRUE(LoginAndEcho(PEER_DROPBEAR, kSshPeerUser, kSshPeerPassword, &prefs))
        << m_owner->Texts(SSHEV_ERROR) << m_owner->Texts(SSHEV_LOG);
    EXPECT_NE(PeerRecord(m_peers->dropbear).find("Password auth succeeded"), std::string::npos);
}

struct IdentCase {
    const char* name;
    BYTE mode;
    std::vector<std::string> segments;
    const char* clientLine;     // what the peer must receive
    const char* error;          // the error line, "" for none
};

const std::string kManyLines = [] {
    std::string lines;
    for (int i = 0; i < 1100; i++)
        lines += "x\n";
    return lines;
}();

const IdentCase kIdentCases[] = {
    { "ssh2_refuses_1_5", SSH_PROTO_SSH2, { "SSH-1.5-old\r\n" }, "",
      "Server does not seem to support SSH2 protocol. (Server Response: SSH-1.5-old)\n" },
    { "ssh1_refuses_2_0", SSH_PROTO_SSH1, { "SSH-2.0-new\r\n" }, "",
      "Server does not seem to support SSH1 protocol. (Server Response: SSH-2.0-new)\n" },
    { "ssh1_takes_1_99", SSH_PROTO_SSH1, { "SSH-1.99-both\r\n" }, kClient1,
      "The server closed the connection.\n" },
    { "auto_takes_1_5_as_ssh1", SSH_PROTO_AUTO, { "SSH-1.5-old\n" }, kClient1,
      "The server closed the connection.\n" },
    { "auto_takes_1_99_as_ssh2", SSH_PROTO_AUTO, { "SSH-0.9-x\r\nSSH-abc\r\nSSH-1.99-x\r\n" },
      kClient2, "" },
    { "lf_before_cr_ends_the_banner", SSH_PROTO_AUTO, { "banner\nSSH-2.0-x\r\n" }, kClient2,
      "" },
    { "endless_banner", SSH_PROTO_AUTO, { kManyLines }, "",
      "The server sent no SSH identification.\n" },
};

class Ssh2IdentCases : public Ssh2Ident, public testing::WithParamInterface<IdentCase> {};

TEST_P(Ssh2IdentCases, ChoosesAndAnswers)
{
    const IdentCase& c = GetParam();
    std::string error;
    ASSERT_TRUE(StartIdentPeer(&m_ident, Script(c.segments), &error)) << error;
    ASSERT_TRUE(m_owner->Start(m_ident.port, kSshPeerUser, kSshPeerPassword, c.mode, NULL));
    ASSERT_TRUE(m_owner->WaitFor(SSHEV_WORKER_ENDED, 30000));
    EXPECT_EQ(ClientLine(), c.clientLine);
    EXPECT_EQ(m_owner->Texts(SSHEV_ERROR), c.error);
}

INSTANTIATE_TEST_SUITE_P(Lines, Ssh2IdentCases, testing::ValuesIn(kIdentCases),
                         [](const testing::TestParamInfo<IdentCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
