/*
 * Checks that session settings of the four kinds survive writing and reading, and what the readers
 * make of short or odd files. Golden files give the exact bytes; most tests split one into lines,
 * change or cut them, write the result to a scratch file and load it. The record type passed to
 * LoadSessionSettings selects the kind of session, and a NULL path selects that kind's defaults
 * file. A failed load still fills the record, with built-in settings, so the tests free records
 * after failures as well as successes.
 */
#include "platform/win32.h"
#include <cstring>
#include <functional>
#include "gtest_wrap.h"
#include "SessionTestSupport.h"
#include "app/FileRoutines.h"

namespace {

// Takes one record through both pairs of calls: write and read on an open handle, then save and
// load by path. Both outputs must equal the golden file byte for byte, so a writer and reader that
// share the same mistake still fail.
template <class Record>
void ExpectGoldenRoundTrip(const char* name, const Record& record, int type,
                           BOOL (*read)(HANDLE, Record*))
{
    SCOPED_TRACE(name);
    const std::string golden = ReadGolden(name);
    ScratchPath written;
    HANDLE h = CreateFileW(written.path(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WriteSessionFile(h, &record), SESSION_WRITE_OK);
    CloseHandle(h);
    EXPECT_EQ(written.Read(), golden);

    ScratchPath saved;
    EXPECT_EQ(SaveSessionSettings(saved.path(), &record), SESSION_WRITE_OK);
    EXPECT_EQ(saved.Read(), golden);

    h = CreateFileW(written.path(), GENERIC_READ, 0, NULL, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    int fileType = -1;
    // The type is read first and the full reader then gets the same handle, with no seek between
    // them, so reading the type must not spoil the reader's start.
    EXPECT_TRUE(ReadSessionFileType(h, &fileType));
    EXPECT_EQ(fileType, type);
    Record back;
    EXPECT_TRUE(read(h, &back));
    CloseHandle(h);
    ExpectSame(back, record);
    // Each load or read fills the record with texts of its own, so back and loaded are freed
    // separately.
    FreeSessionSettings(&back);

    Record loaded;
    EXPECT_TRUE(LoadSessionSettings(saved.path(), &loaded));
    ExpectSame(loaded, record);
    FreeSessionSettings(&loaded);
}

TEST(SessionFile, GoldenFilesOfEveryKind)
{
    ExpectGoldenRoundTrip("telnet.Vexaro", GoldenTelnet(), SESSION_TYPE_TELNET,
                          ReadTelnetSessionFile);
    ExpectGoldenRoundTrip("com.Vexaro", GoldenCom(), SESSION_TYPE_COM, ReadComSessionFile);
    ExpectGoldenRoundTrip("modem.Vexaro", GoldenModem(), SESSION_TYPE_MODEM,
                          ReadModemSessionFile);
    ExpectGoldenRoundTrip("ssh.Vexaro", GoldenSsh(), SESSION_TYPE_SSH, ReadSshSessionFile);
}

// Every cut of a golden file after whole lines: readable from the minimum on.
template <class Record>
void ExpectMinimumLines(const char* name, size_t minimum, size_t complete)
{
    SCOPED_TRACE(name);
    const std::vector<std::string> lines = SplitCrLfLines(ReadGolden(name));
    ASSERT_EQ(lines.size(), complete);
    // Starts at 0, the empty file, and includes the complete one. With a minimum of 12 and 16
    // lines, cuts 0 to 11 must be refused and 12 to 16 accepted.
    for (size_t n = 0; n <= lines.size(); n++) {
        ScratchPath file;
        file.Write(JoinCrLfLines(std::vector<std::string>(lines.begin(), lines.begin() + n)));
        Record s;
        EXPECT_EQ(LoadSessionSettings(file.path(), &s), n >= minimum) << n << " lines";
        // Also reached after a refused load, which must therefore leave a record that can be
        // freed.
        FreeSessionSettings(&s);
    }
}

TEST(SessionFile, FilesShorterThanTheKindsMinimumAreRefused)
{
    ExpectMinimumLines<TELNET_SESSION_SETTINGS>("telnet.Vexaro", 12, 16);
    ExpectMinimumLines<COM_SESSION_SETTINGS>("com.Vexaro", 15, 19);
    ExpectMinimumLines<MODEM_SESSION_SETTINGS>("modem.Vexaro", 11, 15);
    ExpectMinimumLines<SSH_SESSION_SETTINGS>("ssh.Vexaro", 25, 29);
}

TEST(SessionFile, ShortestReadableFileHasNoLoginTexts)
{
    std::vector<std::string> lines = SplitCrLfLines(ReadGolden("telnet.Vexaro"));
    lines.resize(12);
    ScratchPath file;
    file.Write(JoinCrLfLines(lines) + "\r\n");   // an empty 13th line adds nothing
    TELNET_SESSION_SETTINGS s;
    ASSERT_TRUE(LoadSessionSettings(file.path(), &s));
    EXPECT_EQ(s.common.loginPrompt, nullptr);
    EXPECT_EQ(s.common.userId, nullptr);
    EXPECT_EQ(s.common.passwordPrompt, nullptr);
    EXPECT_EQ(s.common.password, nullptr);
    EXPECT_STREQ(s.host, "admin@host.example.org");
    FreeSessionSettings(&s);
}

// One golden file with a single line replaced, and what the load should make of it. check may be
// null when only the result of the load matters.
template <class Record>
struct LineCase
{
    const char* name;
    size_t line;            // 0 is the type line
    std::string value;
    bool readable;
    std::function<void(const Record&)> check;
};

template <class Record>
void RunLineCases(const char* golden, const std::vector<LineCase<Record>>& cases)
{
    const std::vector<std::string> base = SplitCrLfLines(ReadGolden(golden));
    for (const LineCase<Record>& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy, so changes do not add up from one case to the next.
        std::vector<std::string> lines = base;
        // at() throws when the index lies beyond the file, so a wrong line number cannot pass
        // unnoticed.
        lines.at(c.line) = c.value;
        ScratchPath file;
        file.Write(JoinCrLfLines(lines));
        Record s;
        BOOL ok = LoadSessionSettings(file.path(), &s);
        EXPECT_EQ(ok, c.readable);
        // The check looks only at a record that was really read; after a refusal the record holds
        // built-in settings.
        if (ok && c.check)
            c.check(s);
        FreeSessionSettings(&s);
    }
}

typedef TELNET_SESSION_SETTINGS Telnet;
// Indexes into the split lines, where 0 is the type line. The reserved line, 11, is the last one a
// readable file must have.
const size_t kTelnetHost = 1, kTelnetPort = 2, kTelnetType = 3, kTelnetKeyMap = 4,
             kTelnetSendCrLf = 5, kTelnetReserved = 11, kTelnetLoginPrompt = 12,
             kTelnetPassword = 15;

TEST(SessionFileReaders, TelnetAndCommonBlockNormalisations)
{
    const std::string type40(40, 't');
    // Numbers are cut to the width of their field before the check for 0. Key map 263 becomes 263
    // - 256 = 7, while 256 becomes 0 and is refused like a plain 0; port 65559 becomes 65559 -
    // 65536 = 23. A flag is true only when its line begins with 1, so "10" counts and " 1" does
    // not.
    RunLineCases<Telnet>("telnet.Vexaro", {
        {"key map 0", kTelnetKeyMap, "0", false, nullptr},
        {"key map 256", kTelnetKeyMap, "256", false, nullptr},
        {"key map letters", kTelnetKeyMap, "xterm", false, nullptr},
        {"key map 7", kTelnetKeyMap, "7", true, [](const Telnet& s) { EXPECT_EQ(s.common.keyMap, 7); }},
        {"key map 263", kTelnetKeyMap, "263", true, [](const Telnet& s) { EXPECT_EQ(s.common.keyMap, 7); }},
        {"flag 10", kTelnetSendCrLf, "10", true, [](const Telnet& s) { EXPECT_TRUE(s.common.sendCrLf); }},
        {"flag 1 blank", kTelnetSendCrLf, "1 ", true, [](const Telnet& s) { EXPECT_TRUE(s.common.sendCrLf); }},
        {"flag 0", kTelnetSendCrLf, "0", true, [](const Telnet& s) { EXPECT_FALSE(s.common.sendCrLf); }},
        {"flag blank 1", kTelnetSendCrLf, " 1", true, [](const Telnet& s) { EXPECT_FALSE(s.common.sendCrLf); }},
        {"flag word", kTelnetSendCrLf, "yes", true, [](const Telnet& s) { EXPECT_FALSE(s.common.sendCrLf); }},
        {"flag 2", kTelnetSendCrLf, "2", true, [](const Telnet& s) { EXPECT_FALSE(s.common.sendCrLf); }},
        {"flag empty", kTelnetSendCrLf, "", true, [](const Telnet& s) { EXPECT_FALSE(s.common.sendCrLf); }},
        {"reserved line ignored", kTelnetReserved, "junk", true, nullptr},
        {"port 65536 + 23", kTelnetPort, "65559", true, [](const Telnet& s) { EXPECT_EQ(s.port, 23); }},
        {"port 65536", kTelnetPort, "65536", false, nullptr},
        {"port word", kTelnetPort, "telnet", false, nullptr},
        {"port beyond 32 bits saturates", kTelnetPort, "99999999999", true,
         [](const Telnet& s) { EXPECT_EQ(s.port, 0xFFFF); }},
        {"terminal type of 40", kTelnetType, type40, true, [](const Telnet& s) {
             // 31 of the 40 characters are kept, with the closing zero at index 31.
             EXPECT_EQ(std::string(s.terminalType), std::string(31, 't'));
             EXPECT_EQ(s.terminalType[31], 0);
         }},
        {"empty terminal type", kTelnetType, "", true, [](const Telnet& s) { EXPECT_STREQ(s.terminalType, ""); }},
        {"host of 255 pushes its CR LF onto the port line", kTelnetHost, std::string(255, 'h'),
         false, nullptr},
        {"host of 254", kTelnetHost, std::string(254, 'h'), true,
         [](const Telnet& s) { EXPECT_EQ(strlen(s.host), 254u); }},
        {"empty host", kTelnetHost, "", true, [](const Telnet& s) { EXPECT_EQ(s.host, nullptr); }},
        {"empty login prompt", kTelnetLoginPrompt, "", true, [](const Telnet& s) {
             // An empty line gives a null text but still counts as a line, so the user id after it
             // stays in place.
             EXPECT_EQ(s.common.loginPrompt, nullptr);
             EXPECT_STREQ(s.common.userId, "admin");
         }},
        {"odd password line", kTelnetPassword, "QkQ", true, [](const Telnet& s) { ExpectSameText(s.common.password, "p", "password"); }},
        {"one-character password", kTelnetPassword, "Q", true, [](const Telnet& s) { ExpectSameText(s.common.password, "", "password"); }},
        {"empty password", kTelnetPassword, "", true, [](const Telnet& s) { EXPECT_EQ(s.common.password, nullptr); }},
        {"characters outside the table", kTelnetPassword, "Q~Qk", true, [](const Telnet& s) { ExpectSameText(s.common.password, "pp", "password"); }},
    });
}

typedef SSH_SESSION_SETTINGS Ssh;
// Closes a method list and fills its unused rest, as the expected arrays below show.
const BYTE E = SSH_METHOD_LIST_END;

TEST(SessionFileReaders, SshLines)
{
    RunLineCases<Ssh>("ssh.Vexaro", {
        {"empty SSH2 auth line", 8, "", true, [](const Ssh& s) {
             // No names means a list of end marks only. The cipher check after it shows that the
             // next line was still read as its own.
             EXPECT_EQ(std::vector<BYTE>(s.ssh2Prefs.auth, s.ssh2Prefs.auth + 5), std::vector<BYTE>(5, E));
             EXPECT_EQ(s.ssh2Prefs.cipher[0], 3);
         }},
        {"unknown and empty cipher names", 9, "bogus,AES128-CBC,,arcfour,", true, [](const Ssh& s) {
             // Unknown and empty names are skipped without leaving a gap, so the two known ones
             // move to the front as 3 and 6, and end marks fill the other seven places.
             const BYTE want[9] = {3, 6, E, E, E, E, E, E, E};
             EXPECT_EQ(memcmp(s.ssh2Prefs.cipher, want, 9), 0);
         }},
        {"SSH1 names are exact", 6, "3des,BLOWFISH,3des", true, [](const Ssh& s) {
             // The upper-case BLOWFISH is dropped, and the repeated name is kept twice instead of
             // being merged.
             const BYTE want[3] = {3, 3, E};
             EXPECT_EQ(memcmp(s.ssh1Prefs.cipher, want, 3), 0);
         }},
        {"negative compression", 7, "-1", true, [](const Ssh& s) { EXPECT_EQ(s.ssh1Prefs.compressionLevel, -1); }},
        {"protocol low 8 bits", 4, "259", true, [](const Ssh& s) { EXPECT_EQ(s.protocolMode, 3); }},
        {"port 0", 2, "0", false, nullptr},
        {"empty key file", 15, "", true, [](const Ssh& s) { EXPECT_EQ(s.ssh2PublicKeyFile, nullptr); }},
    });
}

typedef COM_SESSION_SETTINGS Com;
typedef MODEM_SESSION_SETTINGS Modem;

TEST(SessionFileReaders, SerialAndModemLines)
{
    // Data bits and parity keep their low 8 bits: 264 becomes 8 and 300 becomes 44. Data bits of
    // 256 become 0 and are refused, whereas parity has no such check, so 44 passes. A port of -2
    // is not 0 and is kept as its unsigned 32-bit value.
    RunLineCases<Com>("com.Vexaro", {
        {"port 0", 1, "0", false, nullptr},
        {"baud rate 0", 2, "0", false, nullptr},
        {"data bits 256", 3, "256", false, nullptr},
        {"data bits 264", 3, "264", true, [](const Com& s) { EXPECT_EQ(s.portSettings.dataBits, 8); }},
        {"parity kept unchecked", 4, "300", true, [](const Com& s) { EXPECT_EQ(s.portSettings.parity, 44); }},
        {"negative port kept", 1, "-2", true, [](const Com& s) { EXPECT_EQ(s.portSettings.port, 0xFFFFFFFEu); }},
    });
    // The device id accepts anything: -1 is stored as 0xFFFFFFFF, and a word counts as 0 without
    // failing the load.
    RunLineCases<Modem>("modem.Vexaro", {
        {"empty phone number", 1, "", true, [](const Modem& s) { EXPECT_EQ(s.phoneNumber, nullptr); }},
        {"device id not checked", 2, "-1", true, [](const Modem& s) { EXPECT_EQ(s.deviceId, 0xFFFFFFFFu); }},
        {"device id word", 2, "modem", true, [](const Modem& s) { EXPECT_EQ(s.deviceId, 0u); }},
    });
}

TEST(SessionFileReaders, TypeLineMustMatchTheKind)
{
    std::vector<std::string> telnet = SplitCrLfLines(ReadGolden("telnet.Vexaro"));
    // A word reads as the number 0, which is the Telnet type, so this file still loads as Telnet.
    telnet[0] = "abc";
    ScratchPath file;
    file.Write(JoinCrLfLines(telnet));
    Telnet t;
    EXPECT_TRUE(LoadSessionSettings(file.path(), &t));
    FreeSessionSettings(&t);

    std::vector<std::string> com = SplitCrLfLines(ReadGolden("com.Vexaro"));
    // The same word fails here, because 0 is not the type of a serial session.
    com[0] = "abc";
    file.Write(JoinCrLfLines(com));
    Com c;
    EXPECT_FALSE(LoadSessionSettings(file.path(), &c));
    FreeSessionSettings(&c);

    // A complete and valid file of another kind is refused too, on its type line.
    file.Write(ReadGolden("ssh.Vexaro"));
    Modem m;
    EXPECT_FALSE(LoadSessionSettings(file.path(), &m));
    FreeSessionSettings(&m);
}

// The common block shared by all kinds: everything is zero or null except autoWrap.
void ExpectBuiltInCommon(const SESSION_COMMON_SETTINGS& c)
{
    SESSION_COMMON_SETTINGS want;
    memset(&want, 0, sizeof want);
    want.autoWrap = TRUE;
    ExpectSame(c, want);
}

TEST(SessionFile, UnreadableFileGivesTheBuiltInSettings)
{
    // The folder is missing as well, so the open fails and the load returns FALSE with the record
    // filled in.
    const WCHAR* missing = L"C:\\no such folder\\none.Vexaro";
    Telnet t;
    EXPECT_FALSE(LoadSessionSettings(missing, &t));
    ExpectBuiltInCommon(t.common);
    ExpectSameText(t.host, "LoginID@ServerAddress", "host");
    EXPECT_EQ(t.port, 23);
    // Compares the whole array and not just the text up to the first zero, so leftover bytes
    // behind an empty name would show.
    EXPECT_EQ(std::string(t.terminalType, TERMINAL_TYPE_SIZE), std::string(TERMINAL_TYPE_SIZE, 0));
    FreeSessionSettings(&t);

    Com c;
    EXPECT_FALSE(LoadSessionSettings(missing, &c));
    ExpectBuiltInCommon(c.common);
    const COM_PORT_SETTINGS port = {1, 9600, 8, 0, 0, FLOW_NONE};
    // memcmp covers each byte of the block, so no field can keep an unset value.
    EXPECT_EQ(memcmp(&c.portSettings, &port, sizeof port), 0);

    Modem m;
    EXPECT_FALSE(LoadSessionSettings(missing, &m));
    ExpectBuiltInCommon(m.common);
    EXPECT_EQ(m.phoneNumber, nullptr);
    EXPECT_EQ(m.deviceId, 0u);

    Ssh s;
    EXPECT_FALSE(LoadSessionSettings(missing, &s));
    ExpectBuiltInCommon(s.common);
    ExpectSameText(s.host, "LoginID@ServerAddress", "host");
    EXPECT_EQ(s.port, 22);
    EXPECT_EQ(s.terminalType[0], 0);
    EXPECT_EQ(s.protocolMode, SSH_PROTO_SSH2);
    Ssh1Prefs p1;
    // The expected preferences come from the same default functions the program offers, so a
    // change to those defaults needs no change here.
    DefaultSsh1Prefs(&p1);
    Ssh2Prefs p2;
    DefaultSsh2Prefs(&p2);
    EXPECT_EQ(memcmp(&s.ssh1Prefs, &p1, sizeof p1), 0);
    EXPECT_EQ(memcmp(&s.ssh2Prefs, &p2, sizeof p2), 0);
    EXPECT_EQ(s.ssh1KeyFile, nullptr);
    EXPECT_EQ(s.ssh2PublicKeyFile, nullptr);
    EXPECT_EQ(s.ssh2HostKeyFile, nullptr);
    FreeSessionSettings(&s);

    // A file that fails half-way leaves no text of its own behind.
    std::vector<std::string> lines = SplitCrLfLines(ReadGolden("telnet.Vexaro"));
    // Key map 0 is refused only after the host line has been read. The golden host must therefore
    // be dropped and replaced by the built-in one.
    lines[kTelnetKeyMap] = "0";
    ScratchPath bad;
    bad.Write(JoinCrLfLines(lines));
    EXPECT_FALSE(LoadSessionSettings(bad.path(), &t));
    ExpectSameText(t.host, "LoginID@ServerAddress", "host");
    FreeSessionSettings(&t);
}

TEST(DefaultsFiles, NamedBesideTheProgram)
{
    // In the order of the session types, since the loop below uses the type as the index.
    const WCHAR* names[] = {L"default_config_telnet", L"default_config_com",
                            L"default_config_tapi", L"default_config_ssh"};
    WCHAR folder[MAX_PATH];
    // Returns the place in folder where a file name can be appended, or null on failure.
    WCHAR* end = GetAppFolder(folder);
    ASSERT_NE(end, nullptr);
    for (int type = SESSION_TYPE_TELNET; type <= SESSION_TYPE_SSH; type++) {
        // Writes each name over the previous one at end. The limit is the room left in the buffer:
        // MAX_PATH less the characters of the folder.
        lstrcpynW(end, names[type], MAX_PATH - (int)(end - folder));
        WCHAR path[MAX_PATH];
        ASSERT_TRUE(GetDefaultsFilePath((SessionType)type, path));
        EXPECT_EQ(lstrcmpW(path, folder), 0) << type;
    }
    WCHAR path[MAX_PATH];
    // 4 is one past the SSH type, the last valid one, so no path may be given.
    EXPECT_FALSE(GetDefaultsFilePath((SessionType)4, path));
}

// Goes through no file, saved file and deleted file for one kind. The type is needed only for
// deleting, because load and save take the kind from the record.
template <class Record>
void ExpectDefaultsFileCycle(SessionType type, const Record& record)
{
    SCOPED_TRACE(type);
    // Removes a file left by an earlier run. The result is ignored, since there may be nothing to
    // delete.
    DeleteDefaultsFile(type);
    Record s;
    EXPECT_FALSE(LoadSessionSettings(NULL, &s));
    FreeSessionSettings(&s);

    ASSERT_EQ(SaveSessionSettings(NULL, &record), SESSION_WRITE_OK);
    EXPECT_TRUE(LoadSessionSettings(NULL, &s));
    ExpectSame(s, record);
    FreeSessionSettings(&s);

    EXPECT_TRUE(DeleteDefaultsFile(type));
    // Fails again now that the file is gone, which shows that the earlier success came from the
    // file and not from settings kept in memory.
    EXPECT_FALSE(LoadSessionSettings(NULL, &s));
    FreeSessionSettings(&s);
}

// Works on the defaults files beside the test program and leaves none behind, so any that were
// there before are lost.
TEST(DefaultsFiles, SaveLoadAndReset)
{
    ExpectDefaultsFileCycle(SESSION_TYPE_TELNET, GoldenTelnet());
    ExpectDefaultsFileCycle(SESSION_TYPE_COM, GoldenCom());
    ExpectDefaultsFileCycle(SESSION_TYPE_MODEM, GoldenModem());
    ExpectDefaultsFileCycle(SESSION_TYPE_SSH, GoldenSsh());
}

}  // namespace
