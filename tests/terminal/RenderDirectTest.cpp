// The glyph and line-drawing copies written straight into the back buffer
// against GDI's own BitBlt: the same random stream drawn both ways leaves
// byte-identical back buffers.
#include "platform/win32.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "RenderTerminalFixture.h"
#include "terminal/BackBuffer.h"
#include "terminal/MonoMask.h"

namespace {

// A stream of every kind of change the renderer draws: text in every
// colour and attribute, line drawing, cursor moves, scroll regions,
// insertion and deletion, erases and line feeds that scroll.
std::string RandomStream(unsigned seed, int pieces, bool doubleByte)
{
    unsigned state = seed;
    auto next = [&](unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    static const char* const kControls[] = {
        "\r\n", "\n", "\x1b[K", "\x1b[1K", "\x1b[J", "\x1b(0", "\x1b(B", "\x0e", "\x0f",
        "\x1b[4h", "\x1b[4l", "\x1b[?7h", "\x1b[?7l", "\x1b[r", "\x1bM", "\x1b" "D", "\b",
    };
    std::string out;
    char buffer[32];
    for (int i = 0; i < pieces; i++) {
        switch (next(8)) {
        case 0:
            snprintf(buffer, sizeof(buffer), "\x1b[%u;%uH", next(12) + 1, next(42) + 1);
            out += buffer;
            break;
        case 1:
            snprintf(buffer, sizeof(buffer), "\x1b[%u;%u;%um", next(10), 30 + next(8),
                     40 + next(8));
            out += buffer;
            break;
        case 2:
            out += kControls[next(sizeof(kControls) / sizeof(kControls[0]))];
            break;
        case 3:
            snprintf(buffer, sizeof(buffer), "\x1b[%u%c", next(4) + 1, "LM@PX"[next(5)]);
            out += buffer;
            break;
        case 4:
            snprintf(buffer, sizeof(buffer), "\x1b[%u;%ur", next(5) + 1, next(6) + 5);
            out += buffer;
            break;
        case 5:
            if (doubleByte) {
                out += "\x88\x9f\x93\xfa";
                break;
            }
            // fall through: a run of 8-bit text
        default:
            for (unsigned n = next(30); n > 0; n--)
                out += (char)(doubleByte ? 0x20 + next(0x5f) : 0x20 + next(0xe0));
            break;
        }
    }
    return out;
}

struct DirectCase {
    const char* name;
    int fontNumber;
    bool doubleByte;
    bool underline;
};

}  // namespace

class RenderDirectTest : public RenderTerminalTest
{
protected:
    void TearDown() override
    {
        CMonoMask::s_bGdiOnly = FALSE;
        RenderTerminalTest::TearDown();
    }

    // The back buffer after the stream, with a few inverted areas, drawn
    // one way or the other.
    std::vector<BYTE> Draw(const DirectCase& c, const std::string& stream, BOOL gdiOnly)
    {
        CMonoMask::s_bGdiOnly = gdiOnly;
        TERMINAL_OPTIONS options = RenderOptions(c.fontNumber);
        options.underline = c.underline;
        if (c.doubleByte)
            CTermHarness::UseShiftJis(&options);
        Open(options, 41, 13);
        for (size_t done = 0; done < stream.size(); done += 97)
            m_term->Feed(m_owner, (const BYTE*)stream.data() + done,
                         (int)(stream.size() - done < 97 ? stream.size() - done : 97));
        RECT areas[] = { { 0, 0, 13, 7 }, { 200, 100, 246, 130 }, { 30, 20, 31, 21 } };
        for (const RECT& r : areas)
            m_term->InvertArea(&r);
        GdiFlush();
        const CBackBuffer* b = m_term->m_pBackBuffer;
        const BYTE* bits = b->m_pBits;
        return std::vector<BYTE>(bits, bits + b->m_header.biSizeImage);
    }
};

TEST_F(RenderDirectTest, DirectCopiesEqualGdisPixelForPixel)
{
    const DirectCase cases[] = {
        { "font 1", 1, false, false },
        { "font 2", 2, false, false },
        { "font 1, underlined", 1, false, true },
        { "font 2, Shift-JIS", 2, true, false },
    };
    for (const DirectCase& c : cases) {
        for (unsigned seed = 1; seed <= 3; seed++) {
            std::string stream = RandomStream(seed, 3000, c.doubleByte);
            std::vector<BYTE> direct = Draw(c, stream, FALSE);
            int width = m_term->m_pBackBuffer->m_header.biWidth;
            std::vector<BYTE> gdi = Draw(c, stream, TRUE);
            ASSERT_EQ(direct.size(), gdi.size()) << c.name;
            size_t at = 0;
            while (at < direct.size() && direct[at] == gdi[at])
                at++;
            int stride = ((width * 8 + 31) & ~31) / 8;
            EXPECT_EQ(direct.size(), at) << c.name << ", seed " << seed << ": first difference at row "
                                         << at / stride << " (from the bottom), column " << at % stride;
        }
    }
}
