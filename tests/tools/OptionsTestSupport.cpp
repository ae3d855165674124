/*
 * Helpers for tests that open dialogs for real, work their controls and read back what the screen
 * or the controls show. A dialog runs through CDialogDriver::Run, which takes the call that opens
 * it and a callback that drives it while it is open. The control helpers take the dialog's window
 * and a control id and work by window messages, so they can be called from inside such a callback.
 * MachineShellKeys changes the registry for as long as the object lives.
 */
#include "platform/win32.h"
#include "OptionsTestSupport.h"
#include "gtest_wrap.h"
#include "app/FileRoutines.h"
#include "resources/resource.h"
#include "terminal/BitmapFont.h"
#include "../app/MainWindowProgram.h"
#include "app/VexaroDlg.h"

TERMINAL_OPTIONS DefaultRecord()
{
    TERMINAL_OPTIONS record = {};
    record.fontNumber = 1;
    // Index 0 here and fontNumber 1 above mean the same built-in font: the record counts from 1,
    // these functions from 0.
    record.pointSize = (BYTE)GetBitmapFontPointSize(0);
    record.charset = (BYTE)GetBitmapFontCharset(0);
    record.codePage = 1252;
    record.textColor = 0x00FFFFFF;
    // A COLORREF is 0x00BBGGRR, so this is blue 0x40 with no green or red.
    record.backgroundColor = 0x00400000;
    record.scrollBackLines = 100;
    record.smartClick = TRUE;
    return record;
}

INT_PTR RunOptions(const TERMINAL_OPTIONS& record, std::function<void(HWND)> drive,
                   std::function<void(CDlgOptions&)> after)
{
    CDlgOptions dialog(&record, NULL);
    INT_PTR result = CDialogDriver::Run([&] { return dialog.DoModal(); }, drive);
    // The window is gone by now but the object still lives, so after can read the members the
    // dialog left behind.
    if (after)
        after(dialog);
    return result;
}

std::vector<std::string> ComboItems(HWND dialog, UINT id)
{
    std::vector<std::string> items;
    HWND combo = GetDlgItem(dialog, id);
    int count = (int)SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++) {
        WCHAR text[256] = L"";
        // CB_GETLBTEXT is told no buffer size, so the length is asked first; 255 characters and
        // the terminator just fit. A longer item is added as an empty string, which keeps the
        // vector's indexes equal to the combo's.
        if (SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) < 256)
            SendMessageW(combo, CB_GETLBTEXT, i, (LPARAM)text);
        items.push_back(Utf8(text));
    }
    return items;
}

std::string ComboSelection(HWND dialog, UINT id)
{
    HWND combo = GetDlgItem(dialog, id);
    int sel = (int)SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives CB_ERR, which is -1, when nothing is selected.
    if (sel < 0)
        return "";
    return ComboItems(dialog, id)[sel];
}

bool ChooseComboItem(HWND dialog, UINT id, const char* text)
{
    std::vector<std::string> items = ComboItems(dialog, id);
    for (size_t i = 0; i < items.size(); i++) {
        if (items[i] == text) {
            HWND combo = GetDlgItem(dialog, id);
            SendMessageW(combo, CB_SETCURSEL, i, 0);
            // CB_SETCURSEL does not notify the parent, so the notification is sent by hand;
            // without it the dialog would not react to the new choice.
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
            return true;
        }
    }
    return false;
}

void ClickButton(HWND dialog, UINT id)
{
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

void TypeInto(HWND dialog, UINT id, LPCWSTR text)
{
    HWND edit = GetDlgItem(dialog, id);
    // 0 to -1 selects the whole text; without it the new text would go in at the caret beside the
    // old.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_REPLACESEL, TRUE, (LPARAM)text);
}

bool IsEnabled(HWND dialog, UINT id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

bool IsChecked(HWND dialog, UINT id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

bool SaveScreen(const char* name)
{
    std::string path = std::string(OPTIONS_SCREENSHOT_DIR) + "/" + name;
    return TakeScreenshot(path.c_str()) != FALSE;
}

CString AppFolderFile(LPCWSTR name)
{
    WCHAR path[MAX_PATH];
    // The result points to where a file name can be appended; when it is null the caller gets an
    // empty string.
    WCHAR* end = GetAppFolder(path);
    if (!end)
        return CString();
    lstrcpyW(end, name);
    return path;
}

RECT ControlRect(HWND dialog, UINT id)
{
    RECT rc = WindowRectOf(GetDlgItem(dialog, id));
    // A RECT is passed as its two corner points, turned from screen to client coordinates.
    MapWindowPoints(NULL, dialog, (POINT*)&rc, 2);
    return rc;
}

void ExpectControlsLaidOut(HWND dialog, const UINT* ids, int count,
                           bool (*mayOverlap)(UINT, UINT))
{
    RECT client;
    GetClientRect(dialog, &client);
    for (int i = 0; i < count; i++) {
        RECT rc = ControlRect(dialog, ids[i]);
        EXPECT_GE(rc.left, 0) << ids[i];
        EXPECT_GE(rc.top, 0) << ids[i];
        EXPECT_LE(rc.right, client.right) << ids[i];
        EXPECT_LE(rc.bottom, client.bottom) << ids[i];
        for (int j = 0; j < count; j++) {
            RECT both, other = ControlRect(dialog, ids[j]);
            // Each pair is met in both orders, so an overlap is reported twice and mayOverlap has
            // to answer alike for (a, b) and (b, a). Controls that merely share an edge do not
            // intersect.
            if (j != i && !(mayOverlap && mayOverlap(ids[i], ids[j])) &&
                IntersectRect(&both, &rc, &other)) {
                ADD_FAILURE() << ids[i] << " overlaps " << ids[j];
            }
        }
    }
}

static const WCHAR kShellKeys[] = L"Software\\Microsoft\\Shell\\Keys";

MachineShellKeys::MachineShellKeys()
{
    // Starts from an empty list whatever an earlier run left; the key may well not exist, so the
    // result is ignored.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kShellKeys);
}

MachineShellKeys::~MachineShellKeys()
{
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kShellKeys);
}

void MachineShellKeys::Add(LPCWSTR name, LPCWSTR display)
{
    HKEY key;
    CString path = CString(kShellKeys) + L"\\" + name;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL))
        return;
    // The size is in bytes and counts the terminator: "ab" is stored as 6 bytes.
    if (display)
        RegSetValueExW(key, L"Name", 0, REG_SZ, (const BYTE*)display,
                       (lstrlenW(display) + 1) * sizeof(WCHAR));
    RegCloseKey(key);
}

COLORREF PickWithButton(HWND dialog, UINT button, POINT point, std::function<void(HWND)> seen)
{
    COLORREF picked = CLR_INVALID;
    CDialogDriver::Run([&] {
        SendDlgItemMessageW(dialog, button, BM_CLICK, 0, 0);
        return 0;
    }, [&](HWND) {
        // The picker is looked up by the system's dialog class instead of taking the window the
        // driver passes. If none is found, CLR_INVALID is returned.
        HWND popup = FindWindowW(L"#32770", L"");
        if (!popup)
            return;
        if (seen)
            seen(popup);
        RECT r = WindowRectOf(popup);
        POINT at = {r.left + point.x, r.top + point.y};
        HDC screen = GetDC(NULL);
        // Read before the click, which may close the pop-up and uncover what lies beneath.
        picked = GetPixel(screen, at.x, at.y);
        ReleaseDC(NULL, screen);
        char args[96];
        wsprintfA(args, "mousemove %d %d mousedown 1 mouseup 1", (int)at.x, (int)at.y);
        RunHost("xdotool", args, true);
    });
    return picked;
}

void ConfigureMainWindow(CVexaroDlg* window, std::function<void(HWND)> drive, UINT close)
{
    CDialogDriver::Run([&] {
        window->SendMessage(WM_COMMAND, ID_OPTIONS_CONFIGURE, 0);
        return 0;
    }, [&](HWND) {
        // The main window is a dialog too: the driver may be handed it.
        HWND dialog = FindWindowW(L"#32770", L"Options");
        if (!dialog)
            return;
        drive(dialog);
        // Posted, not sent, so that this callback returns before the dialog handles the command
        // and closes.
        PostMessageW(dialog, WM_COMMAND, close, 0);
    });
}
