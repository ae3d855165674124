// The far end of a serial line, started from inside a Wine test by
// serial_peer.py: a socat pty pair whose near end is COMn of the test
// prefix, and on its far end the peer itself (bytes sent, received,
// flooded), agetty with a test user, or the Hayes modem.
//
//   CSerialPeer peer;
//   peer.Start(5, &error);                  // COM5
//   peer.Send("6c6f67696e3a20");            // "login: " from the far end
//   peer.Received(&bytes);                  // what reached the far end
//   peer.Command("agetty", &answer);        // "USER name password"
#pragma once
#include "platform/win32.h"
#include <string>

class CSerialPeer
{
public:
    CSerialPeer() = default;
    CSerialPeer(const CSerialPeer&) = delete;
    CSerialPeer& operator=(const CSerialPeer&) = delete;
    ~CSerialPeer();

    bool Start(unsigned comNumber, std::string* error);
    // Start, then the Hayes modem with its options on the far end; answer
    // is its "OK" or "USER name password".
    bool StartModem(unsigned comNumber, const std::string& options, std::string* answer);
    // One command line; its answer line without the line end.
    bool Command(const std::string& command, std::string* answer);
    bool Send(const std::string& bytes);
    bool Received(std::string* bytes);
    // Until the far end has got at least that many bytes; dispatches this
    // thread's messages meanwhile.
    bool ReceivedAtLeast(size_t count, std::string* bytes, DWORD timeoutMs = 10000);
    // A file of the peer's folder (the modem's log), read whole.
    bool ReadPeerFile(const char* name, std::string* text);
    // The peer's folder as a Windows path, ending in '\'.
    const std::string& folder() const { return m_folder; }
    void Stop();

    unsigned com = 0;

private:
    SOCKET m_control = INVALID_SOCKET;
    bool m_bWinsock = false;
    std::string m_pending;
    std::string m_folder;           // as a Windows path, ending in '\'
};
