/*
 * Supplies the fixtures that session file tests share. A scratch path reserves a temporary file
 * and moves raw bytes in and out of it, the golden functions build fully set records in memory,
 * and the ExpectSame overloads compare a record read back with the one expected. Each overload for
 * a whole record first hands its common part to the SESSION_COMMON_SETTINGS overload. The
 * comparisons use non-fatal checks, so one run reports every field that differs.
 */
#include "platform/win32.h"
#include <cstring>
#include "gtest_wrap.h"
#include "SessionTestSupport.h"

// Passing 0 as the unique number makes GetTempFileNameW create an empty file as well as choose its
// name. The name is therefore reserved at once, and Read gives "" until something is written.
ScratchPath::ScratchPath()
{
    WCHAR dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    GetTempFileNameW(dir, L"vsf", 0, m_path);
}

ScratchPath::~ScratchPath()
{
    DeleteFileW(m_path);
}

// Replaces the whole content: CREATE_ALWAYS cuts an existing file to zero length, so writing an
// empty string leaves an empty file.
void ScratchPath::Write(const std::string& bytes) const
{
    HANDLE h = CreateFileW(m_path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    // A fatal assertion returns only from this function, so the calling test continues after a
    // failed open.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    if (!bytes.empty())
        WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, NULL);
    CloseHandle(h);
}

// A file that cannot be opened and an empty file both give "", so a caller that must tell them
// apart needs its own check.
static std::string ReadWholeFile(const WCHAR* path)
{
    std::string bytes;
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    char block[4096];
    DWORD got = 0;
    // ReadFile reports success with zero bytes at the end of the file, so the count is what ends
    // the loop there.
    while (ReadFile(h, block, sizeof block, &got, NULL) && got > 0)
        bytes.append(block, got);
    CloseHandle(h);
    return bytes;
}

std::string ScratchPath::Read() const
{
    return ReadWholeFile(m_path);
}

// Golden files are never meant to be empty, so empty content is reported as a failure under the
// file's name. The check is non-fatal and the caller still receives the empty string.
std::string ReadGolden(const char* name)
{
    WCHAR path[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, (std::string(VEXARO_GOLDEN_DIR "/") + name).c_str(), -1,
                        path, MAX_PATH);
    std::string bytes = ReadWholeFile(path);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

// Only a complete CR LF ends a line. "a\r\n\r\nb" gives "a" and "", and the unfinished "b" is
// dropped; a lone CR or LF stays inside its line. JoinCrLfLines restores the input exactly when it
// was empty or ended in CR LF.
std::vector<std::string> SplitCrLfLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = bytes.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(bytes.substr(start, at - start));
    return lines;
}

std::string JoinCrLfLines(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// The records hold non-const char pointers. The result still points to a literal, so it must be
// neither written through nor freed.
static char* Text(const char* literal)
{
    return const_cast<char*>(literal);
}

// The flags are taken by position, in the order of the assignments below. The array reference
// makes a list of more than six a compile error, while a shorter one would be filled up with
// FALSE.
static SESSION_COMMON_SETTINGS Common(BYTE keyMap, const BOOL (&flags)[6],
                                      const char* loginPrompt, const char* userId,
                                      const char* passwordPrompt, const char* password)
{
    SESSION_COMMON_SETTINGS c;
    memset(&c, 0, sizeof c);
    c.keyMap = keyMap;
    c.sendCrLf = flags[0];
    c.addLf = flags[1];
    c.autoWrap = flags[2];
    c.localEcho = flags[3];
    c.virtualScreen = flags[4];
    c.saveSessionData = flags[5];
    c.loginPrompt = Text(loginPrompt);
    c.userId = Text(userId);
    c.passwordPrompt = Text(passwordPrompt);
    c.password = Text(password);
    return c;
}

TELNET_SESSION_SETTINGS GoldenTelnet()
{
    TELNET_SESSION_SETTINGS s;
    memset(&s, 0, sizeof s);
    // The password holds a byte above 127 and a space, so a round trip also covers text that is
    // not plain ASCII.
    s.common = Common(KEYMAP_XTERM, {TRUE, TRUE, TRUE, TRUE, TRUE, TRUE}, "login:", "admin",
                      "Password:", "p\xe9ss w0rd");
    s.host = Text("admin@host.example.org");
    s.port = 2323;
    // The buffer was zeroed above, so the bytes behind the terminating NUL are zero too.
    // ExpectSame relies on that because it compares the full array.
    strcpy(s.terminalType, "xterm-color");
    return s;
}

COM_SESSION_SETTINGS GoldenCom()
{
    COM_SESSION_SETTINGS s;
    memset(&s, 0, sizeof s);
    // These flags are the exact opposite of those in GoldenModem, so the two records together
    // cover both states of each flag.
    s.common = Common(KEYMAP_CUSTOM, {FALSE, TRUE, FALSE, TRUE, TRUE, FALSE}, "User name:",
                      "operator", "Pass:", "x");
    // Setting the fields one by one keeps any padding at the zero from memset, which matters
    // because ExpectSame compares portSettings as raw bytes.
    s.portSettings.port = 3;
    s.portSettings.baudRate = 115200;
    s.portSettings.dataBits = 7;
    s.portSettings.parity = 2;
    s.portSettings.stopBits = 2;
    s.portSettings.flowControl = FLOW_CUSTOM | HWFLOW_DTR | HWFLOW_RTS_HANDSHAKE | HWFLOW_CTS;
    return s;
}

MODEM_SESSION_SETTINGS GoldenModem()
{
    MODEM_SESSION_SETTINGS s;
    memset(&s, 0, sizeof s);
    s.common = Common(KEYMAP_VT100, {TRUE, FALSE, TRUE, FALSE, FALSE, TRUE}, "ogin:", "dialer",
                      "assword:", "m0dem");
    s.phoneNumber = Text("+1 555 0100");
    s.deviceId = 4;
    return s;
}

SSH_SESSION_SETTINGS GoldenSsh()
{
    const BYTE E = SSH_METHOD_LIST_END;
    SSH_SESSION_SETTINGS s;
    memset(&s, 0, sizeof s);
    // Both prompts are NULL here, which the comparison treats as different from an empty text.
    s.common = Common(KEYMAP_XTERM, {TRUE, TRUE, TRUE, TRUE, TRUE, TRUE}, NULL, "root", NULL,
                      "pa55");
    s.host = Text("root@10.0.0.5");
    s.port = 2222;
    strcpy(s.terminalType, "xterm-color");
    s.protocolMode = SSH_PROTO_SSH1;
    s.ssh1Prefs = Ssh1Prefs{{2, 3}, {3, 2, 6}, 6};
    // E fills the unused tail of a list: {2, 1, 0, E, E} holds three methods in order of
    // preference. The tail must be set explicitly, since 0 is itself a method number.
    s.ssh2Prefs = Ssh2Prefs{{2, 1, 0, E, E}, {2, 0, E}, {1, 0},
                            {3, 0, 1, E, E, E, E, E, E}, {5, 0, E, E, E, E, E}, {1, 0}};
    s.ssh1KeyFile = Text("identity");
    s.ssh2PublicKeyFile = Text("id_rsa.pub");
    s.ssh2HostKeyFile = Text("host_key");
    return s;
}

// NULL matches only NULL, so a reader that turns an absent text into "" fails. A missing text gets
// its own message that shows what was wanted.
void ExpectSameText(const char* got, const char* want, const char* field)
{
    if (!want)
        EXPECT_EQ(got, nullptr) << field;
    else if (!got)
        ADD_FAILURE() << field << " is NULL, want \"" << want << "\"";
    else
        EXPECT_STREQ(got, want) << field;
}

void ExpectSame(const SESSION_COMMON_SETTINGS& got, const SESSION_COMMON_SETTINGS& want)
{
    EXPECT_EQ(got.keyMap, want.keyMap);
    EXPECT_EQ(got.sendCrLf, want.sendCrLf);
    EXPECT_EQ(got.addLf, want.addLf);
    EXPECT_EQ(got.autoWrap, want.autoWrap);
    EXPECT_EQ(got.localEcho, want.localEcho);
    EXPECT_EQ(got.virtualScreen, want.virtualScreen);
    EXPECT_EQ(got.saveSessionData, want.saveSessionData);
    ExpectSameText(got.loginPrompt, want.loginPrompt, "loginPrompt");
    ExpectSameText(got.userId, want.userId, "userId");
    ExpectSameText(got.passwordPrompt, want.passwordPrompt, "passwordPrompt");
    ExpectSameText(got.password, want.password, "password");
}

void ExpectSame(const TELNET_SESSION_SETTINGS& got, const TELNET_SESSION_SETTINGS& want)
{
    ExpectSame(got.common, want.common);
    ExpectSameText(got.host, want.host, "host");
    EXPECT_EQ(got.port, want.port);
    // Compares past the NUL as well, so a reader that leaves stale bytes behind a short terminal
    // type fails even though the strings are equal.
    EXPECT_EQ(memcmp(got.terminalType, want.terminalType, TERMINAL_TYPE_SIZE), 0);
}

void ExpectSame(const COM_SESSION_SETTINGS& got, const COM_SESSION_SETTINGS& want)
{
    ExpectSame(got.common, want.common);
    EXPECT_EQ(memcmp(&got.portSettings, &want.portSettings, sizeof got.portSettings), 0);
}

void ExpectSame(const MODEM_SESSION_SETTINGS& got, const MODEM_SESSION_SETTINGS& want)
{
    ExpectSame(got.common, want.common);
    ExpectSameText(got.phoneNumber, want.phoneNumber, "phoneNumber");
    EXPECT_EQ(got.deviceId, want.deviceId);
}

void ExpectSame(const SSH_SESSION_SETTINGS& got, const SSH_SESSION_SETTINGS& want)
{
    ExpectSame(got.common, want.common);
    ExpectSameText(got.host, want.host, "host");
    EXPECT_EQ(got.port, want.port);
    EXPECT_EQ(memcmp(got.terminalType, want.terminalType, TERMINAL_TYPE_SIZE), 0);
    EXPECT_EQ(got.protocolMode, want.protocolMode);
    // Raw comparison covers the complete method lists, including the end markers in their unused
    // tails.
    EXPECT_EQ(memcmp(&got.ssh1Prefs, &want.ssh1Prefs, sizeof got.ssh1Prefs), 0);
    EXPECT_EQ(memcmp(&got.ssh2Prefs, &want.ssh2Prefs, sizeof got.ssh2Prefs), 0);
    ExpectSameText(got.ssh1KeyFile, want.ssh1KeyFile, "ssh1KeyFile");
    ExpectSameText(got.ssh2PublicKeyFile, want.ssh2PublicKeyFile, "ssh2PublicKeyFile");
    ExpectSameText(got.ssh2HostKeyFile, want.ssh2HostKeyFile, "ssh2HostKeyFile");
}
