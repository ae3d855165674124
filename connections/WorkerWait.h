// The wait of the user-interface thread for a session's worker thread.
#pragma once
#include "platform/win32.h"

// Returns once the thread has ended. Workers send their events to the
// owner window synchronously, so what they send to this thread's windows
// meanwhile is handled; posted messages stay queued.
void WaitServingSentMessages(HANDLE thread);
