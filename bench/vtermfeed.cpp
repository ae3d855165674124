// vtermfeed: the benchmark's yardstick. The same streams through libvterm's
// screen layer, 80 x 24, in blocks of 1024 bytes; a native program, so it
// includes no Windows header.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iconv.h>
#include <string>
#include <vterm.h>
#include "BenchStreams.h"

namespace {

// libvterm has no Shift-JIS: it gets the same text as UTF-8, and its rate
// is counted in the Shift-JIS bytes that text stands for.
std::string ShiftJisToUtf8(const std::string& in)
{
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == (iconv_t)-1)
        return std::string();
    std::string out(in.size() * 2 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = &out[0];
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == (size_t)-1) {
            src++;          // a byte CP932 cannot take: skip it
            srcLeft--;
        }
    }
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

double FeedSeconds(const std::string& bytes)
{
    VTerm* vt = vterm_new(24, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    auto start = std::chrono::steady_clock::now();
    for (size_t done = 0; done < bytes.size(); done += 1024) {
        size_t n = bytes.size() - done < 1024 ? bytes.size() - done : 1024;
        vterm_input_write(vt, bytes.data() + done, n);
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    vterm_free(vt);
    return elapsed.count();
}

}  // namespace

int main(int argc, char** argv)
{
    int mib = argc > 1 ? atoi(argv[1]) : 32;
    int repeat = argc > 2 ? atoi(argv[2]) : 1;
    if (mib < 1 || repeat < 1 || argc > 3) {
        fprintf(stderr, "usage: vtermfeed [MiB per stream, default 32] [runs, best taken, default 1]\n");
        return 2;
    }
    for (int i = 0; i < bench::kStreamCount; i++) {
        std::string bytes = bench::MakeStream(i, (size_t)mib << 20);
        std::string fed = bench::kStreams[i].shiftJis ? ShiftJisToUtf8(bytes) : bytes;
        if (fed.empty()) {
            fprintf(stderr, "vtermfeed: no CP932 conversion for the %s stream\n",
                    bench::kStreams[i].name);
            return 1;
        }
        double seconds = bench::BestSeconds(repeat, [&] { return FeedSeconds(fed); });
        printf("%s %.1f\n", bench::kStreams[i].name, (double)bytes.size() / 1e6 / seconds);
    }
    return 0;
}
