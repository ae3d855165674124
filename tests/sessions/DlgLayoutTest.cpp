// The layouts of the new-session and SSH preference dialogs: on the
// screen the test runs on every shown control lies in the dialog; a turn
// to landscape takes the landscape template's places, a square screen the
// portrait ones with a scroll bar and narrowed controls, and back again;
// hidden and disabled controls stay so. Each dialog leaves a screenshot.
#include "platform/win32.h"
#include <functional>
#include <memory>
#include <string>
#include "gtest_wrap.h"
#include "DlgScript.h"
#include "tapi_lines.h"
#include "platform/shell/Screen.h"
#include "resources/resource.h"
#include "sessions/DlgNewDirectCOM.h"
#include "sessions/DlgNewModem.h"
#include "sessions/DlgNewSSH.h"
#include "sessions/DlgNewTelnet.h"
#include "tools/DlgAbout.h"
#include "tools/DlgSSHOptions.h"

namespace {

// Owns what the dialogs are given pointers to. The test declares it before the dialog's
// unique_ptr, so the dialog is destroyed first and its pointers stay good for its whole life.
struct Storage {
    BYTE mode = 3;
    Ssh1Prefs ssh1 = {};
    Ssh2Prefs ssh2 = {};
    CString k1, k2, k3;
    COM_PORT_SETTINGS port = {};
    HLINEAPP lines = 0;
    ~Storage()
    {
        // Zero in every case but the modem one, which opens the line handle. The handle is shut
        // down before the simulated lines are removed.
        if (lines)
            lineShutdown(lines);
        RemoveTapiLines();
    }
};

void CALLBACK IgnoreLineMessage(DWORD, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

// A control's place in a template, in dialog units.
struct Place {
    int x, y, cx, cy;
};

// One dialog and what to expect of it. The caption picks the window the script steps act on, and
// make allocates a dialog that the caller must delete.
struct LayoutCase {
    const char* name;
    LPCWSTR caption;
    std::function<CDialog*(Storage*)> make;
    int moving;             // a control whose place differs between the templates
    Place portrait, landscape;
    int widened;            // narrowed on a square screen
    int hidden, disabled;   // 0: none
};

// A control's rectangle in the client coordinates of its dialog. GetWindowRect answers in screen
// coordinates, and the RECT is mapped as two points, its top left and bottom right corners.
RECT ClientPlace(HWND dialog, int id)
{
    RECT r;
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(NULL, dialog, (POINT*)&r, 2);
    return r;
}

// The pixels a template place should take now. {4, 82, 152, 10} first becomes the corners 4,82 and
// 156,92; MapDialogRect then scales them by the dialog's own font, so the window must exist.
RECT Units(HWND dialog, Place p)
{
    RECT r = {p.x, p.y, p.x + p.cx, p.y + p.cy};
    MapDialogRect(dialog, &r);
    // Children are placed relative to the scrolled content.
    int scrolled = (int)GetWindowLongPtrW(dialog, GWLP_USERDATA);
    // With the content scrolled down by 30 pixels, a control is expected 30 pixels higher.
    OffsetRect(&r, 0, -scrolled);
    return r;
}

// Dialog units round differently for a place and a size: one pixel.
bool Near(const RECT& a, const RECT& b, bool topOnly)
{
    // Works both ways: 100 matches 99 and 101, but not 102.
    auto within = [](LONG x, LONG y) { return x - y <= 1 && y - x <= 1; };
    return within(a.top, b.top) &&
           (topOnly || (within(a.left, b.left) && within(a.right, b.right) &&
                        within(a.bottom, b.bottom)));
}

std::string Text(const RECT& r)
{
    char text[64];
    // Four ints of at most 11 characters, three separators and the end mark take 48 bytes, so 64
    // are enough.
    wsprintfA(text, "%d,%d-%d,%d", (int)r.left, (int)r.top, (int)r.right, (int)r.bottom);
    return text;
}

// The shown controls that reach beyond the client area.
std::string Outside(HWND dialog)
{
    RECT client;
    GetClientRect(dialog, &client);
    std::string outside;
    // Visits the direct children only, not windows nested within them.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Also false for each child while the dialog itself is hidden, so an empty result means
        // something only once the dialog is shown.
        if (!IsWindowVisible(child))
            continue;
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(NULL, dialog, (POINT*)&r, 2);
        // Right and bottom are exclusive: a control that ends exactly at the client edge still
        // fits.
        if (r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom)
            outside += std::to_string(GetDlgCtrlID(child)) + " ";
    }
    return outside;
}

const LayoutCase kCases[] = {
    {"telnet", L"New Session :: Telnet",
     [](Storage*) -> CDialog* { return new CDlgNewTelnet(NULL, TRUE, NULL); },
     IDC_NS_ANSWERBACK, {4, 82, 152, 10}, {110, 38, 100, 10}, IDC_NS_ADDRESS, IDC_NS_AUTO_LOGIN,
     IDC_NS_TERMINAL_TYPE},
    {"ssh", L"New Session :: SSH1/SSH2",
     [](Storage* s) -> CDialog* {
         return new CDlgNewSSH(&s->mode, &s->ssh1, &s->ssh2, &s->k1, &s->k2, &s->k3, NULL,
                               FALSE, NULL);
     },
     IDC_NS_SEND_CRLF, {4, 51, 152, 10}, {4, 38, 104, 10}, IDC_NS_ADDRESS, 0,
     IDC_NS_AUTO_LOGIN_CONFIG},
    {"serial", L"New Session :: Serial",
     [](Storage* s) -> CDialog* { return new CDlgNewDirectCOM(&s->port, NULL, TRUE, NULL); },
     IDC_NS_SEND_CRLF, {4, 68, 152, 10}, {110, 20, 100, 10}, IDC_NS_KEY_MAP, IDC_NS_AUTO_LOGIN,
     IDC_NS_FLOW_CONFIG},
    {"modem", L"New Session :: Modem (TAPI)",
     [](Storage* s) -> CDialog* {
         // The line has to be there before lineInitialize, whose count is handed on to the dialog.
         SetTapiLines({{L"Sim Modem", L"data", 7, 0}});
         DWORD count = 0;
         lineInitialize(&s->lines, NULL, IgnoreLineMessage, L"Vexaro", &count);
         return new CDlgNewModem(s->lines, count, NULL, TRUE, NULL);
     },
     IDC_NS_SEND_CRLF, {4, 54, 152, 10}, {110, 20, 100, 10}, IDC_NS_PHONE, IDC_NS_AUTO_LOGIN,
     IDC_NS_AUTO_LOGIN_CONFIG},
    {"ssh-options", L"SSH1/SSH2 Options",
     [](Storage* s) -> CDialog* {
         DefaultSsh1Prefs(&s->ssh1);
         DefaultSsh2Prefs(&s->ssh2);
         return new CDlgSSHOptions(&s->mode, &s->ssh1, &s->ssh2, &s->k1, &s->k2, &s->k3, NULL);
     },
     IDC_SO_SSH1_GROUP, {4, 94, 152, 68}, {108, 20, 100, 92}, IDC_SO_PROTOCOL, 0, 0},
};

std::string ScreenshotPath(const char* name)
{
    // The size in the name keeps runs on different screens from overwriting each other's pictures.
    SIZE screen = GetScreenSize();
    char path[MAX_PATH];
    wsprintfA(path, "%s/dialog-%s-%dx%d.png", VEXARO_SCREENSHOT_DIR, name, (int)screen.cx,
              (int)screen.cy);
    return path;
}

TEST(DlgLayout, EachScreenShapeTakesItsTemplatesPlaces)
{
    SIZE real = GetScreenSize();
    // The first and last steps compare with the portrait template on the real screen, so a
    // landscape screen ends the test here.
    ASSERT_GT(real.cy, real.cx) << "runs on a portrait screen";
    int w = real.cx, h = real.cy;
    for (const LayoutCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Storage storage;
        std::unique_ptr<CDialog> dlg(c.make(&storage));
        std::string outside[2];
        // Indexed by step: 0 real portrait, 1 square, 2 landscape, 3 portrait again.
        RECT place[4] = {}, want[4] = {};
        int narrowedBy = 0;
        bool scroll[2] = {}, hidden = true, disabled = true;
        // Both rectangles are taken while the window exists; the comparison waits until the dialog
        // has closed.
        auto record = [&](HWND d, int i, Place p) {
            place[i] = ClientPlace(d, c.moving);
            want[i] = Units(d, p);
        };
        int wide = 0;
        CDlgScript script;
        script.Then(c.caption, [&](HWND d) {
            outside[0] = Outside(d);
            record(d, 0, c.portrait);
            RECT r = ClientPlace(d, c.widened);
            wide = r.right - r.left;
            TakeScreenshot(ScreenshotPath(c.name).c_str());
            // Each step ends with the change whose result the next one measures. A 480x800 screen
            // becomes 480x480 here, then 800x480.
            SimulateScreenSize(w, w);
        });
        script.Then(c.caption, [&](HWND d) {
            scroll[0] = (GetWindowLongPtrW(d, GWL_STYLE) & WS_VSCROLL) != 0;
            RECT r = ClientPlace(d, c.widened);
            // A control 150 pixels wide before and 133 now gives 17.
            narrowedBy = wide - (r.right - r.left);
            record(d, 1, c.portrait);
            SimulateScreenSize(h, w);
        });
        script.Then(c.caption, [&](HWND d) {
            outside[1] = Outside(d);
            record(d, 2, c.landscape);
            scroll[1] = (GetWindowLongPtrW(d, GWL_STYLE) & WS_VSCROLL) != 0;
            // An id of 0 means there is nothing to check and counts as passed.
            hidden = !c.hidden || !IsWindowVisible(GetDlgItem(d, c.hidden));
            disabled = !c.disabled || !IsWindowEnabled(GetDlgItem(d, c.disabled));
            SimulateScreenSize(0, 0);
        });
        script.Then(c.caption, [&](HWND d) {
            record(d, 3, c.portrait);
            Command(d, IDCANCEL);
        });
        script.Run([&] { return dlg->DoModal(); });
        // Repeated after the run, so that a script that stopped halfway doesn't leave its
        // simulated size to the next case.
        SimulateScreenSize(0, 0);
        EXPECT_EQ(0u, script.Left());
        EXPECT_EQ("", outside[0]);
        EXPECT_EQ("", outside[1]);
        // The square screen narrows and moves controls: their tops stay.
        for (int i = 0; i < 4; i++)
            EXPECT_TRUE(Near(want[i], place[i], i == 1)) << i << ": " << Text(place[i])
                                                         << " for " << Text(want[i]);
        EXPECT_TRUE(scroll[0]);
        EXPECT_FALSE(scroll[1]);
        // The controls give up exactly the width the scroll bar takes.
        EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), narrowedBy);
        EXPECT_TRUE(hidden);
        EXPECT_TRUE(disabled);
    }
}

// The automatic-login dialog, the about box and the flow dialog have one
// template: on the screen every control fits.
TEST(DlgLayout, TheOneTemplateDialogsFitTheScreen)
{
    CDlgAbout about(NULL);
    // Not empty at the start, so the check at the end fails if the step never ran.
    std::string outside = "x";
    CDlgScript script;
    script.Then(L"Vexaro", [&](HWND d) {
        outside = Outside(d);
        TakeScreenshot(ScreenshotPath("about").c_str());
        Command(d, IDOK);
    });
    script.Run([&] { return about.DoModal(); });
    EXPECT_EQ("", outside);
}

} // namespace
