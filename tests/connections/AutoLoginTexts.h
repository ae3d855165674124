// The main window's four automatic-login texts and their lock, as a test
// hands them to a session.
#pragma once
#include "platform/win32.h"
#include <cstring>
#include "connections/AutoLogin.h"

class CAutoLoginTexts
{
public:
    CAutoLoginTexts()
    {
        InitializeCriticalSection(&m_lock);
        places = { &texts[0], &texts[1], &texts[2], &texts[3], &m_lock };
    }
    ~CAutoLoginTexts()
    {
        FreeAutoLoginTexts(&places);
        DeleteCriticalSection(&m_lock);
    }
    CAutoLoginTexts(const CAutoLoginTexts&) = delete;
    CAutoLoginTexts& operator=(const CAutoLoginTexts&) = delete;

    // Login prompt, user ID, password prompt, password; NULL: not given.
    void Set(const char* const given[4])
    {
        FreeAutoLoginTexts(&places);
        for (int i = 0; i < 4; i++)
            texts[i] = Copy(given[i]);
    }
    bool Cleared() const { return !texts[0] && !texts[1] && !texts[2] && !texts[3]; }

    char* texts[4] = {};
    AUTOLOGIN_PLACES places = {};

private:
    static char* Copy(const char* text)
    {
        if (!text)
            return nullptr;
        char* copy = new char[strlen(text) + 1];
        strcpy(copy, text);
        return copy;
    }

    CRITICAL_SECTION m_lock;
};
