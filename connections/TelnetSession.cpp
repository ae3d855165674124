#include "platform/win32.h"
#include "connections/TelnetSession.h"
#include <cstring>
#include "connections/NetworkPath.h"
#include "connections/SessionStatus.h"
#include "connections/WorkerWait.h"
#include "platform/shell/Shell.h"
#include "terminal/AnsiBuffer.h"
#include "terminal/SessionEvent.h"
#include "terminal/Terminal.h"

namespace {

const int kTelnetScheme = 1;
const int kReceiveSize = 1024;

char* CopyText(const char* text)
{
    if (!text)
        return NULL;
    char* copy = new char[strlen(text) + 1];
    if (copy)
        strcpy(copy, text);
    return copy;
}

}  // namespace

CTelnetSession::CTelnetSession(HWND owner, CTerminal* terminal, const char* terminalType,
                               WORD columns, WORD rows, const char* host, WORD port,
                               const AUTOLOGIN_PLACES* autoLogin, BOOL useNetworkPath)
    : m_hwndOwner(owner), m_pszHost(CopyText(host)), m_szAddress(), m_nPort(port),
      m_pTerminal(terminal), m_bReaderEnded(TRUE), m_socket(INVALID_SOCKET),
      m_bInCommand(FALSE), m_nCommand(0), m_bUrgentMode(FALSE), m_hReaderThread(NULL),
      m_bUseNetworkPath(useNetworkPath), m_peerBinary(), m_localBinary(),
      m_bTerminalTypeAnswered(FALSE), m_bWindowSizeAnswered(FALSE), m_bEchoRequested(FALSE),
      m_pszTerminalType(CopyText(terminalType)), m_nColumns(columns), m_nRows(rows),
      m_subnegotiation(), m_nSubnegotiationCount(0), m_autoLogin(autoLogin),
      m_bDisconnected(FALSE), m_networkPath(&m_csState, &m_bDisconnected),
      m_bWinsockStarted(FALSE)
{
    InitializeCriticalSection(&m_csState);
    InitializeCriticalSection(&m_csWire);
    // The lookup of an empty name answers with this machine itself.
    if (!m_pszHost || !*m_pszHost) {
        PostEvent(SE_STATUS, SESTAT_BAD_ADDRESS);
        PostEvent(SE_STATUS, SESTAT_CLOSED);
        return;
    }
    WSADATA data;
    m_bWinsockStarted = WSAStartup(0x0101, &data) == 0;
    if (!m_bWinsockStarted) {
        PostEvent(SE_STATUS, SESTAT_WINSOCK_FAILED);
        PostEvent(SE_STATUS, SESTAT_CLOSED);
        return;
    }
    StartReader();
}

CTelnetSession::~CTelnetSession()
{
    Disconnect();
    WaitForReader();
    if (m_hReaderThread)
        CloseHandle(m_hReaderThread);
    delete[] m_pszHost;
    delete[] m_pszTerminalType;
    if (m_bWinsockStarted)
        WSACleanup();
    DeleteCriticalSection(&m_csWire);
    DeleteCriticalSection(&m_csState);
}

// The doubled block goes out in as few writes as fit the buffer: a write
// per 0xFF would leave small segments waiting for the peer's delayed ACK.
void CTelnetSession::Send(const char* bytes, int length)
{
    char doubled[2048];
    EnterCriticalSection(&m_csWire);
    int n = 0;
    for (int i = 0; i < length; i++) {
        doubled[n++] = bytes[i];
        if ((BYTE)bytes[i] == TELNET_IAC)
            doubled[n++] = bytes[i];
        if (n >= (int)sizeof doubled - 1) {
            SendRaw(doubled, n);
            n = 0;
        }
    }
    SendRaw(doubled, n);
    LeaveCriticalSection(&m_csWire);
}

void CTelnetSession::SendRaw(const char* bytes, int length)
{
    EnterCriticalSection(&m_csWire);
    SOCKET s = CurrentSocket();
    for (int sent = 0; s != INVALID_SOCKET && sent < length;) {
        int n = send(s, bytes + sent, length - sent, 0);
        if (n <= 0)
            break;
        sent += n;
    }
    LeaveCriticalSection(&m_csWire);
}

void CTelnetSession::CancelAutoLogin()
{
    m_autoLogin.Cancel();
}

void CTelnetSession::FreeAutoLoginStrings()
{
    m_autoLogin.FreeTexts();
}

void CTelnetSession::ReleaseNetworkPath()
{
    m_networkPath.Release();
}

// The mark keeps a reader that has not reached its connect from starting
// one after the user has given up.
void CTelnetSession::Disconnect()
{
    EnterCriticalSection(&m_csState);
    m_bDisconnected = TRUE;
    LeaveCriticalSection(&m_csState);
    CloseSocket();
    ReleaseNetworkPath();
}

// The reader sends its statuses synchronously to the owner, which is
// usually this thread's window: a plain wait would lock the two together.
void CTelnetSession::WaitForReader()
{
    if (m_hReaderThread)
        WaitServingSentMessages(m_hReaderThread);
}

DWORD WINAPI CTelnetSession::ThreadProc(LPVOID param)
{
    ((CTelnetSession*)param)->Run();
    return 0;
}

void CTelnetSession::Run()
{
    in_addr address;
    if (BringUpNetworkPath() && Resolve(&address) && Connect(address))
        ReceiveLoop();
    End();
}

void CTelnetSession::StepAutoLogin()
{
    m_autoLogin.Step(m_pTerminal, m_hwndOwner, WriteAutoLoginAnswer, this);
}

void CTelnetSession::StartReader()
{
    m_bReaderEnded = FALSE;
    m_hReaderThread = CreateThread(NULL, 0, ThreadProc, this, CREATE_SUSPENDED, NULL);
    if (!m_hReaderThread) {
        m_bReaderEnded = TRUE;
        PostEvent(SE_STATUS, SESTAT_CLOSED);
        return;
    }
    SetThreadPriority(m_hReaderThread, THREAD_PRIORITY_HIGHEST);
    ResumeThread(m_hReaderThread);
}

BOOL CTelnetSession::BringUpNetworkPath()
{
    if (!m_bUseNetworkPath || IsLocalHost(m_pszHost))
        return TRUE;
    SendEvent(SE_NETWORK_PATH, NETWORK_PATH_CHECKING);
    wchar_t* host = MultiByteToWideAlloc(CP_ACP, m_pszHost);
    BOOL up = host && m_networkPath.BringUp(m_hwndOwner, host, kTelnetScheme);
    delete[] host;
    if (!up)
        SendEvent(SE_NETWORK_PATH, NETWORK_PATH_NOT_AVAILABLE);
    return up;
}

BOOL CTelnetSession::Resolve(in_addr* address)
{
    address->s_addr = inet_addr(m_pszHost);
    if (address->s_addr == 0) {
        SendEvent(SE_STATUS, SESTAT_BAD_ADDRESS);
        return FALSE;
    }
    if (address->s_addr == INADDR_NONE) {
        SendEvent(SE_STATUS, SESTAT_RESOLVING);
        hostent* entry = gethostbyname(m_pszHost);
        if (!entry || entry->h_addrtype != AF_INET || entry->h_length != sizeof(*address) ||
            !entry->h_addr_list[0]) {
            SendEvent(SE_STATUS, SESTAT_RESOLVE_FAILED);
            return FALSE;
        }
        memcpy(address, entry->h_addr_list[0], sizeof(*address));
        SendEvent(SE_STATUS, SESTAT_RESOLVED);
    }
    lstrcpynA(m_szAddress, inet_ntoa(*address), sizeof(m_szAddress));
    return TRUE;
}

// A disconnect before or during the connect makes it fail.
BOOL CTelnetSession::Connect(in_addr address)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        SendEvent(SE_STATUS, SESTAT_SOCKET_FAILED);
        return FALSE;
    }
    EnterCriticalSection(&m_csState);
    BOOL disconnected = m_bDisconnected;
    if (!disconnected)
        m_socket = s;
    LeaveCriticalSection(&m_csState);
    if (disconnected)
        closesocket(s);
    else
        SendEvent(SE_STATUS, SESTAT_CONNECTING);
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(m_nPort);
    peer.sin_addr = address;
    BOOL connected = !disconnected && connect(s, (sockaddr*)&peer, sizeof(peer)) == 0 &&
                     CurrentSocket() == s;
    if (!connected) {
        SendEvent(SE_STATUS, SESTAT_CONNECT_FAILED);
        return FALSE;
    }
    ClearNegotiation();
    SendEvent(SE_STATUS, SESTAT_CONNECTED);
    return TRUE;
}

// Waits without a time-out once no automatic login is pending; until then
// a silent host still gets a login step every second.
void CTelnetSession::ReceiveLoop()
{
    char buffer[kReceiveSize];
    for (SOCKET s = CurrentSocket(); s != INVALID_SOCKET; s = CurrentSocket()) {
        fd_set readable, urgent;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        FD_ZERO(&urgent);
        FD_SET(s, &urgent);
        timeval second = { 1, 0 };
        int n = select(0, &readable, NULL, &urgent, m_autoLogin.IsPending() ? &second : NULL);
        if (n == 0) {
            StepAutoLogin();
            continue;
        }
        BOOL open = n > 0 && (!FD_ISSET(s, &urgent) || ReadUrgent(s, buffer, kReceiveSize));
        if (open && FD_ISSET(s, &readable))
            open = ReadBlock(s, buffer, kReceiveSize);
        if (!open)
            CloseSocket();
    }
}

// Winsock answers SIOCATMARK with TRUE while no urgent data waits; where
// the answer is not given the urgent read itself tells.
BOOL CTelnetSession::ReadUrgent(SOCKET s, char* buffer, int size)
{
    u_long noUrgentData = FALSE;
    if (ioctlsocket(s, SIOCATMARK, &noUrgentData) == 0 && noUrgentData)
        return TRUE;
    if (recv(s, buffer, size, MSG_OOB) <= 0)
        return FALSE;
    m_bUrgentMode = TRUE;
    return TRUE;
}

BOOL CTelnetSession::ReadBlock(SOCKET s, char* buffer, int size)
{
    int n = recv(s, buffer, size, 0);
    if (n <= 0)
        return FALSE;
    OnReceive((const BYTE*)buffer, n);
    if (m_autoLogin.IsPending())
        StepAutoLogin();
    return TRUE;
}

void CTelnetSession::End()
{
    CloseSocket();
    ReleaseNetworkPath();
    m_bReaderEnded = TRUE;
    PostEvent(SE_STATUS, SESTAT_CLOSED);
}

// The reader may hold the terminal's lock while it feeds a block, and the
// owner paints with that lock.
void CTelnetSession::SendEvent(WPARAM code, LPARAM lParam)
{
    int depth = m_pTerminal->SuspendLock();
    SendMessageW(m_hwndOwner, WM_SESSION_EVENT, code, lParam);
    m_pTerminal->ResumeLock(depth);
}

void CTelnetSession::PostEvent(WPARAM code, LPARAM lParam)
{
    PostMessageW(m_hwndOwner, WM_SESSION_EVENT, code, lParam);
}

SOCKET CTelnetSession::CurrentSocket()
{
    EnterCriticalSection(&m_csState);
    SOCKET s = m_socket;
    LeaveCriticalSection(&m_csState);
    return s;
}

// Whichever thread comes first closes the socket; the other finds it gone.
void CTelnetSession::CloseSocket()
{
    EnterCriticalSection(&m_csState);
    SOCKET s = m_socket;
    m_socket = INVALID_SOCKET;
    LeaveCriticalSection(&m_csState);
    if (s != INVALID_SOCKET)
        closesocket(s);
}

// Answers go out doubled like typed data, so a 0xFF in a password reaches
// the host as itself, and straight onto the socket: the main window's send
// would echo the password on the screen.
void CTelnetSession::WriteAutoLoginAnswer(void* session, const char* text, int length)
{
    ((CTelnetSession*)session)->Send(text, length);
}
