/*
 * Frees the texts that session records own and fills records with the settings used when no file
 * can be read. Each kind has an overload that handles the shared common block first and then its
 * own fields. The fillers clear the record without freeing anything, so a record that holds texts
 * must go through FreeSessionSettings before it.
 */
#include "platform/win32.h"
#include <cstring>
#include "sessions/SessionSettings.h"
#include "terminal/AnsiBuffer.h"

void FreeSessionSettings(SESSION_COMMON_SETTINGS* s)
{
    WipeAndFreeText(&s->loginPrompt);
    WipeAndFreeText(&s->userId);
    WipeAndFreeText(&s->passwordPrompt);
    WipeAndFreeText(&s->password);
}

void FreeSessionSettings(COM_SESSION_SETTINGS* s)
{
    FreeSessionSettings(&s->common);
}

void FreeSessionSettings(MODEM_SESSION_SETTINGS* s)
{
    FreeSessionSettings(&s->common);
    WipeAndFreeText(&s->phoneNumber);
}

void FreeSessionSettings(TELNET_SESSION_SETTINGS* s)
{
    FreeSessionSettings(&s->common);
    WipeAndFreeText(&s->host);
}

// A text field added to this record must be freed here as well, or it leaks whenever a record is
// dropped.
void FreeSessionSettings(SSH_SESSION_SETTINGS* s)
{
    FreeSessionSettings(&s->common);
    WipeAndFreeText(&s->host);
    WipeAndFreeText(&s->ssh1KeyFile);
    WipeAndFreeText(&s->ssh2PublicKeyFile);
    WipeAndFreeText(&s->ssh2HostKeyFile);
}

static const char kBuiltInAddress[] = "LoginID@ServerAddress";

// A failed allocation leaves the address empty, which the dialog shows as such.
static char* CopyBuiltInAddress()
{
    // sizeof counts the closing NUL, so 22 bytes are copied for 21 characters.
    char* copy = new char[sizeof kBuiltInAddress];
    if (copy)
        memcpy(copy, kBuiltInAddress, sizeof kBuiltInAddress);
    return copy;
}

static void SetBuiltInCommon(SESSION_COMMON_SETTINGS* common)
{
    // The key map stays 0 here; AddCommonLines writes that as KEYMAP_VT100.
    memset(common, 0, sizeof *common);
    common->autoWrap = TRUE;
}

void SetBuiltInSessionSettings(TELNET_SESSION_SETTINGS* s)
{
    memset(s, 0, sizeof *s);
    SetBuiltInCommon(&s->common);
    s->host = CopyBuiltInAddress();
    s->port = 23;
}

void SetBuiltInSessionSettings(COM_SESSION_SETTINGS* s)
{
    memset(s, 0, sizeof *s);
    SetBuiltInCommon(&s->common);
    s->portSettings.port = 1;
    s->portSettings.baudRate = 9600;
    // Parity and stop bits keep the 0 from the memset.
    s->portSettings.dataBits = 8;
    s->portSettings.flowControl = FLOW_NONE;
}

void SetBuiltInSessionSettings(MODEM_SESSION_SETTINGS* s)
{
    memset(s, 0, sizeof *s);
    SetBuiltInCommon(&s->common);
}

void SetBuiltInSessionSettings(SSH_SESSION_SETTINGS* s)
{
    memset(s, 0, sizeof *s);
    SetBuiltInCommon(&s->common);
    s->host = CopyBuiltInAddress();
    s->port = 22;
    s->protocolMode = SSH_PROTO_SSH2;
    // The preferences are filled after the memset, which would otherwise wipe them.
    DefaultSsh1Prefs(&s->ssh1Prefs);
    DefaultSsh2Prefs(&s->ssh2Prefs);
}
