/*
 * Answers the Connection Manager calls from a fixed table in this process, without opening any
 * network connection. A caller maps a URL to a destination GUID, passes a GUID to the establish
 * call, reads the status through the returned handle and finally releases it. Mode and delay are
 * read from the registry when a connection is established and kept in its entry, so later changes
 * to them affect new connections only. One lock guards the table and the registry updates of
 * counters and log.
 */
#include "platform/win32.h"
#include "platform/connmgr/ConnMgr.h"
#include <cstring>

namespace {

const WCHAR kSettingsKey[] = L"Software\\Wine-standin\\ConnMgr";
const WCHAR kSchemeEnd[] = L"://";
const int kMaxConnections = 16;
const int kSettingChars = 512;

// MODE_REFUSE never reaches a table entry, because the establish call returns before it takes one.
enum Mode { MODE_CONNECT, MODE_WAIT, MODE_FAIL, MODE_REFUSE };

// A connection is a manual-reset event that stays signalled: the caller
// always finds news and reads the status.
struct Connection {
    // Serves both as the caller's handle and as the mark of a used entry; NULL means free.
    HANDLE event;
    Mode mode;
    DWORD started;
    DWORD connectDelay;
};

struct ConnectionTable {
    CRITICAL_SECTION lock;      // the entries and the counters in the registry
    Connection entries[kMaxConnections];

    // Value-initialising the entries sets every event to NULL, so the whole table starts free.
    ConnectionTable() : entries() { InitializeCriticalSection(&lock); }
};

// Built on first use, so the lock is initialised before anyone can enter it.
ConnectionTable& Table()
{
    static ConnectionTable table;
    return table;
}

// The settings key only when a test has made it; the program never
// creates it.
HKEY OpenSettings()
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return NULL;
    return key;
}

// A null key, a missing value, another type or data longer than four bytes all give the fallback,
// so callers need not test for the key.
DWORD ReadDword(HKEY key, const WCHAR* name, DWORD fallback)
{
    DWORD value, type, size = sizeof(value);
    if (!key || RegQueryValueExW(key, name, NULL, &type, (BYTE*)&value, &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return fallback;
    return value;
}

BOOL ReadText(HKEY key, const WCHAR* name, WCHAR* out, int chars)
{
    // One character is held back for the zero written below, since REG_SZ data may lack its own.
    // With 16 chars at most 30 bytes are read and the zero lands at out[15] at the latest; longer
    // data gives FALSE.
    DWORD type, size = (DWORD)((chars - 1) * sizeof(WCHAR));
    if (!key || RegQueryValueExW(key, name, NULL, &type, (BYTE*)out, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return FALSE;
    out[size / sizeof(WCHAR)] = 0;
    return TRUE;
}

void WriteText(HKEY key, const WCHAR* name, const WCHAR* text)
{
    RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)text,
                   (DWORD)((lstrlenW(text) + 1) * sizeof(WCHAR)));
}

void Count(const WCHAR* name)
{
    HKEY key = OpenSettings();
    if (!key)
        return;
    // Reading and writing back under the lock keeps two threads from storing the same count.
    EnterCriticalSection(&Table().lock);
    DWORD value = ReadDword(key, name, 0) + 1;
    RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)&value, sizeof(value));
    LeaveCriticalSection(&Table().lock);
    RegCloseKey(key);
}

// A missing, overlong or unknown text means connect.
Mode ReadMode(HKEY key)
{
    WCHAR text[16];
    if (!ReadText(key, L"Mode", text, ARRAYSIZE(text)))
        return MODE_CONNECT;
    if (!lstrcmpiW(text, L"wait"))
        return MODE_WAIT;
    if (!lstrcmpiW(text, L"fail"))
        return MODE_FAIL;
    if (!lstrcmpiW(text, L"refuse"))
        return MODE_REFUSE;
    return MODE_CONNECT;
}

void LogUrl(HKEY key, LPCWSTR url)
{
    WCHAR log[kSettingChars];
    EnterCriticalSection(&Table().lock);
    // The 2 stands for ';' and the zero: a log of 500 characters takes a URL of 10, while one of
    // 11 is left out whole.
    if (ReadText(key, L"MapLog", log, kSettingChars) &&
        lstrlenW(log) + lstrlenW(url) + 2 <= kSettingChars) {
        lstrcatW(log, url);
        lstrcatW(log, L";");
        WriteText(key, L"MapLog", log);
    }
    LeaveCriticalSection(&Table().lock);
}

// Characters of the scheme including "://", or 0 when the URL has none.
int SchemeLength(LPCWSTR url)
{
    for (int i = 0; url[i]; i++) {
        int j = 0;
        while (kSchemeEnd[j] && url[i + j] == kSchemeEnd[j])
            j++;
        if (!kSchemeEnd[j])
            return i + j;
    }
    return 0;
}

// List items are compared with "://" included and without regard to case. A list that is present
// but empty maps nothing.
BOOL SchemeMaps(HKEY key, LPCWSTR url, int schemeLength)
{
    WCHAR list[kSettingChars];
    if (!ReadText(key, L"MapSchemes", list, kSettingChars))
        return TRUE;
    for (WCHAR* item = list; *item;) {
        WCHAR* end = item;
        while (*end && *end != L';')
            end++;
        if (end - item == schemeLength &&
            CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, item, schemeLength, url,
                           schemeLength) == CSTR_EQUAL)
            return TRUE;
        item = *end ? end + 1 : end;
    }
    return FALSE;
}

// A destination of its own for every scheme, never the zero GUID.
void DestinationOf(LPCWSTR url, int schemeLength, GUID* destination)
{
    ZeroMemory(destination, sizeof(*destination));
    destination->Data1 = 0x436D6752;
    for (int i = 0; i < schemeLength && i < 8; i++)
        destination->Data4[i] = (BYTE)url[i];
}

BOOL IsZeroGuid(const GUID& guid)
{
    static const GUID zero = {};
    return !memcmp(&guid, &zero, sizeof(guid));
}

BOOL IsValidRequest(const CONNMGR_CONNECTIONINFO* info)
{
    return info->cbSize == sizeof(*info) && (info->dwParams & CONNMGR_PARAM_GUIDDESTNET) &&
           !IsZeroGuid(info->guidDestNet);
}

// The entry of a connection handle, or NULL; call with the table locked.
Connection* FindConnection(HANDLE handle)
{
    // A null handle must be turned away here, because it would otherwise match a free entry.
    for (int i = 0; handle && i < kMaxConnections; i++) {
        if (Table().entries[i].event == handle)
            return &Table().entries[i];
    }
    return NULL;
}

DWORD StatusOf(const Connection& c)
{
    switch (c.mode) {
    case MODE_WAIT:
        return CONNMGR_STATUS_WAITINGCONNECTION;
    case MODE_CONNECT:
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to
        // 0x00000100 is 512 ms.
        return GetTickCount() - c.started >= c.connectDelay ? CONNMGR_STATUS_CONNECTED
                                                             : CONNMGR_STATUS_WAITINGCONNECTION;
    default:
        return CONNMGR_STATUS_CONNECTIONFAILED;
    }
}

}  // namespace

HRESULT WINAPI ConnMgrMapURL(LPCWSTR url, GUID* destination, DWORD* index)
{
    if (!url || !destination)
        return E_INVALIDARG;
    HKEY key = OpenSettings();
    // Logged before the mapping is decided, so URLs that do not map appear too.
    if (key)
        LogUrl(key, url);
    int schemeLength = SchemeLength(url);
    BOOL maps = schemeLength > 0 && SchemeMaps(key, url, schemeLength);
    if (key)
        RegCloseKey(key);
    if (!maps)
        return E_FAIL;
    DestinationOf(url, schemeLength, destination);
    if (index)
        *index = 0;
    return S_OK;
}

HRESULT WINAPI ConnMgrEstablishConnection(CONNMGR_CONNECTIONINFO* info, HANDLE* connection)
{
    if (!info || !connection || !IsValidRequest(info))
        return E_INVALIDARG;
    HKEY key = OpenSettings();
    Mode mode = ReadMode(key);
    DWORD connectDelay = ReadDword(key, L"ConnectDelay", 0);
    // Waits before taking the lock, so a slow establish call does not hold up status reads in
    // other threads.
    Sleep(ReadDword(key, L"EstablishDelay", 0));
    if (key)
        RegCloseKey(key);
    if (mode == MODE_REFUSE)
        return E_FAIL;
    EnterCriticalSection(&Table().lock);
    Connection* c = NULL;
    for (int i = 0; !c && i < kMaxConnections; i++) {
        if (!Table().entries[i].event)
            c = &Table().entries[i];
    }
    // A full table and a failed event creation both end in E_OUTOFMEMORY, and neither changes an
    // entry.
    HANDLE event = c ? CreateEventW(NULL, TRUE, TRUE, NULL) : NULL;
    if (event)
        *c = Connection{ event, mode, GetTickCount(), connectDelay };
    LeaveCriticalSection(&Table().lock);
    if (!event)
        return E_OUTOFMEMORY;
    Count(L"Established");
    *connection = event;
    return S_OK;
}

HRESULT WINAPI ConnMgrConnectionStatus(HANDLE connection, DWORD* status)
{
    if (!status)
        return E_INVALIDARG;
    EnterCriticalSection(&Table().lock);
    Connection* c = FindConnection(connection);
    // Read while still locked, since a release in another thread may clear the entry; after
    // unlocking, c is only compared with NULL.
    if (c)
        *status = StatusOf(*c);
    LeaveCriticalSection(&Table().lock);
    if (!c)
        return E_INVALIDARG;
    Count(L"StatusReads");
    return S_OK;
}

HRESULT WINAPI ConnMgrReleaseConnection(HANDLE connection, LONG)
{
    Count(L"Released");
    EnterCriticalSection(&Table().lock);
    Connection* c = FindConnection(connection);
    if (c) {
        // Closing and clearing under one lock keeps a reused handle value from matching the old
        // entry.
        CloseHandle(c->event);
        *c = Connection();
    }
    LeaveCriticalSection(&Table().lock);
    return c ? S_OK : E_INVALIDARG;
}
