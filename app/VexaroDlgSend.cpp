// The two send functions of the main window: the transport's own write and
// the one that keys, taps, macros and the terminal's replies go through.
#include "platform/win32.h"
#include "app/VexaroDlg.h"
#include "connections/ModemSession.h"
#include "connections/SerialSession.h"
#include "connections/TelnetSession.h"
#include "connections/ssh/SshConnection.h"
#include "terminal/Terminal.h"

void SendNothing(CVexaroDlg*, const char*, int) {}

void CVexaroDlg::SelectSendFunctions(BOOL connected)
{
    m_pfnSendRaw = SendNothing;
    m_pfnSend = SendNothing;
    if (!connected)
        return;
    if (m_pTelnet) {
        m_pfnSendRaw = SendTelnetRaw;
        m_pfnSend = SendTelnet;
    } else if (m_pSerial) {
        m_pfnSendRaw = SendSerial;
        m_pfnSend = SendWithEcho;
    } else if (m_pModem) {
        m_pfnSendRaw = SendModem;
        m_pfnSend = SendWithEcho;
    } else if (m_pSsh) {
        m_pfnSendRaw = SendSsh;
        m_pfnSend = SendWithEcho;
    }
}

void CVexaroDlg::SendTelnetRaw(CVexaroDlg* dlg, const char* bytes, int length)
{
    if (dlg->m_pTelnet)
        dlg->m_pTelnet->SendRaw(bytes, length);
}

// The session doubles every 0xFF on the wire; the echo shows the bytes as
// they were given.
void CVexaroDlg::SendTelnet(CVexaroDlg* dlg, const char* bytes, int length)
{
    if (!dlg->m_pTelnet)
        return;
    dlg->m_pTelnet->Send(bytes, length);
    dlg->EchoToTerminal(bytes, length);
}

void CVexaroDlg::SendSsh(CVexaroDlg* dlg, const char* bytes, int length)
{
    if (dlg->m_pSsh)
        dlg->m_pSsh->Send(bytes, length);
}

void CVexaroDlg::SendSerial(CVexaroDlg* dlg, const char* bytes, int length)
{
    if (dlg->m_pSerial)
        dlg->m_pSerial->Send(bytes, length);
}

void CVexaroDlg::SendModem(CVexaroDlg* dlg, const char* bytes, int length)
{
    if (dlg->m_pModem)
        dlg->m_pModem->Send(bytes, length);
}

void CVexaroDlg::SendWithEcho(CVexaroDlg* dlg, const char* bytes, int length)
{
    dlg->m_pfnSendRaw(dlg, bytes, length);
    dlg->EchoToTerminal(bytes, length);
}

// A reply of the terminal arrives sent from the thread that feeds it, or
// from inside a feed of this window: shown in the terminal it would be
// parsed again and could be answered again, without end.
void CVexaroDlg::SendString(const char* text)
{
    BOOL noEcho = m_bNoEcho;
    if (InSendMessage())
        m_bNoEcho = TRUE;
    m_pfnSend(this, text, lstrlenA(text));
    m_bNoEcho = noEcho;
}

// During a transfer the bytes are the file's, not the user's typing.
void CVexaroDlg::EchoToTerminal(const char* bytes, int length)
{
    if (m_options.localEcho && !m_bNoEcho && m_pTerminal && !m_pTerminal->m_pTransfer)
        FeedTerminal(bytes, length);
}

void CVexaroDlg::FeedTerminal(const char* bytes, int length)
{
    BOOL noEcho = m_bNoEcho;
    m_bNoEcho = TRUE;
    m_pTerminal->Feed(m_hWnd, (const BYTE*)bytes, length);
    m_bNoEcho = noEcho;
}
