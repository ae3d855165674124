// Gathering a session's settings into the main window: session files and
// the automatic-login texts. Handlers in the order of the message map.
#include "platform/win32.h"
#include <cstring>
#include "app/VexaroDlg.h"
#include "app/Settings.h"
#include "sessions/SessionFile.h"

namespace {

// A session file's record, of the kind its first line names.
union SessionFileRecord
{
    TELNET_SESSION_SETTINGS telnet;
    COM_SESSION_SETTINGS com;
    MODEM_SESSION_SETTINGS modem;
    SSH_SESSION_SETTINGS ssh;
};

BOOL ReadSessionRecord(HANDLE file, int type, SessionFileRecord* r)
{
    switch (type) {
    case SESSION_TYPE_TELNET:
        return ReadTelnetSessionFile(file, &r->telnet);
    case SESSION_TYPE_COM:
        return ReadComSessionFile(file, &r->com);
    case SESSION_TYPE_MODEM:
        return ReadModemSessionFile(file, &r->modem);
    case SESSION_TYPE_SSH:
        return ReadSshSessionFile(file, &r->ssh);
    }
    return FALSE;
}

SESSION_COMMON_SETTINGS* CommonPart(int type, SessionFileRecord* r)
{
    switch (type) {
    case SESSION_TYPE_TELNET:
        return &r->telnet.common;
    case SESSION_TYPE_COM:
        return &r->com.common;
    case SESSION_TYPE_MODEM:
        return &r->modem.common;
    case SESSION_TYPE_SSH:
        return &r->ssh.common;
    }
    return NULL;
}

void FreeSessionRecord(int type, SessionFileRecord* r)
{
    switch (type) {
    case SESSION_TYPE_TELNET:
        FreeSessionSettings(&r->telnet);
        break;
    case SESSION_TYPE_COM:
        FreeSessionSettings(&r->com);
        break;
    case SESSION_TYPE_MODEM:
        FreeSessionSettings(&r->modem);
        break;
    case SESSION_TYPE_SSH:
        FreeSessionSettings(&r->ssh);
        break;
    }
}

} // namespace

void CVexaroDlg::OnDisconnect() {}

void CVexaroDlg::OnNewTelnet() {}

void CVexaroDlg::OnNewDirectCom() {}

void CVexaroDlg::OnNewModem() {}

void CVexaroDlg::OnAddressBook() {}

void CVexaroDlg::OnPingTraceRoute() {}

void CVexaroDlg::OnNewSsh() {}

void CVexaroDlg::OpenSessionFile(LPCWSTR path)
{
    if (TakeSessionFile(path))
        return;
    CString text;
    text.Format(L"Opening '%s' failed! The file does not exist or is corrupted.", path);
    MessageBox(text, L" Vexaro", MB_OK | MB_ICONSTOP);
}

// Reads the file and keeps what the main window holds for the session:
// host, port and terminal type, the session flags and the login texts.
BOOL CVexaroDlg::TakeSessionFile(LPCWSTR path)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    FreeAutoLoginStrings();
    SessionFileRecord record;
    memset(&record, 0, sizeof record);
    int type = -1;
    BOOL read = ReadSessionFileType(file, &type) && ReadSessionRecord(file, type, &record);
    CloseHandle(file);
    if (read) {
        if (type == SESSION_TYPE_TELNET)
            TakeHost(&record.telnet.host, record.telnet.port, record.telnet.terminalType,
                     &record.telnet.common.userId);
        else if (type == SESSION_TYPE_SSH)
            TakeHost(&record.ssh.host, record.ssh.port, record.ssh.terminalType,
                     &record.ssh.common.userId);
        m_bAutoLoginPending =
            ApplySessionSettings(&m_options, CommonPart(type, &record), &m_pszLoginPrompt,
                                 &m_pszUserId, &m_pszPasswordPrompt, &m_pszPassword);
    }
    FreeSessionRecord(type, &record);
    return read;
}

// A "user@" in front of the host name becomes the user ID unless the file
// names one itself.
void CVexaroDlg::TakeHost(char** host, WORD port, const char* terminalType, char** userSlot)
{
    m_nPort = port;
    delete[] m_pszHost;
    m_pszHost = SplitUserHost(*host, userSlot);
    *host = NULL;
    lstrcpynA(m_options.terminalType, terminalType, sizeof m_options.terminalType);
}

char* CVexaroDlg::SplitUserHost(char* address, char** userSlot)
{
    char* at = address ? strrchr(address, '@') : NULL;
    if (!at)
        return address;
    char* host = NULL;
    size_t length = strlen(at + 1);
    if (length && (host = new char[length + 1]) != NULL)
        memcpy(host, at + 1, length + 1);
    if (at != address && (!*userSlot || !**userSlot)) {
        delete[] *userSlot;
        *at = 0;
        *userSlot = address;
    } else {
        delete[] address;
    }
    return host;
}

void CVexaroDlg::FreeAutoLoginStrings()
{
    char** texts[] = {&m_pszLoginPrompt, &m_pszUserId, &m_pszPasswordPrompt, &m_pszPassword};
    for (char** text : texts) {
        delete[] *text;
        *text = NULL;
    }
    m_bConnected = FALSE;
}
