// What the user sees of a host-key check, for both protocols: the question
// about a new key, the box of a failed known-hosts write and the warning
// of a changed key.
#pragma once
#include "platform/win32.h"

// TRUE only for Yes: a box that is never answered (the window is gone,
// the code not handled) leaves the preset No.
BOOL ConfirmNewHostKey(HWND owner, const char* caption, const char* address, const char* type,
                       const char* fingerprint);
void ReportKnownHostsWriteFailure(HWND owner);
void WarnChangedHostKey(HWND owner, const char* type, const char* fingerprint);
