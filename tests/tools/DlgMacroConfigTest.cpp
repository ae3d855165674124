// The macro editor on a real screen, over a "macro.txt" beside the test
// program: the rows it opens on, the buttons and label edits driven by
// messages with the file they save byte for byte, the refusals and boxes,
// a failed save, the typed flow with xdotool, and the layouts when the
// screen turns; and the Options dialog's Config button opening it.
#include "platform/win32.h"
#include <commctrl.h>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "OptionsTestSupport.h"
#include "../app/MainWindowTestSupport.h"
#include "app/MacroMenu.h"
#include "platform/shell/Screen.h"
#include "resources/resource.h"
#include "tools/DlgMacroConfig.h"

namespace {

const WCHAR kEditorTitle[] = L"Macro Configuration";
// How the rows without text of their own are shown. In the file a start is "{", an end "}" and a
// separator an empty line.
const char kStart[] = ">>>>> Sub-Menu START >>>>>";
const char kEnd[] = "<<<<< Sub-Menu END <<<<<";
const char kSeparator[] = "------- [ Separator ] -------";

// "macro.txt" beside the program, written by the test and removed after.
class MacroFile {
public:
    // NULL means no file at all, which is not the same as an empty one. An old file is deleted
    // first in both cases, so a test never sees what an earlier one left.
    explicit MacroFile(const std::string* bytes)
    {
        m_path = AppFolderFile(L"macro.txt");
        DeleteFileW(m_path);
        if (bytes)
            Write(*bytes);
    }
    ~MacroFile()
    {
        DeleteFileW(m_path);
        // The directory is there only when the failed-save test made it; otherwise the call fails
        // without effect.
        RemoveDirectoryW(m_path + L".new");
    }
    void Write(const std::string& bytes)
    {
        // CREATE_ALWAYS cuts an existing file to nothing, so no tail of longer old contents
        // remains.
        HANDLE h = CreateFileW(m_path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        DWORD done = 0;
        WriteFile(h, bytes.data(), (DWORD)bytes.size(), &done, NULL);
        CloseHandle(h);
    }
    std::string Read() const
    {
        HANDLE h = CreateFileW(m_path, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
        // A text that no test saves, so a missing file cannot be taken for an empty one.
        if (h == INVALID_HANDLE_VALUE)
            return "<missing>";
        std::string bytes;
        char buffer[4096];
        DWORD got = 0;
        // A read that succeeds with 0 bytes is the end of the file.
        while (ReadFile(h, buffer, sizeof buffer, &got, NULL) && got)
            bytes.append(buffer, got);
        CloseHandle(h);
        return bytes;
    }
    CString m_path;
};

// Hands each message to the class library first, as its modal loop does:
// Enter in a label edit is the dialog's to see.
void PumpLikeTheLoop(DWORD ms)
{
    // The condition is never true, so the pump runs for the full ms. A message that the
    // pre-translate walk has handled must not be dispatched as well.
    PumpDispatching([] { return false; }, ms, [](MSG& msg) {
        if (!CWnd::WalkPreTranslateTree(NULL, &msg))
            DispatchPlain(msg);
    });
}

// The open editor, driven by messages.
struct Editor
{
    HWND dialog;

    HWND List() const { return GetDlgItem(dialog, IDC_MACRO_LIST); }
    // NULL while no label is being edited; the tests use this to see whether an edit has begun or
    // ended.
    HWND LabelEdit() const { return ListView_GetEditControl(List()); }

    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < ListView_GetItemCount(List()); i++) {
            // Cleared for each row, so a read that fails gives an empty text and not the row
            // before.
            WCHAR text[512] = L"";
            ListView_GetItemText(List(), i, 0, text, ARRAYSIZE(text));
            rows.push_back(Utf8(text));
        }
        return rows;
    }
    // The dialog keeps a row's kind in the item's lParam: 0 for a macro, 1 for a sub-menu's name,
    // 2 for a start, 3 for an end, 4 for a separator.
    std::vector<int> Kinds() const
    {
        std::vector<int> kinds;
        for (int i = 0; i < ListView_GetItemCount(List()); i++) {
            LVITEMW item = {LVIF_PARAM};
            item.iItem = i;
            ListView_GetItem(List(), &item);
            kinds.push_back((int)item.lParam);
        }
        return kinds;
    }
    // -1 when no row is selected.
    int Selection() const { return ListView_GetNextItem(List(), -1, LVNI_SELECTED); }
    // Index -1 addresses all items, so the old selection goes first. A row of -1 then leaves
    // nothing selected.
    void Select(int row)
    {
        ListView_SetItemState(List(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        if (row >= 0)
            ListView_SetItemState(List(), row, LVIS_SELECTED | LVIS_FOCUSED,
                                  LVIS_SELECTED | LVIS_FOCUSED);
        // Gives the dialog time to bring its buttons in line with the new selection before a test
        // looks at them.
        PumpLikeTheLoop(50);
    }
    void Click(UINT id)
    {
        // The call returns when the button's command has been handled. If that command opens a
        // box, the box has to be answered meanwhile, so a test sets its CBoxWatcher before the
        // click.
        SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
        PumpLikeTheLoop(100);
    }
    // The label being edited takes the text, then Enter or Escape.
    void Type(LPCWSTR text, UINT key = VK_RETURN)
    {
        // An edit must already be open. On failure the assertion leaves this function but not the
        // test that called it.
        HWND edit = LabelEdit();
        ASSERT_TRUE(edit != NULL);
        SetWindowTextW(edit, text);
        // Posted and not sent: a sent message would go straight to the edit and miss the
        // pre-translate walk in which the dialog sees Enter.
        PostMessageW(edit, WM_KEYDOWN, key, 0);
        PostMessageW(edit, WM_KEYUP, key, 0);
        PumpLikeTheLoop(200);
    }
    bool Enabled(UINT id) const { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
};

// Runs the modal editor and calls drive with its window while it is open; the result is that of
// DoModal. drive has to make the dialog close, and what a test wants to compare later must be
// copied out before that.
INT_PTR RunEditor(std::function<void(Editor&)> drive)
{
    CDlgMacroConfig editor(NULL);
    return CDialogDriver::Run([&] { return editor.DoModal(); }, [&](HWND dialog) {
        Editor e = {dialog};
        drive(e);
    });
}

TEST(DlgMacroConfig, OpensOnTheRowsOfTheFileAndCancelKeepsIt)
{
    // Six lines become six rows, in the same order: macro, start, name, macro, end, separator.
    const std::string bytes = "a;x\\r\r\n{\r\nS\r\nb\r\n}\r\n\r\n";
    MacroFile file(&bytes);
    std::vector<std::string> rows;
    std::vector<int> kinds;
    std::string title;
    int columnWidth = 0, listWidth = 0;
    DWORD extended = 0;
    // These start as the opposite of what is expected, so the test fails if the driving function
    // never ran.
    bool edit = true, del = true, up = true, down = true, fresh = false;
    INT_PTR result = RunEditor([&](Editor& e) {
        rows = e.Rows();
        kinds = e.Kinds();
        title = WindowTextOf(e.dialog);
        columnWidth = ListView_GetColumnWidth(e.List(), 0);
        RECT client;
        GetClientRect(e.List(), &client);
        listWidth = client.right;
        extended = ListView_GetExtendedListViewStyle(e.List());
        // Nothing is selected at the opening, so the buttons that work on a row are disabled while
        // those that add one are not.
        edit = e.Enabled(IDC_MACRO_EDIT);
        del = e.Enabled(IDC_MACRO_DELETE);
        up = e.Enabled(IDC_MACRO_MOVE_UP);
        down = e.Enabled(IDC_MACRO_MOVE_DOWN);
        fresh = e.Enabled(IDC_MACRO_NEW) && e.Enabled(IDC_MACRO_SEPARATOR) &&
                e.Enabled(IDC_MACRO_SUBMENU_START) && e.Enabled(IDC_MACRO_SUBMENU_END);
        // Edits, then the menu bar's Cancel.
        e.Select(0);
        e.Click(IDC_MACRO_SEPARATOR);
        e.Click(IDC_MACRO_NEW);
        // The new label is finished before Cancel. The edits are in the list by then, and the
        // unchanged file shows that they were never written.
        e.Type(L"changed");
        EXPECT_TRUE(TapBarButton(e.dialog, ID_DLG_CANCEL));
        PumpFor(200);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(bytes, file.Read());
    EXPECT_EQ("Macro Configuration", title);
    std::vector<std::string> wantRows = {"a;x\\r", kStart, "S", "b", kEnd, kSeparator};
    EXPECT_EQ(wantRows, rows);
    EXPECT_EQ((std::vector<int>{0, 2, 1, 0, 3, 4}), kinds);
    // The column leaves room for the vertical scroll bar, so its appearance does not force a
    // horizontal one.
    EXPECT_EQ(listWidth - GetSystemMetrics(SM_CXVSCROLL), columnWidth);
    EXPECT_TRUE(extended & LVS_EX_FULLROWSELECT);
    EXPECT_FALSE(edit || del || up || down);
    EXPECT_TRUE(fresh);

    // No file: an empty list; the title bar's cancel writes nothing.
    MacroFile none(NULL);
    // Both MacroFile objects name the same path, so making the second has deleted the first one's
    // file. The count starts at 1 so that an unread value does not pass for an empty list.
    size_t count = 1;
    result = RunEditor([&](Editor& e) {
        count = e.Rows().size();
        e.Click(IDC_MACRO_NEW);
        PostMessageW(e.dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(0u, count);
    EXPECT_EQ("<missing>", none.Read());
}

struct EditCase
{
    // An empty file text makes the test start without a file. edit has to leave the label edit
    // closed, since the test checks that before it saves.
    const char* name;
    std::string file;
    std::function<void(Editor&)> edit;
    std::string saved;
};

TEST(DlgMacroConfig, EditsAreSavedByteForByte)
{
    // The rows the cases select: 0 is a, 1 the start, 2 its name S, 3 b, 4 the end, 5 the
    // separator.
    const std::string sub = "a\r\n{\r\nS\r\nb\r\n}\r\n\r\n";   // a { S b } -
    const EditCase cases[] = {
        {"New with nothing selected goes last, typed and ended by Enter", sub,
         [](Editor& e) {
             // With no row selected the new one goes below the last, here after the separator.
             e.Click(IDC_MACRO_NEW);
             e.Type(L"ls;ls -l\\r");
         },
         sub + "ls;ls -l\\r\r\n"},
        {"New kept as it came", "", [](Editor& e) {
             e.Click(IDC_MACRO_NEW);
             // The same text the new row came with, so Enter without a real change must still keep
             // the row.
             e.Type(L"New Macro\\r");
         },
         "New Macro\\r\r\n"},
        {"New after a start goes after its name", sub,
         [](Editor& e) {
             // The line after "{" is the sub-menu's name. A macro put between the two would become
             // the name, so the new row goes to 3, behind S and before b.
             e.Select(1);
             e.Click(IDC_MACRO_NEW);
             e.Type(L"c");
         },
         "a\r\n{\r\nS\r\nc\r\nb\r\n}\r\n\r\n"},
        {"a sub-menu built from its buttons", "",
         [](Editor& e) {
             // The button adds two rows, the start and its name, and opens the name for editing.
             e.Click(IDC_MACRO_SUBMENU_START);
             e.Type(L"Tools");
             e.Click(IDC_MACRO_NEW);
             e.Type(L"top;top\\r");
             // The rows without a label are added below the selected one and open no edit, so the
             // next click can follow at once.
             e.Click(IDC_MACRO_SUBMENU_END);
             e.Click(IDC_MACRO_SEPARATOR);
         },
         "{\r\nTools\r\ntop;top\\r\r\n}\r\n\r\n"},
        {"Edit renames a sub-menu; a lone brace is escaped", sub,
         [](Editor& e) {
             // A name that is just "{" would read as a start when the file is loaded again; it is
             // saved with a backslash before it.
             e.Select(2);
             e.Click(IDC_MACRO_EDIT);
             e.Type(L"{");
         },
         "a\r\n{\r\n\\{\r\nb\r\n}\r\n\r\n"},
        {"Escape leaves the label as it was", sub,
         [](Editor& e) {
             e.Select(0);
             e.Click(IDC_MACRO_EDIT);
             e.Type(L"", VK_ESCAPE);
         },
         sub},
        {"deleting a macro asks first: No keeps it, Yes removes it", sub,
         [](Editor& e) {
             e.Select(3);
             // The watcher has to be waiting before the click, which does not return until the box
             // is answered.
             CBoxWatcher no(L" Confirm", IDNO);
             e.Click(IDC_MACRO_DELETE);
             EXPECT_EQ("Selected macro will be permanently removed. Continue?", Utf8(no.Stop()));
             EXPECT_EQ(3, e.Selection());
             CBoxWatcher yes(L" Confirm", IDYES);
             e.Click(IDC_MACRO_DELETE);
             EXPECT_FALSE(yes.Stop().IsEmpty());
             // Row 3 is now the end that followed b: the selection stays at its place and takes
             // the row that moved up.
             EXPECT_EQ(3, e.Selection());
         },
         "a\r\n{\r\nS\r\n}\r\n\r\n"},
        {"deleting a name removes its start, not its entries or end", sub,
         [](Editor& e) {
             // A name cannot stand without its start, so rows 1 and 2 go together. b and the end
             // stay and move up by two.
             e.Select(2);
             e.Click(IDC_MACRO_DELETE);
         },
         "a\r\nb\r\n}\r\n\r\n"},
        {"a macro moved up over an end enters the sub-menu",
         "a\r\n{\r\nS\r\nb\r\n}\r\nc\r\n",
         [](Editor& e) {
             // c changes places with the end at row 4. Its own text is untouched, but it now lies
             // before the "}" and so belongs to S.
             e.Select(5);
             e.Click(IDC_MACRO_MOVE_UP);
             EXPECT_EQ(4, e.Selection());
         },
         "a\r\n{\r\nS\r\nb\r\nc\r\n}\r\n"},
        {"a sub-menu moved down over a separator", sub,
         [](Editor& e) {
             // Moving the start takes the whole block along: rows 1 to 4 pass the separator, which
             // lands on row 1, and the start is found at 2.
             e.Select(1);
             e.Click(IDC_MACRO_MOVE_DOWN);
             EXPECT_EQ(2, e.Selection());
         },
         "a\r\n\r\n{\r\nS\r\nb\r\n}\r\n"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        MacroFile file(c.file.empty() ? NULL : &c.file);
        // The edits work on the list alone; the file is compared once before Save and once after.
        INT_PTR result = RunEditor([&](Editor& e) {
            c.edit(e);
            EXPECT_TRUE(e.LabelEdit() == NULL);
            // Nothing is written before Save: Enter only ended the edits.
            EXPECT_EQ(c.file.empty() ? "<missing>" : c.file, file.Read());
            PostMessageW(e.dialog, WM_COMMAND, ID_DLG_SAVE, 0);
        });
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(c.saved, file.Read());
    }
}

// Only macros and names are edited in place; an empty text is refused with
// a box and the row keeps its text.
TEST(DlgMacroConfig, OnlyMacrosAndNamesAreEditedAndNeverToNothing)
{
    const std::string bytes = "a\r\n{\r\nS\r\n}\r\n\r\n";   // a { S } -
    MacroFile file(&bytes);
    CString refusal;
    std::vector<std::string> rows;
    INT_PTR result = RunEditor([&](Editor& e) {
        // The start, the end and the separator have no text of their own to edit.
        for (int row : {1, 3, 4}) {
            e.Select(row);
            EXPECT_FALSE(e.Enabled(IDC_MACRO_EDIT)) << row;
            e.Click(IDC_MACRO_EDIT);
            EXPECT_TRUE(e.LabelEdit() == NULL) << row;
            // The list can open a label without the Edit button, so the dialog must refuse that
            // way too.
            ListView_EditLabel(e.List(), row);
            EXPECT_TRUE(e.LabelEdit() == NULL) << row;
        }
        // Nothing selected, so the new row is the last one, number 5.
        e.Select(-1);
        e.Click(IDC_MACRO_NEW);
        // Enter on the empty text opens the box while Type is still pumping, so the watcher is set
        // first.
        CBoxWatcher box(L" Vexaro");
        e.Type(L"");
        refusal = box.Stop();
        EXPECT_TRUE(e.LabelEdit() == NULL);
        EXPECT_EQ(GetFocus(), e.List());
        rows = e.Rows();
        PostMessageW(e.dialog, WM_COMMAND, ID_DLG_SAVE, 0);
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ("Macro cannot be an empty string!", Utf8(refusal));
    ASSERT_EQ(6u, rows.size());
    EXPECT_EQ("New Macro\\r", rows[5]);
    // The refusal costs the text but not the row: it is saved with the label it came with.
    EXPECT_EQ(bytes + "New Macro\\r\r\n", file.Read());
}

// In a long list only the rows an edit changes are made again; the list
// still shows every row of the file in its place.
TEST(DlgMacroConfig, ALongListShowsEachEditInPlace)
{
    std::string bytes, want;
    std::vector<std::string> wantRows;
    for (int i = 0; i < 2000; i++) {
        std::string line = "m" + std::to_string(i) + ";x";
        bytes += line + "\r\n";
        // The separator is added below row 1000, at 1001. The first move takes it over m1000 to
        // 1000, the second over m999 to 999, so it is expected just before m999.
        if (i == 999) {
            want += "\r\n";
            wantRows.push_back(kSeparator);
        }
        want += line + "\r\n";
        wantRows.push_back(line);
    }
    MacroFile file(&bytes);
    std::vector<std::string> rows;
    std::vector<int> kinds;
    INT_PTR result = RunEditor([&](Editor& e) {
        e.Select(1000);
        e.Click(IDC_MACRO_SEPARATOR);
        e.Click(IDC_MACRO_MOVE_UP);
        e.Click(IDC_MACRO_MOVE_UP);
        EXPECT_EQ(999, e.Selection());
        // Read from the list itself, so a row that was not redrawn after the edit would show its
        // old text here.
        rows = e.Rows();
        kinds = e.Kinds();
        PostMessageW(e.dialog, WM_COMMAND, ID_DLG_SAVE, 0);
    });
    EXPECT_EQ(IDOK, result);
    // Compared inside EXPECT_TRUE, so that a failure does not print two thousand rows.
    EXPECT_TRUE(wantRows == rows);
    ASSERT_EQ(2001u, kinds.size());
    EXPECT_EQ(MACRO_ROW_SEPARATOR, kinds[999]);
    EXPECT_EQ(MACRO_ROW_MACRO, kinds[1000]);
    EXPECT_TRUE(want == file.Read());
}

// Save with a label still open takes what it holds.
TEST(DlgMacroConfig, SaveFinishesTheLabelBeingEdited)
{
    MacroFile file(NULL);
    INT_PTR result = RunEditor([&](Editor& e) {
        e.Click(IDC_MACRO_SUBMENU_START);
        ASSERT_TRUE(e.LabelEdit() != NULL);
        // The text is in the edit but no Enter follows, so the row still has its old label when
        // Save arrives.
        SetWindowTextW(e.LabelEdit(), L"Tools");
        PostMessageW(e.dialog, WM_COMMAND, ID_DLG_SAVE, 0);
        PumpLikeTheLoop(300);
    });
    EXPECT_EQ(IDOK, result);
    // A start without an end is saved as it stands; no "}" is added.
    EXPECT_EQ("{\r\nTools\r\n", file.Read());
}

TEST(DlgMacroConfig, ButtonsFollowTheSelection)
{
    const std::string bytes = "a\r\n{\r\nS\r\nb\r\n}\r\n\r\n";   // a { S b } -
    MacroFile file(&bytes);
    // Edit needs a row with its own text, Delete any row, Move Up a row above it and Move Down one
    // below. Row 0 therefore cannot go up, nor row 5 down.
    struct
    {
        int row;
        bool edit, del, up, down;
    } cases[] = {
        {-1, false, false, false, false},
        {0, true, true, false, true},
        {1, false, true, true, true},
        {2, true, true, true, true},
        {4, false, true, true, true},
        {5, false, true, true, false},
    };
    RunEditor([&](Editor& e) {
        for (const auto& c : cases) {
            e.Select(c.row);
            EXPECT_EQ(c.edit, e.Enabled(IDC_MACRO_EDIT)) << c.row;
            EXPECT_EQ(c.del, e.Enabled(IDC_MACRO_DELETE)) << c.row;
            EXPECT_EQ(c.up, e.Enabled(IDC_MACRO_MOVE_UP)) << c.row;
            EXPECT_EQ(c.down, e.Enabled(IDC_MACRO_MOVE_DOWN)) << c.row;
        }
        // A macro moved up out of the sub-menu, then to the top.
        e.Select(3);
        // From 3 to 1 in one move: b passes the start and its name together, since a row between
        // them would be taken for the name.
        e.Click(IDC_MACRO_MOVE_UP);
        EXPECT_EQ(1, e.Selection());
        EXPECT_TRUE(e.Enabled(IDC_MACRO_MOVE_UP));
        e.Click(IDC_MACRO_MOVE_UP);
        EXPECT_EQ(0, e.Selection());
        EXPECT_FALSE(e.Enabled(IDC_MACRO_MOVE_UP));
        EXPECT_TRUE(e.Enabled(IDC_MACRO_MOVE_DOWN));
        PostMessageW(e.dialog, WM_COMMAND, ID_DLG_CANCEL, 0);
    });
}

// A Save that cannot write says so and keeps the old file whole; the
// dialog still closes.
TEST(DlgMacroConfig, AFailedSaveKeepsTheOldFileAndSaysSo)
{
    const std::string bytes = "a\r\nb\r\n";
    MacroFile file(&bytes);
    // No file can be created under a name that a directory has, so the save fails there before
    // macro.txt is touched.
    ASSERT_TRUE(CreateDirectoryW(file.m_path + L".new", NULL));
    CString shown;
    INT_PTR result = RunEditor([&](Editor& e) {
        e.Click(IDC_MACRO_NEW);
        e.Type(L"c");
        CBoxWatcher box(L" Error");
        PostMessageW(e.dialog, WM_COMMAND, ID_DLG_SAVE, 0);
        // The box comes up while this pumps, so the watcher must not be stopped before.
        PumpLikeTheLoop(500);
        shown = box.Stop();
    });
    // The dialog ends with IDOK even so; just the box tells that the file was not written.
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ("Writing 'macro.txt' failed!", Utf8(shown));
    EXPECT_EQ(bytes, file.Read());
}

TEST(DlgMacroConfig, KeyInfoListsTheEscapes)
{
    MacroFile file(NULL);
    CString shown;
    RunEditor([&](Editor& e) {
        // The box opens inside the click, so the watcher has to be there first. The doubled
        // backslashes in the text expected below are single ones in the box.
        CBoxWatcher box(L" Vexaro");
        e.Click(IDC_MACRO_KEY_INFO);
        shown = box.Stop();
        PostMessageW(e.dialog, WM_COMMAND, ID_DLG_CANCEL, 0);
    });
    EXPECT_EQ("Control character escape sequences:\n<CR>: \\r, <LF>: \\n, <Tab>: \\t, "
              "<Backspace>: \\b, <ESC>: \\x1B, <Ctl>+A ~ <Ctl>+Z: \\x01 ~ \\x1A",
              Utf8(shown));
}

// As a user does it: New tapped, the label typed, Enter, Save tapped.
TEST(DlgMacroConfig, ANewMacroTypedAndSaved)
{
    const std::string bytes = "{\r\nTools\r\ntop;top\\r\r\n}\r\n";
    MacroFile file(&bytes);
    std::vector<std::string> rows;
    INT_PTR result = RunEditor([&](Editor& e) {
        // xdotool types into whatever window has the focus, so the dialog must be in front before
        // the keys are sent.
        SetForegroundWindow(e.dialog);
        EXPECT_TRUE(ClickAt(CenterOf(WindowRectOf(GetDlgItem(e.dialog, IDC_MACRO_NEW)))));
        PumpFor(300);
        ASSERT_TRUE(e.LabelEdit() != NULL);
        EXPECT_TRUE(RunHost("xdotool", "type --delay 30 \"ls;ls -l\\r\"", true));
        PumpFor(300);
        EXPECT_TRUE(SaveScreen("vexaro-macro-editor-240x320.png"));
        EXPECT_TRUE(RunHost("xdotool", "key Return", true));
        PumpFor(300);
        // Enter closed the label edit and not the dialog, and the file is still the old one until
        // Save is tapped.
        EXPECT_TRUE(e.LabelEdit() == NULL);
        EXPECT_EQ(bytes, file.Read());
        rows = e.Rows();
        EXPECT_TRUE(TapBarButton(e.dialog, ID_DLG_SAVE));
        PumpFor(300);
    });
    EXPECT_EQ(IDOK, result);
    // Nothing was selected, so the new macro stands after the end and outside Tools.
    std::vector<std::string> wantRows = {kStart, "Tools", "top;top\\r", kEnd, "ls;ls -l\\r"};
    EXPECT_EQ(wantRows, rows);
    EXPECT_EQ(bytes + "ls;ls -l\\r\r\n", file.Read());
}

// The list is among them because the overlap check needs it; the loop that compares the buttons
// with the list skips it.
const UINT kControls[] = {IDC_MACRO_LIST, IDC_MACRO_NEW, IDC_MACRO_EDIT, IDC_MACRO_DELETE,
                          IDC_MACRO_SEPARATOR, IDC_MACRO_SUBMENU_START, IDC_MACRO_SUBMENU_END,
                          IDC_MACRO_MOVE_UP, IDC_MACRO_MOVE_DOWN, IDC_MACRO_KEY_INFO};

// The screen turns under the open editor: each shape lays it out from its
// own template, every control inside the dialog and clear of the others,
// the buttons below the list on a portrait or square screen and beside it
// on a landscape one, the column again as wide as the list.
TEST(DlgMacroConfigShapes, EachScreenShapeHasItsLayout)
{
    const std::string bytes = "ls;ls -l\\r\r\n{\r\nTools\r\ntop;top\\r\r\n}\r\n\r\n";
    MacroFile file(&bytes);
    struct
    {
        // Each shape follows on the one before with the same window. The last is the first again,
        // which shows that the portrait layout returns after a landscape and a square one.
        int cx, cy;
        bool beside;
    } shapes[] = {{240, 320, false}, {320, 240, true}, {240, 240, false}, {240, 320, false}};
    SIZE start = GetScreenSize();
    RunEditor([&](Editor& e) {
        char screenshot[64];
        wsprintfA(screenshot, "vexaro-macro-editor-open-%dx%d.png", (int)start.cx,
                  (int)start.cy);
        EXPECT_TRUE(SaveScreen(screenshot));
        for (const auto& shape : shapes) {
            // The trace number joins both sizes: 240 x 320 reads 240320.
            SCOPED_TRACE(shape.cx * 1000 + shape.cy);
            SimulateScreenSize(shape.cx, shape.cy);
            PumpFor(300);
            ExpectControlsLaidOut(e.dialog, kControls, ARRAYSIZE(kControls));
            RECT list = ControlRect(e.dialog, IDC_MACRO_LIST);
            for (UINT id : kControls) {
                RECT rc = ControlRect(e.dialog, id);
                if (id == IDC_MACRO_LIST)
                    continue;
                // The two checks exclude each other. A control beside the list must not also start
                // below it, and one below must not start right of it.
                EXPECT_EQ(shape.beside, rc.left >= list.right) << id;
                EXPECT_EQ(!shape.beside, rc.top >= list.bottom) << id;
            }
            // The list's width changes with the shape, so the column is measured against the
            // client area of the present layout.
            RECT listClient;
            GetClientRect(e.List(), &listClient);
            EXPECT_EQ(listClient.right - GetSystemMetrics(SM_CXVSCROLL),
                      ListView_GetColumnWidth(e.List(), 0));
        }
        SimulateScreenSize(0, 0);
        PumpFor(200);
        PostMessageW(e.dialog, WM_COMMAND, ID_DLG_CANCEL, 0);
    });
}

// At 192 dpi on a VGA screen the same layout, twice as large.
TEST(DlgMacroConfigHiDpi, OpensLaidOutOnTheScreen)
{
    const std::string bytes = "ls;ls -l\\r\r\n{\r\nTools\r\ntop;top\\r\r\n}\r\n\r\n";
    MacroFile file(&bytes);
    SIZE screen = GetScreenSize();
    RunEditor([&](Editor& e) {
        char screenshot[64];
        wsprintfA(screenshot, "vexaro-macro-editor-open-%dx%d.png", (int)screen.cx,
                  (int)screen.cy);
        EXPECT_TRUE(SaveScreen(screenshot));
        ExpectControlsLaidOut(e.dialog, kControls, ARRAYSIZE(kControls));
        // The dialog has to fill the width of the screen, and the list must get more than a third
        // of its height.
        RECT dialog = WindowRectOf(e.dialog), list = ControlRect(e.dialog, IDC_MACRO_LIST);
        EXPECT_EQ(screen.cx, dialog.right - dialog.left);
        EXPECT_GT(list.bottom - list.top, screen.cy / 3);
        // A macro, the start, its name, a macro, the end and the separator.
        EXPECT_EQ(6u, e.Rows().size());
        PostMessageW(e.dialog, WM_COMMAND, ID_DLG_CANCEL, 0);
    });
}

// Builds the macro menu from the file as it is now and gives the labels of its top level; entries
// inside a sub-menu are not listed. A macro shows the part before its ';', so "a;x" gives "a".
std::vector<std::string> MacroMenuItems()
{
    CMacroMenu menu;
    std::vector<std::string> items;
    if (!menu.Create())
        return items;
    WCHAR path[MAX_PATH];
    if (GetMacroFilePath(path))
        menu.AddMacroFile(path);
    menu.FinishEmpty();
    for (int i = 0; i < GetMenuItemCount(menu.Root()); i++) {
        WCHAR label[256] = L"";
        GetMenuStringW(menu.Root(), i, label, ARRAYSIZE(label), MF_BYPOSITION);
        items.push_back(Utf8(label));
    }
    return items;
}

// Options > Config runs the editor over the Options dialog; what it saves
// is what the macro menu lists next time.
TEST(DlgOptions, ConfigOpensTheMacroEditorWhoseSaveTheMacroMenuLists)
{
    const std::string bytes = "a;x\r\n";
    MacroFile file(&bytes);
    EXPECT_EQ(std::vector<std::string>{"a"}, MacroMenuItems());
    bool configEnabled = false;
    std::vector<std::string> rows;
    INT_PTR result = RunOptions(DefaultRecord(), [&](HWND options) {
        configEnabled = IsEnabled(options, IDC_OPT_MACRO_CONFIG);
        // A second driver inside the first: the click does not return before the editor closes, so
        // the editor has to be driven while the click is still running.
        CDialogDriver::Run([&] {
            ClickButton(options, IDC_OPT_MACRO_CONFIG);
            return 0;
        }, [&](HWND) {
            HWND dialog = NULL;
            // Options is a dialog of the same window class, so the caption tells the two apart.
            // The wait ends as soon as the editor is visible, after three seconds at the latest.
            PumpUntil([&] {
                dialog = FindWindowW(L"#32770", kEditorTitle);
                return dialog && IsWindowVisible(dialog);
            }, 3000);
            ASSERT_TRUE(dialog != NULL);
            Editor e = {dialog};
            rows = e.Rows();
            // With the only row selected, the new macro goes below it, which is also the end of
            // the file.
            e.Select(0);
            e.Click(IDC_MACRO_NEW);
            e.Type(L"ls;ls -l\\r");
            EXPECT_TRUE(TapBarButton(dialog, ID_DLG_SAVE));
            PumpFor(300);
        });
        EXPECT_FALSE(FindWindowW(L"#32770", kEditorTitle));
        // Options is cancelled, yet the macros stay: the editor wrote the file with its own Save,
        // independent of how Options ends.
        EXPECT_TRUE(TapBarButton(options, ID_DLG_CANCEL));
        PumpFor(200);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(configEnabled);
    EXPECT_EQ(std::vector<std::string>{"a;x"}, rows);
    EXPECT_EQ(bytes + "ls;ls -l\\r\r\n", file.Read());
    EXPECT_EQ((std::vector<std::string>{"a", "ls"}), MacroMenuItems());
}

} // namespace
