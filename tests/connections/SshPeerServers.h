// The SSH servers of the session tests, started by the tests themselves on
// a free loopback port, each with its keys, configuration and record in a
// folder of its own, and stopped by process id. Free of Windows headers,
// like its source.
#pragma once
#include <string>

// The local account sshd and dropbear let in.
extern const char kSshPeerUser[];
extern const char kSshPeerPassword[];

struct SshPeerServer
{
    int pid = -1;
    int port = 0;
    std::string dir;
    // sshd's DEBUG1 log, asyncssh's JSON lines or dropbear's output.
    std::string recordPath;
};

// Makes the account (when missing) and sets its password.
bool MakeSshPeerUser(std::string* error);
bool StartSshdPeer(SshPeerServer* server, std::string* error);
bool StartAsyncsshPeer(SshPeerServer* server, std::string* error);
bool StartDropbearPeer(SshPeerServer* server, std::string* error);
// The identification peer with its JSON script; its record (the client's
// first line, hex) in server->recordPath.
bool StartIdentPeer(SshPeerServer* server, const std::string& script, std::string* error);
// Our protocol 1 server with its JSON options (ssh1_server.py); its
// record (one JSON line per event) in server->recordPath.
bool StartSsh1Peer(SshPeerServer* server, const std::string& options, std::string* error);
void StopSshPeer(SshPeerServer* server);

// What the record holds now; RecordSince gives what was added after the
// length a test noted first.
std::string PeerRecord(const SshPeerServer& server);
size_t PeerRecordLength(const SshPeerServer& server);
std::string RecordSince(const SshPeerServer& server, size_t length);
// Appends a line to a file of the server's folder (authorized_keys).
bool AppendPeerFile(const SshPeerServer& server, const char* name, const std::string& line);
