// The Telnet command stream: received blocks, option negotiation, the
// sub-negotiations the client answers, window size and binary mode.
#include "platform/win32.h"
#include "connections/TelnetSession.h"
#include <cstring>
#include "terminal/SessionEvent.h"
#include "terminal/Terminal.h"

namespace {

const BYTE kTerminalTypeIs = 0;
const BYTE kTerminalTypeSend = 1;
// RFC 1091 limits terminal-type names to 40 characters.
const int kMaxTerminalType = 40;
// The argument of SE_TELNET_NAWS_REFUSED that the main window expects.
const LPARAM kNawsRefused = 6;

const BYTE kEnterBinary[6] = { TELNET_IAC, TELNET_WILL, TELOPT_BINARY,
                               TELNET_IAC, TELNET_DO, TELOPT_BINARY };
const BYTE kLeaveBinary[6] = { TELNET_IAC, TELNET_WONT, TELOPT_BINARY,
                               TELNET_IAC, TELNET_DONT, TELOPT_BINARY };

}  // namespace

int CTelnetSession::FormatWindowSize(WORD columns, WORD rows, BYTE out[13])
{
    const BYTE size[4] = { HIBYTE(columns), LOBYTE(columns), HIBYTE(rows), LOBYTE(rows) };
    return FormatSubnegotiation(TELOPT_NAWS, size, 4, out);
}

void CTelnetSession::SendWindowSize(WORD columns, WORD rows)
{
    EnterCriticalSection(&m_csWire);
    if (columns != m_nColumns || rows != m_nRows) {
        m_nColumns = columns;
        m_nRows = rows;
        SendStoredWindowSize();
    }
    LeaveCriticalSection(&m_csWire);
}

void CTelnetSession::EnterBinaryMode()
{
    EnterCriticalSection(&m_csWire);
    SendRaw((const char*)kEnterBinary, sizeof(kEnterBinary));
    m_localBinary.saved = m_localBinary.on;
    m_peerBinary.saved = m_peerBinary.on;
    m_localBinary.pending = TRUE;
    m_peerBinary.pending = TRUE;
    LeaveCriticalSection(&m_csWire);
}

void CTelnetSession::RestoreBinaryMode(BOOL restore)
{
    EnterCriticalSection(&m_csWire);
    if (restore) {
        RestoreBinary(&m_localBinary, TELNET_WILL, TELNET_WONT);
        RestoreBinary(&m_peerBinary, TELNET_DO, TELNET_DONT);
    } else {
        SendRaw((const char*)kLeaveBinary, sizeof(kLeaveBinary));
        m_localBinary.pending = FALSE;
        m_peerBinary.pending = FALSE;
    }
    LeaveCriticalSection(&m_csWire);
}

// The command state lives in the object, so a command split across blocks
// goes on where the last block stopped.
void CTelnetSession::OnReceive(const BYTE* data, int n)
{
    int i = SkipUrgentData(data, n);
    if (m_bUrgentMode)
        return;
    m_pTerminal->Lock();
    for (; i < n; i++) {
        BYTE b = data[i];
        if (!m_bInCommand) {
            if (b == TELNET_IAC) {
                m_bInCommand = TRUE;
                m_nCommand = 0;
            } else {
                FeedTerminal(b);
            }
        } else if (!ProcessCommandByte(b)) {
            m_bInCommand = FALSE;
            if (m_nCommand == 0 && b == TELNET_IAC)
                FeedTerminal(b);
        }
    }
    m_pTerminal->KeepCursorVisible();
    m_pTerminal->Unlock();
    m_pTerminal->FlushInvalidRect(m_hwndOwner);
}

BOOL CTelnetSession::ProcessCommandByte(BYTE b)
{
    if (m_nCommand == 0) {
        // IAC IAC is data; NOP, DM, GA and the other one-byte commands do nothing.
        if (b < TELNET_SB || b > TELNET_DONT)
            return FALSE;
        m_nCommand = b;
        m_nSubnegotiationCount = 0;
        return TRUE;
    }
    if (m_nCommand != TELNET_SB) {
        OnOption((BYTE)m_nCommand, b);
        return FALSE;
    }
    if (b != TELNET_SE) {
        // Bytes past the buffer are dropped, however long the host goes on.
        if (m_nSubnegotiationCount < sizeof(m_subnegotiation))
            m_subnegotiation[m_nSubnegotiationCount++] = b;
        return TRUE;
    }
    EndSubnegotiation();
    return FALSE;
}

// In urgent mode the data up to the Data Mark is dropped; returns where
// the block's processing starts.
int CTelnetSession::SkipUrgentData(const BYTE* data, int n)
{
    if (!m_bUrgentMode)
        return 0;
    if (n == 1) {
        m_bUrgentMode = FALSE;
        return 1;
    }
    const BYTE* mark = (const BYTE*)memchr(data, TELNET_DM, n);
    if (!mark)
        return n;
    m_bUrgentMode = FALSE;
    return (int)(mark - data) + 1;
}

void CTelnetSession::FeedTerminal(BYTE b)
{
    m_pTerminal->m_pfnByteHandler(m_pTerminal, b);
}

void CTelnetSession::ClearNegotiation()
{
    EnterCriticalSection(&m_csWire);
    m_peerBinary = TELNET_BINARY_STATE();
    m_localBinary = TELNET_BINARY_STATE();
    m_bTerminalTypeAnswered = FALSE;
    m_bWindowSizeAnswered = FALSE;
    m_bEchoRequested = FALSE;
    LeaveCriticalSection(&m_csWire);
    m_bUrgentMode = FALSE;
}

void CTelnetSession::EndSubnegotiation()
{
    const BYTE* sb = m_subnegotiation;
    int n = m_nSubnegotiationCount;
    if (n >= 2 && sb[0] == TELOPT_TTYPE && sb[1] == kTerminalTypeSend)
        SendTerminalType();
    else if (n >= 1 && sb[0] == TELOPT_AUTHENTICATION)
        SendCommand(TELNET_WONT, TELOPT_AUTHENTICATION);
}

void CTelnetSession::OnOption(BYTE verb, BYTE option)
{
    if (option == TELOPT_NAWS && (verb == TELNET_WONT || verb == TELNET_DONT)) {
        SendEvent(SE_TELNET_NAWS_REFUSED, kNawsRefused);
        return;
    }
    EnterCriticalSection(&m_csWire);
    switch (verb) {
    case TELNET_WILL:
        OnWill(option);
        break;
    case TELNET_DO:
        OnDo(option);
        break;
    case TELNET_WONT:
        OnWontOrDont(&m_peerBinary, option);
        break;
    case TELNET_DONT:
        OnWontOrDont(&m_localBinary, option);
        break;
    }
    LeaveCriticalSection(&m_csWire);
}

void CTelnetSession::OnWill(BYTE option)
{
    switch (option) {
    case TELOPT_BINARY:
        AgreeBinary(&m_peerBinary, TELNET_DO);
        break;
    case TELOPT_ECHO:
        if (!m_bEchoRequested)
            SendCommand(TELNET_DO, TELOPT_ECHO);
        m_bEchoRequested = TRUE;
        break;
    case TELOPT_SGA:
        SendCommand(TELNET_DO, TELOPT_SGA);
        break;
    default:
        SendCommand(TELNET_DONT, option);
        break;
    }
}

// A repeated DO TERMINAL-TYPE or DO NAWS toggles its answered mark, as
// hosts that ask again expect.
void CTelnetSession::OnDo(BYTE option)
{
    switch (option) {
    case TELOPT_BINARY:
        AgreeBinary(&m_localBinary, TELNET_WILL);
        break;
    case TELOPT_ECHO:
        SendCommand(TELNET_WONT, TELOPT_ECHO);
        break;
    case TELOPT_SGA:
        SendCommand(TELNET_WILL, TELOPT_SGA);
        break;
    case TELOPT_TTYPE:
        if (!m_bTerminalTypeAnswered)
            SendCommand(TELNET_WILL, TELOPT_TTYPE);
        m_bTerminalTypeAnswered = !m_bTerminalTypeAnswered;
        break;
    case TELOPT_NAWS:
        if (!m_bWindowSizeAnswered)
            SendCommand(TELNET_WILL, TELOPT_NAWS);
        SendStoredWindowSize();
        m_bWindowSizeAnswered = !m_bWindowSizeAnswered;
        break;
    default:
        SendCommand(TELNET_WONT, option);
        break;
    }
}

// WONT turns the peer's side off, DONT the client's; neither is answered.
// DONT TERMINAL-TYPE forgets the answer as WONT does, so that a later DO
// is answered again.
void CTelnetSession::OnWontOrDont(TELNET_BINARY_STATE* binary, BYTE option)
{
    switch (option) {
    case TELOPT_BINARY:
        if (binary->on) {
            if (binary->pending)
                binary->pending = FALSE;
            else
                binary->changedByPeer = TRUE;
            binary->on = FALSE;
        }
        break;
    case TELOPT_ECHO:
        m_bEchoRequested = FALSE;
        break;
    case TELOPT_TTYPE:
        m_bTerminalTypeAnswered = FALSE;
        break;
    }
}

// WILL or DO BINARY: the answer to the client's own request only ends the
// wait; one the client did not ask for is agreed to.
void CTelnetSession::AgreeBinary(TELNET_BINARY_STATE* binary, BYTE answer)
{
    if (binary->on)
        return;
    if (binary->pending) {
        binary->pending = FALSE;
    } else {
        SendCommand(answer, TELOPT_BINARY);
        binary->changedByPeer = TRUE;
    }
    binary->on = TRUE;
}

void CTelnetSession::RestoreBinary(TELNET_BINARY_STATE* binary, BYTE onVerb, BYTE offVerb)
{
    if (!binary->changedByPeer)
        return;
    SendCommand(binary->saved ? onVerb : offVerb, TELOPT_BINARY);
    if (binary->saved)
        binary->pending = TRUE;
}

void CTelnetSession::SendCommand(BYTE verb, BYTE option)
{
    const BYTE command[3] = { TELNET_IAC, verb, option };
    SendRaw((const char*)command, sizeof(command));
}

void CTelnetSession::SendTerminalType()
{
    BYTE data[1 + kMaxTerminalType];
    int n = m_pszTerminalType ? (int)strlen(m_pszTerminalType) : 0;
    if (n > kMaxTerminalType)
        n = kMaxTerminalType;
    data[0] = kTerminalTypeIs;
    if (n > 0)
        memcpy(data + 1, m_pszTerminalType, n);
    BYTE frame[5 + 2 * sizeof(data)];
    SendRaw((const char*)frame, FormatSubnegotiation(TELOPT_TTYPE, data, 1 + n, frame));
}

void CTelnetSession::SendStoredWindowSize()
{
    BYTE frame[13];
    SendRaw((const char*)frame, FormatWindowSize(m_nColumns, m_nRows, frame));
}

// IAC SB option data IAC SE with every 0xFF of the data doubled; out holds
// at least 5 + 2n bytes.
int CTelnetSession::FormatSubnegotiation(BYTE option, const BYTE* data, int n, BYTE* out)
{
    int k = 0;
    out[k++] = TELNET_IAC;
    out[k++] = TELNET_SB;
    out[k++] = option;
    for (int i = 0; i < n; i++) {
        out[k++] = data[i];
        if (data[i] == TELNET_IAC)
            out[k++] = TELNET_IAC;
    }
    out[k++] = TELNET_IAC;
    out[k++] = TELNET_SE;
    return k;
}
