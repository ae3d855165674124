/*
 * Runs CCommandBar against a live owner window and the shell's own lookup, SHFindMenuBar, so
 * object and window are checked together. The fixture attaches a new work-area window to parent
 * before each test; a test then calls Create, and after it LoadToolBar and SetSizes where buttons
 * matter. The results are read back through toolbar messages or, for a click, from MessageLog,
 * which all tests share.
 */
#include "platform/win32.h"
#include "gtest_wrap.h"
#include "shell_test_window.h"
#include "platform/mfc/CommandBar.h"
#include "platform/shell/Screen.h"
#include "platform/shell/Shell.h"
#include "shell_test_res.h"

namespace {

class CommandBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageLog::Clear();
        HWND hwnd = CreateWorkAreaWindow();
        ASSERT_TRUE(hwnd);
        ASSERT_TRUE(parent.Attach(hwnd));
    }

    // Detach empties parent before the window goes, so its destructor finds no handle left to
    // destroy.
    void TearDown() override
    {
        ::DestroyWindow(parent.Detach());
    }

    // The struct starts zeroed, so an unanswered request reads as command 0 with no style or
    // state.
    TBBUTTON Button(int index)
    {
        TBBUTTON button = {};
        bar.SendMessage(TB_GETBUTTON, index, (LPARAM)&button);
        return button;
    }

    CWnd parent;
    CCommandBar bar;
};

TEST_F(CommandBarTest, IsTheOwnersShellBarWithoutAMenu)
{
    ASSERT_TRUE(bar.Create(&parent));
    EXPECT_EQ(bar.m_hWnd, SHFindMenuBar(parent.m_hWnd));
    EXPECT_EQ(NULL, (HMENU)bar.SendMessage(SHCMBM_GETMENU));
    EXPECT_TRUE(bar.IsWindowVisible());
    RECT rect;
    bar.GetWindowRect(&rect);
    EXPECT_EQ(GetScreenSize().cy, rect.bottom);
    // A second Create on an object that already holds a bar has to fail.
    EXPECT_FALSE(bar.Create(&parent));
}

TEST_F(CommandBarTest, LoadsTheButtonsAndImagesOfTheToolbarResource)
{
    ASSERT_TRUE(bar.Create(&parent));
    ASSERT_TRUE(bar.LoadToolBar(IDT_TEST_TOOLBAR));
    ASSERT_EQ(4, bar.SendMessage(TB_BUTTONCOUNT));
    struct Expected {
        int id;
        int image;
    } expected[] = {
        { ID_TEST_TOOL1, 0 }, { 0, -1 }, { ID_TEST_TOOL2, 1 }, { ID_TEST_TOOL3, 2 },
    };
    for (int i = 0; i < 4; i++) {
        TBBUTTON b = Button(i);
        EXPECT_EQ(expected[i].id, b.idCommand) << i;
        // Command 0 marks the separator in the table; its image is not compared.
        EXPECT_EQ(expected[i].id == 0, (b.fsStyle & BTNS_SEP) != 0) << i;
        if (expected[i].id) {
            EXPECT_EQ(expected[i].image, b.iBitmap) << i;
            EXPECT_TRUE(b.fsState & TBSTATE_ENABLED) << i;
        }
    }
}

TEST_F(CommandBarTest, RefusesMissingResourcesAndABarNotMade)
{
    EXPECT_FALSE(bar.LoadToolBar(IDT_TEST_TOOLBAR));
    ASSERT_TRUE(bar.Create(&parent));
    EXPECT_FALSE(bar.LoadToolBar(9999));
    EXPECT_FALSE(bar.LoadToolBar(IDT_TEST_NO_BITMAP));
}

TEST_F(CommandBarTest, SizesReachTheButtons)
{
    ASSERT_TRUE(bar.Create(&parent));
    ASSERT_TRUE(bar.LoadToolBar(IDT_TEST_TOOLBAR));
    // The button is the image plus a margin: 12 + 7 = 19 wide and 15 + 6 = 21 high, the numbers
    // expected below.
    bar.SetSizes(CSize(12 + 7, 15 + 6), CSize(12, 15));
    DWORD size = (DWORD)bar.SendMessage(TB_GETBUTTONSIZE);
    EXPECT_EQ(19, LOWORD(size));
    EXPECT_EQ(21, HIWORD(size));
    RECT item = {};
    bar.GetItemRect(0, &item);
    EXPECT_EQ(19, item.right - item.left);
    EXPECT_EQ(21, item.bottom - item.top);
}

TEST_F(CommandBarTest, HidesShowsAndLetsGoWhenTheShellDestroysIt)
{
    ASSERT_TRUE(bar.Create(&parent));
    bar.ShowWindow(SW_HIDE);
    EXPECT_FALSE(bar.IsWindowVisible());
    // Hiding doesn't end the tie to the owner: the shell still finds the bar.
    EXPECT_EQ(bar.m_hWnd, SHFindMenuBar(parent.m_hWnd));
    bar.ShowWindow(SW_SHOWNA);
    EXPECT_TRUE(bar.IsWindowVisible());
    EXPECT_NE(bar.m_hWnd, GetForegroundWindow());

    ::DestroyWindow(SHFindMenuBar(parent.m_hWnd));
    // The window was destroyed behind the object's back, so the object must have dropped its
    // handle by itself; a later DestroyWindow then just reports failure.
    EXPECT_EQ(NULL, bar.m_hWnd);
    EXPECT_FALSE(bar.DestroyWindow());
}

TEST_F(CommandBarTest, DeletingTheObjectDestroysTheBar)
{
    CCommandBar* made = new CCommandBar;
    ASSERT_TRUE(made);
    ASSERT_TRUE(made->Create(&parent));
    // The handle is saved first because the object can't be asked after the delete.
    HWND hwnd = made->m_hWnd;
    delete made;
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(NULL, SHFindMenuBar(parent.m_hWnd));
}

TEST_F(CommandBarTest, PointerButtonSendsItsCommandFromTheBar)
{
    parent.SetForegroundWindow();
    ASSERT_TRUE(bar.Create(&parent));
    ASSERT_TRUE(bar.LoadToolBar(IDT_TEST_TOOLBAR));
    bar.SetSizes(CSize(19, 21), CSize(12, 15));
    PumpFor(200);
    const RecordedMessage* command = ClickBarButton(bar.m_hWnd, ID_TEST_TOOL2, parent.m_hWnd);
    ASSERT_TRUE(command);
    EXPECT_EQ(ID_TEST_TOOL2, LOWORD(command->wParam));
    // The bar names itself as the sender in lParam, as a control does.
    EXPECT_EQ((LPARAM)bar.m_hWnd, command->lParam);
}

}  // namespace
