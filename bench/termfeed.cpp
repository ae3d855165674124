// termfeed: how fast the terminal takes host streams at 80 x 24, fed in
// blocks of 1024 bytes as a session feeds it, with and without drawing.
#include "platform/win32.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "terminal/BackBuffer.h"
#include "TermHarness.h"
#include "BenchStreams.h"

namespace {

const char kHelp[] =
    "usage: termfeed [--mib N] [--stream NAME] [--drawing on|off|both] [--repeat N]\n"
    "                [--face NAME]\n"
    "Feeds N MiB (default 32) of each generated stream to a terminal of\n"
    "80 x 24 cells (built-in 6 x 10 font, 100 scroll-back lines, auto-wrap\n"
    "off) in blocks of 1024 bytes, each block under the terminal's lock and\n"
    "followed by KeepCursorVisible and FlushInvalidRect, and prints\n"
    "'STREAM DRAWING MB/s' lines (MB = 10^6 bytes), the best of --repeat\n"
    "runs (default 1), each on a new terminal. --face draws with that\n"
    "fixed-pitch system face at 7 points (ExtTextOutW) in place of the\n"
    "built-in font, on the same 480 x 240 pixels.\n"
    "\n"
    "Drawing on: every change is drawn into the back buffer at once, as\n"
    "in the program (glyph blits, line redraws, ScrollDC of the view).\n"
    "Drawing off: the same terminal whose back buffer has no bitmap, as\n"
    "when it cannot be created. Every byte is still parsed, stored in its\n"
    "line, wrapped or cut, scrolled and trimmed into the scroll-back; the\n"
    "view still follows the cursor and SGR colours are still handed to the\n"
    "(empty) device context. Only the pixel work is skipped: glyphs, line\n"
    "redraws, pixel scrolls and the dirty rectangle that the window would\n"
    "repaint.\n"
    "\n"
    "Streams:\n";

// Times one feed of all the bytes through a terminal made for this call; -1 when the terminal
// could not be set up as asked.
double FeedSeconds(const std::string& bytes, const bench::StreamInfo& info, bool drawing,
                   const char* face)
{
    TERMINAL_OPTIONS options = CTermHarness::DefaultOptions();
    if (face) {
        options.fontNumber = 0;
        options.pointSize = 7;
        // The length of -1 makes the conversion include the terminating zero.
        MultiByteToWideChar(CP_UTF8, 0, face, -1, options.faceName, 32);
    }
    // Has to be in the options before Create, which builds the terminal from them.
    if (info.shiftJis)
        CTermHarness::UseShiftJis(&options);
    CTermHarness h;
    // The last test refuses a terminal with the wrong kind of font: a face was asked for but a
    // bitmap font is there, or none was asked for and the bitmap font is missing. Either would
    // time different drawing from what the output line claims.
    if (!h.Create(80, 24, options) || !h.term->HasFont() || !h.term->BackBufferDC() ||
        (face != nullptr) != (h.term->m_pBitmapFont == nullptr))
        return -1;
    if (!drawing) {
        // The terminal's pointer is replaced, so the old buffer is deleted first. A buffer of 0 x
        // 0 must end up without a device context; if it has one, pixel work could still be done
        // and the run is refused.
        delete h.term->m_pBackBuffer;
        h.term->m_pBackBuffer = new CBackBuffer(0, 0);
        if (!h.term->m_pBackBuffer || h.term->m_pBackBuffer->m_hDC)
            return -1;
    }
    LARGE_INTEGER frequency, start, end;
    // The clock starts only now, which keeps the making of the window, font and buffers out of the
    // result.
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    h.Feed(bytes.data(), bytes.size(), 1024);
    QueryPerformanceCounter(&end);
    return (double)(end.QuadPart - start.QuadPart) / (double)frequency.QuadPart;
}

// Prints the help with the stream table appended, and hands the status back so that main can
// return it directly.
int Usage(FILE* out, int status)
{
    fputs(kHelp, out);
    for (const bench::StreamInfo& s : bench::kStreams)
        fprintf(out, "  %-9s %s\n", s.name, s.what);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    int mib = 32;
    // -1 means every stream; FindStream puts a chosen stream's index here.
    int only = -1;
    int repeat = 1;
    bool on = true;
    bool off = true;
    const char* face = nullptr;
    for (int i = 1; i < argc; i++) {
        const char* option = argv[i];
        // Each option takes the next argument as its value. At the end of the line the value is
        // empty, which atoi turns into 0 and the checks below refuse.
        const char* value = i + 1 < argc ? argv[++i] : "";
        if (!strcmp(option, "--help"))
            return Usage(stdout, 0);
        BOOL known = FALSE;
        if (!strcmp(option, "--mib")) {
            // Text that is no number also gives 0 and so ends in the usage text.
            mib = atoi(value);
            known = mib > 0;
        } else if (!strcmp(option, "--repeat")) {
            repeat = atoi(value);
            known = repeat > 0;
        } else if (!strcmp(option, "--face")) {
            face = value;
            known = *value != 0;
        } else if (!strcmp(option, "--stream")) {
            known = bench::FindStream(value, &only) != nullptr;
        } else if (!strcmp(option, "--drawing")) {
            // Each flag is cleared only by the opposite word, so "both" leaves the two set. A
            // misspelt word would too, but the check below rejects it.
            on = strcmp(value, "off") != 0;
            off = strcmp(value, "on") != 0;
            known = !strcmp(value, "on") || !strcmp(value, "off") || !strcmp(value, "both");
        }
        if (!known)
            return Usage(stderr, 2);
    }
    for (int s = 0; s < bench::kStreamCount; s++) {
        if (only >= 0 && s != only)
            continue;
        // Made once per stream, outside the timing, so that both passes and all their repeats are
        // fed identical bytes.
        std::string bytes = bench::MakeStream(s, (size_t)mib << 20);
        // Pass 0 draws and pass 1 does not, so with both selected the "on" line comes first.
        for (int pass = 0; pass < 2; pass++) {
            bool drawing = pass == 0;
            if (drawing ? !on : !off)
                continue;
            double seconds = bench::BestSeconds(repeat, [&] {
                return FeedSeconds(bytes, bench::kStreams[s], drawing, face);
            });
            // A failed setup ends the program; lines already printed for earlier runs stay valid.
            if (seconds <= 0) {
                fprintf(stderr, "termfeed: cannot set up the terminal\n");
                return 1;
            }
            // Exactly 32 MiB, 33554432 bytes, in 0.5 s prints 67.1.
            printf("%s %s %.1f\n", bench::kStreams[s].name, drawing ? "on" : "off",
                   (double)bytes.size() / 1e6 / seconds);
            // Shows each result as soon as it is measured, even when the output goes to a pipe or
            // file.
            fflush(stdout);
        }
    }
    return 0;
}
