#include "platform/win32.h"
#include "connections/ModemSession.h"
#include <cstring>
#include <vector>
#include "connections/SessionStatus.h"
#include "sessions/DlgNewModem.h"
#include "terminal/AnsiBuffer.h"
#include "terminal/SessionEvent.h"

CModemSession* volatile g_pModemSession = NULL;

namespace {

const WCHAR kAppName[] = L"Vexaro";
const WCHAR kCaption[] = L" Vexaro";
const DWORD kIdFirstSize = 48;
const int kNumberBytes = 80;
const DWORD kStatusMessages = LINEDEVSTATE_CONNECTED | LINEDEVSTATE_DISCONNECTED |
                              LINEDEVSTATE_OUTOFSERVICE | LINEDEVSTATE_MAINTENANCE |
                              LINEDEVSTATE_REINIT;

struct ReasonRow {
    DWORD mode;
    const char* text;
};

const ReasonRow kReasons[] = {
    {LINEDISCONNECTMODE_NORMAL, "Disconnected by Remote Party\r\n"},
    {LINEDISCONNECTMODE_REJECT, "Remote Party Rejected Call\r\n"},
    {LINEDISCONNECTMODE_PICKUP, "Local Phone Picked Up\r\n"},
    {LINEDISCONNECTMODE_FORWARDED, "Call Forwarded\r\n"},
    {LINEDISCONNECTMODE_BUSY, "Line is Busy\r\n"},
    {LINEDISCONNECTMODE_NOANSWER, "No Answer\r\n"},
    {LINEDISCONNECTMODE_BADADDRESS, "Bad Phone Number\r\n"},
    {LINEDISCONNECTMODE_UNREACHABLE, "Unreachable\r\n"},
    {LINEDISCONNECTMODE_CONGESTION, "Congestion\r\n"},
    {LINEDISCONNECTMODE_INCOMPATIBLE, "Incompatible Mode\r\n"},
    {LINEDISCONNECTMODE_UNAVAIL, "Line Unavailable\r\n"},
    {LINEDISCONNECTMODE_NODIALTONE, "No Dial Tone\r\n"},
};

const char* ReasonText(DWORD mode)
{
    for (const ReasonRow& r : kReasons) {
        if (r.mode == mode)
            return r.text;
    }
    return "Unknown Reason\r\n";
}

}  // namespace

CModemSession::CModemSession(HWND owner, CTerminal* terminal, const AUTOLOGIN_PLACES* autoLogin)
    : m_output{owner, terminal}, m_hLineApp(0), m_hLine(0), m_hCall(0), m_dwDialRequest(0),
      m_dwDevice(0), m_szModemName(), m_szPhoneNumber(), m_nDialAttempts(0),
      m_sessionFlags(), m_nKeyMapKind(0), m_link(&m_output, autoLogin)
{
    g_pModemSession = this;
}

CModemSession::~CModemSession()
{
    HangUp(TRUE);
    SendMessageW(m_output.owner, WM_SESSION_EVENT, SE_MODEM, (LPARAM)-1);
    m_link.Stop();
    m_link.WaitForReader();
}

BOOL CModemSession::Start(BOOL fromFile, DWORD deviceId, LPCWSTR phoneNumber, UINT codePage)
{
    m_hLine = 0;
    m_hCall = 0;
    m_dwDialRequest = 0;
    DWORD count = 0;
    LPCWSTR failure = NULL;
    UINT icon = MB_ICONSTOP;
    if (!InitializeLines(&count))
        failure = L"Initializing TAPI service failed! Please try again later.";
    else if (!count)
        failure = L"Cannot detect any usable modem or TAPI device!";
    else if (!fromFile)
        return StartFromDialog(count, codePage);
    else if (!phoneNumber || !*phoneNumber) {
        failure = L"Please enter a phone number.";
        icon = MB_ICONEXCLAMATION;
    }
    if (failure)
        return Fail(failure, icon);
    lstrcpynW(m_szPhoneNumber, phoneNumber, MODEM_NUMBER_SIZE);
    SelectDevice(deviceId, count);
    return TRUE;
}

// A failed start says why (unless the user cancelled) and hangs up
// without notice.
BOOL CModemSession::Fail(LPCWSTR message, UINT icon)
{
    if (message)
        MessageBoxW(m_output.owner, message, kCaption, MB_OK | icon);
    HangUp(FALSE);
    return FALSE;
}

// The New modem dialog chooses the device and the number and gives the
// session its flags and key map.
BOOL CModemSession::StartFromDialog(DWORD count, UINT codePage)
{
    CDlgNewModem dlg(m_hLineApp, count, NULL, TRUE, CWnd::FromHandle(m_output.owner));
    dlg.m_nCodePage = codePage;
    if (dlg.DoModal() != IDOK)
        return Fail(NULL, 0);
    if (dlg.m_strPhoneNumber.IsEmpty())
        return Fail(L"Please enter a phone number.", MB_ICONEXCLAMATION);
    m_dwDevice = dlg.m_dwDeviceId;
    lstrcpynW(m_szModemName, dlg.m_strModemName, MODEM_NAME_SIZE);
    lstrcpynW(m_szPhoneNumber, dlg.m_strPhoneNumber, MODEM_NUMBER_SIZE);
    const BOOL flags[] = {dlg.m_bSendCrLf, dlg.m_bAddLf, dlg.m_bAutoWrap, dlg.m_bLocalEcho,
                          dlg.m_bVirtualScreen, dlg.m_bSaveSessionData};
    memcpy(m_sessionFlags, flags, sizeof m_sessionFlags);
    m_nKeyMapKind = dlg.m_nKeyMap;
    return TRUE;
}

BOOL CModemSession::InitializeLines(DWORD* count)
{
    return lineInitialize(&m_hLineApp, GetModuleHandleW(NULL), LineCallback, kAppName, count) ==
           0;
}

// The remembered device wins; else the first that can make the call.
void CModemSession::SelectDevice(DWORD remembered, DWORD count)
{
    m_dwDevice = 0;
    m_szModemName[0] = 0;
    BOOL taken = FALSE;
    ForEachDataModemLine(m_hLineApp, count, [&](DWORD device, LPCWSTR name) {
        if (!taken || device == remembered) {
            m_dwDevice = device;
            lstrcpynW(m_szModemName, name, MODEM_NAME_SIZE);
            taken = TRUE;
        }
        return device != remembered;
    });
}

// A blob the line does not take leaves it with its defaults.
void CModemSession::ApplySavedDeviceConfig()
{
    std::vector<BYTE> config;
    if (ReadSavedDeviceConfig(m_szModemName, m_dwDevice, &config))
        lineSetDevConfig(m_dwDevice, config.data(), (DWORD)config.size(), MODEM_DEVICE_CLASS);
}

void CModemSession::Dial()
{
    DWORD version = 0;
    LINEEXTENSIONID ext;
    LONG result = lineNegotiateAPIVersion(m_hLineApp, m_dwDevice, TAPI_API_VERSION_LOW,
                                          TAPI_API_VERSION_HIGH, &version, &ext);
    if (!result) {
        ApplySavedDeviceConfig();
        result = lineOpen(m_hLineApp, m_dwDevice, &m_hLine, version, 0, 0,
                          LINECALLPRIVILEGE_NONE, LINEMEDIAMODE_DATAMODEM, NULL);
    }
    if (!result && m_szModemName[0]) {
        char* name = WideToMultiByteAlloc(CP_ACP, m_szModemName);
        if (name)
            Print(name);
        delete[] name;
        Print(" initialized...\r\n");
    }
    if (!result)
        result = lineSetStatusMessages(m_hLine, kStatusMessages, 0);
    if (!result) {
        char number[kNumberBytes + 1] = {};
        WideCharToMultiByte(CP_ACP, 0, m_szPhoneNumber, -1, number, kNumberBytes, NULL, NULL);
        Print("Dialing ");
        Print(number);
        Print("...\r\n");
        LINECALLPARAMS params = {};
        params.dwTotalSize = sizeof params;
        params.dwBearerMode = LINEBEARERMODE_VOICE;
        params.dwMediaMode = LINEMEDIAMODE_DATAMODEM;
        params.dwCallParamFlags = LINECALLPARAMFLAGS_IDLE;
        params.dwAddressMode = LINEADDRESSMODE_ADDRESSID;
        LONG request = lineMakeCall(m_hLine, &m_hCall, m_szPhoneNumber, 0, &params);
        if (request > 0) {
            m_dwDialRequest = (DWORD)request;
            m_nDialAttempts++;
            return;
        }
        result = request ? request : (LONG)LINEERR_OPERATIONFAILED;
    }
    Print(result == (LONG)LINEERR_ALLOCATED ? "Phone line is already in use...\r\n"
                                            : "Dialing failed...\r\n");
    HangUp(TRUE);
}

void CModemSession::CloseLines()
{
    HLINEAPP app = m_hLineApp;
    HLINE line = m_hLine;
    HCALL call = m_hCall;
    m_hLineApp = 0;
    m_hLine = 0;
    m_hCall = 0;
    m_dwDialRequest = 0;
    if (!app)
        return;
    if (call) {
        lineDrop(call, NULL, 0);
        // Only a connected call has a port and a reader; a redial keeps the
        // link for the next call.
        if (m_link.IsOpen()) {
            m_link.Stop();
            m_link.WaitForReader();
            m_link.Close();
        }
        lineDeallocateCall(call);
    }
    if (line)
        lineClose(line);
    lineShutdown(app);
}

void CModemSession::Redial()
{
    if (m_nDialAttempts >= MODEM_MAX_DIAL_ATTEMPTS) {
        Print("Too many attempts. Dialing aborted...\r\n");
        HangUp(TRUE);
        return;
    }
    CloseLines();
    DWORD count;
    if (!InitializeLines(&count)) {
        Print("Re-Initializing TAPI service failed! Please try again later.\r\n");
        // Nothing may reach this session any more: it is on its way out.
        InterlockedCompareExchangePointer((void* volatile*)&g_pModemSession, NULL, this);
        PostMessageW(m_output.owner, WM_SESSION_EVENT, SE_STATUS, SESTAT_CLOSED);
        return;
    }
    Dial();
}

void CModemSession::HangUp(BOOL notify)
{
    if (InterlockedCompareExchangePointer((void* volatile*)&g_pModemSession, NULL, this) != this)
        return;
    CloseLines();
    if (notify)
        PostMessageW(m_output.owner, WM_SESSION_EVENT, SE_STATUS, SESTAT_CLOSED);
    m_link.Stop();
    m_link.WaitForReader();
}

void CModemSession::SendBreak()
{
    m_link.SendBreak();
}

void CModemSession::Send(const char* bytes, int length)
{
    m_link.Write(bytes, length);
}

void CModemSession::ConnectedShown()
{
    m_link.ConnectedShown();
}

void CModemSession::CancelAutoLogin()
{
    m_link.CancelAutoLogin();
}

void CModemSession::FreeAutoLoginStrings()
{
    m_link.FreeAutoLoginStrings();
}

void CALLBACK CModemSession::LineCallback(DWORD hDevice, DWORD dwMessage, DWORD_PTR,
                                          DWORD_PTR dwParam1, DWORD_PTR dwParam2, DWORD_PTR)
{
    CModemSession* session = g_pModemSession;
    if (session)
        session->OnLineMessage(hDevice, dwMessage, dwParam1, dwParam2);
}

// Call states count only for this session's call: one dropped before a
// redial may still report.
void CModemSession::OnLineMessage(DWORD device, DWORD message, DWORD_PTR param1,
                                  DWORD_PTR param2)
{
    switch (message) {
    case LINE_CALLSTATE:
        if (!m_hCall || device != m_hCall)
            return;
        switch (param1) {
        case LINECALLSTATE_IDLE:
        case LINECALLSTATE_SPECIALINFO:
            Print("\rIdle line detected! Disconnecting...\r\n");
            HangUp(TRUE);
            break;
        case LINECALLSTATE_BUSY:
            Print("Line is busy! Redialing...\r\n");
            Redial();
            break;
        case LINECALLSTATE_CONNECTED:
            OnConnected();
            break;
        case LINECALLSTATE_DISCONNECTED:
            Print("\rDisconnected: ");
            Print(ReasonText((DWORD)param2));
            HangUp(TRUE);
            break;
        }
        break;
    case LINE_CLOSE:
        if (device != m_hLine)
            return;
        m_hLine = 0;
        m_hCall = 0;
        HangUp(TRUE);
        break;
    case LINE_LINEDEVSTATE:
        if (param1 == LINEDEVSTATE_RINGING) {
            Print("Phone Ringing...\r\n");
        } else if (param1 & (LINEDEVSTATE_DISCONNECTED | LINEDEVSTATE_OUTOFSERVICE |
                             LINEDEVSTATE_MAINTENANCE | LINEDEVSTATE_REINIT)) {
            Print("\rModem reset detected! Disconnecting...\r\n");
            HangUp(TRUE);
        }
        break;
    case LINE_REPLY:
        if (m_dwDialRequest && param1 == m_dwDialRequest && param2) {
            Print("Connection failed...\r\n");
            HangUp(TRUE);
        }
        break;
    }
}

void CModemSession::OnConnected()
{
    if (m_link.IsOpen() || !m_hCall)
        return;
    HANDLE port = AcquirePort();
    if (port && CPortLink::SetWaitingReads(port, MAXDWORD, 100)) {
        PurgeComm(port, PURGE_TXABORT | PURGE_TXCLEAR);
        m_link.Attach(port);
        if (m_link.CreateReader(ReaderEnded, this)) {
            PostMessageW(m_output.owner, WM_SESSION_EVENT, SE_STATUS, SESTAT_CONNECTED);
            m_link.Resume();
            return;
        }
        m_link.Close();
        port = NULL;
    }
    if (port)
        CloseHandle(port);
    Print("Acquiring COM port handle failed...\r\n");
    HangUp(TRUE);
}

// The handle is read only from inside the answer's used part.
HANDLE CModemSession::AcquirePort()
{
    std::vector<BYTE> id(kIdFirstSize);
    const BYTE* part;
    DWORD size;
    if (!AskGrowing(&id, [&](BYTE* b) {
            return lineGetID(m_hLine, 0, m_hCall, LINECALLSELECT_CALL, (VARSTRING*)b,
                             MODEM_DEVICE_CLASS);
        }) ||
        !GetVarStringPart(id.data(), (DWORD)id.size(), &part, &size) || size < sizeof(HANDLE))
        return NULL;
    HANDLE port;
    memcpy(&port, part, sizeof port);
    return port == INVALID_HANDLE_VALUE ? NULL : port;
}

void CModemSession::Print(const char* text)
{
    SendMessageW(m_output.owner, WM_SESSION_EVENT, SE_PRINT_TEXT, (LPARAM)text);
}

void CModemSession::ReaderEnded(void* session)
{
    CModemSession* self = (CModemSession*)session;
    self->m_link.m_bReaderEnded = TRUE;
    self->HangUp(TRUE);
}
