/*
 * Starts a protocol 1 server for a test and drives an owner window through a login to it, using a
 * key folder of the test's own. A test calls StartServer, may then put files into the key folder
 * with TrustHostKey or InstallKey, and goes on to Login and EchoAndExit. The host key folder and
 * the generated key files are shared by the tests through one global environment, which removes
 * them at the end.
 */
#include "platform/win32.h"
#include "Ssh1PeerFixture.h"
#include "SshHostTools.h"
#include "ui_test.h"

namespace {

class CSsh1HostKeyEnvironment : public testing::Environment
{
public:
    void TearDown() override
    {
        if (!folder.empty())
            RemoveHostTree(folder);
        if (!keys.empty())
            RemoveHostTree(keys);
    }
    std::string folder;
    std::string keys;
    bool keysTried = false;
};

// Googletest owns a registered environment and deletes it, so this pointer must not be deleted
// here.
CSsh1HostKeyEnvironment* g_hostKey =
    (CSsh1HostKeyEnvironment*)testing::AddGlobalTestEnvironment(new CSsh1HostKeyEnvironment);

}  // namespace

std::string Ssh1HostKeyFolder()
{
    if (g_hostKey->folder.empty())
        g_hostKey->folder = MakeHostTempDir("vexaro-ssh1-hostkey");
    return g_hostKey->folder;
}

std::string Ssh1KeyFiles()
{
    if (!g_hostKey->keysTried) {
        // Set before the script runs, so a failure is reported once and later calls just return
        // "".
        g_hostKey->keysTried = true;
        std::string dir = MakeHostTempDir("vexaro-ssh1-keys"), output;
        if (RunHostCommand(std::string(SSH_PEERS_DIR "/make_ssh1_keys.sh ") + dir + " 2>&1",
                           &output) == 0)
            g_hostKey->keys = dir;
        else
            ADD_FAILURE() << "make_ssh1_keys.sh: " << output;
    }
    return g_hostKey->keys;
}

void Ssh1PeerTest::SetUp()
{
    m_root = MakeHostTempDir("vexaro-ssh1-root");
    m_keyFolder = m_root + "/ssh_keys";
    // A failed assertion here skips the test body, but TearDown still runs, possibly with no
    // owner.
    ASSERT_TRUE(m_keyRoot.Set(m_root));
    m_owner.reset(new CSshPeerOwner);
    ASSERT_TRUE(m_owner->m_hWnd) << "no owner window: is there an X display?";
}

void Ssh1PeerTest::TearDown()
{
    m_owner.reset();
    StopSshPeer(&m_server);
    m_keyRoot.Restore();
    RemoveHostTree(m_root);
}

bool Ssh1PeerTest::StartServer(const std::string& options)
{
    // The object stays open so that options can add members: "ciphers": 12 ends up as a third
    // member before the closing brace.
    std::string json = "{\"host_key\": \"" + Ssh1HostKeyFolder() +
                       "/host_key.json\", \"passwords\": {\"pilot\": \"Ssh1-Secret-77\"}";
    if (!options.empty())
        json += ", " + options;
    json += "}";
    std::string error;
    bool started = StartSsh1Peer(&m_server, json, &error);
    EXPECT_TRUE(started) << error;
    return started;
}

void Ssh1PeerTest::Restart()
{
    // The new owner is constructed before reset destroys the old one, so both exist for a moment.
    m_owner.reset(new CSshPeerOwner);
    StopSshPeer(&m_server);
    RemoveHostTree(m_keyFolder + "/known_hosts");
}

Ssh1Prefs Ssh1PeerTest::Prefs(const std::vector<int>& ciphers, const std::vector<int>& auths,
                              int level)
{
    Ssh1Prefs prefs;
    DefaultSsh1Prefs(&prefs);
    if (!ciphers.empty()) {
        // Unused slots get the end mark: one cipher 3 gives 3, end, end. Entries past the third
        // are ignored.
        for (int i = 0; i < 3; i++)
            prefs.cipher[i] = i < (int)ciphers.size() ? (BYTE)ciphers[i] : SSH_METHOD_LIST_END;
    }
    if (!auths.empty()) {
        for (int i = 0; i < 2; i++)
            prefs.auth[i] = i < (int)auths.size() ? (BYTE)auths[i] : SSH_METHOD_LIST_END;
    }
    prefs.compressionLevel = (signed char)level;
    return prefs;
}

bool Ssh1PeerTest::Login(const char* password, const Ssh1Prefs* prefs)
{
    if (!m_owner->Start(m_server.port, "pilot", password, SSH_PROTO_SSH1, NULL, prefs))
        return false;
    // Also stops when the session ends, so a refused login need not use up the 30 seconds.
    PumpUntil([&] {
        return m_owner->Count(SSHEV_SHELL_READY) > 0 || m_owner->m_bEnded;
    }, 30000);
    return m_owner->Count(SSHEV_SHELL_READY) > 0;
}

bool Ssh1PeerTest::EchoAndExit()
{
    m_owner->SendText("echo hello\r");
    bool echoed = m_owner->WaitForData("echo hello\r\nhello\r\n");
    m_owner->SendText("exit\r");
    // WaitFor comes first so that the worker's end is awaited even when the echo failed.
    return m_owner->WaitFor(SSHEV_WORKER_ENDED) && echoed;
}

std::string Ssh1PeerTest::Field(const std::string& record, const char* event, const char* key)
{
    std::string mark = std::string("\"event\": \"") + event + "\"";
    for (size_t start = 0; start < record.size();) {
        size_t end = record.find('\n', start);
        if (end == std::string::npos)
            end = record.size();
        std::string line = record.substr(start, end - start);
        start = end + 1;
        if (line.find(mark) == std::string::npos)
            continue;
        std::string name = std::string("\"") + key + "\": ";
        size_t at = line.find(name);
        if (at == std::string::npos)
            return "";
        at += name.size();
        // The value is cut at the first comma or brace: "ok": true} gives true, while a string
        // keeps its quotes.
        size_t stop = line.find_first_of(",}", at);
        return line.substr(at, stop - at);
    }
    return "";
}

void Ssh1PeerTest::ExpectNotShown(const std::string& secret) const
{
    for (const SshPeerEvent& event : m_owner->m_events)
        EXPECT_EQ(event.text.find(secret), std::string::npos)
            << "code " << event.code << ": " << event.text;
}

std::string Ssh1PeerTest::KnownHosts() const
{
    std::string text;
    ReadHostFile(m_keyFolder + "/known_hosts", &text);
    return text;
}

bool Ssh1PeerTest::TrustHostKey(std::string* line)
{
    // The server writes it for the ssh1 client: "[127.0.0.1]:PORT bits e n".
    std::string text;
    if (!ReadHostFile(m_server.dir + "/host_key.pub", &text) || text.find(' ') == std::string::npos)
        return false;
    std::string ours = "127.0.0.1" + text.substr(text.find(' '));
    if (line)
        *line = ours;
    return WriteHostFile(m_keyFolder + "/known_hosts", ours, 0644);
}

bool Ssh1PeerTest::InstallKey(const std::string& name)
{
    std::string keys = Ssh1KeyFiles(), key, pub;
    // Both files are read before either is written, so a missing one leaves the key folder
    // unchanged.
    return !keys.empty() && ReadHostFile(keys + "/" + name, &key) &&
           ReadHostFile(keys + "/" + name + ".pub", &pub) &&
           WriteHostFile(m_keyFolder + "/" + name, key) &&
           WriteHostFile(m_keyFolder + "/" + name + ".pub", pub, 0644);
}
