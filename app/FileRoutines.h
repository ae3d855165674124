// Small routines that the file readers and dialogs share.
#pragma once
#include "platform/win32.h"

// The folder of the program's module, up to and including its last
// backslash; the buffer holds MAX_PATH characters.
void GetAppFolder(WCHAR* folder);
