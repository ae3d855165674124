// Ping and Trace Route as a session of the terminal window: a worker that
// sends ICMP echo requests and prints every request, reply and statistic
// into the terminal, and ends by posting SESTAT_CLOSED.
#pragma once
#include "platform/win32.h"
#include <ipexport.h>
#include "connections/NetworkPath.h"
#include "connections/SessionOutput.h"

// The buffers of one echo request; they outlive the run when the platform
// still holds them after a stop (see AbandonEchoBlock in the source).
struct PING_ECHO_BLOCK;

class CPingTraceSession
{
public:
    // Starts the worker at once; a Winsock or thread failure posts
    // SESTAT_CLOSED instead. The terminal must outlive the object.
    CPingTraceSession(HWND owner, CTerminal* terminal, const wchar_t* host, BOOL pingMode,
                      WORD packetSize, DWORD replyTimeout, BOOL audioFeedback,
                      BOOL useNetworkPath);
    // Stops the run and waits for the worker, never for a pending echo;
    // call on the owner's thread.
    ~CPingTraceSession();
    CPingTraceSession(const CPingTraceSession&) = delete;
    CPingTraceSession& operator=(const CPingTraceSession&) = delete;

    // Any thread: the worker ends its run at once, also inside an echo
    // request; with markEnded the run counts as ended.
    void Stop(BOOL markEnded);

    static DWORD WINAPI ThreadProc(LPVOID param);
    void Run();

    SESSION_OUTPUT m_output;
    HANDLE m_hWorker;
    volatile BOOL m_bWorkerEnded;
    char* m_pszHostName;        // as entered, ANSI; NULL for a dotted address
    char* m_pszAddress;         // the dotted address pinged
    HANDLE m_hIcmp;             // the worker's alone; INVALID_HANDLE_VALUE when none
    HANDLE m_hStopEvent;        // manual reset, set by Stop
    BOOL m_bPingMode;
    WORD m_nPacketSize;
    DWORD m_dwReplyTimeout;
    BOOL m_bAudioFeedback;
    BOOL m_bUseNetworkPath;
    const wchar_t* m_pszModeText;   // "PING" or "Trace Route"
    wchar_t* m_pszHost;             // as entered

private:
    enum EchoResult
    {
        ECHO_REPLY,
        ECHO_FAILED,
        ECHO_STOPPED,
    };

    BOOL BringUpNetworkPath();
    void ReleaseConnection();
    HANDLE ResolveHost();
    BOOL LookUpAddress();
    void RunPing();
    void PingLoop(PING_ECHO_BLOCK* block);
    void PrintReply(const ICMP_ECHO_REPLY* reply);
    void PrintStatistics();
    void PrintTime(const char* label, DWORD ms);
    void RunTraceRoute();
    BOOL TraceHop(PING_ECHO_BLOCK* block, int ttl, int* hops);
    void PrintHop(int hop, const ICMP_ECHO_REPLY* reply);
    EchoResult Echo(PING_ECHO_BLOCK* block, WORD size, IP_OPTION_INFORMATION* options,
                    DWORD* status);
    BOOL Pause(DWORD ms);
    BOOL IsStopped() const;
    void CloseIcmp();
    void End();
    void Print(const char* format, ...);
    void SendEvent(WPARAM code, LPARAM lParam);
    void PostEvent(WPARAM code, LPARAM lParam);

    in_addr m_address;
    CRITICAL_SECTION m_csPath;  // the stop mark and the network path
    volatile BOOL m_bStopped;
    CNetworkPathHolder m_networkPath;   // the session's network path
    int m_nSent, m_nReceived;
    DWORD m_dwMinTime, m_dwMaxTime, m_dwTimeSum;
    BOOL m_bWinsockStarted;
};
