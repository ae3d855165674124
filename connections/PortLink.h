// What the serial and modem sessions share: the open port, written by the
// user-interface thread and read by a reader thread that feeds the
// terminal and answers the automatic login.
#pragma once
#include "platform/win32.h"
#include "connections/AutoLogin.h"
#include "connections/SessionOutput.h"

// One reader per port. Only the reader closes the port while it runs
// (after Stop, within one read time-out), and only under the write lock,
// so a write never reaches a closed or reused handle.
class CPortLink
{
public:
    typedef void (*ReaderEnd)(void* session);

    CPortLink(SESSION_OUTPUT* output, const AUTOLOGIN_PLACES* autoLogin);
    // Stops and waits for the reader, then closes the port.
    ~CPortLink();
    CPortLink(const CPortLink&) = delete;
    CPortLink& operator=(const CPortLink&) = delete;

    // Reads that wait: a pty's event wait returns at once with nothing.
    // FALSE when the port refuses them.
    static BOOL SetWaitingReads(HANDLE port, DWORD writeMultiplier, DWORD writeConstant);

    void Attach(HANDLE port);
    BOOL IsOpen();
    // A reader at the highest priority that starts at Resume; end runs on it
    // after the port is closed.
    BOOL CreateReader(ReaderEnd end, void* session);
    void Resume();

    // User-interface thread (and the reader's own answers).
    void Write(const char* bytes, int length);
    void SendBreak();
    // Writes stop at once; the reader ends and closes the port.
    void Stop();
    // Waits for the reader unless called on it; sent messages are served.
    void WaitForReader();
    BOOL OnReaderThread();
    // The connected status has been handled: the reader starts reading.
    void ConnectedShown();
    void CancelAutoLogin();
    void FreeAutoLoginStrings();
    // Closes the port once; the reader has ended or never ran.
    void Close();

    volatile BOOL m_bReaderEnded;

private:
    static DWORD WINAPI ThreadProc(LPVOID param);
    static void WriteAnswer(void* link, const char* text, int length);
    void ReadLoop();
    BOOL ReadBlock(BYTE* buffer, DWORD size, DWORD* got);

    SESSION_OUTPUT* m_pOutput;
    CAutoLogin m_autoLogin;
    HANDLE m_hPort;             // INVALID_HANDLE_VALUE when closed
    HANDLE m_hReaderThread;
    DWORD m_dwReaderId;
    HANDLE m_hConnectedShown;
    volatile LONG m_nStopping;
    ReaderEnd m_pfnEnd;
    void* m_pSession;
    CRITICAL_SECTION m_csWrite;
};
