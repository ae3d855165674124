// The global allocation functions return NULL on failure. Tests that
// follow an out-of-memory path can make one allocation fail.
#pragma once
#include <cstddef>

// The next allocation of exactly size bytes returns NULL.
void FailNextAllocationOfSize(std::size_t size);
