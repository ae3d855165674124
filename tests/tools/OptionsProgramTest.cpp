// The program itself, a copy with a bell sound beside it, driven with
// xdotool: Options > Configure opens the dialog; each setting changed
// there and confirmed with Save is read back from the registry; Cancel
// changes nothing.
#include "platform/win32.h"
#include <map>
#include <string>
#include "gtest_wrap.h"
#include "OptionsTestSupport.h"
#include "file_bytes.h"
#include "../app/MainWindowProgram.h"
#include "../app/MainWindowTestSupport.h"
#include "resources/resource.h"
#include "test_id.h"

namespace {

// Places on a 240 x 320 screen, as the screenshots show them: the idle
// bar's "Options" button and the dialog bar's "Save" and "Cancel", from
// the bar's left edge.
const int kOptionsButtonX = 125, kSaveButtonX = 22, kCancelButtonX = 62;

HWND BarOf(HWND owner)
{
    return MenuBarOf(owner);
}

bool Click(POINT at)
{
    return ClickAt(at);
}

// Clicks x pixels from the bar's left edge at half its height. False when the owner has no bar or
// the click fails.
bool ClickBar(HWND owner, int x)
{
    HWND bar = BarOf(owner);
    if (!bar)
        return false;
    RECT r = WindowRectOf(bar);
    return Click(POINT{r.left + x, (r.top + r.bottom) / 2});
}

// A window counts only once it is visible, and a NULL title matches any. With ms at 0 it serves as
// a look at the present state, as OpenOptions uses it.
HWND WaitForWindow(LPCWSTR className, LPCWSTR title, DWORD ms = 5000)
{
    HWND found = NULL;
    PumpUntil([&] {
        found = FindWindowW(className, title);
        return found && IsWindowVisible(found);
    }, ms);
    return found && IsWindowVisible(found) ? found : NULL;
}

// The program's values as text, for comparing whole snapshots.
std::map<std::string, std::string> ProgramValues()
{
    std::map<std::string, std::string> values;
    HKEY key;
    // A key that cannot be opened gives an empty map, so each value a test wants then shows as
    // missing.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_READ, &key))
        return values;
    for (DWORD i = 0;; i++) {
        WCHAR name[128];
        BYTE data[1024];
        // The call overwrites chars and size with the lengths it found, so both are set to the
        // full buffer sizes for each value.
        DWORD chars = 128, size = sizeof data, type = 0;
        if (RegEnumValueW(key, i, name, &chars, NULL, &type, data, &size))
            break;
        char text[64];
        wsprintfA(text, "type %u size %u:", (unsigned)type, (unsigned)size);
        std::string value = text;
        for (DWORD b = 0; b < size; b++) {
            wsprintfA(text, " %02x", data[b]);
            value += text;
        }
        values[Utf8(name)] = value;
    }
    RegCloseKey(key);
    return values;
}

// Runs a copy of the program in its own folder, so the only bell sound beside it is the one put
// there. The tests reach it from outside, through clicks, window messages and the registry.
class OptionsProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetMainWindowRegistry();
        wsprintfW(folder, L"Z:\\tmp\\vexaro-options-program-%u", TestProcessId());
        CreateDirectoryW(folder, NULL);
        // The host path is converted in behind the drive letter and its slashes turned: /a/b
        // becomes Z:\a\b.
        WCHAR source[MAX_PATH] = L"Z:";
        MultiByteToWideChar(CP_UTF8, 0, VEXARO_PROGRAM, -1, source + 2, MAX_PATH - 2);
        for (WCHAR* p = source; *p; p++)
            if (*p == '/')
                *p = '\\';
        program = CString(folder) + L"\\vexaro.exe.so";
        bell = CString(folder) + L"\\ding.wav";
        ASSERT_TRUE(CopyFileW(source, program, FALSE));
        ASSERT_TRUE(WriteFileBytes(bell, "RIFF"));
        // Without a name this button is numbered by its place. 40C1 comes before it in name order,
        // so it is the "Button 2" that the test chooses.
        keys.Add(L"40C5", NULL);
        keys.Add(L"40C1", L"Record");
        // Quoted in case the path has spaces. CreateProcessW may write into the command line, so
        // it gets the string's own buffer.
        CString line = L"\"" + program + L"\"";
        STARTUPINFOW si = {sizeof si};
        ASSERT_TRUE(CreateProcessW(program, line.GetBuffer(0), NULL, NULL, FALSE, 0, NULL, NULL,
                                   &si, &pi));
        window = WaitForMainWindow();
        ASSERT_TRUE(window);
        PumpFor(500);
    }

    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, so window and pi start out empty and are
        // checked before use.
        if (window)
            PostMessageW(window, WM_CLOSE, 0, 0);
        if (pi.hProcess) {
            // The program must have ended before its file is deleted and the registry reset; a
            // running one holds the file and could still write values.
            if (WaitForSingleObject(pi.hProcess, kProgramExitMs) != WAIT_OBJECT_0)
                TerminateProcess(pi.hProcess, 1);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
        DeleteFileW(program);
        DeleteFileW(bell);
        RemoveDirectoryW(folder);
        ResetMainWindowRegistry();
    }

    // Options > Configure, from the idle bar's pop-up, as a user taps it.
    // A loaded machine can lose a tap that comes before the program is
    // ready for it: the user taps again.
    HWND OpenOptions()
    {
        for (int attempt = 0; attempt < 3; attempt++) {
            // A menu left from the attempt before must close first, or the wait below would find
            // it instead of the new one.
            PumpUntil([] { return !WaitForWindow(L"#32768", NULL, 0); }, 3000);
            if (!ClickBar(window, kOptionsButtonX))
                return NULL;
            HWND menu = WaitForWindow(L"#32768", NULL);
            if (!menu)
                continue;
            // The item is found from the menu's own bottom edge, so the place and length of the
            // menu do not matter.
            RECT r = WindowRectOf(menu);
            Click(POINT{r.left + 20, r.bottom - 8});     // its last item
            if (HWND dialog = WaitForWindow(L"#32770", L"Options", 10000))
                return dialog;
        }
        return NULL;
    }

    // True once the dialog's window is gone, within 5 seconds. The tests read the registry only
    // after that.
    bool CloseWith(HWND dialog, int barX)
    {
        if (!ClickBar(dialog, barX))
            return false;
        return PumpUntil([&] { return !IsWindow(dialog); }, 5000);
    }

    // The picker over a colour button: a tap on the palette at a point of
    // the pop-up, the colour under it returned.
    COLORREF PickColour(HWND dialog, UINT button, POINT point)
    {
        Click(CenterOf(WindowRectOf(GetDlgItem(dialog, button))));
        // The pop-up has the same window class as the Options dialog; its empty title tells them
        // apart.
        HWND popup = WaitForWindow(L"#32770", L"");
        if (!popup)
            return CLR_INVALID;
        RECT r = WindowRectOf(popup);
        POINT at = {r.left + point.x, r.top + point.y};
        // The program paints the palette in its own time, and a loaded
        // machine shows it late: read the pixel once it has stopped changing.
        HDC screen = GetDC(NULL);
        // Compares readings 300 ms apart, up to ten times, and stops at the first two that agree.
        PumpFor(500);
        COLORREF under = GetPixel(screen, at.x, at.y);
        for (int i = 0; i < 10; i++) {
            PumpFor(300);
            COLORREF now = GetPixel(screen, at.x, at.y);
            if (now == under)
                break;
            under = now;
        }
        ReleaseDC(NULL, screen);
        // The colour has to be read before this click, which closes the pop-up.
        Click(at);
        PumpUntil([&] { return !IsWindow(popup); }, 3000);
        return under;
    }

    WCHAR folder[MAX_PATH];
    CString program, bell;
    MachineShellKeys keys;
    PROCESS_INFORMATION pi = {};
    HWND window = NULL;
};

// The same form as ProgramValues gives for a DWORD, low byte first: 500 is 0x1F4, so "type 4 size
// 4: f4 01 00 00".
std::string Dword(DWORD value)
{
    char text[64];
    wsprintfA(text, "type 4 size 4: %02x %02x %02x %02x", (unsigned)(value & 0xFF),
              (unsigned)((value >> 8) & 0xFF), (unsigned)((value >> 16) & 0xFF),
              (unsigned)(value >> 24));
    return text;
}

// The form of a stored string: two bytes a character, closing NUL included, so "ding" has size 10.
// The high byte is written as 00, which limits it to ASCII.
std::string Text(const char* text)
{
    std::string value = "type 1 size " + std::to_string((lstrlenA(text) + 1) * 2) + ":";
    for (const char* c = text;; c++) {
        char b[16];
        wsprintfA(b, " %02x 00", (BYTE)*c);
        value += b;
        if (!*c)
            break;
    }
    return value;
}

// The rows share one running program and build on each other, so their order matters. Options goes
// to 0, then 2 | 4, then 2 | 8 as Never replaces Always, then 2 | 8 | 32 as the large panel is
// added.
TEST_F(OptionsProgramTest, EachSettingIsSavedToTheRegistry)
{
    // Filled in by the two colour rows. The colours are known only once picked, so those rows want
    // nothing and the check comes after the loop.
    COLORREF text = CLR_INVALID, background = CLR_INVALID;
    struct
    {
        const char* name;
        std::function<void(HWND)> change;
        std::map<std::string, std::string> want;    // values after Save
    } rows[] = {
        {"built-in font 2",
         [](HWND d) { ChooseComboItem(d, IDC_OPT_FONT, "*Built-In Font / 2"); },
         {{"FontType", Dword(0x2000C)}, {"FontName", Text("")}}},
        {"DejaVu Sans Mono, Cyrillic, 10 points",
         [](HWND d) {
             // The wanted 0xCC0A holds two of these choices: 0xCC is 204, the Cyrillic/Russian
             // set, and 0x0A is the 10 points.
             ChooseComboItem(d, IDC_OPT_FONT, "DejaVu Sans Mono");
             ChooseComboItem(d, IDC_OPT_CHARSET, "Cyrillic/Russian");
             SendDlgItemMessageW(d, IDC_OPT_POINT_SPIN, UDM_SETPOS32, 0, 10);
         },
         {{"FontType", Dword(0xCC0A)}, {"FontName", Text("DejaVu Sans Mono")}}},
        {"text colour", [&](HWND d) { text = PickColour(d, IDC_OPT_TEXT_COLOR, {60, 30}); }, {}},
        {"background colour",
         [&](HWND d) { background = PickColour(d, IDC_OPT_BACK_COLOR, {100, 75}); }, {}},
        {"scroll-back 500", [](HWND d) { SetDlgItemTextW(d, IDC_OPT_BUFFER, L"500"); },
         {{"ScreenBufferSize", Dword(500)}}},
        {"SmartClick off", [](HWND d) { ClickButton(d, IDC_OPT_SMARTCLICK); },
         {{"Options", Dword(0)}}},
        {"SmartClick on, Always", [](HWND d) {
             // The row before left SmartClick off, so this click turns it on again.
             ClickButton(d, IDC_OPT_SMARTCLICK);
             ClickButton(d, IDC_OPT_ALWAYS_ENTER);
         }, {{"Options", Dword(2 | 4)}}},
        {"Never", [](HWND d) { ClickButton(d, IDC_OPT_NEVER_ENTER); },
         {{"Options", Dword(2 | 8)}}},
        {"large panel", [](HWND d) { ClickButton(d, IDC_OPT_LARGE_PANEL); },
         {{"Options", Dword(2 | 8 | 32)}}},
        {"hardware button C5", [](HWND d) { ChooseComboItem(d, IDC_OPT_HWBUTTON, "Button 2"); },
         {{"HWButtonMacro", "type 4 size 1: c5"}}},
        {"bell", [](HWND d) { ChooseComboItem(d, IDC_OPT_BEEP, "ding"); },
         {{"SystemBeepName", Text("ding")}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HWND dialog = OpenOptions();
        ASSERT_TRUE(dialog);
        row.change(dialog);
        ASSERT_TRUE(CloseWith(dialog, kSaveButtonX));
        std::map<std::string, std::string> values = ProgramValues();
        // A value missing from the registry reads as an empty string here and fails the
        // comparison.
        for (const auto& want : row.want)
            EXPECT_EQ(want.second, values[want.first]) << want.first;
    }
    std::map<std::string, std::string> values = ProgramValues();
    EXPECT_NE(CLR_INVALID, text);
    // Two different colours are needed, or values stored under each other's names would pass.
    EXPECT_NE(text, background);
    EXPECT_EQ(Dword(text), values["TextColor"]);
    EXPECT_EQ(Dword(background), values["BackgroundColor"]);
    EXPECT_TRUE(SaveScreen("vexaro-after-options-240x320.png"));

    // Cancel after changing a little of everything leaves every value.
    HWND dialog = OpenOptions();
    ASSERT_TRUE(dialog);
    // Each choice here differs from what was saved above, so a Cancel that stored it would change
    // the snapshot.
    ChooseComboItem(dialog, IDC_OPT_FONT, "*Built-In Font / 1");
    ChooseComboItem(dialog, IDC_OPT_BEEP, "*Default");
    ClickButton(dialog, IDC_OPT_SMARTCLICK);
    SetDlgItemTextW(dialog, IDC_OPT_BUFFER, L"7");
    PickColour(dialog, IDC_OPT_BACK_COLOR, {80, 20});
    ASSERT_TRUE(CloseWith(dialog, kCancelButtonX));
    // Comparing the whole maps also catches a value that was added or removed.
    EXPECT_EQ(values, ProgramValues());
}

} // namespace
