// Running the Options dialog and the colour picker for real and reading
// back what they show.
#pragma once
#include "platform/win32.h"
#include <functional>
#include <string>
#include <vector>
#include "DlgTestSupport.h"
#include "tools/DlgOptions.h"

// The record LoadOptions gives on an empty registry: built-in font 1,
// white on dark blue, 100 lines, SmartClick on.
TERMINAL_OPTIONS DefaultRecord();

// Runs the dialog on a copy of record, calls drive(dialog) once it shows,
// and returns its result; the dialog object is handed to after(), when
// given, before it goes.
INT_PTR RunOptions(const TERMINAL_OPTIONS& record, std::function<void(HWND)> drive,
                   std::function<void(CDlgOptions&)> after = nullptr);

// The items of a combo box, and its selected item's text ("" for none).
std::vector<std::string> ComboItems(HWND dialog, UINT id);
std::string ComboSelection(HWND dialog, UINT id);
// Selects the item of that text as a user would (CBN_SELCHANGE follows).
bool ChooseComboItem(HWND dialog, UINT id, const char* text);
// Clicks a button or check box by message (BN_CLICKED follows).
void ClickButton(HWND dialog, UINT id);
// Types into an edit as a user would: the whole text replaced.
void TypeInto(HWND dialog, UINT id, LPCWSTR text);
bool IsEnabled(HWND dialog, UINT id);
bool IsChecked(HWND dialog, UINT id);

// A colour button of the open dialog pressed; in the picker that opens,
// seen(popup) runs, then a tap at a point of the pop-up. Returns the
// colour the screen showed there.
COLORREF PickWithButton(HWND dialog, UINT button, POINT point,
                        std::function<void(HWND)> seen = nullptr);

// Options > Configure on a main window of this thread: drive(dialog),
// then the dialog's command close (ID_DLG_SAVE or ID_DLG_CANCEL).
class CVexaroDlg;
void ConfigureMainWindow(CVexaroDlg* window, std::function<void(HWND)> drive, UINT close);

// The shell's key list, made by the test in the prefix's machine branch
// and removed at the end.
class MachineShellKeys
{
public:
    MachineShellKeys();
    ~MachineShellKeys();
    // A subkey; display NULL: without "Name".
    void Add(LPCWSTR name, LPCWSTR display);
};

// The whole X screen into a png file beside the build.
bool SaveScreen(const char* name);

// A file in the program's folder.
CString AppFolderFile(LPCWSTR name);

// Where a control lies in the dialog's client area; a combo box by its
// closed field.
RECT ControlRect(HWND dialog, UINT id);
// Each of the controls inside the dialog's client area and clear of the
// others, but for the pairs that mayOverlap (when given) allows.
void ExpectControlsLaidOut(HWND dialog, const UINT* ids, int count,
                           bool (*mayOverlap)(UINT, UINT) = nullptr);
