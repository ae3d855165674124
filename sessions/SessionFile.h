// Session files and defaults files: 8-bit text, one value per CR LF line.
#pragma once
#include "platform/win32.h"
#include "sessions/SessionSettings.h"

// The readers take each line into a buffer of this size.
const int SESSION_LINE_SIZE = 256;
// The longest value that comes back as one line: a reader's buffer that
// fills up ends the line before its CR LF, which then reads as one more.
const int SESSION_VALUE_MAX = SESSION_LINE_SIZE - 2;

// SESSION_WRITE_VALUE_REFUSED: a value holds CR or LF, does not fit one
// line, or would make the file unreadable; nothing has been written.
enum SessionWriteResult
{
    SESSION_WRITE_FAILED = 0,
    SESSION_WRITE_OK = 1,
    SESSION_WRITE_VALUE_REFUSED = 2,
};

// The stored password's reversible form; new[] results, NULL only when
// the text is NULL or memory runs out.
char* ScrambleLoginString(const char* text);
char* UnscrambleLoginString(const char* text);

// The 12 lines of the common block at the file's position. A key map of 0
// is written as KEYMAP_VT100.
SessionWriteResult WriteSessionCommonSettings(HANDLE file, int keyMap, BOOL sendCrLf,
    BOOL addLf, BOOL autoWrap, BOOL localEcho, BOOL virtualScreen, BOOL saveSessionData,
    const char* loginPrompt, const char* userId, const char* passwordPrompt,
    const char* password);
// Into a record the caller has cleared.
BOOL ReadSessionCommonSettings(HANDLE file, SESSION_COMMON_SETTINGS* s);

// The first line of a session file as a number; FALSE when it is missing.
BOOL ReadSessionFileType(HANDLE file, int* type);

// Read the rest of a file positioned after its type line. Each clears its
// record first; the caller frees the texts, also after a failed read.
BOOL ReadTelnetSessionFile(HANDLE file, TELNET_SESSION_SETTINGS* s);
BOOL ReadComSessionFile(HANDLE file, COM_SESSION_SETTINGS* s);
BOOL ReadModemSessionFile(HANDLE file, MODEM_SESSION_SETTINGS* s);
BOOL ReadSshSessionFile(HANDLE file, SSH_SESSION_SETTINGS* s);

// A whole session file from a record: type line, the kind's lines and the
// common block. An empty terminal type is written as "vt100".
SessionWriteResult WriteSessionFile(HANDLE file, const TELNET_SESSION_SETTINGS* s);
SessionWriteResult WriteSessionFile(HANDLE file, const COM_SESSION_SETTINGS* s);
SessionWriteResult WriteSessionFile(HANDLE file, const MODEM_SESSION_SETTINGS* s);
SessionWriteResult WriteSessionFile(HANDLE file, const SSH_SESSION_SETTINGS* s);

// The kind's defaults file beside the program, in a MAX_PATH buffer.
BOOL GetDefaultsFilePath(SessionType type, WCHAR* path);
BOOL DeleteDefaultsFile(SessionType type);

// Reads a session file of the record's kind (NULL: the kind's defaults
// file) into a record holding no texts. FALSE when it cannot be read; the
// record then holds the built-in settings.
BOOL LoadSessionSettings(const WCHAR* path, TELNET_SESSION_SETTINGS* s);
BOOL LoadSessionSettings(const WCHAR* path, COM_SESSION_SETTINGS* s);
BOOL LoadSessionSettings(const WCHAR* path, MODEM_SESSION_SETTINGS* s);
BOOL LoadSessionSettings(const WCHAR* path, SSH_SESSION_SETTINGS* s);

// Re-creates a session file (NULL: the kind's defaults file). A failed
// write deletes it; a refused value leaves any old file as it was.
SessionWriteResult SaveSessionSettings(const WCHAR* path, const TELNET_SESSION_SETTINGS* s);
SessionWriteResult SaveSessionSettings(const WCHAR* path, const COM_SESSION_SETTINGS* s);
SessionWriteResult SaveSessionSettings(const WCHAR* path, const MODEM_SESSION_SETTINGS* s);
SessionWriteResult SaveSessionSettings(const WCHAR* path, const SSH_SESSION_SETTINGS* s);
