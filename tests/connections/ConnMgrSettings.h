// The Connection Manager stand-in's settings and counters in the test
// prefix's registry (see platform/connmgr/ConnMgr.h).
#pragma once
#include "platform/win32.h"
#include <string>

class CConnMgrSettings
{
public:
    // Starts from an empty settings key with logging of mapped URLs on.
    CConnMgrSettings()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &m_key, NULL);
        SetText(L"MapLog", L"");
    }
    ~CConnMgrSettings()
    {
        RegCloseKey(m_key);
        RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    }

    void SetText(const WCHAR* name, const WCHAR* text)
    {
        RegSetValueExW(m_key, name, 0, REG_SZ, (const BYTE*)text,
                       (DWORD)((lstrlenW(text) + 1) * sizeof(WCHAR)));
    }
    void SetDword(const WCHAR* name, DWORD value)
    {
        RegSetValueExW(m_key, name, 0, REG_DWORD, (const BYTE*)&value, sizeof(value));
    }
    DWORD Count(const WCHAR* name) const
    {
        DWORD value = 0, size = sizeof(value);
        RegQueryValueExW(m_key, name, NULL, NULL, (BYTE*)&value, &size);
        return value;
    }
    // The URLs mapped so far, each ended by ';', as 8-bit text.
    std::string MapLog() const
    {
        WCHAR text[512] = {};
        DWORD size = sizeof(text) - sizeof(WCHAR);
        RegQueryValueExW(m_key, L"MapLog", NULL, NULL, (BYTE*)text, &size);
        char narrow[512];
        WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof(narrow), NULL, NULL);
        return narrow;
    }

private:
    static constexpr const WCHAR* kKey = L"Software\\Wine-standin\\ConnMgr";
    HKEY m_key = NULL;
};
