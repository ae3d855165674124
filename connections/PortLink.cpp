#include "platform/win32.h"
#include "connections/PortLink.h"
#include "connections/WorkerWait.h"

namespace {

const DWORD kReadSize = 1024;
// A read returns once the line has been quiet this long after a byte, or
// after the wait with nothing: the reader sees a stop within the wait.
const DWORD kReadIntervalMs = 20;
const DWORD kReadWaitMs = 300;
const DWORD kBreakMs = 270;
// How often a reader that waits for the connection to be shown looks for
// a stop.
const DWORD kAnswerWaitMs = 50;

}  // namespace

CPortLink::CPortLink(SESSION_OUTPUT* output, const AUTOLOGIN_PLACES* autoLogin)
    : m_bReaderEnded(TRUE), m_pOutput(output), m_autoLogin(autoLogin),
      m_hPort(INVALID_HANDLE_VALUE), m_hReaderThread(NULL), m_dwReaderId(0),
      m_hConnectedShown(CreateEventW(NULL, TRUE, FALSE, NULL)), m_nStopping(0), m_pfnEnd(NULL),
      m_pSession(NULL)
{
    InitializeCriticalSection(&m_csWrite);
}

CPortLink::~CPortLink()
{
    Stop();
    WaitForReader();
    Close();
    if (m_hReaderThread)
        CloseHandle(m_hReaderThread);
    if (m_hConnectedShown)
        CloseHandle(m_hConnectedShown);
    DeleteCriticalSection(&m_csWrite);
}

BOOL CPortLink::SetWaitingReads(HANDLE port, DWORD writeMultiplier, DWORD writeConstant)
{
    COMMTIMEOUTS t = {kReadIntervalMs, 0, kReadWaitMs, writeMultiplier, writeConstant};
    return SetCommTimeouts(port, &t);
}

void CPortLink::Attach(HANDLE port)
{
    EnterCriticalSection(&m_csWrite);
    m_hPort = port;
    LeaveCriticalSection(&m_csWrite);
}

BOOL CPortLink::IsOpen()
{
    EnterCriticalSection(&m_csWrite);
    BOOL open = m_hPort != INVALID_HANDLE_VALUE;
    LeaveCriticalSection(&m_csWrite);
    return open;
}

BOOL CPortLink::CreateReader(ReaderEnd end, void* session)
{
    m_pfnEnd = end;
    m_pSession = session;
    m_bReaderEnded = FALSE;
    m_hReaderThread = CreateThread(NULL, 0, ThreadProc, this, CREATE_SUSPENDED, &m_dwReaderId);
    if (!m_hReaderThread) {
        m_bReaderEnded = TRUE;
        return FALSE;
    }
    SetThreadPriority(m_hReaderThread, THREAD_PRIORITY_HIGHEST);
    return TRUE;
}

void CPortLink::Resume()
{
    if (m_hReaderThread)
        ResumeThread(m_hReaderThread);
}

void CPortLink::Write(const char* bytes, int length)
{
    EnterCriticalSection(&m_csWrite);
    DWORD written;
    if (length > 0 && m_hPort != INVALID_HANDLE_VALUE && !m_nStopping)
        WriteFile(m_hPort, bytes, (DWORD)length, &written, NULL);
    LeaveCriticalSection(&m_csWrite);
}

void CPortLink::SendBreak()
{
    EnterCriticalSection(&m_csWrite);
    if (m_hPort != INVALID_HANDLE_VALUE && !m_nStopping) {
        SetCommBreak(m_hPort);
        Sleep(kBreakMs);
        ClearCommBreak(m_hPort);
    }
    LeaveCriticalSection(&m_csWrite);
}

void CPortLink::Stop()
{
    InterlockedExchange(&m_nStopping, 1);
}

void CPortLink::WaitForReader()
{
    if (m_hReaderThread && !OnReaderThread())
        WaitServingSentMessages(m_hReaderThread);
}

BOOL CPortLink::OnReaderThread()
{
    return m_hReaderThread && GetCurrentThreadId() == m_dwReaderId;
}

void CPortLink::ConnectedShown()
{
    SetEvent(m_hConnectedShown);
}

void CPortLink::CancelAutoLogin()
{
    m_autoLogin.Cancel();
}

void CPortLink::FreeAutoLoginStrings()
{
    m_autoLogin.FreeTexts();
}

void CPortLink::Close()
{
    EnterCriticalSection(&m_csWrite);
    HANDLE port = m_hPort;
    m_hPort = INVALID_HANDLE_VALUE;
    LeaveCriticalSection(&m_csWrite);
    if (port != INVALID_HANDLE_VALUE)
        CloseHandle(port);
}

DWORD WINAPI CPortLink::ThreadProc(LPVOID param)
{
    CPortLink* link = (CPortLink*)param;
    link->ReadLoop();
    link->Close();
    // The end may free the session once the thread has gone: nothing of
    // this object is touched after it.
    link->m_pfnEnd(link->m_pSession);
    return 0;
}

void CPortLink::WriteAnswer(void* link, const char* text, int length)
{
    ((CPortLink*)link)->Write(text, length);
}

// Nothing is read before the main window has shown the connection: its
// text comes before the host's first bytes, so a prompt that waited on the
// line stays the cursor line, and the Enter that follows an answer goes
// through the send function that the connected status sets.
void CPortLink::ReadLoop()
{
    while (!m_nStopping && WaitForSingleObject(m_hConnectedShown, kAnswerWaitMs) != WAIT_OBJECT_0)
        ;
    BYTE buffer[kReadSize];
    while (!m_nStopping) {
        DWORD got = 0;
        if (!ReadBlock(buffer, sizeof buffer, &got))
            break;
        if (!got)
            continue;
        FeedTerminal(m_pOutput, buffer, (int)got);
        if (m_autoLogin.IsPending())
            m_autoLogin.Step(m_pOutput->terminal, m_pOutput->owner, WriteAnswer, this);
    }
}

// A pty whose far end has gone reads as quiet; its state can no longer be
// read then.
BOOL CPortLink::ReadBlock(BYTE* buffer, DWORD size, DWORD* got)
{
    if (!ReadFile(m_hPort, buffer, size, got, NULL))
        return FALSE;
    DCB dcb = {sizeof dcb};
    return *got > 0 || GetCommState(m_hPort, &dcb);
}
