// Small routines that the file readers and dialogs share.
#pragma once
#include "platform/win32.h"

// Fills a MAX_PATH buffer with the program's path cut after its last
// backslash; returns the end of the folder (where a file name goes), or
// NULL when the path cannot be had.
WCHAR* GetAppFolder(WCHAR* buffer);

// Reads the next CR LF line of an 8-bit text file into buffer (at most
// size - 1 bytes and a NUL); a lone CR or LF stays in the line. FALSE once
// the file ends (or a read fails) before any byte of a new line.
BOOL ReadFileLine(HANDLE file, char* buffer, int size);

// Clears trailing control characters, blanks and bytes with the high bit
// set; returns the new length.
int TrimTrailingBlanks(char* text);

// A decimal number with the usual leading blanks and sign; the fallback
// for NULL, for text without a number, and for a zero not written as
// zeros only. Values beyond 32 bits saturate at INT_MIN / INT_MAX.
int ParseIntDefault(const char* text, int fallback);

// Two hexadecimal digits to a byte; a character that is no digit counts 0.
BYTE HexPairToByte(WCHAR high, WCHAR low);

// Rewrites a user's file whole: the bytes go to path + ".new" beside it,
// which then replaces the file in one move. On any failure the ".new" is
// removed and the old file stays as it was.
BOOL SaveFileReplacing(const WCHAR* path, const void* bytes, DWORD size);

// What a name from a user or a disk may be. PLAIN: one file name, never a
// path, a device or blank. PATTERN (key-file names): the same, but empty
// and the wildcards * and ? are allowed.
enum FileNameForm { FILE_NAME_PLAIN, FILE_NAME_PATTERN };

BOOL IsSafeFileName(const WCHAR* name, FileNameForm form);

// folder + "\" + name into out (MAX_PATH characters) when the name passes
// the check and the full path lies directly in folder.
BOOL JoinSafeFileName(const WCHAR* folder, const WCHAR* name, FileNameForm form, WCHAR* out);

// Hands each line of an open 8-bit text file to onLine: the file is read in
// blocks of 260 bytes as one stream, a line ends at its CR, and the bytes
// after the CR up to and including the next LF are skipped. Lines may be of
// any length. A last line without CR is handed on with ended FALSE (not
// when nothing follows the last line end). onLine returns FALSE to stop
// reading. FALSE when a line could not be held in memory.
typedef BOOL (*TextLineHandler)(void* context, const char* line, int length, BOOL ended);
BOOL ReadTextLines(HANDLE file, TextLineHandler onLine, void* context);
