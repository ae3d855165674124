// What every SSH session test shares, set up once per test program: the
// three servers, the test user, key files made by ssh-keygen and
// puttygen, and an address-book root of its own whose key folder the
// program uses.
#pragma once
#include "platform/win32.h"
#include <string>
#include "SshPeerServers.h"

struct SshPeers
{
    SshPeerServer sshd;
    SshPeerServer asyncssh;
    SshPeerServer dropbear;
    std::string keys;       // host folder of make_keys.sh
    std::string keyFolder;  // host path of the program's key folder
};

// The servers, started on first use; NULL (and error) when they cannot be.
SshPeers* GetSshPeers(std::string* error);

// Puts key file NAME of the made keys (and its public key as NAME.pub)
// into the key folder.
bool InstallKeyFile(const std::string& name);
// Empties the key folder (keys and known hosts).
void ClearKeyFolder();
