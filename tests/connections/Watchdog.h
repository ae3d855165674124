// Ends the test process when a call that must come back does not, so a
// deadlock fails the test instead of hanging it.
#pragma once
#include "platform/win32.h"
#include <cstdio>

class CWatchdog
{
public:
    CWatchdog(DWORD timeoutMs, const char* what)
        : m_done(CreateEventW(NULL, TRUE, FALSE, NULL)), m_timeout(timeoutMs), m_what(what)
    {
        m_thread = CreateThread(NULL, 0, Watch, this, 0, NULL);
    }
    ~CWatchdog()
    {
        SetEvent(m_done);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        CloseHandle(m_done);
    }
    CWatchdog(const CWatchdog&) = delete;
    CWatchdog& operator=(const CWatchdog&) = delete;

private:
    static DWORD WINAPI Watch(LPVOID param)
    {
        CWatchdog* self = (CWatchdog*)param;
        if (WaitForSingleObject(self->m_done, self->m_timeout) == WAIT_TIMEOUT) {
            fprintf(stderr, "FAILED: %s did not come back within %u ms\n", self->m_what,
                    (unsigned)self->m_timeout);
            fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        }
        return 0;
    }

    HANDLE m_done;
    HANDLE m_thread;
    DWORD m_timeout;
    const char* m_what;
};
