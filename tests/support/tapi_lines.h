// The telephony layer's line devices of the test prefix, as its header
// describes them (HKCU "Software\Wine-standin\TAPI\Lines\<n>").
#pragma once
#include "platform/win32.h"
#include <vector>

// One line device as SetTapiLines stores it. The struct only points to its texts, so they must
// stay valid until that call returns.
struct TapiLine {
    LPCWSTR name;
    LPCWSTR kind;           // "data" or "voice"
    DWORD port;             // COM number
    DWORD noOptions;        // not 0: no configuration panel
};

const WCHAR TAPI_LINES_KEY[] = L"Software\\Wine-standin\\TAPI\\Lines";

inline void SetTapiLines(const std::vector<TapiLine>& lines)
{
    // Clears the old list first, so a shorter one leaves no higher-numbered lines behind. Two
    // lines become the subkeys 0 and 1.
    RegDeleteTreeW(HKEY_CURRENT_USER, TAPI_LINES_KEY);
    for (size_t i = 0; i < lines.size(); i++) {
        WCHAR path[128];
        wsprintfW(path, L"%s\\%u", TAPI_LINES_KEY, (unsigned)i);
        HKEY key;
        // Any result but 0 is a failure: this line is left out and the others keep their numbers.
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, NULL, 0, KEY_WRITE, NULL, &key, NULL))
            continue;
        const TapiLine& l = lines[i];
        // String sizes are in bytes and include the NUL: "data" takes (4 + 1) * 2 = 10.
        RegSetValueExW(key, L"Name", 0, REG_SZ, (const BYTE*)l.name,
                       (lstrlenW(l.name) + 1) * sizeof(WCHAR));
        RegSetValueExW(key, L"Kind", 0, REG_SZ, (const BYTE*)l.kind,
                       (lstrlenW(l.kind) + 1) * sizeof(WCHAR));
        RegSetValueExW(key, L"Port", 0, REG_DWORD, (const BYTE*)&l.port, sizeof l.port);
        RegSetValueExW(key, L"NoOptions", 0, REG_DWORD, (const BYTE*)&l.noOptions,
                       sizeof l.noOptions);
        DWORD guard = 500;
        RegSetValueExW(key, L"GuardTime", 0, REG_DWORD, (const BYTE*)&guard, sizeof guard);
        RegCloseKey(key);
    }
}

inline void RemoveTapiLines()
{
    RegDeleteTreeW(HKEY_CURRENT_USER, TAPI_LINES_KEY);
}
