// The private message through which workers, the terminal and the panels
// report to the main window, and its event codes.
#pragma once
#include "platform/win32.h"

#define WM_SESSION_EVENT (WM_USER + 5001)

enum SessionEventCode
{
    SE_STATUS = 0,
    SE_TELNET_NAWS_REFUSED = 1,
    SE_MODEM = 3,
    SE_PRINT_TEXT = 280,
    SE_BLINK_TIMER = 500,
    SE_SEND_KEY = 700,
    SE_AUTOLOGIN_ANSWERED = 710,
    SE_SEND_STRING = 800,
    SE_PANEL_CLOSED = 900,
    SE_TOGGLE_CAPTURE = 1000,
    SE_CAPTURE_FAILED = 1001,       // the terminal, posted: a capture write failed, the file is closed
    SE_XMODEM_UPLOAD = 1010,
    SE_XMODEM_DOWNLOAD = 1020,
    SE_COLUMN_MODE = 2000,
    SE_NETWORK_PATH = 3000,
};
