// The main window after a fast stream from a Telnet peer looks the same
// whether the glyphs, line-drawing cells, scrolls and inversions went
// straight into the back buffer's bits or through GDI alone: two
// screenshots of the whole screen, equal pixel for pixel. The pictures are
// left in the build folder.
#include "platform/win32.h"
#include <winsock2.h>
#include <algorithm>
#include <set>
#include <string>
#include "gtest_wrap.h"
#include "ui_test.h"
#include "MainWindowTestSupport.h"
#include "StreamPeer.h"
#include "whole_file.h"
#include "bench/BenchStreams.h"
#include "terminal/MonoMask.h"
#include "terminal/Terminal.h"
#include "test_id.h"

namespace {

// The benchmark's pieces mixed at random: plain lines, colour changes,
// cursor addressing, line-drawing boxes and scrolling lines, ending on
// a screen that shows each of them.
std::string MixedStream(size_t size)
{
    const int kinds[] = { 0, 1, 2, 3, 5 };
    bench::Random r(0x5eed);
    std::string out;
    while (out.size() < size)
        bench::AppendPiece(kinds[r.Below(5)], &r, &out);
    // Two pieces of each kind last, so the final screen holds them all.
    for (int kind : { 2, 0, 5, 1, 3 })
        for (int i = 0; i < 2; i++)
            bench::AppendPiece(kind, &r, &out);
    out += "\x1b[7mreverse\x1b[0m \x1b[4munderlined\x1b[0m \x1b[1mbold\x1b[0m\r\n";
    return out;
}

struct FontCase {
    DWORD fontNumber;
    const char* name;
};

class StreamScreenshotTest : public ::testing::TestWithParam<FontCase> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &wsa));
        ResetMainWindowRegistry();
        SetRegistryDword(HKEY_CURRENT_USER, kProgramKey, L"FontType",
                         GetParam().fontNumber << 16);
        wsprintfW(path, L"Z:\\tmp\\vexaro-stream-%u.Vexaro", TestProcessId());
    }

    void TearDown() override
    {
        CMonoMask::s_bGdiOnly = FALSE;
        DeleteFileW(path);
        ResetMainWindowRegistry();
        WSACleanup();
    }

    // The stream through a session of its own until the peer has closed,
    // the session has ended and the window has painted what it drew; then
    // the screen as a png in the build folder and as raw pixels.
    std::string ShowStream(CTestMainWindow& window, const std::string& stream, const char* way)
    {
        CStreamPeer peer;
        EXPECT_TRUE(peer.Start(stream));
        WritePlainSessionFile(path, peer.port);
        window.OpenSessionFile(path);
        EXPECT_TRUE(PumpDispatching(
            [&] {
                return peer.Done() && !window.m_pTelnet &&
                       !GetUpdateRect(window.m_hWnd, NULL, FALSE);
            },
            60000,
            [&](MSG& msg) {
                if (!window.PreTranslateMessage(&msg))
                    DispatchPlain(msg);
            }))
            << way;
        PumpFor(500);
        std::string name = std::string("vexaro-stream-") + GetParam().name + "-" + way;
        EXPECT_TRUE(TakeScreenshot((std::string(VEXARO_VIEW_SCREENSHOTS) + "/" + name +
                                    "-240x320.png").c_str()));
        char raw[MAX_PATH];
        wsprintfA(raw, "/tmp/%s-%u.ppm", name.c_str(), TestProcessId());
        std::string pixels;
        EXPECT_TRUE(TakeScreenshot(raw));
        EXPECT_TRUE(ReadWholeFile(raw, &pixels));
        DeleteFileA((std::string("Z:") + raw).c_str());
        return pixels;
    }

    WSADATA wsa;
    WCHAR path[MAX_PATH];
};

// Distinct RGB triples after the header of a binary ppm.
size_t ColourCount(const std::string& ppm)
{
    size_t at = 0;
    for (int field = 0; field < 4 && at != std::string::npos; field++)
        at = ppm.find_first_of(" \n", ppm.find_first_not_of(" \n", at));
    std::set<std::string> colours;
    for (at = at + 1; at + 3 <= ppm.size(); at += 3)
        colours.insert(ppm.substr(at, 3));
    return colours.size();
}

TEST_P(StreamScreenshotTest, TheDirectAndTheGdiPathsShowTheSamePixels)
{
    CTestMainWindow window;
    ASSERT_TRUE(window.Open());
    PumpFor(300);
    std::string stream = MixedStream(256 << 10);
    CMonoMask::s_bGdiOnly = FALSE;
    std::string direct = ShowStream(window, stream, "direct");
    CMonoMask::s_bGdiOnly = TRUE;
    std::string gdi = ShowStream(window, stream, "gdi");
    CMonoMask::s_bGdiOnly = FALSE;
    window.Close();
    ASSERT_FALSE(direct.empty());
    // Both pictures show the stream, not an empty window: text, colours,
    // the reversed and bold cells.
    EXPECT_GE(ColourCount(direct), 24u);
    ASSERT_EQ(direct.size(), gdi.size());
    size_t first = std::mismatch(direct.begin(), direct.end(), gdi.begin()).first - direct.begin();
    EXPECT_EQ(direct.size(), first) << "the screenshots differ from byte " << first;
}

INSTANTIATE_TEST_SUITE_P(BothBuiltInFonts, StreamScreenshotTest,
                         ::testing::Values(FontCase{1, "6x10"}, FontCase{2, "8x16"}),
                         [](const ::testing::TestParamInfo<FontCase>& info) {
                             return std::string("Font") + info.param.name;
                         });

}  // namespace
