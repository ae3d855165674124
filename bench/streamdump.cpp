// streamdump: writes one of the benchmark's streams to standard output, so
// that other terminals (xterm's cat) can be timed on the same bytes. A
// native program.
#include <cstdio>
#include <cstdlib>
#include "BenchStreams.h"

int main(int argc, char** argv)
{
    int stream = -1;
    for (int s = 0; argc == 3 && s < bench::kStreamCount; s++) {
        if (!strcmp(argv[1], bench::kStreams[s].name))
            stream = s;
    }
    long mib = argc == 3 ? strtol(argv[2], NULL, 10) : 0;
    if (stream < 0 || mib < 1 || mib > 1024) {
        fprintf(stderr, "usage: streamdump STREAM MIB\n");
        return 2;
    }
    std::string bytes = bench::MakeStream(stream, (size_t)mib << 20);
    return fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() ? 0 : 1;
}
