// The XModem engine without its window: bytes from the peer, ticks of a
// fake clock, and what it sends, with real files under it. Blocks are
// built here from the protocol's framing, apart from the engine's code.
#include "platform/win32.h"
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "file_bytes.h"
#include "RecordedSends.h"
#include "hex_text.h"
#include "DlgTestSupport.h"
#include "app/VexaroDlg.h"
#include "resources/resource.h"
#include "tools/DlgFileTransferStatus.h"

namespace {

// Reads and clears in one go, so each check sees just what was sent since the one before.
std::string TakeSent()
{
    return CRecordedSends::Sent(true);
}

const char SOH = 1, STX = 2, EOT = 4, ACK = 6, NAK = 0x15, CAN = 0x18;
// What the engine sends whenever it gives up a transfer: five CAN bytes.
const std::string kCancel(5, CAN);

// Bit by bit, unlike the engine's table.
WORD SlowCrc(const std::string& data)
{
    // CRC-16 with polynomial 0x1021, start value 0, highest bit first. For the single byte 0x01
    // crc starts as 0x0100, seven shifts make it 0x8000, and the eighth pushes the top bit out and
    // leaves 0x1021.
    WORD crc = 0;
    for (unsigned char c : data) {
        crc ^= (WORD)(c << 8);
        for (int i = 0; i < 8; i++)
            crc = (WORD)((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// SUM and CRC are blocks of 128 data bytes with a one-byte sum or a two-byte CRC; K1 is 1024 bytes
// with CRC and K1SUM 1024 bytes with the sum.
enum BlockKind { SUM, CRC, K1, K1SUM };

// A block as it goes on the wire; the data is padded with 0x1A.
std::string Block(int n, std::string data, BlockKind kind)
{
    size_t size = kind == K1 || kind == K1SUM ? 1024 : 128;
    data.resize(size, 0x1A);
    std::string b(1, size == 1024 ? STX : SOH);
    // The number is followed by its complement: block 1 has 01 FE, block 255 has FF 00. n must lie
    // in 0 to 255, so callers wrap it first.
    b += (char)n;
    b += (char)(255 - n);
    b += data;
    if (kind == CRC || kind == K1) {
        WORD crc = SlowCrc(data);
        // High byte first. A whole block is then 3 + 128 + 2 = 133 bytes, or 1029 with 1024 data
        // bytes; these lengths are used below to cut single blocks out of a longer run.
        b += (char)(crc >> 8);
        b += (char)crc;
    } else {
        // The sum is kept modulo 256.
        unsigned char sum = 0;
        for (unsigned char c : data)
            sum = (unsigned char)(sum + c);
        b += (char)sum;
    }
    return b;
}

// Noise that is the same in every run for the same seed. The byte is taken from bit 16 up, as the
// low bits of such a generator repeat after a short while.
std::string Bytes(size_t n, unsigned seed)
{
    std::string s;
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        s += (char)(seed >> 16);
    }
    return s;
}

std::string Flip(std::string block, size_t at)
{
    // Turns one bit over. In a short block offset 2 is the number's complement, 3 to 130 are data,
    // and 131 is the sum or the CRC's high byte.
    block[at] ^= 0x40;
    return block;
}

// One step of a script: bytes from the peer, clock ticks, or what the
// engine must have sent since the last check.
struct Step
{
    // FEED uses bytes as input, SENT uses them as the expected output, and TICKS uses only the
    // count.
    enum Kind { FEED, TICKS, SENT } kind;
    std::string bytes;
    int ticks;
};

Step Feed(const std::string& b) { return { Step::FEED, b, 0 }; }
Step Ticks(int n) { return { Step::TICKS, "", n }; }
Step Sent(const std::string& b) { return { Step::SENT, b, 0 }; }

enum FileKind { PLAIN, DISK_FULL, WRITE_ONLY };

struct EngineCase
{
    const char* name;
    BOOL send;
    BOOL use1K;
    std::string file;       // sending: what is sent; receiving: what must arrive
    std::vector<Step> steps;
    int result;             // 0: still running
    const char* failure;
    // Cases that leave this out get PLAIN, the enumerator with value 0.
    FileKind fileKind;
};

class XModemEngine : public ::testing::TestWithParam<EngineCase> {
protected:
    void SetUp() override
    {
        parent.m_pfnSend = CRecordedSends::Record;
        // The record of sent bytes is one for the whole process, so what an earlier test left in
        // it is dropped.
        TakeSent();
    }

    CVexaroDlg parent;
};

HANDLE OpenFor(const EngineCase& c, LPCWSTR path)
{
    // Wine shows the Unix root as drive Z:. The device /dev/full can be opened, but each write to
    // it fails as on a full disk.
    if (c.fileKind == DISK_FULL)
        return CreateFileW(L"Z:\\dev\\full", GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    // Comes before the test of c.send: a sender gets a handle without read access, so its first
    // read fails.
    if (c.fileKind == WRITE_ONLY)
        return CreateFileW(path, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (c.send)
        return CreateFileW(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    return CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
}

TEST_P(XModemEngine, AnswersTheScriptAndEndsAsExpected)
{
    const EngineCase& c = GetParam();
    ScratchFile file(c.send ? c.file : "");
    HANDLE h = OpenFor(c, file.path());
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    CDlgFileTransferStatus* dlg = new CDlgFileTransferStatus(&parent);
    // From here the dialog owns the handle. No window is created: the test calls InputByte and
    // OnTimer itself, on its own thread.
    dlg->InitTransfer(c.send, c.use1K, h, L"banner");
    int tick = 0;
    for (size_t i = 0; i < c.steps.size(); i++) {
        const Step& s = c.steps[i];
        if (s.kind == Step::FEED) {
            for (char b : s.bytes)
                dlg->InputByte((BYTE)b);
        } else if (s.kind == Step::TICKS) {
            // tick runs on over all the steps and serves only the failure message; one call stands
            // for one second.
            for (int t = 0; t < s.ticks; t++, tick++)
                dlg->OnTimer(IDT_TRANSFER);
        } else {
            // Compared as hex, so that control bytes can be read in a failure. An empty
            // expectation checks that the engine kept silent.
            EXPECT_EQ(ToHex(s.bytes), ToHex(TakeSent())) << "step " << i << ", tick " << tick;
        }
    }
    EXPECT_EQ(c.result, dlg->Result());
    EXPECT_EQ(std::string(c.failure), Utf8(dlg->m_strFailure));
    EXPECT_EQ("", ToHex(TakeSent())) << "sent after the last check";
    delete dlg;   // closes the file
    // The file can be read only after the delete above, because OpenFor opened it without sharing.
    // Sending cases and the full disk leave no received file to compare.
    if (!c.send && c.fileKind == PLAIN) {
        std::string got;
        ASSERT_TRUE(ReadFileBytes(file.path(), &got));
        EXPECT_EQ(c.file.size(), got.size());
        // Compared to a bool, so that a mismatch does not print thousands of raw bytes.
        EXPECT_TRUE(c.file == got);
    }
}

std::string Blocks(const std::string& data, BlockKind kind, int first = 1)
{
    std::string wire;
    size_t size = kind == K1 || kind == K1SUM ? 1024 : 128;
    // The number wraps at 256: with first = 256 the blocks are numbered 0, 1 and so on. The last
    // piece may be short, as Block pads it; empty data gives no block.
    for (size_t at = 0, n = first; at < data.size(); at += size, n++)
        wire += Block((int)(n & 255), data.substr(at, size), kind);
    return wire;
}

std::string Padded(std::string data)
{
    // Rounds up to whole blocks: 100 bytes become 128, 128 stay, 0 stay. A receiver cannot tell
    // padding from data, so the padding is part of the file it writes.
    data.resize((data.size() + 127) / 128 * 128, 0x1A);
    return data;
}

// The last of these is 257 blocks long, enough to pass the number 255 and go on with 0 and 1.
const std::string d128 = Bytes(128, 1), d1000 = Bytes(1000, 2), d2000 = Bytes(2000, 3),
                  d33k = Bytes(257 * 128, 4);

// The sender's ACK-driven run: one ACK per block and the EOT handshake.
std::vector<Step> SendAll(char start, const std::string& wire)
{
    return { Feed(std::string(1, start)), Sent(wire) };
}

std::vector<EngineCase> SenderCases()
{
    std::string k1000;
    // 1000 bytes do not fill a 1024-byte block, so short ones are expected even in 1K mode. The
    // eighth carries the last 104 bytes and 24 of padding.
    for (int i = 0; i < 8; i++)
        k1000 += Block(i + 1, d1000.substr(i * 128, 128), CRC);
    // One long block takes 1024 bytes. The 976 left do not fill another, so eight short blocks
    // follow, numbered from 2, the last with 80 bytes and 48 of padding.
    std::string k2000 = Block(1, d2000.substr(0, 1024), K1);
    for (int i = 0; i < 8; i++)
        k2000 += Block(i + 2, d2000.substr(1024 + i * 128, 128), CRC);
    // The "C" asks for CRC blocks and starts the sender. After that each ACK brings exactly one
    // block, which the 133-byte slices check one at a time.
    std::vector<Step> run1000 = { Feed("C"), Sent(k1000.substr(0, 133)) };
    for (int i = 1; i < 8; i++) {
        run1000.push_back(Feed(std::string(1, ACK)));
        run1000.push_back(Sent(k1000.substr(i * 133, 133)));
    }
    // The ACK of the last block brings the EOT, and the ACK of the EOT ends the transfer with
    // IDOK.
    run1000.push_back(Feed(std::string(1, ACK)));
    run1000.push_back(Sent(std::string(1, EOT)));
    run1000.push_back(Feed(std::string(1, ACK)));
    std::vector<Step> run2000 = { Feed("C"), Sent(k2000.substr(0, 1029)) };
    // Eight ACKs bring the eight short blocks; they lie behind the long one, from offset 1029 on.
    for (int i = 0; i < 8; i++) {
        run2000.push_back(Feed(std::string(1, ACK)));
        run2000.push_back(Sent(k2000.substr(1029 + i * 133, 133)));
    }
    run2000.push_back(Feed(std::string(1, ACK)));
    run2000.push_back(Sent(std::string(1, EOT)));
    run2000.push_back(Feed(std::string(1, ACK)));
    std::string b1 = Block(1, d128, CRC);
    std::vector<Step> nakForever = { Feed("C"), Sent(b1) };
    // Refusals are not counted against the sender: after 50 of them it still repeats block 1 and
    // the expected result is 0, still running.
    for (int i = 0; i < 50; i++) {
        nakForever.push_back(Feed(std::string(1, NAK)));
        nakForever.push_back(Sent(b1));
    }
    // Points the rows rest on: a byte that is no start signal, the x in "xC", is passed over. A
    // NAK as the start signal selects sum blocks of 128 bytes, so 200 bytes go as 128 and 72
    // padded. An EOT answered with NAK is sent again. Two CANs abort only when they follow each
    // other directly; an ACK between them counts as an ACK. After 104 silent ticks nothing has
    // been sent, and the next one aborts.
    return {
        { "EmptyFileIsOneEot", TRUE, FALSE, "",
          { Feed("C"), Sent("\x04"), Feed("\x15"), Sent("\x04"), Feed("\x06") }, IDOK, "" },
        { "Crc128", TRUE, FALSE, d128,
          { Feed("xC"), Sent(b1), Feed("\x06"), Sent("\x04"), Feed("\x06") }, IDOK, "" },
        { "OneThousandBytesIn1KAreEightShortBlocks", TRUE, TRUE, d1000, run1000, IDOK, "" },
        { "TwoThousandBytesIn1KAreOneLongThenEightShort", TRUE, TRUE, d2000, run2000, IDOK, "" },
        { "NakStartSendsChecksumBlocksThough1KAsked", TRUE, TRUE, d1000.substr(0, 200),
          { Feed("\x15"), Sent(Block(1, d1000.substr(0, 128), SUM)), Feed("\x06"),
            Sent(Block(2, d1000.substr(128, 72), SUM)), Feed("\x06"), Sent("\x04"),
            Feed("\x06") },
          IDOK, "" },
        { "NakForeverResendsTheSameBlock", TRUE, FALSE, d128, nakForever, 0, "" },
        { "CanCanWhileWaiting", TRUE, FALSE, d128, { Feed("\x18\x18"), Sent(kCancel) },
          IDCANCEL, "Aborted by remote server!" },
        { "CanCanMidTransfer", TRUE, FALSE, d1000,
          { Feed("C"), Sent(k1000.substr(0, 133)), Feed("\x18\x18"), Sent(kCancel) }, IDCANCEL,
          "Aborted by remote server!" },
        { "CanAckCanGoesOn", TRUE, FALSE, d1000,
          { Feed("C"), Sent(k1000.substr(0, 133)), Feed("\x18\x06\x18"),
            Sent(k1000.substr(133, 133)) },
          0, "" },
        { "SilentReceiverTimesOutAt105Seconds", TRUE, FALSE, d128,
          { Feed("C"), Sent(b1), Ticks(104), Sent(""), Ticks(1), Sent(kCancel) }, IDCANCEL,
          "Too many timeouts!" },
        { "FailingReadAborts", TRUE, FALSE, d128, { Feed("C"), Sent(kCancel) }, IDCANCEL,
          "Cannot read local file!", WRITE_ONLY },
    };
}

std::vector<EngineCase> ReceiverCases()
{
    const std::string ack(1, ACK), nak(1, NAK), eot(1, EOT);
    // The same data under three numbers, so only the number can tell the engine a repeat from a
    // new block.
    std::string b1 = Block(1, d128, CRC), b2 = Block(2, d128, CRC), b3 = Block(3, d128, CRC);
    // Blocks 1 .. 255, then 255 again (its ACK was lost) while 0 is
    // expected, then 0 and 1.
    std::string wrap = Blocks(d33k.substr(0, 255 * 128), CRC);
    std::string wrapAcks(255, ACK);
    // Block 255 is the 255th piece of the data and so starts at offset 254 * 128.
    std::string repeat255 = Block(255, d33k.substr(254 * 128, 128), CRC);
    // Starting at 256 gives the last two pieces the numbers 0 and 1. The file must come out as
    // d33k, so the repeated block is acknowledged but not written again.
    std::string after = Blocks(d33k.substr(255 * 128), CRC, 256);
    std::vector<Step> noSender = { Ticks(1), Sent("C") };
    for (int i = 0; i < 3; i++) {
        // Four ticks without a byte and then one with it pin the signal to the fifth tick. "C" is
        // sent at ticks 1, 6, 11 and 16, and after that the receiver falls back to NAK.
        noSender.push_back(Ticks(4));
        noSender.push_back(Sent(""));
        noSender.push_back(Ticks(1));
        noSender.push_back(Sent("C"));
    }
    for (int i = 0; i < 17; i++) {
        noSender.push_back(Ticks(4));
        noSender.push_back(Sent(""));
        noSender.push_back(Ticks(1));
        noSender.push_back(Sent(nak));   // 21 s, then every 5 s to 101 s
    }
    noSender.push_back(Ticks(4));
    noSender.push_back(Sent(""));
    noSender.push_back(Ticks(1));
    noSender.push_back(Sent(kCancel));   // 106 s
    // 60 of the 133 bytes, so the block never completes and nothing may reach the file.
    std::string half = b1.substr(0, 60);
    std::vector<Step> shortThenSilence = { Ticks(1), Sent("C"), Feed(half) };
    // Once part of a block has come, each five silent ticks bring a NAK and no further "C". After
    // twenty of them, at tick 101, the next timeout at tick 106 gives up.
    for (int i = 0; i < 20; i++) {
        shortThenSilence.push_back(Ticks(5));
        shortThenSilence.push_back(Sent(nak));
    }
    shortThenSilence.push_back(Ticks(5));
    shortThenSilence.push_back(Sent(kCancel));
    // What the rows tell about block numbers: a repeat of the block just taken is acknowledged and
    // dropped, since its ACK may have been lost; an older or a skipped number aborts. A damaged
    // block gets a NAK and is taken when it comes again whole. The first EOT is refused and the
    // second accepted. In the checksum row the header's first byte decides the length, so long and
    // short sum blocks can follow each other; offset 131 there is the sum itself, after 3 header
    // and 128 data bytes.
    return {
        { "CrcBlockAndEotTwice", FALSE, FALSE, d128,
          { Ticks(1), Sent("C"), Feed(b1), Sent(ack), Feed(eot), Sent(nak), Feed(eot),
            Sent(ack) },
          IDOK, "" },
        { "EotBeforeAnyData", FALSE, FALSE, "",
          { Feed(eot), Sent(nak), Feed(eot), Sent(ack) }, IDOK, "" },
        { "BadComplementIsRefused", FALSE, FALSE, d128,
          { Feed(Flip(b1, 2)), Sent(nak), Feed(b1), Sent(ack) }, 0, "" },
        { "BadCrcIsRefused", FALSE, FALSE, d128,
          { Feed(Flip(b1, 131)), Sent(nak), Feed(Flip(b1, 40)), Sent(nak), Feed(b1), Sent(ack) },
          0, "" },
        { "RepeatIsAcknowledgedAndDropped", FALSE, FALSE, d128 + d128,
          { Feed(b1), Sent(ack), Feed(b1), Sent(ack), Feed(b2), Sent(ack) }, 0, "" },
        { "Repeat255AfterTheWrap", FALSE, FALSE, d33k,
          { Feed(wrap), Sent(wrapAcks), Feed(repeat255), Sent(ack), Feed(after), Sent(ack + ack) }, 0,
          "" },
        { "OlderBlockAborts", FALSE, FALSE, d128 + d128 + d128,
          { Feed(b1 + b2 + b3), Sent(ack + ack + ack), Feed(b1), Sent(kCancel) }, IDCANCEL,
          "Fatal Error!\nIncorrect block sequence number." },
        { "SkippedBlockAborts", FALSE, FALSE, d128, { Feed(b1 + b3), Sent(ack + kCancel) },
          IDCANCEL, "Fatal Error!\nIncorrect block sequence number." },
        { "ChecksumFallBackReadsLongAndShortSumBlocks", FALSE, FALSE,
          d2000.substr(0, 1024) + Padded(d2000.substr(1024, 100)),
          { Ticks(16), Sent("CCCC"), Ticks(5), Sent(nak),
            Feed(Block(1, d2000.substr(0, 1024), K1SUM)), Sent(ack),
            Feed(Flip(Block(2, d2000.substr(1024, 100), SUM), 131)), Sent(nak),
            Feed(Block(2, d2000.substr(1024, 100), SUM)), Sent(ack), Feed(eot + eot),
            Sent(nak + ack) },
          IDOK, "" },
        { "LongCrcBlockThenShort", FALSE, FALSE, d2000.substr(0, 1024) + d128,
          { Feed(Block(1, d2000.substr(0, 1024), K1) + Block(2, d128, CRC)), Sent(ack + ack) }, 0,
          "" },
        { "ShortBlockThenSilence", FALSE, FALSE, "", shortThenSilence, IDCANCEL,
          "Too many timeouts!" },
        { "CanCanBetweenBlocks", FALSE, FALSE, d128,
          { Feed(b1), Sent(ack), Feed("\x18\x18"), Sent(kCancel) }, IDCANCEL,
          "Aborted by remote server!" },
        { "CanBlockCanGoesOn", FALSE, FALSE, d128 + d128,
          { Feed("\x18" + b1 + "\x18"), Sent(ack), Feed(b2), Sent(ack) }, 0, "" },
        { "NoSenderTiming", FALSE, FALSE, "", noSender, IDCANCEL, "Too many timeouts!" },
        { "WriteIntoAFullDiskAborts", FALSE, FALSE, "", { Feed(b1), Sent(kCancel) }, IDCANCEL,
          "Writing received data failed!\nPlease check free disk space.", DISK_FULL },
    };
}

std::string CaseName(const ::testing::TestParamInfo<EngineCase>& info)
{
    // Becomes part of the test's name, so each case name has to be unique and made of letters and
    // digits only.
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Sender, XModemEngine, ::testing::ValuesIn(SenderCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Receiver, XModemEngine, ::testing::ValuesIn(ReceiverCases()),
                         CaseName);

TEST(XModemCrc, MatchesTheCheckValue)
{
    // 0x31C3 is the published check value of this CRC for these nine digits. The second comparison
    // ties the engine's CRC to SlowCrc, on which the blocks built here depend.
    EXPECT_EQ(0x31C3, Crc16Xmodem(0, (const BYTE*)"123456789", 9));
    std::string data = Bytes(1024, 9);
    EXPECT_EQ(SlowCrc(data), Crc16Xmodem(0, (const BYTE*)data.data(), (int)data.size()));
}

TEST(XModemCount, GroupsThousands)
{
    // The rows stand on both sides of the first comma, at 999 and 1000, and end with the largest
    // DWORD, which a signed conversion would show as negative.
    const struct { DWORD n; const char* text; } rows[] = {
        { 0, "0" }, { 123, "123" }, { 999, "999" }, { 1000, "1,000" }, { 1234, "1,234" },
        { 1234567, "1,234,567" }, { 4294967295u, "4,294,967,295" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.text, Utf8(GroupThousands(row.n))) << row.n;
}

// The worker holds its locks and never waits for the dialog's thread: a
// whole block fed while the dialog's thread sleeps is answered at once,
// though the dialog's texts change with it.
TEST(XModemWorker, AnswersABlockWhileTheDialogThreadDoesNotPump)
{
    CVexaroDlg parent;
    parent.m_pfnSend = CRecordedSends::Record;
    TakeSent();
    ScratchFile file("");
    HANDLE h = CreateFileW(file.path(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    CDlgFileTransferStatus* dlg = new CDlgFileTransferStatus(&parent);
    dlg->InitTransfer(FALSE, FALSE, h, L"");
    // Created modeless, so the test's thread goes on and can leave the window's messages waiting.
    ASSERT_TRUE(dlg->Create(IDD_TRANSFER_STATUS));
    // Lives on the test's stack, so the thread has to end before the test returns.
    struct Feeder {
        CDlgFileTransferStatus* dlg;
        std::string bytes;
        static DWORD WINAPI Run(LPVOID p)
        {
            Feeder* f = (Feeder*)p;
            for (char b : f->bytes)
                f->dlg->InputByte((BYTE)b);
            return 0;
        }
    } feeder = { dlg, Block(1, d128, CRC) };
    HANDLE thread = CreateThread(NULL, 0, Feeder::Run, &feeder, 0, NULL);
    DWORD start = GetTickCount();
    std::string sent;
    // Sleeps without handling messages. If InputByte sent a message to the dialog and waited for
    // it, the worker would hang, nothing would be recorded and the loop would end after a second.
    while (sent.empty() && GetTickCount() - start < 1000) {
        Sleep(10);
        sent = TakeSent();
    }
    EXPECT_EQ(ToHex(std::string(1, ACK)), ToHex(sent));
    // The ACK alone does not show that the worker got free; its thread must also have returned,
    // with the dialog's texts changed or their change still waiting.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 1000));
    CloseHandle(thread);
    // The window goes first, while its object still exists to handle the last messages.
    dlg->DestroyWindow();
    delete dlg;
}

} // namespace
