// One SSH protocol 2 session on a socket whose identification lines the
// connection driver has exchanged: key exchange, host-key check, user
// authentication, a pseudo-terminal shell, and its data into the terminal.
//
// Two threads enter it: the worker (Run) and the user-interface thread
// (Send, SendWindowSize, Disconnect, AppendInfoText). Every library call
// runs under the session lock; the worker waits for incoming data without
// it, and lets go of it around every message it sends to the owner window
// (also from inside a library call: a prompt of a callback). While the
// worker is inside such a call, the other thread makes no library call
// that changes the session.
#pragma once
#include "platform/win32.h"
#include "connections/ssh/Ssh2Library.h"
#include "connections/ssh/SshEvents.h"
#include "connections/ssh/SshPrefs.h"

class CLineBuffer;
struct Ssh2KbdPrompt;

class CSsh2Session
{
public:
    CSsh2Session();
    ~CSsh2Session();

    // 1 when a shell was started (however its channel then ended).
    int Run(SOCKET socket, CAnsiBuffer* userSlot, CAnsiBuffer* passwordSlot,
            CAnsiBuffer* clientLineSlot, CAnsiBuffer* serverLineSlot, CLineBuffer* received,
            const Ssh2Prefs* prefs, HWND owner, SshDataCallback dataCallback,
            void* callbackArg);
    int Send(const char* data, int length);
    int SendWindowSize(int columns, int rows, int widthPixels, int heightPixels);
    // eventCode above 0: the text is reported with that code afterwards.
    void Disconnect(const char* text, int eventCode);
    void AppendInfoText(CAnsiBuffer* text);
    void AppendLastError(CAnsiBuffer* text);

    // Authentication.
    int Authenticate();
    int AuthPassword();
    int AuthKeyboardInteractive();
    int AuthPublicKey();
    int AuthHostBased();
    int CheckHostKey();
    static int PassphraseCallback(char* buffer, int size, int rwflag, void* userData);

    HWND m_hOwner;
    SOCKET m_socket;
    CAnsiBuffer* m_pUserSlot;
    CAnsiBuffer* m_pPasswordSlot;
    const Ssh2Prefs* m_pPrefs;
    Ssh2Lib* m_pLib;
    SshDataCallback m_pfnData;
    void* m_pCallbackArg;

private:
    // Runs one non-blocking library step until it no longer waits for the
    // socket; the step's result, or -1 once the session is closed.
    template <class Step> long Call(Step step);
    // With the lock held: repeats a step while it waits for the socket,
    // for about limit milliseconds at most.
    template <class Step> long Retry(Step step, DWORD limit, BOOL untilWritten);
    BOOL WaitSocket(int directions, DWORD milliseconds);
    BOOL IsClosed();
    void Lock();
    void Unlock();
    LRESULT SendEvent(int code, LPARAM argument);
    void Log(int code, const char* format, ...);
    BOOL Ask(const char* prompt, DWORD flags, CAnsiBuffer* answer);

    int RunSession(CAnsiBuffer* clientLineSlot, CAnsiBuffer* serverLineSlot,
                   CLineBuffer* received);
    BOOL CreateLibrarySession(CAnsiBuffer* clientLineSlot, CAnsiBuffer* serverLineSlot,
                              CLineBuffer* received);
    void ApplyMethodPrefs();
    int OpenChannel();
    int StartShell();
    void ReadLoop();
    void EndLibrarySession();
    void RecoverFromFault();
    void DisconnectLocked(const char* text);

    // Host key.
    int AddNewHostKey(const char* address, const char* type, const char* key,
                      const char* fingerprint, const WCHAR* path);

    // Authentication helpers.
    const char* UserName() const;
    int AuthWithKeyFiles(int patternCode, const char* method, const char* localHost);
    int TryKeyFile(const WCHAR* publicPath, const WCHAR* privatePath, const char* method,
                   const char* localHost);
    int ReadPrivateKey(const WCHAR* path, struct SshPrivateKey* key);

    // Library hooks: plain functions, called from inside library calls.
    static long ReceiveHook(void* context, void* buffer, size_t size);
    long ReceiveAhead(void* buffer, size_t size);
    long ReceiveFromSocket(void* buffer, size_t size);
    static long SendHook(void* context, const void* buffer, size_t size);
    static int NewPasswordHook(void* context, Ssh2Lib* lib, char** text, int* length);
    static int KbdAnswerHook(void* context, Ssh2Lib* lib, const Ssh2KbdPrompt* prompt,
                             char** text, int* length);

    CRITICAL_SECTION m_lock;
    DWORD m_dwLockOwner;
    volatile BOOL m_bClosed;
    BOOL m_bInCallback;         // the worker is inside a library call, lock let go
    BOOL m_bDisconnectPending;  // asked for while m_bInCallback
    CAnsiBuffer m_strLogin;     // user@host of the password method
    CAnsiBuffer m_strKeyName;   // the key file the pass-phrase prompt is about
    // What the socket gave beyond the library's last ask (m_nReadAt up to
    // m_nReadAhead), taken by its next asks; and how much more the socket
    // may give during the read loop's present read (-1: no limit). Used
    // under the lock.
    BYTE* m_pReadAhead;
    int m_nReadAhead;
    int m_nReadAt;
    int m_nSocketBudget;
};

// A step that left a packet half sent keeps the lock until the packet is
// out: the library takes no other packet in between.
template <class Step> long CSsh2Session::Call(Step step)
{
    auto guarded = [&]() -> long { return IsClosed() ? -1 : step(); };
    for (;;) {
        Lock();
        long result = Retry(guarded, 20000, TRUE);
        if (result == SSH2LIB_AGAIN && (Ssh2LibBlockDirections(m_pLib) & SSH2LIB_WAIT_WRITE)) {
            m_bClosed = TRUE;
            result = -1;
        }
        Unlock();
        if (result != SSH2LIB_AGAIN)
            return result;
        if (!Ssh2LibReplayPending(m_pLib))
            WaitSocket(SSH2LIB_WAIT_READ, 200);
    }
}

template <class Step> long CSsh2Session::Retry(Step step, DWORD limit, BOOL untilWritten)
{
    long result = step();
    DWORD start = GetTickCount();
    while (result == SSH2LIB_AGAIN && GetTickCount() - start < limit) {
        int directions = Ssh2LibBlockDirections(m_pLib);
        if (untilWritten && !(directions & SSH2LIB_WAIT_WRITE))
            break;
        if (!Ssh2LibReplayPending(m_pLib))
            WaitSocket(directions, 50);
        result = step();
    }
    return result;
}
