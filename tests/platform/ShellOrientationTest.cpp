/*
 * Tests what happens when the screen turns: full-screen windows and bars are resized, and
 * RelayoutDialog moves a dialog's controls to the places given in another template. The fixture
 * builds a full-screen dialog from the portrait template with a menu bar, then hides one control
 * and disables another to see whether a relayout keeps such states. Expected places come from
 * kControls in dialog units and are mapped to pixels before the comparison. The last tests feed
 * damaged template bytes to RelayoutDialogIndirect. SimulateScreenSize changes shared state, so
 * TearDown resets it.
 */
#include "platform/win32.h"
#include <cstring>
#include <vector>
#include "gtest_wrap.h"
#include "recording_window.h"
#include "ui_test.h"
#include "platform/shell/Orientation.h"
#include "platform/shell/Screen.h"
#include "platform/shell/Shell.h"
#include "shell_test_res.h"

namespace {

// Position and size in dialog units, as a template states them; InPixels turns them into a pixel
// rectangle.
struct Place {
    int x, y, cx, cy;
};

// A control of the test dialog: by id, or the n-th of the two statics.
struct Control {
    const char* name;
    int id;
    int staticIndex;
    Place portrait;
    Place landscape;
};

// Both statics have the id -1, so only their order tells them apart. ExpectStatesKept uses entry 2
// by its index, so keep the first static there.
const Control kControls[] = {
    { "edit", IDC_TEST_EDIT, 0, { P_EDIT }, { L_EDIT } },
    { "button", IDC_TEST_BUTTON, 0, { P_BUTTON }, { L_BUTTON } },
    { "first static", -1, 0, { P_STATIC1 }, { L_STATIC1 } },
    { "second static", -1, 1, { P_STATIC2 }, { L_STATIC2 } },
    { "combo box", IDC_TEST_COMBO, 0, { P_COMBO }, { L_COMBO } },
    { "check box", IDC_TEST_CHECK, 0, { P_CHECK }, { L_CHECK } },
};

class OrientationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageLog::Clear();
        dialog = CreateRecordingDialog(IDD_TEST_PORTRAIT);
        ASSERT_TRUE(dialog);
        SHINITDLGINFO info = { SHIDIM_FLAGS, dialog, SHIDIF_SIZEDLGFULLSCREEN };
        ASSERT_TRUE(SHInitDialog(&info));
        SHMENUBARINFO bar = { sizeof bar, dialog, SHCMBF_HMENU, IDM_TEST_BAR,
                              GetModuleHandleW(NULL) };
        ASSERT_TRUE(SHCreateMenuBar(&bar));
        menuBar = bar.hwndMB;
        // Both states differ from what the template sets up, so a relayout that showed or enabled
        // controls again would be noticed.
        ShowWindow(GetDlgItem(dialog, IDC_TEST_CHECK), SW_HIDE);
        EnableWindow(GetDlgItem(dialog, IDC_TEST_BUTTON), FALSE);
        ShowWindow(dialog, SW_SHOWNA);
    }

    void TearDown() override
    {
        // Zeros return to the real screen size, so a simulated one doesn't reach the next test.
        SimulateScreenSize(0, 0);
        DestroyWindow(dialog);
    }

    HWND Find(const Control& c)
    {
        if (c.id != -1)
            return GetDlgItem(dialog, c.id);
        int n = c.staticIndex;
        for (HWND child = GetWindow(dialog, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            // The id -1 is stored in 16 bits and reads back as 0xFFFF. The counter drops only at a
            // static: for index 1 the first static compares 1 and lowers it to 0, and the second
            // one matches.
            if (GetDlgCtrlID(child) == 0xFFFF && n-- == 0)
                return child;
        }
        return NULL;
    }

    RECT InPixels(const Place& p)
    {
        // A RECT holds edges, so the size is added to the position: 10, 20 with size 30, 40 gives
        // 10, 20, 40, 60 before mapping.
        RECT rect = { p.x, p.y, p.x + p.cx, p.y + p.cy };
        MapDialogRect(dialog, &rect);
        return rect;
    }

    RECT ClientRectOf(HWND child)
    {
        RECT rect;
        GetWindowRect(child, &rect);
        MapWindowPoints(NULL, dialog, (POINT*)&rect, 2);
        return rect;
    }

    // A combo box reports its closed height; its template height is the
    // dropped one.
    void ExpectAt(const Control& c, const Place& p, const char* layout)
    {
        HWND child = Find(c);
        // A failed assertion here leaves only this helper; the test goes on with the next control.
        ASSERT_TRUE(child) << c.name;
        RECT expected = InPixels(p);
        RECT actual = ClientRectOf(child);
        EXPECT_EQ(expected.left, actual.left) << layout << " " << c.name;
        EXPECT_EQ(expected.top, actual.top) << layout << " " << c.name;
        EXPECT_EQ(expected.right, actual.right) << layout << " " << c.name;
        if (c.id != IDC_TEST_COMBO) {
            EXPECT_EQ(expected.bottom, actual.bottom) << layout << " " << c.name;
        }
    }

    void ExpectStatesKept()
    {
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_TEST_CHECK)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_TEST_BUTTON)));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_TEST_EDIT)));
        WCHAR text[32];
        // The text shows that the first static is still the same control and wasn't swapped with
        // the second.
        GetWindowTextW(Find(kControls[2]), text, 32);
        EXPECT_EQ(0, lstrcmpW(L"First", text));
    }

    std::vector<BYTE> TemplateBytes(UINT id)
    {
        HINSTANCE instance = GetModuleHandleW(NULL);
        HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(id), (LPCWSTR)RT_DIALOG);
        const BYTE* data = (const BYTE*)LockResource(LoadResource(instance, found));
        // Returns a copy, since the tests cut and change the bytes and the resource itself must
        // stay as it is.
        return std::vector<BYTE>(data, data + SizeofResource(instance, found));
    }

    HWND dialog = NULL;
    HWND menuBar = NULL;
};

TEST_F(OrientationTest, TurningTheScreenResizesFullScreenWindowsAndPostsTheReset)
{
    int bar = GetShellBarHeight();
    // Setting up may already have caused size messages, so only an increase counts.
    int sizes = MessageLog::Count(WM_SIZE, dialog);
    SimulateScreenSize(320, 240);

    SIZE screen = GetScreenSize();
    EXPECT_EQ(320, screen.cx);
    EXPECT_EQ(240, screen.cy);
    RECT rect;
    GetWindowRect(dialog, &rect);
    EXPECT_EQ(0, rect.left);
    // The dialog keeps clear of a strip at the top and one at the bottom: with a bar of 26 it
    // would reach from 26 to 214.
    EXPECT_EQ(bar, rect.top);
    EXPECT_EQ(320, rect.right);
    EXPECT_EQ(240 - bar, rect.bottom);
    EXPECT_GT(MessageLog::Count(WM_SIZE, dialog), sizes);
    GetWindowRect(menuBar, &rect);
    EXPECT_EQ(240 - bar, rect.top);
    EXPECT_EQ(320, rect.right);
    GetWindowRect(FindThreadWindow(L"VexaroShellNavStrip"), &rect);
    EXPECT_EQ(320, rect.right);

    // Posted, as the device does: nothing has arrived before the queue runs.
    EXPECT_EQ(0, MessageLog::Count(WM_SETTINGCHANGE, dialog));
    ASSERT_TRUE(PumpUntil([&] { return MessageLog::Count(WM_SETTINGCHANGE, dialog) > 0; }, 2000));
    EXPECT_EQ((WPARAM)SETTINGCHANGE_RESET, MessageLog::Last(WM_SETTINGCHANGE, dialog)->wParam);

    SimulateScreenSize(0, 0);
    screen = GetScreenSize();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), screen.cx);
    GetWindowRect(dialog, &rect);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN) - bar, rect.bottom);
}

TEST_F(OrientationTest, RelayoutMovesControlsToTheOtherTemplatesPlaces)
{
    // This control has no counterpart in the landscape template and must stay where it is.
    HWND onlyPortrait = GetDlgItem(dialog, IDC_TEST_ONLY_P);
    RECT before = ClientRectOf(onlyPortrait);

    ASSERT_TRUE(RelayoutDialog(GetModuleHandleW(NULL), dialog, IDD_TEST_LANDSCAPE));
    for (const Control& c : kControls)
        ExpectAt(c, c.landscape, "landscape");
    RECT after = ClientRectOf(onlyPortrait);
    EXPECT_TRUE(EqualRect(&before, &after));
    ExpectStatesKept();

    // Going back shows that places come from the template and not from the controls' current
    // positions.
    ASSERT_TRUE(RelayoutDialog(GetModuleHandleW(NULL), dialog, IDD_TEST_PORTRAIT));
    for (const Control& c : kControls)
        ExpectAt(c, c.portrait, "portrait");
    ExpectStatesKept();
}

TEST_F(OrientationTest, RelayoutRefusesMissingTemplatesAndWindows)
{
    EXPECT_FALSE(RelayoutDialog(GetModuleHandleW(NULL), dialog, 9999));
    EXPECT_FALSE(RelayoutDialog(GetModuleHandleW(NULL), NULL, IDD_TEST_LANDSCAPE));
    // A size without data has to be refused, not read.
    EXPECT_FALSE(RelayoutDialogIndirect(dialog, NULL, 100));
}

TEST_F(OrientationTest, CutTemplatesMoveNothing)
{
    for (UINT id : { IDD_TEST_PORTRAIT, IDD_TEST_LANDSCAPE }) {
        std::vector<BYTE> bytes = TemplateBytes(id);
        ASSERT_GT(bytes.size(), 8u);
        // Fill the places with the other layout's, so a move would show.
        std::vector<BYTE> other = TemplateBytes(IDD_TEST_LANDSCAPE + IDD_TEST_PORTRAIT - id);
        ASSERT_TRUE(RelayoutDialogIndirect(dialog, other.data(), (DWORD)other.size()));
        RECT before = ClientRectOf(GetDlgItem(dialog, IDC_TEST_EDIT));
        // The last item's end may be followed by alignment padding.
        for (size_t n = 0; n + 3 < bytes.size(); n++) {
            // Each prefix is tried, from empty up to four bytes short of the whole: for 100 bytes,
            // n runs from 0 to 96. Writing n + 3 on the left avoids an unsigned subtraction.
            std::vector<BYTE> cut(bytes.begin(), bytes.begin() + n);
            EXPECT_FALSE(RelayoutDialogIndirect(dialog, cut.data(), (DWORD)n)) << id << " " << n;
        }
        RECT after = ClientRectOf(GetDlgItem(dialog, IDC_TEST_EDIT));
        // A cut may come after the edit control's own entry, so the whole template has to be
        // checked before anything moves.
        EXPECT_TRUE(EqualRect(&before, &after)) << id;
        // The uncut bytes are accepted, so the refusals above were due to the cuts.
        EXPECT_TRUE(RelayoutDialogIndirect(dialog, bytes.data(), (DWORD)bytes.size())) << id;
    }
}

TEST_F(OrientationTest, GarbageTemplatesAreRefusedWithoutHarm)
{
    std::vector<BYTE> bytes = TemplateBytes(IDD_TEST_LANDSCAPE);
    // An item count far beyond the data, and strings without an end.
    std::vector<BYTE> manyItems = bytes;
    // An extended template keeps its item count at offset 16, low byte first, so these two bytes
    // make it 0x7FFF, or 32767 items.
    manyItems[16] = 0xFF;
    manyItems[17] = 0x7F;
    EXPECT_FALSE(RelayoutDialogIndirect(dialog, manyItems.data(), (DWORD)manyItems.size()));
    // Every 16-bit character reads as 0x4141, so no terminating zero turns up within the 64 bytes.
    std::vector<BYTE> noEnd(64, 0x41);
    EXPECT_FALSE(RelayoutDialogIndirect(dialog, noEnd.data(), (DWORD)noEnd.size()));
}

}  // namespace
