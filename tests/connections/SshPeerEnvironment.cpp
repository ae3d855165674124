#include "platform/win32.h"
#include "SshPeerEnvironment.h"
#include "SshHostTools.h"
#include "SshPeerKeyRoot.h"
#include "gtest_wrap.h"

// The public keys both servers let in: every private key of the tests is
// one of these.
static const char* const kAuthorized[] = { "rsa_pem", "rsa_pem_enc", "dsa_pem",
                                           "dsa_pem_enc", "e3.pem", "e17.pem", "e35.pem",
                                           "e65537.pem" };

class CSshPeerEnvironment : public testing::Environment
{
public:
    void TearDown() override
    {
        if (!m_started)
            return;
        StopSshPeer(&m_peers.sshd);
        StopSshPeer(&m_peers.asyncssh);
        StopSshPeer(&m_peers.dropbear);
        RemoveHostTree(m_peers.keys);
        RemoveHostTree(m_root);
        m_keyRoot.Restore();
    }

    SshPeers* Get(std::string* error)
    {
        if (!m_started) {
            m_started = true;
            m_ok = Start(error);
            m_error = *error;
        }
        *error = m_error;
        return m_ok ? &m_peers : NULL;
    }

private:
    bool Start(std::string* error)
    {
        if (!MakeSshPeerUser(error) || !StartSshdPeer(&m_peers.sshd, error) ||
            !StartAsyncsshPeer(&m_peers.asyncssh, error) ||
            !StartDropbearPeer(&m_peers.dropbear, error))
            return false;
        m_peers.keys = MakeHostTempDir("vexaro-session-keys");
        std::string output;
        if (RunHostCommand(std::string(SSH_PEERS_DIR "/make_keys.sh ") + m_peers.keys,
                           &output) != 0) {
            *error = "make_keys.sh failed: " + output;
            return false;
        }
        for (const char* name : kAuthorized) {
            std::string line;
            ReadHostFile(m_peers.keys + "/" + name + ".ref", &line);
            AppendPeerFile(m_peers.sshd, "authorized_keys", line);
            AppendPeerFile(m_peers.asyncssh, "authorized_keys", line);
        }
        return SetRoot(error);
    }

    bool SetRoot(std::string* error)
    {
        m_root = MakeHostTempDir("vexaro-session-root");
        m_peers.keyFolder = m_root + "/ssh_keys";
        if (m_keyRoot.Set(m_root))
            return true;
        *error = "no key folder";
        return false;
    }

    SshPeers m_peers;
    bool m_started = false;
    bool m_ok = false;
    std::string m_error;
    std::string m_root;
    CSshPeerKeyRoot m_keyRoot;
};

static CSshPeerEnvironment* g_environment =
    (CSshPeerEnvironment*)testing::AddGlobalTestEnvironment(new CSshPeerEnvironment);

SshPeers* GetSshPeers(std::string* error)
{
    return g_environment->Get(error);
}

bool InstallKeyFile(const std::string& name)
{
    std::string error;
    SshPeers* peers = GetSshPeers(&error);
    if (!peers)
        return false;
    std::string from = peers->keys + "/" + name;
    std::string to = peers->keyFolder + "/" + name;
    return RunHostCommand("cp " + ShellQuote(from) + " " + ShellQuote(to) + " && cp " +
                          ShellQuote(from + ".ref") + " " + ShellQuote(to + ".pub")) == 0;
}

void ClearKeyFolder()
{
    std::string error;
    SshPeers* peers = GetSshPeers(&error);
    if (peers)
        RunHostCommand("rm -f " + ShellQuote(peers->keyFolder) + "/*");
}
