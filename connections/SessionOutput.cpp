#include "platform/win32.h"
#include "connections/SessionOutput.h"
#include "terminal/Terminal.h"

// The refresh sends to the owner's thread, which paints with the lock.
void FeedTerminal(SESSION_OUTPUT* output, const BYTE* bytes, int count)
{
    CTerminal* t = output->terminal;
    t->Lock();
    for (int i = 0; i < count; i++)
        t->m_pfnByteHandler(t, bytes[i]);
    t->KeepCursorVisible();
    t->Unlock();
    t->FlushInvalidRect(output->owner);
}
