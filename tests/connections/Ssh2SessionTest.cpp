/*
 * Logs in to real protocol 2 servers, mainly sshd and asyncssh, and compares what the client
 * reports with what the server wrote down. The servers come from the fixture and their records
 * keep growing, so a test that reads a record notes its length first, runs the session through
 * m_owner and then looks at what was added since. Tables of methods and key files drive the
 * parameterised tests; the others cover prompts, host keys, bulk traffic and the end of a session.
 * Where a second login follows, m_owner is replaced first, because its events and counts belong to
 * one session.
 */
#include "platform/win32.h"
#include <string>
#include "SshPeerFixture.h"
#include "SshHostTools.h"
#include "Watchdog.h"
#include "ui_test.h"

namespace {

// ---- methods: each entry of the tables negotiated with a server that
// offers it, as that server recorded it.

struct MethodCase {
    const char* name;
    // Kind picks one of the client's method tables and index a position in it, so a change in the
    // order of those tables has to be followed in the rows below.
    int kind;
    int index;
    SshPeerKind server;
    // In sshd's DEBUG1 log or asyncssh's record of the login.
    std::vector<std::string> record;
};

// Gives one "key": "value" pair with a single space behind the colon, as the asyncssh record
// writes it. Nothing is escaped, so a quote or backslash in the value would break the match.
std::string Json(const char* key, const char* value)
{
    return std::string("\"") + key + "\": \"" + value + "\"";
}

// The texts for the MAC rows run on to the word "compression" because "MAC: hmac-sha1" alone is
// also the start of "MAC: hmac-sha1-96". The rows for hmac_sha1 and comp_none also pin defaults:
// the first expects aes256-cbc although it sets no cipher, the second hmac-sha1 although it sets
// no MAC.
const MethodCase kMethodCases[] = {
    { "kex_group14", SSH2_METHOD_KEX, 0, PEER_SSHD,
      { "kex: algorithm: diffie-hellman-group14-sha1" } },
    { "kex_gex", SSH2_METHOD_KEX, 1, PEER_SSHD,
      { "kex: algorithm: diffie-hellman-group-exchange-sha1" } },
    { "kex_group1", SSH2_METHOD_KEX, 2, PEER_SSHD,
      { "kex: algorithm: diffie-hellman-group1-sha1" } },
    { "hostkey_rsa", SSH2_METHOD_HOSTKEY, 0, PEER_SSHD, { "kex: host key algorithm: ssh-rsa" } },
    { "hostkey_dss", SSH2_METHOD_HOSTKEY, 1, PEER_SSHD, { "kex: host key algorithm: ssh-dss" } },
    { "aes256", SSH2_METHOD_CIPHER, 0, PEER_SSHD,
      { "client->server cipher: aes256-cbc", "server->client cipher: aes256-cbc" } },
    { "rijndael", SSH2_METHOD_CIPHER, 1, PEER_ASYNCSSH,
      { Json("cipher_cs", "rijndael-cbc@lysator.liu.se"),
        Json("cipher_sc", "rijndael-cbc@lysator.liu.se") } },
    { "aes192", SSH2_METHOD_CIPHER, 2, PEER_SSHD,
      { "client->server cipher: aes192-cbc", "server->client cipher: aes192-cbc" } },
    { "aes128", SSH2_METHOD_CIPHER, 3, PEER_SSHD,
      { "client->server cipher: aes128-cbc", "server->client cipher: aes128-cbc" } },
    { "blowfish", SSH2_METHOD_CIPHER, 4, PEER_ASYNCSSH,
      { Json("cipher_cs", "blowfish-cbc"), Json("cipher_sc", "blowfish-cbc") } },
    { "tripledes", SSH2_METHOD_CIPHER, 5, PEER_SSHD,
      { "client->server cipher: 3des-cbc", "server->client cipher: 3des-cbc" } },
    { "arcfour", SSH2_METHOD_CIPHER, 6, PEER_ASYNCSSH,
      { Json("cipher_cs", "arcfour"), Json("cipher_sc", "arcfour") } },
    { "cast128", SSH2_METHOD_CIPHER, 7, PEER_ASYNCSSH,
      { Json("cipher_cs", "cast128-cbc"), Json("cipher_sc", "cast128-cbc") } },
    { "hmac_sha1", SSH2_METHOD_MAC, 0, PEER_SSHD,
      { "cipher: aes256-cbc MAC: hmac-sha1 compression" } },
    { "hmac_sha1_96", SSH2_METHOD_MAC, 1, PEER_SSHD, { "MAC: hmac-sha1-96 compression" } },
    { "hmac_md5", SSH2_METHOD_MAC, 2, PEER_SSHD, { "MAC: hmac-md5 compression" } },
    { "hmac_md5_96", SSH2_METHOD_MAC, 3, PEER_SSHD, { "MAC: hmac-md5-96 compression" } },
    { "hmac_ripemd160", SSH2_METHOD_MAC, 4, PEER_ASYNCSSH,
      { Json("mac_cs", "hmac-ripemd160"), Json("mac_sc", "hmac-ripemd160") } },
    { "hmac_ripemd160_alias", SSH2_METHOD_MAC, 5, PEER_ASYNCSSH,
      { Json("mac_cs", "hmac-ripemd160@openssh.com"),
        Json("mac_sc", "hmac-ripemd160@openssh.com") } },
    { "comp_none", SSH2_METHOD_COMP, 0, PEER_SSHD, { "MAC: hmac-sha1 compression: none" } },
    { "comp_zlib", SSH2_METHOD_COMP, 1, PEER_ASYNCSSH,
      { Json("comp_cs", "zlib"), Json("comp_sc", "zlib") } },
};

class Ssh2Methods : public SshPeerTest, public testing::WithParamInterface<MethodCase> {};

// A method passes when the server recorded it and a command's output came back through it; a name
// agreed on with wrong keys or a wrong MAC would fail at the echo.
TEST_P(Ssh2Methods, NegotiatedAndUsable)
{
    const MethodCase& c = GetParam();
    const SshPeerServer& server = *Target(c.server).server;
    // Must be taken before the login, or lines of this session would be counted as old ones.
    size_t before = PeerRecordLength(server);
    // The list for this kind has a single entry, so the client cannot fall back on a neighbour in
    // the table and still pass.
    Ssh2Prefs prefs = PrefsWith(c.kind, { c.index });
    bool sshd = c.server == PEER_SSHD;
    // The two servers have different accounts: the shared test user for sshd, and the user "pw"
    // for asyncssh.
    ASSERT_TRUE(LoginAndEcho(c.server, sshd ? kSshPeerUser : "pw",
                             sshd ? kSshPeerPassword : "pw-secret", &prefs))
        << m_owner->Trace();
    std::string record = RecordSince(server, before);
    // A cipher, MAC or compression is agreed on per direction, so where the row gives a text for
    // both, both must be found.
    for (const std::string& expected : c.record)
        EXPECT_NE(record.find(expected), std::string::npos) << expected << "\n" << record;
    EXPECT_EQ(m_owner->Count(SSHEV_SESSION_DENIED), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Ssh2Methods, testing::ValuesIn(kMethodCases),
                         [](const testing::TestParamInfo<MethodCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- authentication against sshd: password, keyboard-interactive by PAM
// and every key-file kind, each checked in sshd's log.

// Index of a method in the auth table.
enum { AUTH_PASSWORD = 0, AUTH_KBDINT = 1, AUTH_PUBLICKEY = 2, AUTH_HOSTBASED = 3 };

// The file is also the test's name and the key pattern. A passphrase of NULL means that no prompt
// may appear at all.
struct KeyCase {
    const char* file;
    const char* passphrase;     // NULL: none asked
    const char* logged;         // sshd's word for the key type
};

// The pass phrases for the rsa_com files lie on both sides of 24 bytes: "twenty-three bytes long"
// has 23, "exactly twenty-four byte" has 24 and the long one has 34. A slip at that border would
// break one of these rows while the short phrase still worked.
const KeyCase kKeyCases[] = {
    { "rsa_pem", NULL, "RSA" },
    { "rsa_pem_enc", "secret phrase", "RSA" },
    { "dsa_pem", NULL, "DSA" },
    { "dsa_pem_enc", "secret phrase", "DSA" },
    { "rsa_des", "short pass", "RSA" },
    { "rsa_com", NULL, "RSA" },
    { "rsa_com_short", "short pass", "RSA" },
    { "rsa_com_long", "a pass phrase of 24 bytes and more", "RSA" },
    { "rsa_com_24", "exactly twenty-four byte", "RSA" },
    { "rsa_com_23", "twenty-three bytes long", "RSA" },
    { "rsa_com_continued", "short pass", "RSA" },
    { "dsa_com", NULL, "DSA" },
    { "dsa_com_short", "short pass", "DSA" },
    { "dsa_com_long", "a pass phrase of 24 bytes and more", "DSA" },
    { "e3_com", "short pass", "RSA" },
    { "e17_com", "short pass", "RSA" },
    { "e35_com", "short pass", "RSA" },
    { "e65537_com", "short pass", "RSA" },
};

class Ssh2KeyFiles : public SshPeerTest, public testing::WithParamInterface<KeyCase> {};

// Public key is the sole method and no password is passed, so a login can come only from the
// installed file.
TEST_P(Ssh2KeyFiles, PublicKeyLoginWithSshd)
{
    const KeyCase& c = GetParam();
    ASSERT_TRUE(InstallKeyFile(c.file));
    // Widens the file name char by char, which is right for the ASCII names of the table.
    m_owner->m_pubkeyPattern = std::u16string(c.file, c.file + strlen(c.file));
    if (c.passphrase)
        m_owner->m_answers.push_back({ c.passphrase, false });
    size_t before = PeerRecordLength(m_peers->sshd);
    Ssh2Prefs prefs = PrefsWith(SSH2_METHOD_AUTH, { AUTH_PUBLICKEY });
    // The warnings are printed on failure because that is where a rejected key file and its reason
    // are reported.
    ASSERT_TRUE(LoginAndEcho(PEER_SSHD, kSshPeerUser, NULL, &prefs))
        << m_owner->Texts(SSHEV_WARNING) << m_owner->Texts(SSHEV_ERROR);
    std::string log = RecordSince(m_peers->sshd, before);
    EXPECT_NE(log.find(std::string("Accepted publickey for ") + kSshPeerUser), std::string::npos)
        << log;
    // The word behind "ssh2: " is sshd's own reading of the key type, so an RSA file offered as
    // something else would not pass.
    EXPECT_NE(log.find(std::string("ssh2: ") + c.logged), std::string::npos) << log;
    // The count is exact: a file without a pass phrase must not ask, and one with a phrase must
    // not ask twice.
    EXPECT_EQ(m_owner->Count(SSHEV_PROMPT), c.passphrase ? 1 : 0);
    if (c.passphrase) {
        EXPECT_NE(m_owner->Texts(SSHEV_PROMPT).find(
                      std::string("Please enter the password for the following private key "
                                  "file.\r\n\r\n> ") + c.file),
                  std::string::npos);
        ExpectNotShown(c.passphrase);
    }
    EXPECT_NE(m_owner->Texts(SSHEV_LOG).find(std::string("Server allowed '") + c.file +
                                             "' for SSH2 'publickey' user auth."),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Ssh2KeyFiles, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.file);
                         });

using Ssh2Auth = SshPeerTest;

TEST_F(Ssh2Auth, StoredPasswordIsTriedOnceAndWiped)
{
    size_t before = PeerRecordLength(m_peers->sshd);
    Ssh2Prefs prefs = PrefsWith(SSH2_METHOD_AUTH, { AUTH_PASSWORD });
    // Login leaves the session open, unlike LoginAndEcho, so the connection's fields can be
    // examined while it is in use.
    ASSERT_TRUE(Login(PEER_SSHD, kSshPeerUser, kSshPeerPassword, &prefs));
    // Our copies of the password and the user name are gone once in.
    EXPECT_EQ(m_owner->m_pConnection->m_strPassword.text, nullptr);
    EXPECT_EQ(m_owner->m_pConnection->m_strUser.text, nullptr);
    // The session is brought to its end before the record and the complete event log are read.
    m_owner->Finish();
    EXPECT_NE(RecordSince(m_peers->sshd, before)
                  .find(std::string("Accepted password for ") + kSshPeerUser),
              std::string::npos);
    EXPECT_EQ(m_owner->Count(SSHEV_PROMPT), 0);
    // The log is compared as a whole, so a second attempt or another method would show up as an
    // extra line.
    EXPECT_EQ(m_owner->Texts(SSHEV_LOG),
              "Trying 'password' user auth. method...\n'password' user auth. method "
              "accepted!\n");
    ExpectNotShown(kSshPeerPassword);
}

TEST_F(Ssh2Auth, PasswordPromptedWhenNoneStored)
{
    m_owner->m_answers.push_back({ kSshPeerPassword, false });
    Ssh2Prefs prefs = PrefsWith(SSH2_METHOD_AUTH, { AUTH_PASSWORD });
    // NULL stands for no stored password, so the first attempt already has to come from the
    // prompt.
    ASSERT_TRUE(LoginAndEcho(PEER_SSHD, kSshPeerUser, NULL, &prefs));
    ASSERT_EQ(m_owner->Count(SSHEV_PROMPT), 1);
    EXPECT_EQ(m_owner->Texts(SSHEV_PROMPT),
              std::string("Enter login password for '") + kSshPeerUser + "@127.0.0.1'.\n");
    for (const SshPeerEvent& event : m_owner->m_events) {
        // The owner shows the input in the clear unless this flag is set, so it is checked for the
        // prompt itself.
        if (event.code == SSHEV_PROMPT) {
            EXPECT_EQ(event.flags, SSH_PROMPT_MASKED);
        }
    }
    ExpectNotShown(kSshPeerPassword);
}

TEST_F(Ssh2Auth, WrongPasswordThreeAttemptsThenDenied)
{
    size_t before = PeerRecordLength(m_peers->sshd);
    // The stored password is the first of the three attempts, so two answers are enough and the
    // prompt count below is 2, not 3.
    m_owner->m_answers = { { "wrong-two", false }, { "wrong-three", false } };
    Ssh2Prefs prefs = PrefsWith(SSH2_METHOD_AUTH, { AUTH_PASSWORD });
    EXPECT_FALSE(Login(PEER_SSHD, kSshPeerUser, "wrong-one", &prefs));
    // Login may return before the worker is done; the denial and the last log lines are complete
    // once it has ended.
    ASSERT_TRUE(m_owner->WaitFor(SSHEV_WORKER_ENDED));
    EXPECT_EQ(m_owner->Count(SSHEV_PROMPT), 2);
    EXPECT_EQ(m_owner->Count(SSHEV_SESSION_DENIED), 1);
    std::string log = RecordSince(m_peers->sshd, before);
    size_t failed = 0;
    // The step by one after a hit is needed because the search would otherwise find the same place
    // again and never finish.
    for (size_t at = 0; (at = log.find("Failed password for", at)) != std::string::npos; at++)
        failed++;
    EXPECT_EQ(failed, 3u) << log;
    EXPECT_EQ(log.find("Accepted"), std::string::npos);
    EXPECT_NE(m_owner->Texts(SSHEV_LOG).find("'password' user auth. method failed!"),
              std::string::npos);
    for (const char* secret : { "wrong-one", "wrong-two", "wrong-three" })
        ExpectNotShown(secret);
}

// With no stored password and this method alone, the password has to travel as the answer to the
// prompt that PAM sends.
TEST_F(Ssh2Auth, KeyboardInteractiveByPam)
{
    size_t before = PeerRecordLength(m_peers->sshd);
    m_owner->m_answers.push_back({ kSshPeerPassword, false });
    Ssh2Prefs prefs = PrefsWith(SSH2_METHOD_AUTH, { AUTH_KBDINT });
    ASSERT_TRUE(LoginAndEcho(PEER_SSHD, kSshPeerUser, NULL, &prefs));
    EXPECT_NE(RecordSince(m_peers->sshd, before)
                  .find(std::string("Accepted keyboard-interactive/pam for ") + kSshPeerUser),
              std::string::npos);
    ASSERT_EQ(m_owner->Count(SSHEV_PROMPT), 1);
    // The prompt's wording comes from the server's side, so just the one word is looked for.
    EXPECT_NE(m_owner->Texts(SSHEV_PROMPT).find("Password"), std::string::npos);
    ExpectNotShown(kSshPeerPassword);
}

TEST_F(Ssh2Auth, WrongPassPhraseRejectsTheKey)
{
    ASSERT_TRUE(InstallKeyFile("rsa_pem_enc"));
    m_owner->m_pubkeyPattern = u"rsa_pem_enc";
    m_owner->m_answers.push_back({ "not the phrase", false });
    size_t before = PeerRecordLength(m_peers->sshd);
    Ssh2Prefs prefs = PrefsWith(SSH2_METHOD_AUTH, { AUTH_PUBLICKEY });
    EXPECT_FALSE(Login(PEER_SSHD, kSshPeerUser, NULL, &prefs));
    ASSERT_TRUE(m_owner->WaitFor(SSHEV_WORKER_ENDED));
    // The key was never opened, so the server must not have accepted anything.
    EXPECT_EQ(RecordSince(m_peers->sshd, before).find("Accepted"), std::string::npos);
    EXPECT_NE(m_owner->Texts(SSHEV_WARNING).find("rsa_pem_enc"), std::string::npos);
    // The reason must be given with the file's name; a bare rejection would look like a key the
    // server does not know.
    EXPECT_NE(m_owner->Texts(SSHEV_WARNING).find("wrong pass phrase"), std::string::npos);
    EXPECT_EQ(m_owner->Count(SSHEV_SESSION_DENIED), 1);
    ExpectNotShown("not the phrase");
}

TEST_F(Ssh2Auth, MissingKeyFileNamed)
{
    // No file of that name is installed. The error must quote the pattern, since that is the
    // setting the user has to correct.
    m_owner->m_pubkeyPattern = u"nokey";
    Ssh2Prefs prefs = PrefsWith(SSH2_METHOD_AUTH, { AUTH_PUBLICKEY });
    EXPECT_FALSE(Login(PEER_SSHD, kSshPeerUser, NULL, &prefs));
    EXPECT_EQ(m_owner->Texts(SSHEV_ERROR),
              "Cannot find 'nokey' for SSH2 'publickey' user auth.\n");
}

// ---- authentication against asyncssh: what sshd no longer offers.

TEST_F(Ssh2Auth, PasswordChange)
{
    size_t before = PeerRecordLength(m_peers->asyncssh);
    // The old password is passed to Login, so the single answer queued here is for the new one.
    m_owner->m_answers.push_back({ "new-secret", false });
    Ssh2Prefs prefs = PrefsWith(SSH2_METHOD_AUTH, { AUTH_PASSWORD });
    ASSERT_TRUE(LoginAndEcho(PEER_ASYNCSSH, "chg", "old-secret", &prefs))
        << m_owner->Texts(SSHEV_LOG);
    std::string record = RecordSince(m_peers->asyncssh, before);
    // The text is matched as one piece, so the order of the keys in the server's record counts
    // too.
    EXPECT_NE(record.find("\"event\": \"password-change\", \"user\": \"chg\", \"ok\": true"),
              std::string::npos)
        << record;
    EXPECT_EQ(m_owner->Texts(SSHEV_PROMPT),
              "Your current password is expired!\nPlease enter a new password for\n"
              "chg@127.0.0.1\n");
    ExpectNotShown("old-secret");
    ExpectNotShown("new-secret");
}

TEST_F(Ssh2Auth, KeyboardInteractiveSeveralPrompts)
{
    size_t before = PeerRecordLength(m_peers->asyncssh);
    // Two answers for a single request: the server asks both questions at once and the client
    // shows them one after the other.
    m_owner->m_answers = { { "one", false }, { "two", false } };
    Ssh2Prefs prefs = PrefsWith(SSH2_METHOD_AUTH, { AUTH_KBDINT });
    ASSERT_TRUE(LoginAndEcho(PEER_ASYNCSSH, "kbd", NULL, &prefs));
    std::string record = RecordSince(m_peers->asyncssh, before);
    EXPECT_NE(record.find("\"event\": \"kbdint\", \"user\": \"kbd\", \"ok\": true"),
              std::string::npos)
        << record;
    // Pointers into m_events stay good only while the list does not grow; nothing is run between
    // collecting them and using them.
    std::vector<const SshPeerEvent*> prompts;
    for (const SshPeerEvent& event : m_owner->m_events) {
        if (event.code == SSHEV_PROMPT)
            prompts.push_back(&event);
    }
    // An assertion, because the two elements are accessed below without a further check.
    ASSERT_EQ(prompts.size(), 2u);
    // The name before the @ is not the login name "kbd", so the header must not be built from that
    // name.
    const char* header = "Keyboard-Interactive User Auth.\r\nfor Vexaro test@127.0.0.1";
    EXPECT_EQ(prompts[0]->text,
              std::string("> Code one: \r\n\r\n(Step 1 of 2)\r\n") + header);
    EXPECT_EQ(prompts[1]->text,
              std::string("> Code two: \r\n\r\n(Step 2 of 2)\r\n") + header);
    EXPECT_EQ(prompts[0]->flags, SSH_PROMPT_MASKED);   // the server said: no echo
    // The server allows an echo for the second question, so the mask is decided for each question
    // and not once for the request.
    EXPECT_EQ(prompts[1]->flags, (DWORD)0);
}

TEST_F(Ssh2Auth, KeyboardInteractiveCancelEndsTheMethod)
{
    size_t before = PeerRecordLength(m_peers->asyncssh);
    // The first field is the text, the second the cancel flag. Cancelling the first of two
    // questions must also drop the second, hence the prompt count of 1 below.
    m_owner->m_answers = { { "", true } };
    Ssh2Prefs prefs = PrefsWith(SSH2_METHOD_AUTH, { AUTH_KBDINT });
    EXPECT_FALSE(Login(PEER_ASYNCSSH, "kbd", NULL, &prefs));
    ASSERT_TRUE(m_owner->WaitFor(SSHEV_WORKER_ENDED));
    std::string record = RecordSince(m_peers->asyncssh, before);
    // One request, answered empty, and no further one.
    size_t challenges = 0;
    for (size_t at = 0; (at = record.find("kbdint-challenge", at)) != std::string::npos; at++)
        challenges++;
    // A second challenge would mean that the client had started the method again after the user
    // cancelled it.
    EXPECT_EQ(challenges, 1u) << record;
    EXPECT_NE(record.find("\"event\": \"kbdint\", \"user\": \"kbd\", \"ok\": false"),
              std::string::npos);
    EXPECT_EQ(m_owner->Count(SSHEV_PROMPT), 1);
    EXPECT_EQ(m_owner->Count(SSHEV_SESSION_DENIED), 1);
}

TEST_F(Ssh2Auth, PublicKeyWithAsyncssh)
{
    // The same kind of file as in the sshd table, now checked by a second, independent server.
    ASSERT_TRUE(InstallKeyFile("dsa_com_long"));
    m_owner->m_pubkeyPattern = u"dsa_com_long";
    m_owner->m_answers.push_back({ "a pass phrase of 24 bytes and more", false });
    size_t before = PeerRecordLength(m_peers->asyncssh);
    Ssh2Prefs prefs = PrefsWith(SSH2_METHOD_AUTH, { AUTH_PUBLICKEY });
    ASSERT_TRUE(LoginAndEcho(PEER_ASYNCSSH, "pk", NULL, &prefs));
    EXPECT_NE(RecordSince(m_peers->asyncssh, before)
                  .find("\"event\": \"publickey\", \"user\": \"pk\", \"ok\": true"),
              std::string::npos);
}

TEST_F(Ssh2Auth, HostBased)
{
    ASSERT_TRUE(InstallKeyFile("rsa_com_short"));
    // The wildcard shows that the pattern is matched against the key folder: the log below must
    // name the file found, rsa_com_short, and not the pattern.
    m_owner->m_hostkeyPattern = u"rsa_com_*";
    m_owner->m_answers.push_back({ "short pass", false });
    size_t before = PeerRecordLength(m_peers->asyncssh);
    Ssh2Prefs prefs = PrefsWith(SSH2_METHOD_AUTH, { AUTH_HOSTBASED });
    ASSERT_TRUE(LoginAndEcho(PEER_ASYNCSSH, "hb", NULL, &prefs))
        << m_owner->Texts(SSHEV_WARNING) << m_owner->Texts(SSHEV_ERROR);
    std::string record = RecordSince(m_peers->asyncssh, before);
    // The signed request carries the client's host and user names besides the login name, and the
    // server must have received all three.
    EXPECT_NE(record.find("\"event\": \"hostbased\", \"user\": \"hb\", \"client_host\": "
                          "\"127.0.0.1\", \"client_user\": \"hb\", \"ok\": true"),
              std::string::npos)
        << record;
    EXPECT_NE(m_owner->Texts(SSHEV_LOG).find(
                  "Server allowed 'rsa_com_short' for SSH2 'hostbased' user auth."),
              std::string::npos);
}

// ---- the new-host question and the changed key.

using Ssh2HostKeys = SshPeerTest;

TEST_F(Ssh2HostKeys, YesStoresTheKeyAndTheNextLoginAsksNothing)
{
    // m_nBoxAnswer is left alone here; the login with exactly one box shows that the owner says
    // Yes by default.
    ASSERT_TRUE(LoginAndEcho(PEER_SSHD, kSshPeerUser, kSshPeerPassword));
    ASSERT_EQ(m_owner->Count(SSHEV_MESSAGE_BOX), 1);
    std::string stored = KnownHosts();
    // The 18 characters are the address with its space (10) and "ssh-rsa " (8); the key itself
    // follows them.
    EXPECT_EQ(stored.compare(0, 18, "127.0.0.1 ssh-rsa "), 0) << stored;
    m_owner.reset(new CSshPeerOwner);
    ASSERT_TRUE(LoginAndEcho(PEER_SSHD, kSshPeerUser, kSshPeerPassword));
    EXPECT_EQ(m_owner->Count(SSHEV_MESSAGE_BOX), 0);
    // Equal to the first copy, so the second login did not add the same host again.
    EXPECT_EQ(KnownHosts(), stored);
}

// No Yes, no connection: the box answered No, not handled at all, or an
// owner that is gone before the worker asks.
enum NoAnswer { ANSWER_NO, NOT_HANDLED, OWNER_GONE };

class Ssh2NewHostUnanswered : public SshPeerTest, public testing::WithParamInterface<NoAnswer> {
};

TEST_P(Ssh2NewHostUnanswered, ConnectsNothingStoresNothing)
{
    size_t before = PeerRecordLength(m_peers->sshd);
    m_owner->m_nBoxAnswer = IDNO;
    // The No set above matters only where boxes are handled. With NOT_HANDLED the worker gets no
    // answer, and it must treat that like a No.
    m_owner->m_bHandleBoxes = GetParam() != NOT_HANDLED;
    // Start returns without waiting for the login, which gives OWNER_GONE the chance to remove the
    // window before the question is asked.
    ASSERT_TRUE(m_owner->Start(m_peers->sshd.port, kSshPeerUser, kSshPeerPassword,
                               SSH_PROTO_SSH2, NULL));
    if (GetParam() == OWNER_GONE) {
        DestroyWindow(m_owner->m_hWnd);
        m_owner->m_hWnd = NULL;
        // The message that the worker has ended can no longer reach a destroyed window, so the
        // flag is set by hand and nothing waits for it later.
        m_owner->m_bEnded = true;
        HANDLE worker = m_owner->m_pConnection->m_hWorker;
        // Waits on the thread itself, the one sign of the end that does not need the window. A
        // worker stuck on its question would run into the 30 seconds.
        EXPECT_EQ(WaitForSingleObject(worker, 30000), (DWORD)WAIT_OBJECT_0);
    } else {
        EXPECT_TRUE(m_owner->WaitFor(SSHEV_WORKER_ENDED));
        EXPECT_EQ(m_owner->Count(SSHEV_MESSAGE_BOX), 1);
        EXPECT_EQ(m_owner->Count(SSHEV_SHELL_READY), 0);
        // Compared with position 0, so the error text must begin with this line and not merely
        // contain it.
        EXPECT_EQ(m_owner->Texts(SSHEV_ERROR).find("Host key verification failed."), 0u);
    }
    EXPECT_EQ(KnownHosts(), "");
    EXPECT_EQ(RecordSince(m_peers->sshd, before).find("Accepted"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Answers, Ssh2NewHostUnanswered,
                         testing::Values(ANSWER_NO, NOT_HANDLED, OWNER_GONE));

TEST_F(Ssh2HostKeys, ChangedKeyWarnsEndsAndKeepsTheRecord)
{
    // A line for the right address and key type but with another key than the server's, so the
    // lookup finds the host and the comparison fails.
    std::string recorded =
        "127.0.0.1 ssh-rsa AAAAB3NzaC1yc2EAAAADAQABAAAAgQDPxVsuL1ZDnQxL5w7kJmX0a2yR6w==\n";
    ASSERT_TRUE(WriteHostFile(m_peers->keyFolder + "/known_hosts2", recorded, 0644));
    size_t before = PeerRecordLength(m_peers->sshd);
    EXPECT_FALSE(Login(PEER_SSHD, kSshPeerUser, kSshPeerPassword));
    ASSERT_TRUE(m_owner->WaitFor(SSHEV_WORKER_ENDED));
    // There must be no question that a user could answer with Yes; the changed key brings a
    // warning, and the login is over.
    EXPECT_EQ(m_owner->Count(SSHEV_MESSAGE_BOX), 0);
    ASSERT_EQ(m_owner->Count(SSHEV_WARNING_BOX), 1);
    EXPECT_EQ(m_owner->Texts(SSHEV_WARNING_BOX).find(
                  "WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!"),
              0u);
    EXPECT_EQ(m_owner->Texts(SSHEV_ERROR).find("Host key verification failed."), 0u);
    // Compared byte for byte: the warning must leave the file as the user had it.
    EXPECT_EQ(KnownHosts(), recorded);
    EXPECT_EQ(RecordSince(m_peers->sshd, before).find("Accepted"), std::string::npos);
}

// ---- the session itself.

using Ssh2Channel = SshPeerTest;

TEST_F(Ssh2Channel, PartialWritesSendTheRest)
{
    std::string folder = MakeHostTempDir("vexaro-upload");
    // The remote shell runs as the test user and has to create its file in this folder.
    RunHostCommand("chmod 777 " + folder);
    ASSERT_TRUE(Login(PEER_SSHD, kSshPeerUser, kSshPeerPassword));
    const int size = 300000;
    std::string block;
    // The repeating alphabet makes a lost or swapped piece visible in the contents even where the
    // length is right.
    for (int i = 0; i < size; i++)
        block += (char)('a' + i % 26);
    // Raw mode without echo keeps the terminal from changing the block or sending it back, and
    // head stops after exactly 300000 bytes. The marker is written as stored$((1+1)) so that the
    // echoed command line does not contain "stored2", which only the finished command prints.
    m_owner->SendText("stty raw -echo; head -c " + std::to_string(size) + " > " + folder +
                      "/up; echo stored$((1+1))\r");
    // Gives the shell time to run stty; a block sent earlier would meet the terminal in its normal
    // line mode.
    PumpFor(500);
    // One call for the whole block: the channel takes it in parts.
    EXPECT_TRUE(m_owner->SendText(block));
    EXPECT_TRUE(m_owner->WaitForData("stored2", 30000));
    std::string uploaded;
    ReadHostFile(folder + "/up", &uploaded);
    EXPECT_EQ(uploaded.size(), (size_t)size);
    // Compared as a plain truth value, so that a failure does not print two blocks of 300000
    // characters.
    EXPECT_TRUE(uploaded == block);
    RemoveHostTree(folder);
}

// More output than the channel's window and the socket's read-ahead: every
// byte comes once and in order, and the stream does not stall.
TEST_F(Ssh2Channel, BulkOutputArrivesWholeAndInOrder)
{
    ASSERT_TRUE(Login(PEER_SSHD, kSshPeerUser, kSshPeerPassword));
    PumpFor(500);
    // Raw mode also stops the terminal from turning line feeds into CR LF, so the expected text
    // has bare line feeds. The sums in the markers keep the echoed command from matching them.
    m_owner->SendText("stty raw -echo; echo from$((1+1)); seq 1 400000; echo to$((1+1))\r");
    ASSERT_TRUE(m_owner->WaitForData("to2", 60000));
    std::string expected = "from2\n";
    // With the digits and line feeds this comes to 2688895 bytes behind the marker line.
    for (int i = 1; i <= 400000; i++)
        expected += std::to_string(i) + "\n";
    std::string data = m_owner->Data();
    // The last occurrence is taken, so whatever the terminal showed before the output does not
    // matter.
    size_t start = data.rfind("from2\n");
    ASSERT_NE(start, std::string::npos);
    EXPECT_TRUE(data.compare(start, expected.size(), expected) == 0);
    // The end marker must follow directly; bytes sent twice or added at the end would push it
    // back.
    EXPECT_EQ(data.find("to2", start), start + expected.size());
}

TEST_F(Ssh2Channel, ExtendedDataIsShownAndDrained)
{
    ASSERT_TRUE(Login(PEER_ASYNCSSH, "pw", "pw-secret"));
    // For this server's test shell, "err" sends the rest of the line as extended data, which must
    // reach the terminal like ordinary output.
    m_owner->SendText("err oops42\r\n");
    EXPECT_TRUE(m_owner->WaitForData("oops42"));
    // Far more than the channel's window: only a drained stream lets the
    // line behind it through.
    m_owner->SendText("errflood 5000000\r\n");
    EXPECT_TRUE(m_owner->WaitForData("flood done", 30000));
}

TEST_F(Ssh2Channel, WindowChangeAndInfoText)
{
    size_t before = PeerRecordLength(m_peers->asyncssh);
    Ssh2Prefs prefs = PrefsWith(SSH2_METHOD_CIPHER, { 3 });
    Ssh2Prefs macs = PrefsWith(SSH2_METHOD_MAC, { 2 });
    // PrefsWith sets one kind at a time, so the MAC list of the second set is copied into the
    // first. The rows above give the names: cipher 3 is aes128-cbc and MAC 2 is hmac-md5, as the
    // information text must show.
    memcpy(prefs.mac, macs.mac, sizeof prefs.mac);
    ASSERT_TRUE(Login(PEER_ASYNCSSH, "pw", "pw-secret", &prefs));
    m_owner->m_pConnection->SetWindowSize(132, 24, 132 * 6, 240);
    // The shell prints rows first, the record below lists columns first; the call itself takes
    // columns first.
    EXPECT_TRUE(m_owner->WaitForData("resized 24 132"));
    EXPECT_NE(RecordSince(m_peers->asyncssh, before)
                  .find("\"event\": \"window-change\", \"size\": [132, 24]"),
              std::string::npos);
    CAnsiBuffer info = {};
    m_owner->m_pConnection->GetInfoText(&info);
    EXPECT_STREQ(info.text, "> Protocol :\nSSH2 (SSH-2.0-AsyncSSH_2.10.1)\n> Cipher :\n"
                            "aes128-cbc\n> MAC :\nhmac-md5\n> Compression :\nnone");
    // An empty send on a live session counts as success, so 0 remains the sign of a session that
    // is over.
    EXPECT_EQ(m_owner->m_pConnection->Send("", 0), 1);
}

TEST_F(Ssh2Channel, ShellExitEndsNormally)
{
    ASSERT_TRUE(LoginAndEcho(PEER_SSHD, kSshPeerUser, kSshPeerPassword));
    EXPECT_EQ(m_owner->Count(SSHEV_SESSION_DENIED), 0);
    EXPECT_EQ(m_owner->Count(SSHEV_SESSION_STARTED), 1);
    // The shell has exited, so the same call that gives 1 on a live session must now give 0 and
    // not touch a closed channel.
    EXPECT_EQ(m_owner->m_pConnection->Send("x", 1), 0);
}

// The user's disconnect ends the session without a word to the owner.
TEST_F(Ssh2Channel, DisconnectReportsNothingButTheEnd)
{
    ASSERT_TRUE(Login(PEER_ASYNCSSH, "pw", "pw-secret"));
    // Without this wait the start event could arrive after the count below and be taken for
    // something the disconnect reported.
    ASSERT_TRUE(m_owner->WaitFor(SSHEV_SESSION_STARTED));
    size_t before = m_owner->m_events.size();
    m_owner->m_pConnection->Disconnect(NULL);
    ASSERT_TRUE(m_owner->WaitFor(SSHEV_WORKER_ENDED));
    // One more event and no other: no error, no denial, just the worker's end.
    ASSERT_EQ(m_owner->m_events.size(), before + 1) << m_owner->Trace();
    EXPECT_EQ(m_owner->m_events.back().code, SSHEV_WORKER_ENDED);
}

// While the worker waits for the owner's answer, and while it feeds the
// terminal, the user-interface thread can use the session: no session
// lock is held then.
TEST_F(Ssh2Channel, NoLockHeldWhileReportingOrFeeding)
{
    // If a lock were held, the window's thread would block inside one of the calls and no timeout
    // in the test could run, hence the separate watchdog.
    CWatchdog watchdog(60000, "a session call from the window's thread");
    int calls = 0;
    m_owner->m_onEvent = [&](int) {
        // Events can arrive before the connection pointer is set, and those are not counted.
        if (!m_owner->m_pConnection)
            return;
        CAnsiBuffer info = {};
        m_owner->m_pConnection->GetInfoText(&info);
        m_owner->m_pConnection->SetWindowSize(80, 24, 480, 240);
        // A zero-length send changes nothing for the server but still goes through the session's
        // own checks.
        m_owner->m_pConnection->Send("", 0);
        calls++;
    };
    bool replied = false, tried = false;
    m_owner->m_onData = [&](const BYTE* data, int length) {
        if (tried || std::string((const char*)data, length).find("ready") == std::string::npos)
            return;
        // Set before the call, so that output arriving later does not send the line again.
        tried = true;
        // The worker waits here until the window's thread has sent the text. If it held the
        // session's lock while feeding the terminal, the two would wait for each other.
        replied = m_owner->CallOnWindowThread([&] { m_owner->SendText("echo mark42\r\n"); });
    };
    ASSERT_TRUE(Login(PEER_ASYNCSSH, "pw", "pw-secret"));
    EXPECT_TRUE(m_owner->WaitForData("mark42"));
    EXPECT_TRUE(replied);
    // Guards against an empty success: the calls must really have been made during a good number
    // of events.
    EXPECT_GT(calls, 5);
}

// A fault inside the run ends that session as denied, not the program.
TEST_F(Ssh2Channel, FaultInsideTheRunEndsOnlyTheSession)
{
    m_owner->m_pszFaultTrigger = "crash-now";
    ASSERT_TRUE(Login(PEER_ASYNCSSH, "pw", "pw-secret"));
    // The shell returns the trigger as output, so the fault strikes in the middle of a running
    // session and not during the login.
    m_owner->SendText("echo crash-now\r\n");
    ASSERT_TRUE(m_owner->WaitFor(SSHEV_WORKER_ENDED));
    EXPECT_EQ(m_owner->Count(SSHEV_SESSION_DENIED), 1);
    // The second login runs in the same process, which shows that the fault left nothing behind
    // that blocks a new session.
    m_owner.reset(new CSshPeerOwner);
    EXPECT_TRUE(LoginAndEcho(PEER_ASYNCSSH, "pw", "pw-secret"));
}

}  // namespace
