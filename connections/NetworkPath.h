// A request for a network path to a host through the Connection Manager:
// established on a session's worker, cancelled from the user-interface
// thread, released when the session ends.
#pragma once
#include "platform/win32.h"

class CNetworkPath
{
public:
    explicit CNetworkPath(HWND owner);
    ~CNetworkPath();
    CNetworkPath(const CNetworkPath&) = delete;
    CNetworkPath& operator=(const CNetworkPath&) = delete;

    // Blocks the calling worker until the path is up (1) or has failed or
    // been cancelled (0). One call per object.
    BOOL Establish(const wchar_t* host, int firstScheme);
    BOOL MapDestination(const wchar_t* host, int firstScheme);
    // Any thread, any time: a pending or later Establish returns 0; a path
    // already up is released. The owner deletes the object only once no
    // Establish runs on it.
    void Cancel();

private:
    BOOL OpenCancelEvent();
    BOOL RequestConnection();
    BOOL WaitConnected();
    BOOL CloseCancelEvent(BOOL connected);
    HANDLE TakeConnection();

    HWND m_hwndOwner;
    HANDLE m_hConnection;
    HANDLE m_hCancelEvent;
    GUID m_guidDestination;
    CRITICAL_SECTION m_lock;    // the connection, the event and the cancel mark
    BOOL m_bCancelled;
};

// The network path of a session: brought up on its worker while another
// thread may give it up at any time. Both go through the session's lock,
// which also guards the session's stop mark, so that a path is never
// attached after the stop and never deleted under a running Establish.
class CNetworkPathHolder
{
public:
    // The owner calls Release before its lock goes.
    CNetworkPathHolder(CRITICAL_SECTION* lock, const volatile BOOL* stopped);
    CNetworkPathHolder(const CNetworkPathHolder&) = delete;
    CNetworkPathHolder& operator=(const CNetworkPathHolder&) = delete;

    // Worker: a new path for the owner, established unless the session
    // has stopped or stops meanwhile; FALSE when it is not up.
    BOOL BringUp(HWND owner, const wchar_t* host, int firstScheme);
    // Any thread: cancels a pending BringUp, releases a path that is up.
    void Release();

private:
    CRITICAL_SECTION* m_lock;
    const volatile BOOL* m_stopped;
    CNetworkPath* m_path;
    BOOL m_bInUse;              // the worker is inside Establish and deletes the path
};

// "localhost" or "127.0.0.1" in any ASCII case; no other loop-back form.
BOOL IsLocalHost(const char* host);
BOOL IsLocalHostW(const wchar_t* host);
