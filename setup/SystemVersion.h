// Which systems the package was not made for: anything newer than 4.21.
#pragma once

inline bool IsNewerSystem(unsigned long major, unsigned long minor)
{
    return major > 4 || (major == 4 && minor > 21);
}
