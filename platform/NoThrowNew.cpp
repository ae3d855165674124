#include "platform/win32.h"
#include <new>
#include <cstdlib>
#include "platform/NoThrowNew.h"

static volatile LONG g_nFailingSize;

void FailNextAllocationOfSize(std::size_t size)
{
    InterlockedExchange(&g_nFailingSize, (LONG)size);
}

static void* Allocate(std::size_t n)
{
    if (n && g_nFailingSize && InterlockedCompareExchange(&g_nFailingSize, 0, (LONG)n) == (LONG)n)
        return NULL;
    return std::malloc(n ? n : 1);
}

// The program tests every allocation for NULL and never expects an
// exception, so the global allocation functions return NULL on failure.
void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
