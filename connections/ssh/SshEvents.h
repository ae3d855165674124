// The private message through which the SSH worker asks the main window for
// everything the user sees or answers, its codes, and the request records
// that travel with it. The worker sends every code synchronously and reads
// the record after the call has returned; only SSHEV_WORKER_ENDED is posted.
#pragma once
#include "platform/win32.h"
#include <cstdarg>
#include "terminal/AnsiBuffer.h"

#define WM_SSH_EVENT (WM_USER + 701)

enum SshEventCode
{
    SSHEV_RESOLVING = 100,
    SSHEV_RESOLVED = 110,
    SSHEV_RESOLVE_FAILED = 120,
    SSHEV_CONNECTING = 200,
    SSHEV_CONNECT_FAILED = 210,
    SSHEV_CONNECTED = 220,
    SSHEV_SESSION_REQUESTING = 230,     // lParam: protocol number
    SSHEV_SESSION_STARTED = 231,
    SSHEV_SESSION_DENIED = 232,
    SSHEV_SHELL_READY = 241,
    SSHEV_WORKER_ENDED = 250,           // posted, the last code of a connection
    SSHEV_PROMPT = 300,                 // CPromptRequest*
    SSHEV_TERMINAL_INFO = 310,          // CTerminalRequest*
    SSHEV_GET_HOST_NAME = 320,          // CAnsiBuffer*
    SSHEV_GET_HOST_ADDRESS = 330,       // CAnsiBuffer*
    SSHEV_APPEND_HOST = 340,            // CAnsiBuffer*
    SSHEV_LOCAL_HOST_NAME = 500,        // CAnsiBuffer* holding a dotted address
    SSHEV_MESSAGE_BOX = 800,            // CMessageBoxRequest*
    SSHEV_WARNING_BOX = 810,            // NUL-terminated 8-bit text
    SSHEV_LOG = 910,
    SSHEV_ERROR = 920,
    SSHEV_WARNING = 930,
    SSHEV_SSH1_KEY_PATTERN = 1010,      // wide buffer behind the key folder
    SSHEV_PUBKEY_PATTERN = 1020,
    SSHEV_HOSTKEY_PATTERN = 1030,
    SSHEV_NETWORK_PATH = 2000,          // 100 checking, 200 not available
};

// Received session data, handed over on the SSH worker thread.
typedef void (*SshDataCallback)(const BYTE* data, int length, void* argument);

// Flag of CPromptRequest: hide the typed characters.
const DWORD SSH_PROMPT_MASKED = 1;

// A question for the user. The answer may be a secret: whoever takes it
// wipes it (WipeAnswer); the destructor wipes whatever is left.
class CPromptRequest
{
public:
    CPromptRequest(const char* prompt, DWORD flags);
    ~CPromptRequest();
    void WipeAnswer();

    CAnsiBuffer prompt;
    CAnsiBuffer answer;
    DWORD flags;
};

// Filled by the main window: terminal type, size in cells and pixels.
class CTerminalRequest
{
public:
    CTerminalRequest();

    CAnsiBuffer terminalType;
    int columns;
    int rows;
    int width;
    int height;
};

// A message box the worker asks for; result is the chosen button's id.
class CMessageBoxRequest
{
public:
    CMessageBoxRequest(const char* text, const char* caption, UINT flags);

    CAnsiBuffer text;
    CAnsiBuffer caption;
    UINT flags;
    int result;
};

// Sends one code to the owner window and returns its answer (0 when the
// window is gone or the code was not handled).
LRESULT SendSshEvent(HWND owner, int code, LPARAM argument);
LRESULT SendSshText(HWND owner, int code, const char* text);

// Replaces text by the formatted text, of whatever length; FALSE without
// memory (the text is then empty).
BOOL FormatText(CAnsiBuffer* text, const char* format, ...);
BOOL FormatTextV(CAnsiBuffer* text, const char* format, va_list args);

// Overwrites a text that may hold a secret, then frees it.
void WipeText(CAnsiBuffer* text);

// Hands the text's block to target (whose own text is wiped first) and
// leaves source empty: secrets move without copies.
void MoveText(CAnsiBuffer* target, CAnsiBuffer* source);

// The stored password of a session file, moved into answer for its one
// attempt; an empty one is wiped. FALSE when there is none.
BOOL TakeStoredPassword(CAnsiBuffer* slot, CAnsiBuffer* answer);
