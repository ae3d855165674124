// The Options dialog on a real screen: what it opens on, the font and
// character-set lists, the Enter rules, the bell sounds and hardware
// buttons it offers, what Save hands back and writes, and its layouts when
// the screen turns.
#include "platform/win32.h"
#include <algorithm>
#include "gtest_wrap.h"
#include "OptionsTestSupport.h"
#include "file_bytes.h"
#include "app/Settings.h"
#include "platform/shell/Screen.h"
#include "resources/resource.h"
#include "terminal/BitmapFont.h"

namespace {

// The face as the font list spells it. It serves both as an item to choose in the combo and as the
// text that a record's faceName must equal after Save.
const char kDejaVu[] = "DejaVu Sans Mono";

// Font number 0 marks a system font, found by its face name; built-in fonts count from 1. The face
// must fit faceName, because lstrcpyW does not check the length.
TERMINAL_OPTIONS SystemFontRecord(LPCWSTR face, BYTE size, BYTE charset, UINT codePage)
{
    TERMINAL_OPTIONS record = DefaultRecord();
    record.fontNumber = 0;
    lstrcpyW(record.faceName, face);
    record.pointSize = size;
    record.charset = charset;
    record.codePage = codePage;
    return record;
}

// What the controls showed, copied out while the dialog was open, since its windows are gone once
// RunOptions returns.
struct Opening
{
    std::vector<std::string> fonts, charsets;
    std::string font, charset, pointSize;
    bool sizeEnabled = false;
    UINT focus = 0;
};

// Opens the dialog on the record, reads the controls and leaves by Cancel. The lambda fills the
// local by reference, so the result is complete only once RunOptions has returned.
Opening OpenOn(const TERMINAL_OPTIONS& record)
{
    Opening seen;
    RunOptions(record, [&](HWND dialog) {
        seen.fonts = ComboItems(dialog, IDC_OPT_FONT);
        seen.charsets = ComboItems(dialog, IDC_OPT_CHARSET);
        seen.font = ComboSelection(dialog, IDC_OPT_FONT);
        seen.charset = ComboSelection(dialog, IDC_OPT_CHARSET);
        seen.pointSize = WindowTextOf(GetDlgItem(dialog, IDC_OPT_POINT_SIZE));
        // True needs both the edit field and its spin button enabled. False says only that at
        // least one of them is disabled.
        seen.sizeEnabled = IsEnabled(dialog, IDC_OPT_POINT_SIZE) &&
                           IsEnabled(dialog, IDC_OPT_POINT_SPIN);
        // GetFocus knows only windows of the calling thread's queue, so the callback has to run on
        // the dialog's own thread.
        seen.focus = GetDlgCtrlID(GetFocus());
        // Posted rather than sent, so the callback finishes before the dialog handles the command
        // and closes.
        PostMessageW(dialog, WM_COMMAND, ID_DLG_CANCEL, 0);
    });
    return seen;
}

TEST(DlgOptions, FontListHoldsTheBuiltInFontsThenEachFixedPitchFaceOnce)
{
    Opening seen = OpenOn(DefaultRecord());
    // An ASSERT, because the indexing and the begin() + 2 below need the items to exist. Four is
    // the two built-in fonts and at least two system faces.
    ASSERT_GE(seen.fonts.size(), 4u);
    EXPECT_EQ("*Built-In Font / 1", seen.fonts[0]);
    EXPECT_EQ("*Built-In Font / 2", seen.fonts[1]);
    // The built-in entries have fixed places at the top, so the order is checked only from the
    // third item on.
    std::vector<std::string> faces(seen.fonts.begin() + 2, seen.fonts.end());
    EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end()));
    // adjacent_find sees only equal neighbours. That is enough to find any duplicate as long as
    // the list is sorted, which the line before checks.
    EXPECT_EQ(faces.end(), std::adjacent_find(faces.begin(), faces.end()));
    auto listed = [&](const char* face) {
        return std::find(faces.begin(), faces.end(), face) != faces.end();
    };
    EXPECT_TRUE(listed("DejaVu Sans Mono"));
    EXPECT_TRUE(listed("Liberation Mono"));
    // A proportional face, which the fixed-pitch filter has to keep out although its name begins
    // like a listed one.
    EXPECT_FALSE(listed("DejaVu Sans"));
    EXPECT_FALSE(listed("WenQuanYi Micro Hei Mono"));
    // Windows enumerates the vertical-writing variants of Asian fonts under the same name with a
    // leading '@'.
    for (const std::string& face : faces)
        EXPECT_NE('@', face[0]) << face;
    EXPECT_EQ((UINT)IDC_OPT_FONT, seen.focus);
}

// Built-in fonts have a size of their own, so the size controls are disabled for them; a system
// font takes the record's size and leaves them enabled. A face or number that can't be found falls
// back to built-in font 1 with that font's size: the record asking for "No Such Mono" at 9 points
// shows GetBitmapFontPointSize(0), not 9.
TEST(DlgOptions, OpensOnTheRecordsFont)
{
    TERMINAL_OPTIONS builtIn2 = DefaultRecord();
    builtIn2.fontNumber = 2;
    TERMINAL_OPTIONS beyond = DefaultRecord();
    beyond.fontNumber = 7;
    // Font numbers count from 1 but GetBitmapFontPointSize counts from 0, so font 2 is index 1.
    std::string size2 = std::to_string(GetBitmapFontPointSize(1));
    struct
    {
        const char* name;
        TERMINAL_OPTIONS record;
        // The selection expected in the list's own spelling: the record's "dejavu sans mono" must
        // select "DejaVu Sans Mono", so the match ignores case.
        const char* font;
        std::vector<std::string> charsets;  // empty: not looked at
        std::string charset, pointSize;
        bool sizeEnabled;
    } cases[] = {
        {"built-in font 2", builtIn2, "*Built-In Font / 2", {"ANSI (English)"}, "ANSI (English)",
         size2, false},
        {"a system font", SystemFontRecord(L"dejavu sans mono", 11, 204, 1251), kDejaVu, {},
         "Cyrillic/Russian", "11", true},
        {"a face the device lacks", SystemFontRecord(L"No Such Mono", 9, 0, 1252),
         "*Built-In Font / 1", {"ANSI (English)"}, "ANSI (English)",
         std::to_string(GetBitmapFontPointSize(0)), false},
        {"a built-in number beyond the fonts", beyond, "*Built-In Font / 1", {"ANSI (English)"},
         "ANSI (English)", std::to_string(GetBitmapFontPointSize(0)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Opening seen = OpenOn(c.record);
        EXPECT_EQ(c.font, seen.font);
        // Skips the list for the system font row only; the sets such a font offers have their own
        // test below.
        if (!c.charsets.empty()) {
            EXPECT_EQ(c.charsets, seen.charsets);
        }
        EXPECT_EQ(c.charset, seen.charset);
        EXPECT_EQ(c.pointSize, seen.pointSize);
        EXPECT_EQ(c.sizeEnabled, seen.sizeEnabled);
    }
}

// The sets come from the font's signature, and the record's code page
// picks among them.
TEST(DlgOptions, SystemFontOffersTheSetsOfItsSignature)
{
    std::vector<std::string> charsets;
    std::string selected;
    RunOptions(SystemFontRecord(L"DejaVu Sans Mono", 10, 0, 1252), [&](HWND dialog) {
        charsets = ComboItems(dialog, IDC_OPT_CHARSET);
        selected = ComboSelection(dialog, IDC_OPT_CHARSET);
        PostMessageW(dialog, WM_COMMAND, ID_DLG_CANCEL, 0);
    });
    // 0x600001DF: Latin 1 and 2, Cyrillic, Greek, Turkish, Arabic, Baltic
    // and Vietnamese (which has no entry); no Hebrew, no Asian sets.
    std::vector<std::string> want = {"ANSI (English)", "Arabic", "Baltic", "Cyrillic/Russian",
                                     "Eastern European", "Greek", "Turkish"};
    // The low bits 0x1DF are 0 to 4 and 6 to 8, which makes eight sets; Hebrew is the clear bit 5.
    // Without Vietnamese seven entries remain. Comparing whole vectors also fixes the order, which
    // is by name and not by bit.
    EXPECT_EQ(want, charsets);
    EXPECT_EQ("ANSI (English)", selected);
}

struct Saved
{
    INT_PTR result = 0;
    TERMINAL_OPTIONS options = {};
};

// Opens the dialog, lets the edit work on its controls, then saves. An ASSERT that fails inside
// the edit leaves only that lambda, so Save is still posted and the dialog still closes.
Saved SaveAfter(const TERMINAL_OPTIONS& record, std::function<void(HWND)> edit)
{
    Saved saved;
    // GetOptions writes over a copy of the record, so a field it doesn't touch keeps the value the
    // caller put in rather than zero.
    saved.options = record;
    saved.result = RunOptions(record, [&](HWND dialog) {
        edit(dialog);
        PostMessageW(dialog, WM_COMMAND, ID_DLG_SAVE, 0);
    }, [&](CDlgOptions& dialog) { dialog.GetOptions(&saved.options); });
    return saved;
}

TEST(DlgOptions, SaveHandsBackTheFontChosen)
{
    Saved font2 = SaveAfter(DefaultRecord(), [](HWND dialog) {
        ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_FONT, "*Built-In Font / 2"));
    });
    EXPECT_EQ(IDOK, font2.result);
    EXPECT_EQ(2, font2.options.fontNumber);
    // The size handed back is the font's own, again index 1 for font 2.
    EXPECT_EQ(GetBitmapFontPointSize(1), font2.options.pointSize);
    // A built-in font leaves the face empty, just as a system font leaves the font number at 0.
    EXPECT_EQ(0, font2.options.faceName[0]);

    Saved dejaVu = SaveAfter(DefaultRecord(), [](HWND dialog) {
        ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_FONT, kDejaVu));
        EXPECT_TRUE(IsEnabled(dialog, IDC_OPT_POINT_SIZE));
        // The font has to be chosen first: with a built-in font the character-set list holds only
        // "ANSI (English)", and Cyrillic appears once the list is filled for DejaVu.
        ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_CHARSET, "Cyrillic/Russian"));
        // The position goes in lParam. The test moves the spin button, and the size expected back
        // is this same 10.
        SendDlgItemMessageW(dialog, IDC_OPT_POINT_SPIN, UDM_SETPOS32, 0, 10);
    });
    EXPECT_EQ(0, dejaVu.options.fontNumber);
    EXPECT_EQ(kDejaVu, Utf8(dejaVu.options.faceName));
    EXPECT_EQ(10, dejaVu.options.pointSize);
    EXPECT_EQ(204, dejaVu.options.charset);
    // The code page is the caller's to derive.
    EXPECT_EQ(1252u, dejaVu.options.codePage);
}

TEST(DlgOptions, SaveHandsBackScrollBackPanelAndButton)
{
    TERMINAL_OPTIONS record = DefaultRecord();
    // Underline goes in as TRUE and is expected back as FALSE, while terminalType and localEcho
    // must come through Save unchanged.
    record.underline = TRUE;
    lstrcpyA(record.terminalType, "xterm-color");
    record.localEcho = TRUE;
    Saved saved = SaveAfter(record, [](HWND dialog) {
        TypeInto(dialog, IDC_OPT_BUFFER, L"500");
        ClickButton(dialog, IDC_OPT_LARGE_PANEL);
    });
    EXPECT_EQ(500u, saved.options.scrollBackLines);
    EXPECT_TRUE(saved.options.largeKeyPanel);
    EXPECT_FALSE(saved.options.underline);
    EXPECT_EQ("xterm-color", std::string(saved.options.terminalType));
    EXPECT_TRUE(saved.options.localEcho);

    // More lines than the limit are cut to it and not refused: 5000 comes back as 1000, while the
    // 500 above is kept as typed.
    Saved tooMany = SaveAfter(record, [](HWND dialog) {
        TypeInto(dialog, IDC_OPT_BUFFER, L"5000");
    });
    EXPECT_EQ(1000u, tooMany.options.scrollBackLines);
}

// At most one of Always and Never, and neither without SmartClick.
TEST(DlgOptions, EnterRulesExcludeEachOther)
{
    struct
    {
        const char* name;
        bool smartClick;
        // Clicked in this order, and the order matters. In the third row Always is ticked first,
        // so switching SmartClick off has something to clear. In the last row the rules start
        // disabled, and Always can be ticked only after SmartClick is on.
        std::vector<UINT> clicks;
        bool always, never, rulesEnabled;
    } cases[] = {
        {"Always clears Never", true, {IDC_OPT_NEVER_ENTER, IDC_OPT_ALWAYS_ENTER}, true, false,
         true},
        {"Never clears Always", true, {IDC_OPT_ALWAYS_ENTER, IDC_OPT_NEVER_ENTER}, false, true,
         true},
        {"SmartClick off clears both", true, {IDC_OPT_ALWAYS_ENTER, IDC_OPT_SMARTCLICK}, false,
         false, false},
        {"SmartClick on again", false, {IDC_OPT_SMARTCLICK, IDC_OPT_ALWAYS_ENTER}, true, false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TERMINAL_OPTIONS record = DefaultRecord();
        record.smartClick = c.smartClick;
        bool boxAlways = false, boxNever = false, enabled = false;
        Saved saved = SaveAfter(record, [&](HWND dialog) {
            // Checked before any click: the rules must already follow the record's smartClick when
            // the dialog opens.
            EXPECT_EQ(c.smartClick, IsEnabled(dialog, IDC_OPT_ALWAYS_ENTER));
            for (UINT id : c.clicks)
                ClickButton(dialog, id);
            // Read before Save is posted, so the boxes on screen and the saved record are checked
            // separately against the same expectation.
            boxAlways = IsChecked(dialog, IDC_OPT_ALWAYS_ENTER);
            boxNever = IsChecked(dialog, IDC_OPT_NEVER_ENTER);
            enabled = IsEnabled(dialog, IDC_OPT_ALWAYS_ENTER) &&
                      IsEnabled(dialog, IDC_OPT_NEVER_ENTER);
        });
        EXPECT_EQ(c.always, boxAlways);
        EXPECT_EQ(c.never, boxNever);
        EXPECT_EQ(c.rulesEnabled, enabled);
        EXPECT_EQ(c.always, saved.options.alwaysAddEnter != FALSE);
        EXPECT_EQ(c.never, saved.options.neverAddEnter != FALSE);
        // The rules are enabled exactly when SmartClick is on, so one expected value serves for
        // both.
        EXPECT_EQ(c.rulesEnabled, saved.options.smartClick != FALSE);
    }
}

TEST(DlgOptions, CancelHandsBackNothingAndTheMacroButtonIsOn)
{
    bool configEnabled = true;
    INT_PTR result = RunOptions(DefaultRecord(), [&](HWND dialog) {
        configEnabled = IsEnabled(dialog, IDC_OPT_MACRO_CONFIG);
        // Leaves through the button on the bar, where the other tests post the command themselves.
        EXPECT_TRUE(TapBarButton(dialog, ID_DLG_CANCEL));
        PumpFor(200);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(configEnabled);
}

TEST(DlgOptions, PreviewShowsTheRecordsColours)
{
    TERMINAL_OPTIONS record = DefaultRecord();
    record.backgroundColor = RGB(0, 128, 0);
    COLORREF corner = CLR_INVALID;
    RunOptions(record, [&](HWND dialog) {
        HWND box = GetDlgItem(dialog, IDC_OPT_PREVIEW);
        // Paints whatever is pending at once; otherwise GetPixel could read the box before the
        // preview has been drawn.
        UpdateWindow(box);
        HDC dc = GetDC(box);
        // A point close to the corner, in the box's client coordinates, where the background is
        // expected and not the sample text.
        corner = GetPixel(dc, 2, 2);
        ReleaseDC(box, dc);
        PostMessageW(dialog, WM_COMMAND, ID_DLG_CANCEL, 0);
    });
    EXPECT_EQ(RGB(0, 128, 0), corner);
}

// Values under the program's key, removed again at the end.
class ProgramValue
{
public:
    // Deleting at both ends means a test starts with the value missing, even if an earlier run was
    // broken off. Only the pointer to the name is kept, so the name must outlive the object; a
    // string literal does.
    explicit ProgramValue(LPCWSTR name) : name_(name) { Delete(); }
    ~ProgramValue() { Delete(); }
    // Takes any type and a size in bytes, so a test can store a number or a text without its
    // terminator. The key is created if it doesn't exist yet.
    void Set(DWORD type, const void* data, DWORD size)
    {
        HKEY key;
        RegCreateKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, NULL, 0, KEY_SET_VALUE, NULL,
                        &key, NULL);
        RegSetValueExW(key, name_, 0, type, (const BYTE*)data, size);
        RegCloseKey(key);
    }
    // The size counts the terminating null: "DING" is 5 characters, 10 bytes.
    void SetText(LPCWSTR text) { Set(REG_SZ, text, (lstrlenW(text) + 1) * sizeof(WCHAR)); }
    // Returns the stored text, or a note in brackets when there is no key, no value or a value of
    // another type. That keeps a missing value apart from an empty text, which the Save cases
    // need.
    std::string Text() const
    {
        WCHAR text[512] = L"(missing)";
        // One character is held back from the size offered, so the index written below stays
        // inside the array: at most 1022 bytes are read, and 1022 / 2 = 511 is the last element.
        DWORD size = sizeof text - sizeof(WCHAR), type = 0;
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, KEY_READ, &key))
            return "(no key)";
        if (RegQueryValueExW(key, name_, NULL, &type, (BYTE*)text, &size) == ERROR_SUCCESS) {
            // The registry doesn't promise that a REG_SZ ends in a null, so one is added. For
            // "ding" stored with its terminator, size is 10 and the null goes to index 5.
            text[size / sizeof(WCHAR)] = 0;
            if (type != REG_SZ)
                lstrcpyW(text, L"(not a text)");
        }
        RegCloseKey(key);
        return Utf8(text);
    }
    void Delete()
    {
        // Opens the key without creating it: if there is no key, there is no value to delete.
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, KEY_SET_VALUE, &key) == 0) {
            RegDeleteValueW(key, name_);
            RegCloseKey(key);
        }
    }

private:
    LPCWSTR name_;
};

// Bell sounds beside the program, removed at the end.
class BellFiles
{
public:
    // Four bytes of content are enough, since the test only lists and selects the sounds by name.
    // EXPECT is used because a googletest ASSERT can't return from a constructor.
    BellFiles()
    {
        for (LPCWSTR name : kNames)
            EXPECT_TRUE(WriteFileBytes(AppFolderFile(name), "RIFF"));
    }
    ~BellFiles()
    {
        for (LPCWSTR name : kNames)
            DeleteFileW(AppFolderFile(name));
    }

private:
    // The extensions differ in case on purpose: both files must be listed, and without their
    // extension.
    static constexpr LPCWSTR kNames[] = {L"ding.wav", L"Alarm.WAV"};
};

TEST(DlgOptions, BellSoundsBesideTheProgramAndTheStoredChoice)
{
    BellFiles files;
    ProgramValue beep(L"SystemBeepName");
    DWORD number = 1;
    // Five characters and no null. Stored with sizeof, that is 10 bytes, and the dialog must still
    // read "Alarm".
    WCHAR unterminated[] = {'A', 'l', 'a', 'r', 'm'};
    CString tooLong(L'd', 300);
    struct
    {
        const char* name;
        // Puts the registry into the state for this row; it runs after the value has been deleted,
        // so a row that stores nothing really finds nothing.
        std::function<void()> store;
        const char* selected;
    } cases[] = {
        {"nothing stored", [] {}, "*Default"},
        {"stored in other case", [&] { beep.SetText(L"DING"); }, "ding"},
        {"stored empty", [&] { beep.SetText(L""); }, "*Default"},
        {"a sound no longer there", [&] { beep.SetText(L"gone"); }, "*Default"},
        {"a number", [&] { beep.Set(REG_DWORD, &number, sizeof number); }, "*Default"},
        {"too long", [&] { beep.SetText(tooLong); }, "*Default"},
        {"not terminated", [&] { beep.Set(REG_SZ, unterminated, sizeof unterminated); }, "Alarm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        beep.Delete();
        c.store();
        std::vector<std::string> items;
        std::string selected;
        RunOptions(DefaultRecord(), [&](HWND dialog) {
            items = ComboItems(dialog, IDC_OPT_BEEP);
            selected = ComboSelection(dialog, IDC_OPT_BEEP);
            PostMessageW(dialog, WM_COMMAND, ID_DLG_CANCEL, 0);
        });
        EXPECT_EQ((std::vector<std::string>{"*Default", "Alarm", "ding"}), items);
        EXPECT_EQ(c.selected, selected);
    }
    // Save writes the choice, "*Default" as an empty text; Cancel nothing.
    struct
    {
        const char* choice;
        UINT close;
        // What Text() returns afterwards. "(missing)" for Cancel shows that nothing was written,
        // as distinct from the empty text that "*Default" stores.
        const char* stored;
    } saves[] = {
        {"ding", ID_DLG_SAVE, "ding"},
        {"*Default", ID_DLG_SAVE, ""},
        {"Alarm", ID_DLG_CANCEL, "(missing)"},
    };
    for (const auto& save : saves) {
        beep.Delete();
        RunOptions(DefaultRecord(), [&](HWND dialog) {
            ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_BEEP, save.choice));
            PostMessageW(dialog, WM_COMMAND, save.close, 0);
        });
        EXPECT_EQ(save.stored, beep.Text()) << save.choice;
    }
}

TEST(DlgOptions, HardwareButtonsOfTheShell)
{
    std::vector<std::string> items;
    std::string selected;
    // Without the shell's key list only the menu is offered.
    RunOptions(DefaultRecord(), [&](HWND dialog) {
        items = ComboItems(dialog, IDC_OPT_HWBUTTON);
        PostMessageW(dialog, WM_COMMAND, ID_DLG_CANCEL, 0);
    });
    EXPECT_EQ(std::vector<std::string>{"Off (Menu Only)"}, items);

    MachineShellKeys keys;
    // Added out of order on purpose: the list must come back by key code. The key without a name
    // shows as "Button 2", in second place among the buttons, and the Camera key is not offered at
    // all.
    keys.Add(L"40C5", NULL);
    keys.Add(L"40C1", L"Record");
    keys.Add(L"40C7", L"Camera");
    TERMINAL_OPTIONS record = DefaultRecord();
    // The record holds only the low byte of the key's name: 40C5 becomes 0xC5.
    record.hwButtonKey = 0xC5;
    std::vector<DWORD_PTR> data;
    struct
    {
        const char* choice;
        // The key expected after Save. The row with no choice leaves the combo alone, so the
        // record's own 0xC5 must come back.
        BYTE key;
    } choices[] = {{"Record", 0xC1}, {"Off (Menu Only)", 0}, {NULL, 0xC5}};
    for (const auto& choice : choices) {
        Saved saved = SaveAfter(record, [&](HWND dialog) {
            items = ComboItems(dialog, IDC_OPT_HWBUTTON);
            selected = ComboSelection(dialog, IDC_OPT_HWBUTTON);
            // The vector is shared by all rounds and filled by push_back, so without this the
            // second round would hold six entries, not three.
            data.clear();
            for (size_t i = 0; i < items.size(); i++)
                data.push_back(SendDlgItemMessageW(dialog, IDC_OPT_HWBUTTON, CB_GETITEMDATA, i, 0));
            if (choice.choice) {
                ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_HWBUTTON, choice.choice));
            }
        });
        EXPECT_EQ((std::vector<std::string>{"Off (Menu Only)", "Record", "Button 2"}), items);
        // The item data carries the key code that Save hands back, with 0 for the menu-only entry.
        EXPECT_EQ((std::vector<DWORD_PTR>{0, 0xC1, 0xC5}), data);
        EXPECT_EQ("Button 2", selected);
        EXPECT_EQ(choice.key, saved.options.hwButtonKey) << (choice.choice ? choice.choice : "");
    }
}

// The picker opens over the pressed button; its colour goes into the
// record and the preview.
TEST(DlgOptions, ColourButtonsOpenThePickerOverThemselves)
{
    struct
    {
        UINT button;
        // A pointer to member, so each row names the record field its button must change.
        COLORREF TERMINAL_OPTIONS::*field;
    } cases[] = {
        {IDC_OPT_TEXT_COLOR, &TERMINAL_OPTIONS::textColor},
        {IDC_OPT_BACK_COLOR, &TERMINAL_OPTIONS::backgroundColor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        RECT button = {}, picker = {};
        COLORREF picked = CLR_INVALID, corner = CLR_INVALID;
        Saved saved = SaveAfter(DefaultRecord(), [&](HWND dialog) {
            button = WindowRectOf(GetDlgItem(dialog, c.button));
            picked = PickWithButton(dialog, c.button, {100, 60}, [&](HWND popup) {
                picker = WindowRectOf(popup);
                if (c.button == IDC_OPT_BACK_COLOR) {
                    EXPECT_TRUE(SaveScreen("picker-240x320.png"));
                }
            });
            // Gives the dialog time to handle the messages that follow the pick before the preview
            // is read.
            PumpFor(200);
            HWND box = GetDlgItem(dialog, IDC_OPT_PREVIEW);
            UpdateWindow(box);
            HDC dc = GetDC(box);
            corner = GetPixel(dc, 1, 1);
            ReleaseDC(box, dc);
        });
        // Only the top left corners must agree; the picker has its own size.
        EXPECT_EQ(button.left, picker.left);
        EXPECT_EQ(button.top, picker.top);
        EXPECT_EQ(picked, saved.options.*c.field);
        // Holds for both rows: after a text colour is picked the corner still shows the unchanged
        // background, and after a background colour it shows the new one.
        EXPECT_EQ(saved.options.backgroundColor, corner);
    }
}

// The controls whose places are checked. One that is missing here is not tested for overlap or for
// lying outside the window.
const UINT kControls[] = {IDC_OPT_FONT, IDC_OPT_CHARSET, IDC_OPT_POINT_SIZE, IDC_OPT_POINT_SPIN,
                          IDC_OPT_TEXT_COLOR, IDC_OPT_BACK_COLOR, IDC_OPT_PREVIEW,
                          IDC_OPT_BUFFER_LABEL, IDC_OPT_BUFFER, IDC_OPT_BUFFER_SPIN,
                          IDC_OPT_BEEP_LABEL, IDC_OPT_BEEP, IDC_OPT_SMARTCLICK,
                          IDC_OPT_ALWAYS_ENTER, IDC_OPT_NEVER_ENTER, IDC_OPT_LARGE_PANEL,
                          IDC_OPT_HWBUTTON_LABEL, IDC_OPT_HWBUTTON, IDC_OPT_MACRO_CONFIG,
                          IDC_OPT_KEY, IDC_OPT_KEYMAP_TYPE, IDC_OPT_KEY_TEXT};

// An up-down sits on its buddy's border.
bool IsBuddyPair(UINT a, UINT b)
{
    auto pair = [](UINT x, UINT y) {
        return (x == IDC_OPT_POINT_SIZE && y == IDC_OPT_POINT_SPIN) ||
               (x == IDC_OPT_BUFFER && y == IDC_OPT_BUFFER_SPIN);
    };
    // Asked both ways round, so the answer doesn't depend on the order in which the two controls
    // are passed.
    return pair(a, b) || pair(b, a);
}

// Every control inside the client area and clear of the others.
void ExpectLaidOut(HWND dialog)
{
    ExpectControlsLaidOut(dialog, kControls, ARRAYSIZE(kControls), IsBuddyPair);
}

// The screen turns under the open dialog: portrait and landscape lay it
// out from their own template, the square screen scrolls the portrait
// layout.
TEST(DlgOptionsShapes, EachScreenShapeHasItsLayout)
{
    SIZE start = GetScreenSize();
    RunOptions(DefaultRecord(), [&](HWND dialog) {
        char screenshot[64];
        wsprintfA(screenshot, "options-%dx%d.png", (int)start.cx, (int)start.cy);
        EXPECT_TRUE(SaveScreen(screenshot));
        // The shapes follow one another in the same open dialog. Portrait comes again at the end
        // to show that the layout returns after the square and landscape ones.
        struct
        {
            int cx, cy;
            bool scrolls;
        } shapes[] = {
            {240, 320, false},
            {240, 240, true},
            {320, 240, false},
            {240, 320, false},
        };
        for (const auto& shape : shapes) {
            // Makes one readable number of the two sizes for the failure message: 240 by 320 gives
            // 240320.
            SCOPED_TRACE(shape.cx * 1000 + shape.cy);
            SimulateScreenSize(shape.cx, shape.cy);
            // The dialog lays itself out while handling messages, so they must be pumped before
            // its style and controls are read.
            PumpFor(300);
            bool scrolls = (GetWindowLongW(dialog, GWL_STYLE) & WS_VSCROLL) != 0;
            EXPECT_EQ(shape.scrolls, scrolls);
            // A scrolled layout is taller than the client area, so some controls rightly lie
            // outside it and the check would fail.
            if (!shape.scrolls) {
                ExpectLaidOut(dialog);
            }
        }
        // Undone while the dialog is still open, so that the last simulated size isn't left in
        // force for the tests that follow.
        SimulateScreenSize(0, 0);
        PumpFor(200);
        PostMessageW(dialog, WM_COMMAND, ID_DLG_CANCEL, 0);
    });
}

} // namespace
