// A Telnet peer on loopback that sends one stream of host output and
// closes: it accepts one client, notes when, sends the bytes (0xFF doubled,
// as Telnet data), closes its side and reads until the client has closed
// too, so that nothing the client sent turns the close into a reset. The
// client's negotiation is read and left unanswered, as a peer that speaks
// no options does. Needs WSAStartup.
#pragma once
#include "platform/win32.h"
#include <winsock2.h>
#include <algorithm>
#include <string>

class CStreamPeer {
public:
    ~CStreamPeer()
    {
        if (m_listener != INVALID_SOCKET)
            closesocket(m_listener);
        if (m_hThread) {
            WaitForSingleObject(m_hThread, 10000);
            CloseHandle(m_hThread);
        }
    }

    // Listens on a free port of 127.0.0.1 and serves one client on a
    // thread of its own.
    bool Start(const std::string& bytes)
    {
        for (char c : bytes) {
            m_wire += c;
            if ((BYTE)c == 0xFF)
                m_wire += c;
        }
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in at = {};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof at;
        if (m_listener == INVALID_SOCKET || bind(m_listener, (sockaddr*)&at, sizeof at) != 0 ||
            listen(m_listener, 1) != 0 || getsockname(m_listener, (sockaddr*)&at, &size) != 0)
            return false;
        port = ntohs(at.sin_port);
        m_hThread = CreateThread(NULL, 0, Serve, this, 0, NULL);
        return m_hThread != NULL;
    }

    // The whole stream was sent and the client has closed.
    bool Done() const { return m_done != 0; }

    WORD port = 0;
    LARGE_INTEGER accepted = {};    // performance counter at the connection

private:
    static DWORD WINAPI Serve(void* arg)
    {
        CStreamPeer* p = (CStreamPeer*)arg;
        SOCKET s = accept(p->m_listener, NULL, NULL);
        QueryPerformanceCounter(&p->accepted);
        for (size_t sent = 0; s != INVALID_SOCKET && sent < p->m_wire.size();) {
            int n = send(s, p->m_wire.data() + sent,
                         (int)std::min<size_t>(p->m_wire.size() - sent, 65536), 0);
            if (n <= 0)
                break;
            sent += n;
        }
        if (s != INVALID_SOCKET) {
            shutdown(s, SD_SEND);
            char buffer[4096];
            while (recv(s, buffer, sizeof buffer, 0) > 0) {
            }
            closesocket(s);
        }
        InterlockedExchange(&p->m_done, 1);
        return 0;
    }

    SOCKET m_listener = INVALID_SOCKET;
    std::string m_wire;
    volatile LONG m_done = 0;
    HANDLE m_hThread = NULL;
};
