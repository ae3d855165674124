/*
 * Checks the menu-bar wrapper and the pop-up lookup against real bars made by the shell. Bars are
 * found through their owner window, so a test creates the bar first and then wraps the owner. The
 * fixture makes two owners for each test, which lets one test show that destroying the bars of one
 * leaves the other's alone.
 */
#include "platform/win32.h"
#include "gtest_wrap.h"
#include "recording_window.h"
#include "app/MenuBar.h"
#include "platform/shell/Shell.h"
#include "shell_test_res.h"

namespace {

class MenuBarAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = CreateRecordingWindow(0, 26, 240, 268, WS_POPUP);
        other = CreateRecordingWindow(0, 26, 240, 268, WS_POPUP);
        ASSERT_TRUE(owner && other);
    }

    void TearDown() override
    {
        DestroyWindow(other);
        DestroyWindow(owner);
    }

    // Returns NULL when the shell refuses the bar. The menu resource comes from the test program's
    // own module.
    HWND CreateBar(HWND forWindow, DWORD flags = SHCMBF_HMENU, UINT id = IDM_TEST_BAR)
    {
        SHMENUBARINFO info = { sizeof info, forWindow, flags, id, GetModuleHandleW(NULL) };
        return SHCreateMenuBar(&info) ? info.hwndMB : NULL;
    }

    // A command-bar button, as the session toolbar has.
    void AddToolButton(HWND bar, UINT id)
    {
        TBBUTTON button = {};
        button.iBitmap = I_IMAGENONE;
        button.idCommand = id;
        button.fsState = TBSTATE_ENABLED;
        SendMessageW(bar, TB_ADDBUTTONSW, 1, (LPARAM)&button);
    }

    HWND owner = NULL;
    HWND other = NULL;
};

TEST_F(MenuBarAccessTest, WithoutABarEveryCallDoesNothing)
{
    CMenuBar bar(owner);
    // The owner has no bar yet, so the wrapper holds NULL and its calls must report failure.
    EXPECT_EQ(NULL, bar.m_hMenuBar);
    EXPECT_EQ(0, bar.GetButtonCount());
    EXPECT_FALSE(bar.EnableButton(ID_TEST_GO, FALSE));
    EXPECT_FALSE(bar.PressButton(ID_TEST_GO, TRUE));
    TBBUTTON button = {};
    EXPECT_FALSE(bar.GetButton(0, &button));
    EXPECT_FALSE(bar.DeleteButton(0));
    EXPECT_EQ(NULL, GetMenuBarSubMenu(owner, 0, 0));
}

TEST_F(MenuBarAccessTest, ButtonsAreReadAndChanged)
{
    ASSERT_TRUE(CreateBar(owner));
    CMenuBar bar(owner);
    ASSERT_TRUE(bar.m_hMenuBar);
    EXPECT_EQ(3, bar.GetButtonCount());
    TBBUTTON button = {};
    EXPECT_TRUE(bar.GetButton(1, &button));
    EXPECT_EQ(ID_TEST_GO, button.idCommand);

    EXPECT_TRUE(bar.EnableButton(ID_TEST_GO, FALSE));
    // The state is asked of the toolbar itself, so a wrong answer from the wrapper cannot hide.
    EXPECT_FALSE(SendMessageW(bar.m_hMenuBar, TB_ISBUTTONENABLED, ID_TEST_GO, 0));
    EXPECT_TRUE(bar.EnableButton(ID_TEST_GO, TRUE));
    EXPECT_TRUE(SendMessageW(bar.m_hMenuBar, TB_ISBUTTONENABLED, ID_TEST_GO, 0));
    EXPECT_TRUE(bar.PressButton(ID_TEST_GO, TRUE));
    EXPECT_TRUE(SendMessageW(bar.m_hMenuBar, TB_ISBUTTONPRESSED, ID_TEST_GO, 0));
    EXPECT_TRUE(bar.PressButton(ID_TEST_GO, FALSE));
    EXPECT_FALSE(SendMessageW(bar.m_hMenuBar, TB_ISBUTTONPRESSED, ID_TEST_GO, 0));

    // Deleting goes by position, not by command. Of positions 0 to 2 the middle one goes, two
    // buttons stay, and 7 is out of range.
    EXPECT_TRUE(bar.DeleteButton(1));
    EXPECT_EQ(2, bar.GetButtonCount());
    EXPECT_FALSE(bar.DeleteButton(7));
}

TEST_F(MenuBarAccessTest, SubMenusByIndexOrByCommand)
{
    HWND bar = CreateBar(owner);
    ASSERT_TRUE(bar);
    HMENU menu = (HMENU)SendMessageW(bar, SHCMBM_GETMENU, 0, 0);
    // Positions 0 and 2 of the test menu are pop-ups and position 1 is a plain item, which the
    // cases below rely on.
    HMENU file = GetSubMenu(menu, 0);
    HMENU edit = GetSubMenu(menu, 2);
    ASSERT_TRUE(file && edit);
    struct Case {
        const char* what;
        int index;
        UINT id;
        HMENU expected;
    } cases[] = {
        { "first pop-up by index", 0, 0, file },
        { "third pop-up by index", 2, 0, edit },
        { "a plain item", 1, 0, NULL },
        { "no such button", 5, 0, NULL },
        { "a command without a pop-up falls back to the index", 2, ID_TEST_GO, edit },
        { "an unknown command at a plain item", 1, 4242, NULL },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GetMenuBarSubMenu(owner, c.index, c.id)) << c.what;

    TBBUTTON button = {};
    SendMessageW(bar, TB_GETBUTTON, 0, (LPARAM)&button);
    // Index 1 is a plain item and would give NULL, so getting the first pop-up shows that a
    // matching command wins over the index.
    EXPECT_EQ(file, GetMenuBarSubMenu(owner, 1, button.idCommand));
}

TEST_F(MenuBarAccessTest, ACommandBarHasNoSubMenus)
{
    // An empty bar has no menu behind it, so neither a command nor an index can lead to a pop-up,
    // though its buttons still count.
    HWND bar = CreateBar(owner, SHCMBF_EMPTYBAR, 0);
    ASSERT_TRUE(bar);
    AddToolButton(bar, ID_TEST_TOOL1);
    AddToolButton(bar, ID_TEST_TOOL2);
    EXPECT_EQ(NULL, GetMenuBarSubMenu(owner, 1, ID_TEST_TOOL2));
    EXPECT_EQ(NULL, GetMenuBarSubMenu(owner, 0, 0));
    EXPECT_EQ(2, CMenuBar(owner).GetButtonCount());
}

TEST_F(MenuBarAccessTest, DestroyMenuBarsLeavesNoneAndTouchesNoOtherWindow)
{
    // With no bar made yet the call must simply return, as it must for a NULL owner at the end.
    DestroyMenuBars(owner);
    HWND first = CreateBar(owner);
    HWND second = CreateBar(owner, SHCMBF_EMPTYBAR, 0);
    HWND others = CreateBar(other);
    ASSERT_TRUE(first && second && others);
    // With two bars on one owner, the later one is found.
    EXPECT_EQ(second, CMenuBar(owner).m_hMenuBar);

    DestroyMenuBars(owner);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(NULL, SHFindMenuBar(owner));
    EXPECT_TRUE(IsWindow(others));
    EXPECT_EQ(others, SHFindMenuBar(other));
    DestroyMenuBars(NULL);
}

}  // namespace
