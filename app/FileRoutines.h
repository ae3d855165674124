// Small routines that the file readers and dialogs share.
#pragma once
#include "platform/win32.h"

// Fills a MAX_PATH buffer with the program's path cut after its last
// backslash; returns the end of the folder (where a file name goes), or
// NULL when the path cannot be had.
WCHAR* GetAppFolder(WCHAR* buffer);
