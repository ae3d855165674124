/*
 * Sends ICMP echo requests from a worker thread, either again and again to one host or with a
 * growing time to live to list the routers on the way, and prints the results into the terminal.
 * The constructor starts the worker, which brings up the network path, resolves the host, opens
 * the ICMP handle and then loops over Echo, where a request is sent and waited for. Stop sets a
 * flag and an event, so that both the loop tests and the waits notice it. Request buffers live in
 * heap blocks apart from the session, since a request left pending at a stop may still be
 * answered.
 */
#include "platform/win32.h"
#include "connections/PingTraceSession.h"
#include <cstdarg>
#include <cstdio>
#include <icmpapi.h>
#include "connections/NetworkPath.h"
#include "connections/SessionStatus.h"
#include "connections/WorkerWait.h"
#include "platform/shell/Shell.h"
#include "terminal/AnsiBuffer.h"
#include "terminal/SessionEvent.h"

namespace {

const int kPingScheme = 1;
const int kMaxHops = 128;
const WORD kTraceDataSize = 32;
const WORD kDefaultPacketSize = 32;
// The pause after a reply; a request that timed out is followed by a shorter one or none.
const DWORD kPingInterval = 1000;
// A request that times out sooner than this waits out the rest, so that a
// time-out of 0 does not flood a silent host.
const DWORD kMinRequestSpacing = 100;
// Beyond the record and the data: the ICMP header, and a router's answer
// quotes the IP header (up to 60 bytes) and 8 bytes of ours.
const DWORD kReplyRoom = 8 + 68;

const char kPingFatal[] = "\r\n\r\nFatal error occurred.\r\nPING operation aborted.\r\n";
const char kTraceFatal[] = "\r\n\r\nFatal error occurred.\r\nTRACE ROUTE operation aborted.\r\n";

// NULL is copied as an empty string; the caller owns the array and frees it with delete[].
wchar_t* CopyWide(const wchar_t* text)
{
    int n = text ? lstrlenW(text) : 0;
    wchar_t* copy = new wchar_t[n + 1];
    if (copy) {
        if (n)
            memcpy(copy, text, n * sizeof(wchar_t));
        copy[n] = 0;
    }
    return copy;
}

char* CopyText(const char* text)
{
    int n = lstrlenA(text);
    char* copy = new char[n + 1];
    if (copy)
        memcpy(copy, text, n + 1);
    return copy;
}

// The zero fill matters: NewEchoBlock relies on it for a clear pending mark and for NULL members
// when a later allocation fails.
void* HeapBlock(DWORD size)
{
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
}

}  // namespace

// The platform writes a request's reply into these buffers when the reply
// or its time-out comes, also after the run has stopped waiting for it;
// they come from the process heap, which its ICMP calls accept.
struct PING_ECHO_BLOCK
{
    HANDLE event;           // signalled when the request is answered or timed out
    BYTE* data;
    BYTE* reply;
    DWORD replySize;
    BOOL pending;           // the run stopped while the request was out
    PING_ECHO_BLOCK* next;  // in the list of abandoned blocks
};

// Blocks whose request was still pending at a stop; each is freed once its
// event tells that the platform is done with it, the rest when the process
// ends.
static SRWLOCK g_abandonedLock = SRWLOCK_INIT;
// Head of a list shared by all sessions of the process; touch it and the next fields under
// g_abandonedLock.
static PING_ECHO_BLOCK* g_abandoned = NULL;

// Takes NULL and half-built blocks, as NewEchoBlock calls it when a part could not be made. No
// request may still be out on the block, or the platform would write into freed memory.
static void FreeEchoBlock(PING_ECHO_BLOCK* block)
{
    if (!block)
        return;
    if (block->event)
        CloseHandle(block->event);
    HeapFree(GetProcessHeap(), 0, block->data);
    HeapFree(GetProcessHeap(), 0, block->reply);
    HeapFree(GetProcessHeap(), 0, block);
}

// Ownership passes to the list: once the lock is released, another session's NewEchoBlock may free
// the block, so the caller must not touch it again.
static void AbandonEchoBlock(PING_ECHO_BLOCK* block)
{
    AcquireSRWLockExclusive(&g_abandonedLock);
    block->next = g_abandoned;
    g_abandoned = block;
    ReleaseSRWLockExclusive(&g_abandonedLock);
}

static void FreeAnsweredBlocks()
{
    AcquireSRWLockExclusive(&g_abandonedLock);
    // Here at points to the link that leads to the current block, the head or a next field, so the
    // first block needs no special case. With A, B, C and only B answered, at moves on to A's
    // next, which is set to C before B is freed.
    for (PING_ECHO_BLOCK** at = &g_abandoned; *at;) {
        PING_ECHO_BLOCK* block = *at;
        // A wait of 0 just tests the event, so blocks still in use are passed over without delay.
        if (WaitForSingleObject(block->event, 0) == WAIT_OBJECT_0) {
            *at = block->next;
            FreeEchoBlock(block);
        } else {
            at = &block->next;
        }
    }
    ReleaseSRWLockExclusive(&g_abandonedLock);
}

// What the platform may still write into is kept for later.
static void ReleaseEchoBlock(PING_ECHO_BLOCK* block)
{
    if (block->pending)
        AbandonEchoBlock(block);
    else
        FreeEchoBlock(block);
}

// Each new run first frees what earlier runs left behind and the platform has finished with.
// Returns NULL when any part fails, with the parts already made released.
static PING_ECHO_BLOCK* NewEchoBlock(WORD dataSize)
{
    FreeAnsweredBlocks();
    PING_ECHO_BLOCK* block = (PING_ECHO_BLOCK*)HeapBlock(sizeof(PING_ECHO_BLOCK));
    if (!block)
        return NULL;
    // For the 32 data bytes of a trace this is the reply record plus 32 + 76 = 108 bytes.
    block->replySize = sizeof(ICMP_ECHO_REPLY) + dataSize + kReplyRoom;
    // Manual reset: the event stays signalled after a wait, so Echo has to reset it before each
    // request.
    block->event = CreateEventW(NULL, TRUE, FALSE, NULL);
    block->data = (BYTE*)HeapBlock(dataSize);
    block->reply = (BYTE*)HeapBlock(block->replySize);
    if (!block->event || !block->data || !block->reply) {
        FreeEchoBlock(block);
        return NULL;
    }
    // The data runs from 'a' to 'w' and starts over: byte 22 is 'w', byte 23 is 'a' again.
    for (WORD i = 0; i < dataSize; i++)
        block->data[i] = (BYTE)('a' + i % 23);
    return block;
}

CPingTraceSession::CPingTraceSession(HWND owner, CTerminal* terminal, const wchar_t* host,
                                     BOOL pingMode, WORD packetSize, DWORD replyTimeout,
                                     BOOL audioFeedback, BOOL useNetworkPath)
    : m_hWorker(NULL), m_bWorkerEnded(TRUE), m_pszHostName(NULL), m_pszAddress(NULL),
      m_hIcmp(INVALID_HANDLE_VALUE), m_hStopEvent(CreateEventW(NULL, TRUE, FALSE, NULL)),
      m_bPingMode(pingMode), m_nPacketSize(packetSize), m_dwReplyTimeout(replyTimeout),
      m_bAudioFeedback(audioFeedback), m_bUseNetworkPath(useNetworkPath),
      m_pszModeText(pingMode ? L"PING" : L"Trace Route"), m_pszHost(CopyWide(host)),
      m_address(), m_bStopped(FALSE), m_networkPath(&m_csPath, &m_bStopped), m_nSent(0),
      m_nReceived(0), m_dwMinTime(0), m_dwMaxTime(0), m_dwTimeSum(0), m_bWinsockStarted(FALSE)
{
    m_output.owner = owner;
    m_output.terminal = terminal;
    // The path holder already has the address of this lock from the initialiser list; the lock
    // must be ready before the worker exists.
    InitializeCriticalSection(&m_csPath);
    WSADATA data;
    m_bWinsockStarted = WSAStartup(0x0101, &data) == 0;
    if (!m_bWinsockStarted) {
        PostEvent(SE_STATUS, SESTAT_WINSOCK_FAILED);
        PostEvent(SE_STATUS, SESTAT_CLOSED);
        return;
    }
    // Cleared before the thread starts: IsStopped tests it, and clearing it afterwards could wipe
    // out the mark of a worker that has already finished.
    m_bWorkerEnded = FALSE;
    if (m_hStopEvent && m_pszHost)
        m_hWorker = CreateThread(NULL, 0, ThreadProc, this, 0, NULL);
    // Covers a missing stop event, a missing host copy and a failed thread alike, since the handle
    // is still NULL in all three.
    if (!m_hWorker) {
        m_bWorkerEnded = TRUE;
        PostEvent(SE_STATUS, SESTAT_CLOSED);
    }
}

// The worker uses the ICMP handle, the strings and the lock, so it must be gone before they are
// released.
CPingTraceSession::~CPingTraceSession()
{
    Stop(FALSE);
    if (m_hWorker) {
        // The worker reports to the owner with SendMessage; a plain wait on the owner's thread
        // would leave both threads waiting for each other.
        WaitServingSentMessages(m_hWorker);
        CloseHandle(m_hWorker);
    }
    CloseIcmp();
    if (m_hStopEvent)
        CloseHandle(m_hStopEvent);
    delete[] m_pszHostName;
    delete[] m_pszAddress;
    delete[] m_pszHost;
    if (m_bWinsockStarted)
        WSACleanup();
    DeleteCriticalSection(&m_csPath);
}

// The ICMP handle stays the worker's: closing it under a pending echo
// would pull it from under the platform's call.
void CPingTraceSession::Stop(BOOL markEnded)
{
    // The network path holder was given this same lock and flag, so the mark is set under the
    // lock.
    EnterCriticalSection(&m_csPath);
    m_bStopped = TRUE;
    LeaveCriticalSection(&m_csPath);
    // Set after the flag, so that whoever the event wakes finds IsStopped true. A run that ends by
    // itself gets here twice, from End and from the destructor.
    if (m_hStopEvent)
        SetEvent(m_hStopEvent);
    ReleaseConnection();
    if (markEnded)
        m_bWorkerEnded = TRUE;
}

DWORD WINAPI CPingTraceSession::ThreadProc(LPVOID param)
{
    ((CPingTraceSession*)param)->Run();
    return 0;
}

void CPingTraceSession::Run()
{
    // No ICMP handle has been opened yet, so this path does without the CloseIcmp that End
    // performs.
    if (!BringUpNetworkPath()) {
        Stop(TRUE);
        PostEvent(SE_STATUS, SESTAT_CLOSED);
        return;
    }
    if (m_bPingMode)
        RunPing();
    else
        RunTraceRoute();
}

// TRUE means the run may go on, also when no network path is wanted or the host is the local one.
BOOL CPingTraceSession::BringUpNetworkPath()
{
    if (!m_bUseNetworkPath || IsLocalHostW(m_pszHost))
        return TRUE;
    SendEvent(SE_NETWORK_PATH, NETWORK_PATH_CHECKING);
    BOOL up = m_networkPath.BringUp(m_output.owner, m_pszHost, kPingScheme);
    if (!up)
        SendEvent(SE_NETWORK_PATH, NETWORK_PATH_NOT_AVAILABLE);
    return up;
}

void CPingTraceSession::ReleaseConnection()
{
    m_networkPath.Release();
}

// inet_addr answers INADDR_NONE for every name and 0 for "0": both are
// looked up, so that a name is never pinged as the broadcast address.
HANDLE CPingTraceSession::ResolveHost()
{
    // The Winsock calls below take narrow text. Every failure in this method comes back as
    // INVALID_HANDLE_VALUE, the same value a failed IcmpCreateFile gives, so callers need one
    // test.
    m_pszHostName = WideToMultiByteAlloc(CP_ACP, m_pszHost);
    if (!m_pszHostName) {
        SHShowOutOfMemory(m_output.owner, 0);
        return INVALID_HANDLE_VALUE;
    }
    BOOL found;
    m_address.s_addr = inet_addr(m_pszHostName);
    if (m_address.s_addr != 0 && m_address.s_addr != INADDR_NONE) {
        delete[] m_pszHostName;
        m_pszHostName = NULL;
        found = TRUE;
    } else {
        found = LookUpAddress();
    }
    if (found) {
        // inet_ntoa returns a buffer that Winsock reuses, and PrintHop calls it again, hence the
        // copy.
        m_pszAddress = CopyText(inet_ntoa(m_address));
        if (!m_pszAddress) {
            SHShowOutOfMemory(m_output.owner, 0);
            return INVALID_HANDLE_VALUE;
        }
    } else {
        Print("\r\nInvalid destination address!\r\n");
        return INVALID_HANDLE_VALUE;
    }
    m_hIcmp = IcmpCreateFile();
    return m_hIcmp;
}

BOOL CPingTraceSession::LookUpAddress()
{
    hostent* entry = gethostbyname(m_pszHostName);
    // The type and length checks make sure the copy below fills the address exactly. The first
    // address of the list is used, and the entry belongs to Winsock and is not freed.
    if (!entry || entry->h_addrtype != AF_INET || entry->h_length != sizeof(m_address) ||
        !entry->h_addr_list[0])
        return FALSE;
    memcpy(&m_address, entry->h_addr_list[0], sizeof(m_address));
    return m_address.s_addr != 0;
}

void CPingTraceSession::RunPing()
{
    SendEvent(SE_STATUS, SESTAT_CONNECTED);
    if (ResolveHost() == INVALID_HANDLE_VALUE) {
        Print(kPingFatal);
    } else {
        // Replaced before the block is made, so that the buffer, the printed size and the size
        // compared in PrintReply agree.
        if (m_nPacketSize == 0)
            m_nPacketSize = kDefaultPacketSize;
        PING_ECHO_BLOCK* block = NewEchoBlock(m_nPacketSize);
        if (!block) {
            SHShowOutOfMemory(m_output.owner, 0);
        } else {
            if (m_pszHostName)
                Print("PING %s (%s)\r\n%d bytes of data.\r\n\r\n", m_pszHostName, m_pszAddress,
                      m_nPacketSize);
            else
                Print("PING %s\r\n%d bytes of data.\r\n\r\n", m_pszAddress, m_nPacketSize);
            PingLoop(block);
            ReleaseEchoBlock(block);
        }
    }
    // Also keeps PrintStatistics from dividing by zero when nothing was sent.
    if (m_nSent > 0)
        PrintStatistics();
    End();
}

void CPingTraceSession::PingLoop(PING_ECHO_BLOCK* block)
{
    while (!IsStopped()) {
        // Counted before the send, so a request cut off by a stop counts as lost: stopping in the
        // fifth after four replies gives 5 sent, 4 received, 20% loss.
        int sequence = ++m_nSent;
        DWORD status = 0;
        DWORD started = GetTickCount();
        EchoResult result = Echo(block, m_nPacketSize, NULL, &status);
        if (result == ECHO_STOPPED)
            return;
        if (result == ECHO_FAILED) {
            // A time-out is part of a normal run and the loop goes on; any other error ends it.
            if (status != IP_REQ_TIMED_OUT) {
                Print(kPingFatal);
                return;
            }
            Print("SEQ= %d,  Request timed out.\r\n", sequence);
            DWORD spent = GetTickCount() - started;
            // After a time-out of 30 ms this pauses another 70. The unsigned subtraction stays
            // right when the tick count wraps.
            if (spent < kMinRequestSpacing && !Pause(kMinRequestSpacing - spent))
                return;
            continue;
        }
        PrintReply((const ICMP_ECHO_REPLY*)block->reply);
        if (!Pause(kPingInterval))
            return;
    }
}

void CPingTraceSession::PrintReply(const ICMP_ECHO_REPLY* reply)
{
    DWORD time = reply->RoundTripTime;
    // The first reply sets the minimum whatever its time, because the initial 0 could not be
    // undercut. Replies of 12, 8 and 15 ms leave minimum 8, maximum 15 and sum 35.
    if (++m_nReceived == 1 || time < m_dwMinTime)
        m_dwMinTime = time;
    if (time > m_dwMaxTime)
        m_dwMaxTime = time;
    m_dwTimeSum += time;
    // The bell rings just for replies that bring back the full amount of data.
    if (m_bAudioFeedback && reply->DataSize == m_nPacketSize) {
        BYTE bell = 7;
        FeedTerminal(&m_output, &bell, 1);
    }
    if (m_pszHostName)
        Print("%d bytes from %s (%s):\r\n", reply->DataSize, m_pszHostName, m_pszAddress);
    else
        Print("%d bytes from %s:\r\n", reply->DataSize, m_pszAddress);
    if (time)
        Print("SEQ= %d,  TIME= %d ms,  TTL= %d\r\n", m_nSent, (int)time, reply->Options.Ttl);
    else
        Print("SEQ= %d,  TIME= <10 ms,  TTL= %d\r\n", m_nSent, reply->Options.Ttl);
}

void CPingTraceSession::PrintStatistics()
{
    Print("\r\n\r\n---------------------------\r\n"
          " STATISTICS\r\n"
          "---------------------------\r\n\r\n");
    // Whole-number division rounds down: 3 sent and 2 received print 33%.
    Print("> Packets (%d%% Packet Loss)\r\n\r\n", (m_nSent - m_nReceived) * 100 / m_nSent);
    Print("  - Sent     = %d\r\n", m_nSent);
    Print("  - Received = %d\r\n", m_nReceived);
    Print("  - Lost     = %d\r\n", m_nSent - m_nReceived);
    if (m_nReceived > 0) {
        Print("\r\n> Approximate Round Trip Times\r\n\r\n");
        PrintTime("  - Minimum  = ", m_dwMinTime);
        PrintTime("  - Maximum  = ", m_dwMaxTime);
        // Rounded down as well: a sum of 35 over 3 replies gives 11 ms. The test above keeps the
        // divisor from being 0.
        PrintTime("  - Average  = ", m_dwTimeSum / m_nReceived);
    }
    Print("\r\n---------------------------\r\n");
}

// A time of 0 is below what the clock resolves and is shown as "<10 ms", as in PrintReply and
// PrintHop.
void CPingTraceSession::PrintTime(const char* label, DWORD ms)
{
    if (ms)
        Print("%s%d ms\r\n", label, (int)ms);
    else
        Print("%s<10 ms\r\n", label);
}

void CPingTraceSession::RunTraceRoute()
{
    SendEvent(SE_STATUS, SESTAT_CONNECTED);
    if (ResolveHost() == INVALID_HANDLE_VALUE) {
        Print(kTraceFatal);
        End();
        return;
    }
    PING_ECHO_BLOCK* block = NewEchoBlock(kTraceDataSize);
    if (!block) {
        SHShowOutOfMemory(m_output.owner, 0);
        End();
        return;
    }
    if (m_pszHostName)
        Print("TRACE ROUTE to\r\n%s (%s).\r\n\r\n", m_pszHostName, m_pszAddress);
    else
        Print("TRACE ROUTE to %s.\r\n\r\n", m_pszAddress);
    // Counts the lines printed, while ttl counts the requests; the two part when TraceHop skips a
    // reply without printing it.
    int hops = 0;
    int ttl = 1;
    while (ttl <= kMaxHops && !IsStopped() && TraceHop(block, ttl, &hops))
        ttl++;
    // ttl gets past kMaxHops only if every value from 1 to 128 was tried without ending the trace;
    // a trace that ends at 128 leaves ttl at 128.
    if (ttl > kMaxHops && !IsStopped())
        Print("\r\n\r\nFailed to reach the host in %d hops.\r\nTRACE ROUTE aborted.", hops);
    ReleaseEchoBlock(block);
    End();
}

// FALSE once the trace is over: the host answered, a failure, or a stop.
BOOL CPingTraceSession::TraceHop(PING_ECHO_BLOCK* block, int ttl, int* hops)
{
    IP_OPTION_INFORMATION options = {};
    // Each router lowers this value by one, and the one that brings it to 0 answers; a value of 3
    // thus draws an answer from the third router.
    options.Ttl = (UCHAR)ttl;
    DWORD status = 0;
    DWORD started = GetTickCount();
    EchoResult result = Echo(block, kTraceDataSize, &options, &status);
    if (result == ECHO_STOPPED)
        return FALSE;
    if (result == ECHO_FAILED) {
        if (status != IP_REQ_TIMED_OUT) {
            Print(kTraceFatal);
            return FALSE;
        }
        // A silent router still takes a numbered line, and the trace goes on to the next one.
        Print("\x1b[7m %5d \x1b[0m Request timed out.\r\n", ++*hops);
        DWORD spent = GetTickCount() - started;
        return spent >= kMinRequestSpacing || Pause(kMinRequestSpacing - spent);
    }
    const ICMP_ECHO_REPLY* reply = (const ICMP_ECHO_REPLY*)block->reply;
    // Any other status prints nothing and takes no hop number; the next ttl is tried.
    if (reply->Status != IP_SUCCESS && reply->Status != IP_TTL_EXPIRED_TRANSIT)
        return TRUE;
    PrintHop(++*hops, reply);
    // An expired time to live comes from a router on the way; success means the host itself has
    // answered.
    if (reply->Status != IP_SUCCESS)
        return TRUE;
    Print("\r\n\r\nTRACE ROUTE completed!\r\n");
    return FALSE;
}

void CPingTraceSession::PrintHop(int hop, const ICMP_ECHO_REPLY* reply)
{
    // The time is printed before the name lookup below, which can block for a while.
    if (reply->RoundTripTime)
        Print("\x1b[7m %5d \x1b[0m RTT= %d ms, ", hop, (int)reply->RoundTripTime);
    else
        Print("\x1b[7m %5d \x1b[0m RTT= <10 ms, ", hop);
    in_addr from;
    from.s_addr = reply->Address;
    char dotted[16];
    lstrcpynA(dotted, inet_ntoa(from), sizeof dotted);
    hostent* entry = gethostbyaddr((const char*)&from, sizeof from, AF_INET);
    if (entry && entry->h_name && *entry->h_name)
        Print("%s (%s)\r\n", entry->h_name, dotted);
    else
        Print("%s\r\n", dotted);
}

// Waits for the answer and the stop together; a request still pending at
// the stop leaves its block to the platform until its event fires.
CPingTraceSession::EchoResult CPingTraceSession::Echo(PING_ECHO_BLOCK* block, WORD size,
                                                      IP_OPTION_INFORMATION* options,
                                                      DWORD* status)
{
    // The event is still signalled from the previous request; without the reset the wait below
    // would return at once.
    ResetEvent(block->event);
    DWORD count = IcmpSendEcho2(m_hIcmp, block->event, NULL, NULL, m_address.s_addr,
                                block->data, size, options, block->reply, block->replySize,
                                m_dwReplyTimeout);
    if (count)
        return ECHO_REPLY;
    DWORD error = GetLastError();
    // With an event given, a pending request is the normal outcome; any other error means the
    // request did not go out.
    if (error != ERROR_IO_PENDING) {
        *status = error;
        return ECHO_FAILED;
    }
    HANDLE waits[2] = { block->event, m_hStopEvent };
    // The lowest signalled index wins, so an answer that arrives together with a stop is still
    // reported, and the caller's loop sees the stop next. A failed wait is handled like a stop, as
    // the request may still be out.
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
        block->pending = TRUE;
        return ECHO_STOPPED;
    }
    // The reply buffer of an asynchronous request must be parsed before it is read. No reply gives
    // 0, and the error then tells a time-out from other failures.
    if (IcmpParseReplies(block->reply, block->replySize))
        return ECHO_REPLY;
    *status = GetLastError();
    return ECHO_FAILED;
}

// FALSE when the run was stopped meanwhile.
BOOL CPingTraceSession::Pause(DWORD ms)
{
    // The stop event serves as the timer, so a stop cuts the pause short. Sleep takes over if the
    // wait fails, which keeps the callers from looping without delay.
    if (WaitForSingleObject(m_hStopEvent, ms) == WAIT_FAILED)
        Sleep(ms);
    return !IsStopped();
}

BOOL CPingTraceSession::IsStopped() const
{
    return m_bStopped || m_bWorkerEnded;
}

void CPingTraceSession::CloseIcmp()
{
    if (m_hIcmp != INVALID_HANDLE_VALUE)
        IcmpCloseHandle(m_hIcmp);
    // Resetting the handle lets both End and the destructor call this without closing it twice.
    m_hIcmp = INVALID_HANDLE_VALUE;
}

// The owner deletes the object on the posted end; nothing is touched after.
void CPingTraceSession::End()
{
    Stop(TRUE);
    CloseIcmp();
    // Posted, not sent: deleting the object waits for this worker, and a sent message would keep
    // the worker waiting for that deletion.
    PostEvent(SE_STATUS, SESTAT_CLOSED);
}

// Names typed or looked up can be long: the text is measured first.
void CPingTraceSession::Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // This pass just measures and uses up the arguments, so they are started again for the second.
    // The length leaves out the terminator, which therefore never reaches the terminal.
    int n = vsnprintf(NULL, 0, format, args);
    va_end(args);
    if (n <= 0)
        return;
    char* text = new char[n + 1];
    if (!text)
        return;
    va_start(args, format);
    vsnprintf(text, n + 1, format, args);
    va_end(args);
    FeedTerminal(&m_output, (const BYTE*)text, n);
    delete[] text;
}

// Blocks until the owner's window has handled the event; it is called on the worker.
void CPingTraceSession::SendEvent(WPARAM code, LPARAM lParam)
{
    SendMessageW(m_output.owner, WM_SESSION_EVENT, code, lParam);
}

// Returns before the event is handled, so lParam must be a plain value and not point to a local.
void CPingTraceSession::PostEvent(WPARAM code, LPARAM lParam)
{
    PostMessageW(m_output.owner, WM_SESSION_EVENT, code, lParam);
}
