// Whole-file reads and appends with Win32 calls, for the key files and the
// known-hosts files of the key folder.
#pragma once
#include "platform/win32.h"

// Reads the file into a new[] block with a NUL behind it; FALSE when it
// cannot be opened or read, or is larger than maxSize.
BOOL ReadWholeFile(const WCHAR* path, DWORD maxSize, char** data, DWORD* size);

// Wipes and frees a block of ReadWholeFile that held key material.
void FreeFileData(char* data, DWORD size);

// Appends bytes as one line; a file whose last line lacks its line end
// gets one first, so that the new line stays a line of its own.
BOOL AppendLineToFile(const WCHAR* path, const char* line, int length);
