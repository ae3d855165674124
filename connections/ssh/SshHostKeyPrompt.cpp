/*
 * Each function formats its text, sends it synchronously and returns once the window has handled
 * it, which is why the records and text can live on the stack. Only the question about a new key
 * reads an answer back.
 */
#include "platform/win32.h"
#include "connections/ssh/SshHostKeyPrompt.h"
#include "connections/ssh/SshEvents.h"

BOOL ConfirmNewHostKey(HWND owner, const char* caption, const char* address, const char* type,
                       const char* fingerprint)
{
    CAnsiBuffer text = {};
    FormatText(&text,
               "The authenticity of host '%s' can't be established. The fingerprint for the %s "
               "key sent by the remote host is :\n\n%s\n\nAre you sure you want to continue "
               "connecting and add the fingerprint to the known host list?",
               address, type, fingerprint);
    CMessageBoxRequest question(text.text, caption, MB_YESNO | MB_ICONEXCLAMATION);
    // Replaces the constructor's IDCANCEL with a button this box really has. Only an explicit
    // IDYES written by the window turns the result into TRUE.
    question.result = IDNO;
    SendSshEvent(owner, SSHEV_MESSAGE_BOX, (LPARAM)&question);
    return question.result == IDYES;
}

void ReportKnownHostsWriteFailure(HWND owner)
{
    // The result is not read: the box only informs, and the caller learns nothing from it.
    CMessageBoxRequest failure("Updating known host file failed!", " Error", MB_ICONSTOP);
    SendSshEvent(owner, SSHEV_MESSAGE_BOX, (LPARAM)&failure);
}

void WarnChangedHostKey(HWND owner, const char* type, const char* fingerprint)
{
    CAnsiBuffer warning = {};
    // The type fills the first two places and the fingerprint the third. This code takes the bare
    // text as its argument, not a CMessageBoxRequest, so no answer comes back and stopping the
    // connection is up to the caller.
    if (FormatText(&warning,
                   "WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!\n\nSomeone could be "
                   "eavesdropping on you right now (man-in-the-middle attack)! It is also "
                   "possible that the %s host key has just been changed. The fingerprint for "
                   "the %s key sent by the remote host is :\n\n%s\n\nPlease contact your system "
                   "administrator and confirm the change!\n\n(If you wish to replace the stored "
                   "fingerprint for the remote host, please first go to [ Tools ] -> [ SSH "
                   "Known Hosts ] and remove the assigned data.)",
                   type, type, fingerprint))
        SendSshEvent(owner, SSHEV_WARNING_BOX, (LPARAM)warning.text);
}
