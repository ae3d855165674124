// The recent sessions atop the "Session" pop-up: the order and texts kept
// by the window, one record a slot in the registry.
#include "platform/win32.h"
#include <cstring>
#include <string>
#include "app/VexaroDlg.h"
#include "app/MenuBar.h"
#include "app/RecentSessions.h"
#include "app/Settings.h"
#include "connections/ModemSession.h"
#include "connections/SerialSession.h"
#include "connections/TelnetSession.h"
#include "connections/ssh/SshConnection.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"
#include "terminal/RegistryValue.h"

namespace {

const WCHAR kCaption[] = L" Vexaro";

// The order and the texts stay aligned: a slot that cannot be read, is
// out of range or named twice drops out of the order.
int SlotPosition(const BYTE* order, int count, BYTE slot)
{
    for (int i = 0; i < count; i++) {
        if (order[i] == slot)
            return i;
    }
    return -1;
}

} // namespace

void CVexaroDlg::LoadRecentSessions()
{
    m_recentTexts.RemoveAll();
    memset(m_recentOrder, 0, sizeof m_recentOrder);
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RECENT_SESSIONS_KEY, 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return;
    BYTE order[RECENT_SESSION_SLOTS] = {};
    if (!ReadRegistryValue(key, L"SessionOrder", REG_BINARY, order, sizeof order))
        memset(order, 0, sizeof order);
    int count = 0;
    for (int i = 0; i < RECENT_SESSION_SLOTS && order[i]; i++) {
        BYTE slot = order[i];
        BYTE type = 0;
        RecentRecord record;
        RECENT_SESSION session;
        if (slot > RECENT_SESSION_SLOTS || SlotPosition(m_recentOrder, count, slot) >= 0 ||
            !ReadRecentRecord(key, slot, &type, &record) ||
            !ParseRecentRecord(type, record, &session))
            continue;
        CString text = RecentMenuText(session);
        if (text.IsEmpty())
            continue;
        m_recentOrder[count++] = slot;
        m_recentTexts.Add(text);
    }
    RegCloseKey(key);
}

void CVexaroDlg::SaveRecentOrder()
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, RECENT_SESSIONS_KEY, 0, NULL, 0, KEY_SET_VALUE, NULL,
                        &key, NULL) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, L"SessionOrder", 0, REG_BINARY, m_recentOrder, sizeof m_recentOrder);
    RegCloseKey(key);
}

// No password goes into a record.
void CVexaroDlg::AddRecentSession()
{
    int count = (int)m_recentTexts.GetSize();
    if (m_nRecentIndex) {
        int p = m_nRecentIndex - 1;
        if (p >= count)
            return;
        BYTE slot = m_recentOrder[p];
        CString text = m_recentTexts[p];
        memmove(m_recentOrder + 1, m_recentOrder, p);
        m_recentOrder[0] = slot;
        m_recentTexts.RemoveAt(p);
        m_recentTexts.InsertAt(0, text);
        m_nRecentIndex = 1;
        return;
    }
    BYTE flags = PackSessionFlags(&m_options);
    BYTE type;
    RecentRecord record;
    if (!m_strSessionFile.IsEmpty()) {
        type = RECENT_TYPE_SESSION_FILE;
        record = BuildSessionFileRecord(m_strSessionFile);
    } else if (m_pModem) {
        char number[MODEM_NUMBER_SIZE * 2];
        if (!WideCharToMultiByte(CP_ACP, 0, m_pModem->m_szPhoneNumber, -1, number, sizeof number,
                                 NULL, NULL))
            return;
        type = RECENT_TYPE_MODEM;
        record = BuildModemRecord(flags, m_nKeyMapKind, m_pModem->m_dwDevice, number);
    } else if (m_pSerial) {
        type = RECENT_TYPE_SERIAL;
        record = BuildSerialRecord(flags, m_nKeyMapKind, &m_pSerial->m_settings);
    } else if (m_pTelnet || m_pSsh) {
        std::string address;
        EnterCriticalSection(&m_csAutoLogin);
        if (m_pszUserId && *m_pszUserId)
            address = std::string(m_pszUserId) + "@";
        LeaveCriticalSection(&m_csAutoLogin);
        address += m_pszHost ? m_pszHost : "";
        type = m_pTelnet ? RECENT_TYPE_TELNET : RECENT_TYPE_SSH;
        record = BuildHostRecord(m_nPort, flags, m_nKeyMapKind, address.c_str(),
                                 m_options.terminalType);
        if (!m_pTelnet)
            AppendSshPart(&record, m_pSsh->m_nRequestedMode, &m_pSsh->m_ssh1Prefs,
                          &m_pSsh->m_ssh2Prefs, m_strSsh1KeyPattern, m_strPubkeyPattern,
                          m_strHostbasedPattern);
    } else {
        return;
    }
    RECENT_SESSION session;
    if (!ParseRecentRecord(type, record, &session))
        return;
    CString text = RecentMenuText(session);
    if (text.IsEmpty())
        return;
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, RECENT_SESSIONS_KEY, 0, NULL, 0, KEY_SET_VALUE, NULL,
                        &key, NULL) != ERROR_SUCCESS)
        return;
    int found = -1;
    for (int i = count - 1; i >= 0 && found < 0; i--) {
        if (m_recentTexts[i] == text)
            found = i;
    }
    int drop = found >= 0 ? found : count == RECENT_SESSION_SLOTS ? count - 1 : -1;
    BYTE slot = 0;
    if (drop >= 0) {
        slot = m_recentOrder[drop];
        memmove(m_recentOrder + drop, m_recentOrder + drop + 1, RECENT_SESSION_SLOTS - 1 - drop);
        m_recentOrder[RECENT_SESSION_SLOTS - 1] = 0;
        m_recentTexts.RemoveAt(drop);
    } else {
        // The lowest slot the order does not hold.
        for (slot = 1; SlotPosition(m_recentOrder, count, slot) >= 0; slot++) {
        }
    }
    // A failed write may have left the slot half rewritten: the entry
    // that held it is gone either way, and no new one names it.
    BOOL written = WriteRecentRecord(key, slot, type, record);
    RegCloseKey(key);
    if (!written)
        return;
    memmove(m_recentOrder + 1, m_recentOrder, RECENT_SESSION_SLOTS - 1);
    m_recentOrder[0] = slot;
    m_recentTexts.InsertAt(0, text);
}

void CVexaroDlg::OnRecentSession(UINT id)
{
    FreeAutoLoginStrings();
    m_strSessionFile.Empty();
    int position = (int)(id - ID_RECENT_SESSION_FIRST);
    m_nRecentIndex = (BYTE)position;
    BYTE type = 0;
    RecentRecord record;
    RECENT_SESSION s;
    HKEY key = NULL;
    BOOL read = position < m_recentTexts.GetSize() &&
                RegOpenKeyExW(HKEY_CURRENT_USER, RECENT_SESSIONS_KEY, 0, KEY_QUERY_VALUE, &key) ==
                    ERROR_SUCCESS &&
                ReadRecentRecord(key, m_recentOrder[position], &type, &record) &&
                ParseRecentRecord(type, record, &s);
    if (key)
        RegCloseKey(key);
    if (!read) {
        MessageBox(L"Reading session settings failed!", kCaption, MB_OK | MB_ICONSTOP);
        return;
    }
    m_nRecentIndex = (BYTE)(position + 1);
    m_bAddToRecent = TRUE;
    if (type == RECENT_TYPE_SESSION_FILE) {
        m_strSessionFile = s.path;
        OpenSessionFile(s.path);
        return;
    }
    ApplyPackedSessionFlags(&m_options, s.flags);
    LoadKeyMap(s.keyMap);
    if (type == RECENT_TYPE_MODEM) {
        if (CreateModemSession(s.deviceId, s.phoneNumber))
            StartModemSession();
        return;
    }
    if (type == RECENT_TYPE_SERIAL) {
        StartSerialSession(&s.com);
        return;
    }
    m_nPort = s.port;
    WCHAR* address = MultiByteToWideAlloc(CP_ACP, s.address);
    SetUserAndHost(address ? address : L"");
    delete[] address;
    lstrcpynA(m_options.terminalType, s.terminalType, sizeof m_options.terminalType);
    if (!m_pszHost) {
        MessageBox(L"Invalid Server Address!", kCaption, MB_OK | MB_ICONSTOP);
        return;
    }
    if (type == RECENT_TYPE_TELNET)
        StartTelnetSession();
    else
        StartSshSession(s.protocolMode, &s.ssh1Prefs, &s.ssh2Prefs, s.ssh1KeyPattern,
                        s.pubkeyPattern, s.hostbasedPattern);
}

void CVexaroDlg::OnClearSessionHistory()
{
    if (MessageBox(L"Recent session history entries under [ Session ] menu will be permanently "
                   L"removed. Continue?",
                   kCaption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, KEY_ALL_ACCESS, &key) !=
        ERROR_SUCCESS)
        return;
    RegDeleteTreeW(key, L"RecentSessions");
    RegCloseKey(key);
    m_nRecentIndex = 0;
    m_bAddToRecent = FALSE;
    memset(m_recentOrder, 0, sizeof m_recentOrder);
    m_recentTexts.RemoveAll();
    HMENU sessions = GetMenuBarSubMenu(m_hWnd, 0, 0);
    for (UINT id = ID_RECENT_SESSION_FIRST;
         sessions && DeleteMenu(sessions, id, MF_BYCOMMAND); id++) {
    }
}
