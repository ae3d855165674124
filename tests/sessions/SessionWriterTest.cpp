/*
 * Feeds the session writers golden records with a few fields changed, then checks the result code,
 * the bytes on disk and what the readers make of them. The table tests hand a golden factory and a
 * list of cases to RunValueCases, which writes through WriteToScratch and loads accepted files
 * again. Further tests cover values replaced on writing, the common block alone, writes that fail
 * and a refused save over an existing file. The last two exercise the scrambling of login texts
 * with no file involved; its two characters per byte also explain the password limit in the
 * tables.
 */
#include "platform/win32.h"
#include <cstring>
#include <functional>
#include <set>
#include "gtest_wrap.h"
#include "SessionTestSupport.h"

namespace {

// Writes a record through the handle writer into a fresh scratch file.
template <class Record>
SessionWriteResult WriteToScratch(const ScratchPath& file, const Record& s)
{
    // Share mode 0 keeps others from opening the file while this handle is open, and CREATE_ALWAYS
    // empties it, so one ScratchPath can serve several writes.
    HANDLE h = CreateFileW(file.path(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    // Not ASSERT_NE, which returns without a value and so cannot stand in a function that has a
    // result.
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    SessionWriteResult result = WriteSessionFile(h, &s);
    // Must come before the caller reads or loads the file, since the handle shares it with nobody.
    CloseHandle(h);
    return result;
}

template <class Record>
struct ValueCase
{
    const char* name;
    // Changes a fresh golden record in place, so a case states just what differs from a record
    // known to be accepted.
    std::function<void(Record&)> set;
    SessionWriteResult expected;
};

// A refused record writes not one byte; an accepted one reads back equal.
template <class Record>
void RunValueCases(Record (*golden)(), const std::vector<ValueCase<Record>>& cases)
{
    for (const ValueCase<Record>& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so no change leaks into the next one.
        Record s = golden();
        c.set(s);
        ScratchPath file;
        EXPECT_EQ(WriteToScratch(file, s), c.expected);
        // The expected code decides, not the returned one: a record wrongly accepted still has its
        // file checked for being empty.
        if (c.expected != SESSION_WRITE_OK) {
            EXPECT_EQ(file.Read(), "");
            continue;
        }
        Record back;
        EXPECT_TRUE(LoadSessionSettings(file.path(), &back));
        ExpectSame(back, s);
        // Only the loaded record is freed; the texts of s lie in static storage or in the test's
        // own strings.
        FreeSessionSettings(&back);
    }
}

struct LongTexts
{
    // With CR LF, 254 characters make 256 bytes and 255 make 257; the tables accept the first
    // length and refuse the second.
    std::string chars254 = std::string(254, 'h');
    std::string chars255 = std::string(255, 'h');
    std::string chars127;
    std::string chars128;
    LongTexts()
    {
        // Every byte but CR and LF, so the limits are met with awkward bytes too.
        for (int b = 1; (int)chars127.size() < 127; b++) {
            if (b != '\r' && b != '\n')
                chars127 += (char)b;
        }
        chars128 = chars127 + "z";
    }
};

char* Mutable(const std::string& text)
{
    // The records hold plain char pointers. The string must outlive the record and stay unchanged
    // while it is in use.
    return const_cast<char*>(text.c_str());
}

typedef TELNET_SESSION_SETTINGS Telnet;

TEST(SessionFileWriters, RefuseValuesThatWouldShiftTheLines)
{
    // Static, so the lambdas can use it without a capture and its texts outlast each record
    // pointing at them.
    static const LongTexts t;
    const SessionWriteResult OK = SESSION_WRITE_OK, REFUSED = SESSION_WRITE_VALUE_REFUSED;
    RunValueCases<Telnet>(GoldenTelnet, {
        {"host with CR LF", [](Telnet& s) { s.host = (char*)"evil\r\n1"; }, REFUSED},
        {"host with LF", [](Telnet& s) { s.host = (char*)"evil\n1"; }, REFUSED},
        {"host with CR", [](Telnet& s) { s.host = (char*)"evil\r1"; }, REFUSED},
        {"host of 254", [](Telnet& s) { s.host = Mutable(t.chars254); }, OK},
        {"host of 255 would end before its CR LF", [](Telnet& s) { s.host = Mutable(t.chars255); }, REFUSED},
        {"login prompt with LF", [](Telnet& s) { s.common.loginPrompt = (char*)"login:\n"; }, REFUSED},
        {"user id with CR", [](Telnet& s) { s.common.userId = (char*)"root\r"; }, REFUSED},
        {"password prompt of 255", [](Telnet& s) { s.common.passwordPrompt = Mutable(t.chars255); }, REFUSED},
        {"password of 127", [](Telnet& s) { s.common.password = Mutable(t.chars127); }, OK},
        {"password of 128", [](Telnet& s) { s.common.password = Mutable(t.chars128); }, REFUSED},
        {"password with CR LF survives scrambling", [](Telnet& s) { s.common.password = (char*)"a\r\nb"; }, OK},
        {"terminal type of 31", [](Telnet& s) { memset(s.terminalType, 'v', 31); }, OK},
        {"terminal type with CR", [](Telnet& s) { strcpy(s.terminalType, "vt100\r"); }, REFUSED},
        {"port 0", [](Telnet& s) { s.port = 0; }, REFUSED},
        {"no texts at all", [](Telnet& s) {
             s.host = s.common.loginPrompt = s.common.userId = NULL;
             s.common.passwordPrompt = s.common.password = NULL;
         }, OK},
    });
}

// The dialogs accept 32 characters; the file keeps them all, its reader 31.
TEST(SessionFileWriters, WriteAFullTerminalTypeWholeAndReadBack31)
{
    Telnet s = GoldenTelnet();
    memset(s.terminalType, 'v', 32);
    ScratchPath file;
    // Compared by hand rather than through RunValueCases, because the record read back differs
    // from the one written.
    ASSERT_EQ(SESSION_WRITE_OK, WriteToScratch(file, s));
    // The CR LF on both sides pins the line to exactly 32 characters; a cut or longer line would
    // not match.
    EXPECT_NE(std::string::npos, file.Read().find("\r\n" + std::string(32, 'v') + "\r\n"));
    Telnet back;
    ASSERT_TRUE(LoadSessionSettings(file.path(), &back));
    EXPECT_EQ(std::string(31, 'v'), back.terminalType);
    FreeSessionSettings(&back);
}

typedef COM_SESSION_SETTINGS Com;
typedef MODEM_SESSION_SETTINGS Modem;
typedef SSH_SESSION_SETTINGS Ssh;

TEST(SessionFileWriters, RefuseValuesOfEveryKind)
{
    static const LongTexts t;
    const SessionWriteResult OK = SESSION_WRITE_OK, REFUSED = SESSION_WRITE_VALUE_REFUSED;
    RunValueCases<Com>(GoldenCom, {
        {"port 0", [](Com& s) { s.portSettings.port = 0; }, REFUSED},
        {"baud rate 0", [](Com& s) { s.portSettings.baudRate = 0; }, REFUSED},
        {"data bits 0", [](Com& s) { s.portSettings.dataBits = 0; }, REFUSED},
        {"largest numbers", [](Com& s) {
             // This and the baud rate do not fit a signed 32-bit number, so reading them back
             // equal shows they are carried as unsigned.
             s.portSettings.port = 0xFFFFFFFF;
             s.portSettings.baudRate = 0x80000000;
             s.portSettings.parity = 255;
         }, OK},
    });
    RunValueCases<Modem>(GoldenModem, {
        {"phone number with LF", [](Modem& s) { s.phoneNumber = (char*)"555\n0"; }, REFUSED},
        {"device id above 31 bits", [](Modem& s) { s.deviceId = 0xFFFFFFFE; }, OK},
    });
    RunValueCases<Ssh>(GoldenSsh, {
        {"host with CR LF", [](Ssh& s) { s.host = (char*)"h\r\n0"; }, REFUSED},
        {"key file with CR", [](Ssh& s) { s.ssh2PublicKeyFile = (char*)"id\r.pub"; }, REFUSED},
        {"key file of 255", [](Ssh& s) { s.ssh2HostKeyFile = Mutable(t.chars255); }, REFUSED},
        {"password of 128", [](Ssh& s) { s.common.password = Mutable(t.chars128); }, REFUSED},
        {"full lists with repeats", [](Ssh& s) {
             // Fills each slot of the list with the same method, so it is both full and
             // repetitive. The lists and the negative compression level must come back unchanged.
             memset(s.ssh2Prefs.cipher, 1, sizeof s.ssh2Prefs.cipher);
             memset(s.ssh2Prefs.mac, 5, sizeof s.ssh2Prefs.mac);
             s.ssh1Prefs.compressionLevel = -7;
         }, OK},
    });
}

TEST(SessionFileWriters, NormaliseWhatTheReadersWouldRefuse)
{
    Telnet s = GoldenTelnet();
    s.terminalType[0] = 0;
    s.common.keyMap = 0;
    s.host = NULL;
    ScratchPath file;
    ASSERT_EQ(WriteToScratch(file, s), SESSION_WRITE_OK);
    std::vector<std::string> lines = SplitCrLfLines(file.Read());
    // Fatal, because the indexes below would run past a shorter list.
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[3], "vt100");
    EXPECT_EQ(lines[4], "1");

    Ssh ssh = GoldenSsh();
    // An end mark in the first slot makes the list empty, and its line must still be present so
    // that later lines keep their places.
    ssh.ssh2Prefs.auth[0] = SSH_METHOD_LIST_END;
    // 200 names no method: the MAC line ends up with a single name and its comma.
    ssh.ssh2Prefs.mac[1] = 200;
    ASSERT_EQ(WriteToScratch(file, ssh), SESSION_WRITE_OK);
    lines = SplitCrLfLines(file.Read());
    ASSERT_EQ(lines.size(), 29u);
    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(lines[10], "hmac-ripemd160@openssh.com,");
}

TEST(SessionFileWriters, CommonBlockAlone)
{
    ScratchPath file;
    // Opened for reading too, as the same handle is rewound and read back below.
    HANDLE h = CreateFileW(file.path(), GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WriteSessionCommonSettings(h, 0, TRUE, FALSE, TRUE, FALSE, TRUE, FALSE,
                                         "in\r\n:", NULL, NULL, NULL),
              SESSION_WRITE_VALUE_REFUSED);
    // The refused call left nothing behind, so the next one starts at offset 0 of the same handle.
    EXPECT_EQ(GetFileSize(h, NULL), 0u);
    // The flags alternate, so two neighbours swapped by the writer or the reader would show up.
    // Key map 256 is accepted but comes back as KEYMAP_VT100.
    EXPECT_EQ(WriteSessionCommonSettings(h, 256, TRUE, FALSE, TRUE, FALSE, TRUE, FALSE,
                                         "login:", "me", NULL, "pw"),
              SESSION_WRITE_OK);
    // Writing left the position at the end of the data.
    SetFilePointer(h, 0, NULL, FILE_BEGIN);
    SESSION_COMMON_SETTINGS c;
    // Text pointers the reader does not set are then NULL rather than garbage when the record is
    // freed.
    memset(&c, 0, sizeof c);
    EXPECT_TRUE(ReadSessionCommonSettings(h, &c));
    CloseHandle(h);
    EXPECT_EQ(c.keyMap, KEYMAP_VT100);
    EXPECT_TRUE(c.sendCrLf);
    EXPECT_FALSE(c.addLf);
    EXPECT_TRUE(c.virtualScreen);
    EXPECT_FALSE(c.saveSessionData);
    ExpectSameText(c.loginPrompt, "login:", "loginPrompt");
    ExpectSameText(c.userId, "me", "userId");
    // A NULL text comes back as NULL, not as an allocated empty string.
    EXPECT_EQ(c.passwordPrompt, nullptr);
    ExpectSameText(c.password, "pw", "password");
    FreeSessionSettings(&c);
    EXPECT_EQ(SplitCrLfLines(file.Read()).size(), 12u);
}

TEST(SessionFileWriters, FailedWriteIsNotARefusal)
{
    ScratchPath file;
    // OPEN_EXISTING needs a file to be there.
    file.Write("old");
    HANDLE h = CreateFileW(file.path(), GENERIC_READ, 0, NULL, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    Telnet s = GoldenTelnet();
    // The record is a valid one and the handle has no write access, so the failure can only come
    // from the writing itself.
    EXPECT_EQ(WriteSessionFile(h, &s), SESSION_WRITE_FAILED);
    CloseHandle(h);

    EXPECT_EQ(SaveSessionSettings(L"C:\\no such folder\\x.Vexaro", &s), SESSION_WRITE_FAILED);
}

TEST(SessionFileWriters, RefusedSaveKeepsTheOldFile)
{
    ScratchPath file;
    Telnet s = GoldenTelnet();
    ASSERT_EQ(SaveSessionSettings(file.path(), &s), SESSION_WRITE_OK);
    const std::string before = file.Read();
    // The old file is a good one by now, so a save that truncated it before checking the values
    // would be caught by the comparison below.
    s.common.userId = (char*)"admin\r\n1";
    EXPECT_EQ(SaveSessionSettings(file.path(), &s), SESSION_WRITE_VALUE_REFUSED);
    EXPECT_EQ(file.Read(), before);
}

TEST(LoginScrambling, EveryByteComesBackAndStaysOnItsLine)
{
    char text[256];
    // Starts at 1, as a zero byte would end the text.
    for (int b = 1; b < 256; b++)
        text[b - 1] = (char)b;
    text[255] = 0;
    char* scrambled = ScrambleLoginString(text);
    ASSERT_NE(scrambled, nullptr);
    // 255 bytes at two characters each. Sixteen distinct characters in pairs give 16 * 16 = 256
    // combinations, enough for any byte.
    ASSERT_EQ(strlen(scrambled), 510u);
    std::set<char> used(scrambled, scrambled + 510);
    EXPECT_EQ(used.size(), 16u);
    for (char c : used)
        EXPECT_TRUE(c > ' ' && c < 127) << (int)c;
    char* back = UnscrambleLoginString(scrambled);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, text);
    // Both functions return arrays that the caller releases with delete[].
    delete[] back;
    delete[] scrambled;
}

struct UnscrambleCase
{
    std::string line;
    const char* text;
};

TEST(LoginScrambling, OddAndShortLines)
{
    char* pa = ScrambleLoginString("pa");
    ASSERT_NE(pa, nullptr);
    // Four characters, taken from the scrambler itself so that the cases do not depend on its
    // alphabet. An unpaired last character is dropped: five still give "pa", three give "p".
    const std::string two(pa);
    delete[] pa;
    const UnscrambleCase cases[] = {
        {two, "pa"},
        {two + two.substr(0, 1), "pa"},
        {two.substr(0, 3), "p"},
        {two.substr(0, 1), ""},
        {"", ""},
    };
    for (const UnscrambleCase& c : cases) {
        char* text = UnscrambleLoginString(c.line.c_str());
        ASSERT_NE(text, nullptr) << c.line;
        EXPECT_STREQ(text, c.text) << c.line;
        delete[] text;
    }
    EXPECT_EQ(ScrambleLoginString(NULL), nullptr);
    EXPECT_EQ(UnscrambleLoginString(NULL), nullptr);
}

}  // namespace
