// The display and behaviour settings kept in the registry, and the
// session part of the options record. The main window owns the record and
// calls these on it.
#pragma once
#include "platform/win32.h"
#include "terminal/TermLine.h"
#include "sessions/SessionSettings.h"

// Under HKEY_CURRENT_USER.
extern const WCHAR VEXARO_REGISTRY_KEY[];

// Bits of "Options"; bit 0 is not used.
enum
{
    OPT_SMARTCLICK = 2,
    OPT_ALWAYS_ADD_ENTER = 4,
    OPT_NEVER_ADD_ENTER = 8,
    OPT_SCROLL_HINT_SHOWN = 16,
    OPT_LARGE_KEY_PANEL = 32,
};

// The packed session flags of the recent-session records.
enum
{
    SESSFLAG_SEND_CRLF = 1,
    SESSFLAG_ADD_LF = 2,
    SESSFLAG_AUTO_WRAP = 4,
    SESSFLAG_LOCAL_ECHO = 8,
    SESSFLAG_VIRTUAL_SCREEN = 16,
};

const UINT MAX_SCROLL_BACK_LINES = 1000;

UINT CodePageFromCharset(BYTE charset);
BOOL IsDoubleByteCharset(BYTE charset);

// Fills the whole record (session part zero) from the registry; a value
// of the wrong type or size takes its default.
void LoadOptions(TERMINAL_OPTIONS* options, BOOL* scrollHintShown, DWORD* appMiscOptions);
// Writes the display and behaviour part; failures are ignored.
void SaveOptions(const TERMINAL_OPTIONS* options);
// Sets OPT_SCROLL_HINT_SHOWN in the stored "Options", when they can be read.
void MarkScrollHintShown();

BYTE PackSessionFlags(const TERMINAL_OPTIONS* options);
void ApplyPackedSessionFlags(TERMINAL_OPTIONS* options, BYTE flags);

// Copies the five session flags into the options and moves the four login
// texts of s into the slots (freeing what they held); TRUE when any slot
// now holds a text.
BOOL ApplySessionSettings(TERMINAL_OPTIONS* options, SESSION_COMMON_SETTINGS* s,
                          char** loginPrompt, char** userId, char** passwordPrompt,
                          char** password);
