// What the window shows after a stream: every change drawn into the back
// buffer reaches the screen, whether the window's thread paints while a
// worker feeds, only after it, or is itself the one feeding.
#include "platform/win32.h"
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "ui_test.h"
#include "TermHarness.h"
#include "terminal/BackBuffer.h"

namespace {

// The source's pixels in 32-bit colour: the window's client or the back
// buffer read the same way.
std::vector<DWORD> Pixels(HDC source, int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    HBITMAP dib = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(dc, dib);
    BitBlt(dc, 0, 0, width, height, source, 0, 0, SRCCOPY);
    GdiFlush();
    std::vector<DWORD> out((DWORD*)bits, (DWORD*)bits + width * height);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
    for (DWORD& p : out)
        p &= 0xFFFFFF;
    return out;
}

struct FeedJob {
    CTermHarness* harness;
    std::string bytes;
    size_t block;
};

DWORD WINAPI FeedJobOnWorker(void* arg)
{
    FeedJob* job = (FeedJob*)arg;
    job->harness->Feed(job->bytes.data(), job->bytes.size(), job->block);
    return 0;
}

// Text that scrolls, is overwritten in place (a change inside what an
// earlier block made dirty), changes colour and ends with a short change.
std::string Stream()
{
    std::string s;
    for (int i = 0; i < 60; i++)
        s += "\x1b[3" + std::to_string(i % 8) + "mline " + std::to_string(i) + " of the stream\r\n";
    for (int i = 0; i < 30; i++)
        s += "\x1b[H\x1b[0m" + std::string(10, (char)('a' + i % 26));
    return s + "\x1b[5;5Hend";
}

enum PaintWhen { PAINT_WHILE_FED, PAINT_AFTER, FED_ON_WINDOW_THREAD };

struct PaintCase {
    const char* name;
    PaintWhen when;
    size_t block;
};

}  // namespace

TEST(RenderPaint, TheWindowShowsTheBackBufferAfterEveryStream)
{
    const PaintCase cases[] = {
        { "painted while a worker feeds", PAINT_WHILE_FED, 64 },
        { "painted while a worker feeds, one-byte blocks", PAINT_WHILE_FED, 1 },
        { "painted only once the worker is done", PAINT_AFTER, 64 },
        { "fed on the window's thread, no message handled", FED_ON_WINDOW_THREAD, 64 },
    };
    for (const PaintCase& c : cases) {
        CTermHarness h;
        ASSERT_TRUE(h.Create(40, 12, CTermHarness::DefaultOptions(), TRUE)) << c.name;
        PumpFor(200);
        FeedJob job = { &h, Stream(), c.block };
        if (c.when == FED_ON_WINDOW_THREAD) {
            FeedJobOnWorker(&job);
        } else {
            HANDLE worker = CreateThread(NULL, 0, FeedJobOnWorker, &job, 0, NULL);
            ASSERT_NE((HANDLE)NULL, worker) << c.name;
            if (c.when == PAINT_WHILE_FED)
                PumpUntil([&] { return WaitForSingleObject(worker, 0) == WAIT_OBJECT_0; }, 60000);
            ASSERT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(worker, 60000)) << c.name;
            CloseHandle(worker);
            PumpUntil([&] { return !GetUpdateRect(h.owner, NULL, FALSE); }, 5000);
        }
        EXPECT_FALSE(GetUpdateRect(h.owner, NULL, FALSE)) << c.name;
        int width = h.term->m_cxClient, height = h.term->m_cyClient;
        HDC window = GetDC(h.owner);
        std::vector<DWORD> shown = Pixels(window, width, height);
        ReleaseDC(h.owner, window);
        h.term->Lock();
        std::vector<DWORD> drawn = Pixels(h.term->BackBufferDC(), width, height);
        h.term->Unlock();
        size_t at = 0;
        while (at < shown.size() && shown[at] == drawn[at])
            at++;
        EXPECT_EQ(shown.size(), at) << c.name << ": first difference at row " << at / width
                                    << ", column " << at % width;
    }
}

namespace {

std::vector<BYTE> BackBufferBytes(CTermHarness* h)
{
    GdiFlush();
    const CBackBuffer* b = h->term->m_pBackBuffer;
    return std::vector<BYTE>(b->m_pBits, b->m_pBits + b->m_header.biSizeImage);
}

}  // namespace

// The blink step inverts on the window's thread while a worker draws
// glyphs, scrolls and inserts straight into the bits: every write of
// either side is made under the lock, so a pass that inverts twice falls
// between two blocks and leaves exactly the picture of the stream.
TEST(RenderPaint, InversionsWhileAWorkerDrawsLeaveItsPicture)
{
    std::string stream;
    for (int i = 0; i < 40; i++)
        stream += Stream() + "\x1b[4h\x1b[3;1Hinserted\x1b[4l\x1b" "D\x1b" "D";
    CTermHarness quiet;
    ASSERT_TRUE(quiet.Create(40, 12, CTermHarness::DefaultOptions()));
    quiet.Feed(stream.data(), stream.size(), 64);
    std::vector<BYTE> expected = BackBufferBytes(&quiet);

    CTermHarness h;
    ASSERT_TRUE(h.Create(40, 12, CTermHarness::DefaultOptions()));
    FeedJob job = { &h, stream, 64 };
    HANDLE worker = CreateThread(NULL, 0, FeedJobOnWorker, &job, 0, NULL);
    ASSERT_NE((HANDLE)NULL, worker);
    const RECT areas[] = { { 0, 0, 240, 120 }, { 6, 10, 60, 20 }, { 100, 50, 101, 51 } };
    int inversions = 0;
    while (WaitForSingleObject(worker, 0) != WAIT_OBJECT_0) {
        // As the blink step does, the pass holds the lock.
        const RECT& r = areas[inversions++ % 3];
        h.term->Lock();
        h.term->InvertArea(&r);
        h.term->InvertArea(&r);
        h.term->Unlock();
    }
    CloseHandle(worker);
    EXPECT_GT(inversions, 0);
    EXPECT_TRUE(expected == BackBufferBytes(&h)) << inversions << " double inversions";
}
