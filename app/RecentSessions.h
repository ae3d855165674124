// The recent-session records kept under "RecentSessions": their layouts,
// the checks a stored record passes before use, and the menu texts.
#pragma once
#include "platform/win32.h"
#include <vector>
#include "platform/mfc/ClassLib.h"
#include "connections/ssh/SshPrefs.h"
#include "sessions/SessionSettings.h"

extern const WCHAR RECENT_SESSIONS_KEY[];

enum RecentType
{
    RECENT_TYPE_TELNET = 0,
    RECENT_TYPE_SERIAL = 1,
    RECENT_TYPE_MODEM = 2,
    RECENT_TYPE_SESSION_FILE = 3,
    RECENT_TYPE_SSH = 4,
};

// Larger stored sizes are taken for damage.
const DWORD RECENT_RECORD_MAX = 65536;

typedef std::vector<BYTE> RecentRecord;

// A record taken apart; texts point into the record they came from.
struct RECENT_SESSION
{
    BYTE type;
    WORD port;
    BYTE flags;
    BYTE keyMap;
    const char* address;        // Telnet, SSH: "user@host" or "host"
    const char* terminalType;
    COM_PORT_SETTINGS com;
    DWORD deviceId;
    const char* phoneNumber;    // 8-bit, ANSI code page
    CString path;               // session file
    BYTE protocolMode;
    Ssh1Prefs ssh1Prefs;
    Ssh2Prefs ssh2Prefs;
    CString ssh1KeyPattern, pubkeyPattern, hostbasedPattern;
};

void FormatSerialSettings(const COM_PORT_SETTINGS* settings, CString& out);

// FALSE when the record does not fit its type: sizes, texts ended inside
// the record.
BOOL ParseRecentRecord(BYTE type, const RecentRecord& record, RECENT_SESSION* out);
// The menu text of a parsed record; empty for a type without one.
CString RecentMenuText(const RECENT_SESSION& s);

// "SessionDataType_3" and the like.
CString RecentValueName(LPCWSTR base, int slot);
// The slot's record, size and content checked; FALSE when unreadable.
BOOL ReadRecentRecord(HKEY key, int slot, BYTE* type, RecentRecord* record);
BOOL WriteRecentRecord(HKEY key, int slot, BYTE type, const RecentRecord& record);

RecentRecord BuildHostRecord(WORD port, BYTE flags, BYTE keyMap, const char* address,
                             const char* terminalType);
void AppendSshPart(RecentRecord* record, BYTE protocolMode, const Ssh1Prefs* ssh1Prefs,
                   const Ssh2Prefs* ssh2Prefs, LPCWSTR ssh1KeyPattern, LPCWSTR pubkeyPattern,
                   LPCWSTR hostbasedPattern);
RecentRecord BuildSerialRecord(BYTE flags, BYTE keyMap, const COM_PORT_SETTINGS* settings);
RecentRecord BuildModemRecord(BYTE flags, BYTE keyMap, DWORD deviceId, const char* number);
RecentRecord BuildSessionFileRecord(LPCWSTR path);
