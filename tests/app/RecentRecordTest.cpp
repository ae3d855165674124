// The recent-session records byte for byte, their menu texts, and the
// damaged records that must be refused rather than read past their end.
#include "platform/win32.h"
#include <string>
#include "gtest_wrap.h"
#include "app/RecentSessions.h"

namespace {

// Takes a std::string because its length counts embedded zeros; callers pass the length with the
// literal for the same reason.
RecentRecord Bytes(const std::string& text)
{
    return RecentRecord(text.begin(), text.end());
}

// Keeps the low byte of each character, which is enough for the ASCII texts compared here.
std::string Narrow(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); i++)
        out += (char)text[i];
    return out;
}

TEST(RecentRecord, SerialTextsFollowEachSettingsField)
{
    // Parity 0 to 4 reads N, O, E, M, S; stop bits 0 to 2 read 1, 1.5, 2; flow control 1 and 2 add
    // SW and HW, and 0 adds nothing. The last row has 9, 7 and 6 in those fields, beyond the known
    // values, and must fall back to N, 1 and no suffix.
    struct Case
    {
        COM_PORT_SETTINGS settings;
        const char* text;
    } cases[] = {
        {{1, 9600, 8, 0, 0, 2}, "COM1@9600,8,N,1,HW"},
        {{3, 115200, 7, 1, 1, 1}, "COM3@115200,7,O,1.5,SW"},
        {{2, 300, 5, 2, 2, 0}, "COM2@300,5,E,2"},
        {{4, 19200, 8, 3, 0, 0}, "COM4@19200,8,M,1"},
        {{5, 19200, 8, 4, 0, 0}, "COM5@19200,8,S,1"},
        {{6, 4800, 6, 9, 7, 6}, "COM6@4800,6,N,1"},
    };
    for (const Case& c : cases) {
        CString text;
        FormatSerialSettings(&c.settings, text);
        EXPECT_EQ(c.text, Narrow(text));
        RECENT_SESSION s;
        // Flags 5 and key map 2 differ so that a swap of the two would show.
        ASSERT_TRUE(ParseRecentRecord(RECENT_TYPE_SERIAL, BuildSerialRecord(5, 2, &c.settings), &s));
        EXPECT_EQ(c.text, Narrow(RecentMenuText(s)));
        EXPECT_EQ(5, s.flags);
        EXPECT_EQ(2, s.keyMap);
    }
}

TEST(RecentRecord, RecordsAreLaidOutAsStored)
{
    // Port 23 is stored low byte first as 17 00, then come the bytes 5 and 1 and two
    // zero-terminated strings: 2 + 2 + 8 + 6 = 18 bytes.
    EXPECT_EQ(Bytes(std::string("\x17\x00\x05\x01vx@host\0vt100\0", 18)),
              BuildHostRecord(23, 5, 1, "vx@host", "vt100"));
    // The literal is split before 555 because a hex escape would take those digits in as well. The
    // 2 fills four bytes, low byte first.
    EXPECT_EQ(Bytes(std::string("\x04\x01\x00\x00\x00\x02" "555\0", 10)),
              BuildModemRecord(4, 1, 2, "555"));
    // Paths are stored as 16-bit characters: four and a terminator make 10 bytes.
    EXPECT_EQ(Bytes(std::string("C\0:\0\\\0a\0\0\0", 10)), BuildSessionFileRecord(L"C:\\a"));
    Ssh1Prefs p1;
    Ssh2Prefs p2;
    DefaultSsh1Prefs(&p1);
    DefaultSsh2Prefs(&p2);
    RecentRecord ssh = BuildHostRecord(2222, 0, 0, "h", "vt100");
    AppendSshPart(&ssh, 2, &p1, &p2, L"a", L"", L"bc");
    // The last term is the three patterns: 1, 0 and 2 characters plus three terminators, two bytes
    // each, 12 in all.
    ASSERT_EQ(1u + 5 + 41 + 2 * (1 + 0 + 2 + 3), ssh.size());
    RECENT_SESSION s;
    ASSERT_TRUE(ParseRecentRecord(RECENT_TYPE_SSH, ssh, &s));
    EXPECT_EQ(2, s.protocolMode);
    EXPECT_EQ(0, memcmp(&p2, &s.ssh2Prefs, sizeof p2));
    EXPECT_EQ("a", Narrow(s.ssh1KeyPattern));
    EXPECT_EQ("", Narrow(s.pubkeyPattern));
    EXPECT_EQ("bc", Narrow(s.hostbasedPattern));
    EXPECT_EQ("h:2222 (SSH)", Narrow(RecentMenuText(s)));
    // Four different bytes reveal a wrong byte order or a cut-off id. An empty number is valid and
    // leaves just the suffix.
    ASSERT_TRUE(ParseRecentRecord(RECENT_TYPE_MODEM, BuildModemRecord(0, 0, 0x01020304, ""), &s));
    EXPECT_EQ(0x01020304u, s.deviceId);
    EXPECT_EQ(" (Modem)", Narrow(RecentMenuText(s)));
}

// A port appears in the text only when it is not the usual one: 23 is left out for Telnet and 22
// for SSH, while 2323 is shown. A session file loses its folder and its last extension only, so
// web.server keeps its dot.
TEST(RecentRecord, MenuTextsOfHostsAndFiles)
{
    WCHAR folder[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // This file must stay on disk until the loop is done: its entry is expected to end in (SSH),
    // whereas the missing a.b gets its bare name.
    wsprintfW(path, L"%sweb.server.Vexaro", folder);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written;
    WriteFile(file, "3\r\n", 3, &written, NULL);
    CloseHandle(file);
    struct Case
    {
        BYTE type;
        RecentRecord record;
        const char* text;
    } cases[] = {
        {RECENT_TYPE_TELNET, BuildHostRecord(23, 0, 0, "host", "vt100"), "host"},
        {RECENT_TYPE_TELNET, BuildHostRecord(2323, 0, 0, "u@host", "vt100"), "u@host:2323"},
        {RECENT_TYPE_SSH, BuildHostRecord(22, 0, 0, "host", "vt100"), "host (SSH)"},
        {RECENT_TYPE_SESSION_FILE, BuildSessionFileRecord(path), ":: web.server (SSH)"},
        {RECENT_TYPE_SESSION_FILE, BuildSessionFileRecord(L"C:\\missing\\a.b"), ":: a"},
    };
    Ssh1Prefs p1;
    Ssh2Prefs p2;
    DefaultSsh1Prefs(&p1);
    DefaultSsh2Prefs(&p2);
    // The SSH row needs this second part before it can be parsed. The index follows the table's
    // order, so a row added above it has to change it.
    AppendSshPart(&cases[2].record, 0, &p1, &p2, L"", L"", L"");
    for (const Case& c : cases) {
        RECENT_SESSION s;
        ASSERT_TRUE(ParseRecentRecord(c.type, c.record, &s)) << c.text;
        EXPECT_EQ(c.text, Narrow(RecentMenuText(s)));
    }
    DeleteFileW(path);
}

// Each of these would make a reader run past the record or index a table
// with a stored byte.
TEST(RecentRecord, DamagedRecordsAreRefused)
{
    // Most rows stop early: no strings, no final zero, or an SSH part that ends after its first
    // byte. Serial records are refused at 13 and at 15 bytes, so too long is as bad as too short.
    // An empty path is refused too, and the last row is a whole host record whose type 5 is
    // unknown.
    struct Case
    {
        BYTE type;
        std::string bytes;
    } cases[] = {
        {RECENT_TYPE_TELNET, std::string("\x17\x00\x00\x00", 4)},
        {RECENT_TYPE_TELNET, std::string("\x17\x00\x00\x00host", 8)},
        {RECENT_TYPE_TELNET, std::string("\x17\x00\x00\x00host\0vt100", 14)},
        {RECENT_TYPE_SSH, std::string("\x16\x00\x00\x00h\0vt100\0\x02", 13)},
        {RECENT_TYPE_SERIAL, std::string(13, '\1')},
        {RECENT_TYPE_SERIAL, std::string(15, '\1')},
        {RECENT_TYPE_MODEM, std::string("\0\0\0\0\0\x02", 6)},
        {RECENT_TYPE_MODEM, std::string("\0\0\0\0\0\x02" "555", 9)},
        {RECENT_TYPE_SESSION_FILE, std::string("C\0:\0", 4)},
        {RECENT_TYPE_SESSION_FILE, std::string("C\0\0", 3)},
        {RECENT_TYPE_SESSION_FILE, std::string("\0\0", 2)},
        {5, std::string("\x17\x00\x00\x00h\0vt100\0", 12)},
    };
    for (const Case& c : cases) {
        RECENT_SESSION s;
        // Without the cast the type would be printed as a character.
        EXPECT_FALSE(ParseRecentRecord(c.type, Bytes(c.bytes), &s))
            << (int)c.type << " size " << c.bytes.size();
    }
    // A stored compression level outside 0 to 9 is brought inside.
    Ssh1Prefs p1;
    Ssh2Prefs p2;
    DefaultSsh1Prefs(&p1);
    DefaultSsh2Prefs(&p2);
    // The casts give both list elements one type, which the loop needs. After the round trip -5
    // comes back as 0 and 100 as 9.
    for (signed char level : {(signed char)-5, (signed char)100}) {
        p1.compressionLevel = level;
        RecentRecord ssh = BuildHostRecord(22, 0, 0, "h", "vt100");
        AppendSshPart(&ssh, 0, &p1, &p2, L"", L"", L"");
        RECENT_SESSION s;
        ASSERT_TRUE(ParseRecentRecord(RECENT_TYPE_SSH, ssh, &s));
        EXPECT_EQ(level < 0 ? 0 : 9, s.ssh1Prefs.compressionLevel);
    }
}

} // namespace
