#include "platform/win32.h"
#include <cstdio>
#include <cstring>
#include "sessions/SessionFile.h"
#include "app/FileRoutines.h"
#include "terminal/AnsiBuffer.h"

// ---- Password scrambling ------------------------------------------------

// Any 16 distinct printable characters: no blank, CR or LF can appear in a
// scrambled line, whatever the password holds.
static const char kScrambleDigits[] = "kT4rZ8mQx2Wb7NfH";
static const int kScrambleDigitCount = 16;

// Writes two table characters per byte, high half first. 'A' is 0x41, so it becomes entry 4 and
// entry 1 of the table, "ZT".
char* ScrambleLoginString(const char* text)
{
    if (!text)
        return NULL;
    size_t len = strlen(text);
    char* out = new char[len * 2 + 1];
    if (!out)
        return NULL;
    for (size_t i = 0; i < len; i++) {
        // The cast keeps characters above 127 from giving a negative table index where char is
        // signed.
        BYTE b = (BYTE)text[i];
        out[2 * i] = kScrambleDigits[b >> 4];
        out[2 * i + 1] = kScrambleDigits[b & 15];
    }
    out[len * 2] = 0;
    return out;
}

// A character from outside the table counts 0 rather than failing the file.
static BYTE UnscrambleNibble(char c)
{
    // The count of 16 leaves the string's closing NUL out of the search.
    const void* at = memchr(kScrambleDigits, c, kScrambleDigitCount);
    return at ? (BYTE)((const char*)at - kScrambleDigits) : 0;
}

// Reverses ScrambleLoginString pair by pair: "ZT" gives 4 * 16 + 1 = 65, 'A'. With an odd length
// the halving drops the last character, so the loop never reads half a pair.
char* UnscrambleLoginString(const char* text)
{
    if (!text)
        return NULL;
    size_t len = strlen(text) / 2;
    char* out = new char[len + 1];
    if (!out)
        return NULL;
    for (size_t i = 0; i < len; i++)
        out[i] = (char)(UnscrambleNibble(text[2 * i]) * 16 + UnscrambleNibble(text[2 * i + 1]));
    out[len] = 0;
    return out;
}

// ---- Writing --------------------------------------------------------------

const int SESSION_FILE_MAX_LINES = 29;
const char kDefaultTerminalType[] = "vt100";

// A file's lines are gathered and checked whole before the first byte goes
// out, so a refused value never leaves half a file behind.
struct SessionLines
{
    // 29 lines is the SSH record, the longest: type 1, host block 3, mode 1, SSH1 lists 2,
    // compression level 1, SSH2 lists 6, key files 3, common block 12. A line takes at most 254 +
    // 2 bytes, so 29 full ones fit. A new line in the SSH record needs a larger
    // SESSION_FILE_MAX_LINES.
    char bytes[SESSION_FILE_MAX_LINES * (SESSION_LINE_SIZE + 1)];
    int length;
    SessionWriteResult result;
};

static void InitLines(SessionLines* lines)
{
    lines->length = 0;
    lines->result = SESSION_WRITE_OK;
}

// Keeps the first problem only, so a later one cannot hide the cause that is reported to the
// caller.
static void SetLinesResult(SessionLines* lines, SessionWriteResult result)
{
    if (lines->result == SESSION_WRITE_OK)
        lines->result = result;
}

// A value with CR or LF, or longer than a line, would shift every line
// after it when the file is read back.
static void AddLine(SessionLines* lines, const char* value)
{
    // NULL is written as an empty line, not left out, because the reader finds values by position.
    size_t len = value ? strlen(value) : 0;
    if (len > (size_t)SESSION_VALUE_MAX || (value && strpbrk(value, "\r\n")) ||
        lines->length + len + 2 > sizeof lines->bytes)
        SetLinesResult(lines, SESSION_WRITE_VALUE_REFUSED);
    // After any problem nothing more is appended. Callers can therefore go on adding lines without
    // testing each one, and WriteLines reports the result at the end.
    if (lines->result != SESSION_WRITE_OK)
        return;
    if (len)
        memcpy(lines->bytes + lines->length, value, len);
    memcpy(lines->bytes + lines->length + len, "\r\n", 2);
    lines->length += (int)len + 2;
}

static void AddNumber(SessionLines* lines, int value)
{
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    AddLine(lines, text);
}

// The readers refuse a file whose port, baud rate or data bits read as 0.
static void AddRequiredNumber(SessionLines* lines, int value)
{
    if (value == 0)
        SetLinesResult(lines, SESSION_WRITE_VALUE_REFUSED);
    AddNumber(lines, value);
}

static void AddFlag(SessionLines* lines, BOOL flag)
{
    AddLine(lines, flag ? "1" : "0");
}

// The longest password is 127 characters, which scramble to exactly the 254 that fit one line.
// NULL passes through as NULL and becomes an empty line.
static void AddPassword(SessionLines* lines, const char* password)
{
    // Scrambling doubles the length; refuse before allocating for it.
    if (password && strlen(password) > (size_t)SESSION_VALUE_MAX / 2) {
        SetLinesResult(lines, SESSION_WRITE_VALUE_REFUSED);
        return;
    }
    char* scrambled = ScrambleLoginString(password);
    // Without this test a password that could not be scrambled would be saved as an empty line, as
    // if there were none.
    if (password && !scrambled)
        SetLinesResult(lines, SESSION_WRITE_FAILED);
    AddLine(lines, scrambled);
    delete[] scrambled;
}

static void AddCommonLines(SessionLines* lines, int keyMap, BOOL sendCrLf, BOOL addLf,
    BOOL autoWrap, BOOL localEcho, BOOL virtualScreen, BOOL saveSessionData,
    const char* loginPrompt, const char* userId, const char* passwordPrompt,
    const char* password)
{
    // The reader also cuts the key map to a byte and refuses 0, so the cut comes before the test:
    // 256 becomes 0 here and is written as KEYMAP_VT100.
    BYTE map = (BYTE)keyMap;
    AddNumber(lines, map ? map : KEYMAP_VT100);
    AddFlag(lines, sendCrLf);
    AddFlag(lines, addLf);
    AddFlag(lines, autoWrap);
    AddFlag(lines, localEcho);
    AddFlag(lines, virtualScreen);
    AddFlag(lines, saveSessionData);
    // A fixed line that ReadSessionCommonSettings reads and ignores. Leaving it out would shift
    // the login texts by one line.
    AddLine(lines, "0");
    AddLine(lines, loginPrompt);
    AddLine(lines, userId);
    AddLine(lines, passwordPrompt);
    AddPassword(lines, password);
}

static void AddCommonRecord(SessionLines* lines, const SESSION_COMMON_SETTINGS* c)
{
    AddCommonLines(lines, c->keyMap, c->sendCrLf, c->addLf, c->autoWrap, c->localEcho,
                   c->virtualScreen, c->saveSessionData, c->loginPrompt, c->userId,
                   c->passwordPrompt, c->password);
}

static void AddHostLines(SessionLines* lines, const char* host, WORD port,
                         const char* terminalType)
{
    AddLine(lines, host);
    AddRequiredNumber(lines, port);
    // A field filled to its end is written whole; the reader keeps 31.
    char text[TERMINAL_TYPE_SIZE + 1];
    size_t len = strnlen(terminalType, TERMINAL_TYPE_SIZE);
    memcpy(text, terminalType, len);
    text[len] = 0;
    AddLine(lines, len ? text : kDefaultTerminalType);
}

static SessionWriteResult WriteLines(HANDLE file, const SessionLines* lines)
{
    // A refused record returns here before the file is touched.
    if (lines->result != SESSION_WRITE_OK)
        return lines->result;
    DWORD written = 0;
    // A write that succeeds but stores fewer bytes than asked counts as a failure too.
    if (!WriteFile(file, lines->bytes, lines->length, &written, NULL) ||
        written != (DWORD)lines->length)
        return SESSION_WRITE_FAILED;
    return SESSION_WRITE_OK;
}

SessionWriteResult WriteSessionCommonSettings(HANDLE file, int keyMap, BOOL sendCrLf,
    BOOL addLf, BOOL autoWrap, BOOL localEcho, BOOL virtualScreen, BOOL saveSessionData,
    const char* loginPrompt, const char* userId, const char* passwordPrompt,
    const char* password)
{
    SessionLines lines;
    InitLines(&lines);
    AddCommonLines(&lines, keyMap, sendCrLf, addLf, autoWrap, localEcho, virtualScreen,
                   saveSessionData, loginPrompt, userId, passwordPrompt, password);
    return WriteLines(file, &lines);
}

// ---- The SSH method-name lines ----------------------------------------------

struct MethodListForm
{
    // The hooks that let one loop handle both SSH protocol versions. place gives the byte offset
    // of a kind's slots inside the preferences record and their number; toText and fromText
    // convert those slots to and from one line.
    BOOL (*place)(int kind, int* first, int* slots);
    BOOL (*toText)(CAnsiBuffer* text, int kind, const BYTE* slots, int n);
    void (*fromText)(BYTE* slots, int n, int kind, char* text);
};

static const MethodListForm kSsh1Form = {
    Ssh1PrefsListPlace, Ssh1MethodListToText, Ssh1MethodListFromText};
static const MethodListForm kSsh2Form = {
    Ssh2PrefsListPlace, Ssh2MethodListToText, Ssh2MethodListFromText};

// The order of the lists in the file, not in the records.
static const int kSsh1FileOrder[] = {SSH1_METHOD_AUTH, SSH1_METHOD_CIPHER};
static const int kSsh2FileOrder[] = {SSH2_METHOD_AUTH, SSH2_METHOD_CIPHER, SSH2_METHOD_MAC,
                                     SSH2_METHOD_KEX, SSH2_METHOD_HOSTKEY, SSH2_METHOD_COMP};
// Writer and reader both take order and count from these arrays. Reordering an array changes the
// file format, and existing files would then be read into the wrong lists.
static const int kSsh1ListCount = sizeof kSsh1FileOrder / sizeof kSsh1FileOrder[0];
static const int kSsh2ListCount = sizeof kSsh2FileOrder / sizeof kSsh2FileOrder[0];

static void AddMethodLines(SessionLines* lines, const MethodListForm* form,
                           const void* prefs, const int* kinds, int count)
{
    // One line per method kind. When toText fails, the result is set before AddLine runs, so no
    // partial list is appended.
    for (int i = 0; i < count; i++) {
        int first, n;
        form->place(kinds[i], &first, &n);
        CAnsiBuffer text = {};
        if (!form->toText(&text, kinds[i], (const BYTE*)prefs + first, n))
            SetLinesResult(lines, SESSION_WRITE_FAILED);
        AddLine(lines, text.text);
    }
}

// ---- The records' lines -----------------------------------------------------

static void ComposeLines(SessionLines* lines, const TELNET_SESSION_SETTINGS* s)
{
    // The type line comes first because LoadRecord reads it on its own and compares it before the
    // kind's reader starts.
    AddNumber(lines, SESSION_TYPE_TELNET);
    AddHostLines(lines, s->host, s->port, s->terminalType);
    AddCommonRecord(lines, &s->common);
}

static void ComposeLines(SessionLines* lines, const COM_SESSION_SETTINGS* s)
{
    const COM_PORT_SETTINGS* p = &s->portSettings;
    AddNumber(lines, SESSION_TYPE_COM);
    // These six numbers come back by index in ReadComSessionFile, values[0] to values[5], so the
    // order here must match the use there.
    AddRequiredNumber(lines, (int)p->port);
    AddRequiredNumber(lines, (int)p->baudRate);
    AddRequiredNumber(lines, p->dataBits);
    AddNumber(lines, p->parity);
    AddNumber(lines, p->stopBits);
    AddNumber(lines, p->flowControl);
    AddCommonRecord(lines, &s->common);
}

static void ComposeLines(SessionLines* lines, const MODEM_SESSION_SETTINGS* s)
{
    AddNumber(lines, SESSION_TYPE_MODEM);
    AddLine(lines, s->phoneNumber);
    AddNumber(lines, (int)s->deviceId);
    AddCommonRecord(lines, &s->common);
}

static void ComposeLines(SessionLines* lines, const SSH_SESSION_SETTINGS* s)
{
    AddNumber(lines, SESSION_TYPE_SSH);
    AddHostLines(lines, s->host, s->port, s->terminalType);
    AddNumber(lines, s->protocolMode);
    // The SSH1 compression level lies between the two groups of lists in the file, although it
    // belongs to the SSH1 preferences. ReadSshSessionFile reads it at the same place.
    AddMethodLines(lines, &kSsh1Form, &s->ssh1Prefs, kSsh1FileOrder, kSsh1ListCount);
    AddNumber(lines, s->ssh1Prefs.compressionLevel);
    AddMethodLines(lines, &kSsh2Form, &s->ssh2Prefs, kSsh2FileOrder, kSsh2ListCount);
    AddLine(lines, s->ssh1KeyFile);
    AddLine(lines, s->ssh2PublicKeyFile);
    AddLine(lines, s->ssh2HostKeyFile);
    AddCommonRecord(lines, &s->common);
}

// The record's type picks the ComposeLines overload. Text goes out at the file's current position,
// and the handle stays open for the caller.
template <class Record>
static SessionWriteResult WriteRecord(HANDLE file, const Record* s)
{
    SessionLines lines;
    InitLines(&lines);
    ComposeLines(&lines, s);
    return WriteLines(file, &lines);
}

SessionWriteResult WriteSessionFile(HANDLE file, const TELNET_SESSION_SETTINGS* s)
{
    return WriteRecord(file, s);
}

SessionWriteResult WriteSessionFile(HANDLE file, const COM_SESSION_SETTINGS* s)
{
    return WriteRecord(file, s);
}

SessionWriteResult WriteSessionFile(HANDLE file, const MODEM_SESSION_SETTINGS* s)
{
    return WriteRecord(file, s);
}

SessionWriteResult WriteSessionFile(HANDLE file, const SSH_SESSION_SETTINGS* s)
{
    return WriteRecord(file, s);
}

// ---- Reading ----------------------------------------------------------------

static BOOL ReadLine(HANDLE file, char* line)
{
    return ReadFileLine(file, line, SESSION_LINE_SIZE);
}

// Cut to its field's width by the caller.
static BOOL ReadNumber(HANDLE file, int* value)
{
    // FALSE means only that no line could be read. The fallback for the text is 0, and callers
    // that need a real value test for 0 themselves.
    char line[SESSION_LINE_SIZE];
    if (!ReadLine(file, line))
        return FALSE;
    *value = ParseIntDefault(line, 0);
    return TRUE;
}

// Allocates with new[], as UnscrambleLoginString does, because TakeLine releases whichever text it
// replaces with delete[].
static char* CopyText(const char* text)
{
    size_t size = strlen(text) + 1;
    char* copy = new char[size];
    if (copy)
        memcpy(copy, text, size);
    return copy;
}

// An empty line leaves the field as it is; a text that cannot be stored
// fails the read rather than vanish.
static BOOL TakeLine(char** field, const char* line, char* (*make)(const char*))
{
    if (!line[0])
        return TRUE;
    // The new text is made before the old one is released, so a failure leaves the field as it
    // was. The field must hold NULL or a new[] text beforehand, which is why records are cleared
    // before reading.
    char* text = make(line);
    if (!text)
        return FALSE;
    delete[] *field;
    *field = text;
    return TRUE;
}

static BOOL ReadText(HANDLE file, char** field)
{
    char line[SESSION_LINE_SIZE];
    return ReadLine(file, line) && TakeLine(field, line, CopyText);
}

BOOL ReadSessionCommonSettings(HANDLE file, SESSION_COMMON_SETTINGS* s)
{
    int keyMap;
    // The test is on the low byte, the part that gets stored, so a key map of 256 is refused just
    // like 0.
    if (!ReadNumber(file, &keyMap) || (BYTE)keyMap == 0)
        return FALSE;
    s->keyMap = (BYTE)keyMap;
    // The flags in file order, the same order in which AddCommonLines writes them.
    BOOL* const flags[] = {&s->sendCrLf, &s->addLf, &s->autoWrap, &s->localEcho,
                           &s->virtualScreen, &s->saveSessionData};
    char line[SESSION_LINE_SIZE];
    // Only the first character counts: "1" and "10" both set the flag, while an empty line or
    // "true" clears it. A missing line fails the read.
    for (BOOL* flag : flags) {
        if (!ReadLine(file, line))
            return FALSE;
        *flag = line[0] == '1';
    }
    // Consumes the fixed line before the login texts. Its content is ignored, but it has to be
    // there.
    if (!ReadLine(file, line))
        return FALSE;
    // The login texts may be missing altogether.
    char** const texts[] = {&s->loginPrompt, &s->userId, &s->passwordPrompt};
    // A file that ends here is still good, and the remaining texts keep their NULL. Only a text
    // that could not be stored fails the read.
    for (char** text : texts) {
        if (!ReadLine(file, line))
            return TRUE;
        if (!TakeLine(text, line, CopyText))
            return FALSE;
    }
    if (!ReadLine(file, line))
        return TRUE;
    // The password line is the one text that is decoded instead of copied. An empty line leaves
    // the password NULL.
    return TakeLine(&s->password, line, UnscrambleLoginString);
}

BOOL ReadSessionFileType(HANDLE file, int* type)
{
    return ReadNumber(file, type);
}

static BOOL ReadHostLines(HANDLE file, char** host, WORD* port, char* terminalType)
{
    int value;
    char line[SESSION_LINE_SIZE];
    // The port is cut to 16 bits before the zero test: 65536 becomes 0 and is refused, 65559
    // becomes 23. The host may already be stored when a later line fails; the caller frees it.
    if (!ReadText(file, host) || !ReadNumber(file, &value) || (WORD)value == 0 ||
        !ReadLine(file, line))
        return FALSE;
    *port = (WORD)value;
    // Clearing the whole field and copying at most TERMINAL_TYPE_SIZE - 1 characters keeps a
    // closing NUL. A longer name is cut short, not refused.
    memset(terminalType, 0, TERMINAL_TYPE_SIZE);
    memcpy(terminalType, line, strnlen(line, TERMINAL_TYPE_SIZE - 1));
    return TRUE;
}

static BOOL ReadMethodLines(HANDLE file, const MethodListForm* form, void* prefs,
                            const int* kinds, int count)
{
    char line[SESSION_LINE_SIZE];
    for (int i = 0; i < count; i++) {
        int first, n;
        if (!ReadLine(file, line))
            return FALSE;
        // place finds the slots that AddMethodLines wrote from. fromText returns nothing, so only
        // a missing line fails the read here, not the content of a line.
        form->place(kinds[i], &first, &n);
        form->fromText((BYTE*)prefs + first, n, kinds[i], line);
    }
    return TRUE;
}

BOOL ReadTelnetSessionFile(HANDLE file, TELNET_SESSION_SETTINGS* s)
{
    // Clears the pointers without freeing them, so the record must not hold texts on entry.
    memset(s, 0, sizeof *s);
    return ReadHostLines(file, &s->host, &s->port, s->terminalType) &&
           ReadSessionCommonSettings(file, &s->common);
}

BOOL ReadComSessionFile(HANDLE file, COM_SESSION_SETTINGS* s)
{
    memset(s, 0, sizeof *s);
    int values[6];
    // All six lines must be present, though only the first three are tested for 0 below.
    for (int& value : values) {
        if (!ReadNumber(file, &value))
            return FALSE;
    }
    COM_PORT_SETTINGS* p = &s->portSettings;
    p->port = (DWORD)values[0];
    p->baudRate = (DWORD)values[1];
    p->dataBits = (BYTE)values[2];
    p->parity = (BYTE)values[3];
    p->stopBits = (BYTE)values[4];
    p->flowControl = (BYTE)values[5];
    // Tests the stored fields, not the numbers read, so data bits of 256, cut to 0 in a BYTE, are
    // refused too.
    if (p->port == 0 || p->baudRate == 0 || p->dataBits == 0)
        return FALSE;
    return ReadSessionCommonSettings(file, &s->common);
}

BOOL ReadModemSessionFile(HANDLE file, MODEM_SESSION_SETTINGS* s)
{
    memset(s, 0, sizeof *s);
    int deviceId;
    // An empty phone number line leaves the field NULL, not an empty string.
    if (!ReadText(file, &s->phoneNumber) || !ReadNumber(file, &deviceId))
        return FALSE;
    s->deviceId = (DWORD)deviceId;
    return ReadSessionCommonSettings(file, &s->common);
}

BOOL ReadSshSessionFile(HANDLE file, SSH_SESSION_SETTINGS* s)
{
    memset(s, 0, sizeof *s);
    int mode, level;
    // The chain follows the SSH ComposeLines line by line and stops at the first failure. Texts
    // read up to then stay in the record for the caller to free.
    if (!ReadHostLines(file, &s->host, &s->port, s->terminalType) || !ReadNumber(file, &mode) ||
        !ReadMethodLines(file, &kSsh1Form, &s->ssh1Prefs, kSsh1FileOrder, kSsh1ListCount) ||
        !ReadNumber(file, &level) ||
        !ReadMethodLines(file, &kSsh2Form, &s->ssh2Prefs, kSsh2FileOrder, kSsh2ListCount) ||
        !ReadText(file, &s->ssh1KeyFile) || !ReadText(file, &s->ssh2PublicKeyFile) ||
        !ReadText(file, &s->ssh2HostKeyFile))
        return FALSE;
    // Mode and level are cut to their fields' widths without a range check: a level of 300 would
    // be stored as 44.
    s->protocolMode = (BYTE)mode;
    s->ssh1Prefs.compressionLevel = (signed char)level;
    return ReadSessionCommonSettings(file, &s->common);
}

// ---- Defaults files -----------------------------------------------------------

static const WCHAR* const kDefaultsFileNames[] = {
    L"default_config_telnet", L"default_config_com", L"default_config_tapi",
    L"default_config_ssh"};

BOOL GetDefaultsFilePath(SessionType type, WCHAR* path)
{
    // As an unsigned number a negative type becomes huge, so one comparison covers both ends of
    // the name table.
    if ((unsigned)type > SESSION_TYPE_SSH)
        return FALSE;
    WCHAR* end = GetAppFolder(path);
    if (!end)
        return FALSE;
    // The table is indexed by type, so its names must stay in the order of the SessionType values.
    const WCHAR* name = kDefaultsFileNames[type];
    // Room counts the closing NUL. "default_config_telnet" has 21 characters and needs 22, so it
    // fits after a folder text of up to 238 characters when MAX_PATH is 260. Without the test
    // below, lstrcpynW would cut the name and yield the path of some other file.
    int room = MAX_PATH - (int)(end - path);
    if (lstrlenW(name) >= room)
        return FALSE;
    lstrcpynW(end, name, room);
    return TRUE;
}

BOOL DeleteDefaultsFile(SessionType type)
{
    WCHAR path[MAX_PATH];
    // Also FALSE when there is no such file to delete.
    return GetDefaultsFilePath(type, path) && DeleteFileW(path);
}

// Shared by the LoadSessionSettings overloads, which must pass a type and a reader that belong
// together with the record.
template <class Record>
static BOOL LoadRecord(const WCHAR* path, SessionType type,
                       BOOL (*read)(HANDLE, Record*), Record* s)
{
    // Must come first: on failure FreeSessionSettings runs over the record even if no file was
    // opened, and it needs NULL pointers there.
    memset(s, 0, sizeof *s);
    WCHAR defaults[MAX_PATH];
    if (!path && GetDefaultsFilePath(type, defaults))
        path = defaults;
    // A share mode of 0 makes the open fail while another handle has the file open. If no defaults
    // path could be built, path is still NULL and counts as a file that did not open.
    HANDLE file = path ? CreateFileW(path, GENERIC_READ, 0, NULL, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, NULL)
                       : INVALID_HANDLE_VALUE;
    int fileType;
    // The order matters: fileType is compared only after it has been read, and the reader runs
    // only on a file of its own kind.
    BOOL ok = file != INVALID_HANDLE_VALUE && ReadSessionFileType(file, &fileType) &&
              fileType == type && read(file, s);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!ok) {
        // Texts from a partial read have to be freed first, because SetBuiltInSessionSettings
        // clears the record and would lose the pointers.
        FreeSessionSettings(s);
        SetBuiltInSessionSettings(s);
    }
    return ok;
}

BOOL LoadSessionSettings(const WCHAR* path, TELNET_SESSION_SETTINGS* s)
{
    return LoadRecord(path, SESSION_TYPE_TELNET, ReadTelnetSessionFile, s);
}

BOOL LoadSessionSettings(const WCHAR* path, COM_SESSION_SETTINGS* s)
{
    return LoadRecord(path, SESSION_TYPE_COM, ReadComSessionFile, s);
}

BOOL LoadSessionSettings(const WCHAR* path, MODEM_SESSION_SETTINGS* s)
{
    return LoadRecord(path, SESSION_TYPE_MODEM, ReadModemSessionFile, s);
}

BOOL LoadSessionSettings(const WCHAR* path, SSH_SESSION_SETTINGS* s)
{
    return LoadRecord(path, SESSION_TYPE_SSH, ReadSshSessionFile, s);
}

template <class Record>
static SessionWriteResult SaveRecord(const WCHAR* path, SessionType type, const Record* s)
{
    SessionLines lines;
    InitLines(&lines);
    ComposeLines(&lines, s);
    if (lines.result != SESSION_WRITE_OK)
        return lines.result;
    WCHAR defaults[MAX_PATH];
    if (!path) {
        if (!GetDefaultsFilePath(type, defaults))
            return SESSION_WRITE_FAILED;
        path = defaults;
    }
    // A failed save keeps the file as it was.
    return SaveFileReplacing(path, lines.bytes, (DWORD)lines.length) ? SESSION_WRITE_OK
                                                                     : SESSION_WRITE_FAILED;
}

SessionWriteResult SaveSessionSettings(const WCHAR* path, const TELNET_SESSION_SETTINGS* s)
{
    return SaveRecord(path, SESSION_TYPE_TELNET, s);
}

SessionWriteResult SaveSessionSettings(const WCHAR* path, const COM_SESSION_SETTINGS* s)
{
    return SaveRecord(path, SESSION_TYPE_COM, s);
}

SessionWriteResult SaveSessionSettings(const WCHAR* path, const MODEM_SESSION_SETTINGS* s)
{
    return SaveRecord(path, SESSION_TYPE_MODEM, s);
}

SessionWriteResult SaveSessionSettings(const WCHAR* path, const SSH_SESSION_SETTINGS* s)
{
    return SaveRecord(path, SESSION_TYPE_SSH, s);
}
