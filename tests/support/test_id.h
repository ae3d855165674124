// A number no other running test process shares, for the names of files
// in folders every test sees (/tmp, Z:\tmp). Wine's process ids start
// again in each prefix, and the screen tests run in prefixes of their own
// at the same time, so they would share names; the host's id does not.
#pragma once
#include <unistd.h>

inline unsigned TestProcessId()
{
    return (unsigned)getpid();
}
