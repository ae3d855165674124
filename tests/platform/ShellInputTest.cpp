/*
 * Covers the shell's input side: hardware key bindings, the input panel preference, gesture
 * recognition and context clicks on common controls. Key tests post messages and look up in
 * MessageLog which window received them. Pointer tests drive a real pointer with xdotool, so the
 * window must be in the foreground and the test has to pump its own queue while it waits.
 * MessageLog and its hook are global, so the fixture resets both around each test.
 */
#include "platform/win32.h"
#include <cstdlib>
#include <cstring>
#include "gtest_wrap.h"
#include "shell_test_window.h"
#include "platform/shell/Screen.h"
#include "platform/shell/Shell.h"

namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageLog::Clear();
        MessageLog::hook = NULL;
        window = CreateWorkAreaWindow();
        other = CreateRecordingWindow(0, 0, 20, 20, WS_POPUP);
        ASSERT_TRUE(window && other);
    }

    void TearDown() override
    {
        // The hook goes first, so messages sent while the windows are destroyed no longer reach a
        // test's function. The key bindings are then removed one by one to keep them out of the
        // next test.
        MessageLog::hook = NULL;
        for (BYTE vk = VK_APP_FIRST; vk <= VK_APP_LAST; vk++)
            SHSetAppKeyWndAssoc(vk, NULL);
        DestroyWindow(other);
        DestroyWindow(window);
    }

    // Posts a key message to `to` and runs the queue; returns who got it.
    HWND PostKey(HWND to, UINT msg, WPARAM vk)
    {
        // With an empty log, Last can find only a message that arrived during this call. NULL
        // comes back when none did or when it carried another key.
        MessageLog::Clear();
        PostMessageW(to, msg, vk, 1);
        PumpFor(50);
        const RecordedMessage* got = MessageLog::Last(msg);
        return got && got->wParam == vk ? got->hwnd : NULL;
    }

    HWND window = NULL;
    HWND other = NULL;
};

TEST_F(InputTest, HardwareButtonsGoToTheirBoundWindow)
{
    struct Case {
        BYTE vk;
        bool accepted;
    } cases[] = {
        { 0xC0, false }, { VK_APP_FIRST, true }, { 0xC5, true }, { VK_APP_LAST, true },
        { 0xD0, false },
    };
    // 0xC0 and 0xD0 lie just outside the accepted range. The keys are posted to `other`, so seeing
    // them at `window` proves that the binding redirected them, on release as well as on press.
    for (const Case& c : cases) {
        EXPECT_EQ(c.accepted, SHSetAppKeyWndAssoc(c.vk, window) != FALSE) << (int)c.vk;
        if (c.accepted) {
            EXPECT_EQ(window, PostKey(other, WM_KEYUP, c.vk)) << (int)c.vk;
            EXPECT_EQ(window, PostKey(other, WM_KEYDOWN, c.vk)) << (int)c.vk;
        }
    }
    // A key outside the range stays with the window it was posted to.
    EXPECT_EQ(other, PostKey(other, WM_KEYUP, VK_RETURN));
    // Binding NULL releases this one key; 0xC5, bound in the loop above, must still be redirected.
    SHSetAppKeyWndAssoc(0xC1, NULL);
    EXPECT_EQ(other, PostKey(other, WM_KEYUP, 0xC1));
    EXPECT_EQ(window, PostKey(other, WM_KEYUP, 0xC5));
}

TEST_F(InputTest, BindingNeedsALiveWindow)
{
    // The handle was real once, so this tests for a live window and not just for a non-null value.
    HWND gone = CreateRecordingWindow(0, 0, 10, 10, WS_POPUP);
    DestroyWindow(gone);
    EXPECT_FALSE(SHSetAppKeyWndAssoc(0xC1, gone));
    EXPECT_EQ(other, PostKey(other, WM_KEYUP, 0xC1));
}

TEST_F(InputTest, InputPanelPreferenceIsAccepted)
{
    EXPECT_TRUE(SHSipPreference(window, SIP_FORCEDOWN));
    EXPECT_TRUE(SHSipPreference(window, SIP_UP));
}

TEST_F(InputTest, GestureRefusesBadArguments)
{
    EXPECT_EQ(0u, SHRecognizeGesture(NULL));
    SHRGINFO info = { sizeof info, window, { 10, 10 }, SHRG_RETURNCMD };
    info.cbSize = 4;
    EXPECT_EQ(0u, SHRecognizeGesture(&info));
    // The right size is restored so that the next refusal can come only from the missing window.
    info.cbSize = sizeof info;
    info.hwndClient = NULL;
    EXPECT_EQ(0u, SHRecognizeGesture(&info));
}

// With pointer input. The window asks for the gesture from its button-down
// handler, as the terminal view does.
static DWORD g_gesture;
static bool g_gestureAsked;

// The hook's signature has no context argument, so the result travels to the test through the two
// statics.
static BOOL RecognizeOnButtonDown(HWND hwnd, UINT msg, WPARAM, LPARAM lParam, LRESULT*)
{
    if (msg != WM_LBUTTONDOWN)
        return FALSE;
    // The casts to short keep the sign of a coordinate: 0xFFFF becomes -1, not 65535.
    SHRGINFO info = { sizeof info, hwnd, { (short)LOWORD(lParam), (short)HIWORD(lParam) },
                      SHRG_RETURNCMD | SHRG_NOANIMATION };
    g_gesture = SHRecognizeGesture(&info);
    // Set after the recognizer returns, so a waiting test never reads an unfinished result.
    g_gestureAsked = true;
    return TRUE;
}

TEST_F(InputTest, PointerTapAndHoldIsAContextGestureAndATapIsNot)
{
    // A one-second hold is the gesture. A plain click is too short, and in the last script the
    // pointer moves 30 pixels after 0.1 seconds, which turns the hold into a drag.
    struct Case {
        const char* xdotool;
        DWORD expected;
    } cases[] = {
        { "mousedown 1 sleep 1 mouseup 1", GN_CONTEXTMENU },
        { "click 1", 0 },
        { "mousedown 1 sleep 0.1 mousemove_relative 30 0 sleep 1 mouseup 1", 0 },
    };
    SetForegroundWindow(window);
    MessageLog::hook = RecognizeOnButtonDown;
    RECT rect;
    GetWindowRect(window, &rect);
    POINT at = CenterOf(rect);
    for (const Case& c : cases) {
        char moveTo[64];
        wsprintfA(moveTo, "mousemove %d %d", (int)at.x, (int)at.y);
        ASSERT_TRUE(RunHost("xdotool", moveTo, true));
        PumpFor(100);
        MessageLog::Clear();
        g_gestureAsked = false;
        // No case expects this value, so a handler that never ran can't pass for a result of 0.
        g_gesture = 12345;
        ASSERT_TRUE(RunHost("xdotool", c.xdotool, false));
        // Waiting for the button-up too keeps the rest of a script from spilling into the next
        // case.
        EXPECT_TRUE(PumpUntil([] { return g_gestureAsked && MessageLog::Count(WM_LBUTTONUP) > 0; },
                              5000)) << c.xdotool;
        EXPECT_EQ(c.expected, g_gesture) << c.xdotool;
        PumpFor(300);
    }
}

// Adds a tree and a list as children of the recording window, whose log then shows the
// notifications they cause.
class ContextClickTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        // The control classes must be registered before the windows below can be created from
        // them.
        INITCOMMONCONTROLSEX controls = { sizeof controls,
                                          ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES };
        InitCommonControlsEx(&controls);
        // Every dialog of the program starts the shell this way.
        SHINITDLGINFO info = { SHIDIM_FLAGS, window, 0 };
        ASSERT_TRUE(SHInitDialog(&info));
        tree = CreateWindowExW(0, WC_TREEVIEWW, NULL, WS_CHILD | WS_VISIBLE | WS_BORDER,
                               0, 0, 110, 120, window, (HMENU)1081, NULL, NULL);
        list = CreateWindowExW(0, WC_LISTVIEWW, NULL,
                               WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_LIST,
                               120, 0, 110, 120, window, (HMENU)1082, NULL, NULL);
        ASSERT_TRUE(tree && list);
        TVINSERTSTRUCTW insert = {};
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT;
        insert.item.pszText = (LPWSTR)L"alpha";
        SendMessageW(tree, TVM_INSERTITEMW, 0, (LPARAM)&insert);
        insert.item.pszText = (LPWSTR)L"beta";
        // Only the second item's handle is kept. Being second, it differs from the item a tree
        // would select by default.
        treeItem = (HTREEITEM)SendMessageW(tree, TVM_INSERTITEMW, 0, (LPARAM)&insert);
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.pszText = (LPWSTR)L"gamma";
        SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&item);
    }

    RECT ItemRect(HWND control)
    {
        RECT rect = {};
        if (control == tree) {
            // The item goes in where the rectangle comes back.
            memcpy(&rect, &treeItem, sizeof treeItem);
            // TRUE asks for the rectangle of the text alone, so its centre lies on the label and
            // not on empty row space.
            SendMessageW(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&rect);
        } else {
            // The message reads the wanted part from rect.left and then overwrites it with the
            // answer.
            rect.left = LVIR_LABEL;
            SendMessageW(list, LVM_GETITEMRECT, 0, (LPARAM)&rect);
        }
        // Treats the rectangle as two points and turns them into screen coordinates, which the
        // pointer needs.
        MapWindowPoints(control, NULL, (POINT*)&rect, 2);
        return rect;
    }

    static const RecordedMessage* Gesture() { return MessageLog::LastNotify(GN_CONTEXTMENU); }

    HWND tree = NULL;
    HWND list = NULL;
    HTREEITEM treeItem = NULL;
};

TEST_F(ContextClickTest, PointerRightClickOnTreeOrListIsAContextGesture)
{
    SetForegroundWindow(window);
    for (HWND control : { tree, list }) {
        PumpFor(200);
        MessageLog::Clear();
        POINT at = CenterOf(ItemRect(control));
        ASSERT_TRUE(ClickAt(at, 3));
        ASSERT_TRUE(PumpUntil([&] { return Gesture() != NULL; }, 5000));
        const RecordedMessage* gesture = Gesture();
        EXPECT_EQ(window, gesture->hwnd);
        EXPECT_EQ(control, gesture->notifyFrom);
        EXPECT_EQ((WPARAM)GetDlgCtrlID(control), gesture->wParam);
        // The reported point may be off by up to 2 pixels in each direction.
        EXPECT_LE(abs(gesture->notifyPoint.x - at.x), 2);
        EXPECT_LE(abs(gesture->notifyPoint.y - at.y), 2);
    }
}

TEST_F(ContextClickTest, PointerLeftClickIsNoContextGesture)
{
    SetForegroundWindow(window);
    PumpFor(200);
    MessageLog::Clear();
    ASSERT_TRUE(ClickAt(CenterOf(ItemRect(tree))));
    // Nothing signals that a notification will not come, so the test allows a fixed time for it.
    PumpFor(700);
    EXPECT_EQ(NULL, Gesture());
    // The moved selection proves that the click hit the item; without this, a missed click would
    // pass as well.
    EXPECT_EQ(treeItem, (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
}

}  // namespace
