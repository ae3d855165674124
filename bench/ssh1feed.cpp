// ssh1feed: how fast printable output of our protocol 1 server comes
// through CSsh1Session (3des and blowfish, bytes counted), beside Debian's
// ssh1 client reading the same output from the same server in the same run.
#include "platform/win32.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "SshHostTools.h"
#include "SshPeerKeyRoot.h"
#include "SshPeerOwner.h"
#include "SshPeerServers.h"
#include "ui_test.h"

namespace {

const char kHelp[] =
    "usage: ssh1feed [--mib N]\n"
    "Starts the protocol 1 test server on loopback and has it print N MiB\n"
    "(default 32) of printable lines three times: through CSsh1Session with\n"
    "3des and with blowfish (the bytes counted), and through 'ssh1 -c 3des'\n"
    "into /dev/null. Prints the rates in MB/s (10^6 bytes of output) and the\n"
    "ratio of 3des to ssh1.\n";

const char kPassword[] = "Ssh1-Bench-1";
const char kMarker[] = "flood done";

double Now()
{
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

// Seconds for the program's side, -1 when it failed.
double ThroughSession(const SshPeerServer& server, int cipher, long long* bytes)
{
    CSshPeerOwner owner;
    owner.m_bKeepData = false;
    std::string tail;
    volatile bool done = false;
    long long count = 0;
    owner.m_onData = [&](const BYTE* data, int length) {
        count += length;
        tail.append((const char*)data, length);
        if (tail.find(kMarker) != std::string::npos)
            done = true;
        if (tail.size() > 16)
            tail.erase(0, tail.size() - 16);
    };
    Ssh1Prefs prefs;
    DefaultSsh1Prefs(&prefs);
    prefs.cipher[0] = (BYTE)cipher;
    prefs.cipher[1] = prefs.cipher[2] = SSH_METHOD_LIST_END;
    if (!owner.Start(server.port, "pilot", kPassword, SSH_PROTO_SSH1, NULL, &prefs) ||
        !owner.WaitFor(SSHEV_SHELL_READY))
        return -1;
    PumpFor(300);
    count = 0;
    double start = Now();
    owner.SendText("flood\r");
    bool finished = PumpUntil([&] { return done; }, 600000);
    double seconds = Now() - start;
    *bytes = count;
    owner.SendText("exit\r");
    owner.WaitFor(SSHEV_WORKER_ENDED, 5000);
    return finished ? seconds : -1;
}

double ThroughSsh1(const SshPeerServer& server, const std::string& keys)
{
    std::string askpass = server.dir + "/askpass";
    WriteHostFile(askpass, std::string("#!/bin/sh\necho '") + kPassword + "'\n", 0700);
    std::string line = "cd " + server.dir + " && cp host_key.pub known && OPENSSL_CONF=" + keys +
                       "/openssl.cnf SSH_ASKPASS=" + askpass + " DISPLAY=:0 setsid -w ssh1 -1 "
                       "-F /dev/null -q -c 3des -o RSAAuthentication=no -o "
                       "UserKnownHostsFile=known -o GlobalKnownHostsFile=/dev/null -o "
                       "StrictHostKeyChecking=yes -p " + std::to_string(server.port) +
                       " -l pilot 127.0.0.1 flood > /dev/null < /dev/null";
    double start = Now();
    int status = RunHostCommand(line);
    double seconds = Now() - start;
    return status == 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    int mib = 32;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--mib") && i + 1 < argc) {
            mib = atoi(argv[++i]);
        } else {
            fputs(kHelp, strcmp(argv[i], "--help") ? stderr : stdout);
            return strcmp(argv[i], "--help") ? 2 : 0;
        }
    }
    std::string error;
    SshPeerServer server;
    std::string root = MakeHostTempDir("vexaro-ssh1feed");
    std::string keys = MakeHostTempDir("vexaro-ssh1feed-keys");
    CSshPeerKeyRoot keyRoot;
    std::string options = "{\"passwords\": {\"pilot\": \"" + std::string(kPassword) +
                          "\"}, \"ciphers\": 72, \"output_bytes\": " +
                          std::to_string((long long)mib << 20) + "}";
    // make_ssh1_keys.sh writes the provider configuration ssh1 needs.
    if (mib < 1 || RunHostCommand(SSH_PEERS_DIR "/make_ssh1_keys.sh " + keys) != 0 ||
        !StartSsh1Peer(&server, options, &error) || !keyRoot.Set(root)) {
        fprintf(stderr, "ssh1feed: %s\n", error.c_str());
        return 1;
    }
    long long bytes3des = 0, bytesBlowfish = 0;
    double ours3des = ThroughSession(server, 3, &bytes3des);
    double oursBlowfish = ThroughSession(server, 6, &bytesBlowfish);
    double theirs = ThroughSsh1(server, keys);
    keyRoot.Restore();
    StopSshPeer(&server);
    RemoveHostTree(root);
    RemoveHostTree(keys);
    if (ours3des <= 0 || oursBlowfish <= 0 || theirs <= 0) {
        fprintf(stderr, "ssh1feed: a run failed (3des %.1f s, blowfish %.1f s, ssh1 %.1f s)\n",
                ours3des, oursBlowfish, theirs);
        return 1;
    }
    double rate3des = bytes3des / ours3des / 1e6;
    double rateBlowfish = bytesBlowfish / oursBlowfish / 1e6;
    double rateSsh1 = bytes3des / theirs / 1e6;
    printf("%d MiB of printable lines from the protocol 1 test server\n", mib);
    printf("CSsh1Session 3des (bytes counted):     %8.2f MB/s (%lld bytes, %.1f s)\n", rate3des,
           bytes3des, ours3des);
    printf("CSsh1Session blowfish (bytes counted): %8.2f MB/s (%lld bytes, %.1f s)\n",
           rateBlowfish, bytesBlowfish, oursBlowfish);
    printf("ssh1 -c 3des to /dev/null:             %8.2f MB/s (%.1f s)\n", rateSsh1, theirs);
    printf("ratio 3des / ssh1: %.2fx\n", rate3des / rateSsh1);
    return 0;
}
