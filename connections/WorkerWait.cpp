/*
 * Waits for a thread's end while still handling messages sent to the caller.
 */
#include "platform/win32.h"
#include "connections/WorkerWait.h"

void WaitServingSentMessages(HANDLE thread)
{
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) ==
           WAIT_OBJECT_0 + 1) {
        MSG msg;
        // The peek itself delivers pending sent messages; msg stays unused.
        PeekMessageW(&msg, NULL, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}
