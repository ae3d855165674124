/*
 * Asks the owner window for a pattern, checks it, and walks the matching ".pub" files of the key
 * folder, handing each usable pair of paths to the caller's tryKey. The callback's result steers
 * the loop: 0 goes on, anything else ends it. A search that cannot start or finds nothing is
 * reported to the window instead.
 */
#include "platform/win32.h"
#include "connections/ssh/SshKeyFileSearch.h"
#include "connections/ssh/SshEvents.h"
#include "connections/ssh/SshKeyFolder.h"
#include "app/FileRoutines.h"

static BOOL HasPubExtension(const WCHAR* name)
{
    // The last dot decides, in any case: "my.key.PUB" passes, "id.pub.bak" does not.
    const WCHAR* dot = NULL;
    for (const WCHAR* p = name; *p; p++) {
        if (*p == L'.')
            dot = p;
    }
    return dot && lstrcmpiW(dot, L".pub") == 0;
}

static BOOL IsPlainFile(const WCHAR* path)
{
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

static void ReportNoMatch(HWND owner, const WCHAR* pattern, int protocol, const char* method)
{
    CAnsiBuffer patternText = {};
    patternText.AppendWide(pattern);
    CAnsiBuffer line = {};
    if (!IsSafeFileName(pattern, FILE_NAME_PATTERN))
        FormatText(&line, "The key-file name '%s' is not a file name of the key folder.",
                   patternText.text ? patternText.text : "");
    else if (pattern[0] != L'*')
        FormatText(&line, "Cannot find '%s' for SSH%d '%s' user auth.",
                   patternText.text ? patternText.text : "", protocol, method);
    else
        FormatText(&line, "Cannot find any key file for SSH%d '%s' user auth.", protocol,
                   method);
    if (line.text)
        SendSshText(owner, SSHEV_ERROR, line.text);
}

int SearchSshKeyFiles(HWND owner, int patternCode, int protocol, const char* method,
                      const SshKeyFileTry& tryKey)
{
    WCHAR folder[SSH_KEY_PATH_SIZE];
    GetSshKeyFolder(folder);
    int folderLength = lstrlenW(folder);
    // The main window writes the session's pattern behind the folder.
    WCHAR* given = folder + folderLength;
    given[0] = 0;
    SendSshEvent(owner, patternCode, (LPARAM)given);
    // Keeps the buffer terminated even if the window filled it to its last character.
    folder[SSH_KEY_PATH_SIZE - 1] = 0;
    WCHAR pattern[SSH_KEY_PATH_SIZE];
    lstrcpyW(pattern, given[0] ? given : L"*");
    // Cuts the buffer back to the bare folder, which serves as the prefix of every path below.
    given[0] = 0;
    // The pattern is a name inside the key folder, never a path.
    WCHAR search[SSH_KEY_PATH_SIZE];
    WCHAR withExtension[SSH_KEY_PATH_SIZE];
    WIN32_FIND_DATAW found;
    HANDLE handle = INVALID_HANDLE_VALUE;
    // Leaves room for the four characters of ".pub" and the NUL.
    if (folderLength > 0 && lstrlenW(pattern) + 4 < SSH_KEY_PATH_SIZE) {
        lstrcpyW(withExtension, pattern);
        lstrcatW(withExtension, L".pub");
        if (IsSafeFileName(pattern, FILE_NAME_PATTERN) &&
            JoinSafeFileName(folder, withExtension, FILE_NAME_PATTERN, search))
            handle = FindFirstFileW(search, &found);
    }
    // Also reached without any search, when the folder is empty or the pattern too long or
    // refused.
    if (handle == INVALID_HANDLE_VALUE) {
        ReportNoMatch(owner, pattern, protocol, method);
        return 0;
    }
    int result = 0;
    do {
        int nameLength = lstrlenW(found.cFileName);
        // FindFirstFileW can also match short 8.3 names, so "*.pub" may deliver a longer
        // extension. The continue jumps to the loop condition, which still fetches the next file.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            !HasPubExtension(found.cFileName) || folderLength + nameLength >= SSH_KEY_PATH_SIZE)
            continue;
        WCHAR publicPath[SSH_KEY_PATH_SIZE], privatePath[SSH_KEY_PATH_SIZE];
        lstrcpyW(publicPath, folder);
        lstrcatW(publicPath, found.cFileName);
        // The count includes the NUL: with a folder of 10 characters and "id.pub", 10 + 6 - 4 + 1
        // = 13 copies the folder and "id".
        lstrcpynW(privatePath, publicPath, folderLength + nameLength - 4 + 1);
        if (IsPlainFile(privatePath))
            result = tryKey(publicPath, privatePath);
    } while (result == 0 && FindNextFileW(handle, &found));
    FindClose(handle);
    // Turns -1, a stopped search, into 0 as well.
    return result == 1;
}
