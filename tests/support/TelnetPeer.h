// Telnet peers on the host, started from inside a Wine test by
// telnet_peer.py: a scripted peer, a listener that never accepts, and
// inetutils telnetd behind socat, with our login script or with the real
// login program and a test user. The peer stops when this object does.
//
// For an end-to-end test of the program:
//   CTelnetPeer peer;
//   peer.Start("telnetd", &error);        // or "login"; both need root
//   ... connect to 127.0.0.1:peer.port with prompts "login:" and
//   "password:" (for "login": peer.user and peer.password) ...
//   peer.ReadPeerFile("login-record.txt", &text);  // "user|password|TERM|rows cols\n"
//   peer.ReadPeerFile("commands.txt", &text, "echo hello\n");
#pragma once
#include "platform/win32.h"
#include <string>
#include "hex_text.h"

class CTelnetPeer
{
public:
    CTelnetPeer() = default;
    CTelnetPeer(const CTelnetPeer&) = delete;
    CTelnetPeer& operator=(const CTelnetPeer&) = delete;
    ~CTelnetPeer();

    // Stops an earlier peer of this object first. args: "script
    // BIND_ADDRESS", "stall", "telnetd" or "login". On failure error says
    // why (the peer's "ERROR ..." line included; one that needs root says
    // "root").
    bool Start(const std::string& args, std::string* error);
    // The scripted peer's steps, sent before the client connects.
    bool Play(const std::string& steps);
    // The scripted peer's record of what the client sent, once the
    // connection has ended; dispatches this thread's messages meanwhile.
    bool ReadRecord(std::string* bytes, DWORD timeoutMs = 20000);
    // telnetd: a file the login script writes in the peer's folder, once it
    // exists (and, with untilContains, once it holds that text);
    // dispatches this thread's messages meanwhile.
    bool ReadPeerFile(const char* name, std::string* text, const char* untilContains = "",
                  DWORD timeoutMs = 20000);
    void Stop();
    // telnetd: the peer's folder as a Windows path, ending in '/'.
    const std::string& folder() const { return m_folder; }

    WORD port = 0;
    std::string user, password;     // "login": the test user made for this peer

private:
    SOCKET m_control = INVALID_SOCKET;
    bool m_bWinsock = false;
    std::string m_received;
    std::string m_folder;           // the peer's folder as a Windows path, ending in '/'
};
