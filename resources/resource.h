// Resource ids of the program.
#pragma once

#define IDB_FONT_6X10       131     // built-in font 0: 224 glyphs of 6 x 10
#define IDB_LINE_DRAWING    132     // DEC line drawing 96-126: 31 glyphs of 8 x 16
#define IDW_BELL            139     // WAVE: the built-in bell sound
#define IDB_FONT_8X16       202     // built-in font 1: 224 glyphs of 8 x 16

// Message box and user-input prompt.
#define IDD_USER_INPUT              183
#define IDD_MSGBOX                  201
#define IDR_MSGBOX_OK               203
#define IDR_MSGBOX_YESNO            211
#define IDR_MSGBOX_RETRYCANCEL      212
#define IDC_USER_INPUT_PROMPT       1102
#define IDC_USER_INPUT_EDIT         1103
#define IDC_MSGBOX_TEXT             1116

// Command-line and key panel.
#define IDD_EASY_COMMAND            144
#define IDB_KEY_PANEL               155     // 179 x 41
#define IDB_KEY_PANEL_LARGE         156     // 227 x 72
#define IDB_KEY_PANEL_HIRES         197     // 351 x 82
#define IDB_KEY_PANEL_LARGE_HIRES   198     // 457 x 144
#define IDC_EASY_COMMAND_LINE       1018

// Main window.
#define IDD_MAIN                    102
#define IDS_SOCKETS_INIT_FAILED     103
#define IDR_MAINFRAME               128     // the program icon
#define IDR_MAIN_MENU               129     // the idle menu bar
#define IDR_SESSION_TOOLBAR         134     // images 12 x 15
#define IDB_IDLE_LOGO               157
#define IDB_IDLE_LOGO_HIRES         192
#define IDR_SESSION_TOOLBAR_HIRES   194     // images 28 x 30

#define ID_RECENT_SESSION_FIRST     340
#define ID_RECENT_SESSION_LAST      354

#define ID_DISCONNECT               32779
#define ID_KEY_F1                   32780
#define ID_KEY_F2                   32781
#define ID_KEY_F3                   32782
#define ID_KEY_F4                   32783
#define ID_EASYCOMMAND_PANEL        32784
#define ID_KEY_ENTER                32786
#define ID_KEY_ESC                  32787
#define ID_SCROLL_MODE              32788
#define ID_SESSION_MENU             32789
#define ID_SESSION_TELNET           32796
#define ID_SESSION_DIRECT_COM       32797
#define ID_ABOUT                    32812
#define ID_SESSION_MODEM            32822
#define ID_SESSION_ADDRESS_BOOK     32838
#define ID_OPTIONS_CLEAR_HISTORY    32866
#define ID_OPTIONS_CONFIGURE        32867
#define ID_SESSION_SSH              32868
#define ID_TOOLS_PING               32883
#define ID_TOOLS_SSH_KNOWN_HOSTS    32884
#define ID_POPUP_SESSION_INFO       32970
#define ID_POPUP_MACRO              32971
#define ID_POPUP_CAPTURE            32972
#define ID_POPUP_VIRTUAL_SCREEN     32975
#define ID_POPUP_CLEAR_SCREEN       32976
#define ID_POPUP_RESET_TERMINAL     32977
#define ID_POPUP_XMODEM_UPLOAD      32980
#define ID_POPUP_XMODEM_1K_UPLOAD   32981
#define ID_POPUP_XMODEM_DOWNLOAD    32982
#define ID_FULL_SCREEN              32983
#define ID_NO_POWER_SAVE            32984
#define ID_TOOLS_EXIT               32985
// The six check items of the "Options" pop-up, one per AppMiscOptions bit.
#define ID_OPTIONS_FULL_SCREEN      32991
#define ID_OPTIONS_NO_POWER_SAVE    32992
#define ID_OPTIONS_CONN_MANAGER     32993
#define ID_OPTIONS_CONFIRM_EXIT     32994
#define ID_OPTIONS_EXIT_ON_DISCONNECT 32995
#define ID_OPTIONS_MINIMIZE_ON_CLOSE 32996
