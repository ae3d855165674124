#include "platform/win32.h"
#include "connections/ModemSession.h"
#include <cstring>
#include <vector>
#include "connections/SessionStatus.h"
#include "terminal/AnsiBuffer.h"
#include "terminal/RegistryValue.h"
#include "terminal/SessionEvent.h"

CModemSession* volatile g_pModemSession = NULL;

namespace {

const WCHAR kAppName[] = L"Vexaro";
const WCHAR kCaption[] = L" Vexaro";
const WCHAR kDeviceClass[] = L"comm/datamodem";
const WCHAR kModemsKey[] = L"Software\\Brimel Networks\\Vexaro\\Modems\\";
const DWORD kCapsFirstSize = 804;
const DWORD kIdFirstSize = 48;
const DWORD kGrowBy = 512;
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

// A variable-size answer: the first size, then 512 more on "too small" or
// the needed size, two calls at most. Empty when both fail.
template <class Ask>
std::vector<BYTE> AskGrowing(DWORD firstSize, Ask ask)
{
    std::vector<BYTE> buffer(firstSize);
    for (int attempt = 0; attempt < 2; attempt++) {
        DWORD* total = (DWORD*)buffer.data();
        *total = (DWORD)buffer.size();
        LONG result = ask(buffer.data());
        DWORD needed = ((DWORD*)buffer.data())[1];
        if (result == (LONG)LINEERR_STRUCTURETOOSMALL)
            buffer.assign(buffer.size() + kGrowBy, 0);
        else if (result)
            break;
        else if (needed > buffer.size())
            buffer.assign(needed, 0);
        else
            return buffer;
    }
    return std::vector<BYTE>();
}

void DeleteSavedConfig(LPCWSTR keyPath, HKEY key)
{
    RegDeleteValueW(key, L"DeviceSettings");
    RegDeleteValueW(key, L"DeviceID");
    RegCloseKey(key);
    RegDeleteKeyW(HKEY_CURRENT_USER, keyPath);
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
        failure = L"";      // the New Modem dialog is not there yet
    else if (!phoneNumber || !*phoneNumber) {
        failure = L"Please enter a phone number.";
        icon = MB_ICONEXCLAMATION;
    }
    if (failure) {
        if (*failure)
            MessageBoxW(m_output.owner, failure, kCaption, MB_OK | icon);
        HangUp(FALSE);
        return FALSE;
    }
    lstrcpynW(m_szPhoneNumber, phoneNumber, MODEM_NUMBER_SIZE);
    SelectDevice(deviceId, count);
    return TRUE;
}

BOOL CModemSession::InitializeLines(DWORD* count)
{
    return lineInitialize(&m_hLineApp, GetModuleHandleW(NULL), LineCallback, kAppName, count) ==
           0;
}

// The line name is taken only from inside the answer.
void CModemSession::SelectDevice(DWORD remembered, DWORD count)
{
    m_dwDevice = 0;
    m_szModemName[0] = 0;
    BOOL taken = FALSE;
    for (DWORD device = 0; device < count; device++) {
        DWORD version;
        LINEEXTENSIONID ext;
        if (lineNegotiateAPIVersion(m_hLineApp, device, TAPI_API_VERSION_LOW,
                                    TAPI_API_VERSION_HIGH, &version, &ext))
            continue;
        std::vector<BYTE> caps = AskGrowing(kCapsFirstSize, [&](BYTE* b) {
            return lineGetDevCaps(m_hLineApp, device, version, 0, (LINEDEVCAPS*)b);
        });
        if (caps.size() < sizeof(LINEDEVCAPS))
            continue;
        const LINEDEVCAPS* c = (const LINEDEVCAPS*)caps.data();
        if (!(c->dwBearerModes & (LINEBEARERMODE_VOICE | LINEBEARERMODE_DATA)) ||
            !(c->dwMediaModes & LINEMEDIAMODE_DATAMODEM))
            continue;
        if (taken && device != remembered)
            continue;
        m_dwDevice = device;
        m_szModemName[0] = 0;
        DWORD used = c->dwUsedSize < caps.size() ? c->dwUsedSize : (DWORD)caps.size();
        if (c->dwLineNameOffset <= used && c->dwLineNameSize <= used - c->dwLineNameOffset) {
            int chars = (int)(c->dwLineNameSize / sizeof(WCHAR));
            if (chars >= MODEM_NAME_SIZE)
                chars = MODEM_NAME_SIZE - 1;
            memcpy(m_szModemName, caps.data() + c->dwLineNameOffset, chars * sizeof(WCHAR));
            m_szModemName[chars] = 0;
        }
        taken = TRUE;
        if (device == remembered)
            break;
    }
}

void CModemSession::ApplySavedDeviceConfig()
{
    WCHAR path[sizeof kModemsKey / sizeof(WCHAR) + MODEM_NAME_SIZE];
    lstrcpyW(path, kModemsKey);
    lstrcatW(path, m_szModemName);
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    DWORD size = 0, id = 0;
    BOOL sized = RegQueryValueExW(key, L"DeviceSettings", NULL, NULL, NULL, &size) ==
                 ERROR_SUCCESS;
    std::vector<BYTE> blob(sized && size ? size : 0);
    DWORD got = 0;
    if (!blob.empty() && ReadRegistryDword(key, L"DeviceID", &id) && id == m_dwDevice &&
        ReadRegistryBytes(key, L"DeviceSettings", REG_BINARY, blob.data(), size, &got) && got) {
        // A blob the line does not take leaves it with its defaults.
        lineSetDevConfig(m_dwDevice, blob.data(), got, kDeviceClass);
        RegCloseKey(key);
        return;
    }
    DeleteSavedConfig(path, key);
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
    std::vector<BYTE> id = AskGrowing(kIdFirstSize, [&](BYTE* b) {
        return lineGetID(m_hLine, 0, m_hCall, LINECALLSELECT_CALL, (VARSTRING*)b, kDeviceClass);
    });
    if (id.size() < sizeof(VARSTRING))
        return NULL;
    const VARSTRING* v = (const VARSTRING*)id.data();
    DWORD used = v->dwUsedSize < id.size() ? v->dwUsedSize : (DWORD)id.size();
    if (v->dwStringSize < sizeof(HANDLE) || v->dwStringOffset > used ||
        used - v->dwStringOffset < sizeof(HANDLE))
        return NULL;
    HANDLE port;
    memcpy(&port, id.data() + v->dwStringOffset, sizeof port);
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
