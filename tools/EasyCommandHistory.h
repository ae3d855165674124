// The command history of the command-line panel in the registry value
// "EasyCommands": the entries, newest first, each followed by a CR.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"

const int EASY_COMMAND_ENTRIES = 20;
const int EASY_COMMAND_CHARS = 255;

// The stored history; FALSE when it is missing, empty, of another type, or
// holds more entries or longer ones than the panel keeps.
BOOL ReadEasyCommands(CString* history);
