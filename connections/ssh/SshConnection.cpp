/*
 * Runs one SSH client connection on a worker thread while the user-interface thread starts it,
 * feeds it and stops it. Start copies the settings and launches the worker, which connects, reads
 * the server's identification, settles the protocol mode, answers with the matching line and hands
 * the socket to an SSH1 or SSH2 session. m_lock guards changes to the socket, the session pointers
 * and the network path, so the other thread reaches a session or path only while it exists. A stop
 * is a flag plus a cancel of whatever is running; the worker then closes the socket and posts the
 * end.
 */
#include "platform/win32.h"
#include <cstring>
#include "connections/ssh/SshConnection.h"
#include "connections/NetworkPath.h"
#include "connections/WorkerWait.h"
#include "connections/ssh/Ssh1Session.h"
#include "connections/ssh/Ssh2Session.h"
#include "platform/shell/Shell.h"

static const int kLineLimit = 256;
// A server that talks this long without identifying itself is given up.
static const int kMaxBannerLines = 1024;
// Milliseconds. WaitForSocket puts it wholly into the microseconds field (200 * 1000), so it has
// to stay below 1000.
static const DWORD kWaitSlice = 200;

static const char kClientLine1[] = "SSH-1.5-BrimelSSH_1.0\n";
static const char kClientLine2[] = "SSH-2.0-BrimelSSH_1.0\n";

CSshConnection::CSshConnection()
    : m_strHost(), m_strAddress(), m_nPort(0), m_strUser(), m_strPassword(),
      m_socket(INVALID_SOCKET), m_hWorker(NULL), m_nProtocolMode(SSH_PROTO_AUTO),
      m_nRequestedMode(SSH_PROTO_AUTO),
      m_strClientLine(), m_strServerLine(), m_pSsh1Session(NULL), m_ssh1Prefs(),
      m_pSsh2Session(NULL),
      m_ssh2Prefs(), m_hOwner(NULL), m_pfnData(NULL), m_pCallbackArg(NULL),
      m_pNetworkPath(NULL), m_bUseNetworkPath(FALSE), m_bStopRequested(0), m_bEndPosted(0)
{
    InitializeCriticalSection(&m_lock);
    WSADATA data;
    m_bWinsockStarted = WSAStartup(0x0101, &data) == 0;
}

CSshConnection::~CSshConnection()
{
    // A worker that ends now must not report the end of a deleted object.
    InterlockedExchange(&m_bEndPosted, 1);
    RequestStop(NULL);
    // The worker uses the members and m_lock until it returns, so nothing below may be released
    // earlier.
    WaitForWorker();
    if (m_hWorker)
        CloseHandle(m_hWorker);
    CloseSocket();
    WipeText(&m_strPassword);
    WipeText(&m_strUser);
    DeleteCriticalSection(&m_lock);
    if (m_bWinsockStarted)
        WSACleanup();
}

// The worker sends messages to the owner window and waits for their answers. A plain wait on the
// window's thread would leave both threads waiting for each other.
void CSshConnection::WaitForWorker()
{
    if (m_hWorker)
        WaitServingSentMessages(m_hWorker);
}

// TRUE means only that the worker is running; success or failure of the connection arrives later
// as events. After FALSE no end event follows.
BOOL CSshConnection::Start(const char* host, int port, const char* user, const char* password,
                           BYTE protocolMode, const Ssh1Prefs* ssh1Prefs,
                           const Ssh2Prefs* ssh2Prefs, HWND owner,
                           SshDataCallback dataCallback, void* callbackArg,
                           BOOL useNetworkPath)
{
    if (!user || !user[0]) {
        MessageBoxW(owner, L"Please specify login user ID.", L" Error", MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    m_strHost.Assign(host);
    m_nPort = port;
    m_strUser.Assign(user);
    m_strPassword.Assign(password);
    m_nProtocolMode = protocolMode;
    // ParseVersionLine overwrites m_nProtocolMode with its decision; this copy keeps what the
    // caller asked for.
    m_nRequestedMode = protocolMode;
    if (ssh1Prefs)
        m_ssh1Prefs = *ssh1Prefs;
    else
        DefaultSsh1Prefs(&m_ssh1Prefs);
    if (ssh2Prefs)
        m_ssh2Prefs = *ssh2Prefs;
    else
        DefaultSsh2Prefs(&m_ssh2Prefs);
    m_hOwner = owner;
    m_pfnData = dataCallback;
    m_pCallbackArg = callbackArg;
    m_bUseNetworkPath = useNetworkPath;
    // Created suspended, so that m_hWorker is set before the worker runs.
    m_hWorker = CreateThread(NULL, 0, WorkerThread, this, CREATE_SUSPENDED, NULL);
    if (!m_hWorker)
        return FALSE;
    ResumeThread(m_hWorker);
    return TRUE;
}

// Call it without m_lock: the owner's thread must answer the message, and it may be waiting for
// m_lock in Send or SetWindowSize.
LRESULT CSshConnection::SendEvent(int code, LPARAM argument)
{
    return SendSshEvent(m_hOwner, code, argument);
}

// The worker and Disconnect may both get here; the exchange lets only the first one post. The
// message is posted, not sent, so the worker can finish without waiting for the window.
void CSshConnection::PostEnd()
{
    if (!InterlockedExchange(&m_bEndPosted, 1))
        PostMessageW(m_hOwner, WM_SSH_EVENT, SSHEV_WORKER_ENDED, 0);
}

DWORD WINAPI CSshConnection::WorkerThread(LPVOID parameter)
{
    CSshConnection* connection = (CSshConnection*)parameter;
    // A refused protocol mode matches neither branch and goes straight to the cleanup. The end is
    // posted last, when socket and network path are already released.
    if (connection->Connect() && connection->ExchangeVersions()) {
        if (connection->m_nProtocolMode == SSH_PROTO_SSH1)
            connection->RunSsh1();
        else if (connection->m_nProtocolMode == SSH_PROTO_SSH2)
            connection->RunSsh2();
    }
    connection->CloseSocket();
    connection->PostEnd();
    return 0;
}

// The worker deletes the path; the user-interface thread only cancels it.
BOOL CSshConnection::BringUpNetworkPath()
{
    const char* host = m_strHost.text ? m_strHost.text : "";
    if (!m_bUseNetworkPath || IsLocalHost(host))
        return TRUE;
    SendEvent(SSHEV_NETWORK_PATH, 100);
    CNetworkPath* path = new CNetworkPath(m_hOwner);
    if (!path)
        SHShowOutOfMemory(m_hOwner, 0);
    EnterCriticalSection(&m_lock);
    m_pNetworkPath = path;
    // RequestStop sets the flag before it takes the lock. So either it finds the path stored
    // above, or the flag is seen here; a stop cannot slip between the two.
    if (path && m_bStopRequested)
        path->Cancel();
    LeaveCriticalSection(&m_lock);
    wchar_t* wide = MultiByteToWideAlloc(CP_ACP, host);
    BOOL up = path && wide && path->Establish(wide, 0);
    delete[] wide;
    // The failed path stays in m_pNetworkPath; the worker's final CloseSocket deletes it.
    if (!up)
        SendEvent(SSHEV_NETWORK_PATH, 200);
    return up;
}

// The pointer is taken out under the lock, so RequestStop can no longer reach the path when it is
// deleted. A second call finds NULL and does nothing.
void CSshConnection::ReleaseNetworkPath()
{
    EnterCriticalSection(&m_lock);
    CNetworkPath* path = m_pNetworkPath;
    m_pNetworkPath = NULL;
    LeaveCriticalSection(&m_lock);
    if (path) {
        path->Cancel();
        delete path;
    }
}

BOOL CSshConnection::Connect()
{
    if (!BringUpNetworkPath())
        return FALSE;
    const char* host = m_strHost.text ? m_strHost.text : "";
    unsigned long address = inet_addr(host);
    // Not a dotted number, so the name is looked up. Only the first IPv4 address of the answer is
    // tried.
    if (address == INADDR_NONE) {
        SendEvent(SSHEV_RESOLVING, 0);
        hostent* entry = gethostbyname(host);
        if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list[0]) {
            SendEvent(SSHEV_RESOLVE_FAILED, 0);
            return FALSE;
        }
        memcpy(&address, entry->h_addr_list[0], sizeof address);
        SendEvent(SSHEV_RESOLVED, 0);
    }
    // The lookup blocks and cannot be interrupted; a stop asked for meanwhile takes effect here.
    if (address == 0 || m_bStopRequested)
        return FALSE;
    in_addr dotted;
    dotted.s_addr = address;
    m_strAddress.Assign(inet_ntoa(dotted));
    SendEvent(SSHEV_CONNECTING, 0);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET)
        return FALSE;
    // From here on Disconnect sees a socket and leaves the posting of the end to the worker.
    EnterCriticalSection(&m_lock);
    m_socket = s;
    LeaveCriticalSection(&m_lock);
    if (!ConnectSocket(address)) {
        CloseSocket();
        SendEvent(SSHEV_CONNECT_FAILED, 0);
        return FALSE;
    }
    SendEvent(SSHEV_CONNECTED, 0);
    return m_socket != INVALID_SOCKET;
}

// Waits in slices, so that a disconnect ends the wait; FALSE on a stop
// request or a failed wait.
BOOL CSshConnection::WaitForSocket(BOOL forWrite)
{
    while (!m_bStopRequested) {
        fd_set ready, failed;
        // select overwrites the sets, so they are filled anew for each slice.
        FD_ZERO(&ready);
        FD_ZERO(&failed);
        FD_SET(m_socket, &ready);
        FD_SET(m_socket, &failed);
        timeval slice = { 0, (LONG)kWaitSlice * 1000 };
        // Winsock reports a failed connect in the third set, which also gives n > 0. TRUE
        // therefore means only that something happened; ConnectSocket asks for the error itself.
        int n = select(0, forWrite ? NULL : &ready, forWrite ? &ready : NULL, &failed, &slice);
        if (n != 0)
            return n > 0;
    }
    return FALSE;
}

BOOL CSshConnection::ConnectSocket(unsigned long address)
{
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons((u_short)m_nPort);
    peer.sin_addr.s_addr = address;
    // Non-blocking, so that connect returns at once and the wait for it can be ended by a stop.
    u_long nonBlocking = 1;
    ioctlsocket(m_socket, FIONBIO, &nonBlocking);
    if (connect(m_socket, (sockaddr*)&peer, sizeof peer) != 0 &&
        (WSAGetLastError() != WSAEWOULDBLOCK || !WaitForSocket(TRUE)))
        return FALSE;
    int error = 0;
    int size = sizeof error;
    if (getsockopt(m_socket, SOL_SOCKET, SO_ERROR, (char*)&error, &size) != 0 || error != 0)
        return FALSE;
    // The version exchange works on a blocking socket; the SSH2 session switches it back to
    // non-blocking itself.
    nonBlocking = 0;
    ioctlsocket(m_socket, FIONBIO, &nonBlocking);
    return TRUE;
}

BOOL CSshConnection::ExchangeVersions()
{
    char line[kLineLimit + 1];
    int lines = 0;
    BOOL accepted = FALSE;
    while (!accepted) {
        BYTE data[kLineLimit];
        int n = WaitForSocket(FALSE) ? recv(m_socket, (char*)data, sizeof data, 0) : -1;
        // A stop, a failed wait, a receive error and a connection closed by the server all become
        // -2 and end the exchange. Other negative lengths mean no whole line yet, and more data is
        // read.
        int length = n > 0 ? m_received.FeedLine(line, kLineLimit, data, n) : -2;
        if (length == -2) {
            CloseSocket();
            return FALSE;
        }
        // Lines before the identification are the server's banner text.
        while (length >= 0 && !(accepted = ParseVersionLine(line))) {
            // 1024 other lines are let through; the 1025th ends the attempt.
            if (++lines > kMaxBannerLines) {
                SendSshText(m_hOwner, SSHEV_ERROR, "The server sent no SSH identification.");
                CloseSocket();
                return FALSE;
            }
            // One receive may bring several lines. Bytes after the identification stay in
            // m_received and are passed on to the session.
            length = m_received.TakeLine(line, kLineLimit);
        }
    }
    return SendClientLine();
}

// Called after the server's line is parsed, since automatic mode takes the version from it. A
// refused mode sends nothing and still returns TRUE; WorkerThread then starts no session.
BOOL CSshConnection::SendClientLine()
{
    const char* line = m_nProtocolMode == SSH_PROTO_SSH1   ? kClientLine1
                       : m_nProtocolMode == SSH_PROTO_SSH2 ? kClientLine2
                                                           : NULL;
    if (!line)
        return TRUE;
    int length = lstrlenA(line);
    if (send(m_socket, line, length, 0) != length) {
        CloseSocket();
        return FALSE;
    }
    m_strClientLine.Assign(line);
    // The stored copy drops the line feed: of the 22 characters sent, 21 remain.
    m_strClientLine.text[length - 1] = 0;
    return TRUE;
}

// Digits of a version number up to the character that must end it.
static BOOL ParseVersionNumber(const char** cursor, char end, unsigned* number)
{
    const char* p = *cursor;
    // Reading stops once the value passes 0xFFFF, so it reaches 655359 at most and cannot
    // overflow.
    unsigned value = 0;
    while (*p >= '0' && *p <= '9' && value <= 0xFFFF)
        value = value * 10 + (unsigned)(*p++ - '0');
    // Cursor and number change only on success. With "1.99-" the first call yields 1 and leaves
    // the cursor at "99-".
    if (p == *cursor || *p != end || value > 0xFFFF)
        return FALSE;
    *number = value;
    *cursor = p + 1;
    return TRUE;
}

// TRUE means the line is an identification, even if its version is refused; the refusal shows only
// in m_nProtocolMode.
BOOL CSshConnection::ParseVersionLine(const char* line)
{
    unsigned major = 0, minor = 0;
    const char* cursor = line + 4;
    if (strncmp(line, "SSH-", 4) != 0 || !ParseVersionNumber(&cursor, '.', &major) ||
        !ParseVersionNumber(&cursor, '-', &minor) || major == 0)
        return FALSE;
    // Version 1.99 announces a server that speaks both protocols. So 2.0 and 1.99 count as SSH2,
    // 1.5 does not; 1.99 passes in either fixed mode, and automatic mode picks SSH2 for it.
    BOOL offersSsh2 = major >= 2 || minor >= 99;
    switch (m_nProtocolMode) {
    case SSH_PROTO_AUTO:
        m_nProtocolMode = offersSsh2 ? SSH_PROTO_SSH2 : SSH_PROTO_SSH1;
        break;
    case SSH_PROTO_SSH1:
        if (major >= 2)
            m_nProtocolMode = SSH_PROTO_SSH1_REFUSED;
        break;
    case SSH_PROTO_SSH2:
        if (!offersSsh2)
            m_nProtocolMode = SSH_PROTO_SSH2_REFUSED;
        break;
    }
    m_strServerLine.Assign(line);
    if (m_nProtocolMode == SSH_PROTO_SSH1_REFUSED || m_nProtocolMode == SSH_PROTO_SSH2_REFUSED) {
        CAnsiBuffer text = {};
        if (FormatText(&text, "Server does not seem to support %s protocol. (Server Response: %s)",
                       m_nProtocolMode == SSH_PROTO_SSH1_REFUSED ? "SSH1" : "SSH2", line))
            SendSshText(m_hOwner, SSHEV_ERROR, text.text);
    }
    return TRUE;
}

// The session is reachable from the user-interface thread while it runs;
// a stop asked for before it existed reaches it at once.
template <class Session, class RunStep>
void CSshConnection::RunProtocolSession(Session** field, RunStep run)
{
    Session* session = new Session;
    if (!session)
        return;
    EnterCriticalSection(&m_lock);
    *field = session;
    // Same pairing with RequestStop as for the network path. The code -1 keeps the session from
    // sending a report while m_lock is held.
    if (m_bStopRequested)
        session->Disconnect(NULL, -1);
    LeaveCriticalSection(&m_lock);
    run(session);
    // Taking the lock waits for a Send or SetWindowSize still inside the session; with the field
    // cleared, no new one can enter before the delete.
    EnterCriticalSection(&m_lock);
    *field = NULL;
    LeaveCriticalSection(&m_lock);
    delete session;
}

void CSshConnection::RunSsh1()
{
    int pendingLength = 0;
    BOOL lineFeedPending = FALSE;
    const BYTE* pending = m_received.Rest(&pendingLength, &lineFeedPending);
    RunProtocolSession(&m_pSsh1Session, [&](CSsh1Session* session) {
        session->Run(m_socket, &m_strUser, &m_strPassword, pending, pendingLength,
                     &m_ssh1Prefs, m_hOwner, m_pfnData, m_pCallbackArg);
    });
    // Reset only after the run, because the session works with the pending bytes taken from
    // m_received. The SSH2 session gets the buffer itself and resets it once the library has the
    // bytes.
    m_received.Reset();
}

void CSshConnection::RunSsh2()
{
    // User and password go by address: the session wipes them as soon as the login has succeeded.
    RunProtocolSession(&m_pSsh2Session, [&](CSsh2Session* session) {
        session->Run(m_socket, &m_strUser, &m_strPassword, &m_strClientLine, &m_strServerLine,
                     &m_received, &m_ssh2Prefs, m_hOwner, m_pfnData, m_pCallbackArg);
    });
}

// Returns 0 while no session exists. The lock is held for the whole call, so the session cannot be
// deleted during it.
int CSshConnection::Send(const char* bytes, int length)
{
    EnterCriticalSection(&m_lock);
    int result = m_pSsh1Session   ? m_pSsh1Session->SendData(bytes, length)
                 : m_pSsh2Session ? m_pSsh2Session->Send(bytes, length)
                                  : 0;
    LeaveCriticalSection(&m_lock);
    return result;
}

// A size given before a session exists is dropped; the SSH2 session asks the owner for the current
// one when it requests the terminal.
void CSshConnection::SetWindowSize(int columns, int rows, int widthPixels, int heightPixels)
{
    EnterCriticalSection(&m_lock);
    if (m_pSsh1Session)
        m_pSsh1Session->SendWindowSize(columns, rows, widthPixels, heightPixels);
    if (m_pSsh2Session)
        m_pSsh2Session->SendWindowSize(columns, rows, widthPixels, heightPixels);
    LeaveCriticalSection(&m_lock);
}

// The worker notices the stop within one wait slice and ends by itself;
// the socket stays its own until then.
void CSshConnection::RequestStop(const char* text)
{
    InterlockedExchange(&m_bStopRequested, 1);
    EnterCriticalSection(&m_lock);
    if (m_pSsh1Session)
        m_pSsh1Session->Disconnect(text, -1);
    if (m_pSsh2Session)
        m_pSsh2Session->Disconnect(text, -1);
    if (m_pNetworkPath)
        m_pNetworkPath->Cancel();
    LeaveCriticalSection(&m_lock);
}

void CSshConnection::Disconnect(const char* text)
{
    RequestStop(text);
    EnterCriticalSection(&m_lock);
    // Without session and socket the worker has not started, is still busy with the path or the
    // lookup, or is already finishing. The end is posted right away, and PostEnd suppresses the
    // worker's own.
    BOOL idle = !m_pSsh1Session && !m_pSsh2Session && m_socket == INVALID_SOCKET;
    LeaveCriticalSection(&m_lock);
    if (idle)
        PostEnd();
}

// Can be called repeatedly: the socket is swapped out under the lock, so it is closed once. The
// network path goes last, since the connection runs over it.
void CSshConnection::CloseSocket()
{
    EnterCriticalSection(&m_lock);
    SOCKET s = m_socket;
    m_socket = INVALID_SOCKET;
    LeaveCriticalSection(&m_lock);
    if (s != INVALID_SOCKET)
        closesocket(s);
    ReleaseNetworkPath();
}

void CSshConnection::GetInfoText(CAnsiBuffer* text)
{
    text->Replace("");
    EnterCriticalSection(&m_lock);
    // The SSH1 heading is written here from m_strServerLine. The SSH2 session writes its own, as
    // it empties that string once the library has the line. Without a session the text stays
    // empty.
    if (m_pSsh1Session) {
        const char* line = m_strServerLine.text ? m_strServerLine.text : "";
        text->Append("> Protocol :\nSSH1 (", 19);
        text->Append(line, lstrlenA(line));
        text->Append(")\n", 2);
        m_pSsh1Session->AppendInfoText(text);
    }
    if (m_pSsh2Session)
        m_pSsh2Session->AppendInfoText(text);
    LeaveCriticalSection(&m_lock);
}

void CSshConnection::AppendHostDisplay(CAnsiBuffer* text)
{
    const char* host = m_strHost.text ? m_strHost.text : "";
    const char* address = m_strAddress.text ? m_strAddress.text : "";
    text->Append(host, lstrlenA(host));
    // Gives "name(address)", or the host alone when it was entered as that same address or none is
    // known yet.
    if (address[0] && strcmp(host, address) != 0) {
        text->Append("(", 1);
        text->Append(address, lstrlenA(address));
        text->Append(")", 1);
    }
}
