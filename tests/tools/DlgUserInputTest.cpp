// The user-input prompt on a real screen: its size and place, the prompt
// converted from 8-bit text, masked echo, Enter in the one-line edit, and
// what OK and Cancel return.
#include "platform/win32.h"
#include "gtest_wrap.h"
#include "DlgTestSupport.h"
#include "resources/resource.h"
#include "tools/DlgUserInput.h"

namespace {

// What DoModal returned, and the answer as UTF-8 so that it compares with plain literals.
struct Outcome {
    INT_PTR result;
    std::string answer;
};

// The answer is read from the dialog object after the modal loop has ended. The drive function has
// to close the dialog, or DoModal does not return.
Outcome RunPrompt(const char* prompt, BOOL password, std::function<void(HWND)> drive)
{
    CDlgUserInput dlg(prompt, L" Vexaro/SSH2 :: User Input", password, NULL);
    INT_PTR result = CDialogDriver::Run([&] { return dlg.DoModal(); }, drive);
    return { result, Utf8(dlg.m_strAnswer) };
}

// Sends the characters straight to the edit, whatever has the focus. The BYTE cast keeps
// characters above 0x7F from becoming negative.
void Type(HWND edit, const char* text)
{
    for (const char* p = text; *p; p++)
        SendMessageW(edit, WM_CHAR, (BYTE)*p, 1);
}

TEST(DlgUserInput, ShowsThePromptAndCaptionCentredAroundItsControls)
{
    std::string caption, prompt;
    RECT dialog = {}, promptBox = {}, ok = {};
    HWND focus = NULL, edit = NULL;
    // "\xe9" is e-acute in the ANSI code page 1252.
    RunPrompt("Password for 'caf\xe9'\r\nat host :", FALSE, [&](HWND box) {
        // Everything is read while the dialog exists; the checks below use the copies.
        caption = WindowTextOf(box);
        prompt = WindowTextOf(GetDlgItem(box, IDC_USER_INPUT_PROMPT));
        dialog = WindowRectOf(box);
        promptBox = WindowRectOf(GetDlgItem(box, IDC_USER_INPUT_PROMPT));
        ok = WindowRectOf(GetDlgItem(box, IDOK));
        focus = GetFocus();
        edit = GetDlgItem(box, IDC_USER_INPUT_EDIT);
        PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(" Vexaro/SSH2 :: User Input", caption);
    // The byte 0xE9 must arrive as U+00E9, which is C3 A9 in UTF-8, and the line break must
    // survive.
    EXPECT_EQ("Password for 'caf\xc3\xa9'\r\nat host :", prompt);
    // The gap left of the prompt is taken as the measure for the others: a prompt 220 wide with a
    // margin of 8 needs a dialog 236 wide, and OK ends 8 above the lower border.
    int margin = promptBox.left - dialog.left;
    EXPECT_GT(margin, 0);
    EXPECT_EQ(promptBox.right - promptBox.left + 2 * margin, dialog.right - dialog.left);
    EXPECT_EQ(ok.bottom + margin, dialog.bottom);
    // Centred with integer division: 236 on a screen 480 wide starts at 122.
    EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - (dialog.right - dialog.left)) / 2, dialog.left);
    EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - (dialog.bottom - dialog.top)) / 2, dialog.top);
    // The edit has the focus from the start, so the user can type at once.
    EXPECT_EQ(edit, focus);
}

TEST(DlgUserInput, OkReturnsTheTextTypedAndCancelNothing)
{
    // An echo of 0 means that the edit shows the text itself. Cancel must give an empty answer
    // even though "guest" was typed.
    struct Case {
        const char* name;
        BOOL password;
        UINT command;
        INT_PTR result;
        const char* answer;
        WCHAR echo;
    } cases[] = {
        { "plain OK", FALSE, IDOK, IDOK, "guest", 0 },
        { "masked OK", TRUE, IDOK, IDOK, "guest", '*' },
        { "masked Cancel", TRUE, IDCANCEL, IDCANCEL, "", '*' },
    };
    for (const Case& c : cases) {
        // Neither of the expected values, so an echo that was never read fails the check.
        WCHAR echo = 1;
        Outcome out = RunPrompt("Login:", c.password, [&](HWND box) {
            HWND edit = GetDlgItem(box, IDC_USER_INPUT_EDIT);
            Type(edit, "guest");
            echo = (WCHAR)SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0);
            PostMessageW(box, WM_COMMAND, c.command, 0);
        });
        EXPECT_EQ(c.result, out.result) << c.name;
        EXPECT_EQ(c.answer, out.answer) << c.name;
        EXPECT_EQ(c.echo, echo) << c.name;
    }
}

// The release of Enter alone, as an input panel may deliver it, is OK.
TEST(DlgUserInput, EnterReleasedInTheEditChoosesOk)
{
    Outcome out = RunPrompt("Pass phrase:", TRUE, [](HWND box) {
        HWND edit = GetDlgItem(box, IDC_USER_INPUT_EDIT);
        Type(edit, "s3cret phrase");
        // The flags describe a key that was down and is now released, with a repeat count of 1. No
        // key press comes before it, so the release alone must end the dialog, and the answer must
        // not gain a line end.
        PostMessageW(edit, WM_KEYUP, VK_RETURN, 0xC0000001);
    });
    EXPECT_EQ(IDOK, out.result);
    EXPECT_EQ("s3cret phrase", out.answer);
}

// Real keys: the edit has the focus, shows only '*' and Enter ends it.
TEST(DlgUserInput, KeyboardTypesIntoTheMaskedEditAndEnterEndsIt)
{
    Outcome out = RunPrompt("Password:", TRUE, [&](HWND box) {
        // The keys of xdotool go to the window in front, so the box must be there first. Pumping
        // lets the change take effect and later lets the keys reach the edit.
        SetForegroundWindow(box);
        PumpFor(200);
        EXPECT_TRUE(RunHost("xdotool", "type --delay 20 pw42", true));
        PumpFor(300);
        HWND edit = GetDlgItem(box, IDC_USER_INPUT_EDIT);
        // Checked before Enter is pressed, as the edit is gone afterwards.
        EXPECT_EQ((WCHAR)'*', (WCHAR)SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0));
        EXPECT_TRUE(RunHost("xdotool", "key Return", true));
        PumpFor(300);
    });
    EXPECT_EQ(IDOK, out.result);
    EXPECT_EQ("pw42", out.answer);
}

TEST(DlgUserInput, EmptyPromptShowsAnEmptyBox)
{
    // Starts as "x", so that the empty string must really come from the control.
    std::string prompt = "x";
    Outcome out = RunPrompt("", FALSE, [&](HWND box) {
        prompt = WindowTextOf(GetDlgItem(box, IDC_USER_INPUT_PROMPT));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ("", prompt);
    // OK without any typing still returns IDOK. The answer is as empty as after Cancel, so the
    // result is what tells the two apart.
    EXPECT_EQ(IDOK, out.result);
    EXPECT_EQ("", out.answer);
}

} // namespace
