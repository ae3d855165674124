// What the handle wrappers share: holding a handle, and the temporary
// objects that FromHandle hands out for handles which have no permanent
// object. Temporaries live until the message loop is idle and no handler
// is running, then they are deleted without touching their handle.
#pragma once
#include "platform/win32.h"

// Takes h into an empty member; FALSE for NULL or when one is held.
template <class H>
BOOL AfxAttachHandle(H& member, H h)
{
    if (!h || member)
        return FALSE;
    member = h;
    return TRUE;
}

template <class H>
H AfxDetachHandle(H& member)
{
    H h = member;
    member = NULL;
    return h;
}

// Takes a newly made handle, destroying it when it cannot be held.
template <class H, class F>
BOOL AfxAdoptHandle(H& member, H h, F pfnDestroy)
{
    if (AfxAttachHandle(member, h))
        return TRUE;
    if (h)
        pfnDestroy(h);
    return FALSE;
}

// The member of *p, or NULL when p is NULL (callers use GetSafeHwnd and
// the like on NULL pointers; the library is built so the test stays).
template <class T, class H>
H AfxSafeHandle(const T* p, H T::*member)
{
    return p ? p->*member : NULL;
}

typedef void (*AfxTempDeleter)(void* pObject);

void* AfxFindTempObject(HANDLE h, AfxTempDeleter pfnDelete);
BOOL AfxAddTempObject(HANDLE h, void* pObject, AfxTempDeleter pfnDelete);
void AfxDeleteTempObjects();

// Handlers are running (a window procedure is on the stack): temporaries
// handed to them must stay alive.
void AfxEnterHandler();
void AfxLeaveHandler();

// The temporary T wrapping h, made on first use; the handle member M (of T
// or its base B) is cleared before deletion so the destructor leaves the
// handle alone.
template <class T, class B, class H, H B::*M>
void AfxDeleteTemp(void* p)
{
    T* pObject = static_cast<T*>(p);
    pObject->*M = NULL;
    delete pObject;
}

template <class T, class B, class H, H B::*M>
T* AfxTempFromHandle(H h)
{
    if (!h)
        return NULL;
    AfxTempDeleter pfnDelete = &AfxDeleteTemp<T, B, H, M>;
    if (void* p = AfxFindTempObject(h, pfnDelete))
        return static_cast<T*>(p);
    T* pObject = new T;
    if (!pObject)
        return NULL;
    pObject->*M = h;
    if (!AfxAddTempObject(h, pObject, pfnDelete)) {
        pfnDelete(pObject);
        return NULL;
    }
    return pObject;
}
