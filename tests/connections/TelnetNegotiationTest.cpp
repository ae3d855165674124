// The Telnet command stream against a scripted peer: what the client
// answers on the wire and what reaches the terminal.
#include "platform/win32.h"
#include <ostream>
#include <string>
#include <vector>
#include "TelnetFixture.h"
#include "connections/SessionStatus.h"
#include "terminal/SessionEvent.h"

namespace {

struct WireCase {
    const char* name;
    std::string steps;      // the peer's steps (telnet_peer.py)
    std::string answer;     // what the client sends, in hex
    std::string screen;
    // How many SE_TELNET_NAWS_REFUSED events the row must raise.
    int nawsRefusals;
};

const std::string kTerminalTypeIs = "fffa1800" + ToHex("vt100") + "fff0";
// 80 is 0x0050 and 24 is 0x0018, high byte first, between the subnegotiation's start and end: 9
// bytes in all.
const std::string kSize80x24 = "fffa1f00500018fff0";

// Names each test after its row in both suites. GoogleTest requires these names to be unique
// within a suite and made of letters, digits and underscores.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// A failing row is named, not dumped as bytes.
void PrintTo(const WireCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

// The number after "expect:" counts the client's bytes from the start of the connection, not since
// the last step: the row with split commands expects 3, then 6, for two answers of 3 bytes. It
// must match the length of the answer column. In the first row three DOs bring only two answers,
// to the first and the third, hence 6. In the urgent rows the text between the urgent byte and the
// end of urgent mode must be missing from the screen: "abc", the dropped "junk" with its mark,
// then "def" leaves "abcdef".
const WireCase kWireCases[] = {
    { "DoTerminalTypeTogglesItsAnswer",
      "send:fffd18fffd18fffd18 expect:6 quiet:300", "fffb18fffb18", "", 0 },
    { "DoNawsAnswersWillOnceAndTheSizeEachTime",
      "send:fffd1ffffd1f expect:21 quiet:300", "fffb1f" + kSize80x24 + kSize80x24, "", 0 },
    { "WontAndDontNawsAreReportedNotAnswered", "send:fffc1ffffe1f quiet:300", "", "", 2 },
    { "UnaskedWillBinaryIsAgreedOnce",
      "send:fffb00fffb00fffc00fffc00 expect:3 quiet:300", "fffd00", "", 0 },
    { "UnaskedDoBinaryIsAgreedOnce",
      "send:fffd00fffd00fffe00fffe00 expect:3 quiet:300", "fffb00", "", 0 },
    { "EchoIsRequestedOncePerOffer",
      "send:fffb01fffb01fffc01fffb01 expect:6 quiet:300", "fffd01fffd01", "", 0 },
    { "DontEchoForgetsTheRequestToo",
      "send:fffb01fffe01fffb01 expect:6 quiet:300", "fffd01fffd01", "", 0 },
    { "WontTerminalTypeLetsTheNextDoBeAnswered",
      "send:fffd18fffc18fffd18 expect:6 quiet:300", "fffb18fffb18", "", 0 },
    { "DontTerminalTypeLetsTheNextDoBeAnswered",
      "send:fffd18fffe18fffd18 expect:6 quiet:300", "fffb18fffb18", "", 0 },
    { "EchoAndGoAheadAnswers",
      "send:fffd01fffb03fffd03 expect:9 quiet:300", "fffc01fffd03fffb03", "", 0 },
    { "OtherOptionsAreRefusedOrIgnored",
      "send:fffb05fffd20fffd25fffb25fffc20fffe20 expect:12 quiet:300",
      "fffe05fffc20fffc25fffe25", "", 0 },
    { "TerminalTypeSendAsTelnetdSendsIt",
      "send:fffa1801fff0 expect:11 quiet:300", kTerminalTypeIs, "", 0 },
    { "LongSubnegotiationIsCutAndStillAnswered",
      "send:fffa1801" + Repeat("41", 300) + "fff0 send:58 expect:11 quiet:300",
      kTerminalTypeIs, "X", 0 },
    { "AuthenticationSubnegotiationIsRefused",
      "send:fffa250100fff0 expect:3 quiet:300", "fffc25", "", 0 },
    { "OtherSubnegotiationsAreIgnored", "send:fffa2001fff058 quiet:300", "", "X", 0 },
    { "OneByteCommandsShowNothing", "send:41fff142fff943fff244 quiet:300", "", "ABCD", 0 },
    { "DoubledIacIsOneDataByte", "send:41ffff42 quiet:300", "", "A\xff" "B", 0 },
    { "CommandsSplitAcrossBlocks",
      "send:ff pause:300 send:fd18 expect:3 send:fffd pause:300 send:03 expect:6 quiet:300",
      "fffb18fffb03", "", 0 },
    { "IacAtTheEndOfABlock", "send:41ff pause:300 send:ff42 quiet:300", "", "A\xff" "B", 0 },
    { "SubnegotiationSplitAcrossBlocks",
      "send:fffa18 pause:300 send:01ff pause:300 send:f0 expect:11 quiet:300",
      kTerminalTypeIs, "", 0 },
    { "UrgentDataIsDroppedUpToTheMark",
      "send:616263 pause:300 oob:ff pause:300 send:6a756e6bf2646566 quiet:300", "", "abcdef",
      0 },
    { "UrgentModeEndsWithAOneByteBlock",
      "send:616263 pause:300 oob:ff pause:300 send:78 pause:300 send:646566 quiet:300", "",
      "abcdef", 0 },
    { "DataMarkAsTheUrgentByte",
      "send:616263 pause:300 oob:f2 pause:300 send:6c6f7374 pause:300 send:7a pause:300 "
      "send:6b657074 quiet:300",
      "", "abckept", 0 },
};

// Adds the row parameter in a class of its own, so that TelnetTest itself stays usable with TEST_F
// below.
class TelnetWireTest : public TelnetTest, public ::testing::WithParamInterface<WireCase>
{
};

TEST_P(TelnetWireTest, AnswersOnTheWireAndFeedsTheTerminal)
{
    const WireCase& c = GetParam();
    StartScriptedPeer("127.0.0.1", c.steps);
    StartSession("127.0.0.1", peer.port);
    ASSERT_TRUE(WaitForStatus(SESTAT_CLOSED));
    EXPECT_EQ(ToHex(PeerRecord()), c.answer);
    EXPECT_EQ(Screen(), c.screen);
    // The parentheses matter: this is a vector of nawsRefusals elements, each 6, so 2 gives {6, 6}
    // and 0 gives an empty list. Braces would make a list of the two numbers.
    EXPECT_EQ(Values(SE_TELNET_NAWS_REFUSED), std::vector<LPARAM>(c.nawsRefusals, 6));
}

INSTANTIATE_TEST_SUITE_P(Rows, TelnetWireTest, ::testing::ValuesIn(kWireCases),
                         CaseName<WireCase>);

TEST(TelnetWindowSize, SizesAreSixteenBitsWithEveryFFDoubled)
{
    struct Case {
        WORD columns, rows;
        std::string bytes;
    };
    const Case cases[] = {
        { 80, 24, "fffa1f00500018fff0" },
        { 300, 50, "fffa1f012c0032fff0" },
        { 255, 255, "fffa1f00ffff00fffffff0" },
        { 0xFFFF, 0x01FF, "fffa1fffffffff01fffffff0" },
    };
    for (const Case& c : cases) {
        // The longest result is 13 bytes: 3 to open, four size bytes that are all FF and so
        // doubled to 8, and 2 to close.
        BYTE out[13];
        int n = CTelnetSession::FormatWindowSize(c.columns, c.rows, out);
        EXPECT_EQ(ToHex(std::string((const char*)out, n)), c.bytes)
            << c.columns << " x " << c.rows;
    }
}

// The session starts at 80 x 24, so the first call changes nothing and sends nothing. 300 x 255
// goes out once, without the host having asked, and the repeat is silent. The later DO is answered
// with WILL and the stored size: 10 + 3 + 10 makes the 23 bytes expected.
TEST_F(TelnetTest, WindowSizeIsSentWhenItChangesAndAnsweredWithTheStoredOne)
{
    StartScriptedPeer("127.0.0.1", "expect:10 send:fffd1f expect:23 quiet:300");
    StartSession("127.0.0.1", peer.port);
    ASSERT_TRUE(WaitForStatus(SESTAT_CONNECTED));
    session->SendWindowSize(80, 24);
    session->SendWindowSize(300, 255);
    session->SendWindowSize(300, 255);
    ASSERT_TRUE(WaitForStatus(SESTAT_CLOSED));
    const std::string size = "fffa1f012c00fffffff0";
    EXPECT_EQ(ToHex(PeerRecord()), size + "fffb1f" + size);
}

TEST_F(TelnetTest, SendDoublesFFAndSendRawWritesAsGiven)
{
    StartScriptedPeer("127.0.0.1", "expect:10 quiet:300");
    StartSession("127.0.0.1", peer.port);
    ASSERT_TRUE(WaitForStatus(SESTAT_CONNECTED));
    // The literal is split after \xff because b is a hex digit and would be taken into the escape.
    // The five bytes hold three FFs and go out as 8; the two raw bytes follow undoubled, 10 in
    // all.
    session->Send("a\xff" "b\xff\xff", 5);
    session->SendRaw("\xff\xf1", 2);
    ASSERT_TRUE(WaitForStatus(SESTAT_CLOSED));
    EXPECT_EQ(ToHex(PeerRecord()), "61ffff62ffffffff" "fff1");
}

struct BinaryCase {
    const char* name;
    std::string steps;          // the peer's steps
    const char* shownBefore;    // shown before EnterBinaryMode ("": once connected)
    const char* shownAfter;     // shown before the restores
    std::vector<BOOL> restores; // the RestoreBinaryMode calls, in order
    std::string wire;           // what the client sends, in hex
};

// Here too the expected counts are running totals. In the second row the client's agreement makes
// 3 bytes, entering binary mode adds 6 for 9, and the restore adds 3 for 12. The text sent after
// the host's commands lets the test see when they have been handled.
const BinaryCase kBinaryCases[] = {
    // The host answers the client's own requests: nothing more is said, and
    // a restore with nothing changed by the host leaves the answers in place.
    { "HostAnswersBothRequests", "expect:6 send:fffd00fffb004f4b expect:12 quiet:300", "", "OK",
      { TRUE, FALSE }, "fffb00fffd00" "fffc00fffe00" },
    // The host turned the client's BINARY on before the transfer: after it
    // the client asks for that state again.
    { "HostHadTurnedTheClientsSideOn",
      "send:fffd0041 expect:3 expect:9 send:fffb0042 expect:12 quiet:300", "A", "AB", { TRUE },
      "fffb00" "fffb00fffd00" "fffb00" },
    // The host turns its own side off during the transfer: it was off
    // before, so the restore says DONT.
    { "HostTurnsItsSideOffDuringTheTransfer",
      "expect:6 send:fffd00fffb00fffc004f4b expect:9 quiet:300", "", "OK", { TRUE },
      "fffb00fffd00" "fffe00" },
};

void PrintTo(const BinaryCase& c, std::ostream* os)
{
    *os << c.name;
}

class TelnetBinaryTest : public TelnetTest, public ::testing::WithParamInterface<BinaryCase>
{
};

TEST_P(TelnetBinaryTest, BinaryModeForATransfer)
{
    const BinaryCase& c = GetParam();
    StartScriptedPeer("127.0.0.1", c.steps);
    StartSession("127.0.0.1", peer.port);
    // Text in shownBefore follows a command in the same send, so once it is on the screen the
    // session has already taken that command and EnterBinaryMode starts from the state the row
    // means. With no text, being connected is enough.
    ASSERT_TRUE(*c.shownBefore ? WaitForScreen(c.shownBefore) : WaitForStatus(SESTAT_CONNECTED));
    session->EnterBinaryMode();
    // The restores depend on what the host changed meanwhile, so they must wait until its answers
    // have been read; restoring earlier could put different bytes on the wire.
    ASSERT_TRUE(WaitForScreen(c.shownAfter));
    for (BOOL restore : c.restores)
        session->RestoreBinaryMode(restore);
    ASSERT_TRUE(WaitForStatus(SESTAT_CLOSED));
    EXPECT_EQ(ToHex(PeerRecord()), c.wire);
}

INSTANTIATE_TEST_SUITE_P(Rows, TelnetBinaryTest, ::testing::ValuesIn(kBinaryCases),
                         CaseName<BinaryCase>);

}  // namespace
