// Reading a whole file with the C library, for the test tools built both
// under Wine and natively.
#pragma once
#include <cstdio>
#include <string>

inline bool ReadWholeFile(const char* path, std::string* out)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0)
        out->append(buffer, got);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}
