#include "platform/win32.h"
#include "SshPeerOwner.h"
#include <cstring>
#include "connections/ssh/SshSocketRoutines.h"
#include "ui_test.h"

static const WCHAR kOwnerClass[] = L"VexaroSshPeerOwner";

CSshPeerOwner::CSshPeerOwner()
    : m_hWnd(NULL), m_pConnection(NULL), m_bEnded(false), m_nextAnswer(0),
      m_bHandleBoxes(true), m_nBoxAnswer(IDYES), m_bKeepData(true),
      m_pszFaultTrigger(NULL), m_pNowhere(NULL)
{
    InitializeCriticalSection(&m_dataLock);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = kOwnerClass;
    RegisterClassW(&wc);
    // Hidden: the main window's answers need no screen.
    m_hWnd = CreateWindowExW(0, kOwnerClass, L"SshPeerOwner", WS_POPUP, 0, 0, 10, 10, NULL,
                             NULL, GetModuleHandleW(NULL), NULL);
    // Messages sent during creation arrive before this pointer is set; WindowProc finds no owner
    // then and leaves them to the default procedure.
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, (LONG_PTR)this);
}

CSshPeerOwner::~CSshPeerOwner()
{
    Finish();
    if (m_hWnd)
        DestroyWindow(m_hWnd);
    DeleteCriticalSection(&m_dataLock);
}

bool CSshPeerOwner::Start(int port, const char* user, const char* password, BYTE mode,
                          const Ssh2Prefs* prefs, const Ssh1Prefs* ssh1Prefs)
{
    m_pConnection = new CSshConnection;
    m_bEnded = false;
    return m_pConnection->Start("127.0.0.1", port, user, password, mode, ssh1Prefs, prefs,
                                m_hWnd, ReceiveData, this, FALSE);
}

bool CSshPeerOwner::WaitFor(int code, DWORD timeoutMs)
{
    // The worker's end also stops the pumping, so a failed login returns early instead of using up
    // the timeout; the second count then tells whether the code really came. Events are not
    // cleared here, so a code that arrived before the call satisfies the wait at once.
    return PumpUntil([&] { return Count(code) > 0 || m_bEnded; }, timeoutMs) &&
           Count(code) > 0;
}

bool CSshPeerOwner::WaitForData(const std::string& text, DWORD timeoutMs)
{
    // The whole text gathered so far is searched, so a marker split over two data blocks is still
    // found.
    return PumpUntil([&] { return Data().find(text) != std::string::npos; }, timeoutMs);
}

bool CSshPeerOwner::SendText(const std::string& text)
{
    return m_pConnection && m_pConnection->Send(text.data(), (int)text.size()) != 0;
}

bool CSshPeerOwner::CallOnWindowThread(const std::function<void()>& call)
{
    DWORD_PTR result = 0;
    // WindowProc returns 1 after running the call, which tells a completed call from a message
    // that got the default answer 0. The pointer to call crosses no process, so it can travel in
    // lParam.
    return SendMessageTimeoutW(m_hWnd, WM_APP, 0, (LPARAM)&call, SMTO_BLOCK, 10000, &result) &&
           result == 1;
}

void CSshPeerOwner::Finish()
{
    if (!m_pConnection)
        return;
    // The connection is deleted only after the wait for the worker's last event, and messages must
    // be pumped meanwhile because the worker's requests are answered on this thread.
    if (!m_bEnded) {
        m_pConnection->Disconnect(NULL);
        PumpUntil([&] { return m_bEnded; }, 20000);
    }
    delete m_pConnection;
    m_pConnection = NULL;
}

int CSshPeerOwner::Count(int code) const
{
    int n = 0;
    for (const SshPeerEvent& event : m_events)
        n += event.code == code;
    return n;
}

std::string CSshPeerOwner::Texts(int code) const
{
    std::string texts;
    for (const SshPeerEvent& event : m_events) {
        if (event.code == code)
            texts += event.text + "\n";
    }
    return texts;
}

std::string CSshPeerOwner::Trace() const
{
    std::string trace;
    for (const SshPeerEvent& event : m_events)
        trace += std::to_string(event.code) + " " + event.text + "\n";
    return trace;
}

std::string CSshPeerOwner::Data()
{
    EnterCriticalSection(&m_dataLock);
    // The copy is made under the lock, so the caller can search it while the worker goes on
    // appending.
    std::string copy = m_data;
    LeaveCriticalSection(&m_dataLock);
    return copy;
}

// No C++ object lives in this frame: Wine's fault dispatch walks through
// it to the guard of the run (see the fault test).
void CSshPeerOwner::ReceiveData(const BYTE* data, int length, void* argument)
{
    CSshPeerOwner* owner = (CSshPeerOwner*)argument;
    // The trigger has to lie within one block, since each call looks at its own data only. The
    // faulting block never reaches Keep.
    if (owner->m_pszFaultTrigger && length > 0 &&
        memmem(data, length, owner->m_pszFaultTrigger, strlen(owner->m_pszFaultTrigger)))
        *(volatile int*)owner->m_pNowhere = 1;
    owner->Keep(data, length);
}

void CSshPeerOwner::Keep(const BYTE* data, int length)
{
    if (m_bKeepData && length > 0) {
        EnterCriticalSection(&m_dataLock);
        m_data.append((const char*)data, length);
        LeaveCriticalSection(&m_dataLock);
    }
    // The callback runs outside the lock, so it may call Data() itself.
    if (m_onData)
        m_onData(data, length);
}

LRESULT CALLBACK CSshPeerOwner::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CSshPeerOwner* owner = (CSshPeerOwner*)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
    if (msg == WM_SSH_EVENT && owner)
        return owner->OnSshEvent((int)wParam, lParam);
    if (msg == WM_APP) {
        (*(const std::function<void()>*)lParam)();
        return 1;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CSshPeerOwner::OnSshEvent(int code, LPARAM argument)
{
    if (code == SSHEV_WORKER_ENDED) {
        m_bEnded = true;
        m_events.push_back({ code, std::string(), 0 });
        return 1;
    }
    if (m_onEvent)
        m_onEvent(code);
    switch (code) {
    case SSHEV_PROMPT:
        return AnswerPrompt((CPromptRequest*)argument);
    case SSHEV_MESSAGE_BOX:
        return AnswerBox((CMessageBoxRequest*)argument);
    case SSHEV_TERMINAL_INFO: {
        CTerminalRequest* request = (CTerminalRequest*)argument;
        request->terminalType.Replace("vt100");
        request->columns = 80;
        request->rows = 24;
        request->width = 80 * 6;
        request->height = 24 * 10;
        break;
    }
    case SSHEV_GET_HOST_ADDRESS:
        if (!m_bNoAddress)
            ((CAnsiBuffer*)argument)->Replace(m_pConnection->m_strAddress.text);
        break;
    case SSHEV_APPEND_HOST:
        m_pConnection->AppendHostDisplay((CAnsiBuffer*)argument);
        break;
    case SSHEV_LOCAL_HOST_NAME:
        ReverseLookupHost((CAnsiBuffer*)argument);
        break;
    case SSHEV_SSH1_KEY_PATTERN:
        CopyPattern(m_ssh1KeyPattern, (WCHAR*)argument);
        break;
    case SSHEV_PUBKEY_PATTERN:
        CopyPattern(m_pubkeyPattern, (WCHAR*)argument);
        break;
    case SSHEV_HOSTKEY_PATTERN:
        CopyPattern(m_hostkeyPattern, (WCHAR*)argument);
        break;
    case SSHEV_LOG:
    case SSHEV_ERROR:
    case SSHEV_WARNING:
    case SSHEV_WARNING_BOX:
        m_events.push_back({ code, (const char*)argument, 0 });
        return 1;
    }
    m_events.push_back({ code, std::string(), 0 });
    return 1;
}

LRESULT CSshPeerOwner::AnswerPrompt(CPromptRequest* request)
{
    m_events.push_back({ SSHEV_PROMPT, request->prompt.text ? request->prompt.text : "",
                         request->flags });
    // An exhausted list counts as Cancel, so a prompt the test did not expect cannot hang the
    // session. The index moves on even then, which lets a test see from m_nextAnswer how many
    // prompts came.
    if (m_nextAnswer >= m_answers.size() || m_answers[m_nextAnswer].cancel) {
        m_nextAnswer++;
        request->answer.Replace("");
        return 0;
    }
    request->answer.Replace(m_answers[m_nextAnswer++].text.c_str());
    return 1;
}

LRESULT CSshPeerOwner::AnswerBox(CMessageBoxRequest* request)
{
    m_events.push_back({ SSHEV_MESSAGE_BOX, request->text.text ? request->text.text : "",
                         request->flags });
    // Zero leaves the box unanswered, with request->result untouched.
    if (!m_bHandleBoxes)
        return 0;
    request->result = m_nBoxAnswer;
    return 1;
}

void CSshPeerOwner::CopyPattern(const std::u16string& pattern, WCHAR* buffer)
{
    // At most 63 characters and the terminator are written, so the receiving buffer must hold 64.
    lstrcpynW(buffer, (LPCWSTR)pattern.c_str(), 64);
}
