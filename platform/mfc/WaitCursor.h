// CWaitCursor: the wait cursor for the object's lifetime.
#pragma once
#include "platform/win32.h"

class CWaitCursor {
public:
    CWaitCursor() : m_hCursorOld(::SetCursor(::LoadCursorW(NULL, IDC_WAIT))) {}
    ~CWaitCursor() { ::SetCursor(m_hCursorOld); }
    // After a box or dialog has put its own cursor up.
    void Restore() { ::SetCursor(::LoadCursorW(NULL, IDC_WAIT)); }

private:
    CWaitCursor(const CWaitCursor&);
    void operator=(const CWaitCursor&);
    HCURSOR m_hCursorOld;
};
