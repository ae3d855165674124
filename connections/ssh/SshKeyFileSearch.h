// The search of the key folder for the user's key files: the pattern the
// owner window gives for a code, each match that is a ".pub" file with its
// private file beside it.
#pragma once
#include "platform/win32.h"
#include <functional>

// 1 accepted, 0 next file, -1 stop the search.
typedef std::function<int(const WCHAR* publicPath, const WCHAR* privatePath)> SshKeyFileTry;

// Reports a pattern without matches (SSHEV_ERROR, for protocol and
// method); 1 when a try accepted its file.
int SearchSshKeyFiles(HWND owner, int patternCode, int protocol, const char* method,
                      const SshKeyFileTry& tryKey);
