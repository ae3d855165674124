/*
 * Runs SSH session tests against real servers: SetUp fetches the peers, clears the key folder and
 * creates the owner window, and TearDown ends a connection still open by destroying that owner.
 * Login starts a connection to the port of the chosen kind and waits for its shell; LoginAndEcho
 * goes on to run the marker command and leave the shell. The checks afterwards read the events the
 * owner has collected and the known-hosts file on disk.
 */
#include "platform/win32.h"
#include "SshPeerFixture.h"
#include "SshHostTools.h"

void SshPeerTest::SetUp()
{
    std::string error;
    m_peers = GetSshPeers(&error);
    ASSERT_TRUE(m_peers) << error;
    ClearKeyFolder();
    m_owner.reset(new CSshPeerOwner);
    ASSERT_TRUE(m_owner->m_hWnd) << "no owner window: is there an X display?";
}

void SshPeerTest::TearDown()
{
    m_owner.reset();
}

SshPeerTarget SshPeerTest::Target(SshPeerKind kind) const
{
    switch (kind) {
    case PEER_SSHD: return { &m_peers->sshd, "echo mark$((6*7))", "\r" };
    case PEER_DROPBEAR: return { &m_peers->dropbear, "echo mark$((6*7))", "\r" };
    default: return { &m_peers->asyncssh, "echo mark42", "\r\n" };
    }
}

Ssh2Prefs SshPeerTest::PrefsWith(int kind, const std::vector<int>& indexes)
{
    Ssh2Prefs prefs;
    DefaultSsh2Prefs(&prefs);
    int first = 0, slots = 0;
    Ssh2PrefsListPlace(kind, &first, &slots);
    // The record is addressed as plain bytes, with first as the offset of the list. Three slots
    // and indexes {1} give 1, 255, 255; indexes beyond the slot count are dropped.
    BYTE* list = (BYTE*)&prefs + first;
    for (int i = 0; i < slots; i++)
        list[i] = i < (int)indexes.size() ? (BYTE)indexes[i] : SSH_METHOD_LIST_END;
    return prefs;
}

bool SshPeerTest::Login(SshPeerKind kind, const char* user, const char* password,
                        const Ssh2Prefs* prefs)
{
    if (!m_owner->Start(Target(kind).server->port, user, password, SSH_PROTO_SSH2, prefs))
        return false;
    return m_owner->WaitFor(SSHEV_SHELL_READY);
}

bool SshPeerTest::LoginAndEcho(SshPeerKind kind, const char* user, const char* password,
                               const Ssh2Prefs* prefs)
{
    SshPeerTarget target = Target(kind);
    if (!Login(kind, user, password, prefs))
        return false;
    m_owner->SendText(std::string(target.command) + target.lineEnd);
    bool echoed = m_owner->WaitForData("mark42");
    m_owner->SendText(std::string("exit") + target.lineEnd);
    // The wait stands before echoed so that the worker's end is awaited even when the marker did
    // not come.
    return m_owner->WaitFor(SSHEV_WORKER_ENDED) && echoed;
}

void SshPeerTest::ExpectNotShown(const std::string& secret) const
{
    for (const SshPeerEvent& event : m_owner->m_events)
        EXPECT_EQ(event.text.find(secret), std::string::npos)
            << "code " << event.code << ": " << event.text;
}

std::string SshPeerTest::KnownHosts() const
{
    std::string text;
    ReadHostFile(m_peers->keyFolder + "/known_hosts2", &text);
    return text;
}
