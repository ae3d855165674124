// The main window in the test's process: its place on the screen, the bars,
// the view, the program options, keeping awake and the command line.
#include "platform/win32.h"
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "ui_test.h"
#include "MainWindowTestSupport.h"
#include "MenuItemClicker.h"
#include "app/VexaroApp.h"
#include "platform/mfc/CommandBar.h"
#include "platform/shell/Power.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"
#include "terminal/Terminal.h"

namespace {

// Right and bottom are the edges just past the rectangle, as GetWindowRect gives them, not a width
// and height.
void ExpectRect(const RECT& actual, int left, int top, int right, int bottom)
{
    EXPECT_EQ(left, actual.left);
    EXPECT_EQ(top, actual.top);
    EXPECT_EQ(right, actual.right);
    EXPECT_EQ(bottom, actual.bottom);
}

RECT WindowRect(HWND hwnd)
{
    // Zeroed first, so a window that doesn't exist gives an empty rectangle instead of stray
    // values.
    RECT rc = {};
    GetWindowRect(hwnd, &rc);
    return rc;
}

// gtest compares wide strings with the C library's 32-bit idea of them.
std::string Narrow(LPCWSTR text)
{
    // The text must fit in 2048 bytes of UTF-8 with its terminator.
    char buffer[2048];
    WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer, NULL, NULL);
    return buffer;
}

BOOL IsChecked(HMENU menu, UINT id)
{
    // The ID must be in the menu: for a missing one GetMenuState gives (UINT)-1, which has every
    // bit set and would read as checked.
    return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

// SetUp resets the registry but doesn't open the window, so a test can first store values that the
// window reads when it opens.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ResetMainWindowRegistry(); }

    void TearDown() override
    {
        // Closed before the reset, because closing can still write to the registry: it gives back
        // backlight time-outs that were forced.
        window.Close();
        ResetMainWindowRegistry();
    }

    // Sent, so the handler has finished on return and the result can be checked at once.
    void Command(UINT id) { SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

    CTestMainWindow window;
};

TEST_F(MainWindowTest, CoversTheWorkAreaAboveTheIdleMenuBar)
{
    ASSERT_TRUE(window.Open());
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    // Both bars are 26 pixels high: the navigation bar above the window and the menu bar below it.
    ExpectRect(WindowRect(window), 0, 26, cx, cy - 26);
    HWND bar = window.MenuBar();
    ASSERT_TRUE(bar);
    ExpectRect(WindowRect(bar), 0, cy - 26, cx, cy);
    EXPECT_EQ(4, SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
    EXPECT_TRUE(SendMessageW(bar, TB_ISBUTTONENABLED, ID_ABOUT, 0));

    CTerminal* terminal = window.m_pTerminal;
    ASSERT_TRUE(terminal);
    // Checked ahead of the divisions below, which a cell size of 0 would crash.
    ASSERT_GT(terminal->m_cxCell, 0);
    ASSERT_GT(terminal->m_cyCell, 0);
    RECT client;
    GetClientRect(window, &client);
    // Whole cells only: at 6 pixels a cell, a client 200 pixels wide holds 33 columns and 2 pixels
    // stay unused.
    EXPECT_EQ(client.right / terminal->m_cxCell, terminal->m_nColumns);
    EXPECT_EQ(client.bottom / terminal->m_cyCell, terminal->m_nRows);
}

// The commands with nothing behind them yet are greyed; Exit, the six
// options, Configure, clearing the history, Ping, the known hosts and the
// Telnet, SSH, serial and modem sessions and the address book work.
TEST_F(MainWindowTest, TheIdleMenuOffersExitTheOptionsAndTheNetworkSessions)
{
    ASSERT_TRUE(window.Open());
    struct {
        UINT id;
        BOOL enabled;
    } items[] = {
        {ID_SESSION_ADDRESS_BOOK, TRUE},  {ID_SESSION_SSH, TRUE},
        {ID_SESSION_TELNET, TRUE},        {ID_SESSION_DIRECT_COM, TRUE},
        {ID_SESSION_MODEM, TRUE},         {ID_TOOLS_PING, TRUE},
        {ID_TOOLS_SSH_KNOWN_HOSTS, TRUE}, {ID_TOOLS_EXIT, TRUE},
        {ID_OPTIONS_CLEAR_HISTORY, TRUE},  {ID_OPTIONS_CONFIGURE, TRUE},
        {ID_OPTIONS_FULL_SCREEN, TRUE},   {ID_OPTIONS_MINIMIZE_ON_CLOSE, TRUE},
    };
    // The bar's whole menu; a lookup by command also searches its submenus, so one handle serves
    // all items.
    HMENU menu = (HMENU)SendMessageW(window.MenuBar(), SHCMBM_GETMENU, 0, 0);
    ASSERT_TRUE(menu);
    for (const auto& item : items) {
        UINT state = GetMenuState(menu, item.id, MF_BYCOMMAND);
        // (UINT)-1 means that the item is missing. Its MF_GRAYED bit is set too, so without this
        // check it would pass for a greyed item.
        ASSERT_NE((UINT)-1, state) << item.id;
        EXPECT_EQ(item.enabled, !(state & MF_GRAYED)) << item.id;
    }
}

// The logo sits 10 units above the client's bottom on its right edge, one
// unit being `scale` pixels; the screen frame's sides run through the
// repeated band.
void ExpectIdleLogo(HWND window, int scale)
{
    RECT client;
    GetClientRect(window, &client);
    // The logo is 112 units wide and 82 high. At scale 1 its top is 92 pixels above the client's
    // bottom, at scale 2 it is 184.
    int left = client.right - 112 * scale, top = client.bottom - (10 + 82) * scale;
    HDC dc = GetDC(window);
    // The background is read from the window's own corner, so the test doesn't depend on the
    // terminal's colour; that corner must be free of text.
    const COLORREF background = GetPixel(dc, 2, 2), logo = RGB(0, 0, 0x2C),
                   frame = RGB(96, 176, 224), word = RGB(255, 255, 255);
    struct {
        int x, y;
        COLORREF colour;
    } points[] = {
        {20, -1, background}, {20, 20, frame},      {21, 20, logo},
        {20, 47, frame},      {91, 52, frame},      {21, 47, logo},
        {21, 65, word},       {-1, 65, background}, {20, 87, background},
    };
    // The points at -1 lie just outside the logo, above and to the left, and row 87 falls in the
    // gap below its 82 rows. Columns 20 and 21 tell the frame's side from the logo's inside. At
    // scale 2 the first pixel of each doubled unit is read.
    for (const auto& p : points)
        EXPECT_EQ(p.colour, GetPixel(dc, left + p.x * scale, top + p.y * scale))
            << p.x << "," << p.y;
    ReleaseDC(window, dc);
}

TEST_F(MainWindowTest, PaintsTheTerminalWithTheIdleLogoAtTheBottomRight)
{
    ASSERT_TRUE(window.Open());
    ExpectIdleLogo(window, 1);
}

TEST_F(MainWindowTest, TheTerminalFollowsTheWindowSizeButNotItsIcon)
{
    ASSERT_TRUE(window.Open());
    // Neither size is a full screen's, so the window's stored size and the terminal's grid must
    // both come from this change.
    MoveWindow(window, 0, 26, 200, 150, TRUE);
    PumpFor(100);
    CTerminal* terminal = window.m_pTerminal;
    EXPECT_EQ(200, window.m_cxWindow);
    EXPECT_EQ(150, window.m_cyWindow);
    EXPECT_EQ(200 / terminal->m_cxCell, terminal->m_nColumns);
    EXPECT_EQ(150 / terminal->m_cyCell, terminal->m_nRows);

    // A minimised window is also told a new size. Were it taken over, the grid would shrink to
    // that of an icon, so the values of the 200 by 150 window must stay.
    window.ShowWindow(SW_MINIMIZE);
    PumpFor(100);
    EXPECT_EQ(200, window.m_cxWindow);
    EXPECT_EQ(200 / terminal->m_cxCell, terminal->m_nColumns);
    EXPECT_EQ(150 / terminal->m_cyCell, terminal->m_nRows);
}

// Each option's menu item with its bit in the options value, shared by the tests that toggle the
// items and those that rebuild the menu.
const struct {
    UINT id;
    DWORD bit;
} kOptionItems[] = {
    {ID_OPTIONS_FULL_SCREEN, AMO_FULL_SCREEN},
    {ID_OPTIONS_MINIMIZE_ON_CLOSE, AMO_MINIMIZE_ON_CLOSE},
    {ID_OPTIONS_EXIT_ON_DISCONNECT, AMO_EXIT_ON_DISCONNECT},
    {ID_OPTIONS_CONFIRM_EXIT, AMO_CONFIRM_EXIT},
    {ID_OPTIONS_NO_POWER_SAVE, AMO_NO_POWER_SAVE},
    {ID_OPTIONS_CONN_MANAGER, AMO_USE_CONN_MANAGER},
};

TEST_F(MainWindowTest, AnOptionItemTogglesItsMarkAndBitAndIsWrittenAtOnce)
{
    ASSERT_TRUE(window.Open());
    for (const auto& item : kOptionItems) {
        // Every option starts clear and the second command clears it again, so comparing with
        // item.bit alone also shows that no other bit has changed.
        Command(item.id);
        DWORD stored = 0;
        EXPECT_TRUE(IsChecked(window.OptionsPopup(), item.id)) << item.id;
        EXPECT_EQ(item.bit, window.m_dwAppMiscOptions) << item.id;
        EXPECT_TRUE(GetRegistryDword(HKEY_CURRENT_USER, kProgramKey, L"AppMiscOptions", &stored));
        EXPECT_EQ(item.bit, stored) << item.id;

        Command(item.id);
        EXPECT_FALSE(IsChecked(window.OptionsPopup(), item.id)) << item.id;
        EXPECT_EQ(0u, window.m_dwAppMiscOptions) << item.id;
        EXPECT_TRUE(GetRegistryDword(HKEY_CURRENT_USER, kProgramKey, L"AppMiscOptions", &stored));
        EXPECT_EQ(0u, stored) << item.id;
    }
}

TEST_F(MainWindowTest, PointerChoosesAnOptionFromTheIdleMenuBar)
{
    ASSERT_TRUE(window.Open());
    HWND bar = window.MenuBar();
    TBBUTTON options = {};
    // Position 2 in the bar, counted from 0; the button's command ID is then needed for its
    // rectangle.
    ASSERT_TRUE(SendMessageW(bar, TB_GETBUTTON, 2, (LPARAM)&options));
    RECT button;
    ASSERT_TRUE(SendMessageW(bar, TB_GETRECT, options.idCommand, (LPARAM)&button));
    MapWindowPoints(bar, NULL, (POINT*)&button, 2);

    // Must be ready before the click, since the open menu runs its own message loop.
    CMenuItemClicker clicker(window.OptionsPopup(), ID_OPTIONS_CONFIRM_EXIT);
    ASSERT_TRUE(ClickAt(CenterOf(button)));
    // The result isn't looked at: if the time runs out, the checks below fail.
    PumpUntil([&] { return window.m_dwAppMiscOptions != 0; }, 5000);
    EXPECT_TRUE(clicker.Finish());
    EXPECT_EQ((DWORD)AMO_CONFIRM_EXIT, window.m_dwAppMiscOptions);
    EXPECT_TRUE(IsChecked(window.OptionsPopup(), ID_OPTIONS_CONFIRM_EXIT));
    DWORD stored = 0;
    EXPECT_TRUE(GetRegistryDword(HKEY_CURRENT_USER, kProgramKey, L"AppMiscOptions", &stored));
    EXPECT_EQ((DWORD)AMO_CONFIRM_EXIT, stored);
}

TEST_F(MainWindowTest, AMenuBarBuiltLaterShowsTheMarks)
{
    ASSERT_TRUE(window.Open());
    Command(ID_OPTIONS_FULL_SCREEN);
    Command(ID_OPTIONS_CONFIRM_EXIT);
    Command(ID_OPTIONS_CONN_MANAGER);
    const DWORD chosen = AMO_FULL_SCREEN | AMO_CONFIRM_EXIT | AMO_USE_CONN_MANAGER;

    // The same window with a new menu, so the marks have to come from the options value and not
    // from the old menu.
    window.CreateMenuBar(IDR_MAIN_MENU, 0);
    for (const auto& item : kOptionItems)
        EXPECT_EQ((chosen & item.bit) != 0, IsChecked(window.OptionsPopup(), item.id)) << item.id;

    window.Close();
    // A second window after the first has closed: its options, and from them its marks, can come
    // only from what was stored.
    CTestMainWindow next;
    ASSERT_TRUE(next.Open());
    EXPECT_EQ(chosen, next.m_dwAppMiscOptions);
    for (const auto& item : kOptionItems)
        EXPECT_EQ((chosen & item.bit) != 0, IsChecked(next.OptionsPopup(), item.id)) << item.id;
    next.Close();
}

TEST_F(MainWindowTest, TheSessionCommandBarCarriesTheToolbarAndNoOptions)
{
    ASSERT_TRUE(window.Open());
    // The first argument is the menu resource and the second the toolbar resource; 0 leaves that
    // one out.
    window.CreateMenuBar(0, IDR_SESSION_TOOLBAR);
    ASSERT_TRUE(window.m_pCommandBar);
    HWND bar = window.MenuBar();
    ASSERT_TRUE(bar);
    // The buttons in order, where 0 stands for a separator. A separator's command ID is not
    // compared.
    const int ids[] = {ID_DISCONNECT, 0, ID_KEY_F1, ID_KEY_F2, ID_KEY_F3, ID_KEY_F4, ID_KEY_ENTER,
                       ID_KEY_ESC, ID_EASYCOMMAND_PANEL, 0, ID_SCROLL_MODE, ID_SESSION_MENU};
    ASSERT_EQ((LRESULT)ARRAYSIZE(ids), SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < (int)ARRAYSIZE(ids); i++) {
        TBBUTTON button = {};
        SendMessageW(bar, TB_GETBUTTON, i, (LPARAM)&button);
        EXPECT_EQ(ids[i] == 0, (button.fsStyle & BTNS_SEP) != 0) << i;
        if (ids[i]) {
            EXPECT_EQ(ids[i], button.idCommand) << i;
        }
    }
    // Width in the low word, height in the high one. A button must hold its 12 by 15 image with at
    // least 7 and 6 pixels to spare.
    DWORD size = (DWORD)SendMessageW(bar, TB_GETBUTTONSIZE, 0, 0);
    EXPECT_GE(LOWORD(size), 12 + 7);
    EXPECT_GE(HIWORD(size), 15 + 6);
    int cx = 0, cy = 0;
    ImageList_GetIconSize((HIMAGELIST)SendMessageW(bar, TB_GETIMAGELIST, 0, 0), &cx, &cy);
    EXPECT_EQ(12, cx);
    EXPECT_EQ(15, cy);

    // The session's bar has no options menu, so the command must neither change the value nor
    // write it. Reading it back fails because the registry was reset and nothing has stored it
    // since.
    Command(ID_OPTIONS_CONFIRM_EXIT);
    EXPECT_EQ(0u, window.m_dwAppMiscOptions);
    DWORD stored;
    EXPECT_FALSE(GetRegistryDword(HKEY_CURRENT_USER, kProgramKey, L"AppMiscOptions", &stored));

    // Going back to the menu must also drop the command bar object, since code tells the two forms
    // apart by that pointer.
    window.CreateMenuBar(IDR_MAIN_MENU, 0);
    EXPECT_FALSE(window.m_pCommandBar);
    EXPECT_EQ(4, SendMessageW(window.MenuBar(), TB_BUTTONCOUNT, 0, 0));
}

TEST_F(MainWindowTest, FullScreenHidesTheCommandBarAndComesBackOnActivation)
{
    ASSERT_TRUE(window.Open());
    RECT normal = WindowRect(window);
    // With no command bar there is nothing to hide, and the command leaves the window as it is.
    Command(ID_FULL_SCREEN);
    EXPECT_FALSE(window.IsFullScreen());
    ExpectRect(WindowRect(window), normal.left, normal.top, normal.right, normal.bottom);

    window.CreateMenuBar(0, IDR_SESSION_TOOLBAR);
    ASSERT_TRUE(window.m_pCommandBar);
    Command(ID_FULL_SCREEN);
    ExpectRect(WindowRect(window), 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_FALSE(window.m_pCommandBar->IsWindowVisible());
    EXPECT_TRUE(window.IsFullScreen());

    // A dialog over the window gives it its normal size for the time.
    window.ShowTaskBarForDialog();
    EXPECT_FALSE(window.IsFullScreen());
    // Sent by hand in place of the activation that follows when a dialog closes. Full screen must
    // have been remembered meanwhile, not ended.
    SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(window.IsFullScreen());

    Command(ID_FULL_SCREEN);
    EXPECT_FALSE(window.IsFullScreen());
    EXPECT_TRUE(window.m_pCommandBar->IsWindowVisible());
    // The rectangle from before full screen, so the window must return to its old place and not to
    // some default.
    ExpectRect(WindowRect(window), normal.left, normal.top, normal.right, normal.bottom);
}

// With no session open nothing asks: the title-bar button minimises or
// ends as the option says, Exit always ends.
TEST_F(MainWindowTest, TheTitleBarButtonAndExitWithoutASession)
{
    struct {
        DWORD options;
        UINT command;
        BOOL minimised;
    } cases[] = {
        {0, IDOK, FALSE},
        {0, IDCANCEL, FALSE},
        {AMO_CONFIRM_EXIT, IDOK, FALSE},
        {AMO_CONFIRM_EXIT, ID_TOOLS_EXIT, FALSE},
        {AMO_MINIMIZE_ON_CLOSE, IDOK, TRUE},
        {AMO_MINIMIZE_ON_CLOSE, IDCANCEL, TRUE},
        {AMO_MINIMIZE_ON_CLOSE, ID_TOOLS_EXIT, FALSE},
    };
    for (const auto& c : cases) {
        // Written before the window opens, because that is when the options are read; each case
        // therefore needs a window of its own.
        SetRegistryDword(HKEY_CURRENT_USER, kProgramKey, L"AppMiscOptions", c.options);
        CTestMainWindow w;
        ASSERT_TRUE(w.Open());
        // Both watchers run although no box is expected: one that did appear would be closed and
        // its text caught below, not left to block the test.
        CBoxWatcher exitBox(L" Vexaro", IDNO);
        CBoxWatcher minimizeBox(L" Minimize App. -  Vexaro", IDNO);
        // Posted, as the command may destroy the window it is sent to.
        w.PostMessage(WM_COMMAND, MAKEWPARAM(c.command, 0), 0);
        PumpFor(300);
        // A window that has ended answers FALSE to both questions, and a minimised one TRUE to
        // both, since an icon keeps its visible style. One that ignored the command would be
        // visible but not iconic, and fail either way.
        EXPECT_EQ(c.minimised, w.IsIconic()) << c.options << " " << c.command;
        EXPECT_EQ(c.minimised, w.IsWindowVisible()) << c.options << " " << c.command;
        EXPECT_TRUE(exitBox.Stop().IsEmpty());
        EXPECT_TRUE(minimizeBox.Stop().IsEmpty());
        w.Close();
    }
}

// --- keeping awake ----------------------------------------------------------

LONG IdleTimerResets()
{
    // A running count: the tests compare two readings and don't rely on its absolute value.
    POWER_STANDIN_STATE state;
    GetPowerStandInState(&state);
    return state.idleTimerResets;
}

void SetPowerOff(const DWORD* battery, const DWORD* external)
{
    // NULL leaves the value out of the registry, which is a different case from a stored 0.
    if (battery)
        SetRegistryDword(HKEY_LOCAL_MACHINE, kPowerKey, L"BattPowerOff", *battery);
    if (external)
        SetRegistryDword(HKEY_LOCAL_MACHINE, kPowerKey, L"ExtPowerOff", *external);
}

TEST_F(MainWindowTest, KeepAwakePeriodIsFourFifthsOfTheShorterPowerOffTime)
{
    ASSERT_TRUE(window.Open());
    // Named constants because the table holds pointers, with NULL for a value that isn't stored.
    const DWORD v0 = 0, v60 = 60, v180 = 180, v300 = 300;
    struct {
        const DWORD* battery;
        const DWORD* external;
        UINT period;
    } cases[] = {
        {&v180, &v300, 144000}, {&v0, &v300, 240000}, {&v300, &v0, 240000},
        {&v300, &v180, 144000}, {&v60, &v60, 48000},  {&v0, &v0, 0},
        {NULL, NULL, 0},        {NULL, &v60, 48000},
    };
    for (const auto& c : cases) {
        // Needed in each round, or a value from the case before would still be there where this
        // one has NULL.
        ResetMainWindowRegistry();
        SetPowerOff(c.battery, c.external);
        LONG resets = IdleTimerResets();
        // The registry holds seconds and the period is in milliseconds: 180 and 300 give 180 *
        // 1000 * 4 / 5 = 144000. A 0 or a missing value doesn't count as the shorter time, so 0
        // and 300 give 240000. With neither set the period is 0.
        EXPECT_EQ(c.period, CVexaroDlg::GetKeepAwakePeriod()) << c.period;
        // The argument says whether to stop: FALSE starts keeping awake, TRUE ends it.
        window.KeepAwake(FALSE);
        // The idle timer is reset once at the start even when the period is 0 and no timer
        // follows.
        EXPECT_EQ(resets + 1, IdleTimerResets()) << c.period;
        EXPECT_EQ(c.period ? (UINT)IDT_KEEP_AWAKE : 0u, window.m_nKeepAwakeTimer) << c.period;
        window.KeepAwake(TRUE);
        EXPECT_EQ(0u, window.m_nKeepAwakeTimer);
    }
}

TEST_F(MainWindowTest, TheKeepAwakeTimerResetsTheIdleTimerOnEachTickUntilStopped)
{
    ASSERT_TRUE(window.Open());
    const DWORD oneSecond = 1;
    SetPowerOff(&oneSecond, NULL);
    LONG before = IdleTimerResets();
    window.KeepAwake(FALSE);
    // One second gives a period of 800 ms. In 1300 ms the tick at 800 has come and the one at 1600
    // has not.
    PumpFor(1300);
    EXPECT_EQ(before + 2, IdleTimerResets()) << "the reset at start and one tick at 800 ms";
    window.KeepAwake(TRUE);
    LONG stopped = IdleTimerResets();
    // Longer than one period, so a timer still running would show itself.
    PumpFor(1000);
    EXPECT_EQ(stopped, IdleTimerResets());
}

TEST_F(MainWindowTest, TheNoPowerSaveCommandSwitchesKeepingAwake)
{
    ASSERT_TRUE(window.Open());
    const DWORD minute = 60;
    SetPowerOff(&minute, &minute);
    // A command separate from ID_OPTIONS_NO_POWER_SAVE: it switches keeping awake for now and
    // leaves the options value alone.
    Command(ID_NO_POWER_SAVE);
    EXPECT_EQ((UINT)IDT_KEEP_AWAKE, window.m_nKeepAwakeTimer);
    // While awake, the backlight device is held at D0, full power; after the second command no
    // requirement is left on it.
    EXPECT_EQ(D0, GetRequiredPowerState(L"BKL1:"));
    EXPECT_EQ(0u, window.m_dwAppMiscOptions);
    Command(ID_NO_POWER_SAVE);
    EXPECT_EQ(0u, window.m_nKeepAwakeTimer);
    EXPECT_EQ(PwrDeviceUnspecified, GetRequiredPowerState(L"BKL1:"));
}

// Listens for the system-wide event by its name. It has to exist before the call under test, so
// that a signal is held until WasSet asks.
class BacklightEvent {
public:
    BacklightEvent() : m_h(CreateEventW(NULL, FALSE, FALSE, L"BackLightChangeEvent")) {}
    ~BacklightEvent() { CloseHandle(m_h); }
    // Asks without waiting. The event resets itself once a wait succeeds, so each call tells of
    // signals since the last one that returned TRUE.
    BOOL WasSet() { return WaitForSingleObject(m_h, 0) == WAIT_OBJECT_0; }

private:
    HANDLE m_h;
};

DWORD Backlight(LPCWSTR name)
{
    // A start value that no case writes, so that a value that couldn't be read isn't mistaken for
    // a forced 0.
    DWORD value = 12345;
    GetRegistryDword(HKEY_CURRENT_USER, kBacklightKey, name, &value);
    return value;
}

// Refused the backlight, the program forces the time-outs that were set to
// 0 and gives them back when it stops; the system hears of both.
TEST_F(MainWindowTest, ARefusedBacklightRequestForcesTheTimeoutsForTheTime)
{
    ASSERT_TRUE(window.Open());
    struct {
        // The event is expected when at least one time-out is not 0 and so has to be changed. With
        // 0 and 0 there is nothing to force or give back.
        DWORD battery, ac;
        BOOL signalled;
    } cases[] = {{0, 60, TRUE}, {30, 60, TRUE}, {45, 0, TRUE}, {0, 0, FALSE}};
    for (const auto& c : cases) {
        SetRegistryDword(HKEY_CURRENT_USER, kPowerStandInKey, POWER_STANDIN_FAIL, 1);
        SetRegistryDword(HKEY_CURRENT_USER, kBacklightKey, L"BatteryTimeout", c.battery);
        SetRegistryDword(HKEY_CURRENT_USER, kBacklightKey, L"ACTimeout", c.ac);
        BacklightEvent event;
        window.KeepAwake(FALSE);
        EXPECT_FALSE(window.m_hPowerRequirement);
        EXPECT_EQ(0u, Backlight(L"BatteryTimeout")) << c.battery;
        EXPECT_EQ(0u, Backlight(L"ACTimeout")) << c.ac;
        EXPECT_EQ(c.signalled, event.WasSet()) << c.battery << "/" << c.ac;

        // A second start keeps the values saved first.
        window.KeepAwake(FALSE);
        // Both time-outs are 0 by now. Were they saved again, the zeros would replace the saved 30
        // and 60, and stopping could not give those back.
        EXPECT_FALSE(event.WasSet());

        window.KeepAwake(TRUE);
        EXPECT_EQ(c.battery, Backlight(L"BatteryTimeout"));
        EXPECT_EQ(c.ac, Backlight(L"ACTimeout"));
        EXPECT_EQ(c.signalled, event.WasSet()) << c.battery << "/" << c.ac;
        // Cleared after the return, so that a later start begins with nothing saved.
        EXPECT_EQ(0u, window.m_dwSavedBatteryTimeout);
        EXPECT_EQ(0u, window.m_dwSavedACTimeout);
        ResetMainWindowRegistry();
    }
}

TEST_F(MainWindowTest, AGrantedBacklightRequestLeavesTheTimeoutsAlone)
{
    ASSERT_TRUE(window.Open());
    SetRegistryDword(HKEY_CURRENT_USER, kBacklightKey, L"ACTimeout", 60);
    BacklightEvent event;
    window.KeepAwake(FALSE);
    // A granted request is kept as a handle and is enough by itself; the stored 60 stays and no
    // event is set.
    EXPECT_TRUE(window.m_hPowerRequirement);
    EXPECT_EQ(D0, GetRequiredPowerState(L"BKL1:"));
    EXPECT_EQ(60u, Backlight(L"ACTimeout"));
    window.KeepAwake(TRUE);
    EXPECT_FALSE(window.m_hPowerRequirement);
    EXPECT_EQ(PwrDeviceUnspecified, GetRequiredPowerState(L"BKL1:"));
    EXPECT_FALSE(event.WasSet());
}

TEST_F(MainWindowTest, ClosingTheWindowStopsKeepingAwake)
{
    ASSERT_TRUE(window.Open());
    const DWORD minute = 60;
    SetPowerOff(&minute, NULL);
    SetRegistryDword(HKEY_CURRENT_USER, kPowerStandInKey, POWER_STANDIN_FAIL, 1);
    SetRegistryDword(HKEY_CURRENT_USER, kBacklightKey, L"ACTimeout", 60);
    window.KeepAwake(FALSE);
    ASSERT_EQ(0u, Backlight(L"ACTimeout"));
    // KeepAwake(TRUE) is left out on purpose here: closing alone must restore the 60, or the
    // user's setting would stay at 0 after the program ends.
    window.Close();
    EXPECT_EQ(60u, Backlight(L"ACTimeout"));
    EXPECT_FALSE(window.m_pTerminal);
}

// --- the command line -------------------------------------------------------

class CommandLineTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // OpenWith points the program's command line at a buffer inside this fixture, so the old
        // pointer is kept and put back before the fixture goes.
        savedCommandLine = theApp.m_lpCmdLine;
        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The blanks in the folder's name make every path here one with blanks. GetTempPathW
        // already ends in a backslash.
        folder.Format(L"%svexaro main window", temp);
        CreateDirectoryW(folder, NULL);
    }

    void TearDown() override
    {
        theApp.m_lpCmdLine = savedCommandLine;
        // The window closes before the files it may have read are deleted, and the files go before
        // the folder, because RemoveDirectoryW takes only an empty one.
        MainWindowTest::TearDown();
        for (const CString& file : files)
            DeleteFileW(file);
        RemoveDirectoryW(folder);
    }

    CString WriteFile(LPCWSTR name, const char* text)
    {
        // Inside the class this method hides the system function of the same name, hence the "::"
        // on the call below. The bytes are written without a terminator, and an empty text leaves
        // an empty file.
        CString path = folder + L"\\" + name;
        HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        DWORD written;
        ::WriteFile(f, text, lstrlenA(text), &written, NULL);
        CloseHandle(f);
        files.push_back(path);
        return path;
    }

    // Opens the window with the command line; the text of the box it
    // showed, empty when none.
    CString OpenWith(const CString& commandLine)
    {
        // Copied to a member so that the text is still there after this call, for as long as the
        // window may use it. It is cut to the buffer's length.
        lstrcpynW(line, commandLine, ARRAYSIZE(line));
        theApp.m_lpCmdLine = line;
        // The box would appear inside Open() and block it, so the watcher has to be running first.
        CBoxWatcher box(L" Vexaro");
        EXPECT_TRUE(window.Open());
        return box.Stop();
    }

    CString folder;
    std::vector<CString> files;
    WCHAR line[MAX_PATH + 8];
    LPWSTR savedCommandLine = NULL;
};

// Type line, the kind's lines, then the common block: key map, six flags,
// a reserved line and the four login texts.
const char kTelnetFile[] =
    "0\r\nalice@host.example\r\n2323\r\nvt220\r\n"
    "1\r\n1\r\n0\r\n1\r\n0\r\n0\r\n0\r\n0\r\n\r\n\r\n\r\n\r\n";
// The serial kind has six lines of its own before the common block, Telnet three. The flags read 1
// 0 1 0 1 0, differing from the Telnet file in the fifth, which the test finds as virtualScreen.
const char kSerialFile[] =
    "1\r\n3\r\n115200\r\n8\r\n0\r\n0\r\n0\r\n"
    "1\r\n1\r\n0\r\n1\r\n0\r\n1\r\n0\r\n0\r\nlogin:\r\nbob\r\n\r\n\r\n";

TEST_F(CommandLineTest, ABadPathOrFileShowsTheOpeningFailedBox)
{
    CString good = WriteFile(L"good.Vexaro", kTelnetFile);
    // Quotes count as part of the name, so even the good file isn't found with them. Type 7 is no
    // known kind, "telnet" in place of the leading 0 is no number with all other lines intact, and
    // the short file stops before its port.
    CString cases[] = {
        folder + L"\\missing.Vexaro",
        L"\"" + good + L"\"",
        WriteFile(L"seven.Vexaro", "7\r\nhost\r\n23\r\nvt100\r\n"),
        WriteFile(L"word.Vexaro", (std::string("telnet") + (kTelnetFile + 1)).c_str()),
        WriteFile(L"short.Vexaro", "0\r\nhost\r\n"),
        WriteFile(L"empty.Vexaro", ""),
    };
    for (const CString& commandLine : cases) {
        CString shown = OpenWith(commandLine);
        // The box names the command line just as it was given, quotes included.
        EXPECT_EQ(Narrow(L"Opening '" + commandLine +
                         L"' failed! The file does not exist or is corrupted."),
                  Narrow(shown));
        // The same window object is opened again in the next round.
        window.Close();
    }
}

// A path with blanks and no quotes is taken whole.
TEST_F(CommandLineTest, ATelnetFileLeavesItsSettingsInTheWindow)
{
    CString path = WriteFile(L"my host.Vexaro", kTelnetFile);
    EXPECT_TRUE(OpenWith(path).IsEmpty());
    EXPECT_STREQ("host.example", window.m_pszHost);
    EXPECT_EQ(2323, window.m_nPort);
    EXPECT_STREQ("vt220", window.m_options.terminalType);
    EXPECT_STREQ("alice", window.m_pszUserId);
    EXPECT_TRUE(window.m_bAutoLoginPending);
    EXPECT_TRUE(window.m_options.sendCrLf);
    EXPECT_FALSE(window.m_options.addLf);
    EXPECT_TRUE(window.m_options.autoWrap);
    // The name is not kept after loading, although the settings are.
    EXPECT_TRUE(window.m_strSessionFile.IsEmpty());
    EXPECT_EQ(KEYMAP_VT100, window.m_nKeyMapKind);
}

TEST_F(CommandLineTest, ASerialFileLeavesItsFlagsAndLoginTexts)
{
    EXPECT_TRUE(OpenWith(WriteFile(L"serial.Vexaro", kSerialFile)).IsEmpty());
    // A serial session has no host, so the user ID here can come only from the login texts.
    EXPECT_FALSE(window.m_pszHost);
    EXPECT_STREQ("login:", window.m_pszLoginPrompt);
    EXPECT_STREQ("bob", window.m_pszUserId);
    EXPECT_TRUE(window.m_options.sendCrLf);
    EXPECT_TRUE(window.m_options.autoWrap);
    EXPECT_TRUE(window.m_options.virtualScreen);
    EXPECT_FALSE(window.m_options.localEcho);
}

// --- addresses of session files ---------------------------------------------

char* NewText(const char* text)
{
    // Copies with new[], as the strings passed on and handed back here are freed with delete[].
    // NULL stays NULL, so a case can ask for an empty slot.
    if (!text)
        return NULL;
    char* copy = new char[lstrlenA(text) + 1];
    lstrcpyA(copy, text);
    return copy;
}

TEST(SessionAddressTest, SplitUserHostGivesTheUserBeforeTheLastAtToAnEmptySlot)
{
    struct {
        const char* address;
        const char* slot;
        const char* host;
        const char* user;
    } cases[] = {
        {"alice@host", NULL, "host", "alice"},
        {"a@b@host", NULL, "host", "a@b"},
        {"@host", NULL, "host", NULL},
        {"alice@", NULL, NULL, "alice"},
        {"host", NULL, "host", NULL},
        {"alice@host", "bob", "host", "bob"},
        {"alice@host", "", "host", "alice"},
    };
    for (const auto& c : cases) {
        char* slot = NewText(c.slot);
        // The copy of the address is handed over to SplitUserHost; the test frees just the host it
        // returns and the slot.
        char* host = CVexaroDlg::SplitUserHost(NewText(c.address), &slot);
        // An occupied slot keeps its text, so "bob" wins over "alice", while an empty string
        // counts as free and is filled.
        EXPECT_STREQ(c.host, host) << c.address;
        // NULL and an empty string are treated alike, since both mean that there is no user.
        EXPECT_STREQ(c.user, slot && *slot ? slot : NULL) << c.address;
        delete[] host;
        delete[] slot;
    }
}

// A dialog's address: the host after the last "@", a user before it
// replaces the user ID; nothing after it leaves no host.
TEST(SessionAddressTest, SetUserAndHostSplitsAtTheLastAt)
{
    struct {
        LPCWSTR address;
        const char* host;
        const char* user;
    } cases[] = {
        {L"alice@host", "host", "alice"}, {L"a@b@host", "host", "a@b"},
        {L"@host", "host", "kept"},       {L"alice@", NULL, "alice"},
        {L"host", "host", "kept"},
    };
    for (const auto& c : cases) {
        CVexaroDlg dlg;
        dlg.m_options.codePage = 1252;
        // Unlike with SplitUserHost, a user in the address replaces this one. "kept" survives
        // where the address has none, as in "@host" and "host".
        dlg.m_pszUserId = NewText("kept");
        dlg.SetUserAndHost(c.address);
        EXPECT_STREQ(c.host, dlg.m_pszHost) << c.host;
        EXPECT_STREQ(c.user, dlg.m_pszUserId) << c.user;
        // No window was opened, so nothing here closes one; the strings are freed by hand.
        dlg.FreeAutoLoginStrings();
        delete[] dlg.m_pszHost;
    }
}

TEST(SessionAddressTest, ReadSessionFileTypeGivesTheFirstLineOrMinusOne)
{
    WCHAR folder[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // With 0 as its number the call also creates the file, so the name is reserved; every case
    // then empties and rewrites it.
    GetTempFileNameW(folder, L"vxt", 0, path);
    struct {
        const char* text;
        // The number is given back without a check of its range: 7 comes through although no
        // session kind has it. A text that is no number gives -1, as does an empty file.
        int type;
    } cases[] = {{"3\r\nhost\r\n", 3}, {"0\r\n", 0}, {"7\r\n", 7}, {"x\r\n", -1}, {"", -1}};
    for (const auto& c : cases) {
        HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        DWORD written;
        ::WriteFile(f, c.text, lstrlenA(c.text), &written, NULL);
        CloseHandle(f);
        EXPECT_EQ(c.type, CVexaroDlg::ReadSessionFileType(path)) << c.text;
    }
    DeleteFileW(path);
    // The file has just been deleted, so a missing file gives -1 as well.
    EXPECT_EQ(-1, CVexaroDlg::ReadSessionFileType(path));
}

// --- a high-resolution screen -----------------------------------------------

TEST_F(MainWindowTest, HiDpiBarsAreTwiceAsTallAndTheToolbarUsesLargeImages)
{
    // Known before the window opens. The test needs a high-resolution screen, and stops here on
    // any other.
    ASSERT_TRUE(window.m_bHighDpi);
    ASSERT_TRUE(window.Open());
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    // 52 is twice the 26 of the normal screen, for the bar above and the one below.
    ExpectRect(WindowRect(window), 0, 52, cx, cy - 52);
    ExpectRect(WindowRect(window.MenuBar()), 0, cy - 52, cx, cy);

    window.CreateMenuBar(0, IDR_SESSION_TOOLBAR);
    ASSERT_TRUE(window.m_pCommandBar);
    HWND bar = window.MenuBar();
    ExpectRect(WindowRect(bar), 0, cy - 52, cx, cy);
    int imageCx = 0, imageCy = 0;
    ImageList_GetIconSize((HIMAGELIST)SendMessageW(bar, TB_GETIMAGELIST, 0, 0), &imageCx, &imageCy);
    // The large images are a set of their own, 28 by 30, not the 12 by 15 ones doubled, which
    // would be 24 wide.
    EXPECT_EQ(28, imageCx);
    EXPECT_EQ(30, imageCy);
    DWORD size = (DWORD)SendMessageW(bar, TB_GETBUTTONSIZE, 0, 0);
    EXPECT_GE(LOWORD(size), 28 + 7);
    EXPECT_GE(HIWORD(size), 30 + 6);
}

TEST_F(MainWindowTest, HiDpiLogoIsTheLargeOne)
{
    ASSERT_TRUE(window.Open());
    // Two pixels a unit: the logo is then 224 by 164 pixels and sits 20 above the bottom.
    ExpectIdleLogo(window, 2);
}

} // namespace
