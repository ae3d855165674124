// The fixture of the protocol 1 session tests: our server started per
// test with its options (its host key kept for the whole test program),
// a fresh key folder, an owner window, and the steps of a login.
#pragma once
#include "platform/win32.h"
#include <memory>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "SshPeerKeyRoot.h"
#include "SshPeerOwner.h"
#include "SshPeerServers.h"

class Ssh1PeerTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // options: JSON members without braces; the user is "pilot" with the
    // password "Ssh1-Secret-77" unless the options say otherwise.
    bool StartServer(const std::string& options);
    // Stops the server and makes a new owner: the next case of a table.
    void Restart();
    // Cipher and method numbers in order (empty: the defaults).
    static Ssh1Prefs Prefs(const std::vector<int>& ciphers, const std::vector<int>& auths,
                           int level);
    // Logs in as pilot; true when the shell became ready.
    bool Login(const char* password, const Ssh1Prefs* prefs);
    // Types "echo hello", waits for its output, types "exit"; true when
    // both came through and the worker ended.
    bool EchoAndExit();
    // The value of key in the first record line of the event ("" when none).
    static std::string Field(const std::string& record, const char* event, const char* key);
    void ExpectNotShown(const std::string& secret) const;
    std::string KnownHosts() const;
    // Records the server's host key in "known_hosts", so that no question
    // comes; its line in *line.
    bool TrustHostKey(std::string* line = nullptr);
    // Copies key file NAME of Ssh1KeyFiles and NAME.pub into the key folder.
    bool InstallKey(const std::string& name);

    SshPeerServer m_server;
    std::string m_root;
    std::string m_keyFolder;
    CSshPeerKeyRoot m_keyRoot;
    std::unique_ptr<CSshPeerOwner> m_owner;
};

// The host folder holding the host key every test's server uses.
std::string Ssh1HostKeyFolder();
// The host folder of make_ssh1_keys.sh, made on first use ("" when the
// tools failed).
std::string Ssh1KeyFiles();
