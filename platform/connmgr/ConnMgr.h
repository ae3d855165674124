// The Connection Manager calls the program makes (map a URL to a
// destination network, establish a connection, read its status, release
// it), with the device's names, shapes and values.
//
// On this machine a path to every host is always there. Settings under
// HKEY_CURRENT_USER "Software\Wine-standin\ConnMgr" make the stand-in act
// like a device whose radio is slow, absent or failing:
//   "Mode" (REG_SZ): "connect" (the default), "wait" (never connects),
//       "fail" (the connection fails), "refuse" (the establish call fails);
//   "ConnectDelay" (DWORD, ms): with "connect", the connection waits this
//       long before it is up;
//   "EstablishDelay" (DWORD, ms): the establish call itself takes this long;
//   "MapSchemes" (REG_SZ): the URL schemes that map, each ended by ';'
//       ("telnet://;http://;"); without it every URL maps;
//   "MapLog" (REG_SZ): when present, each URL asked for is appended to it,
//       ended by ';'.
// The stand-in counts its calls in the DWORD values "Established",
// "Released" (every release call, also of an unknown handle) and
// "StatusReads".
#pragma once
#include "platform/win32.h"

#define CONNMGR_PARAM_GUIDDESTNET           0x00000001
#define CONNMGR_PRIORITY_USERINTERACTIVE    0x00008000

#define CONNMGR_STATUS_CONNECTED            0x10
#define CONNMGR_STATUS_CONNECTIONFAILED     0x21
#define CONNMGR_STATUS_WAITINGCONNECTION    0x40

// 64 bytes on the device (32-bit pointers).
struct CONNMGR_CONNECTIONINFO {
    DWORD cbSize;
    DWORD dwParams;
    DWORD dwFlags;
    DWORD dwPriority;
    BOOL bExclusive;
    BOOL bDisabled;
    GUID guidDestNet;
    HWND hWnd;
    UINT uMsg;
    LPARAM lParam;
    ULONG ulMaxCost;
    ULONG ulMinRcvBw;
    ULONG ulMaxConnLatency;
};
static_assert(sizeof(void*) != 4 || sizeof(CONNMGR_CONNECTIONINFO) == 64,
              "the device's record is 64 bytes");

HRESULT WINAPI ConnMgrMapURL(LPCWSTR url, GUID* destination, DWORD* index);
HRESULT WINAPI ConnMgrEstablishConnection(CONNMGR_CONNECTIONINFO* info, HANDLE* connection);
HRESULT WINAPI ConnMgrConnectionStatus(HANDLE connection, DWORD* status);
HRESULT WINAPI ConnMgrReleaseConnection(HANDLE connection, LONG cache);
