// The SSH protocol choice, the SSH1 and SSH2 preference records, the method
// tables their bytes index, and their text form in session files.
#pragma once
#include "platform/win32.h"
#include <cstddef>

struct CAnsiBuffer;

enum SshProtocolMode : BYTE
{
    SSH_PROTO_AUTO = 0,
    SSH_PROTO_SSH1 = 1,
    SSH_PROTO_SSH1_REFUSED = 2,     // set by the connection driver only
    SSH_PROTO_SSH2 = 3,
    SSH_PROTO_SSH2_REFUSED = 4,     // set by the connection driver only
};

// Ends a preference list, or marks an empty slot.
const BYTE SSH_METHOD_LIST_END = 255;

enum Ssh2MethodKind
{
    SSH2_METHOD_AUTH = 1,
    SSH2_METHOD_KEX = 2,
    SSH2_METHOD_HOSTKEY = 3,
    SSH2_METHOD_CIPHER = 4,
    SSH2_METHOD_MAC = 5,
    SSH2_METHOD_COMP = 6,
};

enum Ssh1MethodKind
{
    SSH1_METHOD_AUTH = 1,
    SSH1_METHOD_CIPHER = 2,
};

enum Ssh2AuthMethodId
{
    SSH2_AUTH_PASSWORD = 1,
    SSH2_AUTH_KEYBOARD_INTERACTIVE = 2,
    SSH2_AUTH_PUBLICKEY = 3,
    SSH2_AUTH_HOSTBASED = 4,
};

// One method of a table: its name and, for SSH2 authentication, its
// Ssh2AuthMethodId; for SSH1, its protocol number. A NULL name ends a table.
struct SshMethodEntry
{
    const char* name;
    int id;
};

// Stored as raw bytes in the recent-session records: the layout is fixed.
struct Ssh1Prefs
{
    BYTE auth[2];               // protocol-1 method numbers
    BYTE cipher[3];             // protocol-1 cipher numbers
    signed char compressionLevel;   // 0 off, 1 to 9
};

// Index bytes into the SSH2 method table of each list's kind.
struct Ssh2Prefs
{
    BYTE auth[5];
    BYTE kex[3];
    BYTE hostKey[2];
    BYTE cipher[9];
    BYTE mac[7];
    BYTE comp[2];
};

static_assert(sizeof(Ssh1Prefs) == 6, "Ssh1Prefs is stored as 6 bytes");
static_assert(offsetof(Ssh1Prefs, cipher) == 2 && offsetof(Ssh1Prefs, compressionLevel) == 5,
              "Ssh1Prefs layout");
static_assert(sizeof(Ssh2Prefs) == 28, "Ssh2Prefs is stored as 28 bytes");
static_assert(offsetof(Ssh2Prefs, kex) == 5 && offsetof(Ssh2Prefs, hostKey) == 8 &&
              offsetof(Ssh2Prefs, cipher) == 10 && offsetof(Ssh2Prefs, mac) == 19 &&
              offsetof(Ssh2Prefs, comp) == 26, "Ssh2Prefs layout");

// Where the list of a kind lies in its record: first byte and slot count.
// FALSE for an unknown kind.
BOOL Ssh2PrefsListPlace(int kind, int* first, int* slots);
BOOL Ssh1PrefsListPlace(int kind, int* first, int* slots);

const SshMethodEntry* Ssh2MethodTable(int kind);
void Ssh2DefaultMethodOrder(int kind, BYTE* slots, int n);
int Ssh2MethodIndexFromName(int kind, const char* name);
const char* Ssh2MethodName(int kind, int index);
// FALSE when the text could not be allocated whole.
BOOL Ssh2MethodListToText(CAnsiBuffer* text, int kind, const BYTE* slots, int n);
// Overwrites the commas of text.
void Ssh2MethodListFromText(BYTE* slots, int n, int kind, char* text);

const SshMethodEntry* Ssh1MethodTable(int kind);
void Ssh1DefaultMethodOrder(int kind, BYTE* slots, int n);
int Ssh1MethodNumberFromName(int kind, const char* name);
const char* Ssh1MethodName(int kind, int number);
BOOL Ssh1MethodListToText(CAnsiBuffer* text, int kind, const BYTE* slots, int n);
void Ssh1MethodListFromText(BYTE* slots, int n, int kind, char* text);

void DefaultSsh1Prefs(Ssh1Prefs* prefs);
void DefaultSsh2Prefs(Ssh2Prefs* prefs);
