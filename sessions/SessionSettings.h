// The session settings records that session files, defaults files and
// the new-session dialogs fill, and the main window starts sessions from.
#pragma once
#include "platform/win32.h"
#include <cstddef>
#include "connections/ssh/SshPrefs.h"

// The first line of a session file.
enum SessionType
{
    SESSION_TYPE_TELNET = 0,
    SESSION_TYPE_COM = 1,
    SESSION_TYPE_MODEM = 2,
    SESSION_TYPE_SSH = 3,
};

// 0 means not set; session files never hold it.
enum KeyMapKind : BYTE
{
    KEYMAP_VT100 = 1,
    KEYMAP_XTERM = 2,
    KEYMAP_CUSTOM = 3,
};

// Bits 0-1 of the flow byte.
enum FlowKind
{
    FLOW_NONE = 0,
    FLOW_XON_XOFF = 1,
    FLOW_RTS_CTS = 2,
    FLOW_CUSTOM = 3,
};

const BYTE FLOW_KIND_MASK = 0x03;

// Bits 2-7 of the flow byte with FLOW_CUSTOM: the hardware flow mask.
enum
{
    HWFLOW_CTS = 4,
    HWFLOW_RTS_HANDSHAKE = 8,
    HWFLOW_RTS = 16,
    HWFLOW_DSR = 32,
    HWFLOW_DTR_HANDSHAKE = 64,
    HWFLOW_DTR = 128,
};

// Every text is a NUL-terminated 8-bit string (ANSI code page) from
// new[], or NULL for none; the owner of the record frees them.
struct SESSION_COMMON_SETTINGS
{
    BYTE keyMap;            // KeyMapKind
    BOOL sendCrLf;
    BOOL addLf;
    BOOL autoWrap;
    BOOL localEcho;
    BOOL virtualScreen;
    BOOL saveSessionData;
    char* loginPrompt;
    char* userId;
    char* passwordPrompt;
    char* password;
};

// Stored as these 12 bytes in the serial recent-session record.
struct COM_PORT_SETTINGS
{
    DWORD port;             // 1 is COM1
    DWORD baudRate;
    BYTE dataBits;
    BYTE parity;            // 0 None, 1 Odd, 2 Even, 3 Mark, 4 Space
    BYTE stopBits;          // 0 one, 1 one and a half, 2 two
    BYTE flowControl;       // FlowKind and hardware flow mask
};

const int TERMINAL_TYPE_SIZE = 32;

struct COM_SESSION_SETTINGS
{
    SESSION_COMMON_SETTINGS common;
    COM_PORT_SETTINGS portSettings;
};

struct MODEM_SESSION_SETTINGS
{
    SESSION_COMMON_SETTINGS common;
    char* phoneNumber;
    DWORD deviceId;         // TAPI line device ID
};

struct TELNET_SESSION_SETTINGS
{
    SESSION_COMMON_SETTINGS common;
    char* host;             // may carry "user@" in front of the host name
    WORD port;
    char terminalType[TERMINAL_TYPE_SIZE];
};

struct SSH_SESSION_SETTINGS
{
    SESSION_COMMON_SETTINGS common;
    char* host;
    WORD port;
    char terminalType[TERMINAL_TYPE_SIZE];
    BYTE protocolMode;      // SshProtocolMode
    Ssh1Prefs ssh1Prefs;
    Ssh2Prefs ssh2Prefs;
    char* ssh1KeyFile;
    char* ssh2PublicKeyFile;
    char* ssh2HostKeyFile;
};

static_assert(sizeof(BOOL) == 4, "session flags are 32-bit booleans");
static_assert(offsetof(SESSION_COMMON_SETTINGS, sendCrLf) == 4 &&
              offsetof(SESSION_COMMON_SETTINGS, saveSessionData) == 24,
              "common settings layout");
static_assert(sizeof(COM_PORT_SETTINGS) == 12, "COM_PORT_SETTINGS is stored as 12 bytes");
static_assert(offsetof(COM_PORT_SETTINGS, baudRate) == 4 &&
              offsetof(COM_PORT_SETTINGS, dataBits) == 8 &&
              offsetof(COM_PORT_SETTINGS, flowControl) == 11, "COM_PORT_SETTINGS layout");
static_assert(sizeof(((TELNET_SESSION_SETTINGS*)0)->terminalType) == 32, "terminal type field");
static_assert(offsetof(SSH_SESSION_SETTINGS, ssh2Prefs) ==
              offsetof(SSH_SESSION_SETTINGS, ssh1Prefs) + sizeof(Ssh1Prefs),
              "SSH preference records follow each other");

// Free every text of a record and set it to NULL.
void FreeSessionSettings(SESSION_COMMON_SETTINGS* s);
void FreeSessionSettings(COM_SESSION_SETTINGS* s);
void FreeSessionSettings(MODEM_SESSION_SETTINGS* s);
void FreeSessionSettings(TELNET_SESSION_SETTINGS* s);
void FreeSessionSettings(SSH_SESSION_SETTINGS* s);

// What a new-session dialog shows when no file can be read; the record
// holds no texts before.
void SetBuiltInSessionSettings(TELNET_SESSION_SETTINGS* s);
void SetBuiltInSessionSettings(COM_SESSION_SETTINGS* s);
void SetBuiltInSessionSettings(MODEM_SESSION_SETTINGS* s);
void SetBuiltInSessionSettings(SSH_SESSION_SETTINGS* s);
