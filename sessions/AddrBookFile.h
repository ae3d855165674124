// Naming the session files of the address book.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"

// The type folders under the address-book root.
extern const WCHAR ADDRBOOK_FOLDER_SSH[];
extern const WCHAR ADDRBOOK_FOLDER_TELNET[];
extern const WCHAR ADDRBOOK_FOLDER_COM[];
extern const WCHAR ADDRBOOK_FOLDER_MODEM[];

// The highest " (N)" tried before a base name counts as failed.
const int ADDRBOOK_MAX_NUMBER = 9999;

// Reserves the file a Save writes, never overwriting one. A path given is
// the edited file: it must exist and is left as it is (the saver replaces
// it whole). An empty path becomes a new file in the kind's folder under
// the root of "AddrBookRootDir": baseName + ".Vexaro", then " (2)" and so
// on, created empty (CREATE_NEW) and closed; a base name that cannot be a
// file name of that folder, or whose numbers run out, gives way to "New".
// FALSE when no file is reserved (path then holds the last one tried).
BOOL CreateAddrBookFile(CString& path, const wchar_t* folderName, const wchar_t* baseName);

// The type folder under the root, created when missing; FALSE when the
// name is no plain file name or the folder cannot be had.
BOOL GetAddrBookTypeFolder(const WCHAR* root, const wchar_t* folderName, WCHAR* folder);
