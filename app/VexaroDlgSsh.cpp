// The SSH path of the main window: starting an SSH connection, and the
// answers to what its worker asks with WM_SSH_EVENT (prompts, boxes, the
// terminal's size, the host, key-file patterns and printed lines).
#include "platform/win32.h"
#include <cstring>
#include "app/VexaroDlg.h"
#include "connections/SessionOutput.h"
#include "connections/SessionStatus.h"
#include "connections/ssh/SshConnection.h"
#include "connections/ssh/SshKeyFolder.h"
#include "connections/ssh/SshSocketRoutines.h"
#include "platform/shell/Shell.h"
#include "terminal/SessionEvent.h"
#include "terminal/Terminal.h"
#include "tools/DlgMsgBox.h"
#include "tools/DlgUserInput.h"

namespace {

// Texts up to this length fit the system's message box.
const int kSystemBoxLimit = 192;

CString WideText(const char* text)
{
    wchar_t* wide = MultiByteToWideAlloc(CP_ACP, text);
    CString result(wide);
    delete[] wide;
    return result;
}

// The texts of the worker use bare LF unless they already hold CR LF.
void UseCrLf(CString* text)
{
    if (text->Find(L"\r\n") < 0)
        text->Replace(L"\n", L"\r\n");
}

// A box that could not be shown answers like one closed without a choice.
int ChosenButton(INT_PTR result)
{
    return result > 0 ? (int)result : IDCANCEL;
}

// The codes that come with a record or buffer to fill or show.
BOOL IsSshRequest(WPARAM code)
{
    switch (code) {
    case SSHEV_PROMPT:
    case SSHEV_TERMINAL_INFO:
    case SSHEV_GET_HOST_NAME:
    case SSHEV_GET_HOST_ADDRESS:
    case SSHEV_APPEND_HOST:
    case SSHEV_LOCAL_HOST_NAME:
    case SSHEV_MESSAGE_BOX:
    case SSHEV_WARNING_BOX:
    case SSHEV_SSH1_KEY_PATTERN:
    case SSHEV_PUBKEY_PATTERN:
    case SSHEV_HOSTKEY_PATTERN:
        return TRUE;
    }
    return FALSE;
}

} // namespace

void CVexaroDlg::StartSshSession(BYTE protocolMode, const Ssh1Prefs* ssh1Prefs,
                                 const Ssh2Prefs* ssh2Prefs, LPCWSTR ssh1KeyPattern,
                                 LPCWSTR pubkeyPattern, LPCWSTR hostbasedPattern)
{
    if (AskSshLoginName() && PrepareSession()) {
        m_strSsh1KeyPattern = ssh1KeyPattern;
        m_strPubkeyPattern = pubkeyPattern;
        m_strHostbasedPattern = hostbasedPattern;
        StartSshConnection(protocolMode, ssh1Prefs, ssh2Prefs);
    }
    // The connection keeps its own copy; the window's goes in every case.
    WipeStoredPassword();
}

void CVexaroDlg::StartSshConnection(BYTE protocolMode, const Ssh1Prefs* ssh1Prefs,
                                    const Ssh2Prefs* ssh2Prefs)
{
    DeleteConnection(m_pSsh);
    m_pSsh = new CSshConnection;
    if (!m_pSsh) {
        SHShowOutOfMemory(m_hWnd, 0);
        OnClosed();
        return;
    }
    // Without a worker nothing else would end the session.
    if (!m_pSsh->Start(m_pszHost, m_nPort, m_pszUserId, m_pszPassword, protocolMode, ssh1Prefs,
                       ssh2Prefs, m_hWnd, SshReceiveCallback, m_pTerminal,
                       (m_dwAppMiscOptions & AMO_USE_CONN_MANAGER) != 0))
        PostMessage(WM_SSH_EVENT, SSHEV_WORKER_ENDED, 0);
}

// FALSE when the user cancelled; an empty answer asks again.
BOOL CVexaroDlg::AskSshLoginName()
{
    while (!m_pszUserId || !*m_pszUserId) {
        CAnsiBuffer prompt = {};
        FormatText(&prompt, "Please enter SSH login ID\r\nfor '%s' :", m_pszHost ? m_pszHost : "");
        CPromptRequest request(prompt.text, 0);
        if (!SendMessage(WM_SSH_EVENT, SSHEV_PROMPT, (LPARAM)&request))
            return FALSE;
        EnterCriticalSection(&m_csAutoLogin);
        delete[] m_pszUserId;
        m_pszUserId = request.answer.text;
        request.answer.text = NULL;
        request.answer.capacity = 0;
        LeaveCriticalSection(&m_csAutoLogin);
    }
    return TRUE;
}

void CVexaroDlg::WipeStoredPassword()
{
    EnterCriticalSection(&m_csAutoLogin);
    WipeAndFreeText(&m_pszPassword);
    LeaveCriticalSection(&m_csAutoLogin);
}

void CVexaroDlg::KeepSshSessionFile(const SSH_SESSION_SETTINGS* record)
{
    m_nSshFileProtocolMode = record->protocolMode;
    m_sshFile1Prefs = record->ssh1Prefs;
    m_sshFile2Prefs = record->ssh2Prefs;
    m_strSsh1KeyPattern = WideText(record->ssh1KeyFile);
    m_strPubkeyPattern = WideText(record->ssh2PublicKeyFile);
    m_strHostbasedPattern = WideText(record->ssh2HostKeyFile);
}

void CVexaroDlg::StartSshSessionFile()
{
    // Copies: the start sets the members from its arguments.
    CString ssh1 = m_strSsh1KeyPattern, pubkey = m_strPubkeyPattern,
            hostbased = m_strHostbasedPattern;
    StartSshSession(m_nSshFileProtocolMode, &m_sshFile1Prefs, &m_sshFile2Prefs, ssh1, pubkey,
                    hostbased);
}

void CVexaroDlg::SshReceiveCallback(const BYTE* data, int length, void* argument)
{
    CTerminal* terminal = (CTerminal*)argument;
    SESSION_OUTPUT output = { terminal->m_hwndOwner, terminal };
    ::FeedTerminal(&output, data, length);
}

LRESULT CVexaroDlg::OnSshEvent(WPARAM code, LPARAM argument)
{
    // What a dying connection still asks is answered as not handled: no
    // question is accepted on the user's behalf.
    if (m_bTearingDown || !m_pTerminal)
        return 0;
    if (OnSshProgress(code, argument))
        return 1;
    if (!IsSshRequest(code))
        return 0;
    return argument ? OnSshRequest(code, argument) : 1;
}

// The worker's progress, shown as the other transports show theirs.
BOOL CVexaroDlg::OnSshProgress(WPARAM code, LPARAM argument)
{
    switch (code) {
    case SSHEV_RESOLVING:
        SendSessionStatus(SE_STATUS, SESTAT_RESOLVING);
        break;
    case SSHEV_RESOLVED:
        SendSessionStatus(SE_STATUS, SESTAT_RESOLVED);
        break;
    case SSHEV_RESOLVE_FAILED:
        SendSessionStatus(SE_STATUS, SESTAT_RESOLVE_FAILED);
        break;
    case SSHEV_CONNECTING:
        SendSessionStatus(SE_STATUS, SESTAT_CONNECTING);
        break;
    case SSHEV_CONNECT_FAILED:
        SendSessionStatus(SE_STATUS, SESTAT_CONNECT_FAILED);
        break;
    case SSHEV_CONNECTED:
        SendSessionStatus(SE_STATUS, SESTAT_CONNECTED);
        // Keys typed before the shell is ready are dropped.
        SelectSendFunctions(FALSE);
        break;
    case SSHEV_SESSION_REQUESTING:
        PrintFormatted("Requesting SSH%d session...\r\n", (int)argument);
        break;
    case SSHEV_SESSION_STARTED:
        PrintFormatted("SSH%d session started.\r\n\r\n", (int)argument);
        break;
    case SSHEV_SESSION_DENIED:
        PrintFormatted("SSH%d session denied.\r\n\r\n", (int)argument);
        break;
    case SSHEV_SHELL_READY:
        SelectSendFunctions(TRUE);
        break;
    case SSHEV_WORKER_ENDED:
        SendSessionStatus(SE_STATUS, SESTAT_CLOSED);
        break;
    case SSHEV_NETWORK_PATH:
        if (argument == 100)
            SendSessionStatus(SE_NETWORK_PATH, NETWORK_PATH_CHECKING);
        else if (argument == 200)
            SendSessionStatus(SE_NETWORK_PATH, NETWORK_PATH_NOT_AVAILABLE);
        break;
    case SSHEV_LOG:
        PrintSshLine("", (const char*)argument);
        break;
    case SSHEV_ERROR:
        PrintSshLine("ERROR // ", (const char*)argument);
        break;
    case SSHEV_WARNING:
        PrintSshLine("WARNING // ", (const char*)argument);
        break;
    default:
        return FALSE;
    }
    return TRUE;
}

LRESULT CVexaroDlg::OnSshRequest(WPARAM code, LPARAM argument)
{
    CAnsiBuffer* text = (CAnsiBuffer*)argument;
    switch (code) {
    case SSHEV_PROMPT:
        return OnSshPrompt((CPromptRequest*)argument);
    case SSHEV_TERMINAL_INFO:
        FillTerminalRequest((CTerminalRequest*)argument);
        break;
    case SSHEV_GET_HOST_NAME:
        text->Assign(m_pSsh ? m_pSsh->m_strHost.text : NULL);
        break;
    case SSHEV_GET_HOST_ADDRESS:
        text->Assign(m_pSsh ? m_pSsh->m_strAddress.text : NULL);
        break;
    case SSHEV_APPEND_HOST:
        if (m_pSsh)
            m_pSsh->AppendHostDisplay(text);
        break;
    case SSHEV_LOCAL_HOST_NAME: {
        CWaitCursor wait;
        ReverseLookupHost(text);
        break;
    }
    case SSHEV_MESSAGE_BOX:
        OnSshMessageBox((CMessageBoxRequest*)argument);
        break;
    case SSHEV_WARNING_BOX:
        OnSshWarningBox((const char*)argument);
        break;
    case SSHEV_SSH1_KEY_PATTERN:
        CopySshKeyPattern(m_strSsh1KeyPattern, (LPWSTR)argument);
        break;
    case SSHEV_PUBKEY_PATTERN:
        CopySshKeyPattern(m_strPubkeyPattern, (LPWSTR)argument);
        break;
    case SSHEV_HOSTKEY_PATTERN:
        CopySshKeyPattern(m_strHostbasedPattern, (LPWSTR)argument);
        break;
    }
    return 1;
}

void CVexaroDlg::FillTerminalRequest(CTerminalRequest* request)
{
    request->terminalType.Assign(m_options.terminalType);
    request->columns = m_pTerminal->m_nColumns;
    request->rows = m_pTerminal->m_nRows;
    request->width = request->columns * m_pTerminal->m_cxCell;
    request->height = request->rows * m_pTerminal->m_cyCell;
}

void CVexaroDlg::SendSessionStatus(WPARAM code, LPARAM argument)
{
    SendMessage(WM_SESSION_EVENT, code, argument);
}

// Only a running protocol 2 session has a name of its own here.
CString CVexaroDlg::SshProtocolLabel() const
{
    if (m_pSsh && m_pSsh->m_pSsh1Session)
        return L"SSH1";
    return m_pSsh && m_pSsh->m_pSsh2Session ? L"SSH2" : L"SSH";
}

// The answer may be a secret: it goes from the dialog into the request
// without further copies, and the dialog wipes its own.
LRESULT CVexaroDlg::OnSshPrompt(CPromptRequest* request)
{
    CString caption = L" Vexaro/" + SshProtocolLabel() + L" :: User Input";
    CDlgUserInput dlg(request->prompt.text ? request->prompt.text : "", caption,
                      (request->flags & SSH_PROMPT_MASKED) != 0, this);
    WipeText(&request->answer);
    if (dlg.DoModal() != IDOK)
        return 0;
    if (dlg.m_strAnswer.IsEmpty())
        return 1;
    char* answer = WideToMultiByteAlloc(CP_ACP, dlg.m_strAnswer);
    if (!answer)
        return 0;
    request->answer.text = answer;
    request->answer.capacity = lstrlenA(answer) + 1;
    return 1;
}

void CVexaroDlg::OnSshMessageBox(CMessageBoxRequest* request)
{
    CString text = WideText(request->text.text);
    CString caption = WideText(request->caption.text);
    if (text.GetLength() <= kSystemBoxLimit)
        request->result = ChosenButton(MessageBox(text, caption, request->flags));
    else
        request->result = ShowLongSshText(text, caption, request->flags);
}

void CVexaroDlg::OnSshWarningBox(const char* text)
{
    CString caption = L" Vexaro/" + SshProtocolLabel();
    ShowLongSshText(WideText(text), caption, MB_OK | MB_ICONEXCLAMATION);
}

int CVexaroDlg::ShowLongSshText(CString text, LPCWSTR caption, UINT flags)
{
    UseCrLf(&text);
    ShowTaskBarForDialog();
    CDlgMsgBox box(this, caption);
    return ChosenButton(box.ShowText(text, flags));
}

void CVexaroDlg::PrintSshLine(const char* prefix, const char* text)
{
    if (!text)
        text = "";
    FeedTerminal(prefix, lstrlenA(prefix));
    FeedTerminal(text, lstrlenA(text));
    FeedTerminal("\r\n", 2);
}

// The pattern completes the key folder's path in the requester's buffer of
// SSH_KEY_PATH_SIZE characters, which the requester has just filled with
// the same folder; a pattern too long for what is left is cut.
void CVexaroDlg::CopySshKeyPattern(const CString& pattern, LPWSTR target)
{
    WCHAR folder[SSH_KEY_PATH_SIZE];
    GetSshKeyFolder(folder);
    int room = SSH_KEY_PATH_SIZE - lstrlenW(folder);
    lstrcpynW(target, pattern, room);
}
