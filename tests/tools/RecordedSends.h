// A send function for the transfer engine's tests: every byte the engine
// sends is kept, from whichever thread it sends.
#pragma once
#include "platform/win32.h"
#include <string>

class CVexaroDlg;

class CRecordedSends {
public:
    static void Record(CVexaroDlg*, const char* bytes, int length)
    {
        CRecordedSends& r = Instance();
        EnterCriticalSection(&r.m_lock);
        r.m_sent.append(bytes, length);
        LeaveCriticalSection(&r.m_lock);
    }
    // What was sent so far; with take, forgotten afterwards.
    static std::string Sent(bool take = false)
    {
        CRecordedSends& r = Instance();
        EnterCriticalSection(&r.m_lock);
        std::string sent = r.m_sent;
        if (take)
            r.m_sent.clear();
        LeaveCriticalSection(&r.m_lock);
        return sent;
    }

private:
    CRecordedSends() { InitializeCriticalSection(&m_lock); }
    static CRecordedSends& Instance()
    {
        static CRecordedSends recorded;
        return recorded;
    }
    CRITICAL_SECTION m_lock;
    std::string m_sent;
};
