// A peer process on the host (telnet_peer.py), started from inside the
// Wine test: it reports its ports in a ready file, answers on a control
// connection with what it recorded, and stops when that connection closes.
#pragma once
#include "platform/win32.h"
#include <string>

class CTestPeer
{
public:
    CTestPeer() = default;
    CTestPeer(const CTestPeer&) = delete;
    CTestPeer& operator=(const CTestPeer&) = delete;
    ~CTestPeer();

    // args: "script BIND_ADDRESS", "stall" or "telnetd". On failure error
    // says why ("ERROR ..." lines of the peer included).
    bool Start(const std::string& args, std::string* error);
    // The scripted peer's steps, sent before the client connects.
    bool Play(const std::string& steps);
    // Waits for the peer's record, dispatching this thread's messages.
    bool ReadRecord(std::string* bytes, DWORD timeoutMs = 20000);
    void Stop();

    WORD port = 0;

private:
    SOCKET m_control = INVALID_SOCKET;
    bool m_bWinsock = false;
    std::string m_received;
};

std::string ToHex(const std::string& bytes);
std::string FromHex(const std::string& hex);
