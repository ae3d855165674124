// The fixture of the SSH session tests: a fresh key folder, an owner
// window, and the steps of a login against one of the real servers.
#pragma once
#include "platform/win32.h"
#include <memory>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "SshPeerEnvironment.h"
#include "SshPeerOwner.h"

// One server of the tests and how its shell is driven: sshd's shell
// echoes the command line, so the marker is built by the shell.
struct SshPeerTarget
{
    const SshPeerServer* server;
    const char* command;    // prints "mark42"
    const char* lineEnd;
};

enum SshPeerKind { PEER_SSHD, PEER_ASYNCSSH, PEER_DROPBEAR };

class SshPeerTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    SshPeerTarget Target(SshPeerKind kind) const;
    // Preferences with one list replaced (255 ends it).
    static Ssh2Prefs PrefsWith(int kind, const std::vector<int>& indexes);
    // Logs in, runs the marker command, exits the shell; true when the
    // marker came back and the worker ended.
    bool LoginAndEcho(SshPeerKind kind, const char* user, const char* password,
                      const Ssh2Prefs* prefs = NULL);
    // Logs in and waits for the end of the attempt: true when the shell
    // became ready.
    bool Login(SshPeerKind kind, const char* user, const char* password,
               const Ssh2Prefs* prefs = NULL);
    // No text of any event holds the secret.
    void ExpectNotShown(const std::string& secret) const;
    std::string KnownHosts() const;

    SshPeers* m_peers = NULL;
    std::unique_ptr<CSshPeerOwner> m_owner;
};
