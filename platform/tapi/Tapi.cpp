/*
 * Answers the telephony line API for data modems on serial ports, with the lines described by
 * registry keys of the current user. Opening a line takes its COM port, and making a call starts a
 * thread that sends the modem commands and reads the results. Worker threads do not call the
 * application: they post events to a hidden window, whose procedure runs the callback on the
 * thread that initialised. One lock guards the handle tables, and workers take it to post, so code
 * holding it must not wait for them. Closing a line returns at once, and a background thread frees
 * the line with its calls.
 */
#include "platform/win32.h"
#include "platform/tapi/Tapi.h"
#include <shlwapi.h>
#include <map>
#include <string>
#include <vector>

namespace {

const WCHAR kServiceKey[] = L"Software\\Wine-standin\\TAPI";
const WCHAR kLinesKey[] = L"Software\\Wine-standin\\TAPI\\Lines";
const WCHAR kDeviceClass[] = L"comm/datamodem";
const WCHAR kWindowClass[] = L"VexaroTapiCallbacks";
// The lParam is a heap-allocated Event, owned by the window procedure once the message has been
// posted.
const UINT WM_TAPI_EVENT = WM_APP + 1;
const UINT WM_TAPI_DESTROY = WM_APP + 2;
const DWORD kCommandWaitMs = 2000;
const DWORD kDtrDropMs = 500;
const DWORD kReopenWaitMs = 5000;

// Wide texts stay in arrays: the C++ library's wide strings are not the
// platform's.
struct LineConfig {
    WCHAR name[64];
    DWORD port;
    BOOL voice;
    // Several init commands may share the text, separated by '|'. They are the default only: a
    // configuration set for the device replaces them.
    WCHAR init[96], dialPrefix[16];
    DWORD dialTimeout, guard;
    BOOL noOptions;
};

// The window belongs to the thread that called lineInitialize, so callbacks run only while that
// thread dispatches messages.
struct App {
    HWND window;
    LINECALLBACK callback;
};

struct Line;

// Owned by its line's calls list until CloseThread deletes it; g_calls only maps the handle to it.
// Dropping or deallocating a call therefore does not free the object, which a thread may still be
// using.
struct Call {
    HCALL id;
    Line* line;
    // The application's variable, filled when the reply to lineMakeCall is dispatched, not when
    // lineMakeCall returns. It must stay valid until then.
    HCALL* out;
    DWORD request;
    std::string number;
    HANDLE dialer;          // the dial, then the hang-up, one after the other
    // Set to 1 by StartDrop and not cleared again. The dial thread looks at it between reads, so
    // it stops after the read in progress.
    volatile LONG abort;
    // Set by the dial thread and cleared by DropThread, which first waits for the dial thread to
    // end and so sees its final value.
    BOOL connected;
    // Once set, a second drop is refused and the line accepts a new call, although this one stays
    // in the list until the line closes.
    BOOL dropped;
};

struct Line {
    HLINE id;
    HLINEAPP app;
    DWORD device;
    DWORD_PTR instance;
    HANDLE port;
    HANDLE claim;           // the named object that makes the open exclusive
    // Copied when the line opens, so a later lineSetDevConfig affects the next open and not this
    // line.
    TAPI_DEVICE_CONFIG config;
    std::vector<Call*> calls;
};

// Carries handles and plain values, no Line or Call pointer, so it can still be delivered after
// the line it speaks of has been freed.
struct Event {
    HLINEAPP app;
    DWORD device, message;
    DWORD_PTR instance, p1, p2, p3;
    HCALL* writeCall;
    HCALL callValue;
};

// A critical section may be entered again by the thread that holds it. lineOpen relies on that
// when it runs CloseThread with the lock held.
CRITICAL_SECTION g_lock;
BOOL g_lockReady = FALSE;
// One counter serves applications, lines and calls, so a handle of one kind does not also turn up
// as a handle of another.
DWORD g_nextHandle = 1;
DWORD g_nextRequest = 1;
std::map<HLINEAPP, App> g_apps;
std::map<HLINE, Line*> g_lines;
std::map<HCALL, Call*> g_calls;
// Filled by lineSetDevConfig and kept in memory for the life of the process. A device without an
// entry uses the defaults that CurrentConfig builds.
std::map<DWORD, TAPI_DEVICE_CONFIG> g_configs;
// For each device, how many closed lines are still finishing in the background. ClaimLine uses it
// to tell a port about to come free from one that is really in use.
std::map<DWORD, int> g_closing;

struct Lock {
    Lock()
    {
        if (!g_lockReady) {
            InitializeCriticalSection(&g_lock);
            g_lockReady = TRUE;
        }
        EnterCriticalSection(&g_lock);
    }
    ~Lock() { LeaveCriticalSection(&g_lock); }
};

// Reads a REG_SZ value into a fixed array and falls back when the value is missing, of another
// type or too long.
template <size_t N>
void ReadText(HKEY key, LPCWSTR name, LPCWSTR fallback, WCHAR (&text)[N])
{
    // One element is held back for the terminator written below, as registry text need not be
    // stored with one. An array of 16 offers 30 bytes, which is 14 characters plus a stored
    // terminator; a longer value fails the query and gives the fallback instead of a cut text.
    DWORD type = 0, size = sizeof text - sizeof(WCHAR);
    if (RegQueryValueExW(key, name, NULL, &type, (BYTE*)text, &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
        lstrcpynW(text, fallback, N);
        return;
    }
    text[size / sizeof(WCHAR)] = 0;
}

DWORD ReadNumber(HKEY key, LPCWSTR name, DWORD fallback)
{
    DWORD value = 0, type = 0, size = sizeof value;
    if (RegQueryValueExW(key, name, NULL, &type, (BYTE*)&value, &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return fallback;
    return value;
}

// Reads the registry afresh on each call, so changes show up without a restart. A device ID is the
// position in the returned vector, not the key's number: when key 0 is left out, key 1 becomes
// device 0.
std::vector<LineConfig> ReadLines()
{
    std::vector<LineConfig> lines;
    // The keys must be numbered without gaps: with 0, 1 and 3 present the loop ends at 2, and key
    // 3 is not seen.
    for (int i = 0;; i++) {
        WCHAR path[128];
        wsprintfW(path, L"%s\\%d", kLinesKey, i);
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            break;
        LineConfig c;
        WCHAR kind[16];
        ReadText(key, L"Name", L"", c.name);
        c.port = ReadNumber(key, L"Port", 0);
        ReadText(key, L"Kind", L"data", kind);
        c.voice = lstrcmpiW(kind, L"voice") == 0;
        ReadText(key, L"Init", L"ATZ|ATE0V1Q0X4", c.init);
        ReadText(key, L"DialPrefix", L"ATDT", c.dialPrefix);
        c.dialTimeout = ReadNumber(key, L"DialTimeout", 60000);
        c.guard = ReadNumber(key, L"GuardTime", 1000);
        c.noOptions = ReadNumber(key, L"NoOptions", 0) != 0;
        RegCloseKey(key);
        // The name becomes part of the mutex name in ClaimLine, where a backslash would be read as
        // a namespace separator. A line without a name is left out as well.
        if (c.name[0] && !StrChrW(c.name, L'\\'))
            lines.push_back(c);
    }
    return lines;
}

BOOL GetLineConfig(DWORD device, LineConfig* out)
{
    std::vector<LineConfig> lines = ReadLines();
    if (device >= lines.size())
        return FALSE;
    *out = lines[device];
    return TRUE;
}

// The configuration set for the device wins over the registry. Without one, the defaults are 9600
// baud and 8 data bits, with the init text and guard time of the line; the zeroed parity and stop
// bits mean no parity and one stop bit.
TAPI_DEVICE_CONFIG CurrentConfig(DWORD device, const LineConfig& line)
{
    Lock lock;
    auto kept = g_configs.find(device);
    if (kept != g_configs.end())
        return kept->second;
    TAPI_DEVICE_CONFIG c = {};
    c.dwVersion = TAPI_DEVICE_CONFIG_VERSION;
    c.dwSize = sizeof c;
    c.dwBaudRate = 9600;
    c.byteSize = 8;
    c.dwGuardTimeMs = line.guard;
    lstrcpynW(c.szInit, line.init, ARRAYSIZE(c.szInit));
    return c;
}

BOOL IsDataModemClass(LPCWSTR deviceClass)
{
    return deviceClass && lstrcmpiW(deviceClass, kDeviceClass) == 0;
}

// The pointer and the size are tested before any field is read, since the blob comes from the
// caller. The init text is not examined here, which is why lineSetDevConfig terminates its own
// copy.
BOOL IsValidConfig(const void* blob, DWORD size)
{
    const TAPI_DEVICE_CONFIG* c = (const TAPI_DEVICE_CONFIG*)blob;
    return blob && size == sizeof *c && c->dwVersion == TAPI_DEVICE_CONFIG_VERSION &&
           c->dwSize == sizeof *c && c->byteSize >= 5 && c->byteSize <= 8 && c->dwBaudRate;
}

// The binary string part of a variable-size answer; success also when only
// the string does not fit, as the needed size then says.
LONG FillVarString(VARSTRING* out, const void* first, DWORD firstSize, const void* second,
                   DWORD secondSize)
{
    if (!out)
        return LINEERR_INVALPOINTER;
    if (out->dwTotalSize < sizeof(VARSTRING))
        return LINEERR_STRUCTURETOOSMALL;
    // The data follows the header directly: first at sizeof(VARSTRING), second right behind it. A
    // caller can pass just a header, read dwNeededSize and call again with a buffer of that size.
    DWORD needed = sizeof(VARSTRING) + firstSize + secondSize;
    out->dwNeededSize = needed;
    out->dwStringFormat = STRINGFORMAT_BINARY;
    if (out->dwTotalSize < needed) {
        out->dwUsedSize = sizeof(VARSTRING);
        out->dwStringSize = 0;
        out->dwStringOffset = 0;
        return 0;
    }
    BYTE* at = (BYTE*)out + sizeof(VARSTRING);
    memcpy(at, first, firstSize);
    if (secondSize)
        memcpy(at + firstSize, second, secondSize);
    out->dwUsedSize = needed;
    out->dwStringSize = firstSize + secondSize;
    out->dwStringOffset = sizeof(VARSTRING);
    return 0;
}

// Takes over each posted Event and frees it, whether or not the application still exists.
LRESULT CALLBACK CallbackWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_TAPI_DESTROY) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (msg != WM_TAPI_EVENT)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    Event* e = (Event*)lParam;
    LINECALLBACK callback = NULL;
    {
        // The lock covers only the table lookup and the write of the call handle. The callback
        // runs after it is released, so an application that stays long in its callback does not
        // hold up the worker threads.
        Lock lock;
        auto app = g_apps.find(e->app);
        if (app != g_apps.end()) {
            callback = app->second.callback;
            // Written before the callback runs, so the application finds its call handle in place
            // when it handles the reply.
            if (e->writeCall)
                *e->writeCall = e->callValue;
        }
    }
    if (callback)
        callback(e->device, e->message, e->instance, e->p1, e->p2, e->p3);
    delete e;
    return 0;
}

// Dropped when the application has shut down.
void PostEvent(HLINEAPP app, DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR p1,
               DWORD_PTR p2 = 0, HCALL* writeCall = NULL, HCALL callValue = 0)
{
    // The lookup and the post happen under one lock. lineShutdown removes the application under
    // the same lock, so no event can be queued behind the message that destroys the window.
    Lock lock;
    auto a = g_apps.find(app);
    if (a == g_apps.end())
        return;
    Event* e = new Event{app, device, message, instance, p1, p2, 0, writeCall, callValue};
    // An event that was not posted has no receiver to free it, so it is deleted here.
    if (!e || !PostMessageW(a->second.window, WM_TAPI_EVENT, 0, (LPARAM)e))
        delete e;
}

// Call states carry the call's handle in the device argument, whereas replies and line states
// carry the line's handle.
void PostCallState(Call* call, DWORD state, DWORD mode = 0)
{
    Line* line = call->line;
    PostEvent(line->app, call->id, LINE_CALLSTATE, line->instance, state, mode);
}

// A partial write counts as failure; the port's write timeout can end a write early.
BOOL WritePort(HANDLE port, const std::string& text)
{
    DWORD written = 0;
    return WriteFile(port, text.data(), (DWORD)text.size(), &written, NULL) &&
           written == text.size();
}

enum ReadLineResult { LINE_READ, LINE_QUIET, LINE_GONE };

// One result line of the modem; blank lines and the echo are skipped by
// the caller. A port whose far end went reads as quiet but has no state.
ReadLineResult ReadModemLine(HANDLE port, std::string* pending, std::string* line, DWORD waitMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        // Text already received is used up before the port is read again, and each CR or LF ends a
        // line by itself. For example, "\r\nOK\r\n" comes out as two empty lines, then "OK", then
        // another empty line.
        size_t end = pending->find_first_of("\r\n");
        if (end != std::string::npos) {
            *line = pending->substr(0, end);
            pending->erase(0, end + 1);
            return LINE_READ;
        }
        // The unsigned difference stays correct when the tick count wraps to zero.
        if (GetTickCount() - start >= waitMs)
            return LINE_QUIET;
        char buffer[256];
        DWORD got = 0;
        DCB dcb = {sizeof dcb};
        // Zero bytes is also what an ordinary read timeout gives, so the port's state is queried
        // to tell a silent modem from a port that has gone.
        if (!ReadFile(port, buffer, sizeof buffer, &got, NULL) ||
            (!got && !GetCommState(port, &dcb)))
            return LINE_GONE;
        pending->append(buffer, got);
    }
}

// Until OK or ERROR, within the wait; the echo and blank lines do not
// count. The text goes out without a line end when it has one.
BOOL AwaitOk(HANDLE port, const std::string& text, DWORD waitMs, volatile LONG* abort)
{
    // The pending buffer is local, so whatever the modem sent after the deciding line is discarded
    // and does not reach the next command.
    std::string pending, line;
    if (!WritePort(port, text))
        return FALSE;
    DWORD start = GetTickCount();
    while (!*abort && GetTickCount() - start < waitMs) {
        ReadLineResult r = ReadModemLine(port, &pending, &line, waitMs - (GetTickCount() - start));
        if (r == LINE_GONE)
            return FALSE;
        // Only a line that is exactly OK or ERROR decides. Others, the echoed command among them,
        // are passed over until the time is up.
        if (r == LINE_READ && line == "OK")
            return TRUE;
        if (r == LINE_READ && line == "ERROR")
            return FALSE;
    }
    return FALSE;
}

BOOL RunCommand(HANDLE port, const std::string& command, volatile LONG* abort)
{
    return AwaitOk(port, command + "\r", kCommandWaitMs, abort);
}

// Modem commands are plain ASCII, so any other character becomes '?' instead of being cut to an
// unrelated byte.
std::string Narrow(const WCHAR* text)
{
    std::string out;
    for (; *text; text++)
        out += *text < 0x80 ? (char)*text : '?';
    return out;
}

std::vector<std::string> SplitCommands(const WCHAR* init)
{
    std::vector<std::string> commands;
    std::string all = Narrow(init), one;
    // The loop runs one step past the end so that the last command, which no '|' follows, is
    // stored too. "ATZ|ATE0V1Q0X4" gives two commands, and an empty piece between two bars gives
    // none.
    for (size_t i = 0; i <= all.size(); i++) {
        if (i == all.size() || all[i] == '|') {
            if (!one.empty())
                commands.push_back(one);
            one.clear();
        } else {
            one += all[i];
        }
    }
    return commands;
}

struct ResultRow {
    const char* start;
    DWORD state, mode;
};

// Compared as prefixes, because a modem may add details: "CONNECT 9600" matches CONNECT. No entry
// is a prefix of another, so their order does not matter; keep that in mind when adding one.
const ResultRow kResults[] = {
    {"CONNECT", LINECALLSTATE_CONNECTED, 0},
    {"BUSY", LINECALLSTATE_BUSY, 0},
    {"NO ANSWER", LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NOANSWER},
    {"NO CARRIER", LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NOANSWER},
    {"NO DIALTONE", LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NODIALTONE},
    {"NO DIAL TONE", LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NODIALTONE},
    {"DELAYED", LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNAVAIL},
    {"BLACKLISTED", LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNAVAIL},
    {"ERROR", LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_BADADDRESS},
};

const ResultRow* FindResult(const std::string& line)
{
    for (const ResultRow& r : kResults) {
        if (line.compare(0, strlen(r.start), r.start) == 0)
            return &r;
    }
    return NULL;
}

// Runs one call attempt: init commands, dial text, then result lines until one decides the call.
// It ends there and stops reading the port, so on a connection the incoming data is left for the
// application.
DWORD WINAPI DialThread(LPVOID param)
{
    Call* call = (Call*)param;
    Line* line = call->line;
    LineConfig config;
    if (!GetLineConfig(line->device, &config))
        lstrcpyW(config.dialPrefix, L"ATDT");
    BOOL ready = TRUE;
    // After the first failed command the && keeps the remaining ones from being sent.
    for (const std::string& command : SplitCommands(line->config.szInit))
        ready = ready && RunCommand(line->port, command, &call->abort);
    if (!ready || call->abort) {
        // The handle is delivered with a failed reply too. The attempt still occupies the line
        // until it is dropped, and lineDrop needs that handle.
        PostEvent(line->app, line->id, LINE_REPLY, line->instance, call->request,
                  LINEERR_OPERATIONFAILED, call->out, call->id);
        return 0;
    }
    std::string dial = Narrow(config.dialPrefix) + call->number;
    WritePort(line->port, dial + "\r");
    // The reply reports only that dialling has begun. The outcome follows as a call state, such as
    // connected or busy.
    PostEvent(line->app, line->id, LINE_REPLY, line->instance, call->request, 0, call->out,
              call->id);
    std::string pending, text;
    DWORD start = GetTickCount();
    while (!call->abort) {
        if (GetTickCount() - start >= config.dialTimeout) {
            // A character sent while the modem is still dialling makes it give up the attempt.
            WritePort(line->port, "\r");
            PostCallState(call, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NOANSWER);
            return 0;
        }
        // A short wait, so that the abort flag and the dial timeout are looked at several times a
        // second.
        ReadLineResult r = ReadModemLine(line->port, &pending, &text, 200);
        if (r == LINE_GONE) {
            PostEvent(line->app, line->id, LINE_LINEDEVSTATE, line->instance,
                      LINEDEVSTATE_OUTOFSERVICE);
            return 0;
        }
        // The modem may echo the dial text; it is not a result and must not be taken for one.
        if (r != LINE_READ || text.empty() || text == dial)
            continue;
        if (text == "RING") {
            PostEvent(line->app, line->id, LINE_LINEDEVSTATE, line->instance,
                      LINEDEVSTATE_RINGING);
            continue;
        }
        const ResultRow* result = FindResult(text);
        if (!result)
            continue;
        // Data mode belongs to the application from here.
        call->connected = result->state == LINECALLSTATE_CONNECTED;
        PostCallState(call, result->state, result->mode);
        return 0;
    }
    // Reached when the call is dropped while dialling. No state is posted here, as DropThread
    // reports the end of the call.
    WritePort(line->port, "\r");
    return 0;
}

void HangUpPort(Line* line)
{
    // Lowering DTR is the quick way to hang up. A port that cannot do it needs the escape sequence
    // below.
    if (EscapeCommFunction(line->port, CLRDTR)) {
        Sleep(kDtrDropMs);
        EscapeCommFunction(line->port, SETDTR);
        return;
    }
    // The modem answers the escape once the guard time after it has passed.
    volatile LONG never = 0;
    DWORD guard = line->config.dwGuardTimeMs;
    // The modem takes "+++" as an escape only after a silence of the guard time, and without a
    // line end, hence AwaitOk and not RunCommand. With a guard of 1000 ms, the wait for the answer
    // is 1000 + 2000 = 3000 ms.
    Sleep(guard);
    if (AwaitOk(line->port, "+++", guard + kCommandWaitMs, &never))
        RunCommand(line->port, "ATH0", &never);
}

struct DropJob {
    Call* call;
    HANDLE before;      // the dial that ran first
    DWORD request;
};

// Waits for the dial thread before touching the port, so the two do not use it at the same time
// and connected no longer changes.
DWORD WINAPI DropThread(LPVOID param)
{
    DropJob* job = (DropJob*)param;
    Call* call = job->call;
    if (job->before) {
        WaitForSingleObject(job->before, INFINITE);
        CloseHandle(job->before);
    }
    if (call->connected)
        HangUpPort(call->line);
    call->connected = FALSE;
    // A request of 0 comes from closing the line, where nobody awaits a reply. Otherwise the reply
    // goes first, then disconnected, then idle.
    if (job->request) {
        Line* line = call->line;
        PostEvent(line->app, line->id, LINE_REPLY, line->instance, job->request, 0);
        PostCallState(call, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL);
        PostCallState(call, LINECALLSTATE_IDLE);
    }
    delete job;
    return 0;
}

// The hang-up after whatever the call's thread still does; request 0 for
// none to report.
BOOL StartDrop(Call* call, DWORD request)
{
    if (call->dropped)
        return FALSE;
    call->dropped = TRUE;
    InterlockedExchange(&call->abort, 1);
    // The dial thread's handle passes to the job, which closes it; call->dialer then names the
    // drop thread, so CloseThread has one handle to wait for. Both callers hold the lock.
    DropJob* job = new DropJob{call, call->dialer, request};
    HANDLE thread = job ? CreateThread(NULL, 0, DropThread, job, 0, NULL) : NULL;
    if (!thread) {
        delete job;
        return FALSE;
    }
    call->dialer = thread;
    return TRUE;
}

// Sole place where an opened line and its calls are freed. The caller must already have raised
// g_closing for the device, as it is lowered here.
DWORD WINAPI CloseThread(LPVOID param)
{
    Line* line = (Line*)param;
    for (Call* call : line->calls) {
        if (call->dialer) {
            // The threads use the call, the line and the port, so each must have ended before any
            // of these goes away.
            WaitForSingleObject(call->dialer, INFINITE);
            CloseHandle(call->dialer);
        }
        delete call;
    }
    // The port is closed before the claim is given up; otherwise a new open could win the claim
    // and still find the port in use.
    CloseHandle(line->port);
    {
        Lock lock;
        CloseHandle(line->claim);
        g_closing[line->device]--;
    }
    delete line;
    return 0;
}

// Call with the lock held: the line leaves the tables at once and finishes
// in the background (a call still up is hung up first).
void CloseLineLocked(Line* line)
{
    g_lines.erase(line->id);
    for (Call* call : line->calls) {
        g_calls.erase(call->id);
        StartDrop(call, 0);
    }
    // Raised while the lock is held, so a lineOpen right after lineClose sees that the line is on
    // its way out and waits for it.
    g_closing[line->device]++;
    HANDLE thread = CreateThread(NULL, 0, CloseThread, line, 0, NULL);
    if (thread)
        CloseHandle(thread);
}

// Returns the claim, or NULL when the line is in use. It may wait, so it must not be called with
// the lock held: CloseThread needs the lock to release the claim.
HANDLE ClaimLine(DWORD device, const LineConfig& config)
{
    WCHAR name[96];
    wsprintfW(name, L"VexaroTapiLine-%s", config.name);
    for (DWORD start = GetTickCount();;) {
        // The existence of the named mutex is the claim, not its ownership. That also keeps out
        // other processes in the session, and any thread can give the claim up by closing the
        // handle.
        HANDLE claim = CreateMutexW(NULL, FALSE, name);
        if (claim && GetLastError() != ERROR_ALREADY_EXISTS)
            return claim;
        if (claim)
            CloseHandle(claim);
        int closing;
        {
            Lock lock;
            closing = g_closing[device];
        }
        // Waiting makes sense only while this process is closing the line. If somebody else holds
        // it, the answer is immediate; otherwise it is tried every 20 ms for about 5 seconds.
        if (!closing || GetTickCount() - start > kReopenWaitMs)
            return NULL;
        Sleep(20);
    }
}

HANDLE OpenModemPort(const LineConfig& config, const TAPI_DEVICE_CONFIG& blob)
{
    WCHAR name[32];
    // The device prefix is needed for port numbers above 9: port 12 opens as \\.\COM12, while
    // plain COM12 would not be found.
    wsprintfW(name, L"\\\\.\\COM%u", (unsigned)config.port);
    HANDLE port = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (port == INVALID_HANDLE_VALUE)
        return port;
    DCB dcb = {sizeof dcb};
    // A read returns after a 20 ms gap between bytes, or after 200 ms with nothing received, and a
    // write gives up after 1000 ms. The loops that read result lines need these returns to notice
    // aborts and timeouts.
    COMMTIMEOUTS waits = {20, 0, 200, 0, 1000};
    // Starting from the port's present settings keeps the values that the configuration does not
    // cover.
    BOOL ready = GetCommState(port, &dcb);
    if (ready) {
        dcb.BaudRate = blob.dwBaudRate;
        dcb.ByteSize = blob.byteSize;
        dcb.Parity = blob.parity;
        dcb.StopBits = blob.stopBits;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        ready = SetCommState(port, &dcb) && SetCommTimeouts(port, &waits);
    }
    if (!ready) {
        CloseHandle(port);
        return INVALID_HANDLE_VALUE;
    }
    return port;
}

// The configuration panel of a line: baud rate and initialisation.
struct PanelState {
    TAPI_DEVICE_CONFIG config;
};

const int kBaudEdit = 100, kInitEdit = 101;

// Edits the PanelState passed at creation, and only on OK, so Cancel leaves it untouched. The
// pointer is still null for messages that arrive before WM_INITDIALOG.
INT_PTR CALLBACK PanelProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    PanelState* state = (PanelState*)GetWindowLongPtrW(dlg, DWLP_USER);
    switch (msg) {
    case WM_INITDIALOG:
        state = (PanelState*)lParam;
        SetWindowLongPtrW(dlg, DWLP_USER, (LONG_PTR)state);
        SetDlgItemInt(dlg, kBaudEdit, state->config.dwBaudRate, FALSE);
        SetDlgItemTextW(dlg, kInitEdit, state->config.szInit);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            BOOL read = FALSE;
            UINT baud = GetDlgItemInt(dlg, kBaudEdit, &read, FALSE);
            // An empty, unreadable or zero entry keeps the former rate; IsValidConfig would refuse
            // a rate of 0.
            if (read && baud)
                state->config.dwBaudRate = baud;
            GetDlgItemTextW(dlg, kInitEdit, state->config.szInit, ARRAYSIZE(state->config.szInit));
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// An in-memory template: two labels, two edits, OK and Cancel.
class CPanelTemplate
{
public:
    CPanelTemplate()
    {
        Align();
        // The item count, 6 here, must equal the number of Item calls below, or the dialog manager
        // reads too few or too many controls.
        DLGTEMPLATE head = {DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 6,
                            0, 0, 140, 80};
        Add(&head, sizeof head);
        // The two zero words mean no menu and the default dialog class. The point size and font
        // name after the title are there because DS_SETFONT is set.
        Word(0);
        Word(0);
        Text(L"Modem Settings");
        Word(8);
        Text(L"MS Shell Dlg");
        Item(0x0082, 0xFFFF, 5, 8, 50, 10, SS_LEFT, L"Baud rate:");
        Item(0x0081, kBaudEdit, 60, 6, 70, 12, ES_NUMBER | WS_BORDER | WS_TABSTOP, L"");
        Item(0x0082, 0xFFFF, 5, 26, 50, 10, SS_LEFT, L"Init:");
        Item(0x0081, kInitEdit, 60, 24, 70, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, L"");
        Item(0x0080, IDOK, 20, 55, 45, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, L"OK");
        Item(0x0080, IDCANCEL, 75, 55, 45, 14, BS_PUSHBUTTON | WS_TABSTOP, L"Cancel");
    }
    const DLGTEMPLATE* Get() const { return (const DLGTEMPLATE*)m_bytes.data(); }

private:
    void Add(const void* data, size_t size)
    {
        const BYTE* b = (const BYTE*)data;
        m_bytes.insert(m_bytes.end(), b, b + size);
    }
    void Word(WORD w) { Add(&w, sizeof w); }
    void Text(LPCWSTR text) { Add(text, (lstrlenW(text) + 1) * sizeof(WCHAR)); }
    void Align()
    {
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
    }
    void Item(WORD atom, WORD id, short x, short y, short cx, short cy, DWORD style, LPCWSTR text)
    {
        // Each control record must start on a 4-byte boundary, and the texts before it have
        // varying lengths.
        Align();
        DLGITEMTEMPLATE item = {WS_CHILD | WS_VISIBLE | style, 0, x, y, cx, cy, id};
        Add(&item, sizeof item);
        // The marker 0xFFFF says that a predefined class atom follows in place of a class name:
        // 0x0080 button, 0x0081 edit, 0x0082 static. The closing zero word means no creation data.
        Word(0xFFFF);
        Word(atom);
        Text(text);
        Word(0);
    }
    std::vector<BYTE> m_bytes;
};

}  // namespace

LONG WINAPI lineInitialize(HLINEAPP* lphLineApp, HINSTANCE hInstance, LINECALLBACK lpfnCallback,
                           LPCWSTR lpszAppName, DWORD* lpdwNumDevs)
{
    if (!lphLineApp || !lpfnCallback || !lpdwNumDevs)
        return LINEERR_INVALPOINTER;
    HKEY service;
    WCHAR mode[16] = L"";
    // Without the key the mode stays empty and initialising goes on; the value "fail" makes it
    // report failure.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kServiceKey, 0, KEY_READ, &service) == ERROR_SUCCESS) {
        ReadText(service, L"Initialize", L"", mode);
        RegCloseKey(service);
    }
    if (lstrcmpiW(mode, L"fail") == 0)
        return LINEERR_OPERATIONFAILED;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = CallbackWindowProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = kWindowClass;
    // The result is not checked, since the class is already registered from the second
    // initialisation on; a real failure shows when the window cannot be created.
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, kWindowClass, lpszAppName, 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  NULL, wc.hInstance, NULL);
    if (!window)
        return LINEERR_NOMEM;
    Lock lock;
    HLINEAPP id = g_nextHandle++;
    g_apps[id] = App{window, lpfnCallback};
    *lphLineApp = id;
    *lpdwNumDevs = (DWORD)ReadLines().size();
    return 0;
}

// Adds the version negotiation and checks the parameters, then leaves the work to lineInitialize.
// Of the notification methods, only the hidden window is accepted.
LONG WINAPI lineInitializeExW(HLINEAPP* lphLineApp, HINSTANCE hInstance,
                              LINECALLBACK lpfnCallback, LPCWSTR lpszFriendlyAppName,
                              DWORD* lpdwNumDevs, DWORD* lpdwAPIVersion,
                              LINEINITIALIZEEXPARAMS* params)
{
    if (!lpdwAPIVersion)
        return LINEERR_INVALPOINTER;
    if (params && params->dwTotalSize < sizeof *params)
        return LINEERR_STRUCTURETOOSMALL;
    if (params && params->dwOptions != LINEINITIALIZEEXOPTION_USEHIDDENWINDOW)
        return LINEERR_INVALPARAM;
    if (*lpdwAPIVersion < TAPI_API_VERSION_LOW)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    // A newer version than supported is lowered, not refused, and the caller reads the agreed one
    // back.
    if (*lpdwAPIVersion > TAPI_API_VERSION_HIGH)
        *lpdwAPIVersion = TAPI_API_VERSION_HIGH;
    if (params)
        params->dwNeededSize = params->dwUsedSize = sizeof *params;
    return lineInitialize(lphLineApp, hInstance, lpfnCallback, lpszFriendlyAppName, lpdwNumDevs);
}

LONG WINAPI lineShutdown(HLINEAPP hLineApp)
{
    Lock lock;
    auto app = g_apps.find(hLineApp);
    if (app == g_apps.end())
        return LINEERR_INVALAPPHANDLE;
    HWND window = app->second.window;
    // Removed before the lines close, so their hang-ups report nothing more and events already
    // queued are freed without a callback.
    g_apps.erase(app);
    // Collected first, because CloseLineLocked erases from g_lines and would invalidate the
    // iterator of a loop over it.
    std::vector<Line*> lines;
    for (auto& l : g_lines) {
        if (l.second->app == hLineApp)
            lines.push_back(l.second);
    }
    for (Line* line : lines)
        CloseLineLocked(line);
    // The window goes on its own thread, after what is queued for it.
    PostMessageW(window, WM_TAPI_DESTROY, 0, 0);
    return 0;
}

LONG WINAPI lineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPILowVersion,
                                    DWORD dwAPIHighVersion, DWORD* lpdwAPIVersion,
                                    LINEEXTENSIONID* lpExtensionID)
{
    {
        Lock lock;
        if (!g_apps.count(hLineApp))
            return LINEERR_INVALAPPHANDLE;
    }
    if (!lpdwAPIVersion || !lpExtensionID)
        return LINEERR_INVALPOINTER;
    LineConfig config;
    if (!GetLineConfig(dwDeviceID, &config))
        return LINEERR_BADDEVICEID;
    // The caller's range must overlap the supported one; the answer is then the highest version
    // both sides have.
    if (dwAPILowVersion > TAPI_API_VERSION_HIGH || dwAPIHighVersion < TAPI_API_VERSION_LOW ||
        dwAPILowVersion > dwAPIHighVersion)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    *lpdwAPIVersion = dwAPIHighVersion < TAPI_API_VERSION_HIGH ? dwAPIHighVersion
                                                               : TAPI_API_VERSION_HIGH;
    memset(lpExtensionID, 0, sizeof *lpExtensionID);
    return 0;
}

LONG WINAPI lineGetDevCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion,
                           DWORD dwExtVersion, LINEDEVCAPS* caps)
{
    {
        Lock lock;
        if (!g_apps.count(hLineApp))
            return LINEERR_INVALAPPHANDLE;
    }
    LineConfig config;
    if (!GetLineConfig(dwDeviceID, &config))
        return LINEERR_BADDEVICEID;
    if (dwAPIVersion < TAPI_API_VERSION_LOW || dwAPIVersion > TAPI_API_VERSION_HIGH)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    if (!caps)
        return LINEERR_INVALPOINTER;
    if (caps->dwTotalSize < sizeof(LINEDEVCAPS))
        return LINEERR_STRUCTURETOOSMALL;
    // The clearing below wipes the caller's buffer size too, so it is saved and put back.
    DWORD total = caps->dwTotalSize;
    memset(caps, 0, sizeof *caps);
    caps->dwTotalSize = total;
    DWORD nameSize = (DWORD)(lstrlenW(config.name) + 1) * sizeof(WCHAR);
    caps->dwNeededSize = sizeof(LINEDEVCAPS) + nameSize;
    caps->dwUsedSize = sizeof(LINEDEVCAPS);
    caps->dwPermanentLineID = dwDeviceID;
    caps->dwStringFormat = STRINGFORMAT_UNICODE;
    caps->dwAddressModes = LINEADDRESSMODE_ADDRESSID;
    caps->dwNumAddresses = 1;
    caps->dwBearerModes = LINEBEARERMODE_VOICE | (config.voice ? 0 : LINEBEARERMODE_DATA);
    caps->dwMaxRate = 115200;
    caps->dwMediaModes = config.voice ? LINEMEDIAMODE_INTERACTIVEVOICE : LINEMEDIAMODE_DATAMODEM;
    caps->dwMaxNumActiveCalls = 1;
    caps->dwLineStates = LINEDEVSTATE_RINGING | LINEDEVSTATE_CONNECTED |
                         LINEDEVSTATE_DISCONNECTED | LINEDEVSTATE_OUTOFSERVICE |
                         LINEDEVSTATE_MAINTENANCE | LINEDEVSTATE_REINIT;
    // The name goes right behind the fixed part, terminator included: "Modem" takes 6 * 2 = 12
    // bytes. If it does not fit, the rest of the answer is still valid and dwNeededSize tells the
    // size to retry with.
    if (total >= caps->dwNeededSize) {
        memcpy((BYTE*)caps + sizeof(LINEDEVCAPS), config.name, nameSize);
        caps->dwLineNameSize = nameSize;
        caps->dwLineNameOffset = sizeof(LINEDEVCAPS);
        caps->dwUsedSize = caps->dwNeededSize;
    }
    return 0;
}

LONG WINAPI lineGetDevConfig(DWORD dwDeviceID, VARSTRING* lpDeviceConfig, LPCWSTR lpszDeviceClass)
{
    LineConfig config;
    if (!GetLineConfig(dwDeviceID, &config))
        return LINEERR_BADDEVICEID;
    if (!IsDataModemClass(lpszDeviceClass))
        return LINEERR_INVALDEVICECLASS;
    TAPI_DEVICE_CONFIG blob = CurrentConfig(dwDeviceID, config);
    return FillVarString(lpDeviceConfig, &blob, sizeof blob, NULL, 0);
}

// Stores the configuration for the device, not for one application; lines that are already open
// keep their copy.
LONG WINAPI lineSetDevConfig(DWORD dwDeviceID, const void* lpDeviceConfig, DWORD dwSize,
                             LPCWSTR lpszDeviceClass)
{
    LineConfig config;
    if (!GetLineConfig(dwDeviceID, &config))
        return LINEERR_BADDEVICEID;
    if (!IsDataModemClass(lpszDeviceClass))
        return LINEERR_INVALDEVICECLASS;
    if (!IsValidConfig(lpDeviceConfig, dwSize))
        return LINEERR_INVALPARAM;
    Lock lock;
    TAPI_DEVICE_CONFIG blob;
    memcpy(&blob, lpDeviceConfig, sizeof blob);
    blob.szInit[ARRAYSIZE(blob.szInit) - 1] = 0;
    g_configs[dwDeviceID] = blob;
    return 0;
}

// Shows the panel and returns the edited blob without storing it; the caller has to pass it to
// lineSetDevConfig for it to take effect.
LONG WINAPI lineConfigDialogEdit(DWORD dwDeviceID, HWND hwndOwner, LPCWSTR lpszDeviceClass,
                                 const void* lpDeviceConfigIn, DWORD dwSize,
                                 VARSTRING* lpDeviceConfigOut)
{
    LineConfig config;
    if (!GetLineConfig(dwDeviceID, &config))
        return LINEERR_BADDEVICEID;
    if (!IsDataModemClass(lpszDeviceClass))
        return LINEERR_INVALDEVICECLASS;
    if (config.noOptions)
        return LINEERR_OPERATIONUNAVAIL;
    if (!lpDeviceConfigOut)
        return LINEERR_INVALPOINTER;
    if (lpDeviceConfigOut->dwTotalSize < sizeof(VARSTRING))
        return LINEERR_STRUCTURETOOSMALL;
    PanelState state;
    // An input blob that is missing or not valid is replaced by the device's current
    // configuration.
    if (IsValidConfig(lpDeviceConfigIn, dwSize))
        memcpy(&state.config, lpDeviceConfigIn, sizeof state.config);
    else
        state.config = CurrentConfig(dwDeviceID, config);
    static const CPanelTemplate panel;
    // Cancel hands back the configuration it was given.
    if (DialogBoxIndirectParamW(GetModuleHandleW(NULL), panel.Get(), hwndOwner, PanelProc,
                                (LPARAM)&state) < 0)
        return LINEERR_OPERATIONFAILED;
    return FillVarString(lpDeviceConfigOut, &state.config, sizeof state.config, NULL, 0);
}

LONG WINAPI lineOpen(HLINEAPP hLineApp, DWORD dwDeviceID, HLINE* lphLine, DWORD dwAPIVersion,
                     DWORD dwExtVersion, DWORD_PTR dwCallbackInstance, DWORD dwPrivileges,
                     DWORD dwMediaModes, const LINECALLPARAMS* lpCallParams)
{
    {
        Lock lock;
        if (!g_apps.count(hLineApp))
            return LINEERR_INVALAPPHANDLE;
    }
    if (!lphLine)
        return LINEERR_INVALPOINTER;
    LineConfig config;
    if (!GetLineConfig(dwDeviceID, &config))
        return LINEERR_BADDEVICEID;
    if (dwAPIVersion < TAPI_API_VERSION_LOW || dwAPIVersion > TAPI_API_VERSION_HIGH)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    if (dwMediaModes != LINEMEDIAMODE_DATAMODEM || config.voice)
        return LINEERR_INVALMEDIAMODE;
    if (dwPrivileges != LINECALLPRIVILEGE_NONE)
        return LINEERR_INVALPARAM;
    // The lock is not held from here until the line is registered, as claiming the line can take
    // seconds.
    HANDLE claim = ClaimLine(dwDeviceID, config);
    if (!claim)
        return LINEERR_ALLOCATED;
    TAPI_DEVICE_CONFIG blob = CurrentConfig(dwDeviceID, config);
    HANDLE port = OpenModemPort(config, blob);
    if (port == INVALID_HANDLE_VALUE) {
        CloseHandle(claim);
        return LINEERR_RESOURCEUNAVAIL;
    }
    Line* line = new Line{0, hLineApp, dwDeviceID, dwCallbackInstance, port, claim, blob, {}};
    if (!line) {
        CloseHandle(port);
        CloseHandle(claim);
        return LINEERR_NOMEM;
    }
    Lock lock;
    // The application may have shut down while the lock was free, and its shutdown could not have
    // seen this line. The line is torn down here instead, with the counter raised first because
    // CloseThread lowers it.
    if (!g_apps.count(hLineApp)) {
        g_closing[dwDeviceID]++;
        CloseThread(line);
        return LINEERR_INVALAPPHANDLE;
    }
    line->id = g_nextHandle++;
    g_lines[line->id] = line;
    *lphLine = line->id;
    return 0;
}

LONG WINAPI lineSetStatusMessages(HLINE hLine, DWORD dwLineStates, DWORD dwAddressStates)
{
    Lock lock;
    return g_lines.count(hLine) ? 0 : LINEERR_INVALLINEHANDLE;
}

// Returns a positive request number at once; the call handle and the result of the request arrive
// later with LINE_REPLY.
LONG WINAPI lineMakeCall(HLINE hLine, HCALL* lphCall, LPCWSTR lpszDestAddress,
                         DWORD dwCountryCode, const LINECALLPARAMS* params)
{
    if (!lphCall)
        return LINEERR_INVALPOINTER;
    if (params && params->dwTotalSize < sizeof(LINECALLPARAMS))
        return LINEERR_STRUCTURETOOSMALL;
    if (params && params->dwMediaMode != LINEMEDIAMODE_DATAMODEM)
        return LINEERR_INVALMEDIAMODE;
    if (!lpszDestAddress || !*lpszDestAddress)
        return LINEERR_INVALPARAM;
    // Held until the call is in both tables. The dial thread needs the lock to post, so its reply
    // cannot overtake the registration.
    Lock lock;
    auto found = g_lines.find(hLine);
    if (found == g_lines.end())
        return LINEERR_INVALLINEHANDLE;
    Line* line = found->second;
    for (Call* other : line->calls) {
        // A call that ended as busy or unanswered still counts until the application drops it.
        if (!other->dropped)
            return LINEERR_RESOURCEUNAVAIL;
    }
    Call* call = new Call{g_nextHandle++, line, lphCall, g_nextRequest++, Narrow(lpszDestAddress),
                          NULL, 0, FALSE, FALSE};
    if (!call)
        return LINEERR_NOMEM;
    call->dialer = CreateThread(NULL, 0, DialThread, call, 0, NULL);
    if (!call->dialer) {
        delete call;
        return LINEERR_NOMEM;
    }
    line->calls.push_back(call);
    g_calls[call->id] = call;
    return (LONG)call->request;
}

// Answers with a port handle followed by the port's name, such as COM3. Selecting by call requires
// a connected call, while selecting by line does not.
LONG WINAPI lineGetID(HLINE hLine, DWORD dwAddressID, HCALL hCall, DWORD dwSelect,
                      VARSTRING* lpDeviceID, LPCWSTR lpszDeviceClass)
{
    if (!IsDataModemClass(lpszDeviceClass))
        return LINEERR_INVALDEVICECLASS;
    if (!lpDeviceID)
        return LINEERR_INVALPOINTER;
    if (lpDeviceID->dwTotalSize < sizeof(VARSTRING))
        return LINEERR_STRUCTURETOOSMALL;
    Lock lock;
    Line* line = NULL;
    if (dwSelect == LINECALLSELECT_CALL) {
        auto call = g_calls.find(hCall);
        if (call == g_calls.end())
            return LINEERR_INVALCALLHANDLE;
        if (!call->second->connected)
            return LINEERR_INVALCALLSTATE;
        line = call->second->line;
    } else if (dwSelect == LINECALLSELECT_LINE) {
        auto found = g_lines.find(hLine);
        if (found == g_lines.end())
            return LINEERR_INVALLINEHANDLE;
        line = found->second;
    } else {
        return LINEERR_INVALCALLSELECT;
    }
    LineConfig config;
    if (!GetLineConfig(line->device, &config))
        return LINEERR_OPERATIONFAILED;
    WCHAR name[16];
    wsprintfW(name, L"COM%u", (unsigned)config.port);
    DWORD nameSize = (DWORD)(lstrlenW(name) + 1) * sizeof(WCHAR);
    // The handle is made only for an answer that has room for it.
    HANDLE copy = NULL;
    // This must remain the same sum as in FillVarString; otherwise a handle could be made and not
    // handed over. The copy is independent of the line's own handle, so the receiver closes it,
    // and the port stays open until both are closed.
    if (lpDeviceID->dwTotalSize >= sizeof(VARSTRING) + sizeof copy + nameSize &&
        !DuplicateHandle(GetCurrentProcess(), line->port, GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return LINEERR_OPERATIONFAILED;
    return FillVarString(lpDeviceID, &copy, sizeof copy, name, nameSize);
}

// Also ends a call that is still dialling; in that case there is no connection to hang up. The
// result comes as a LINE_REPLY with the returned number, followed by the disconnected and idle
// states.
LONG WINAPI lineDrop(HCALL hCall, LPCSTR lpsUserUserInfo, DWORD dwSize)
{
    Lock lock;
    auto call = g_calls.find(hCall);
    if (call == g_calls.end())
        return LINEERR_INVALCALLHANDLE;
    DWORD request = g_nextRequest++;
    if (!StartDrop(call->second, request))
        return LINEERR_INVALCALLSTATE;
    return (LONG)request;
}

LONG WINAPI lineDeallocateCall(HCALL hCall)
{
    Lock lock;
    auto call = g_calls.find(hCall);
    if (call == g_calls.end())
        return LINEERR_INVALCALLHANDLE;
    // The line frees it when it closes; a hang-up in progress goes on.
    g_calls.erase(call);
    return 0;
}

// Returns without waiting for the hang-up. The handle is invalid from here on, and the calls'
// handles go with it.
LONG WINAPI lineClose(HLINE hLine)
{
    Lock lock;
    auto line = g_lines.find(hLine);
    if (line == g_lines.end())
        return LINEERR_INVALLINEHANDLE;
    CloseLineLocked(line->second);
    return 0;
}
