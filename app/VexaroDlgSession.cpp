// Starting sessions: gathering a session's settings into the main window
// (session files, addresses, the automatic-login texts), preparing the
// window and creating the connection object. Handlers in the order of the
// message map.
#include "platform/win32.h"
#include <cstring>
#include "app/VexaroDlg.h"
#include "app/FileRoutines.h"
#include "app/Settings.h"
#include "connections/ModemSession.h"
#include "connections/SerialSession.h"
#include "app/MenuBar.h"
#include "connections/PingTraceSession.h"
#include "connections/TelnetSession.h"
#include "connections/ssh/SshConnection.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"
#include "sessions/DlgAddrBook.h"
#include "sessions/DlgNewDirectCOM.h"
#include "sessions/DlgNewSSH.h"
#include "sessions/DlgNewTelnet.h"
#include "sessions/SessionFile.h"
#include "terminal/Terminal.h"
#include "tools/DlgPing.h"

namespace {

const WCHAR kCaption[] = L" Vexaro";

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

HANDLE OpenForReading(LPCWSTR path)
{
    return CreateFileW(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
}

// A first line that is no number names no type; a missing one neither.
int ReadTypeLine(HANDLE file)
{
    char line[SESSION_LINE_SIZE];
    return ReadFileLine(file, line, sizeof line) ? ParseIntDefault(line, -1) : -1;
}

} // namespace

// Only the first object found is told; it is deleted when its end arrives.
void CVexaroDlg::OnDisconnect()
{
    if (m_pTelnet)
        m_pTelnet->Disconnect();
    else if (m_pSerial)
        m_pSerial->Disconnect();
    else if (m_pModem)
        m_pModem->HangUp(TRUE);
    else if (m_pPing)
        m_pPing->Stop(FALSE);
    else if (m_pSsh)
        m_pSsh->Disconnect(NULL);
}

void CVexaroDlg::OnNewTelnet()
{
    CDlgNewTelnet dlg(NULL, TRUE, this);
    if (RunNewHostSessionDialog(&dlg))
        StartTelnetSession();
}

void CVexaroDlg::OnNewDirectCom()
{
    COM_PORT_SETTINGS settings;
    memset(&settings, 0, sizeof settings);
    CDlgNewDirectCOM dlg(&settings, NULL, TRUE, this);
    if (!RunNewSessionDialog(&dlg))
        return;
    BeginNewSession(&dlg);
    StartSerialSession(&settings);
}

// The session's Start runs the New modem dialog; on OK the window takes
// the dialog's flags and key map from the session.
void CVexaroDlg::OnNewModem()
{
    CreateModemSession();
    FreeAutoLoginStrings();
    m_strSessionFile.Empty();
    if (!m_pModem || !m_pModem->Start(FALSE, 0, NULL, m_options.codePage)) {
        DeleteConnection(m_pModem);
        m_pTerminal->DestroyCursorCaret(m_hWnd);
        return;
    }
    const BOOL* flags = m_pModem->m_sessionFlags;
    m_options.sendCrLf = flags[0];
    m_options.addLf = flags[1];
    m_options.autoWrap = flags[2];
    m_options.localEcho = flags[3];
    m_options.virtualScreen = flags[4];
    BeginNewSession(flags[5], m_pModem->m_nKeyMapKind);
    StartModemSession();
}

void CVexaroDlg::OnAddressBook()
{
    m_strSessionFile.Empty();
    CDlgAddrBook dlg(this);
    if (dlg.DoModal() != ID_ADDRBOOK_CONNECT || dlg.m_strSessionFile.IsEmpty())
        return;
    m_nRecentIndex = 0;
    m_bAddToRecent = TRUE;
    m_strSessionFile = dlg.m_strSessionFile;
    OpenSessionFile(dlg.m_strSessionFile);
}

// A Ping runs like a session but keeps the login texts, the session file
// and the connected mark of the session before it.
void CVexaroDlg::OnPingTraceRoute()
{
    CDlgPing dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    if (dlg.m_strHost.IsEmpty()) {
        MessageBox(L"Invalid Server Address!", kCaption, MB_OK | MB_ICONSTOP);
        return;
    }
    m_nRecentIndex = 0;
    m_bAddToRecent = FALSE;
    if (m_nKeyMapKind == 0)
        LoadKeyMap(KEYMAP_VT100);
    m_options.sendCrLf = FALSE;
    m_options.addLf = FALSE;
    m_options.localEcho = FALSE;
    m_options.virtualScreen = FALSE;
    m_options.autoWrap = TRUE;
    if (!PrepareSession())
        return;
    KeepOnlyDisconnectButton();
    if (m_pPing) {
        DeleteConnection(m_pPing);
        DropPostedStatuses();
    }
    m_pPing = new CPingTraceSession(m_hWnd, m_pTerminal, dlg.m_strHost, dlg.m_bPingMode,
                                    dlg.m_nPacketSize, dlg.m_dwReplyTimeout,
                                    dlg.m_bAudioFeedback,
                                    (m_dwAppMiscOptions & AMO_USE_CONN_MANAGER) != 0);
    if (!m_pPing) {
        SHShowOutOfMemory(m_hWnd, 0);
        OnClosed();
    }
}

// The keys and panels mean nothing to a tool: every other button and the
// separators go.
void CVexaroDlg::KeepOnlyDisconnectButton()
{
    CMenuBar bar(m_hWnd);
    for (int i = bar.GetButtonCount() - 1; i >= 0; i--) {
        TBBUTTON button = {};
        if (bar.GetButton(i, &button) && button.idCommand != ID_DISCONNECT)
            bar.DeleteButton(i);
    }
}

void CVexaroDlg::OnNewSsh()
{
    BYTE protocolMode;
    Ssh1Prefs ssh1Prefs;
    Ssh2Prefs ssh2Prefs;
    CString ssh1KeyFile, pubkeyFile, hostbasedFile;
    CDlgNewSSH dlg(&protocolMode, &ssh1Prefs, &ssh2Prefs, &ssh1KeyFile, &pubkeyFile,
                   &hostbasedFile, NULL, TRUE, this);
    if (RunNewHostSessionDialog(&dlg))
        StartSshSession(protocolMode, &ssh1Prefs, &ssh2Prefs, ssh1KeyFile, pubkeyFile,
                        hostbasedFile);
}

// The New Telnet or New SSH dialog in connect mode, and what the window
// keeps of it: the five session flags, the host (and a user ID in front of
// it), port, terminal type and key map. TRUE when a session is to start.
// The dialog's login texts never reach the connection.
BOOL CVexaroDlg::RunNewHostSessionDialog(CDlgNewHostSession* dlg)
{
    if (!RunNewSessionDialog(dlg))
        return FALSE;
    m_bConnected = FALSE;
    SetUserAndHost(dlg->m_strAddress);
    if (!m_pszHost) {
        MessageBox(L"Invalid Server Address!", kCaption, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    m_nPort = (WORD)dlg->m_nPort;
    SetTerminalType(dlg->m_strTerminalType);
    BeginNewSession(dlg);
    return TRUE;
}

// A new-session dialog in connect mode; on OK its five session flags are
// the window's.
BOOL CVexaroDlg::RunNewSessionDialog(CDlgNewSession* dlg)
{
    FreeAutoLoginStrings();
    m_strSessionFile.Empty();
    dlg->m_nCodePage = m_options.codePage;
    if (dlg->DoModal() != IDOK)
        return FALSE;
    m_options.sendCrLf = dlg->m_bSendCrLf;
    m_options.addLf = dlg->m_bAddLf;
    m_options.autoWrap = dlg->m_bAutoWrap;
    m_options.localEcho = dlg->m_bLocalEcho;
    m_options.virtualScreen = dlg->m_bVirtualScreen;
    return TRUE;
}

// What a session from a new-session dialog starts with: the capture it
// asks for, a place in the recent list and its key map.
void CVexaroDlg::BeginNewSession(CDlgNewSession* dlg)
{
    BeginNewSession(dlg->m_bSaveSessionData, dlg->m_nKeyMap);
}

void CVexaroDlg::BeginNewSession(BOOL capture, BYTE keyMap)
{
    if (capture)
        StartCapture();
    m_nRecentIndex = 0;
    m_bAddToRecent = TRUE;
    LoadKeyMap(keyMap);
}

// Into the 32 bytes of the options, NUL included; "vt100" for a text that
// needs more or converts to nothing.
void CVexaroDlg::SetTerminalType(LPCWSTR type)
{
    char bytes[sizeof m_options.terminalType + 1];
    int size = WideCharToMultiByte(CP_ACP, 0, type, -1, bytes, sizeof bytes, NULL, NULL);
    if (size <= 1 || size > (int)sizeof m_options.terminalType)
        lstrcpyA(bytes, "vt100");
    lstrcpynA(m_options.terminalType, bytes, sizeof m_options.terminalType);
}

void CVexaroDlg::OpenSessionFile(LPCWSTR path)
{
    int type = -1;
    BOOL capture = FALSE;
    if (!TakeSessionFile(path, &type, &capture)) {
        CString text;
        text.Format(L"Opening '%s' failed! The file does not exist or is corrupted.", path);
        MessageBox(text, kCaption, MB_OK | MB_ICONSTOP);
        return;
    }
    if (type == SESSION_TYPE_COM) {
        if (capture)
            StartCapture();
        StartSerialSession(&m_comFilePort);
        return;
    }
    if (type == SESSION_TYPE_MODEM) {
        StartModemSessionFile();
        return;
    }
    if (type != SESSION_TYPE_TELNET && type != SESSION_TYPE_SSH)
        return;
    // An empty name would make the lookup answer with this machine.
    if (!m_pszHost) {
        FreeAutoLoginStrings();
        MessageBox(L"Invalid Server Address!", kCaption, MB_OK | MB_ICONSTOP);
        return;
    }
    if (capture)
        StartCapture();
    if (type == SESSION_TYPE_SSH)
        StartSshSessionFile();
    else
        StartTelnetSession();
}

int CVexaroDlg::ReadSessionFileType(LPCWSTR path)
{
    HANDLE file = OpenForReading(path);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    int type = ReadTypeLine(file);
    CloseHandle(file);
    return type;
}

// Reads the file and keeps what the main window holds for the session:
// host, port and terminal type, the session flags and the login texts;
// capture tells whether the file asks for a capture file at the start.
BOOL CVexaroDlg::TakeSessionFile(LPCWSTR path, int* type, BOOL* capture)
{
    HANDLE file = OpenForReading(path);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    FreeAutoLoginStrings();
    SessionFileRecord record;
    memset(&record, 0, sizeof record);
    *type = ReadTypeLine(file);
    BOOL read = ReadSessionRecord(file, *type, &record);
    CloseHandle(file);
    if (read) {
        if (*type == SESSION_TYPE_TELNET)
            TakeHost(&record.telnet.host, record.telnet.port, record.telnet.terminalType,
                     &record.telnet.common.userId);
        else if (*type == SESSION_TYPE_SSH) {
            TakeHost(&record.ssh.host, record.ssh.port, record.ssh.terminalType,
                     &record.ssh.common.userId);
            KeepSshSessionFile(&record.ssh);
        } else if (*type == SESSION_TYPE_COM) {
            m_comFilePort = record.com.portSettings;
        }
        *capture = CommonPart(*type, &record)->saveSessionData;
        m_nRecentIndex = 0;
        m_bAddToRecent = !m_strSessionFile.IsEmpty();
        // A modem's settings wait until it has started.
        if (*type == SESSION_TYPE_MODEM) {
            FreeSessionSettings(&m_modemFile);
            m_modemFile = record.modem;
            memset(&record.modem, 0, sizeof record.modem);
        } else {
            TakeSessionSettings(CommonPart(*type, &record));
        }
    }
    FreeSessionRecord(*type, &record);
    return read;
}

void CVexaroDlg::TakeSessionSettings(SESSION_COMMON_SETTINGS* common)
{
    m_bAutoLoginPending = ApplySessionSettings(&m_options, common, &m_pszLoginPrompt,
                                               &m_pszUserId, &m_pszPasswordPrompt, &m_pszPassword);
    LoadKeyMap(common->keyMap);
}

BOOL CVexaroDlg::CreateModemSession(DWORD deviceId, const char* number)
{
    CreateModemSession();
    // An empty number converts to none; the start says it is missing.
    const char* given = number ? number : "";
    WCHAR* wide = *given ? MultiByteToWideAlloc(CP_ACP, given) : NULL;
    BOOL started = m_pModem && (wide || !*given) &&
                   m_pModem->Start(TRUE, deviceId, wide ? wide : L"", m_options.codePage);
    delete[] wide;
    if (!started)
        DeleteConnection(m_pModem);
    return started;
}

// A failed start has told the user why; nothing else is shown.
void CVexaroDlg::StartModemSessionFile()
{
    if (!CreateModemSession(m_modemFile.deviceId, m_modemFile.phoneNumber)) {
        FreeSessionSettings(&m_modemFile);
        return;
    }
    TakeSessionSettings(&m_modemFile.common);
    if (m_modemFile.common.saveSessionData)
        StartCapture();
    FreeSessionSettings(&m_modemFile);
    StartModemSession();
}

void CVexaroDlg::CreateModemSession()
{
    if (m_pModem) {
        DeleteConnection(m_pModem);
        DropPostedStatuses();
    }
    AUTOLOGIN_PLACES places = AutoLoginPlaces();
    m_pModem = new CModemSession(m_hWnd, m_pTerminal, &places);
}

// A "user@" in front of the host name becomes the user ID unless the file
// names one itself. An empty host is kept as none.
void CVexaroDlg::TakeHost(char** host, WORD port, const char* terminalType, char** userSlot)
{
    m_nPort = port;
    delete[] m_pszHost;
    m_pszHost = SplitUserHost(*host, userSlot);
    *host = NULL;
    if (m_pszHost && !*m_pszHost) {
        delete[] m_pszHost;
        m_pszHost = NULL;
    }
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

void CVexaroDlg::SetUserAndHost(LPCWSTR address)
{
    int at = -1;
    for (int i = 0; address[i]; i++) {
        if (address[i] == '@')
            at = i;
    }
    if (at > 0) {
        CString user(address, at);
        char* userId = WideToMultiByteAlloc(m_options.codePage, user);
        if (userId) {
            EnterCriticalSection(&m_csAutoLogin);
            delete[] m_pszUserId;
            m_pszUserId = userId;
            LeaveCriticalSection(&m_csAutoLogin);
        }
    }
    LPCWSTR host = address + at + 1;
    delete[] m_pszHost;
    m_pszHost = *host ? WideToMultiByteAlloc(CP_ACP, host) : NULL;
}

// The window's session form: the command bar and a terminal reset with the
// session's settings, out of the scroll mode that the end of the last
// session left. FALSE when the bar could not be built (the window then
// ends).
BOOL CVexaroDlg::PrepareSession()
{
    CreateMenuBar(0, IDR_SESSION_TOOLBAR);
    if (!m_pCommandBar)
        return FALSE;
    SetupScrollBars(0);
    if (m_pTerminal->m_bScrollMode)
        m_pTerminal->LeaveScrollMode();
    m_pTerminal->ApplySettings(&m_options);
    m_pTerminal->FlushInvalidRect(m_hWnd);
    if (m_options.virtualScreen)
        SetupScrollBars(1);
    return TRUE;
}

void CVexaroDlg::StartTelnetSession()
{
    if (!PrepareSession())
        return;
    if (m_pTelnet) {
        DeleteConnection(m_pTelnet);
        DropPostedStatuses();
    }
    AUTOLOGIN_PLACES places = AutoLoginPlaces();
    m_pTelnet = new CTelnetSession(m_hWnd, m_pTerminal, m_options.terminalType,
                                   (WORD)m_pTerminal->m_nColumns, (WORD)m_pTerminal->m_nRows,
                                   m_pszHost, m_nPort, &places,
                                   (m_dwAppMiscOptions & AMO_USE_CONN_MANAGER) != 0);
    if (!m_pTelnet) {
        SHShowOutOfMemory(m_hWnd, 0);
        OnClosed();
    }
}

void CVexaroDlg::StartSerialSession(const COM_PORT_SETTINGS* settings)
{
    if (!PrepareSession())
        return;
    if (m_pSerial) {
        DeleteConnection(m_pSerial);
        DropPostedStatuses();
    }
    AUTOLOGIN_PLACES places = AutoLoginPlaces();
    m_pSerial = new CSerialSession(m_hWnd, m_pTerminal, settings, &places);
    if (!m_pSerial) {
        SHShowOutOfMemory(m_hWnd, 0);
        OnClosed();
    }
}

void CVexaroDlg::StartModemSession()
{
    if (!PrepareSession() || !m_pModem)
        return;
    m_pModem->Dial();
}

AUTOLOGIN_PLACES CVexaroDlg::AutoLoginPlaces()
{
    AUTOLOGIN_PLACES places = {&m_pszLoginPrompt, &m_pszUserId, &m_pszPasswordPrompt,
                               &m_pszPassword, &m_csAutoLogin};
    return places;
}

void CVexaroDlg::FreeAutoLoginStrings()
{
    AUTOLOGIN_PLACES places = AutoLoginPlaces();
    FreeAutoLoginTexts(&places);
    m_bAutoLoginPending = FALSE;
    m_bConnected = FALSE;
}

// The session keeps the texts' places: it frees them itself. An SSH
// session keeps its login name and password.
void CVexaroDlg::CancelAutoLogin()
{
    if (m_pTelnet) {
        m_pTelnet->CancelAutoLogin();
        m_pTelnet->FreeAutoLoginStrings();
    } else if (m_pSerial) {
        m_pSerial->CancelAutoLogin();
        m_pSerial->FreeAutoLoginStrings();
    } else if (m_pModem) {
        m_pModem->CancelAutoLogin();
        m_pModem->FreeAutoLoginStrings();
    }
    m_bAutoLoginPending = FALSE;
}
