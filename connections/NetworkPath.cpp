#include "platform/win32.h"
#include "connections/NetworkPath.h"
#include <cstring>
#include "connections/AsciiText.h"
#include "platform/connmgr/ConnMgr.h"
#include "platform/shell/Shell.h"
#include "terminal/AnsiBuffer.h"

namespace {

// Tried in this order from the caller's first index on: 1 skips ssh, and 2 leaves only http.
const wchar_t* const kSchemes[] = { L"ssh://", L"telnet://", L"http://" };
const int kSchemeCount = ARRAYSIZE(kSchemes);
const int kLongestScheme = 16;
const DWORD kPollPause = 500;

BOOL IsText(const char* host, const char* name)
{
    // Equal lengths are required first, so a longer name that only begins the same does not match,
    // and the comparison stays inside both texts.
    int n = (int)strlen(name);
    return (int)strlen(host) == n && EqualIgnoringAsciiCase(host, name, n);
}

}  // namespace

CNetworkPathHolder::CNetworkPathHolder(CRITICAL_SECTION* lock, const volatile BOOL* stopped)
    : m_lock(lock), m_stopped(stopped), m_path(NULL), m_bInUse(FALSE)
{
}

BOOL CNetworkPathHolder::BringUp(HWND owner, const wchar_t* host, int firstScheme)
{
    CNetworkPath* path = new CNetworkPath(owner);
    if (!path) {
        SHShowOutOfMemory(owner, 0);
        return FALSE;
    }
    EnterCriticalSection(m_lock);
    BOOL attached = !*m_stopped;
    if (attached) {
        m_path = path;
        m_bInUse = TRUE;
    }
    LeaveCriticalSection(m_lock);
    if (!attached) {
        delete path;
        return FALSE;
    }
    BOOL up = path->Establish(host, firstScheme);
    EnterCriticalSection(m_lock);
    m_bInUse = FALSE;
    BOOL released = m_path != path;
    LeaveCriticalSection(m_lock);
    if (released)
        delete path;
    return up && !released;
}

// While Establish runs, only the cancel happens here: the worker deletes
// the path when it comes back.
void CNetworkPathHolder::Release()
{
    EnterCriticalSection(m_lock);
    CNetworkPath* path = m_path;
    m_path = NULL;
    BOOL inUse = m_bInUse;
    if (path)
        path->Cancel();
    LeaveCriticalSection(m_lock);
    if (!inUse)
        delete path;
}

CNetworkPath::CNetworkPath(HWND owner)
    : m_hwndOwner(owner), m_hConnection(NULL), m_hCancelEvent(NULL), m_guidDestination(),
      m_bCancelled(FALSE)
{
    InitializeCriticalSection(&m_lock);
}

CNetworkPath::~CNetworkPath()
{
    HANDLE connection = TakeConnection();
    if (connection)
        ConnMgrReleaseConnection(connection, 0);
    DeleteCriticalSection(&m_lock);
}

BOOL CNetworkPath::Establish(const wchar_t* host, int firstScheme)
{
    // On failure no event is left open, so CloseCancelEvent is not needed.
    if (!OpenCancelEvent())
        return FALSE;
    BOOL connected = MapDestination(host, firstScheme) && RequestConnection() && WaitConnected();
    // Runs whether the steps succeeded or not, as it closes the event and settles who keeps the
    // connection.
    return CloseCancelEvent(connected);
}

BOOL CNetworkPath::MapDestination(const wchar_t* host, int firstScheme)
{
    ZeroMemory(&m_guidDestination, sizeof(m_guidDestination));
    if (!host)
        return FALSE;
    wchar_t* url = new wchar_t[lstrlenW(host) + kLongestScheme];
    if (!url) {
        SHShowOutOfMemory(m_hwndOwner, 0);
        return FALSE;
    }
    BOOL mapped = FALSE;
    // A negative index starts at the first scheme; 3 or more tries none and gives FALSE. The first
    // URL that maps ends the loop.
    for (int i = firstScheme < 0 ? 0 : firstScheme; !mapped && i < kSchemeCount; i++) {
        lstrcpyW(url, kSchemes[i]);
        lstrcatW(url, host);
        mapped = SUCCEEDED(ConnMgrMapURL(url, &m_guidDestination, NULL));
    }
    delete[] url;
    return mapped;
}

void CNetworkPath::Cancel()
{
    EnterCriticalSection(&m_lock);
    // The mark stays set, so a later Establish on this object also gives FALSE.
    m_bCancelled = TRUE;
    HANDLE connection = NULL;
    // While the event exists, WaitConnected may be using the handle, so it is only woken and its
    // own thread releases the connection. Without an event nobody waits, and the handle is taken
    // here.
    if (m_hCancelEvent)
        SetEvent(m_hCancelEvent);
    else
        connection = TakeConnection();
    LeaveCriticalSection(&m_lock);
    if (connection)
        ConnMgrReleaseConnection(connection, 0);
}

// A cancel that came before this call is kept in the mark and ends
// Establish at once; the event is never reset, so none is lost later.
BOOL CNetworkPath::OpenCancelEvent()
{
    // A manual-reset event: a wait does not use up the signal, so either wait in WaitConnected
    // sees it.
    HANDLE event = CreateEventW(NULL, TRUE, FALSE, NULL);
    if (!event) {
        SHShowOutOfMemory(m_hwndOwner, 0);
        return FALSE;
    }
    // The mark is read and the event published in one hold of the lock, so a cancel either finds
    // the event or has already left its mark.
    EnterCriticalSection(&m_lock);
    BOOL cancelled = m_bCancelled;
    if (!cancelled)
        m_hCancelEvent = event;
    LeaveCriticalSection(&m_lock);
    if (cancelled)
        CloseHandle(event);
    return !cancelled;
}

BOOL CNetworkPath::RequestConnection()
{
    CONNMGR_CONNECTIONINFO info = {};
    info.cbSize = sizeof(info);
    // Tells the Connection Manager that guidDestNet is filled in.
    info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
    info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
    info.guidDestNet = m_guidDestination;
    HANDLE connection = NULL;
    if (FAILED(ConnMgrEstablishConnection(&info, &connection)))
        return FALSE;
    EnterCriticalSection(&m_lock);
    m_hConnection = connection;
    LeaveCriticalSection(&m_lock);
    return TRUE;
}

// The cancel event comes first, so a cancel wins over news on the
// connection.
BOOL CNetworkPath::WaitConnected()
{
    HANDLE waits[2] = { m_hCancelEvent, m_hConnection };
    for (;;) {
        // Only the connection's own index goes on; a cancel or a failed wait ends with FALSE.
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
            return FALSE;
        DWORD status;
        if (FAILED(ConnMgrConnectionStatus(m_hConnection, &status)))
            return FALSE;
        if (status == CONNMGR_STATUS_CONNECTED)
            return TRUE;
        if (status != CONNMGR_STATUS_WAITINGCONNECTION)
            return FALSE;
        // Pauses between two looks at a connection still on its way, so that a handle that stays
        // signalled does not make the loop spin. Waiting on the cancel event lets a cancel end the
        // pause at once.
        if (WaitForSingleObject(m_hCancelEvent, kPollPause) != WAIT_TIMEOUT)
            return FALSE;
    }
}

BOOL CNetworkPath::CloseCancelEvent(BOOL connected)
{
    EnterCriticalSection(&m_lock);
    CloseHandle(m_hCancelEvent);
    m_hCancelEvent = NULL;
    // A cancel can still come between the end of the wait and this lock; it turns a success into a
    // failure.
    connected = connected && !m_bCancelled;
    // TakeConnection enters the lock again, which a critical section allows to the thread that
    // holds it.
    HANDLE connection = connected ? NULL : TakeConnection();
    LeaveCriticalSection(&m_lock);
    if (connection)
        ConnMgrReleaseConnection(connection, 0);
    return connected;
}

// Forgets the connection handle so that it is released exactly once.
HANDLE CNetworkPath::TakeConnection()
{
    EnterCriticalSection(&m_lock);
    HANDLE connection = m_hConnection;
    m_hConnection = NULL;
    LeaveCriticalSection(&m_lock);
    return connection;
}

// Compares the text only, with no name lookup: other loopback addresses do not match, and NULL
// gives FALSE.
BOOL IsLocalHost(const char* host)
{
    return host && (IsText(host, "localhost") || IsText(host, "127.0.0.1"));
}

BOOL IsLocalHostW(const wchar_t* host)
{
    char* text = WideToMultiByteAlloc(CP_ACP, host);
    // A failed conversion counts as not local.
    BOOL local = IsLocalHost(text ? text : "");
    delete[] text;
    return local;
}
