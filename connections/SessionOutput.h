// The common head of the sessions that feed the terminal straight from a
// port or a tool (serial, Ping and Trace Route) and the one feed they share.
#pragma once
#include "platform/win32.h"

class CTerminal;

struct SESSION_OUTPUT
{
    HWND owner;             // gets WM_SESSION_EVENT; the terminal refreshes into it
    CTerminal* terminal;    // not owned
};

// Every byte through the terminal's current byte handler under its lock,
// then the cursor into view; the window is refreshed after the lock is
// given back. A count of 0 or less still refreshes.
void FeedTerminal(SESSION_OUTPUT* output, const BYTE* bytes, int count);
