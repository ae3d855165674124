// Resource ids of the program.
#pragma once

// Windows finds a resource by its type together with its number, so a number has to be unique only
// within one type. A dialog template and a menu may share one: 207 is both IDD_NEW_SSH_LANDSCAPE
// and the menu bar IDR_OK_CANCEL. Two bitmaps with one number would clash, so compare a new one
// with the other IDB_ names.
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

// XModem transfer dialog: portrait, landscape and square templates.
#define IDD_TRANSFER_STATUS         159
#define IDR_TRANSFER_MENU           160
#define IDD_TRANSFER_STATUS_WIDE    212
#define IDD_TRANSFER_STATUS_SQUARE  213
// A control id is looked up among the children of one dialog, so other dialogs reuse the numbers:
// 1004 is IDC_NS_PORT as well. The number alone does not tell which dialog a control belongs to.
#define IDC_TRANSFER_FILE           1004
#define IDC_TRANSFER_TIME           1048
#define IDC_TRANSFER_COUNT          1050
#define IDC_TRANSFER_TIME_LABEL     1136
#define IDC_TRANSFER_COUNT_LABEL    1137
// 32805 is also ID_DLG_CANCEL, ID_MENU_CANCEL and ID_DIALOG_CANCEL. The four names stand for one
// command number, so a change to one has to be made to all four if they are to stay equal.
#define ID_TRANSFER_CANCEL          32805
// Dialogs ending with the menu bar's "Save" or "Cancel".
#define IDR_SAVE_CANCEL             146
#define ID_DLG_CANCEL               32805
#define ID_DLG_SAVE                 32811

// Options dialog, its key-map editor and the colour picker.
#define IDD_OPTIONS                 142     // portrait
#define IDD_PICK_COLOR              148
// At 8 bits per pixel a row takes 84 bytes, already a multiple of the 4 bytes that bitmap rows are
// padded to. The rows therefore lie end to end, 84 * 84 = 7056 bytes; a picture of another width
// could bring padding in.
#define IDB_COLOR_PALETTE           151     // 84 x 84, 8 bits per pixel
#define IDD_OPTIONS_LANDSCAPE       205
#define IDC_OPT_BUFFER_SPIN         1003
#define IDC_OPT_SMARTCLICK          1007
#define IDC_OPT_ALWAYS_ENTER        1008
#define IDC_OPT_NEVER_ENTER         1009
#define IDC_OPT_BUFFER              1014
#define IDC_OPT_KEY_TEXT            1024
#define IDC_OPT_FONT                1032
#define IDC_OPT_CHARSET             1033
#define IDC_OPT_TEXT_COLOR          1034
#define IDC_OPT_BACK_COLOR          1035
#define IDC_OPT_POINT_SIZE          1036
#define IDC_OPT_POINT_SPIN          1037
#define IDC_OPT_KEYMAP_TYPE         1038
#define IDC_OPT_KEY                 1039
#define IDC_OPT_HWBUTTON            1051
#define IDC_OPT_MACRO_CONFIG        1052
#define IDC_OPT_LARGE_PANEL         1070
#define IDC_OPT_BEEP                1090
#define IDC_OPT_PREVIEW             1114
#define IDC_OPT_BUFFER_LABEL        1121
#define IDC_OPT_HWBUTTON_LABEL      1122
#define IDC_OPT_BEEP_LABEL          1123
// Macro editor: portrait, landscape and square templates.
#define IDD_MACRO_CONFIG            163
#define IDD_MACRO_CONFIG_LANDSCAPE  210
#define IDD_MACRO_CONFIG_SQUARE     211
// One list of control ids stands for the three macro templates, so a lookup by id does not depend
// on the template loaded. A control that code uses is needed in each of them, or GetDlgItem gives
// NULL for the one without it.
#define IDC_MACRO_LIST              1053
#define IDC_MACRO_NEW               1054
#define IDC_MACRO_EDIT              1055
#define IDC_MACRO_SEPARATOR         1056
#define IDC_MACRO_DELETE            1057
#define IDC_MACRO_MOVE_UP           1058
#define IDC_MACRO_MOVE_DOWN         1059
#define IDC_MACRO_SUBMENU_START     1063
#define IDC_MACRO_SUBMENU_END       1064
#define IDC_MACRO_KEY_INFO          1135
// Command-line and key panel.
#define IDD_EASY_COMMAND            144
#define IDB_KEY_PANEL               155     // 179 x 41
#define IDB_KEY_PANEL_LARGE         156     // 227 x 72
// The high-resolution pictures are not exact doubles. The height goes from 41 to 82, but the width
// from 179 to 351, where doubling would give 358; the large pair goes from 227 to 457, not 454.
// Horizontal positions inside a picture cannot be had by multiplying by two.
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
// Twice 12 x 15 would be 24 x 30, but these images are 28 wide. The image size has to change
// together with the toolbar resource, or the strip is cut at the wrong columns.
#define IDR_SESSION_TOOLBAR_HIRES   194     // images 28 x 30

// Both ends belong to the range, which gives 354 - 340 + 1 = 15 commands; an id less
// ID_RECENT_SESSION_FIRST runs from 0 to 14.
#define ID_RECENT_SESSION_FIRST     340
#define ID_RECENT_SESSION_LAST      354

// A menu command travels in the low word of WM_COMMAND's wParam, so its id must not exceed 65535.
// The ids from here on are above 32767, and a signed 16-bit variable would turn them negative:
// 32779 would read as -32757.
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
// This and ID_NO_POWER_SAVE are other numbers than ID_OPTIONS_FULL_SCREEN and
// ID_OPTIONS_NO_POWER_SAVE. A handler or check mark set for one pair does not reach the other.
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

// Session dialogs: the new-session dialogs and the automatic-login dialog.
#define IDR_NEWSESSION_CONNECT      130     // menu bar in connect mode
#define IDD_NEW_TELNET              141
#define IDD_NEW_COM                 143
#define IDD_NEW_MODEM               164
#define IDD_AUTO_LOGIN              177
#define IDD_NEW_SSH                 181
#define IDD_NEW_TELNET_LANDSCAPE    206
#define IDD_NEW_SSH_LANDSCAPE       207
#define IDD_NEW_COM_LANDSCAPE       208
#define IDD_NEW_MODEM_LANDSCAPE     209
#define IDR_NEWSESSION_SAVE         210     // menu bar in address-book mode
#define IDR_OK_CANCEL               207     // menu bar "OK" / "Cancel"

#define ID_NEWSESSION_CONNECT       32777
#define ID_MENU_CANCEL              32805
#define ID_NEWSESSION_SAVE          32818
#define ID_NEWSESSION_SAVE_DEFAULTS 32870
#define ID_NEWSESSION_RESET_DEFAULTS 32871

#define IDC_NS_PORT_SPIN            1003
#define IDC_NS_PORT                 1004
#define IDC_NS_VIRTUAL_SCREEN       1007
#define IDC_NS_SEND_CRLF            1008
#define IDC_NS_ADD_LF               1009
#define IDC_NS_AUTO_WRAP            1010
#define IDC_NS_LOCAL_ECHO           1011
#define IDC_NS_ANSWERBACK           1012
#define IDC_NS_ADDRESS              1014
#define IDC_NS_TERMINAL_TYPE        1017
#define IDC_NS_BAUD_RATE            1023
#define IDC_NS_COM_SPIN             1020
#define IDC_NS_PARITY               1019
#define IDC_NS_DATA_BITS            1025
#define IDC_NS_STOP_BITS            1030
#define IDC_NS_FLOW                 1031
#define IDC_NS_KEY_MAP              1038
#define IDC_NS_SAVE_SESSION_DATA    1045
#define IDC_NS_AUTO_LOGIN           1083
#define IDC_AL_LOGIN_PROMPT         1085
#define IDC_AL_USER_ID              1086
#define IDC_AL_PASSWORD_PROMPT      1087
#define IDC_AL_PASSWORD             1088
#define IDC_NS_AUTO_LOGIN_CONFIG    1089
#define IDC_NS_SSH_CONFIG           1090
#define IDC_NS_FLOW_CONFIG          1093
#define IDC_AL_NOTE                 1112
#define IDC_NS_ADDRESS_LABEL        1124
#define IDC_NS_PORT_LABEL           1125
#define IDC_NS_COM_LABEL            1126
#define IDC_NS_BAUD_LABEL           1127
#define IDC_NS_PARITY_LABEL         1128
#define IDC_NS_FLOW_LABEL           1129
#define IDC_NS_DATA_BITS_LABEL      1130
#define IDC_NS_STOP_BITS_LABEL      1131
#define IDC_NS_MODEM                1060
#define IDC_NS_PHONE                1061
#define IDC_NS_MODEM_CONFIG         1062
#define IDC_NS_PHONE_LABEL          1132
#define IDC_NS_MODEM_LABEL          1133

// Address book: the tree of session files and its menu bar.
#define IDD_ADDRBOOK                174
// The tree uses an item's image number as its kind, so the order of the six pictures is fixed, and
// the high-resolution strip needs the same order. Pixels of RGB(255, 0, 255) come out transparent.
#define IDB_ADDRBOOK_IMAGES         175     // six 18 x 18 pictures
#define IDR_ADDRBOOK_MENU           176
#define IDB_ADDRBOOK_IMAGES_HIRES   199     // six 36 x 36 pictures
#define IDC_ADDRBOOK_TREE           1081
#define ID_ADDRBOOK_CLONE           32839
#define ID_ADDRBOOK_REFRESH         32840
// The four New commands do not follow the order of the tree's image numbers, and SSH stands apart
// at 32872. The address book therefore maps an image to its command with a table, not by adding an
// offset.
#define ID_ADDRBOOK_NEW_MODEM       32842
#define ID_ADDRBOOK_NEW_COM         32843
#define ID_ADDRBOOK_NEW_TELNET      32844
// Also the value the address-book dialog ends with when a session is to be opened. It differs from
// IDOK and IDCANCEL, so a caller can tell the three apart.
#define ID_ADDRBOOK_CONNECT         32848
#define ID_ADDRBOOK_EDIT            32852
#define ID_ADDRBOOK_RENAME          32856
#define ID_ADDRBOOK_DELETE          32860
#define ID_ADDRBOOK_NEW_SSH         32872

// Tool dialogs: the about box, hardware flow control, SSH preferences.
#define IDD_ABOUT                   145
#define IDD_HW_FLOW                 180
#define IDD_SSH_OPTIONS             184
#define IDD_SSH_OPTIONS_USERAUTH    186
#define IDB_SSH_CHECKS              187     // two 16 x 16 pictures
#define IDD_SSH_OPTIONS_CONFIG      188
#define IDB_SSH_CHECKS_HIRES        200     // two 32 x 32 pictures
#define IDD_SSH_OPTIONS_LANDSCAPE   214

#define IDC_HW_DTR                  1094
#define IDC_HW_DTR_HANDSHAKE        1095
#define IDC_HW_DSR                  1096
#define IDC_HW_RTS_HANDSHAKE        1097
#define IDC_HW_RTS                  1098
#define IDC_HW_CTS                  1099
#define IDC_SO_PROTOCOL             1008
#define IDC_SO_SSH2_KIND            1009
#define IDC_SO_SSH2_CONFIG          1010
#define IDC_SO_SSH2_SUMMARY         1011
#define IDC_SO_SSH1_KIND            1015
#define IDC_SO_SSH1_CONFIG          1016
#define IDC_SO_SSH1_SUMMARY         1017
#define IDC_SC_ENABLE               1105
#define IDC_SC_RESET                1106
#define IDC_SC_MOVE_UP              1107
#define IDC_SC_MOVE_DOWN            1108
#define IDC_SC_PUBLICKEY_FILE       1109
#define IDC_SC_HOSTBASED_FILE       1110
#define IDC_SC_LIST                 1111
#define IDC_ABOUT_INFO              1113
#define IDC_ABOUT_VERSION           1119
#define IDC_SO_SSH2_GROUP           1140
#define IDC_SO_SSH1_GROUP           1141
#define IDC_SC_KEY_GROUP            1142
// Ping / Trace Route and the known-hosts manager.
#define IDD_PING                    167
#define IDR_PING_MENU               168
#define IDD_SSH_KNOWN_HOSTS         204
#define IDR_KNOWN_HOSTS_MENU        205
// This and IDC_TRACE_ROUTE_MODE, 1074, are not neighbours: IDC_PING_HOST, 1073, lies between them.
// A call that takes a first and a last id over the two modes would touch the host control as well.
#define IDC_PING_MODE               1071
#define IDC_PING_HOST               1073
#define IDC_TRACE_ROUTE_MODE        1074
#define IDC_PING_PACKET_SIZE        1075
#define IDC_PING_AUDIO              1076
#define IDC_PING_SIZE_LABEL         1077
#define IDC_PING_TIMEOUT            1091
#define IDC_PING_TIMEOUT_SPIN       1092
#define IDC_KNOWN_HOSTS_LIST        1120
#define ID_DIALOG_CANCEL            32805
#define ID_DIALOG_START             32834
#define ID_KNOWN_HOSTS_DELETE       32885
