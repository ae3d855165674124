#include "SshPeerServers.h"
#include "SshHostTools.h"
#include <cstdlib>

const char kSshPeerUser[] = "vxsshpeer";
const char kSshPeerPassword[] = "Vx-peer-Secret7";

static const std::string kPeers = SSH_PEERS_DIR;

bool MakeSshPeerUser(std::string* error)
{
    std::string output;
    if (RunHostCommand(kPeers + "/ssh_user.sh " + kSshPeerUser + " " + kSshPeerPassword,
                       &output) == 0)
        return true;
    *error = "cannot make the test user: " + output;
    return false;
}

// The test program links Winsock, whose socket calls take the place of the
// C library's in this file: ports are found and awaited by host programs.
static int PickFreePort()
{
    // Binding to port 0 lets the system choose a free port. The socket closes when the script
    // ends, so the server can bind the number it printed.
    std::string output;
    if (RunHostCommand("/usr/bin/python3 -c 'import socket; s = socket.socket(); "
                       "s.bind((\"127.0.0.1\", 0)); print(s.getsockname()[1])'",
                       &output) != 0)
        return -1;
    return atoi(output.c_str());
}

static bool WaitForFile(const std::string& path)
{
    // 200 tries with 0.1 s between them give the file about 20 seconds to appear.
    return RunHostCommand("for i in $(seq 200); do [ -e " + ShellQuote(path) +
                          " ] && exit 0; sleep 0.1; done; exit 1") == 0;
}

static bool WaitForPort(int port)
{
    // Opening /dev/tcp is a feature of bash, which is why the probe runs in bash explicitly. It
    // makes a real connection that closes again at once, so the server sees one or more clients
    // before the test's own.
    std::string probe = "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port);
    return RunHostCommand("for i in $(seq 200); do bash -c " + ShellQuote(probe) +
                          " 2>/dev/null && exit 0; sleep 0.1; done; exit 1") == 0;
}

// Starts command (with PORT and DIR filled in) on a free port and waits
// until the port answers, or, for a peer that serves one client only,
// until it has made the ready file of its folder.
static bool StartOnFreePort(SshPeerServer* server, const char* prefix,
                            const std::string& command, const char* record,
                            std::string* error, const char* readyFile = NULL)
{
    server->dir = MakeHostTempDir(prefix);
    server->port = PickFreePort();
    if (server->dir.empty() || server->port <= 0) {
        *error = "no folder or port for the peer";
        return false;
    }
    server->recordPath = server->dir + "/" + record;
    std::string line = command;
    // The tokens are replaced wherever they occur, also inside a script passed along in the
    // command. Each loop ends only when its token is gone, so the folder path must not contain DIR
    // itself.
    for (size_t at; (at = line.find("PORT")) != std::string::npos;)
        line.replace(at, 4, std::to_string(server->port));
    for (size_t at; (at = line.find("DIR")) != std::string::npos;)
        line.replace(at, 3, server->dir);
    std::string output = server->dir + "/output.log";
    // A test program that dies takes its servers along.
    server->pid = StartHostCommand("exec setpriv --pdeathsig TERM -- /bin/sh -c " +
                                       ShellQuote(line),
                                   output);
    // Probing the port would use up the only client of a one-client peer, so such a peer is
    // awaited by its ready file.
    if (server->pid > 0 && (readyFile ? WaitForFile(server->dir + "/" + readyFile)
                                      : WaitForPort(server->port)))
        return true;
    // What the command printed becomes the reason in the error text.
    ReadHostFile(output, error);
    *error = std::string(prefix) + " did not start: " + *error;
    return false;
}

bool StartSshdPeer(SshPeerServer* server, std::string* error)
{
    // With exec the script takes the place of the shell, so the process id stored for the server
    // and the parent-death signal stay with it.
    return StartOnFreePort(server, "vexaro-sshd", "exec " + kPeers + "/sshd_peer.sh DIR PORT",
                           "sshd.log", error);
}

bool StartAsyncsshPeer(SshPeerServer* server, std::string* error)
{
    return StartOnFreePort(server, "vexaro-asyncssh",
                           "exec /usr/bin/python3 " + kPeers + "/asyncssh_server.py PORT DIR",
                           "record.jsonl", error);
}

bool StartDropbearPeer(SshPeerServer* server, std::string* error)
{
    // The host key is made first, and && keeps dropbear from starting without it. -F holds it in
    // the foreground under the stored process id, and -E sends its log to stderr, which is
    // redirected to the record.
    return StartOnFreePort(server, "vexaro-dropbear",
                           "dropbearkey -t rsa -f DIR/host_rsa >/dev/null 2>&1 && "
                           "exec dropbear -F -E -m -P DIR/pid -r DIR/host_rsa "
                           "-p 127.0.0.1:PORT 2>DIR/dropbear.log",
                           "dropbear.log", error);
}

bool StartIdentPeer(SshPeerServer* server, const std::string& script, std::string* error)
{
    // The script is quoted here for the inner shell; StartOnFreePort quotes the whole line once
    // more for the outer one.
    return StartOnFreePort(server, "vexaro-ident",
                           "exec /usr/bin/python3 " + kPeers + "/ident_peer.py PORT DIR/client " +
                               ShellQuote(script),
                           "client", error, "client.ready");
}

bool StartSsh1Peer(SshPeerServer* server, const std::string& options, std::string* error)
{
    return StartOnFreePort(server, "vexaro-ssh1",
                           "exec /usr/bin/python3 -W ignore " + kPeers +
                               "/ssh1_server.py PORT DIR " + ShellQuote(options),
                           "record.jsonl", error, "ready");
}

void StopSshPeer(SshPeerServer* server)
{
    // The process is stopped before its folder goes, as it may still be writing there. The record
    // is lost with the folder, so it has to be read earlier.
    StopHostCommand(server->pid);
    server->pid = -1;
    RemoveHostTree(server->dir);
}

std::string PeerRecord(const SshPeerServer& server)
{
    std::string text;
    ReadHostFile(server.recordPath, &text);
    return text;
}

size_t PeerRecordLength(const SshPeerServer& server)
{
    return PeerRecord(server).size();
}

std::string RecordSince(const SshPeerServer& server, size_t length)
{
    std::string text = PeerRecord(server);
    // A record that has not grown, or is shorter than the noted length, gives an empty string,
    // which also keeps substr within its range.
    return length < text.size() ? text.substr(length) : std::string();
}

bool AppendPeerFile(const SshPeerServer& server, const char* name, const std::string& line)
{
    std::string path = server.dir + "/" + name;
    std::string text;
    ReadHostFile(path, &text);
    // The file is read and rewritten whole, so the existing text must already end in a newline for
    // the new line to stand alone.
    return WriteHostFile(path, text + line + "\n", 0644);
}
