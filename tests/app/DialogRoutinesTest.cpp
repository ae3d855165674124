/*
 * Tests the dialog helpers against real GDI objects and real windows: fonts scaled from tenths of
 * a point, title bands painted into a memory bitmap and read back pixel by pixel, a dialog made
 * scrollable, and controls rearranged after a change of layout. The font and title tests come in
 * pairs, one that needs a screen at 96 DPI and one at 192, so a run on one screen can pass just
 * one of each pair. The scroll tests compare values that must agree: the position of the bar, the
 * offset kept in the dialog's user data and the actual places of the children.
 */
#include "platform/win32.h"
#include <commctrl.h>
#include "gtest_wrap.h"
#include "recording_window.h"
#include "app/DialogRoutines.h"

namespace {

int ScreenDpi()
{
    HDC screen = GetDC(NULL);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(NULL, screen);
    return dpi;
}

// ---- fonts and painting ----

struct FontCase {
    LONG tenthsOfPoint;
    LONG pixels;
};

// Runs each height with no DC and with a memory DC, since the result must be the same for both.
// CreateScaledFont writes the pixel height back into the LOGFONT it is given, so that structure
// and the font read back with GetObjectW are both compared. The structure is built anew for each
// call, because its height has been converted by then.
void ExpectScaledFonts(const FontCase* cases, size_t count)
{
    HDC memory = CreateCompatibleDC(NULL);
    for (size_t i = 0; i < count; i++) {
        for (HDC dc : { (HDC)NULL, memory }) {
            LOGFONTW font = {};
            font.lfHeight = cases[i].tenthsOfPoint;
            lstrcpyW(font.lfFaceName, L"Tahoma");
            HFONT made = CreateScaledFont(&font, dc);
            ASSERT_TRUE(made);
            EXPECT_EQ(cases[i].pixels, font.lfHeight) << cases[i].tenthsOfPoint;
            LOGFONTW back = {};
            GetObjectW(made, sizeof back, &back);
            EXPECT_EQ(cases[i].pixels, back.lfHeight) << cases[i].tenthsOfPoint;
            DeleteObject(made);
        }
    }
    DeleteDC(memory);
}

TEST(ScaledFont, TenthsOfAPointBecomeCharacterPixelsAt96Dpi)
{
    // Stops the test on a screen with another DPI, where the pixel values below do not hold.
    ASSERT_EQ(96, ScreenDpi());
    // The height is tenths * DPI / 720 with the fraction dropped, then made negative, which GDI
    // reads as character height. 85 gives 85 * 96 / 720 = 11.33 and so -11; 7 gives 0.93 and so 0.
    // A height that is already negative gives the same result as its positive twin.
    const FontCase cases[] = {
        { 85, -11 }, { 100, -13 }, { -85, -11 }, { 720, -96 }, { 7, 0 }, { 0, 0 },
    };
    ExpectScaledFonts(cases, ARRAYSIZE(cases));
    EXPECT_EQ(NULL, CreateScaledFont(NULL, NULL));
    EXPECT_FALSE(IsHighDpiScreen());
}

TEST(ScaledFont, HiDpiDoublesThePixels)
{
    ASSERT_EQ(192, ScreenDpi());
    // 85 (22.67) and 100 (26.67) would both come out one higher if the fraction were rounded
    // instead of dropped.
    const FontCase cases[] = {
        { 85, -22 }, { 100, -26 }, { -85, -22 }, { 720, -192 }, { 3, 0 },
    };
    ExpectScaledFonts(cases, ARRAYSIZE(cases));
    EXPECT_TRUE(IsHighDpiScreen());
}

// A memory picture to paint into, filled with a colour nothing else uses.
class Canvas {
public:
    static const int kWidth = 240;
    static const int kHeight = 140;
    static constexpr COLORREF kUnpainted = RGB(1, 2, 3);

    Canvas()
    {
        HDC screen = GetDC(NULL);
        dc = CreateCompatibleDC(screen);
        // Made from the screen DC, because a new memory DC holds a one-pixel monochrome bitmap,
        // and a bitmap compatible with that would lose the colours.
        bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
        ReleaseDC(NULL, screen);
        old = SelectObject(dc, bitmap);
        RECT all = { 0, 0, kWidth, kHeight };
        HBRUSH brush = CreateSolidBrush(kUnpainted);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }

    ~Canvas()
    {
        // The bitmap has to be out of the DC before it is deleted; GDI does not delete one that is
        // still selected.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }

    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }

    // Ink is any pixel neither the background nor unpainted. Returns the
    // first row from top to bottom (exclusive) with ink left of toX, or -1;
    // *lastRow the last such row, *firstX the leftmost ink.
    int FirstInkRow(COLORREF background, int toX, int top, int bottom,
                    int* lastRow, int* firstX) const
    {
        // *lastRow is written only when ink is found, so the caller presets it; *firstX ends as
        // toX when there is none.
        int first = -1;
        *firstX = toX;
        for (int y = top; y < bottom; y++) {
            for (int x = 0; x < toX; x++) {
                COLORREF pixel = At(x, y);
                if (pixel != background && pixel != kUnpainted) {
                    if (first < 0)
                        first = y;
                    *lastRow = y;
                    if (x < *firstX)
                        *firstX = x;
                }
            }
        }
        return first;
    }

    HDC dc;

private:
    HBITMAP bitmap;
    HGDIOBJ old;
};

TEST(FillSolidColor, FillsExactlyTheRectangle)
{
    Canvas canvas;
    // Right and bottom are exclusive: columns 10 to 29 and rows 20 to 24 are filled, so (29, 24)
    // is the last painted pixel, and (30, 24) and (29, 25) are just outside.
    RECT rect = { 10, 20, 30, 25 };
    EXPECT_TRUE(FillSolidColor(canvas.dc, &rect, RGB(200, 10, 10)));
    EXPECT_EQ(RGB(200, 10, 10), canvas.At(10, 20));
    EXPECT_EQ(RGB(200, 10, 10), canvas.At(29, 24));
    EXPECT_EQ(Canvas::kUnpainted, canvas.At(30, 24));
    EXPECT_EQ(Canvas::kUnpainted, canvas.At(29, 25));
    EXPECT_EQ(Canvas::kUnpainted, canvas.At(9, 20));
}

// The band is twice the text height of bold 8.5-point Tahoma, so it is
// measured here with a font made independently at the known pixel size.
int ExpectedBand(HDC dc, int pixels)
{
    // The negative height asks for character height, as the scaled fonts do: 8.5 points are 11
    // pixels at 96 DPI and 22 at 192.
    HFONT font = CreateFontW(-pixels, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    DeleteObject(font);
    return 2 * metrics.tmHeight;
}

void ExpectTitleBands(int fontPixels)
{
    // The second case starts away from the left and top edges and ends before the canvas does.
    // That tells x = 0 apart from rect.left and leaves room to check the pixels beside the band.
    struct Case {
        RECT rect;
        LPCWSTR title;
    } cases[] = {
        { { 0, 0, 240, 100 }, L"Info" },
        { { 30, 10, 200, 120 }, L"SSH Known Hosts" },
        { { 0, 0, 240, 100 }, L"" },
    };
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    COLORREF line = GetSysColor(COLOR_BTNTEXT);
    int border = GetSystemMetrics(SM_CYBORDER);
    for (const Case& c : cases) {
        Canvas canvas;
        // A copy, because DrawDialogTitle turns the rectangle into that of the separator: from x =
        // 0 to the old right edge, one border high, right under the band. c.rect keeps the place
        // asked for.
        RECT rect = c.rect;
        int band = ExpectedBand(canvas.dc, fontPixels);
        int bottom = DrawDialogTitle(canvas.dc, &rect, c.title);
        int top = c.rect.top;
        int separator = top + band;

        EXPECT_EQ(separator + border, bottom) << c.rect.left;
        EXPECT_EQ(0, rect.left);
        EXPECT_EQ(separator, rect.top);
        EXPECT_EQ(c.rect.right, rect.right);
        EXPECT_EQ(separator + border, rect.bottom);

        // The band spans the rectangle; the separator starts at x = 0.
        EXPECT_EQ(face, canvas.At(c.rect.left, top));
        EXPECT_EQ(face, canvas.At(c.rect.right - 1, separator - 1));
        EXPECT_EQ(line, canvas.At(0, separator));
        EXPECT_EQ(line, canvas.At(c.rect.right - 1, separator + border - 1));
        if (c.rect.right < Canvas::kWidth) {
            EXPECT_EQ(Canvas::kUnpainted, canvas.At(c.rect.right, separator));
        }
        EXPECT_EQ(Canvas::kUnpainted, canvas.At(c.rect.left + 1, separator + border));
        // With a left edge of 30 the text still begins at about band / 4, to the left of the fill.
        // Row top + 1 lies above the text, so the pixel beside the band is still unpainted there.
        if (c.rect.left > 0) {
            EXPECT_EQ(Canvas::kUnpainted, canvas.At(c.rect.left - 1, top + 1));
        }

        // The text starts a quarter band from x = 0, centred in the band.
        int lastRow = -1, firstX = 0;
        int firstRow = canvas.FirstInkRow(face, c.rect.right, top, separator, &lastRow, &firstX);
        // An empty title still gets its band and separator, but no ink.
        if (!c.title[0]) {
            EXPECT_EQ(-1, firstRow);
            continue;
        }
        ASSERT_GE(firstRow, 0) << c.rect.left;
        EXPECT_GE(firstX, band / 4);
        EXPECT_LE(firstX, band / 4 + 3);
        // The text is half as high as the band, so centring leaves a quarter above and below it;
        // one pixel is allowed for rounding.
        EXPECT_GE(firstRow, top + band / 4 - 1);
        EXPECT_LE(lastRow, top + band * 3 / 4 + 1);
    }
}

TEST(DialogTitle, BandIsTwiceTheTextHighWithASeparatorBelow)
{
    ASSERT_EQ(96, ScreenDpi());
    ExpectTitleBands(11);
}

TEST(DialogTitle, HiDpiBandFollowsTheLargerFont)
{
    ASSERT_EQ(192, ScreenDpi());
    ExpectTitleBands(22);
}

// ---- scrollable dialogs ----

class ScrollTest : public ::testing::Test {
protected:
    static constexpr int kClientHeight = 268;

    void SetUp() override
    {
        // A WS_POPUP window has no caption or border here, so its client height is the full
        // kClientHeight.
        dialog = CreateRecordingWindow(0, 26, 240, kClientHeight, WS_POPUP);
        ASSERT_TRUE(dialog);
        cyMenu = GetSystemMetrics(SM_CYMENU);
    }

    void TearDown() override { DestroyWindow(dialog); }

    // Children whose lowest one (hidden) ends at bottom.
    void AddChildren(int bottom)
    {
        // With bottom = 400 the hidden child covers 350 to 400, while the visible ones end at 120.
        // Code that skipped hidden children would therefore find a much smaller content height.
        const int tops[] = { 0, 100, bottom - 50 };
        const int heights[] = { 20, 20, 50 };
        for (int i = 0; i < 3; i++) {
            children[i] = CreateWindowExW(0, L"STATIC", L"x", WS_CHILD | (i < 2 ? WS_VISIBLE : 0),
                                          5, tops[i], 100, heights[i], dialog,
                                          (HMENU)(INT_PTR)(100 + i), NULL, NULL);
            originalTops[i] = tops[i];
        }
    }

    int TopOf(HWND child)
    {
        RECT rect;
        GetWindowRect(child, &rect);
        // Converts both corners from screen to client coordinates of the dialog; a child scrolled
        // out at the top gets a negative value.
        MapWindowPoints(NULL, dialog, (POINT*)&rect, 2);
        return rect.top;
    }

    // Checks that the offset in GWLP_USERDATA and the children agree. An offset of 30 puts the
    // child from 100 at 70, so each top is its original minus the offset.
    void ExpectScrolledTo(int offset, const char* what)
    {
        EXPECT_EQ(offset, (int)GetWindowLongPtrW(dialog, GWLP_USERDATA)) << what;
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(originalTops[i] - offset, TopOf(children[i])) << what << " child " << i;
    }

    SCROLLINFO Info()
    {
        SCROLLINFO info = { sizeof info, SIF_ALL };
        GetScrollInfo(dialog, SB_VERT, &info);
        return info;
    }

    bool HasBar() { return (GetWindowLongW(dialog, GWL_STYLE) & WS_VSCROLL) != 0; }

    // The highest position with the content ending at 400.
    int MaxPos() { return 400 + cyMenu / 2 - kClientHeight + 1; }

    HWND dialog = NULL;
    HWND children[3] = {};
    int originalTops[3] = {};
    int cyMenu = 0;
};

TEST_F(ScrollTest, ContentBottomCountsEveryChildVisibleOrNot)
{
    EXPECT_EQ(0, GetDialogContentBottom(dialog));
    AddChildren(400);
    EXPECT_EQ(400, GetDialogContentBottom(dialog));
}

TEST_F(ScrollTest, ABarIsAddedOnlyWhenTheContentDoesNotFit)
{
    struct Case {
        int bottom;
        bool added;
    } cases[] = {
        { 200, false }, { kClientHeight, false }, { kClientHeight + 1, true }, { 400, true },
    };
    for (const Case& c : cases) {
        // Each case needs a new dialog, as the children and the bar of the one before would still
        // count. The fixture's own TearDown destroys the last one.
        TearDown();
        SetUp();
        AddChildren(c.bottom);
        // TRUE means that the bar was added by this call. Content ending at 268 still fits, and at
        // 269 it does not.
        EXPECT_EQ(c.added, UpdateDialogScroll(dialog, TRUE) != FALSE) << c.bottom;
        EXPECT_EQ(c.added, HasBar()) << c.bottom;
        EXPECT_EQ(0, GetDialogScrollPos(dialog));
        if (!c.added)
            continue;
        SCROLLINFO info = Info();
        EXPECT_EQ(0, info.nMin);
        // Half a menu height is added under the content as a margin, though it does not count in
        // deciding whether the content fits.
        EXPECT_EQ(c.bottom + cyMenu / 2, info.nMax);
        EXPECT_EQ((UINT)kClientHeight, info.nPage);
        EXPECT_EQ(0, info.nPos);
        RECT client;
        GetClientRect(dialog, &client);
        EXPECT_EQ(kClientHeight, client.bottom);
        ExpectScrolledTo(0, "added");
    }
}

TEST_F(ScrollTest, ScrollCodesMoveTheChildrenByThePosition)
{
    AddChildren(400);
    ASSERT_TRUE(UpdateDialogScroll(dialog, TRUE));
    // A line is one menu height. Page down from 0 ends at the highest position, so a page is at
    // least that long, and page up from 100 has to be stopped at 0. The thumb value matters for
    // the two thumb codes; the end of scrolling keeps 40 although its thumb is 0.
    struct Case {
        const char* what;
        int start;
        UINT code;
        int thumb;
        int expected;  // -1: the highest position
    } cases[] = {
        { "page down from the top", 0, SB_PAGEDOWN, 0, -1 },
        { "line down", 0, SB_LINEDOWN, 0, cyMenu },
        { "line down near the end", -1, SB_LINEDOWN, 0, -1 },
        { "line up", cyMenu + 5, SB_LINEUP, 0, 5 },
        { "line up near the top", 5, SB_LINEUP, 0, 0 },
        { "page up", 100, SB_PAGEUP, 0, 0 },
        { "bottom", 0, SB_BOTTOM, 0, -1 },
        { "top", 100, SB_TOP, 0, 0 },
        { "thumb track", 0, SB_THUMBTRACK, 77, 77 },
        { "thumb position", 10, SB_THUMBPOSITION, 33, 33 },
        { "end of scrolling", 40, SB_ENDSCROLL, 0, 40 },
    };
    for (const Case& c : cases) {
        int start = c.start < 0 ? MaxPos() : c.start;
        int expected = c.expected < 0 ? MaxPos() : c.expected;
        // The thumb code sets a position directly, so it serves to reach the start, which is
        // checked first to tell a bad start from a bad step.
        HandleDialogVScroll(dialog, SB_THUMBPOSITION, start);
        ExpectScrolledTo(start, "start");
        HandleDialogVScroll(dialog, c.code, c.thumb);
        EXPECT_EQ(expected, GetDialogScrollPos(dialog)) << c.what;
        ExpectScrolledTo(expected, c.what);
    }
}

TEST_F(ScrollTest, RemovingTheBarPutsTheChildrenBack)
{
    AddChildren(400);
    // There is no bar to remove yet, so nothing changes and the result is FALSE.
    EXPECT_FALSE(UpdateDialogScroll(dialog, FALSE));
    ASSERT_TRUE(UpdateDialogScroll(dialog, TRUE));
    HandleDialogVScroll(dialog, SB_PAGEDOWN, 0);
    ExpectScrolledTo(MaxPos(), "page down");
    // Removing the bar has to undo the offset as well, or the children would stay shifted up with
    // no bar to bring them back.
    EXPECT_TRUE(UpdateDialogScroll(dialog, FALSE));
    EXPECT_FALSE(HasBar());
    EXPECT_EQ(0, GetDialogScrollPos(dialog));
    ExpectScrolledTo(0, "removed");
    EXPECT_FALSE(UpdateDialogScroll(dialog, FALSE));
}

TEST_F(ScrollTest, AResizeWhileScrollableTakesTheNewPage)
{
    AddChildren(400);
    ASSERT_TRUE(UpdateDialogScroll(dialog, TRUE));
    int range = 400 + cyMenu / 2;
    // With a menu 20 high the range is 410. At height 350 the highest position is 410 - 350 + 1 =
    // 61. Going back to 268 keeps 61, which is below the new highest position of 143. At 450 the
    // content fits.
    struct Step {
        bool toBottom;
        int height;
        int expectedPos;
    } steps[] = {
        { true, 350, range - 350 + 1 },  // the position follows the smaller range
        { false, kClientHeight, range - 350 + 1 },  // a smaller page keeps it
        { true, 450, 0 },  // the content fits: back to the top
    };
    for (const Step& s : steps) {
        if (s.toBottom)
            HandleDialogVScroll(dialog, SB_BOTTOM, 0);
        SetWindowPos(dialog, NULL, 0, 0, 240, s.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // A resize of a dialog that already scrolls gives FALSE, even when the content now fits.
        EXPECT_FALSE(UpdateDialogScroll(dialog, TRUE)) << s.height;
        EXPECT_EQ(s.expectedPos, Info().nPos) << s.height;
        ExpectScrolledTo(s.expectedPos, "resized");
        // The last step leaves open whether the bar stays; if it does, its page must match the new
        // height.
        if (HasBar()) {
            EXPECT_EQ((UINT)s.height, Info().nPage) << s.height;
        }
    }
}

TEST_F(ScrollTest, AnUnchangedSizeChangesNothing)
{
    AddChildren(400);
    ASSERT_TRUE(UpdateDialogScroll(dialog, TRUE));
    // Leaves the top first, so that an update which started over would show as a jump back to 0.
    HandleDialogVScroll(dialog, SB_LINEDOWN, 0);
    EXPECT_FALSE(UpdateDialogScroll(dialog, TRUE));
    ExpectScrolledTo(cyMenu, "unchanged");
    EXPECT_EQ((UINT)kClientHeight, Info().nPage);
}

TEST_F(ScrollTest, WithoutTheBarThePositionIsZero)
{
    AddChildren(400);
    SCROLLINFO info = { sizeof info, SIF_RANGE | SIF_POS, 0, 1000, 0, 50 };
    SetScrollInfo(dialog, SB_VERT, &info, FALSE);
    // The style bit is cleared after a position of 50 has been set, so the 0 must come from the
    // missing bar and not from the scroll information.
    SetWindowLongW(dialog, GWL_STYLE, GetWindowLongW(dialog, GWL_STYLE) & ~WS_VSCROLL);
    EXPECT_EQ(0, GetDialogScrollPos(dialog));
}

TEST_F(ScrollTest, ScrollingChildrenStoresTheOffset)
{
    AddChildren(400);
    // The argument is the new offset and not a distance: after 30, a call with 10 moves the
    // children down by 20.
    ScrollDialogChildren(dialog, 30);
    ExpectScrolledTo(30, "30");
    ScrollDialogChildren(dialog, 10);
    ExpectScrolledTo(10, "10");
    ScrollDialogChildren(dialog, 0);
    ExpectScrolledTo(0, "0");
}

// ---- controls after a change of layout ----

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX controls = { sizeof controls, ICC_UPDOWN_CLASS };
        // Registers the up-down class, without which Add could not create UPDOWN_CLASSW windows.
        InitCommonControlsEx(&controls);
        dialog = CreateRecordingWindow(0, 26, 240, 268, WS_POPUP);
        ASSERT_TRUE(dialog);
    }

    void TearDown() override { DestroyWindow(dialog); }

    // For a child window the menu argument carries the control id, by which Rect finds it again.
    HWND Add(LPCWSTR cls, UINT id, int x, int y, int cx, int cy, DWORD style = 0)
    {
        return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, dialog,
                               (HMENU)(INT_PTR)id, NULL, NULL);
    }

    RECT Rect(UINT id)
    {
        RECT rect = {};
        GetWindowRect(GetDlgItem(dialog, id), &rect);
        MapWindowPoints(NULL, dialog, (POINT*)&rect, 2);
        return rect;
    }

    HWND dialog = NULL;
};

TEST_F(ControlsTest, AdjustingForTheScrollBarWidensSomeAndMovesOthers)
{
    for (UINT id = 1; id <= 4; id++)
        ASSERT_TRUE(Add(L"STATIC", id, 10 * id, 20 * id, 100, 15));
    // Both lists end with 0. The ids 999 and 998 belong to no control and must be passed over;
    // control 4 is in neither list and has to stay as it is.
    const UINT widen[] = { 1, 2, 999, 0 };
    const UINT move[] = { 3, 998, 0 };
    int dx = GetSystemMetrics(SM_CXVSCROLL);
    RECT before[5];
    for (UINT id = 1; id <= 4; id++)
        before[id] = Rect(id);

    // TRUE takes the width of a vertical scroll bar off and FALSE gives it back, each time from
    // the current places. The order matters: FALSE first would widen the controls beyond their
    // starting size.
    for (BOOL narrow : { TRUE, FALSE }) {
        AdjustForScrollBar(dialog, widen, move, narrow);
        int step = narrow ? -dx : 0;
        for (UINT id : { 1u, 2u }) {
            RECT r = Rect(id);
            EXPECT_EQ(before[id].left, r.left) << id;
            EXPECT_EQ(before[id].top, r.top) << id;
            EXPECT_EQ(before[id].right + step, r.right) << id;
            EXPECT_EQ(before[id].bottom, r.bottom) << id;
        }
        RECT moved = Rect(3);
        EXPECT_EQ(before[3].left + step, moved.left);
        EXPECT_EQ(before[3].right + step, moved.right);
        EXPECT_EQ(before[3].top, moved.top);
        RECT untouched = Rect(4);
        EXPECT_TRUE(EqualRect(&before[4], &untouched));
    }
    // Neither a missing list nor an empty one may move a control.
    AdjustForScrollBar(dialog, NULL, NULL, TRUE);
    const UINT none[] = { 0 };
    AdjustForScrollBar(dialog, none, none, TRUE);
    RECT first = Rect(1);
    EXPECT_TRUE(EqualRect(&before[1], &first));
}

TEST_F(ControlsTest, UpDownsAreReattachedKeepingTheirEnabledState)
{
    const DWORD upDown = UDS_ALIGNRIGHT | UDS_SETBUDDYINT;
    HWND edit1 = Add(L"EDIT", 1004, 10, 10, 100, 20);
    HWND spin1 = Add(UPDOWN_CLASSW, 1003, 0, 0, 0, 0, upDown);
    HWND edit2 = Add(L"EDIT", 1014, 10, 40, 100, 20);
    HWND spin2 = Add(UPDOWN_CLASSW, 1037, 0, 0, 0, 0, upDown);
    ASSERT_TRUE(edit1 && spin1 && edit2 && spin2);
    // With UDS_ALIGNRIGHT the up-down takes its room from the right side of its buddy at this
    // call, so the edit is now narrower than 100.
    SendMessageW(spin1, UDM_SETBUDDY, (WPARAM)edit1, 0);
    SendMessageW(spin2, UDM_SETBUDDY, (WPARAM)edit2, 0);
    int spinWidth = Rect(1003).right - Rect(1003).left;
    ASSERT_GT(spinWidth, 0);
    EnableWindow(spin1, FALSE);

    // The other layout's places, at full width again.
    SetWindowPos(edit1, NULL, 50, 100, 100, 20, SWP_NOZORDER);
    SetWindowPos(edit2, NULL, 50, 140, 100, 20, SWP_NOZORDER);
    // Each pair is the up-down's id and then the edit's, and { 0, 0 } ends the list. No controls
    // have the ids 1005 and 1006, and the pair after them must still be handled.
    const UINT pairs[][2] = { { 1003, 1004 }, { 1005, 1006 }, { 1037, 1014 }, { 0, 0 } };
    ReattachUpDownBuddies(dialog, pairs);

    for (UINT id : { 1004u, 1014u }) {
        RECT edit = Rect(id);
        EXPECT_EQ(50, edit.left) << id;
        // One spin width is gone from the full 100; a width of 100 would mean that the buddy was
        // not attached anew.
        EXPECT_EQ(100 - spinWidth, edit.right - edit.left) << id;
    }
    RECT spin = Rect(1003);
    RECT edit = Rect(1004);
    EXPECT_NEAR(edit.right, spin.left, 2);
    EXPECT_EQ(edit.top, spin.top);
    EXPECT_EQ(edit1, (HWND)SendMessageW(spin1, UDM_GETBUDDY, 0, 0));
    EXPECT_EQ(edit2, (HWND)SendMessageW(spin2, UDM_GETBUDDY, 0, 0));
    // This one was disabled before the call, and attaching it again must not enable it.
    EXPECT_FALSE(IsWindowEnabled(spin1));
    EXPECT_TRUE(IsWindowEnabled(spin2));
    ReattachUpDownBuddies(dialog, NULL);
}

}  // namespace
