// What the main-window tests against telnetd share: the session file of
// the peer's login script.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"

// A Telnet session file for 127.0.0.1:port that logs in to the login
// script ("vxuser", "p ss"); path as Z:\ sees it.
CString WriteLoginSessionFile(LPCWSTR path, WORD port);
