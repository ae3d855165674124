/*
 * Exercises SHCreateMenuBar and the window it returns: placement, ownership, menu access, toolbar
 * messages, lifetime and commands. Info fills a request, CreateBar sends it, and CreateShownBar
 * also brings the owner forward and lets the bar draw, which the pointer tests need. Bars belong
 * to the owner window and die with it, so TearDown destroys only the owner. Commands are read from
 * MessageLog, where lParam tells a menu command (0) from a command bar button (the bar's handle).
 */
#include "platform/win32.h"
#include "gtest_wrap.h"
#include "shell_test_window.h"
#include "platform/shell/Screen.h"
#include "platform/shell/Shell.h"
#include "shell_test_res.h"

namespace {

class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageLog::Clear();
        MessageLog::hook = NULL;
        owner = CreateWorkAreaWindow();
        ASSERT_TRUE(owner);
    }

    void TearDown() override
    {
        // Removed before the owner is destroyed, so the messages of its destruction don't run a
        // test's hook.
        MessageLog::hook = NULL;
        DestroyWindow(owner);
    }

    SHMENUBARINFO Info(DWORD flags, UINT id)
    {
        SHMENUBARINFO info = {};
        info.cbSize = sizeof info;
        info.hwndParent = owner;
        info.dwFlags = flags;
        info.nToolBarId = id;
        // The menu resources are linked into the test program itself, hence its own module.
        info.hInstRes = GetModuleHandleW(NULL);
        return info;
    }

    // A bar of the foreground owner, drawn and ready for the pointer.
    HWND CreateShownBar(DWORD flags = SHCMBF_HMENU, UINT id = IDM_TEST_BAR)
    {
        // The owner comes forward before the bar exists, since the bar never activates itself.
        SetForegroundWindow(owner);
        HWND bar = CreateBar(flags, id);
        PumpFor(200);
        return bar;
    }

    HWND CreateBar(DWORD flags = SHCMBF_HMENU, UINT id = IDM_TEST_BAR)
    {
        SHMENUBARINFO info = Info(flags, id);
        // A refused request comes back as NULL, which callers must check before sending messages.
        if (!SHCreateMenuBar(&info))
            return NULL;
        return info.hwndMB;
    }

    TBBUTTON Button(HWND bar, int index)
    {
        TBBUTTON button = {};
        SendMessageW(bar, TB_GETBUTTON, index, (LPARAM)&button);
        return button;
    }

    HWND owner = NULL;
};

TEST_F(MenuBarTest, SitsAtTheScreenBottomAsANonActivatingOwnedPopup)
{
    HWND bar = CreateBar();
    ASSERT_TRUE(bar);
    SIZE screen = GetScreenSize();
    int height = GetShellBarHeight();
    RECT rect;
    GetWindowRect(bar, &rect);
    EXPECT_EQ(0, rect.left);
    // The bar fills the lowest strip of the screen: were the screen 320 high and the bar 26, its
    // top would be at 294.
    EXPECT_EQ(screen.cy - height, rect.top);
    EXPECT_EQ(screen.cx, rect.right);
    EXPECT_EQ(screen.cy, rect.bottom);
    EXPECT_TRUE(IsWindowVisible(bar));
    // An owned pop-up and a child are easy to confuse. Here the owner is the program's window but
    // the parent is the desktop, WS_CHILD is off, and the owner has no child window at all.
    EXPECT_EQ(owner, GetWindow(bar, GW_OWNER));
    EXPECT_EQ(GetDesktopWindow(), GetAncestor(bar, GA_PARENT));
    EXPECT_FALSE(GetWindowLongW(bar, GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(GetWindowLongW(bar, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
    // This answer lets a click on the bar through without taking activation from the owner.
    EXPECT_EQ(MA_NOACTIVATE, SendMessageW(bar, WM_MOUSEACTIVATE, (WPARAM)owner,
                                          MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)));
    EXPECT_EQ(NULL, GetWindow(owner, GW_CHILD));
    EXPECT_EQ(bar, SHFindMenuBar(owner));
}

TEST_F(MenuBarTest, OneButtonPerItemWithThePopupsBehindThem)
{
    HWND bar = CreateBar();
    ASSERT_TRUE(bar);
    ASSERT_EQ(3, SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
    // Button 1 is the plain command; buttons 0 and 2 open pop-ups.
    EXPECT_EQ(ID_TEST_GO, Button(bar, 1).idCommand);

    HMENU menu = (HMENU)SendMessageW(bar, SHCMBM_GETMENU, 0, 0);
    ASSERT_TRUE(menu);
    EXPECT_EQ(3, GetMenuItemCount(menu));
    struct { int index; UINT firstItem; } popups[] = {
        { 0, ID_TEST_OPEN }, { 2, ID_TEST_CUT },
    };
    for (const auto& p : popups) {
        // The submenu is asked for by the button's command id, not by its position, so the id is
        // read from the button first.
        HMENU sub = (HMENU)SendMessageW(bar, SHCMBM_GETSUBMENU, 0, Button(bar, p.index).idCommand);
        ASSERT_TRUE(sub) << p.index;
        // It must be the very handle inside the bar's menu and not a copy, or edits would not
        // show.
        EXPECT_EQ(GetSubMenu(menu, p.index), sub);
        EXPECT_EQ(p.firstItem, GetMenuItemID(sub, 0));
    }
    // A plain button and an unknown id give the same answer, NULL.
    EXPECT_EQ(NULL, (HMENU)SendMessageW(bar, SHCMBM_GETSUBMENU, 0, ID_TEST_GO));
    EXPECT_EQ(NULL, (HMENU)SendMessageW(bar, SHCMBM_GETSUBMENU, 0, 12345));
}

TEST_F(MenuBarTest, TheMenuStaysLiveForTheProgramToEditAndGoesWithTheBar)
{
    HWND bar = CreateBar();
    ASSERT_TRUE(bar);
    HMENU sub = (HMENU)SendMessageW(bar, SHCMBM_GETSUBMENU, 0, Button(bar, 0).idCommand);
    // Inserted at position 0, the new item must be the first one when the submenu is fetched again
    // below.
    ASSERT_TRUE(InsertMenuW(sub, 0, MF_BYPOSITION | MF_STRING, 340, L"recent"));
    CheckMenuItem(sub, ID_TEST_SAVE, MF_BYCOMMAND | MF_CHECKED);
    HMENU again = (HMENU)SendMessageW(bar, SHCMBM_GETSUBMENU, 0, Button(bar, 0).idCommand);
    EXPECT_EQ(340u, GetMenuItemID(again, 0));
    EXPECT_TRUE(GetMenuState(again, ID_TEST_SAVE, MF_BYCOMMAND) & MF_CHECKED);

    // Fetched while the bar lives, since a destroyed window can't answer; IsMenu then shows that
    // the bar took its menu along.
    HMENU menu = (HMENU)SendMessageW(bar, SHCMBM_GETMENU, 0, 0);
    DestroyWindow(bar);
    EXPECT_FALSE(IsMenu(menu));
    EXPECT_EQ(NULL, SHFindMenuBar(owner));
}

TEST_F(MenuBarTest, ButtonMessagesReachTheToolbar)
{
    HWND bar = CreateBar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(SendMessageW(bar, TB_ISBUTTONENABLED, ID_TEST_GO, 0));
    // The low word of lParam carries the new state, here FALSE for disabled.
    EXPECT_TRUE(SendMessageW(bar, TB_ENABLEBUTTON, ID_TEST_GO, MAKELONG(FALSE, 0)));
    EXPECT_FALSE(SendMessageW(bar, TB_ISBUTTONENABLED, ID_TEST_GO, 0));
    EXPECT_TRUE(SendMessageW(bar, TB_PRESSBUTTON, ID_TEST_GO, MAKELONG(TRUE, 0)));
    EXPECT_TRUE(SendMessageW(bar, TB_ISBUTTONPRESSED, ID_TEST_GO, 0));
    RECT rect = {};
    EXPECT_TRUE(SendMessageW(bar, TB_GETRECT, ID_TEST_GO, (LPARAM)&rect));
    EXPECT_GT(rect.right, rect.left);
    // This message takes an index, unlike those above, which take a command id. Removing the first
    // button moves ID_TEST_GO from index 1 to 0.
    EXPECT_TRUE(SendMessageW(bar, TB_DELETEBUTTON, 0, 0));
    EXPECT_EQ(2, SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
    EXPECT_EQ(ID_TEST_GO, Button(bar, 0).idCommand);
}

TEST_F(MenuBarTest, HiddenAndEmptyBars)
{
    HWND hidden = CreateBar(SHCMBF_HMENU | SHCMBF_HIDDEN);
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(IsWindowVisible(hidden));

    HWND empty = CreateBar(SHCMBF_EMPTYBAR, 0);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(IsWindowVisible(empty));
    EXPECT_EQ(NULL, (HMENU)SendMessageW(empty, SHCMBM_GETMENU, 0, 0));
    EXPECT_EQ(0, SendMessageW(empty, TB_BUTTONCOUNT, 0, 0));
    // The hidden bar still exists on the same owner, and the lookup returns the newer one.
    EXPECT_EQ(empty, SHFindMenuBar(owner));
}

TEST_F(MenuBarTest, TheNewestLiveBarIsFoundAndBarsDieWithTheirOwner)
{
    HWND first = CreateBar();
    HWND second = CreateBar(SHCMBF_EMPTYBAR, 0);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second, SHFindMenuBar(owner));
    DestroyWindow(second);
    // With the newest bar gone, the lookup falls back to the older one, so the shell must remember
    // more than the last bar.
    EXPECT_EQ(first, SHFindMenuBar(owner));

    HWND other = CreateRecordingWindow(0, 0, 50, 50, WS_POPUP);
    // Bars are looked up per owner: another window has none, even while this owner's bar is alive.
    EXPECT_EQ(NULL, SHFindMenuBar(other));
    EXPECT_EQ(NULL, SHFindMenuBar(NULL));
    DestroyWindow(other);

    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(first));
    // The old handle is dead now; a new window gives TearDown something valid to destroy.
    owner = CreateRecordingWindow(0, 0, 50, 50, WS_POPUP);
}

TEST_F(MenuBarTest, RefusesBadRequests)
{
    struct Case {
        const char* what;
        DWORD cbSize;
        bool ownerless;
        DWORD flags;
        UINT id;
    } cases[] = {
        { "size too small", 8, false, SHCMBF_HMENU, IDM_TEST_BAR },
        { "no owner", sizeof(SHMENUBARINFO), true, SHCMBF_HMENU, IDM_TEST_BAR },
        { "no such menu", sizeof(SHMENUBARINFO), false, SHCMBF_HMENU, 9999 },
        { "bar resource form", sizeof(SHMENUBARINFO), false, 0, IDM_TEST_BAR },
    };
    for (const Case& c : cases) {
        SHMENUBARINFO info = Info(c.flags, c.id);
        info.cbSize = c.cbSize;
        if (c.ownerless)
            info.hwndParent = NULL;
        // A non-null marker shows whether the call clears the field when it fails.
        info.hwndMB = (HWND)1;
        EXPECT_FALSE(SHCreateMenuBar(&info)) << c.what;
        // The cleared field is expected only when the structure has its full size and names an
        // owner.
        if (c.cbSize == sizeof(SHMENUBARINFO) && !c.ownerless) {
            EXPECT_EQ(NULL, info.hwndMB) << c.what;
        }
    }
    EXPECT_FALSE(SHCreateMenuBar(NULL));
    // None of the refused calls may leave a bar behind.
    EXPECT_EQ(NULL, SHFindMenuBar(owner));
}

// With pointer input: the bar is clicked the way a user taps it.

TEST_F(MenuBarTest, PointerPlainButtonPostsItsCommandToTheOwner)
{
    HWND bar = CreateShownBar();
    ASSERT_TRUE(bar);
    const RecordedMessage* command = ClickBarButton(bar, ID_TEST_GO, owner);
    ASSERT_TRUE(command);
    EXPECT_EQ(ID_TEST_GO, LOWORD(command->wParam));
    // Zero is what a menu command carries, though it came from a button here.
    EXPECT_EQ(0, command->lParam);
    EXPECT_EQ(owner, GetForegroundWindow());
}

// Chooses the second item of the open pop-up, recording where it lies.
static HMENU g_popup;
static RECT g_popupItem;

// WM_ENTERIDLE reaches the owner while the open menu waits in its own message loop, where the test
// can't run code of its own. The empty rectangle serves as a flag: once GetMenuItemRect has filled
// it, later idle messages don't click again. Index 1 is the second item.
static BOOL ChooseSecondItem(HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT*)
{
    if (msg == WM_ENTERIDLE && wParam == MSGF_MENU && IsRectEmpty(&g_popupItem) &&
        GetMenuItemRect(NULL, g_popup, 1, &g_popupItem))
        ClickAt(CenterOf(g_popupItem));
    return FALSE;
}

TEST_F(MenuBarTest, PointerPopupOpensUpwardsAndItsItemReachesTheOwner)
{
    HWND bar = CreateShownBar();
    ASSERT_TRUE(bar);
    // Has to be empty before the hook is set, or the hook would take the click as already made.
    SetRectEmpty(&g_popupItem);
    g_popup = (HMENU)SendMessageW(bar, SHCMBM_GETSUBMENU, 0, Button(bar, 2).idCommand);
    MessageLog::hook = ChooseSecondItem;
    const RecordedMessage* command = ClickBarButton(bar, Button(bar, 2).idCommand, owner, 8000);
    ASSERT_TRUE(command);
    EXPECT_EQ(ID_TEST_PASTE, LOWORD(command->wParam));
    EXPECT_EQ(1, MessageLog::Count(WM_INITMENUPOPUP, owner));
    RECT barRect;
    GetWindowRect(bar, &barRect);
    // Opening upwards means that the item ends at or above the bar's top edge.
    EXPECT_LE(g_popupItem.bottom, barRect.top);
    // The button must not stay pressed once the menu has closed.
    EXPECT_FALSE(SendMessageW(bar, TB_ISBUTTONPRESSED, Button(bar, 2).idCommand, 0));
}

TEST_F(MenuBarTest, PointerCommandBarButtonComesFromTheBar)
{
    HWND bar = CreateShownBar(SHCMBF_EMPTYBAR, 0);
    ASSERT_TRUE(bar);
    TBBUTTON buttons[2] = {};
    buttons[0].iBitmap = I_IMAGENONE;
    buttons[0].idCommand = ID_TEST_TOOL1;
    buttons[0].fsState = TBSTATE_ENABLED;
    buttons[0].iString = (INT_PTR)L"One";
    // The copy takes over state and image; only the id and text differ.
    buttons[1] = buttons[0];
    buttons[1].idCommand = ID_TEST_TOOL2;
    buttons[1].iString = (INT_PTR)L"Two";
    ASSERT_TRUE(SendMessageW(bar, TB_ADDBUTTONSW, 2, (LPARAM)buttons));
    PumpFor(100);
    const RecordedMessage* command = ClickBarButton(bar, ID_TEST_TOOL2, owner);
    ASSERT_TRUE(command);
    EXPECT_EQ(ID_TEST_TOOL2, LOWORD(command->wParam));
    // A button added by the program reports the bar as its sender, unlike the menu bar's plain
    // button, which sends 0.
    EXPECT_EQ((LPARAM)bar, command->lParam);
}

}  // namespace
