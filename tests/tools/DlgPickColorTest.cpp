// The colour picker on a real screen: its rectangles and window at 96
// and 192 dpi, the pen pressed, dragged and lifted with xdotool, and what
// it returns.
#include "platform/win32.h"
#include <vector>
#include "gtest_wrap.h"
#include "OptionsTestSupport.h"
#include "app/DialogRoutines.h"
#include "resources/resource.h"
#include "tools/DlgPickColor.h"

namespace {

// Bitmap 151 as stored: its colour under a pixel, read from the resource.
class PaletteResource
{
public:
    // Each step is skipped when the one before gave nothing, so a failure ends as a null info_,
    // which Loaded reports. The locked resource belongs to the module and is not released.
    PaletteResource()
    {
        HRSRC found = FindResourceW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(IDB_COLOR_PALETTE),
                                    (LPCWSTR)RT_BITMAP);
        HGLOBAL loaded = found ? LoadResource(GetModuleHandleW(NULL), found) : NULL;
        info_ = loaded ? (const BITMAPINFOHEADER*)LockResource(loaded) : NULL;
    }
    // Must hold before the other methods are called, since they read through info_ unchecked. At
    // takes one byte as one pixel, so a bitmap of another depth counts as not loaded.
    bool Loaded() const { return info_ && info_->biBitCount == 8; }
    int Width() const { return info_->biWidth; }
    int Height() const { return info_->biHeight; }
    COLORREF At(int x, int y) const
    {
        const RGBQUAD* table = (const RGBQUAD*)((const BYTE*)info_ + info_->biSize);
        int colours = info_->biClrUsed ? info_->biClrUsed : 256;
        const BYTE* bits = (const BYTE*)(table + colours);
        // Stored rows are padded to a multiple of four bytes: a width of 84 stays 84, one of 85
        // would take 88. The rows run from bottom to top, so with a height of 84 the row y = 0 is
        // found at 83 * stride.
        int stride = (Width() + 3) & ~3;
        BYTE index = bits[(Height() - 1 - y) * stride + x];
        return RGB(table[index].rgbRed, table[index].rgbGreen, table[index].rgbBlue);
    }

private:
    const BITMAPINFOHEADER* info_;
};

// The frame width and the rectangles the picker must use on this screen.
struct Layout
{
    RECT newSwatch, oldSwatch, palette;
    SIZE window;
};

Layout ExpectedLayout()
{
    int b = GetSystemMetrics(SM_CXBORDER);
    bool high = IsHighDpiScreen() != FALSE;
    if (!high && b < 2)
        b++;
    // With a border of 1 at 96 dpi, b is 2 and h is (84 - 2) / 2 = 41. The new swatch is then (2,
    // 2)-(42, 43), the old one (2, 45)-(42, 86) and the palette (44, 2)-(128, 86). The swatches
    // and the gap of b between them are as high as the palette; when 84 - b is odd, the old swatch
    // gets the pixel left over.
    int h = (84 - b) / 2, k = high ? 2 : 1;
    Layout l;
    SetRect(&l.newSwatch, k * b, k * b, k * (b + 40), k * (b + h));
    SetRect(&l.oldSwatch, k * b, k * (h + 2 * b), k * (b + 40), k * (84 + b));
    SetRect(&l.palette, k * (2 * b + 40), k * b, k * (84 + 2 * b + 40), k * (84 + b));
    // The margin at the left is repeated at the right, and both window borders are added: 2 + 2 *
    // 1 + 128 = 132 for a border of 1 at 96 dpi.
    l.window.cx = l.newSwatch.left + 2 * GetSystemMetrics(SM_CXBORDER) + l.palette.right;
    l.window.cy = l.newSwatch.top + 2 * GetSystemMetrics(SM_CYBORDER) + l.palette.bottom;
    return l;
}

std::string RectText(const RECT& r)
{
    char text[64];
    wsprintfA(text, "(%d, %d)-(%d, %d)", (int)r.left, (int)r.top, (int)r.right, (int)r.bottom);
    return text;
}

struct Picked
{
    INT_PTR result = 0;
    COLORREF color = 0;
};

// What a picker still open after the gestures is ended with.
const INT_PTR kStillOpen = 98;
// A timer procedure gets no pointer of the caller's, so the picker it has to end is kept here. It
// is null unless Pick is running.
CDlgPickColor* g_open;

VOID CALLBACK EndStillOpen(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_open)
        g_open->EndDialog(kStillOpen);
}

// Runs a picker on the colour at a place and the gestures; the picker's
// own loop then handles what they left, and a picker that has not ended
// a while later counts as still open.
Picked Pick(COLORREF initial, POINT place, std::function<void(HWND)> gestures)
{
    CDlgPickColor picker(initial, NULL);
    picker.m_ptPos = place;
    g_open = &picker;
    UINT_PTR timer = 0;
    Picked picked;
    picked.result = CDialogDriver::Run([&] { return picker.DoModal(); }, [&](HWND popup) {
        gestures(popup);
        // The second starts once the gestures are over. The timer belongs to no window, so the id
        // returned here is needed to stop it; its callback comes through the picker's own message
        // loop.
        timer = SetTimer(NULL, 0, 1000, EndStillOpen);
    });
    // The timer repeats, so it is stopped before the picker goes out of scope; a later tick could
    // otherwise end the picker of the next case.
    KillTimer(NULL, timer);
    g_open = NULL;
    picked.color = picker.m_crNew;
    return picked;
}

// The screen point of a client point of the pop-up.
POINT OnScreen(HWND popup, POINT client)
{
    ClientToScreen(popup, &client);
    return client;
}

void Xdotool(const char* args)
{
    // ASSERT_TRUE leaves only this function when the command fails: the test is marked failed, but
    // the remaining gestures still run.
    ASSERT_TRUE(RunHost("xdotool", args, true)) << args;
    PumpFor(150);
}

void PenDown(HWND popup, POINT at)
{
    POINT p = OnScreen(popup, at);
    char args[96];
    wsprintfA(args, "mousemove %d %d mousedown 1", (int)p.x, (int)p.y);
    Xdotool(args);
}

void PenMove(HWND popup, POINT at)
{
    POINT p = OnScreen(popup, at);
    char args[96];
    wsprintfA(args, "mousemove %d %d", (int)p.x, (int)p.y);
    Xdotool(args);
}

void PenUp(HWND popup, POINT at)
{
    PenMove(popup, at);
    Xdotool("mouseup 1");
}

POINT Middle(const RECT& r)
{
    return CenterOf(r);
}

// The rectangles and the window follow the border width; on a 96-dpi
// screen with a one-pixel border they are the picker's familiar numbers.
void ExpectLayout()
{
    Layout want = ExpectedLayout();
    CDlgPickColor picker(RGB(1, 2, 3), NULL);
    RECT window = {};
    Layout got = {};
    CDialogDriver::Run([&] { return picker.DoModal(); }, [&](HWND popup) {
        got.newSwatch = picker.m_rcNew;
        got.oldSwatch = picker.m_rcOld;
        got.palette = picker.m_rcPalette;
        window = WindowRectOf(popup);
        PostMessageW(popup, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(RectText(want.newSwatch), RectText(got.newSwatch));
    EXPECT_EQ(RectText(want.oldSwatch), RectText(got.oldSwatch));
    EXPECT_EQ(RectText(want.palette), RectText(got.palette));
    EXPECT_EQ(want.window.cx, window.right - window.left);
    EXPECT_EQ(want.window.cy, window.bottom - window.top);
    // Without a place it sits on the screen's bottom-left corner.
    EXPECT_EQ(0, window.left);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), window.bottom);
    if (GetSystemMetrics(SM_CXBORDER) == 1 && GetSystemMetrics(SM_CYBORDER) == 1 &&
        !IsHighDpiScreen()) {
        EXPECT_EQ("(2, 2)-(42, 43)", RectText(got.newSwatch));
        EXPECT_EQ("(2, 45)-(42, 86)", RectText(got.oldSwatch));
        EXPECT_EQ("(44, 2)-(128, 86)", RectText(got.palette));
        EXPECT_EQ(132, window.right - window.left);
        EXPECT_EQ(90, window.bottom - window.top);
    }
}

TEST(DlgPickColor, RectanglesAndWindowFollowTheBorder)
{
    ExpectLayout();
}

TEST(DlgPickColorHiDpi, RectanglesAndPaletteAreDoubled)
{
    ASSERT_TRUE(IsHighDpiScreen());
    ExpectLayout();
}

TEST(DlgPickColor, FrameIsFourStripsJustInside)
{
    HDC dc = CreateCompatibleDC(NULL);
    BITMAPINFO bmi = {};
    // The negative height makes the rows run from top to bottom, so bits[y * 10 + x] is the pixel
    // at (x, y). At 32 bits a pixel the rows need no padding.
    bmi.bmiHeader = {sizeof bmi.bmiHeader, 10, -8, 1, 32, BI_RGB};
    DWORD* bits = NULL;
    HBITMAP bitmap = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, (void**)&bits, NULL, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, 10, 8}, frame = {2, 1, 8, 7};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(CDlgPickColor::DrawFrameRect(dc, &frame, (HBRUSH)GetStockObject(BLACK_BRUSH)));
    // GDI may hold drawing back in a batch; without the flush the bits read directly below could
    // still be the old ones.
    GdiFlush();
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 10; x++) {
            bool inside = x >= 2 && x < 8 && y >= 1 && y < 7;
            // Right and bottom of the rectangle are exclusive: for (2, 1)-(8, 7) the last column
            // drawn is 7 and the last row 6. The mask below drops the unused fourth byte.
            bool edge = inside && (x == 2 || x == 7 || y == 1 || y == 6);
            EXPECT_EQ(edge ? 0u : 0xFFFFFFu, bits[y * 10 + x] & 0xFFFFFF) << x << "," << y;
        }
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// Each gesture on the real pop-up: the result, the colour and whether it
// stayed open.
void ExpectGestures()
{
    PaletteResource palette;
    ASSERT_TRUE(palette.Loaded());
    const COLORREF initial = RGB(10, 20, 30);
    Layout l = ExpectedLayout();
    int k = IsHighDpiScreen() ? 2 : 1;
    POINT place = {10, 30};
    // A palette point and the bitmap pixel it shows.
    POINT onPalette = {l.palette.left + 20 * k + k / 2, l.palette.top + 70 * k + k / 2};
    // At 192 dpi the bitmap pixel (20, 70) covers the 2 by 2 block from (40, 140), and the point
    // above lies at (41, 141) inside it; at 96 dpi k / 2 is 0 and the point is the pixel itself.
    COLORREF under = palette.At(20, 70);
    POINT elsewhere = {l.palette.left + 60 * k, l.palette.top + 10 * k};
    COLORREF underElsewhere = palette.At(60, 10);
    // The two places must differ in colour, or the drag case could not show that the colour at the
    // lift counts and not the one at the press.
    ASSERT_NE(under, underElsewhere);
    POINT gap = {l.newSwatch.right + (l.palette.left - l.newSwatch.right) / 2,
                 Middle(l.palette).y};

    struct
    {
        const char* name;
        std::function<void(HWND)> gestures;
        INT_PTR result;
        COLORREF color;
    } cases[] = {
        {"press, drag and lift on the palette",
         [&](HWND p) { PenDown(p, elsewhere); PenMove(p, Middle(l.palette)); PenUp(p, onPalette); },
         IDOK, under},
        {"drag back onto the old swatch", [&](HWND p) {
             PenDown(p, onPalette); PenUp(p, Middle(l.oldSwatch)); },
         IDOK, initial},
        {"lift in the gap keeps it open with the last colour", [&](HWND p) {
             PenDown(p, onPalette); PenUp(p, gap); },
         kStillOpen, under},
        {"press and lift on the new swatch", [&](HWND p) {
             PenDown(p, Middle(l.newSwatch)); PenUp(p, Middle(l.newSwatch)); },
         IDOK, initial},
        {"Esc cancels", [&](HWND p) {
             PenDown(p, onPalette); PenUp(p, gap);
             ASSERT_TRUE(RunHost("xdotool", "key Escape", true)); },
         IDCANCEL, under},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picked picked = Pick(initial, place, c.gestures);
        EXPECT_EQ(c.result, picked.result);
        EXPECT_EQ(c.color, picked.color);
    }
}

TEST(DlgPickColor, PenGesturesPickOrKeepTheColour)
{
    ExpectGestures();
}

TEST(DlgPickColorHiDpi, PenGesturesOnTheDoubledPalette)
{
    ExpectGestures();
}

// What the pop-up paints: the palette unchanged, the two swatches framed.
TEST(DlgPickColor, PaintsPaletteAndSwatches)
{
    PaletteResource palette;
    ASSERT_TRUE(palette.Loaded());
    Layout l = ExpectedLayout();
    CDlgPickColor picker(RGB(200, 10, 10), NULL);
    std::vector<std::pair<COLORREF, COLORREF>> seen;   // want, got
    CDialogDriver::Run([&] { return picker.DoModal(); }, [&](HWND popup) {
        UpdateWindow(popup);
        HDC dc = GetDC(popup);
        // The first and the last pixel of the 84 by 84 rectangle and one within. The offsets are
        // not scaled, so they need a screen where one bitmap pixel is one screen pixel, at 96 dpi.
        for (POINT p : {POINT{0, 0}, POINT{83, 83}, POINT{40, 12}})
            seen.push_back({palette.At(p.x, p.y),
                            GetPixel(dc, l.palette.left + p.x, l.palette.top + p.y)});
        POINT inside = Middle(l.oldSwatch);
        seen.push_back({RGB(200, 10, 10), GetPixel(dc, inside.x, inside.y)});
        seen.push_back({RGB(200, 10, 10), GetPixel(dc, Middle(l.newSwatch).x,
                                                   Middle(l.newSwatch).y)});
        seen.push_back({GetSysColor(COLOR_BTNSHADOW),
                        GetPixel(dc, l.oldSwatch.left, inside.y)});
        ReleaseDC(popup, dc);
        PostMessageW(popup, WM_CLOSE, 0, 0);
    });
    for (size_t i = 0; i < seen.size(); i++)
        EXPECT_EQ(seen[i].first, seen[i].second) << i;
}

} // namespace
