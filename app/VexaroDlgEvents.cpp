// What the connection objects, the terminal and the panels report with
// WM_SESSION_EVENT: progress texts, the connected and closed forms of the
// window, the column switch and the texts and keys sent for others.
#include "platform/win32.h"
#include <cstdarg>
#include <cstdio>
#include <vector>
#include <mmsystem.h>
#include "app/VexaroDlg.h"
#include "connections/PingTraceSession.h"
#include "connections/SessionStatus.h"
#include "connections/ModemSession.h"
#include "connections/SerialSession.h"
#include "connections/TelnetSession.h"
#include "connections/ssh/SshConnection.h"
#include "platform/mfc/CommandBar.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"
#include "terminal/SessionEvent.h"
#include "terminal/Terminal.h"
#include "tools/DlgFileTransferStatus.h"
#include "tools/DlgEasyCommand.h"

namespace {

// Every status text is composed in a buffer of this size; a longer one is
// cut.
const int kStatusTextSize = 128;

const char* TextOrEmpty(const char* text)
{
    return text ? text : "";
}

} // namespace

LRESULT CVexaroDlg::OnSessionEvent(WPARAM code, LPARAM argument)
{
    // The terminal asks again only once its request has been taken, even
    // one that arrives while the window tears down.
    if (code == SE_BLINK_TIMER && argument == 1 && m_pTerminal)
        m_pTerminal->BlinkRequestTaken();
    if (m_bTearingDown || !m_pTerminal)
        return 0;
    switch (code) {
    case SE_STATUS:
        OnStatus(argument);
        break;
    case SE_MODEM:
        // The modem session's destructor: the object is on its way out.
        if (argument == -1)
            m_pModem = NULL;
        else if (argument == 10 && m_pModem)
            m_pModem->Redial();
        break;
    case SE_PRINT_TEXT:
        if (argument)
            FeedTerminal((const char*)argument, lstrlenA((const char*)argument));
        break;
    case SE_BLINK_TIMER:
        if (argument == 1) {
            m_nBlinkTimer = (UINT)SetTimer(IDT_BLINK, GetCaretBlinkTime());
        } else if (argument == 0 && m_nBlinkTimer) {
            KillTimer(m_nBlinkTimer);
            m_nBlinkTimer = 0;
        }
        break;
    case SE_SEND_KEY:
        SendKey((UINT)argument, TRUE);
        break;
    case SE_AUTOLOGIN_ANSWERED:
        SendKey(VK_RETURN, argument != 0);
        break;
    case SE_SEND_STRING:
        if (argument)
            SendString((const char*)argument);
        break;
    case SE_PANEL_CLOSED:
        m_pEasyCommand = NULL;
        break;
    case SE_TOGGLE_CAPTURE:
        ToggleCapture();
        break;
    case SE_CAPTURE_FAILED:
        OnCaptureFailed();
        break;
    case SE_XMODEM_UPLOAD:
        XModemUpload(argument != 0);
        break;
    case SE_XMODEM_DOWNLOAD:
        XModemDownload();
        break;
    case SE_COLUMN_MODE:
        OnColumnMode(argument);
        break;
    case SE_NETWORK_PATH:
        OnNetworkPath(argument);
        break;
    }
    return 0;
}

void CVexaroDlg::OnStatus(LPARAM status)
{
    switch (status) {
    case SESTAT_RESOLVING:
        PrintFormatted("Resolving %s...\r\n", TextOrEmpty(m_pszHost));
        break;
    case SESTAT_RESOLVED:
        PrintFormatted("Found IP address for %s...\r\n", TextOrEmpty(m_pszHost));
        break;
    case SESTAT_RESOLVE_FAILED:
        PrintFormatted("Cannot find IP address for %s...\r\n", TextOrEmpty(m_pszHost));
        break;
    case SESTAT_CONNECTING:
        if (m_pTelnet)
            PrintFormatted("Trying %s (PORT: %u)...\r\n", m_pTelnet->m_szAddress, m_nPort);
        else if (m_pSsh)
            PrintFormatted("Trying %s (PORT: %u)...\r\n", TextOrEmpty(m_pSsh->m_strAddress.text),
                           m_nPort);
        break;
    case SESTAT_CONNECT_FAILED:
        PrintFormatted("Connection failed!\r\n");
        break;
    case SESTAT_CONNECTED:
        OnConnected();
        break;
    case SESTAT_CLOSED:
        OnClosed();
        break;
    }
}

void CVexaroDlg::PrintFormatted(const char* format, ...)
{
    char text[kStatusTextSize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    FeedTerminal(text, lstrlenA(text));
}

// Without a connection object the event is a late one of an object that
// has gone: nothing changes.
void CVexaroDlg::OnConnected()
{
    CString title;
    char text[kStatusTextSize];
    if (!ConnectedTitle(&title, text))
        return;
    SetForegroundWindow();
    FeedTerminal(text, lstrlenA(text));
    title += L" - Vexaro";
    // A tool's output is only read: no capture mark, key or full screen.
    if (!m_pPing) {
        if (m_pTerminal->m_hCapture != INVALID_HANDLE_VALUE)
            title = L"*" + title;
        if (m_options.hwButtonKey)
            SHSetAppKeyWndAssoc(m_options.hwButtonKey, m_hWnd);
        if (m_dwAppMiscOptions & AMO_FULL_SCREEN)
            SetFullScreen(TRUE);
    }
    SetWindowText(title);
    m_bConnected = TRUE;
    SelectSendFunctions(TRUE);
    if (m_pSerial)
        m_pSerial->ConnectedShown();
    else if (m_pModem)
        m_pModem->ConnectedShown();
    if (m_dwAppMiscOptions & AMO_NO_POWER_SAVE)
        KeepAwake(FALSE);
    if (m_bAddToRecent && !m_pPing)
        AddRecentSession();
}

// The title and the connected text of the open connection; FALSE with none.
BOOL CVexaroDlg::ConnectedTitle(CString* title, char text[])
{
    const char* address;
    if (m_pTelnet) {
        address = m_pTelnet->m_szAddress;
    } else if (m_pSerial) {
        WCHAR summary[SERIAL_SUMMARY_SIZE];
        CSerialSession::FormatSummary(&m_pSerial->m_settings, summary);
        *title = summary;
        snprintf(text, kStatusTextSize, "Connected to COM%u...\r\n\r\n",
                 (unsigned)m_pSerial->m_settings.port);
        return TRUE;
    } else if (m_pModem) {
        *title = CString(m_pModem->m_szPhoneNumber) + L"@MODEM";
        snprintf(text, kStatusTextSize, "Connection established...\r\n\r\n");
        return TRUE;
    } else if (m_pPing) {
        *title = m_pPing->m_pszHost;
        text[0] = 0;
        return TRUE;
    } else if (m_pSsh) {
        address = TextOrEmpty(m_pSsh->m_strAddress.text);
    } else {
        return FALSE;
    }
    WCHAR* host = MultiByteToWideAlloc(CP_ACP, TextOrEmpty(m_pszHost));
    *title = host;
    delete[] host;
    snprintf(text, kStatusTextSize, "Connected to %s...\r\n\r\n", address);
    return TRUE;
}

void CVexaroDlg::OnClosed()
{
    PlaySoundW(NULL, NULL, 0);
    SelectSendFunctions(FALSE);
    KeepAwake(TRUE);
    if (IsFullScreen())
        SetFullScreen(FALSE);
    if (m_options.hwButtonKey && !m_pPing)
        SHSetAppKeyWndAssoc(m_options.hwButtonKey, NULL);
    BOOL existed = DeleteConnections();
    // The transfer's own loop then finds the session gone.
    if (m_pTransferDlg) {
        m_pTransferDlg->EndTransfer(IDOK);
        m_pTransferDlg = NULL;
    }
    // Through its close key, so that the history of the session is kept.
    if (m_pEasyCommand) {
        CDlgEasyCommand* panel = m_pEasyCommand;
        m_pEasyCommand = NULL;
        panel->ClosePanel();
    }
    m_pTerminal->CloseCapture();
    m_pTerminal->DestroyCursorCaret(m_hWnd);
    if (existed)
        PrintFormatted("\r\n\r\n\r\nSession closed...");
    m_pTerminal->EnterScrollMode();
    if (m_options.virtualScreen) {
        SetupScrollBars(2);
        m_pTerminal->ResizeToClient();
    }
    SetWindowText(L"Vexaro");
    CreateMenuBar(IDR_MAIN_MENU, 0);
    if (m_bConnected && (m_dwAppMiscOptions & AMO_EXIT_ON_DISCONNECT))
        PostMessage(WM_CLOSE);
}

// After an object has gone, what it posted before its worker ended is still
// queued; its end would end the session that takes its place. Only one
// session runs at a time, so every queued status is the old object's.
void CVexaroDlg::DropPostedStatuses()
{
    std::vector<MSG> others;
    MSG msg;
    while (::PeekMessageW(&msg, m_hWnd, WM_SESSION_EVENT, WM_SESSION_EVENT, PM_REMOVE)) {
        if (msg.wParam != SE_STATUS)
            others.push_back(msg);
    }
    for (const MSG& other : others)
        ::PostMessageW(m_hWnd, WM_SESSION_EVENT, other.wParam, other.lParam);
}

// Each worker has ended before its object goes; TRUE when any existed.
BOOL CVexaroDlg::DeleteConnections()
{
    BOOL existed = HasConnection();
    DeleteConnection(m_pTelnet);
    DeleteConnection(m_pSerial);
    DeleteConnection(m_pModem);
    DeleteConnection(m_pPing);
    DeleteConnection(m_pSsh);
    return existed;
}

void CVexaroDlg::OnColumnMode(LPARAM mode)
{
    if (m_pTerminal->m_bScrollMode)
        OnScrollMode();
    m_options.virtualScreen = TRUE;
    m_pTerminal->LayoutFromWindow(TRUE, mode == 2);
    SetupScrollBars(1);
    m_pTerminal->KeepCursorVisible();
    m_pTerminal->FlushInvalidRect(m_hWnd);
    TellPeerTheSize();
}

// Serial and modem lines have no way to carry it.
void CVexaroDlg::TellPeerTheSize()
{
    int columns = m_pTerminal->m_nColumns, rows = m_pTerminal->m_nRows;
    if (m_pTelnet)
        m_pTelnet->SendWindowSize((WORD)columns, (WORD)rows);
    else if (m_pSsh)
        m_pSsh->SetWindowSize(columns, rows, columns * m_pTerminal->m_cxCell,
                              rows * m_pTerminal->m_cyCell);
}

void CVexaroDlg::OnNetworkPath(LPARAM progress)
{
    if (progress == NETWORK_PATH_CHECKING) {
        char* pingHost = m_pPing ? WideToMultiByteAlloc(CP_ACP, m_pPing->m_pszHost) : NULL;
        if (pingHost)
            PrintFormatted("Checking network path for %s...\r\n", pingHost);
        else if (m_pszHost)
            PrintFormatted("Checking network path for %s...\r\n", m_pszHost);
        else
            PrintFormatted("Checking network path...\r\n");
        delete[] pingHost;
    } else if (progress == NETWORK_PATH_NOT_AVAILABLE) {
        PrintFormatted("Network path not available!\r\n");
    }
}
