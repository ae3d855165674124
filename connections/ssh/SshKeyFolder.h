// The key folder "ssh_keys" under the address-book root: the known-hosts
// files and the user's key files.
#pragma once
#include "platform/win32.h"

const int SSH_KEY_PATH_SIZE = MAX_PATH;

// Fills buffer (SSH_KEY_PATH_SIZE characters) with the folder and a
// trailing backslash, creating each missing level; an empty text when the
// folder cannot be had or its path does not fit. Returns buffer.
WCHAR* GetSshKeyFolder(WCHAR* buffer);
