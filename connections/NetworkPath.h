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

// "localhost" or "127.0.0.1" in any ASCII case; no other loop-back form.
BOOL IsLocalHost(const char* host);
BOOL IsLocalHostW(const wchar_t* host);
