#include "platform/win32.h"
#include <cstring>
#include "app/RecentSessions.h"
#include "app/VexaroDlg.h"
#include "terminal/RegistryValue.h"

const WCHAR RECENT_SESSIONS_KEY[] = L"Software\\Brimel Networks\\Vexaro\\RecentSessions";

namespace {

const DWORD kSshFixedPart = 1 + sizeof(Ssh1Prefs) + sizeof(Ssh2Prefs);

// The 8-bit text at offset, ended inside the record; its end in *next.
const char* TextAt(const RecentRecord& r, size_t offset, size_t* next)
{
    if (offset >= r.size())
        return NULL;
    const void* end = memchr(&r[offset], 0, r.size() - offset);
    if (!end)
        return NULL;
    *next = (const BYTE*)end - &r[0] + 1;
    return (const char*)&r[offset];
}

// A UTF-16 text at any offset, up to its NUL or the record's end; a text
// beyond the end is empty.
CString WideTextAt(const RecentRecord& r, size_t* offset)
{
    CString text;
    while (*offset + 1 < r.size()) {
        WCHAR c = (WCHAR)(r[*offset] | (r[*offset + 1] << 8));
        *offset += 2;
        if (!c)
            break;
        text += c;
    }
    return text;
}

void AppendBytes(RecentRecord* r, const void* bytes, size_t size)
{
    r->insert(r->end(), (const BYTE*)bytes, (const BYTE*)bytes + size);
}

void AppendWide(RecentRecord* r, LPCWSTR text)
{
    for (LPCWSTR p = text ? text : L"";; p++) {
        r->push_back((BYTE)(*p & 0xFF));
        r->push_back((BYTE)(*p >> 8));
        if (!*p)
            break;
    }
}

BOOL ParseHostRecord(const RecentRecord& r, RECENT_SESSION* s, size_t* next)
{
    if (r.size() < 6)
        return FALSE;
    s->port = (WORD)(r[0] | (r[1] << 8));
    s->flags = r[2];
    s->keyMap = r[3];
    size_t afterAddress;
    s->address = TextAt(r, 4, &afterAddress);
    s->terminalType = s->address ? TextAt(r, afterAddress, next) : NULL;
    return s->terminalType != NULL;
}

// A level outside 0 to 9 never reaches a table: the nearest end counts.
BOOL ParseSshPart(const RecentRecord& r, size_t at, RECENT_SESSION* s)
{
    if (r.size() < at + kSshFixedPart)
        return FALSE;
    s->protocolMode = r[at];
    memcpy(&s->ssh1Prefs, &r[at + 1], sizeof s->ssh1Prefs);
    memcpy(&s->ssh2Prefs, &r[at + 1 + sizeof s->ssh1Prefs], sizeof s->ssh2Prefs);
    if (s->ssh1Prefs.compressionLevel < 0)
        s->ssh1Prefs.compressionLevel = 0;
    if (s->ssh1Prefs.compressionLevel > 9)
        s->ssh1Prefs.compressionLevel = 9;
    size_t offset = at + kSshFixedPart;
    s->ssh1KeyPattern = WideTextAt(r, &offset);
    s->pubkeyPattern = WideTextAt(r, &offset);
    s->hostbasedPattern = WideTextAt(r, &offset);
    return TRUE;
}

// Appends ":port" unless it is the protocol's own.
CString AddressText(const char* address, WORD port, WORD standardPort)
{
    WCHAR* wide = MultiByteToWideAlloc(CP_ACP, address);
    CString text(wide ? wide : L"");
    delete[] wide;
    if (!text.IsEmpty() && port != standardPort) {
        CString number;
        number.Format(L":%u", (unsigned)port);
        text += number;
    }
    return text;
}

} // namespace

void FormatSerialSettings(const COM_PORT_SETTINGS* s, CString& out)
{
    static const LPCWSTR kParity[] = {L",N", L",O", L",E", L",M", L",S"};
    out.Format(L"COM%u@%u,%d", (unsigned)s->port, (unsigned)s->baudRate, (int)s->dataBits);
    out += s->parity < ARRAYSIZE(kParity) ? kParity[s->parity] : L",N";
    out += s->stopBits == 1 ? L",1.5" : s->stopBits == 2 ? L",2" : L",1";
    if (s->flowControl == 1)
        out += L",SW";
    else if (s->flowControl == 2)
        out += L",HW";
}

BOOL ParseRecentRecord(BYTE type, const RecentRecord& r, RECENT_SESSION* s)
{
    s->type = type;
    size_t next = 0;
    switch (type) {
    case RECENT_TYPE_TELNET:
        return ParseHostRecord(r, s, &next);
    case RECENT_TYPE_SSH:
        return ParseHostRecord(r, s, &next) && ParseSshPart(r, next, s);
    case RECENT_TYPE_SERIAL:
        if (r.size() != 2 + sizeof s->com)
            return FALSE;
        s->flags = r[0];
        s->keyMap = r[1];
        memcpy(&s->com, &r[2], sizeof s->com);
        return TRUE;
    case RECENT_TYPE_MODEM:
        if (r.size() < 7)
            return FALSE;
        s->flags = r[0];
        s->keyMap = r[1];
        s->deviceId = ((DWORD)r[2] << 24) | ((DWORD)r[3] << 16) | ((DWORD)r[4] << 8) | r[5];
        s->phoneNumber = TextAt(r, 6, &next);
        return s->phoneNumber != NULL;
    case RECENT_TYPE_SESSION_FILE:
        if (r.size() < 4 || r.size() % 2 || r[r.size() - 1] || r[r.size() - 2])
            return FALSE;
        s->path = WideTextAt(r, &next);
        return !s->path.IsEmpty();
    }
    return FALSE;
}

CString RecentMenuText(const RECENT_SESSION& s)
{
    CString text;
    switch (s.type) {
    case RECENT_TYPE_TELNET:
        return AddressText(s.address, s.port, 23);
    case RECENT_TYPE_SSH:
        text = AddressText(s.address, s.port, 22);
        if (!text.IsEmpty())
            text += L" (SSH)";
        return text;
    case RECENT_TYPE_SERIAL:
        FormatSerialSettings(&s.com, text);
        return text;
    case RECENT_TYPE_MODEM: {
        WCHAR* number = MultiByteToWideAlloc(CP_ACP, s.phoneNumber);
        text = number ? number : L"";
        delete[] number;
        return text + L" (Modem)";
    }
    case RECENT_TYPE_SESSION_FILE: {
        CString name = s.path.Mid(s.path.ReverseFind(L'\\') + 1);
        int dot = name.ReverseFind(L'.');
        if (dot >= 0)
            name = name.Left(dot);
        text = L":: " + name;
        if (CVexaroDlg::ReadSessionFileType(s.path) == SESSION_TYPE_SSH)
            text += L" (SSH)";
        return text;
    }
    }
    return text;
}

CString RecentValueName(LPCWSTR base, int slot)
{
    CString name;
    name.Format(L"%s_%d", base, slot);
    return name;
}

BOOL ReadRecentRecord(HKEY key, int slot, BYTE* type, RecentRecord* record)
{
    DWORD size = 0, got = 0;
    if (!ReadRegistryValue(key, RecentValueName(L"SessionDataType", slot), REG_BINARY, type, 1) ||
        !ReadRegistryDword(key, RecentValueName(L"SessionDataSize", slot), &size) || !size ||
        size > RECENT_RECORD_MAX)
        return FALSE;
    record->resize(size);
    return ReadRegistryBytes(key, RecentValueName(L"SessionData", slot), REG_BINARY, &(*record)[0],
                             size, &got) &&
           got == size;
}

BOOL WriteRecentRecord(HKEY key, int slot, BYTE type, const RecentRecord& record)
{
    DWORD size = (DWORD)record.size();
    return RegSetValueExW(key, RecentValueName(L"SessionDataType", slot), 0, REG_BINARY, &type,
                          1) == ERROR_SUCCESS &&
           RegSetValueExW(key, RecentValueName(L"SessionDataSize", slot), 0, REG_DWORD,
                          (const BYTE*)&size, sizeof size) == ERROR_SUCCESS &&
           RegSetValueExW(key, RecentValueName(L"SessionData", slot), 0, REG_BINARY, &record[0],
                          size) == ERROR_SUCCESS;
}

RecentRecord BuildHostRecord(WORD port, BYTE flags, BYTE keyMap, const char* address,
                             const char* terminalType)
{
    RecentRecord r = {(BYTE)(port & 0xFF), (BYTE)(port >> 8), flags, keyMap};
    AppendBytes(&r, address, strlen(address) + 1);
    AppendBytes(&r, terminalType, strlen(terminalType) + 1);
    return r;
}

void AppendSshPart(RecentRecord* r, BYTE protocolMode, const Ssh1Prefs* ssh1Prefs,
                   const Ssh2Prefs* ssh2Prefs, LPCWSTR ssh1KeyPattern, LPCWSTR pubkeyPattern,
                   LPCWSTR hostbasedPattern)
{
    r->push_back(protocolMode);
    AppendBytes(r, ssh1Prefs, sizeof *ssh1Prefs);
    AppendBytes(r, ssh2Prefs, sizeof *ssh2Prefs);
    AppendWide(r, ssh1KeyPattern);
    AppendWide(r, pubkeyPattern);
    AppendWide(r, hostbasedPattern);
}

RecentRecord BuildSerialRecord(BYTE flags, BYTE keyMap, const COM_PORT_SETTINGS* settings)
{
    RecentRecord r = {flags, keyMap};
    AppendBytes(&r, settings, sizeof *settings);
    return r;
}

RecentRecord BuildModemRecord(BYTE flags, BYTE keyMap, DWORD deviceId, const char* number)
{
    RecentRecord r = {flags, keyMap, (BYTE)(deviceId >> 24), (BYTE)(deviceId >> 16),
                      (BYTE)(deviceId >> 8), (BYTE)deviceId};
    AppendBytes(&r, number ? number : "", strlen(number ? number : "") + 1);
    return r;
}

RecentRecord BuildSessionFileRecord(LPCWSTR path)
{
    RecentRecord r;
    AppendWide(&r, path);
    return r;
}
