// Automatic login by prompt matching, shared by the Telnet, serial and
// modem sessions: after received data the session's reader looks at the
// terminal's cursor line and answers the login and password prompts.
#pragma once
#include "platform/win32.h"

class CTerminal;

// The main window's four texts (8-bit, new[], NULL when absent) and the lock
// that guards them. The main window keeps the texts and the lock for as
// long as any session holds these places, and takes the lock itself
// whenever it reads, replaces or frees a text while a session exists.
struct AUTOLOGIN_PLACES {
    char** loginPrompt;
    char** userId;
    char** passwordPrompt;
    char** password;
    CRITICAL_SECTION* lock;
};

// Writes an answer to the host the session's own way (Telnet doubles 0xFF;
// the serial and modem ports take the bytes as they are).
typedef void (*AutoLoginWriter)(void* session, const char* text, int length);

class CAutoLogin
{
public:
    // Without places, without a lock, or with all four places NULL, nothing
    // is pending.
    explicit CAutoLogin(const AUTOLOGIN_PLACES* places);

    BOOL IsPending();
    // One step on the reader, after a block has gone through the terminal.
    // An answer sends SE_AUTOLOGIN_ANSWERED to the owner, outside the lock.
    void Step(CTerminal* terminal, HWND owner, AutoLoginWriter write, void* session);
    void FreeTexts();
    // The user-interface thread's cancel: nothing more is answered.
    void Cancel();

private:
    BOOL StepPassword(CTerminal* terminal, AutoLoginWriter write, void* session);
    BOOL Answer(CTerminal* terminal, char** prompt, char** answer, AutoLoginWriter write,
                void* session);
    void Finish();

    AUTOLOGIN_PLACES m_places;
    BOOL m_bDone;
};

// Whether the cursor's screen line, cut at the cursor and trimmed, ends with
// the prompt (ASCII letters in either case). With a NULL prompt: whether
// the line exists and the cursor stands in column 3 or later.
BOOL CursorLineEndsWithPrompt(CTerminal* terminal, const char* prompt, int promptLength);

// Frees the texts that are given and clears their places, under the lock.
void FreeAutoLoginTexts(const AUTOLOGIN_PLACES* places);
