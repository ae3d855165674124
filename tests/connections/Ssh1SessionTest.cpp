// Protocol 1 sessions against our own server (no packaged server speaks
// it): key exchange, ciphers, password login, the shell, and every bad
// input the server can be told to send.
#include "platform/win32.h"
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "SshHostTools.h"
#include "SshPeerKeyRoot.h"
#include "SshPeerOwner.h"
#include "SshPeerServers.h"
#include "Ssh1PeerFixture.h"
#include "ui_test.h"

namespace {

// The name is repeated as plain text in the no_auth_users option and in the expected password
// prompt below, so a change here has to be made there too.
const char kUser[] = "pilot";
const char kPassword[] = "Ssh1-Secret-77";

// An empty prefs list leaves the default order in force. In serverMask, bit n stands for cipher
// number n, so (1 << 3) | (1 << 6) = 72 offers ciphers 3 and 6. The name in chosen is checked
// against the information text and, turned into its number, against the server's record.
struct CipherChoice {
    const char* name;
    std::vector<int> prefs;     // cipher numbers, in order
    int serverMask;
    const char* chosen;
};

// The default order is blowfish, 3des, des.
const CipherChoice kCipherChoices[] = {
    { "defaults_against_3des_blowfish", {}, (1 << 3) | (1 << 6), "blowfish" },
    { "defaults_against_3des_only", {}, 1 << 3, "3des" },
    { "des_when_preferred", { 2, 3 }, (1 << 2) | (1 << 3), "des" },
    { "3des_first", { 3, 6 }, (1 << 3) | (1 << 6), "3des" },
};

class Ssh1Ciphers : public Ssh1PeerTest, public testing::WithParamInterface<CipherChoice> {};

// Checks the choice from both ends: the client's information text names the cipher, and the
// server's record holds the number it received with the session key.
TEST_P(Ssh1Ciphers, PasswordLoginEchoesAndExits)
{
    const CipherChoice& c = GetParam();
    ASSERT_TRUE(StartServer("\"ciphers\": " + std::to_string(c.serverMask)));
    // The last argument is the compression level; 0 is why the text below must end in "0
    // (disabled)".
    Ssh1Prefs prefs = Prefs(c.prefs, {}, 0);
    ASSERT_TRUE(Login(kPassword, &prefs)) << m_owner->Trace();
    CAnsiBuffer info = {};
    m_owner->m_pConnection->GetInfoText(&info);
    // A std::string must not be built from a null pointer, so a missing text is turned into an
    // empty one and fails the comparison instead of crashing the test.
    EXPECT_EQ(std::string(info.text ? info.text : ""),
              "> Protocol :\nSSH1 (SSH-1.5-Ssh1Peer)\n> Cipher :\n" + std::string(c.chosen) +
                  "\n> Compression Level :\n0 (disabled)");
    WipeText(&info);
    EXPECT_TRUE(EchoAndExit()) << m_owner->Trace();
    // The server notes the confirmation once it has read it.
    PumpUntil([&] {
        // The result of this wait is not looked at. If it times out, the check for the same word
        // further down fails and prints the record.
        return PeerRecord(m_server).find("\"exit_confirmation\"") != std::string::npos;
    }, 5000);
    std::string record = PeerRecord(m_server);
    // Field hands back a value as the JSON record writes it: strings keep their quotes and
    // escapes, numbers have none. The expected values are spelled the same way.
    EXPECT_EQ(Field(record, "client_line", "text"), "\"SSH-1.5-BrimelSSH_1.0\\n\"");
    EXPECT_EQ(Field(record, "session_key", "cipher"),
              std::to_string(Ssh1MethodNumberFromName(SSH1_METHOD_CIPHER, c.chosen)));
    // The sealed key's count is the buffer's: the larger modulus in bits.
    EXPECT_EQ(Field(record, "session_key", "bits"), "1024");
    EXPECT_EQ(Field(record, "session_key", "flags"), "0");
    EXPECT_EQ(Field(record, "pty", "term"), "\"vt100\"");
    EXPECT_EQ(Field(record, "pty", "rows"), "24");
    EXPECT_EQ(Field(record, "pty", "columns"), "80");
    // 480 is 80 columns of 6 pixels; the window-size test further down uses the same cell width,
    // 132 * 6 = 792.
    EXPECT_EQ(Field(record, "pty", "width"), "480");
    EXPECT_EQ(Field(record, "pty", "modes"), "\"00\"");
    EXPECT_NE(record.find("\"exit_confirmation\""), std::string::npos) << record;
    EXPECT_EQ(m_owner->Count(SSHEV_SESSION_STARTED), 1);
    EXPECT_EQ(m_owner->Texts(SSHEV_ERROR), "");
    // Comes after the echo and the exit, so that it covers what the whole session reported.
    ExpectNotShown(kPassword);
}

INSTANTIATE_TEST_SUITE_P(Choice, Ssh1Ciphers, testing::ValuesIn(kCipherChoices),
                         [](const testing::TestParamInfo<CipherChoice>& info) {
                             // The row's name becomes part of the test's name, for which
                             // googletest takes only letters, digits and underscores, without
                             // duplicates.
                             return std::string(info.param.name);
                         });

// With no cipher in common the client has to stop by itself, with a line for the user, before it
// sends a session key.
TEST_F(Ssh1PeerTest, NoCommonCipherIsAnErrorNotAGuess)
{
    // 4 is 1 << 2, so the server offers cipher 2 alone, while the client's list below holds 6 and
    // 3.
    ASSERT_TRUE(StartServer("\"ciphers\": 4"));
    Ssh1Prefs prefs = Prefs({ 6, 3 }, {}, 0);
    EXPECT_FALSE(Login(kPassword, &prefs));
    EXPECT_EQ(m_owner->Texts(SSHEV_ERROR),
              "The server supports none of the preferred ciphers.\n");
    EXPECT_EQ(m_owner->Count(SSHEV_SESSION_DENIED), 1);
    // No session_key entry in the record means that the client gave up before sending a key under
    // a cipher the server had not offered.
    EXPECT_EQ(PeerRecord(m_server).find("\"session_key\""), std::string::npos);
}

// The prompt follows the stored password; answers are never shown.
TEST_F(Ssh1PeerTest, PasswordPromptsUpToThreeAttempts)
{
    struct {
        const char* name;
        // The right password at the end of a failing case is bait: in "three_wrong" a fourth
        // prompt would be answered with it and the login would succeed, so the case also proves
        // that the prompting stops after three.
        std::vector<SshPeerAnswer> answers;
        bool in;
        int prompts;
    } cases[] = {
        { "second_answer", { { "wrong", false }, { kPassword, false } }, true, 2 },
        { "three_wrong", { { "a", false }, { "b", false }, { "c", false }, { kPassword, false } },
          false, 3 },
        { "cancel", { { "", true }, { kPassword, false } }, false, 1 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(StartServer(""));
        m_owner->m_answers = c.answers;
        // Method 3 is password login; with it alone in the list, no other method can add log lines
        // or let the user in.
        Ssh1Prefs prefs = Prefs({}, { 3 }, 0);
        // The stored password is empty, so the first attempt is already a prompt and all three
        // attempts show up in the prompt count.
        EXPECT_EQ(Login("", &prefs), c.in) << m_owner->Trace();
        EXPECT_EQ(m_owner->Count(SSHEV_PROMPT), c.prompts);
        std::string prompts;
        for (int i = 0; i < c.prompts; i++)
            prompts += "Enter login password for 'pilot@127.0.0.1'.\n";
        EXPECT_EQ(m_owner->Texts(SSHEV_PROMPT), prompts);
        for (const SshPeerEvent& event : m_owner->m_events) {
            if (event.code == SSHEV_PROMPT) {
                EXPECT_EQ(event.flags, SSH_PROMPT_MASKED);
            }
        }
        // The whole log is compared: one "Trying" line and one result, however many prompts lay
        // between them.
        EXPECT_EQ(m_owner->Texts(SSHEV_LOG),
                  std::string("Trying 'password' user auth. method...\n'password' user auth. "
                              "method ") +
                      (c.in ? "accepted!\n" : "failed!\n"));
        ExpectNotShown(kPassword);
        // The counts and texts above are exact, so the next case needs an owner that holds none of
        // this case's events.
        Restart();
    }
}

// A stored password is given on purpose: the method must be skipped because the server does not
// offer it, not because there is nothing to send.
TEST_F(Ssh1PeerTest, MethodsTheServerLacksAreNotTried)
{
    // The server offers RSA only: no password prompt, the key search
    // finds nothing.
    ASSERT_TRUE(StartServer("\"auths\": 4"));
    // NULL preferences leave the method order to the client's defaults, which get as far as the
    // key search here.
    EXPECT_FALSE(Login(kPassword, NULL));
    EXPECT_EQ(m_owner->Count(SSHEV_PROMPT), 0);
    EXPECT_EQ(m_owner->Texts(SSHEV_LOG).find("'password'"), std::string::npos);
    EXPECT_EQ(m_owner->Texts(SSHEV_ERROR),
              "Cannot find any key file for SSH1 'publickey' user auth.\n");
    EXPECT_EQ(m_owner->Count(SSHEV_SESSION_DENIED), 1);
}

TEST_F(Ssh1PeerTest, UserWithoutAuthenticationTriesNoMethod)
{
    // The server lets this user in on the name alone, so an empty log shows that the client went
    // on without starting a method.
    ASSERT_TRUE(StartServer("\"no_auth_users\": [\"pilot\"]"));
    ASSERT_TRUE(Login("", NULL)) << m_owner->Trace();
    EXPECT_EQ(m_owner->Texts(SSHEV_LOG), "");
    EXPECT_EQ(m_owner->Count(SSHEV_PROMPT), 0);
    EXPECT_TRUE(EchoAndExit());
}

// Keys under 512 bits ask first; keys that cannot nest the session key
// end the exchange.
TEST_F(Ssh1PeerTest, ServerKeySizes)
{
    // A box of "" means that no question may appear, otherwise it is the start of the question's
    // text. The answers are chosen against the expected result: "768_asks_nothing" would fail on
    // its IDNO if a box came, and the IDYES of "too_close" must not rescue the exchange. Against
    // the host key of 1024 bits, a server key of 1000 is just 24 bits smaller, one of 768 is 256
    // bits smaller. Protocol 1 encrypts the session key with both keys in turn, so the larger one
    // needs room for the result of the smaller.
    struct {
        const char* name;
        int serverBits;
        int answer;
        bool in;
        const char* box;
        const char* error;
    } cases[] = {
        { "768_asks_nothing", 768, IDNO, true, "", "" },
        { "384_asks_yes", 384, IDYES, true,
          "> Host Key Size: 1024 bits\n> Server Key Size: 384 bits\n", "" },
        { "384_asks_no", 384, IDNO, false,
          "> Host Key Size: 1024 bits\n> Server Key Size: 384 bits\n", "" },
        { "too_close", 1000, IDYES, false, "",
          "The server's host and server keys cannot carry the session key.\n" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(StartServer("\"server_bits\": " + std::to_string(c.serverBits)));
        // The host key is stored beforehand because m_nBoxAnswer would also answer the new-host
        // question: an IDNO would end the login there, and an extra box would spoil the text
        // compared below.
        ASSERT_TRUE(TrustHostKey());
        m_owner->m_nBoxAnswer = c.answer;
        EXPECT_EQ(Login(kPassword, NULL), c.in) << m_owner->Trace();
        std::string boxes = m_owner->Texts(SSHEV_MESSAGE_BOX);
        EXPECT_EQ(boxes.substr(0, strlen(c.box)), c.box);
        // With an empty box the comparison above compares "" with "" and passes for whatever text
        // was shown, so the absence of a box needs a check of its own.
        if (!c.box[0]) {
            EXPECT_EQ(boxes, "");
        }
        EXPECT_EQ(m_owner->Texts(SSHEV_ERROR), c.error);
        // When the user says No there is no error line. The reason goes to the server, which
        // writes it into its record in its own time, hence the polling.
        if (!c.in && !c.error[0]) {
            EXPECT_TRUE(PumpUntil([&] {
                return PeerRecord(m_server).find("Too small server/host key (Host Key Size: "
                                                 "1024 bits, Server Key Size: 384 bits).") !=
                       std::string::npos;
            }, 5000)) << PeerRecord(m_server);
        }
        Restart();
    }
}

// The options text is pasted into the server's JSON settings, and error is the complete error
// output, not a part of it. The length rows sit around the accepted range: a protocol 1 length
// counts the type byte and four check bytes, so 4 is one too few, and 262145 is 256 * 1024 + 1.
// The value with all bits set has to be printed as 4294967295, which a signed 32-bit number would
// show as -1.
struct BadInput {
    const char* name;
    const char* options;
    const char* error;
};

// Each is sent as the first packet of the shell (close_kex instead of
// the key exchange's answer).
const BadInput kBadInputs[] = {
    { "length_0", "\"fault\": \"length:0\"", "Bad packet length 0.\n" },
    { "length_4", "\"fault\": \"length:4\"", "Bad packet length 4.\n" },
    { "length_262145", "\"fault\": \"length:262145\"", "Bad packet length 262145.\n" },
    { "length_all_bits", "\"fault\": \"length:4294967295\"", "Bad packet length 4294967295.\n" },
    { "bad_crc", "\"fault\": \"crc\"", "Corrupted check bytes on input.\n" },
    { "cut_packet", "\"fault\": \"cut\"", "The server closed the connection.\n" },
    { "close_in_exchange", "\"fault\": \"close_kex\"", "The server closed the connection.\n" },
    { "bomb", "\"fault\": \"bomb\"", "Bad compressed data on input.\n" },
    { "empty_body", "\"fault\": \"empty_body\"", "Bad compressed data on input.\n" },
};

class Ssh1BadInput : public Ssh1PeerTest, public testing::WithParamInterface<BadInput> {};

TEST_P(Ssh1BadInput, EndsWithItsLine)
{
    const BadInput& c = GetParam();
    ASSERT_TRUE(StartServer(c.options));
    // Level 6 asks for compression, without which "bomb" and "empty_body" could not end in the
    // line about bad compressed data.
    Ssh1Prefs prefs = Prefs({}, {}, 6);
    // Uses Start and not Login because what counts is how the session ends; with close_kex it ends
    // during the key exchange, long before a shell.
    ASSERT_TRUE(m_owner->Start(m_server.port, kUser, kPassword, SSH_PROTO_SSH1, NULL, &prefs));
    // Once the worker has ended no more error lines can follow, so the comparison below sees the
    // full text.
    ASSERT_TRUE(m_owner->WaitFor(SSHEV_WORKER_ENDED, 30000)) << m_owner->Trace();
    EXPECT_EQ(m_owner->Texts(SSHEV_ERROR), c.error) << m_owner->Trace();
    // A packet is refused before a byte of its body is kept: the terminal
    // got nothing of it.
    EXPECT_EQ(m_owner->Data().find("Welcome"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Faults, Ssh1BadInput, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<BadInput>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Ssh1PeerTest, ShellTraffic)
{
    // Ignore and debug messages before every reply are passed over; the
    // window size goes rows first; the server's disconnect reason reaches
    // the terminal.
    ASSERT_TRUE(StartServer("\"ignore\": true, \"disconnect\": \"bye from the peer\""));
    ASSERT_TRUE(Login(kPassword, NULL)) << m_owner->Trace();
    // The shell's prompt shows that the session takes input before the window size is changed.
    EXPECT_TRUE(m_owner->WaitForData("$ "));
    // The call is made on the window's thread, as the user interface would make it. The arguments
    // are columns, rows, width and height: 132 columns of 6 pixels give 792, 50 rows of 10 give
    // 500.
    ASSERT_TRUE(m_owner->CallOnWindowThread(
        [&] { m_owner->m_pConnection->SetWindowSize(132, 50, 792, 500); }));
    // Sent after the size change on the same ordered stream, so the server has read the new size
    // by the time it answers this line. The size can therefore be read from the record without
    // polling.
    m_owner->SendText("oops\r");
    // The text from standard error and the disconnect reason are expected directly behind one
    // another, with nothing added between them.
    EXPECT_TRUE(m_owner->WaitForData("oops on stderr\r\nbye from the peer"));
    EXPECT_TRUE(m_owner->WaitFor(SSHEV_WORKER_ENDED));
    std::string record = PeerRecord(m_server);
    // Rows and columns differ, so a swap between the order of the call (columns first) and that of
    // the packet (rows first) would show here.
    EXPECT_EQ(Field(record, "window_size", "rows"), "50");
    EXPECT_EQ(Field(record, "window_size", "columns"), "132");
    EXPECT_EQ(Field(record, "window_size", "width"), "792");
    EXPECT_EQ(Field(record, "window_size", "height"), "500");
    // A disconnect with a reason from the server belongs to the terminal text and must not be
    // reported as an error as well.
    EXPECT_EQ(m_owner->Texts(SSHEV_ERROR), "");
}

TEST_F(Ssh1PeerTest, UserDisconnectEndsTheRead)
{
    ASSERT_TRUE(StartServer(""));
    ASSERT_TRUE(Login(kPassword, NULL));
    // After the prompt the server has nothing more to send, so the worker is left waiting in its
    // read when Finish is called.
    EXPECT_TRUE(m_owner->WaitForData("$ "));
    DWORD start = GetTickCount();
    m_owner->Finish();
    // The unsigned difference stays right when the tick counter wraps to zero. The limit is in
    // milliseconds and shows that Finish does not sit out a long read timeout.
    EXPECT_LT(GetTickCount() - start, 3000u);
    EXPECT_TRUE(PumpUntil([&] {
        return PeerRecord(m_server).find("\"client_disconnect\"") != std::string::npos;
    }, 5000)) << PeerRecord(m_server);
}

// The password is right and accepted; the failure comes after it. The session must still count as
// denied, since no shell is reached.
TEST_F(Ssh1PeerTest, PseudoTerminalRefused)
{
    ASSERT_TRUE(StartServer("\"pty\": false"));
    EXPECT_FALSE(Login(kPassword, NULL));
    EXPECT_EQ(m_owner->Texts(SSHEV_ERROR), "Terminal assignment request denied.\n");
    EXPECT_EQ(m_owner->Count(SSHEV_SESSION_DENIED), 1);
}

// The automatic mode takes protocol 1 only from a 1.x server below 1.99;
// the SSH1 mode takes 1.99 too.
TEST_F(Ssh1PeerTest, ProtocolChoiceByServerLine)
{
    // The flag ssh1 tells whether a protocol 1 session must come about. The 1.99 line appears with
    // both modes, since there the mode alone decides.
    struct {
        const char* line;
        BYTE mode;
        bool ssh1;
    } cases[] = {
        { "SSH-1.5-Ssh1Peer", SSH_PROTO_AUTO, true },
        { "SSH-1.99-Ssh1Peer", SSH_PROTO_SSH1, true },
        { "SSH-1.99-Ssh1Peer", SSH_PROTO_AUTO, false },
        { "SSH-2.0-Ssh1Peer", SSH_PROTO_SSH1, false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " " + std::to_string(c.mode));
        ASSERT_TRUE(StartServer(std::string("\"line\": \"") + c.line + "\""));
        ASSERT_TRUE(m_owner->Start(m_server.port, kUser, kPassword, c.mode, NULL, NULL));
        if (c.ssh1) {
            EXPECT_TRUE(m_owner->WaitFor(SSHEV_SHELL_READY)) << m_owner->Trace();
            EXPECT_TRUE(EchoAndExit());
        } else {
            // Protocol 2 is tried, or refused, against a protocol 1 server.
            PumpUntil([&] {
                // Either outcome ends the wait: the worker has stopped because the line was
                // refused, or the server has noted the line that the client sent.
                return m_owner->m_bEnded ||
                       !Field(PeerRecord(m_server), "client_line", "text").empty();
            }, 10000);
            // In the automatic mode the client answers 1.99 with its protocol 2 line. In the SSH1
            // mode it refuses a 2.0 server before sending anything, so the record has no such
            // entry and Field gives an empty string.
            EXPECT_EQ(Field(PeerRecord(m_server), "client_line", "text"),
                      c.mode == SSH_PROTO_AUTO ? "\"SSH-2.0-BrimelSSH_1.0\\n\"" : "");
            // In the automatic case the client may still be waiting for a protocol 2 exchange that
            // this server does not speak, so the session is ended from our side.
            m_owner->Finish();
            EXPECT_EQ(m_owner->Count(SSHEV_SHELL_READY), 0);
        }
        Restart();
    }
}

}  // namespace

namespace {

// The number of answers is also the number of prompts expected, so a key without a pass phrase has
// an empty list. The file name serves as the key pattern, and it must be one that InstallKey can
// supply.
struct KeyLogin {
    const char* name;
    const char* file;
    std::vector<SshPeerAnswer> answers;     // pass-phrase prompts
    bool in;
    const char* box;                        // start of the box text, "" for none
};

// The three "locked" rows use the same file and differ in the answer: the right phrase logs in, a
// wrong one brings a box, a cancelled prompt ends quietly with no box.
const KeyLogin kKeyLogins[] = {
    { "ssh_keygen1_plain", "plain", {}, true, "" },
    { "ssh_keygen1_pass_phrase", "locked", { { "pass phrase 1", false } }, true, "" },
    { "puttygen_plain", "putty", {}, true, "" },
    { "puttygen_pass_phrase", "putty_locked", { { "putty pass", false } }, true, "" },
    { "last_number_ends_the_file", "nopad", {}, true, "" },
    { "wrong_pass_phrase", "locked", { { "not it", false } }, false,
      "Decrypted RSA/SSH1 private key file is corrupted or in unrecognizable format. Please "
      "check your passphrase for the key file.\n\nlocked (locked key)\n\n" },
    { "cancelled_pass_phrase", "locked", { { "", true } }, false, "" },
};

class Ssh1KeyLogins : public Ssh1PeerTest, public testing::WithParamInterface<KeyLogin> {};

// The server accepts keys alone and is given the public halves in all.pub, so a login can come
// only from the private key file that was installed.
TEST_P(Ssh1KeyLogins, RsaAuthenticationWithKeyFiles)
{
    const KeyLogin& c = GetParam();
    // The folder's name goes into the server's options below; without the key files there is
    // nothing to test.
    ASSERT_FALSE(Ssh1KeyFiles().empty());
    ASSERT_TRUE(StartServer("\"auths\": 4, \"pub_keys\": \"" + Ssh1KeyFiles() + "/all.pub\""));
    ASSERT_TRUE(TrustHostKey());
    ASSERT_TRUE(InstallKey(c.file));
    // Widens the name char by char, which is right for plain ASCII names such as these.
    m_owner->m_ssh1KeyPattern = std::u16string(c.file, c.file + strlen(c.file));
    m_owner->m_answers = c.answers;
    Ssh1Prefs prefs = Prefs({}, { 2 }, 0);
    EXPECT_EQ(Login("", &prefs), c.in) << m_owner->Trace();
    // One prompt per answer: a wrong pass phrase is not asked for a second time.
    EXPECT_EQ(m_owner->Count(SSHEV_PROMPT), (int)c.answers.size());
    if (!c.answers.empty()) {
        EXPECT_NE(m_owner->Texts(SSHEV_PROMPT).find(
                      "Please enter the password for the following private key file.\r\n\r\n> " +
                      std::string(c.file) + " ("),
                  std::string::npos);
    }
    // Each box text as the owner records it, with a line end behind.
    EXPECT_EQ(m_owner->Texts(SSHEV_MESSAGE_BOX), c.box);
    if (c.in) {
        EXPECT_NE(m_owner->Texts(SSHEV_LOG).find("Server allowed '" + std::string(c.file) +
                                                 "' for SSH1 'publickey' user auth."),
                  std::string::npos);
        EXPECT_TRUE(EchoAndExit());
    } else {
        EXPECT_EQ(m_owner->Count(SSHEV_SESSION_DENIED), 1);
    }
    for (const SshPeerAnswer& answer : c.answers) {
        // An empty string is contained in any text, so the cancelled answer cannot be searched
        // for.
        if (!answer.text.empty())
            ExpectNotShown(answer.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Ssh1KeyLogins, testing::ValuesIn(kKeyLogins),
                         [](const testing::TestParamInfo<KeyLogin>& info) {
                             return std::string(info.param.name);
                         });

// A challenge number below 2^248 arrives as 31 bytes; the response hashes
// it as 32. A key the server does not know is rejected and the next file
// is tried.
TEST_F(Ssh1PeerTest, RsaChallengeShortNumberAndUnknownKey)
{
    ASSERT_FALSE(Ssh1KeyFiles().empty());
    ASSERT_TRUE(StartServer("\"auths\": 4, \"challenge\": \"leading_zero\", \"pub_keys\": \"" +
                            Ssh1KeyFiles() + "/plain.pub\""));
    ASSERT_TRUE(TrustHostKey());
    ASSERT_TRUE(InstallKey("plain"));
    ASSERT_TRUE(InstallKey("putty"));
    // The pattern matches both installed files, but the server was given plain.pub alone, so the
    // login can succeed only through "plain".
    m_owner->m_ssh1KeyPattern = u"*";
    Ssh1Prefs prefs = Prefs({}, { 2 }, 0);
    ASSERT_TRUE(Login("", &prefs)) << m_owner->Trace();
    std::string record = PeerRecord(m_server);
    // A 32-byte number whose top byte is zero needs 31 bytes on the wire. The response is a hash
    // over 32 bytes, so without the zero put back in front the server would compute another hash
    // and "ok" would be false.
    EXPECT_EQ(Field(record, "auth_rsa_response", "challenge_bytes"), "31") << record;
    EXPECT_EQ(Field(record, "auth_rsa_response", "ok"), "true");
    EXPECT_TRUE(EchoAndExit());
}

TEST_F(Ssh1PeerTest, KeyPatternMustBeANameOfTheKeyFolder)
{
    ASSERT_TRUE(StartServer("\"auths\": 4"));
    ASSERT_TRUE(TrustHostKey());
    // The key is installed, so the refusal comes from the path in the pattern and not from a
    // missing file.
    ASSERT_TRUE(InstallKey("plain"));
    m_owner->m_ssh1KeyPattern = u"..\\ssh_keys\\plain";
    Ssh1Prefs prefs = Prefs({}, { 2 }, 0);
    EXPECT_FALSE(Login("", &prefs));
    EXPECT_EQ(m_owner->Texts(SSHEV_ERROR), "The key-file name '..\\ssh_keys\\plain' is not a file "
                                           "name of the key folder.\n");
}

}  // namespace

namespace {

// One stream per direction from the server's answer on; the information
// text names the level.
TEST_F(Ssh1PeerTest, CompressionLevels)
{
    // In "refused" the level is still 6, because the client asks for it and the server says no;
    // the text shown must then be that of an uncompressed session.
    struct {
        const char* name;
        const char* options;
        int level;
        const char* shown;
        const char* log;
    } cases[] = {
        { "level_6", "", 6, "6", "" },
        { "level_9", "", 9, "9", "" },
        { "refused", "\"compression\": false", 6, "0 (disabled)",
          "Packet compression is disabled by the server.\n" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 8 is 1 << 3, which leaves cipher 3 alone on offer. The separating comma is added just
        // for a non-empty option, since JSON allows none at the end.
        ASSERT_TRUE(StartServer(std::string("\"ciphers\": 8, \"output_bytes\": 200000") +
                                (c.options[0] ? ", " : "") + c.options));
        ASSERT_TRUE(TrustHostKey());
        Ssh1Prefs prefs = Prefs({ 3 }, {}, c.level);
        ASSERT_TRUE(Login(kPassword, &prefs)) << m_owner->Trace();
        CAnsiBuffer info = {};
        m_owner->m_pConnection->GetInfoText(&info);
        // Copied first, because WipeText on the next line clears the buffer.
        std::string text = info.text ? info.text : "";
        WipeText(&info);
        EXPECT_EQ(text.substr(text.find("> Cipher")),
                  std::string("> Cipher :\n3des\n> Compression Level :\n") + c.shown);
        // Compression is requested after the login, so the line about its refusal stands behind
        // the lines of the password method.
        EXPECT_EQ(m_owner->Texts(SSHEV_LOG), "Trying 'password' user auth. method...\n'password' "
                                             "user auth. method accepted!\n" + std::string(c.log));
        // A large output runs through the one stream, many packets long.
        m_owner->SendText("flood\r");
        // This line comes behind the flood, so it can be read only if the decompressor kept its
        // state across all packets before it.
        EXPECT_TRUE(m_owner->WaitForData("flood done\r\n"));
        EXPECT_TRUE(EchoAndExit());
        // The record holds the level that was asked for, also in the case where the server refused
        // it.
        EXPECT_EQ(Field(PeerRecord(m_server), "compression", "level"),
                  std::to_string(c.level));
        EXPECT_EQ(m_owner->Texts(SSHEV_ERROR), "");
        Restart();
    }
}

// The host key: a new one is asked about (preset No), a Yes stores it and
// the next login asks nothing, a changed one warns and ends.
TEST_F(Ssh1PeerTest, HostKeyQuestionStoreAndChange)
{
    ASSERT_TRUE(StartServer(""));
    std::string line;
    ASSERT_TRUE(TrustHostKey(&line));
    // TrustHostKey was called to learn the expected line. The stored file is removed again, so
    // that the host counts as new.
    RemoveHostTree(m_keyFolder + "/known_hosts");

    // No: nothing stored.
    m_owner->m_nBoxAnswer = IDNO;
    EXPECT_FALSE(Login(kPassword, NULL));
    EXPECT_EQ(KnownHosts(), "");
    EXPECT_EQ(m_owner->Texts(SSHEV_ERROR), "Host key verification failed.\n");
    std::string question = m_owner->Texts(SSHEV_MESSAGE_BOX);
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(question.rfind("The authenticity of host '127.0.0.1' can't be established. The "
                             "fingerprint for the ssh-rsa1 key sent by the remote ", 0),
              0u) << question;
    // An unanswered box is a No as well.
    m_owner.reset(new CSshPeerOwner);
    // With the boxes left unhandled no button is reported at all; the client must not take that
    // for consent.
    m_owner->m_bHandleBoxes = false;
    EXPECT_FALSE(Login(kPassword, NULL));
    EXPECT_EQ(KnownHosts(), "");

    // Yes: stored as address, bits, exponent and modulus.
    m_owner.reset(new CSshPeerOwner);
    m_owner->m_nBoxAnswer = IDYES;
    ASSERT_TRUE(Login(kPassword, NULL)) << m_owner->Trace();
    EXPECT_TRUE(EchoAndExit());
    EXPECT_EQ(KnownHosts(), line);
    // The 21 characters are the address with its space (10), "1024 " (5) and "65537 " (6); the
    // modulus follows them.
    EXPECT_EQ(line.substr(0, 21), "127.0.0.1 1024 65537 ");

    m_owner.reset(new CSshPeerOwner);
    // Were the question asked again, this No would end the login.
    m_owner->m_nBoxAnswer = IDNO;
    ASSERT_TRUE(Login(kPassword, NULL));
    EXPECT_EQ(m_owner->Count(SSHEV_MESSAGE_BOX), 0);
    EXPECT_TRUE(EchoAndExit());

    // Another host key at the same address.
    m_owner.reset(new CSshPeerOwner);
    // Only the server is exchanged; the key folder with the stored line stays. That line holds the
    // address without a port, so it applies to the next server too.
    StopSshPeer(&m_server);
    std::string other = MakeHostTempDir("vexaro-ssh1-other");
    ASSERT_TRUE(StartServer("\"host_key\": \"" + other + "/host_key.json\""));
    // Even a Yes must not let a changed key through.
    m_owner->m_nBoxAnswer = IDYES;
    EXPECT_FALSE(Login(kPassword, NULL));
    EXPECT_EQ(m_owner->Texts(SSHEV_ERROR), "Host key verification failed.\n");
    EXPECT_EQ(m_owner->Texts(SSHEV_WARNING_BOX).substr(0, 48),
              "WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!");
    EXPECT_NE(m_owner->Texts(SSHEV_WARNING_BOX).find("the ssh-rsa1 host key has just been"),
              std::string::npos);
    // The old line is still there unchanged, so the new key has neither replaced it nor been
    // added.
    EXPECT_EQ(KnownHosts(), line);
    RemoveHostTree(other);
}

TEST_F(Ssh1PeerTest, HostKeyWithoutAnAddressIsRefused)
{
    ASSERT_TRUE(StartServer(""));
    // Without an address there is nothing to look the key up by or to store it under, so the login
    // ends with no question asked.
    m_owner->m_bNoAddress = true;
    EXPECT_FALSE(Login(kPassword, NULL));
    EXPECT_EQ(m_owner->Count(SSHEV_MESSAGE_BOX), 0);
    EXPECT_EQ(m_owner->Texts(SSHEV_ERROR), "Host key verification failed.\n");
    EXPECT_EQ(KnownHosts(), "");
}

}  // namespace

namespace {

// A fault inside the run ends that session as denied, not the program; the
// next session runs.
TEST_F(Ssh1PeerTest, FaultInsideTheRunEndsOnlyTheSession)
{
    ASSERT_TRUE(StartServer(""));
    ASSERT_TRUE(TrustHostKey());
    // The trigger must be a text that does not occur during the login, or the fault would come
    // before the session is up.
    m_owner->m_pszFaultTrigger = "crash-now";
    ASSERT_TRUE(Login(kPassword, NULL));
    m_owner->SendText("echo crash-now\r");
    ASSERT_TRUE(m_owner->WaitFor(SSHEV_WORKER_ENDED, 10000))
        << m_owner->Trace() << m_owner->Data() << PeerRecord(m_server);
    EXPECT_EQ(m_owner->Count(SSHEV_SESSION_DENIED), 1);
    // A new owner in the same process against the same running server: both must have outlived the
    // fault.
    m_owner.reset(new CSshPeerOwner);
    ASSERT_TRUE(Login(kPassword, NULL));
    EXPECT_TRUE(EchoAndExit());
}

}  // namespace

namespace {

// A challenge that opens to no PKCS#1 block is still answered, so that the
// exchange stays in step; the server refuses the answer.
TEST_F(Ssh1PeerTest, ChallengeThatDoesNotOpenIsRefusedInStep)
{
    ASSERT_FALSE(Ssh1KeyFiles().empty());
    ASSERT_TRUE(StartServer("\"auths\": 4, \"challenge\": \"garbage\", \"pub_keys\": \"" +
                            Ssh1KeyFiles() + "/plain.pub\""));
    ASSERT_TRUE(TrustHostKey());
    ASSERT_TRUE(InstallKey("plain"));
    m_owner->m_ssh1KeyPattern = u"plain";
    Ssh1Prefs prefs = Prefs({}, { 2 }, 0);
    EXPECT_FALSE(Login("", &prefs));
    EXPECT_EQ(m_owner->Texts(SSHEV_WARNING),
              "Server rejected 'plain' for SSH1 'publickey' user auth.\n");
    // The value "false" also proves that a response was sent; without one the entry would be
    // missing and Field would give an empty string.
    EXPECT_EQ(Field(PeerRecord(m_server), "auth_rsa_response", "ok"), "false");
    EXPECT_EQ(m_owner->Count(SSHEV_SESSION_DENIED), 1);
}

}  // namespace
