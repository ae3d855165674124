/*
 * Runs a terminal session over a serial port. The constructor opens and sets up the port, hands it
 * to a CPortLink, prints the settings as a banner and then lets the link's reader thread go, which
 * feeds the terminal. Sending, breaks and disconnecting are passed on to the link. Success and
 * failure reach the owner window as status messages. When the reader ends, the link has already
 * closed the port, and the closed status is posted from the reader's thread.
 */
#include "platform/win32.h"
#include "connections/SerialSession.h"
#include <cstdio>
#include <cstring>
#include "connections/SessionStatus.h"
#include "terminal/SessionEvent.h"

namespace {

const DWORD kWriteConstantMs = 500;
const DWORD kMinWriteMultiplier = 50;

// Indexed by the parity value of the DCB, from NOPARITY to SPACEPARITY, so the order must stay.
const char* const kParityLines[] = {
    "> Parity       : None\r\n", "> Parity       : Odd\r\n", "> Parity       : Even\r\n",
    "> Parity       : Mark\r\n", "> Parity       : Space\r\n",
};
// Indexed by the flow kind; FLOW_CUSTOM has no entry, as PrintBanner formats it separately.
const char* const kFlowLines[] = {
    "> Flow Control : None\r\n\r\n",
    "> Flow Control : Software (XON/XOFF)\r\n\r\n",
    "> Flow Control : Hardware (RTS/CTS)\r\n\r\n",
};

void Print(SESSION_OUTPUT* output, const char* text)
{
    FeedTerminal(output, (const BYTE*)text, (int)strlen(text));
}

// The custom hardware lines, as the flow-control dialog names them.
void FormatCustomFlow(BYTE flow, char* out, size_t size)
{
    // Four places are enough: DTR, DSR, RTS and CTS add at most one name each.
    const char* names[4];
    int n = 0;
    // The handshake bit wins when both DTR bits are set; RTS below works the same way.
    if (flow & HWFLOW_DTR_HANDSHAKE)
        names[n++] = "DTR(H)";
    else if (flow & HWFLOW_DTR)
        names[n++] = "DTR";
    if (flow & HWFLOW_DSR)
        names[n++] = "DSR";
    if (flow & HWFLOW_RTS_HANDSHAKE)
        names[n++] = "RTS(H)";
    else if (flow & HWFLOW_RTS)
        names[n++] = "RTS";
    if (flow & HWFLOW_CTS)
        names[n++] = "CTS";
    // Starts the text that strncat then extends. Each size passed on leaves one byte for the
    // terminator. The longest result, with "DTR(H),DSR,RTS(H),CTS", has 42 characters.
    snprintf(out, size, "> Flow Control : ");
    if (!n)
        strncat(out, "All HW/CTRL disabled", size - strlen(out) - 1);
    for (int i = 0; i < n; i++) {
        if (i)
            strncat(out, ",", size - strlen(out) - 1);
        strncat(out, names[i], size - strlen(out) - 1);
    }
    strncat(out, "\r\n\r\n", size - strlen(out) - 1);
}

const char* StopBitsText(BYTE stopBits)
{
    return stopBits == ONE5STOPBITS ? "1.5" : stopBits == TWOSTOPBITS ? "2" : "1";
}

}  // namespace

CSerialSession::CSerialSession(HWND owner, CTerminal* terminal,
                               const COM_PORT_SETTINGS* settings,
                               const AUTOLOGIN_PLACES* autoLogin)
    : m_output{owner, terminal}, m_settings(*settings), m_link(&m_output, autoLogin)
{
    HANDLE port = OpenPort();
    m_link.Attach(port);
    // Without a reader the port is closed again, so the IsOpen test below catches this failure as
    // well as a failed open.
    if (port != INVALID_HANDLE_VALUE && !m_link.CreateReader(ReaderEnded, this))
        m_link.Close();
    // The reader starts after the banner: bytes that waited on the line
    // before the open come after it.
    PrintBanner(&m_output, &m_settings);
    if (!m_link.IsOpen()) {
        char text[64];
        snprintf(text, sizeof text, "Opening COM%u failed!\r\n", (unsigned)m_settings.port);
        // Sent, not posted, because the text is a local array that must exist until the owner has
        // handled it.
        SendMessageW(owner, WM_SESSION_EVENT, SE_PRINT_TEXT, (LPARAM)text);
        PostMessageW(owner, WM_SESSION_EVENT, SE_STATUS, SESTAT_CLOSED);
        return;
    }
    // Queued before the reader runs, so that a closed status from the reader cannot come ahead of
    // it.
    PostMessageW(owner, WM_SESSION_EVENT, SE_STATUS, SESTAT_CONNECTED);
    m_link.Resume();
}

// The reader works with the link and the output of this object, so it must have ended before they
// are destroyed.
CSerialSession::~CSerialSession()
{
    m_link.Stop();
    m_link.WaitForReader();
}

void CSerialSession::Send(const char* bytes, int length)
{
    m_link.Write(bytes, length);
}

void CSerialSession::SendBreak()
{
    m_link.SendBreak();
}

// Returns without waiting: the reader notices the stop after its current read, closes the port and
// then posts the closed status.
void CSerialSession::Disconnect()
{
    m_link.Stop();
}

// Must follow the connected status, or the reader keeps waiting and takes nothing from the line.
void CSerialSession::ConnectedShown()
{
    m_link.ConnectedShown();
}

void CSerialSession::CancelAutoLogin()
{
    m_link.CancelAutoLogin();
}

void CSerialSession::FreeAutoLoginStrings()
{
    m_link.FreeAutoLoginStrings();
}

BOOL CSerialSession::IsOpen()
{
    return m_link.IsOpen();
}

// "COM10:" and above do not open by that name; the device path opens all.
HANDLE CSerialSession::OpenPort()
{
    // A baud rate of 0 counts as a failed open, and the port is not touched.
    if (!m_settings.baudRate)
        return INVALID_HANDLE_VALUE;
    WCHAR name[32];
    wsprintfW(name, L"\\\\.\\COM%u", (unsigned)m_settings.port);
    // The share mode of 0 gives this session the port alone. Without the overlapped flag reads and
    // writes block, which is why the time-outs set below matter.
    HANDLE port = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (port == INVALID_HANDLE_VALUE)
        return port;
    DCB dcb = {sizeof dcb};
    // The current state is read first, so that fields ApplyPortSettings does not set keep their
    // values.
    BOOL ready = GetCommState(port, &dcb);
    if (ready) {
        ApplyPortSettings(&m_settings, &dcb);
        ready = SetCommState(port, &dcb) &&
                CPortLink::SetWaitingReads(port, WriteMultiplier(m_settings.baudRate),
                                           kWriteConstantMs);
    }
    if (!ready) {
        CloseHandle(port);
        return INVALID_HANDLE_VALUE;
    }
    return port;
}

void CSerialSession::ApplyPortSettings(const COM_PORT_SETTINGS* s, DCB* dcb)
{
    dcb->BaudRate = s->baudRate;
    dcb->ByteSize = s->dataBits;
    dcb->Parity = s->parity;
    dcb->StopBits = s->stopBits;
    // Flow control left over from the port's previous state is cleared first, then the chosen kind
    // turns on what it needs. A kind without a case below keeps this state, with DTR and RTS on.
    dcb->fOutxCtsFlow = FALSE;
    dcb->fOutxDsrFlow = FALSE;
    dcb->fDsrSensitivity = FALSE;
    dcb->fOutX = FALSE;
    dcb->fInX = FALSE;
    dcb->fDtrControl = DTR_CONTROL_ENABLE;
    dcb->fRtsControl = RTS_CONTROL_ENABLE;
    BYTE flow = s->flowControl;
    switch (flow & FLOW_KIND_MASK) {
    case FLOW_XON_XOFF:
        dcb->fOutX = TRUE;
        dcb->fInX = TRUE;
        break;
    case FLOW_RTS_CTS:
        dcb->fRtsControl = RTS_CONTROL_HANDSHAKE;
        dcb->fOutxCtsFlow = TRUE;
        break;
    case FLOW_CUSTOM:
        // Each line follows its own bits, and the handshake bit wins over the plain one. With
        // neither set, the line is switched off, unlike in the other kinds.
        dcb->fDtrControl = (flow & HWFLOW_DTR_HANDSHAKE) ? DTR_CONTROL_HANDSHAKE
                           : (flow & HWFLOW_DTR)         ? DTR_CONTROL_ENABLE
                                                         : DTR_CONTROL_DISABLE;
        dcb->fOutxDsrFlow = (flow & HWFLOW_DSR) != 0;
        dcb->fRtsControl = (flow & HWFLOW_RTS_HANDSHAKE) ? RTS_CONTROL_HANDSHAKE
                           : (flow & HWFLOW_RTS)         ? RTS_CONTROL_ENABLE
                                                         : RTS_CONTROL_DISABLE;
        dcb->fOutxCtsFlow = (flow & HWFLOW_CTS) != 0;
        break;
    }
}

// Milliseconds allowed per byte written, never below 50: 9600 baud gives 250, while 115200 gives
// 20 and is raised to 50. With the constant added, 10 bytes at 9600 baud may take 10 * 250 + 500 =
// 3000 ms.
DWORD CSerialSession::WriteMultiplier(DWORD baudRate)
{
    DWORD perByte = baudRate ? 2400000 / baudRate : kMinWriteMultiplier;
    return perByte < kMinWriteMultiplier ? kMinWriteMultiplier : perByte;
}

void CSerialSession::PrintBanner(SESSION_OUTPUT* output, const COM_PORT_SETTINGS* s)
{
    char line[96];
    snprintf(line, sizeof line, "\r\n> COM Port     : COM%u\r\n", (unsigned)s->port);
    Print(output, line);
    snprintf(line, sizeof line, "> Baud Rate    : %u\r\n", (unsigned)s->baudRate);
    Print(output, line);
    snprintf(line, sizeof line, "> Data Bits    : %d\r\n", (int)s->dataBits);
    Print(output, line);
    // A parity beyond the table is shown as none, which keeps the index in range.
    Print(output, kParityLines[s->parity <= SPACEPARITY ? s->parity : NOPARITY]);
    snprintf(line, sizeof line, "> Stop Bits    : %s\r\n", StopBitsText(s->stopBits));
    Print(output, line);
    // The same byte also carries the bits of the custom lines, so the kind is masked out before it
    // is compared or used as an index.
    BYTE kind = s->flowControl & FLOW_KIND_MASK;
    if (kind == FLOW_CUSTOM) {
        FormatCustomFlow(s->flowControl, line, sizeof line);
        Print(output, line);
    } else {
        Print(output, kFlowLines[kind]);
    }
}

// Gives for example "COM3@9600,8,N,1,SW"; without flow control the text ends after the stop bits.
// The caller provides SERIAL_SUMMARY_SIZE characters.
void CSerialSession::FormatSummary(const COM_PORT_SETTINGS* s, WCHAR out[SERIAL_SUMMARY_SIZE])
{
    static const WCHAR* const parity[] = {L"N", L"O", L"E", L"M", L"S"};
    static const WCHAR* const flow[] = {L"", L",SW", L",HW", L",HW"};
    // Just large enough for "1.5" and its terminator.
    WCHAR stopBits[4];
    MultiByteToWideChar(CP_ACP, 0, StopBitsText(s->stopBits), -1, stopBits, 4);
    wsprintfW(out, L"COM%u@%u,%d,%s,%s%s", (unsigned)s->port, (unsigned)s->baudRate,
              (int)s->dataBits, parity[s->parity <= SPACEPARITY ? s->parity : NOPARITY],
              stopBits, flow[s->flowControl & FLOW_KIND_MASK]);
}

// The object may be deleted as soon as the status is posted.
void CSerialSession::ReaderEnded(void* session)
{
    CSerialSession* self = (CSerialSession*)session;
    // Read before the ended mark is set, so the post below needs nothing from the object.
    HWND owner = self->m_output.owner;
    self->m_link.m_bReaderEnded = TRUE;
    PostMessageW(owner, WM_SESSION_EVENT, SE_STATUS, SESTAT_CLOSED);
}
