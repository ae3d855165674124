// One SSH connection, shared by protocol 1 and 2: its worker thread looks
// the host up, connects, exchanges the identification lines, chooses the
// protocol and runs the protocol session until it ends. The user-interface
// thread reaches the running session through Send, SetWindowSize,
// Disconnect and GetInfoText. Everything the worker wants from the user
// goes to the owner window as WM_SSH_EVENT; its last code,
// SSHEV_WORKER_ENDED, is posted exactly once.
#pragma once
#include "platform/win32.h"
#include "connections/ssh/LineBuffer.h"
#include "connections/ssh/SshEvents.h"
#include "connections/ssh/SshPrefs.h"

class CNetworkPath;
class CSsh1Session;
class CSsh2Session;

class CSshConnection
{
public:
    CSshConnection();
    // Ends the worker first; meanwhile the messages it sends to windows of
    // this thread are handled, so the wait cannot deadlock.
    ~CSshConnection();

    BOOL Start(const char* host, int port, const char* user, const char* password,
               BYTE protocolMode, const Ssh1Prefs* ssh1Prefs, const Ssh2Prefs* ssh2Prefs,
               HWND owner, SshDataCallback dataCallback, void* callbackArg,
               BOOL useNetworkPath);
    int Send(const char* bytes, int length);
    void SetWindowSize(int columns, int rows, int widthPixels, int heightPixels);
    void Disconnect(const char* text);
    // Closes the socket and releases the network path, each once.
    void CloseSocket();
    void ReleaseNetworkPath();
    void GetInfoText(CAnsiBuffer* text);
    void AppendHostDisplay(CAnsiBuffer* text);

    CAnsiBuffer m_strHost;
    CAnsiBuffer m_strAddress;   // dotted, the key of the known-hosts files
    int m_nPort;
    CAnsiBuffer m_strUser;
    CAnsiBuffer m_strPassword;  // taken and wiped by the protocol session
    SOCKET m_socket;
    HANDLE m_hWorker;
    BYTE m_nProtocolMode;       // the choice, then the outcome of the exchange
    BYTE m_nRequestedMode;      // the choice, as the recent list keeps it
    CAnsiBuffer m_strClientLine;
    CAnsiBuffer m_strServerLine;
    CSsh1Session* m_pSsh1Session;
    Ssh1Prefs m_ssh1Prefs;
    CSsh2Session* m_pSsh2Session;
    Ssh2Prefs m_ssh2Prefs;
    HWND m_hOwner;
    SshDataCallback m_pfnData;
    void* m_pCallbackArg;
    CNetworkPath* m_pNetworkPath;
    BOOL m_bUseNetworkPath;

private:
    static DWORD WINAPI WorkerThread(LPVOID parameter);
    BOOL BringUpNetworkPath();
    BOOL Connect();
    BOOL ConnectSocket(unsigned long address);
    BOOL WaitForSocket(BOOL forWrite);
    BOOL ExchangeVersions();
    BOOL ParseVersionLine(const char* line);
    BOOL SendClientLine();
    void RunSsh1();
    void RunSsh2();
    template <class Session, class RunStep>
    void RunProtocolSession(Session** field, RunStep run);
    void RequestStop(const char* text);
    void PostEnd();
    void WaitForWorker();
    LRESULT SendEvent(int code, LPARAM argument);

    CRITICAL_SECTION m_lock;    // the session and path pointers, the socket
    volatile LONG m_bStopRequested;
    volatile LONG m_bEndPosted;
    CLineBuffer m_received;     // what followed the server's line
    BOOL m_bWinsockStarted;
};
