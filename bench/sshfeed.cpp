// sshfeed: how fast printable data from a pty shell of OpenSSH's sshd on
// loopback comes through CSsh2Session into the terminal, beside OpenSSH's
// own client fetching the same output from the same server.
#include "platform/win32.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "TermHarness.h"
#include "SshHostTools.h"
#include "SshPeerKeyRoot.h"
#include "SshPeerOwner.h"
#include "SshPeerServers.h"
#include "ui_test.h"

namespace {

const char kHelp[] =
    "usage: sshfeed [--mib N] [--terminal on|off]\n"
    "Starts sshd on loopback (aes128-cbc, hmac-sha1) and runs\n"
    "  base64 -w 76 /dev/zero | head -c N MiB (default 256)\n"
    "in a pty shell twice: once through CSsh2Session, every block fed on the\n"
    "session's thread to an 80 x 24 terminal in a visible window as a\n"
    "session feeds it (parsed, stored, drawn into its back buffer, the\n"
    "window invalidated and painted by its own thread), once through\n"
    "OpenSSH's 'ssh -tt' into /dev/null. Prints\n"
    "both rates in MB/s (MB = 10^6 bytes of the shell's output) and their\n"
    "ratio. With --terminal off the session's bytes are only counted.\n";

// Command has the shell compute the 42, so the pty's echo of the typed line never holds this text;
// only the finished command prints it.
const char kMarker[] = "DONE42";

// Counts and feeds the bytes, and notes when the marker has come.
struct Sink {
    CTermHarness* terminal;
    long long bytes;
    // At most the last 16 bytes seen, kept between blocks so that a marker split over two of them
    // is still found.
    std::string tail;
    // Set in the data callback and polled by ThroughSession's PumpUntil.
    volatile bool done;
};

// The size is widened before the shift, since 2048 MiB would already overflow an int; 256 gives
// 268435456. The marker comes after head has ended, so seeing it means that all the data came
// before it.
std::string Command(int mib)
{
    return "base64 -w 76 /dev/zero | head -c " + std::to_string((long long)mib << 20) +
           "; echo; echo DONE$((40+2))";
}

// Seconds from an arbitrary origin: only the difference of two calls means anything.
double Now()
{
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

// Seconds for the program's side, -1 when it failed.
double ThroughSession(const SshPeerServer& sshd, int mib, bool feed, long long* bytes)
{
    // Declared before the owner, as is the sink: locals are destroyed in reverse order, so both
    // outlive the owner whose callback holds references to them.
    CTermHarness terminal;
    if (!terminal.Create(80, 24, CTermHarness::DefaultOptions(), feed))
        return -1;
    Sink sink = { &terminal, 0, std::string(), false };
    CSshPeerOwner owner;
    owner.m_bKeepData = false;
    owner.m_onData = [&](const BYTE* data, int length) {
        // The block size equals the length, so the terminal takes each block whole, just as it
        // arrived.
        if (feed)
            terminal.Feed(data, length, length);
        sink.bytes += length;
        sink.tail.append((const char*)data, length);
        // The search comes before the trim: a marker followed by more than 16 bytes in the same
        // block would otherwise be cut away unseen.
        if (sink.tail.find(kMarker) != std::string::npos)
            sink.done = true;
        if (sink.tail.size() > 16)
            sink.tail.erase(0, sink.tail.size() - 16);
    };
    Ssh2Prefs prefs;
    DefaultSsh2Prefs(&prefs);
    // Filling both lists with the end mark and then setting entry 0 leaves one method in each, so
    // the session can offer nothing but the pair that ThroughOpenSsh also asks for.
    memset(prefs.cipher, SSH_METHOD_LIST_END, sizeof prefs.cipher);
    memset(prefs.mac, SSH_METHOD_LIST_END, sizeof prefs.mac);
    prefs.cipher[0] = (BYTE)Ssh2MethodIndexFromName(SSH2_METHOD_CIPHER, "aes128-cbc");
    prefs.mac[0] = (BYTE)Ssh2MethodIndexFromName(SSH2_METHOD_MAC, "hmac-sha1");
    if (!owner.Start(sshd.port, kSshPeerUser, kSshPeerPassword, SSH_PROTO_SSH2, &prefs) ||
        !owner.WaitFor(SSHEV_SHELL_READY))
        return -1;
    // Gives the shell's greeting and first prompt time to arrive, so that the reset below takes
    // them out of the count.
    PumpFor(300);
    sink.bytes = 0;
    // Connection and login are already over here; the clock covers the typed command up to its
    // marker.
    double start = Now();
    owner.SendText(Command(mib) + "\r");
    bool done = PumpUntil([&] { return sink.done; }, 600000);
    double seconds = Now() - start;
    *bytes = sink.bytes;
    // Running out of time before the marker counts as a failed run, not as a slow one.
    return done ? seconds : -1;
}

// Seconds for ssh's side, -1 when it failed. The clock spans the whole ssh process, with its
// connection and login.
double ThroughOpenSsh(const SshPeerServer& sshd, int mib)
{
    std::string askpass = sshd.dir + "/askpass";
    // ssh runs this script to get the password, hence the execute permission. The password stands
    // in single quotes, so it must not contain one.
    WriteHostFile(askpass, std::string("#!/bin/sh\necho '") + kSshPeerPassword + "'\n", 0700);
    // With its input from /dev/null ssh cannot prompt: the password is forced through the askpass
    // script, and the host key is accepted unasked and not remembered. -tt demands a pty although
    // the input is no terminal. ShellQuote keeps the pipe and the $((40+2)) for the remote shell.
    std::string line =
        "SSH_ASKPASS=" + askpass + " SSH_ASKPASS_REQUIRE=force DISPLAY=:0 ssh -tt -q "
        "-c aes128-cbc -m hmac-sha1 -o KexAlgorithms=diffie-hellman-group14-sha1 "
        "-o HostKeyAlgorithms=ssh-rsa -o UserKnownHostsFile=/dev/null "
        "-o StrictHostKeyChecking=no -o PreferredAuthentications=password -p " +
        std::to_string(sshd.port) + " " + kSshPeerUser + "@127.0.0.1 " +
        ShellQuote(Command(mib)) + " > /dev/null < /dev/null";
    double start = Now();
    int status = RunHostCommand(line);
    double seconds = Now() - start;
    // ssh passes on the remote command's status, here that of the last echo, or 255 for an error
    // of its own.
    return status == 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    int mib = 256;
    bool feed = true;
    for (int i = 1; i < argc; i++) {
        // An option without its value fails the second test and ends in the usage text.
        if (!strcmp(argv[i], "--mib") && i + 1 < argc) {
            mib = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--terminal") && i + 1 < argc) {
            // Any value but "off" leaves the terminal on.
            feed = strcmp(argv[++i], "off") != 0;
        } else {
            fputs(kHelp, strcmp(argv[i], "--help") ? stderr : stdout);
            return strcmp(argv[i], "--help") ? 2 : 0;
        }
    }
    std::string error;
    SshPeerServer sshd;
    std::string root = MakeHostTempDir("vexaro-sshfeed");
    CSshPeerKeyRoot keyRoot;
    if (mib < 1 || !MakeSshPeerUser(&error) || !StartSshdPeer(&sshd, &error) ||
        !keyRoot.Set(root)) {
        fprintf(stderr, "sshfeed: %s\n", error.c_str());
        return 1;
    }
    long long bytes = 0;
    double ours = ThroughSession(sshd, mib, feed, &bytes);
    double theirs = ThroughOpenSsh(sshd, mib);
    // The key root goes back before RemoveHostTree deletes the folder it was set to.
    keyRoot.Restore();
    StopSshPeer(&sshd);
    RemoveHostTree(root);
    // Catches the -1 of a failed run and also a zero time, which the rates below would divide by.
    if (ours <= 0 || theirs <= 0) {
        fprintf(stderr, "sshfeed: a run failed (session %.1f s, ssh %.1f s)\n", ours, theirs);
        return 1;
    }
    // ssh's output was thrown away uncounted, so both rates use the session's byte count; the
    // ratio is therefore simply theirs / ours in seconds.
    double ourRate = bytes / ours / 1e6, theirRate = bytes / theirs / 1e6;
    printf("%d MiB of base64 text through a pty shell, aes128-cbc, hmac-sha1\n", mib);
    printf("CSsh2Session %s: %8.1f MB/s (%lld bytes, %.1f s)\n",
           feed ? "into the terminal" : "(bytes counted) ", ourRate, bytes, ours);
    printf("OpenSSH ssh -tt to /dev/null:   %8.1f MB/s (%.1f s)\n", theirRate, theirs);
    printf("ratio: %.2fx\n", ourRate / theirRate);
    return 0;
}
