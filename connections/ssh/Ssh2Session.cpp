#include "platform/win32.h"
#include <cstring>
#include <wine/exception.h>
#include "connections/ssh/Ssh2Session.h"
#include "connections/ssh/LineBuffer.h"

// A write or window change from the user-interface thread waits at most
// this long for the socket.
static const DWORD kUserCallLimit = 5000;

// Every library read first tries the socket once more, and under Wine a
// socket call is a round trip to the server: reads are large, while the
// terminal still gets its data in blocks of kFeedBlock.
static const int kReadBlock = 65536;
static const int kFeedBlock = 1024;
// The library drains the socket on every read, asking at most one packet
// buffer (16 KiB) at a time, and a socket call is a server round trip that
// meanwhile lets only a little more arrive. So the socket is asked for
// this much at once, and during a read of the read loop only until that
// read's block has come: the rest waits in the socket, to be taken in one
// call by the next read.
static const int kReadAhead = 262144;

CSsh2Session::CSsh2Session()
    : m_hOwner(NULL), m_socket(INVALID_SOCKET), m_pUserSlot(NULL), m_pPasswordSlot(NULL),
      m_pPrefs(NULL), m_pLib(NULL), m_pfnData(NULL), m_pCallbackArg(NULL), m_dwLockOwner(0),
      m_bClosed(FALSE), m_bInCallback(FALSE), m_bDisconnectPending(FALSE), m_strLogin(),
      m_strKeyName(), m_pReadAhead(NULL), m_nReadAhead(0), m_nReadAt(0), m_nSocketBudget(-1)
{
    InitializeCriticalSection(&m_lock);
}

CSsh2Session::~CSsh2Session()
{
    delete[] m_pReadAhead;
    DeleteCriticalSection(&m_lock);
}

// The owner's id is kept for SendEvent, which must know whether its own thread holds the lock.
// SendEvent gives up one level only, so hold the lock just once around a library call that can ask
// the user.
void CSsh2Session::Lock()
{
    EnterCriticalSection(&m_lock);
    m_dwLockOwner = GetCurrentThreadId();
}

void CSsh2Session::Unlock()
{
    // Cleared while still inside the section: after leaving it, another thread may have stored its
    // own id, and a late zero would wipe that out.
    m_dwLockOwner = 0;
    LeaveCriticalSection(&m_lock);
}

BOOL CSsh2Session::IsClosed()
{
    // The order matters: Ssh2LibTransportDown is reached only with a session to ask. Callers hold
    // the lock, since m_pLib can be freed and cleared by the worker.
    return m_bClosed || !m_pLib || Ssh2LibTransportDown(m_pLib);
}

BOOL CSsh2Session::WaitSocket(int directions, DWORD milliseconds)
{
    fd_set readable, writable;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    if (directions & SSH2LIB_WAIT_WRITE)
        FD_SET(m_socket, &writable);
    // With neither direction named it waits for reading, because select fails on Winsock when it
    // is given no socket at all.
    if ((directions & SSH2LIB_WAIT_READ) || !(directions & SSH2LIB_WAIT_WRITE))
        FD_SET(m_socket, &readable);
    // 2500 ms becomes 2 s and 500000 microseconds. A timeout and a select error both come back as
    // FALSE.
    timeval wait = { (LONG)(milliseconds / 1000), (LONG)(milliseconds % 1000) * 1000 };
    return select(0, &readable, &writable, NULL, &wait) > 0;
}

// Also called from inside a library call (a callback asking the user):
// the lock is let go meanwhile, so that the user-interface thread, busy
// with our message, can still reach the session.
LRESULT CSsh2Session::SendEvent(int code, LPARAM argument)
{
    // Can be tested without the lock: a thread's id is stored only by that thread and is zeroed
    // before it leaves, so a match means that we hold it.
    BOOL held = m_dwLockOwner == GetCurrentThreadId();
    if (held) {
        // Set before the lock is let go and cleared after it is taken back, so no other thread can
        // find the lock free and the flag down while a library call is still on our stack.
        m_bInCallback = TRUE;
        Unlock();
    }
    LRESULT result = SendSshEvent(m_hOwner, code, argument);
    if (held) {
        Lock();
        m_bInCallback = FALSE;
    }
    return result;
}

void CSsh2Session::Log(int code, const char* format, ...)
{
    // The text lives only as long as this call, so a receiver that wants to keep it must copy it.
    CAnsiBuffer line = {};
    va_list args;
    va_start(args, format);
    BOOL formatted = FormatTextV(&line, format, args);
    va_end(args);
    if (formatted)
        SendEvent(code, (LPARAM)line.text);
}

BOOL CSsh2Session::Ask(const char* prompt, DWORD flags, CAnsiBuffer* answer)
{
    CPromptRequest request(prompt, flags);
    BOOL given = SendEvent(SSHEV_PROMPT, (LPARAM)&request) != 0;
    // When no answer is given, the caller's buffer stays as it was.
    if (given)
        MoveText(answer, &request.answer);
    return given;
}

long CSsh2Session::ReceiveHook(void* context, void* buffer, size_t size)
{
    return ((CSsh2Session*)context)->ReceiveAhead(buffer, size);
}

long CSsh2Session::ReceiveAhead(void* buffer, size_t size)
{
    if (m_nReadAt == m_nReadAhead) {
        if (m_nSocketBudget == 0)
            return SSH2IO_AGAIN;
        if (m_pReadAhead == NULL)
            m_pReadAhead = new BYTE[kReadAhead];
        if (m_pReadAhead == NULL)
            return ReceiveFromSocket(buffer, size);
        long n = ReceiveFromSocket(m_pReadAhead, kReadAhead);
        if (n <= 0)
            return n;
        m_nReadAhead = (int)n;
        m_nReadAt = 0;
        if (m_nSocketBudget > 0)
            m_nSocketBudget = n < m_nSocketBudget ? m_nSocketBudget - (int)n : 0;
    }
    size_t held = (size_t)(m_nReadAhead - m_nReadAt);
    size_t n = size < held ? size : held;
    memcpy(buffer, m_pReadAhead + m_nReadAt, n);
    m_nReadAt += (int)n;
    return (long)n;
}

long CSsh2Session::ReceiveFromSocket(void* buffer, size_t size)
{
    int n = recv(m_socket, (char*)buffer, size > kReadAhead ? kReadAhead : (int)size, 0);
    if (n >= 0)
        return n;
    return WSAGetLastError() == WSAEWOULDBLOCK ? SSH2IO_AGAIN : SSH2IO_FAILED;
}

long CSsh2Session::SendHook(void* context, const void* buffer, size_t size)
{
    CSsh2Session* session = (CSsh2Session*)context;
    int n = send(session->m_socket, (const char*)buffer, size > 65536 ? 65536 : (int)size, 0);
    if (n > 0)
        return n;
    // Unlike in the receive hook, 0 counts as a failure here. A partial count has been returned
    // above, and the library sends the rest itself.
    return n < 0 && WSAGetLastError() == WSAEWOULDBLOCK ? SSH2IO_AGAIN : SSH2IO_FAILED;
}

static LONG CALLBACK AnyFault(EXCEPTION_POINTERS* pointers)
{
    (void)pointers;
    // Takes every exception, so the handler block runs whatever the fault was.
    return EXCEPTION_EXECUTE_HANDLER;
}

// Returns when the session is over: 1 if the shell was started, 0 otherwise. The slots and the
// preferences are kept as pointers, so they must outlive the run.
int CSsh2Session::Run(SOCKET socket, CAnsiBuffer* userSlot, CAnsiBuffer* passwordSlot,
                      CAnsiBuffer* clientLineSlot, CAnsiBuffer* serverLineSlot,
                      CLineBuffer* received, const Ssh2Prefs* prefs, HWND owner,
                      SshDataCallback dataCallback, void* callbackArg)
{
    m_socket = socket;
    m_pUserSlot = userSlot;
    m_pPasswordSlot = passwordSlot;
    m_pPrefs = prefs;
    m_hOwner = owner;
    m_pfnData = dataCallback;
    m_pCallbackArg = callbackArg;
    SendEvent(SSHEV_SESSION_REQUESTING, 2);
    // The library never blocks: the waits are ours, outside the lock.
    u_long nonBlocking = 1;
    ioctlsocket(socket, FIONBIO, &nonBlocking);
    // Wine's __TRY rests on setjmp: a local changed inside the block has a defined value after a
    // fault only if it is volatile.
    volatile int result = 0;
    __TRY
    {
        result = RunSession(clientLineSlot, serverLineSlot, received);
    }
    __EXCEPT(AnyFault)
    {
        RecoverFromFault();
    }
    __ENDTRY
    m_bClosed = TRUE;
    // A fault ends here too: RunSession's value never arrived, so result is still 0.
    if (!result)
        SendEvent(SSHEV_SESSION_DENIED, 2);
    return result;
}

// A fault inside the run (the library included) ends this session only.
void CSsh2Session::RecoverFromFault()
{
    // The fault may have struck at any depth of the lock.
    while (m_lock.OwningThread == (HANDLE)(ULONG_PTR)GetCurrentThreadId())
        Unlock();
    // The session is detached under the lock before it is freed, so the other thread finds NULL
    // instead of a library session in an unknown state.
    Lock();
    m_bClosed = TRUE;
    m_bInCallback = FALSE;
    Ssh2Lib* lib = m_pLib;
    m_pLib = NULL;
    Unlock();
    if (!lib)
        return;
    // The socket is still open: what the library has left to send may
    // take a few tries.
    __TRY
    {
        for (int tries = 0; tries < 100 && Ssh2LibFree(lib) == SSH2LIB_AGAIN; tries++)
            Sleep(10);
    }
    // A second fault, while freeing, is swallowed and the session is left as it is. Without a
    // fault the loop gives up after 100 tries of 10 ms, about a second.
    __EXCEPT(AnyFault)
    {
    }
    __ENDTRY
}

int CSsh2Session::RunSession(CAnsiBuffer* clientLineSlot, CAnsiBuffer* serverLineSlot,
                             CLineBuffer* received)
{
    if (!CreateLibrarySession(clientLineSlot, serverLineSlot, received))
        return 0;
    int result = 0;
    // The chain stops at the first failure, and its order is a rule: the host key must be accepted
    // before Authenticate gives the server any credentials.
    if (Call([&] { return Ssh2LibHandshake(m_pLib); }) == SSH2LIB_OK && CheckHostKey() &&
        Authenticate()) {
        // The login is through, so name and password need not stay in memory while the terminal
        // runs.
        WipeText(m_pUserSlot);
        WipeText(m_pPasswordSlot);
        if (OpenChannel() && StartShell()) {
            ReadLoop();
            result = 1;
        }
    }
    // Reached on success and failure alike; only a failed CreateLibrarySession returns earlier,
    // having cleaned up after itself.
    EndLibrarySession();
    return result;
}

BOOL CSsh2Session::CreateLibrarySession(CAnsiBuffer* clientLineSlot,
                                        CAnsiBuffer* serverLineSlot, CLineBuffer* received)
{
    Ssh2LibHooks hooks = { this, ReceiveHook, SendHook, NewPasswordHook, KbdAnswerHook };
    Ssh2Lib* lib = Ssh2LibCreate(&hooks);
    if (!lib)
        return FALSE;
    Lock();
    m_pLib = lib;
    // Must come before the handshake, which negotiates with these lists.
    ApplyMethodPrefs();
    int pendingLength = 0;
    BOOL lineFeedPending = FALSE;
    const BYTE* pending = received->Rest(&pendingLength, &lineFeedPending);
    BOOL set = Ssh2LibSetLines(lib, clientLineSlot->text ? clientLineSlot->text : "",
                               serverLineSlot->text ? serverLineSlot->text : "", pending,
                               pendingLength, lineFeedPending) == SSH2LIB_OK;
    Unlock();
    // The buffers are emptied only after the library has accepted the lines and the pending bytes.
    if (set) {
        clientLineSlot->Assign(NULL);
        serverLineSlot->Assign(NULL);
        received->Reset();
    } else {
        // Takes the lock itself, so it is called after the Unlock above.
        EndLibrarySession();
    }
    return set;
}

// Ties one kind of list in the preferences to the library's method types; -1 marks an unused
// second type.
struct MethodPrefsKind
{
    int kind;
    int types[2];
};

// Ciphers, MACs and compression are negotiated for each direction, so one stored list is set for
// both.
static const MethodPrefsKind kMethodPrefs[] = {
    {SSH2_METHOD_KEX, {SSH2LIB_METHOD_KEX, -1}},
    {SSH2_METHOD_HOSTKEY, {SSH2LIB_METHOD_HOSTKEY, -1}},
    {SSH2_METHOD_CIPHER, {SSH2LIB_METHOD_CRYPT_CS, SSH2LIB_METHOD_CRYPT_SC}},
    {SSH2_METHOD_MAC, {SSH2LIB_METHOD_MAC_CS, SSH2LIB_METHOD_MAC_SC}},
    {SSH2_METHOD_COMP, {SSH2LIB_METHOD_COMP_CS, SSH2LIB_METHOD_COMP_SC}},
};

// Empty slots are skipped, not ends; an empty list keeps the library's
// own order.
void CSsh2Session::ApplyMethodPrefs()
{
    for (const MethodPrefsKind& entry : kMethodPrefs) {
        int first = 0, slots = 0;
        Ssh2PrefsListPlace(entry.kind, &first, &slots);
        // first is a byte offset into the preferences structure, and each slot is one byte.
        const BYTE* list = (const BYTE*)m_pPrefs + first;
        CAnsiBuffer text = {};
        for (int i = 0; i < slots; i++) {
            const char* name = Ssh2MethodName(entry.kind, list[i]);
            if (!name)
                continue;
            // The comma depends on the text so far, not on i: slots giving "a", no name and "b"
            // make "a,b".
            if (text.text)
                text.Append(",", 1);
            text.Append(name, lstrlenA(name));
        }
        for (int type : entry.types) {
            if (type >= 0 && text.text)
                Ssh2LibSetMethods(m_pLib, type, text.text);
        }
    }
}

int CSsh2Session::OpenChannel()
{
    if (Call([&] { return Ssh2LibOpenChannel(m_pLib); }) == SSH2LIB_OK)
        return 1;
    Disconnect("Opening a communication channel failed.", SSHEV_ERROR);
    return 0;
}

int CSsh2Session::StartShell()
{
    CTerminalRequest terminal;
    SendEvent(SSHEV_TERMINAL_INFO, (LPARAM)&terminal);
    // Points into terminal, which therefore has to live until the terminal request has been
    // repeated to its end.
    const char* type = terminal.terminalType.text ? terminal.terminalType.text : "";
    if (Call([&] {
            return Ssh2LibRequestPty(m_pLib, type, terminal.columns, terminal.rows,
                                     terminal.width, terminal.height);
        }) != SSH2LIB_OK) {
        Disconnect("Terminal assignment request denied.", SSHEV_ERROR);
        return 0;
    }
    if (Call([&] { return Ssh2LibStartShell(m_pLib); }) != SSH2LIB_OK) {
        Disconnect("Starting a shell on the remote host failed.", SSHEV_ERROR);
        return 0;
    }
    return 1;
}

// Data goes to the terminal without the lock, so that keys get through
// while the terminal draws.
void CSsh2Session::ReadLoop()
{
    SendEvent(SSHEV_SHELL_READY, 0);
    SendEvent(SSHEV_SESSION_STARTED, 2);
    BYTE buffer[kReadBlock];
    for (;;) {
        long n = Call([&] {
            m_nSocketBudget = kReadBlock;
            long read = Ssh2LibRead(m_pLib, buffer, sizeof buffer);
            m_nSocketBudget = -1;
            return read;
        });
        if (n <= 0)
            break;
        for (long done = 0; done < n; done += kFeedBlock)
            m_pfnData(buffer + done, (int)(n - done < kFeedBlock ? n - done : kFeedBlock),
                      m_pCallbackArg);
    }
}

void CSsh2Session::EndLibrarySession()
{
    Lock();
    if (m_pLib && Ssh2LibHasChannel(m_pLib))
        Retry([&] { return (long)Ssh2LibFreeChannel(m_pLib); }, kUserCallLimit, FALSE);
    // Disconnect sets m_bClosed even when it could only leave the pending flag, so IsClosed alone
    // would drop that message. If it was already sent, neither condition holds and no second one
    // follows.
    if (m_pLib && ((m_bDisconnectPending && !Ssh2LibTransportDown(m_pLib)) || !IsClosed()))
        Retry([&] { return (long)Ssh2LibDisconnect(m_pLib, "Normal shutdown."); },
              kUserCallLimit, FALSE);
    m_bClosed = TRUE;
    if (m_pLib)
        Retry([&] { return (long)Ssh2LibFree(m_pLib); }, kUserCallLimit, FALSE);
    // Cleared before the lock is let go, so the other thread cannot pick up the freed pointer.
    m_pLib = NULL;
    Unlock();
}

int CSsh2Session::Send(const char* data, int length)
{
    if (length < 0)
        return 0;
    Lock();
    // IsClosed comes first because it also rules out a NULL m_pLib. With a length of 0 the result
    // just tells whether data could be sent now.
    int result = !IsClosed() && !m_bInCallback && Ssh2LibHasChannel(m_pLib);
    // The library may take part of a block: the rest follows.
    for (int done = 0; result && done < length;) {
        long n = Retry([&] { return Ssh2LibWrite(m_pLib, data + done, length - done); },
                       kUserCallLimit, FALSE);
        // Zero stops the loop as a failure does, or it would spin. Part of the data may have gone
        // out even though the result is 0.
        if (n > 0)
            done += (int)n;
        else
            result = 0;
    }
    Unlock();
    return result;
}

// Returns 0 when the size was sent or there is no channel to tell, and -1 when the session is
// closed, a callback is running or the request failed.
int CSsh2Session::SendWindowSize(int columns, int rows, int widthPixels, int heightPixels)
{
    Lock();
    int result = 0;
    if (m_pLib && Ssh2LibHasChannel(m_pLib)) {
        result = -1;
        if (!IsClosed() && !m_bInCallback &&
            Retry([&] {
                return (long)Ssh2LibWindowChange(m_pLib, columns, rows, widthPixels,
                                                 heightPixels);
            }, kUserCallLimit, FALSE) == SSH2LIB_OK)
            result = 0;
    }
    Unlock();
    return result;
}

// The caller holds the lock, has checked that m_pLib is set and is not inside a callback. The
// channel is closed first, since nothing may follow a disconnect message.
void CSsh2Session::DisconnectLocked(const char* text)
{
    if (Ssh2LibHasChannel(m_pLib))
        Retry([&] { return (long)Ssh2LibCloseChannel(m_pLib); }, kUserCallLimit, FALSE);
    Retry([&] { return (long)Ssh2LibDisconnect(m_pLib, text); }, kUserCallLimit, FALSE);
}

void CSsh2Session::Disconnect(const char* text, int eventCode)
{
    CAnsiBuffer report = {};
    Lock();
    if (!IsClosed()) {
        // Put together before the disconnect is sent, whose own calls could replace the library's
        // last error. A later Disconnect finds the session closed and reports nothing.
        if (eventCode > 0 && text && *text) {
            report.Assign(text);
            if (eventCode == SSHEV_ERROR)
                AppendLastError(&report);
        }
        // Inside a library call of the worker only a flag may change; the
        // worker sends the disconnect when the call has returned.
        if (m_bInCallback)
            m_bDisconnectPending = TRUE;
        else
            DisconnectLocked(text);
    }
    // Also before the run has its library session: it then ends at once.
    m_bClosed = TRUE;
    Unlock();
    // Sent after the Unlock: under the lock, SendEvent would raise m_bInCallback as if a library
    // call were in progress.
    if (report.text)
        SendEvent(eventCode, (LPARAM)report.text);
}

// Turns "Failed." into "Failed. (message)". Call it with the lock held, as the message belongs to
// the library.
void CSsh2Session::AppendLastError(CAnsiBuffer* text)
{
    const char* message = "";
    if (m_pLib && Ssh2LibLastError(m_pLib, &message) && *message) {
        text->Append(" (", 2);
        text->Append(message, lstrlenA(message));
        text->Append(")", 1);
    }
}

// Equal names appear once; "a" from the server and "b" from us give "a (server) / b (local)". The
// literal lengths are counted by hand and must change with the texts.
static void AppendMethods(CAnsiBuffer* text, Ssh2Lib* lib, const char* heading,
                          int serverType, int localType)
{
    const char* server = Ssh2LibMethod(lib, serverType);
    const char* local = Ssh2LibMethod(lib, localType);
    server = server ? server : "";
    local = local ? local : "";
    text->Append(heading, lstrlenA(heading));
    text->Append(server, lstrlenA(server));
    if (strcmp(server, local) != 0) {
        text->Append(" (server) / ", 12);
        text->Append(local, lstrlenA(local));
        text->Append(" (local)", 8);
    }
}

// The lock is held throughout because the names are the library's own text. Without a session
// nothing is appended.
void CSsh2Session::AppendInfoText(CAnsiBuffer* text)
{
    Lock();
    if (m_pLib) {
        const char* line = Ssh2LibServerLine(m_pLib);
        text->Append("> Protocol :\nSSH2 (", 19);
        text->Append(line ? line : "", line ? lstrlenA(line) : 0);
        text->Append(")\n", 2);
        AppendMethods(text, m_pLib, "> Cipher :\n", SSH2LIB_METHOD_CRYPT_SC,
                      SSH2LIB_METHOD_CRYPT_CS);
        AppendMethods(text, m_pLib, "\n> MAC :\n", SSH2LIB_METHOD_MAC_SC,
                      SSH2LIB_METHOD_MAC_CS);
        AppendMethods(text, m_pLib, "\n> Compression :\n", SSH2LIB_METHOD_COMP_SC,
                      SSH2LIB_METHOD_COMP_CS);
    }
    Unlock();
}
