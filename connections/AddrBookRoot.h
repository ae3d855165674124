// The address-book root: the folder that holds the type folders of the
// session files and the SSH key folder.
#pragma once
#include "platform/win32.h"

const int ADDRBOOK_ROOT_SIZE = 260;

// A root as stored, made a full path without trailing backslashes: "\card\x"
// lies on C: (never the drive the current directory happens to be on);
// "X:\..." is kept; any other form (relative, "C:x", "\\server") is
// refused, as is one that does not fit root (MAX_PATH characters).
BOOL MapAddrBookRoot(const WCHAR* stored, WCHAR* root);
// The personal folder's "Vexaro", created when missing.
BOOL GetDocumentsAddrBookRoot(WCHAR* root);
// "AddrBookRootDir" as stored; empty when missing or unreadable.
void ReadAddrBookRootSetting(WCHAR* stored);
// Writes "AddrBookRootDir" (the key created when missing); FALSE on failure.
BOOL WriteAddrBookRootSetting(const WCHAR* stored);
// The registry's root mapped, else main memory's; FALSE when neither.
BOOL GetAddrBookRoot(WCHAR* root);
