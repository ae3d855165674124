// What the main-window tests against telnetd share: the session file of
// the peer's login script, and the terminal's lines as text.
#pragma once
#include "platform/win32.h"
#include <string>
#include "platform/mfc/ClassLib.h"

class CTerminal;

// A Telnet session file for 127.0.0.1:port that logs in to the login
// script ("vxuser", "p ss"); path as Z:\ sees it.
CString WriteLoginSessionFile(LPCWSTR path, WORD port);

// Every line without trailing blanks, one a line.
std::string ScreenText(CTerminal* t);
