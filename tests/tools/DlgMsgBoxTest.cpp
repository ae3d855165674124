// The program's message box on a real screen: the answers of each button
// set as menu-bar buttons, the framed scrolling text, the band naming the
// kind of message, and the title-bar cancel.
#include "platform/win32.h"
#include <vector>
#include "gtest_wrap.h"
#include "DlgTestSupport.h"
#include "app/DialogRoutines.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"
#include "tools/DlgMsgBox.h"

namespace {

// The caption is kept as UTF-8 so that gtest can compare and print it.
struct BarButton {
    UINT id;
    std::string text;
};

// SHFindMenuBar sees windows of its own thread only, so this has to run in the dialog's thread, as
// the driver's callback does.
std::vector<BarButton> BarButtons(HWND owner)
{
    std::vector<BarButton> buttons;
    HWND bar = SHFindMenuBar(owner);
    int count = (int)SendMessageW(bar, TB_BUTTONCOUNT, 0, 0);
    for (int i = 0; i < count; i++) {
        TBBUTTON button = {};
        // The button is fetched by its index, but its text by the command id found in it.
        SendMessageW(bar, TB_GETBUTTON, i, (LPARAM)&button);
        WCHAR text[64] = L"";
        SendMessageW(bar, TB_GETBUTTONTEXTW, button.idCommand, (LPARAM)text);
        buttons.push_back({ (UINT)button.idCommand, Utf8(text) });
    }
    return buttons;
}

// The drive function is called once and must get the box closed, or ShowText never returns. The
// result is the answer of the box.
INT_PTR ShowDriven(LPCWSTR text, UINT flags, LPCWSTR suffix,
                   std::function<void(HWND)> drive)
{
    CDlgMsgBox box(NULL, suffix);
    return CDialogDriver::Run([&] { return box.ShowText(text, flags); }, drive);
}

TEST(DlgMsgBox, EachButtonSetAnswersThroughItsMenuBarButtons)
{
    // The buttons are those expected on the bar, from left to right. MB_OKCANCEL shows just OK and
    // MB_YESNOCANCEL just Yes and No, whereas MB_RETRYCANCEL has Cancel as a button.
    struct Case {
        UINT flags;
        std::vector<std::pair<UINT, const char*>> buttons;
    } cases[] = {
        { MB_OK, { { IDOK, "OK" } } },
        { MB_OKCANCEL, { { IDOK, "OK" } } },
        { MB_YESNOCANCEL | MB_ICONQUESTION, { { IDYES, "Yes" }, { IDNO, "No" } } },
        { MB_YESNO | MB_ICONEXCLAMATION, { { IDYES, "Yes" }, { IDNO, "No" } } },
        { MB_RETRYCANCEL | MB_ICONHAND, { { IDRETRY, "Retry" }, { IDCANCEL, "Cancel" } } },
    };
    for (const Case& c : cases) {
        for (const auto& answer : c.buttons) {
            // Each answer needs a new box, because the tap closes it. The buttons are read before
            // the tap for the same reason.
            std::vector<BarButton> shown;
            INT_PTR result = ShowDriven(L"Go on?", c.flags, NULL, [&](HWND box) {
                shown = BarButtons(box);
                EXPECT_TRUE(TapBarButton(box, answer.first));
                // The tap arrives as mouse input, so messages must be pumped for it to reach the
                // bar.
                PumpFor(200);
            });
            EXPECT_EQ((INT_PTR)answer.first, result) << c.flags << " " << answer.second;
            // An ASSERT, because the loop below indexes both lists with the same i.
            ASSERT_EQ(c.buttons.size(), shown.size()) << c.flags;
            for (size_t i = 0; i < shown.size(); i++) {
                EXPECT_EQ(c.buttons[i].first, shown[i].id) << c.flags;
                EXPECT_EQ(c.buttons[i].second, shown[i].text) << c.flags;
            }
        }
    }
}

// Closing the box without a button must never read as an answer of its
// own: a yes/no question then stays unanswered.
TEST(DlgMsgBox, TitleBarCancelAndCloseEndWithCancel)
{
    int cx = GetSystemMetrics(SM_CXSCREEN);
    // One way is a click 13 pixels from the top right corner, where the title bar has its cancel
    // button; the other is a posted WM_CLOSE.
    std::function<void(HWND)> closers[] = {
        [&](HWND) { EXPECT_TRUE(ClickAt(POINT{ cx - 13, 13 })); PumpFor(300); },
        [](HWND box) { PostMessageW(box, WM_CLOSE, 0, 0); },
    };
    // IDCANCEL is expected although the MB_YESNO set has no button with that id.
    for (auto& close : closers)
        EXPECT_EQ(IDCANCEL, ShowDriven(L"Accept the key?", MB_YESNO | MB_ICONQUESTION, NULL,
                                       close));
}

TEST(DlgMsgBox, TextIsFramedByLineEndsAndScrollsBelowTheBand)
{
    CString text;
    // 60 lines are too many for one page, yet at about 2150 characters they fit the 4096 of
    // WindowTextOf, which would cut a longer text and break the comparison.
    for (int i = 1; i <= 60; i++) {
        CString line;
        line.Format(L"line %d of a long host-key warning\r\n", i);
        text += line;
    }
    // Ends without a line break, so the one found after it was added by the box.
    text += L"end";
    std::string shown;
    int firstLineLength = -1;
    SCROLLINFO scroll = { sizeof scroll, SIF_ALL };
    RECT edit = {}, client = {};
    // Starts at 1, as firstLineLength starts at -1, so that an expected 0 proves that the control
    // answered.
    DWORD selection = 1;
    HWND bar = NULL;
    // The values are collected while the box is open and compared afterwards, when the control no
    // longer exists.
    ShowDriven(text, MB_OK | MB_ICONEXCLAMATION, NULL, [&](HWND box) {
        HWND control = GetDlgItem(box, IDC_MSGBOX_TEXT);
        shown = WindowTextOf(control);
        // Length of the line that holds character 0. It is 0 because the box puts a line end
        // before the text.
        firstLineLength = (int)SendMessageW(control, EM_LINELENGTH, 0, 0);
        GetScrollInfo(control, SB_VERT, &scroll);
        SendMessageW(control, EM_GETSEL, (WPARAM)&selection, 0);
        edit = WindowRectOf(control);
        // Turns the two corners from screen into client coordinates, so that they can be compared
        // with the client rectangle.
        MapWindowPoints(NULL, box, (POINT*)&edit, 2);
        GetClientRect(box, &client);
        bar = SHFindMenuBar(box);
        // Posted rather than sent, so the box closes after these steps have returned.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ("\r\n" + Utf8(text) + "\r\n", shown);
    EXPECT_EQ(0, firstLineLength);
    // The range is larger than a page, so there is something to scroll.
    EXPECT_GT(scroll.nMax, (int)scroll.nPage);
    EXPECT_EQ(0u, selection);
    EXPECT_TRUE(bar);
    // The space above the edit belongs to the band; on the other three sides the edit reaches the
    // border.
    EXPECT_GT(edit.top, 10);
    EXPECT_EQ(0, edit.left);
    EXPECT_EQ(client.right, edit.right);
    EXPECT_EQ(client.bottom, edit.bottom);
}

TEST(DlgMsgBox, TextHasEqualMarginsAndShowsNoCaret)
{
    DWORD margins = 0;
    POINT caret = { -1, -1 };
    // Starts as TRUE, so the test fails if the steps never run.
    BOOL caretShown = TRUE;
    ShowDriven(L"Key file damaged.", MB_OK | MB_ICONHAND, NULL, [&](HWND box) {
        HWND control = GetDlgItem(box, IDC_MSGBOX_TEXT);
        margins = (DWORD)SendMessageW(control, EM_GETMARGINS, 0, 0);
        // Gives the control the focus on purpose, since that is when an edit would normally show
        // its caret.
        SetFocus(control);
        PumpFor(100);
        GUITHREADINFO info = { sizeof info };
        GetGUIThreadInfo(GetCurrentThreadId(), &info);
        caretShown = info.hwndCaret == control;
        caret = { info.rcCaret.left, info.rcCaret.top };
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_GT(LOWORD(margins), 0);
    // The low word is the left margin, the high word the right one.
    EXPECT_EQ(LOWORD(margins), HIWORD(margins));
    EXPECT_FALSE(caretShown) << caret.x << "," << caret.y;
}

// The band as painted, compared with every band the box could draw: the
// nearest must be the one of the flags.
class BandImage {
public:
    BandImage(int cx, int cy) : cx_(cx), cy_(cy)
    {
        BITMAPINFO bmi = {};
        // The negative height puts the top row first. With 32 bits a pixel, rows have no padding,
        // so bits_ can be read as one run of cx * cy values.
        bmi.bmiHeader = { sizeof bmi.bmiHeader, cx, -cy, 1, 32, BI_RGB };
        dc_ = CreateCompatibleDC(NULL);
        bitmap_ = CreateDIBSection(dc_, &bmi, DIB_RGB_COLORS, (void**)&bits_, NULL, 0);
        old_ = SelectObject(dc_, bitmap_);
    }
    ~BandImage()
    {
        // The bitmap must be out of the device context before it can be deleted.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    // Uses the program's own title drawing at the size of the band, so a matching text gives
    // nearly the same pixels.
    void Draw(LPCWSTR title)
    {
        RECT rc = { 0, 0, cx_, cy_ };
        DrawDialogTitle(dc_, &rc, title);
    }
    // Copies from the client origin, where the band lies above the edit.
    void CopyFrom(HWND hwnd)
    {
        HDC window = GetDC(hwnd);
        BitBlt(dc_, 0, 0, cx_, cy_, window, 0, 0, SRCCOPY);
        ReleaseDC(hwnd, window);
    }
    // Sum of the differences of the three colour bytes of all pixels; 0x102030 against 0x122030
    // adds 2. The top byte is left out, as it holds no colour. Both images must have the same
    // size. One pixel can add 765, so an int could overflow at about 2.8 million pixels.
    long long Distance(const BandImage& other) const
    {
        long long sum = 0;
        for (int i = 0; i < cx_ * cy_; i++) {
            for (int shift = 0; shift < 24; shift += 8) {
                int a = (bits_[i] >> shift) & 0xFF, b = (other.bits_[i] >> shift) & 0xFF;
                sum += a > b ? a - b : b - a;
            }
        }
        return sum;
    }

private:
    int cx_, cy_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    DWORD* bits_ = NULL;
};

TEST(DlgMsgBox, BandNamesTheKindOfMessageAndTheSuffix)
{
    // The band is the kind, then " | " and the suffix if there is one. The suffix keeps its own
    // leading blank, hence two blanks in some bands. Without an icon flag the kind is Info.
    struct Case {
        UINT flags;
        LPCWSTR suffix;
        LPCWSTR band;
    } cases[] = {
        { MB_OK | MB_ICONHAND, NULL, L"Error" },
        { MB_YESNO | MB_ICONQUESTION, L" Confirm :: SSH2", L"Confirm |  Confirm :: SSH2" },
        { MB_OK | MB_ICONEXCLAMATION, L" Vexaro/SSH2", L"Warning |  Vexaro/SSH2" },
        { MB_OK | MB_ICONINFORMATION, NULL, L"Info" },
        { MB_OK, L"x", L"Info | x" },
    };
    std::vector<LPCWSTR> candidates;
    for (const Case& c : cases)
        candidates.push_back(c.band);
    // The bare names are added so that a box which dropped its suffix would match one of these
    // instead of the expected band.
    candidates.push_back(L"Warning");
    candidates.push_back(L"Confirm");
    for (const Case& c : cases) {
        LPCWSTR nearest = NULL;
        ShowDriven(L"text", c.flags, c.suffix, [&](HWND box) {
            RECT client;
            GetClientRect(box, &client);
            RECT edit = WindowRectOf(GetDlgItem(box, IDC_MSGBOX_TEXT));
            MapWindowPoints(NULL, box, (POINT*)&edit, 2);
            BandImage shown(client.right, edit.top);
            shown.CopyFrom(box);
            // -1 means that nothing has been compared yet. On a tie the earlier candidate stays.
            long long best = -1;
            for (LPCWSTR candidate : candidates) {
                BandImage drawn(client.right, edit.top);
                drawn.Draw(candidate);
                long long d = shown.Distance(drawn);
                if (best < 0 || d < best) {
                    best = d;
                    nearest = candidate;
                }
            }
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        // If the steps never ran, nearest is still NULL, which Utf8 turns into an empty string,
        // and the comparison fails.
        EXPECT_EQ(Utf8(c.band), Utf8(nearest));
    }
}

} // namespace
