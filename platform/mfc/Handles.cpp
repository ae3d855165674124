/*
 * Keeps a linked list per thread of temporary wrapper objects, found again by handle and deleter,
 * and empties it once no handler is running.
 */
#include "platform/win32.h"
#include "platform/mfc/Handles.h"

namespace {

struct TempNode {
    HANDLE h;
    void* pObject;
    AfxTempDeleter pfnDelete;
    TempNode* pNext;
};

// User-interface objects belong to one thread; so do their temporaries.
thread_local TempNode* t_pTemps = NULL;
thread_local int t_nHandlerDepth = 0;

} // namespace

// The deleter is part of the key, so equal handle values wrapped by different types are told
// apart.
void* AfxFindTempObject(HANDLE h, AfxTempDeleter pfnDelete)
{
    for (TempNode* p = t_pTemps; p; p = p->pNext)
        if (p->h == h && p->pfnDelete == pfnDelete)
            return p->pObject;
    return NULL;
}

BOOL AfxAddTempObject(HANDLE h, void* pObject, AfxTempDeleter pfnDelete)
{
    TempNode* p = new TempNode;
    if (!p)
        return FALSE;
    p->h = h;
    p->pObject = pObject;
    p->pfnDelete = pfnDelete;
    p->pNext = t_pTemps;
    t_pTemps = p;
    return TRUE;
}

void AfxDeleteTempObjects()
{
    if (t_nHandlerDepth > 0)
        return;
    while (TempNode* p = t_pTemps) {
        // Unlinked before its deleter runs, so code reached from a destructor no longer finds this
        // node.
        t_pTemps = p->pNext;
        p->pfnDelete(p->pObject);
        delete p;
    }
}

void AfxEnterHandler() { ++t_nHandlerDepth; }
void AfxLeaveHandler() { --t_nHandlerDepth; }
