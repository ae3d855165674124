// The benchmark's six host streams, made the same way by the terminal's
// bench (a Winelib program) and by the yardstick built natively, so this
// header uses the C++ library only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace bench {

struct StreamInfo {
    const char* name;
    const char* what;
    bool shiftJis;      // meant for code page 932
};

// The position in this table is the stream number: AppendPiece switches on it and MakeStream seeds
// from it, so the order here and the cases there must change together.
const StreamInfo kStreams[] = {
    { "plain", "printable text in lines of 70 characters", false },
    { "sgr", "a colour change (SGR) every few characters", false },
    { "cursor", "cursor addressing with short texts", false },
    { "linedraw", "DEC line-drawing boxes", false },
    { "sjis", "Shift-JIS text in code page 932", true },
    { "scroll", "short lines, every one scrolls the screen", false },
};
const int kStreamCount = sizeof(kStreams) / sizeof(kStreams[0]);

// A 32-bit xorshift generator, used because the same seed gives the same numbers in every build,
// whatever its C library.
class Random {
public:
    // Zero would stay zero through every shift and XOR, so it is replaced by 1.
    explicit Random(uint32_t seed) : state_(seed ? seed : 1) {}
    uint32_t Next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Gives 0 to n - 1; n must be above 0, as it is the divisor.
    int Below(int n) { return (int)(Next() % (uint32_t)n); }

private:
    uint32_t state_;
};

inline void AppendNumber(std::string* out, int n)
{
    // The longest int, -2147483648, needs 12 bytes with its end mark.
    char text[16];
    snprintf(text, sizeof(text), "%d", n);
    *out += text;
}

inline void AppendWord(std::string* out, Random* r)
{
    // Two to eight letters.
    int n = 2 + r->Below(7);
    for (int i = 0; i < n; i++)
        *out += (char)('a' + r->Below(26));
}

// One piece of the stream; pieces are repeated until the size is reached.
inline void AppendPiece(int stream, Random* r, std::string* out)
{
    switch (stream) {
    case 0: {
        size_t start = out->size();
        // The length is tested before each word, so a line ends with the first word and blank that
        // bring it to 70 or more, at most 78.
        while (out->size() - start < 70) {
            AppendWord(out, r);
            *out += ' ';
        }
        *out += "\r\n";
        break;
    }
    case 1:
        for (int word = 0; word < 7; word++) {
            *out += "\x1b[";
            AppendNumber(out, 30 + r->Below(8));
            // About half of the words get a background colour (40 to 47) beside the foreground (30
            // to 37).
            if (r->Below(2)) {
                *out += ';';
                AppendNumber(out, 40 + r->Below(8));
            }
            *out += 'm';
            AppendWord(out, r);
            *out += ' ';
        }
        *out += "\x1b[0m\r\n";
        break;
    case 2:
        *out += "\x1b[";
        AppendNumber(out, 1 + r->Below(24));
        *out += ';';
        // The last start column is 72, so a word of eight letters ends in column 79 and never
        // wraps on an 80-column screen.
        AppendNumber(out, 1 + r->Below(72));
        *out += 'H';
        AppendWord(out, r);
        break;
    case 3: {
        // The box is 6 to 65 columns wide with its two sides. ESC ( 0 selects the line-drawing
        // set, in which l, q, k, x, m and j are corners and lines; ESC ( B returns to ASCII.
        int width = 4 + r->Below(60);
        *out += "\x1b(0l";
        out->append(width, 'q');
        *out += "k\r\nx";
        out->append(width, ' ');
        *out += "x\r\nm";
        out->append(width, 'q');
        *out += "j\x1b(B\r\n";
        break;
    }
    case 4:
        for (int i = 0; i < 38; i++) {
            *out += (char)(0x88 + r->Below(0x98 - 0x88));
            // A trail byte runs from 0x40 to 0xFB, and 0x7F, which Shift-JIS does not use as one,
            // becomes 0x80. The 38 pairs fill 76 columns.
            int trail = 0x40 + r->Below(0xFC - 0x40);
            *out += (char)(trail == 0x7F ? 0x80 : trail);
        }
        *out += "\r\n";
        break;
    default:
        AppendWord(out, r);
        *out += "\r\n";
        break;
    }
}

inline std::string MakeStream(int stream, size_t size)
{
    // The seed depends on the stream number alone, so a shorter stream is the beginning of a
    // longer one of the same kind.
    Random r(0x12345u + (uint32_t)stream * 7919u);
    std::string out;
    // The longest piece, a box of width 63, has 207 bytes, so the last one fits in the spare 256
    // without a new allocation.
    out.reserve(size + 256);
    while (out.size() < size)
        AppendPiece(stream, &r, &out);
    // The cut is by bytes and may split an escape sequence or a double-byte character at the end.
    out.resize(size);
    return out;
}

// The shortest of runs timings: the run least disturbed by other load.
template <typename Feed>
double BestSeconds(int runs, Feed feed)
{
    double best = 0;
    for (int run = 0; run < runs; run++) {
        double t = feed();
        // A feed reports failure with a value of 0 or less; it ends the runs and reaches the
        // caller unchanged.
        if (t <= 0)
            return t;
        if (run == 0 || t < best)
            best = t;
    }
    return best;
}

inline const StreamInfo* FindStream(const char* name, int* index)
{
    // The index is written only on a match, so a caller's default survives an unknown name.
    for (int i = 0; i < kStreamCount; i++) {
        if (!strcmp(kStreams[i].name, name)) {
            *index = i;
            return &kStreams[i];
        }
    }
    return nullptr;
}

}  // namespace bench
