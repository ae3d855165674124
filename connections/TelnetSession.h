// One Telnet connection to a host: a reader thread that brings up the
// network path, resolves, connects, answers the option negotiation, feeds
// the terminal and runs the automatic login; the user-interface thread
// sends user data, window sizes and binary-mode changes, and disconnects.
#pragma once
#include "platform/win32.h"
#include "connections/AutoLogin.h"
#include "connections/NetworkPath.h"

class CTerminal;

enum TelnetByte : BYTE
{
    TELNET_IAC = 255,
    TELNET_DONT = 254,
    TELNET_DO = 253,
    TELNET_WONT = 252,
    TELNET_WILL = 251,
    TELNET_SB = 250,
    TELNET_DM = 242,
    TELNET_SE = 240,
};

enum TelnetOption : BYTE
{
    TELOPT_BINARY = 0,
    TELOPT_ECHO = 1,
    TELOPT_SGA = 3,
    TELOPT_TTYPE = 24,
    TELOPT_NAWS = 31,
    TELOPT_AUTHENTICATION = 37,
};

// The BINARY state of one direction of the connection.
struct TELNET_BINARY_STATE
{
    BOOL on;
    BOOL saved;             // on, as it was when a transfer began
    BOOL pending;           // asked for by the client, answer awaited
    BOOL changedByPeer;     // the peer changed it unasked
};

class CTelnetSession
{
public:
    // Starts the reader at once. An empty host starts nothing and posts
    // SESTAT_BAD_ADDRESS and SESTAT_CLOSED. The terminal must outlive the
    // object.
    CTelnetSession(HWND owner, CTerminal* terminal, const char* terminalType, WORD columns,
                   WORD rows, const char* host, WORD port, const AUTOLOGIN_PLACES* autoLogin,
                   BOOL useNetworkPath);
    // Disconnects and waits for the reader (see WaitForReader); call on the
    // owner's thread.
    ~CTelnetSession();
    CTelnetSession(const CTelnetSession&) = delete;
    CTelnetSession& operator=(const CTelnetSession&) = delete;

    // User-interface thread. Send doubles 0xFF; SendRaw writes as given.
    void Send(const char* bytes, int length);
    void SendRaw(const char* bytes, int length);
    void SendWindowSize(WORD columns, WORD rows);
    void EnterBinaryMode();
    void RestoreBinaryMode(BOOL restore);
    void CancelAutoLogin();
    void FreeAutoLoginStrings();
    void ReleaseNetworkPath();
    void Disconnect();
    // Waits until the reader has ended. What the reader sends to windows of
    // this thread meanwhile is handled; posted messages stay queued.
    void WaitForReader();

    // The NAWS sub-negotiation for a size, 0xFF doubled; returns its length.
    static int FormatWindowSize(WORD columns, WORD rows, BYTE out[13]);

    // Reader thread.
    static DWORD WINAPI ThreadProc(LPVOID param);
    void Run();
    void OnReceive(const BYTE* data, int n);
    BOOL ProcessCommandByte(BYTE b);
    void StepAutoLogin();

    HWND m_hwndOwner;
    char* m_pszHost;
    char m_szAddress[32];       // dotted address once resolved; the main window prints it
    WORD m_nPort;
    CTerminal* m_pTerminal;
    volatile BOOL m_bReaderEnded;

private:
    // Reader steps; each reports its own failure.
    void StartReader();
    BOOL BringUpNetworkPath();
    BOOL Resolve(in_addr* address);
    BOOL Connect(in_addr address);
    void ReceiveLoop();
    BOOL ReadUrgent(SOCKET s, char* buffer, int size);
    BOOL ReadBlock(SOCKET s, char* buffer, int size);
    void End();
    void SendEvent(WPARAM code, LPARAM lParam);
    void PostEvent(WPARAM code, LPARAM lParam);
    SOCKET CurrentSocket();
    void CloseSocket();
    static void WriteAutoLoginAnswer(void* session, const char* text, int length);

    // Negotiation.
    int SkipUrgentData(const BYTE* data, int n);
    void FeedTerminal(BYTE b);
    void ClearNegotiation();
    void EndSubnegotiation();
    void OnOption(BYTE verb, BYTE option);
    void OnWill(BYTE option);
    void OnDo(BYTE option);
    void OnWontOrDont(TELNET_BINARY_STATE* binary, BYTE option);
    void AgreeBinary(TELNET_BINARY_STATE* binary, BYTE answer);
    void RestoreBinary(TELNET_BINARY_STATE* binary, BYTE onVerb, BYTE offVerb);
    void SendCommand(BYTE verb, BYTE option);
    void SendTerminalType();
    void SendStoredWindowSize();
    static int FormatSubnegotiation(BYTE option, const BYTE* data, int n, BYTE* out);

    SOCKET m_socket;            // INVALID_SOCKET when none or closed
    BOOL m_bInCommand;
    int m_nCommand;
    BOOL m_bUrgentMode;
    HANDLE m_hReaderThread;
    BOOL m_bUseNetworkPath;
    TELNET_BINARY_STATE m_peerBinary;
    TELNET_BINARY_STATE m_localBinary;
    BOOL m_bTerminalTypeAnswered;
    BOOL m_bWindowSizeAnswered;
    BOOL m_bEchoRequested;
    char* m_pszTerminalType;
    WORD m_nColumns, m_nRows;
    BYTE m_subnegotiation[32];
    BYTE m_nSubnegotiationCount;
    CAutoLogin m_autoLogin;

    // The socket handle, the disconnect mark and the network path: held
    // briefly, never across a blocking call.
    CRITICAL_SECTION m_csState;
    BOOL m_bDisconnected;
    CNetworkPathHolder m_networkPath;
    // Every write, so that a command or a doubled 0xFF goes out whole, and
    // the negotiation state and window size that both threads change.
    CRITICAL_SECTION m_csWire;
    BOOL m_bWinsockStarted;
};
