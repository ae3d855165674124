// The address book on a real screen over a folder the test prepares: the
// tree it shows, its commands' states, Connect, the file operations on
// real files, names that must not leave their type folder, and the
// storage menu over the storage-card stand-in.
#include "platform/win32.h"
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "DlgScript.h"
#include "menu_chooser.h"
#include "tapi_lines.h"
#include "connections/AddrBookRoot.h"
#include "platform/shell/Shell.h"
#include "platform/storage/StorageCard.h"
#include "resources/resource.h"
#include "sessions/DlgAddrBook.h"

namespace {

// Runs the modal address-book dialog on real files and checks both what it shows and what it
// leaves on disk. A test queues script steps, each naming the window it waits for, often with a
// condition on its state, and script.Run then carries them out around DoModal. The steps copy what
// they see into local variables, which are checked once the dialog has closed. The fixture points
// the stored root at a folder of its own on C:, and small helpers send messages to the tree and
// the menu bar to read or change their state.
const WCHAR kBook[] = L"Address Book";
const WCHAR kTelnet[] = L"New Session :: Telnet";
const WCHAR kModem[] = L"New Session :: Modem (TAPI)";
// The leading blank is part of the caption, here and in kConfirm.
const WCHAR kBox[] = L" Vexaro";
const WCHAR kConfirm[] = L" Confirm File Delete";
const WCHAR kProgramKey[] = L"Software\\Brimel Networks\\Vexaro";
const char kRenameFailed[] =
    "Renaming failed! Please make sure the file/folder is not currently in use.\n\n"
    "NOTE. A file/folder name cannot contain any of the following characters:\n"
    "\\ / : * ? \" < > |";

std::string Narrow(const WCHAR* text)
{
    return Utf8(text);
}

// The buffer holds 1023 characters and a terminator, enough for the paths and the 300-character
// names used here.
CString Wide(const std::string& text)
{
    WCHAR wide[1024];
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide, 1024);
    return CString(wide);
}

void WriteFileBytes(const CString& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << Narrow(path) << " " << GetLastError();
    DWORD written;
    WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL);
    CloseHandle(file);
}

std::string ReadFileBytes(const CString& path)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return "<none>";
    char buffer[8192];
    DWORD got = 0;
    ReadFile(file, buffer, sizeof buffer, &got, NULL);
    CloseHandle(file);
    return std::string(buffer, got);
}

bool Exists(const CString& path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// Adds the paths below the folder, subfolders included, as UTF-8. A folder that is missing adds
// nothing.
void List(const CString& folder, std::set<std::string>* out)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(folder + L"\\*", &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        CString name = data.cFileName;
        // Without this the recursion would follow "." back into the same folder.
        if (name == L"." || name == L"..")
            continue;
        out->insert(Narrow(folder + L"\\" + name));
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            List(folder + L"\\" + name, out);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

void RemoveTree(const CString& folder)
{
    std::set<std::string> paths;
    List(folder, &paths);
    // A folder sorts before its contents, so walking backwards deletes the contents first.
    // RemoveDirectoryW gets what DeleteFileW refuses.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        CString path = Wide(*it);
        if (!DeleteFileW(path))
            RemoveDirectoryW(path);
    }
    RemoveDirectoryW(folder);
}

// Text goes through the program's own writer, so it is stored in the form the dialog reads. NULL
// removes the value, which leaves the program without a chosen root.
void SetStoredRoot(const WCHAR* root)
{
    if (root) {
        WriteAddrBookRootSetting(root);
        return;
    }
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_SET_VALUE, &key) == 0) {
        RegDeleteValueW(key, L"AddrBookRootDir");
        RegCloseKey(key);
    }
}

std::string StoredRoot()
{
    WCHAR stored[ADDRBOOK_ROOT_SIZE + 1];
    ReadAddrBookRootSetting(stored);
    return Narrow(stored);
}

// A picture of the screen, named by what it shows and the screen's size.
std::string ShotPath(const char* what)
{
    // The screen size in the name keeps pictures taken at different resolutions from overwriting
    // each other.
    char path[MAX_PATH];
    wsprintfA(path, "%s/vexaro-addrbook-%s-%dx%d.png", VEXARO_SCREENSHOT_DIR, what,
              GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return path;
}

HWND TreeOf(HWND dialog)
{
    return GetDlgItem(dialog, IDC_ADDRBOOK_TREE);
}

std::string ItemLabel(HWND tree, HTREEITEM item)
{
    WCHAR text[300] = L"";
    TVITEMW tv = {};
    tv.mask = TVIF_TEXT | TVIF_IMAGE;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = 300;
    SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&tv);
    return Utf8(text);
}

int ItemImageOf(HWND tree, HTREEITEM item)
{
    TVITEMW tv = {};
    tv.mask = TVIF_IMAGE;
    tv.hItem = item;
    SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&tv);
    return tv.iImage;
}

// The code selects the relation: next sibling, first child, root or selected item. For the last
// two the item passed in plays no part.
HTREEITEM Next(HWND tree, HTREEITEM item, UINT code)
{
    return (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, code, (LPARAM)item);
}

// The tree as "label/image" lines, children indented by two blanks.
void Walk(HWND tree, HTREEITEM item, int depth, std::vector<std::string>* out)
{
    // Siblings are handled by the loop and children by the recursion, which gives the lines in the
    // order an opened tree shows them.
    for (; item; item = Next(tree, item, TVGN_NEXT)) {
        // Depth 2 gives four blanks, so a file "alpha" with image 5 becomes "    alpha/5".
        out->push_back(std::string(depth * 2, ' ') + ItemLabel(tree, item) + "/" +
                       std::to_string(ItemImageOf(tree, item)));
        Walk(tree, Next(tree, item, TVGN_CHILD), depth + 1, out);
    }
}

std::vector<std::string> TreeLines(HWND dialog)
{
    std::vector<std::string> lines;
    HWND tree = TreeOf(dialog);
    Walk(tree, Next(tree, NULL, TVGN_ROOT), 0, &lines);
    return lines;
}

// The item of a path of labels, NULL when missing.
HTREEITEM Find(HWND dialog, std::vector<std::string> labels)
{
    HWND tree = TreeOf(dialog);
    HTREEITEM item = Next(tree, NULL, TVGN_ROOT);
    HTREEITEM found = NULL;
    // Looks for each label among the siblings of one level, then goes down to the children of the
    // match. The comparison is exact, and the first match wins.
    for (const std::string& label : labels) {
        while (item && ItemLabel(tree, item) != label)
            item = Next(tree, item, TVGN_NEXT);
        if (!item)
            return NULL;
        found = item;
        item = Next(tree, item, TVGN_CHILD);
    }
    return found;
}

// The message is sent, not posted, so the dialog has handled the new selection when this returns
// and the command states can be read at once.
void Select(HWND dialog, std::vector<std::string> labels)
{
    HTREEITEM item = Find(dialog, labels);
    ASSERT_TRUE(item != NULL) << labels.back();
    SendMessageW(TreeOf(dialog), TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
}

std::string SelectedLabel(HWND dialog)
{
    HWND tree = TreeOf(dialog);
    HTREEITEM item = Next(tree, NULL, TVGN_CARET);
    return item ? ItemLabel(tree, item) : "<none>";
}

bool Editing(HWND dialog)
{
    return SendMessageW(TreeOf(dialog), TVM_GETEDITCONTROL, 0, 0) != 0;
}

// Needs a label edit in progress and only fills in its text; the caller ends the edit with IDOK.
void TypeLabel(HWND dialog, const CString& text)
{
    HWND edit = (HWND)SendMessageW(TreeOf(dialog), TVM_GETEDITCONTROL, 0, 0);
    ASSERT_TRUE(edit != NULL);
    SetWindowTextW(edit, text);
}

bool ConnectEnabled(HWND dialog)
{
    return SendMessageW(SHFindMenuBar(dialog), TB_ISBUTTONENABLED, ID_ADDRBOOK_CONNECT, 0) != 0;
}

// "-" for a greyed item, "+" for an enabled one, per command.
std::string FileCommandStates(HWND dialog)
{
    HWND bar = SHFindMenuBar(dialog);
    // The second button of the bar carries the file menu, and its command number is the key for
    // getting the submenu.
    TBBUTTON button = {};
    SendMessageW(bar, TB_GETBUTTON, 1, (LPARAM)&button);
    HMENU menu = (HMENU)SendMessageW(bar, SHCMBM_GETSUBMENU, 0, button.idCommand);
    std::string states;
    // The order here fixes the order of the signs: Clone, Edit, Rename and Delete, then the four
    // New commands. "----++++" therefore means that only New is possible.
    for (UINT id : {ID_ADDRBOOK_CLONE, ID_ADDRBOOK_EDIT, ID_ADDRBOOK_RENAME, ID_ADDRBOOK_DELETE,
                    ID_ADDRBOOK_NEW_SSH, ID_ADDRBOOK_NEW_TELNET, ID_ADDRBOOK_NEW_COM,
                    ID_ADDRBOOK_NEW_MODEM})
        states += GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED ? "-" : "+";
    return states;
}

// Posted so that the key passes through the dialog's message loop like a typed one. The 1 is the
// repeat count.
void KeyDown(HWND dialog, UINT vk)
{
    PostMessageW(TreeOf(dialog), WM_KEYDOWN, vk, 1);
}

std::string Lines(std::initializer_list<const char*> lines)
{
    std::string bytes;
    for (const char* line : lines)
        bytes += std::string(line) + "\r\n";
    return bytes;
}

// The first line is the type, and 0 opens the Telnet dialog. The address and the port follow, as
// the New and Edit case confirms with "0", "host.example", "2323".
const std::string kTelnetFile = Lines({"0", "files.example", "23", "vt100", "1", "0", "0", "1",
                                       "0", "0", "0", "0", "", "", "", ""});

// Only the card's folder exists after SetUp. The Vexaro folder and its type folders come from
// Prepare or from the dialog itself.
class DlgAddrBookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WCHAR name[64];
        wsprintfW(name, L"vexaro-abook-%u", GetCurrentProcessId());
        card = name;
        cardFolder = L"C:\\" + card;
        // Removes what an aborted run with the same process number may have left.
        RemoveTree(cardFolder);
        ASSERT_TRUE(CreateDirectoryW(cardFolder, NULL));
        root = cardFolder + L"\\Vexaro";
        SetStoredRoot(L"\\" + card + L"\\Vexaro");
        SetCurrentDirectoryW(L"Z:\\tmp");
    }
    void TearDown() override
    {
        RemoveTree(cardFolder);
        SetStoredRoot(NULL);
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, STORAGE_STANDIN_KEY, 0, KEY_SET_VALUE, &key) == 0) {
            // The storage menu case writes this list; without the removal its card would still be
            // configured for later tests.
            RegDeleteValueW(key, STORAGE_STANDIN_CARDS);
            RegCloseKey(key);
        }
    }

    CString Folder(const WCHAR* kind) const { return root + L"\\" + kind; }
    // Takes the label as the tree shows it and adds the extension. Prepare, in contrast, wants the
    // complete file name.
    CString File(const WCHAR* kind, const WCHAR* label) const
    {
        return Folder(kind) + L"\\" + label + L".Vexaro";
    }
    // The two folders may exist already; their creation then fails without harm, so that several
    // files can be prepared one after another.
    void Prepare(const WCHAR* kind, const WCHAR* name, const std::string& bytes = kTelnetFile)
    {
        CreateDirectoryW(root, NULL);
        CreateDirectoryW(Folder(kind), NULL);
        WriteFileBytes(Folder(kind) + L"\\" + name, bytes);
    }

    CString card, cardFolder, root;
};

TEST_F(DlgAddrBookTest, TheTreeShowsTheFoldersAndTheirFilesSortedAndConnectNamesTheChosenOne)
{
    // Written out of order so that sorting is visible. The text file and the folder with the right
    // extension must both be missing from the tree.
    Prepare(L"Telnet", L"zeta.Vexaro");
    Prepare(L"Telnet", L"alpha.Vexaro");
    Prepare(L"Telnet", L"web.server.Vexaro");
    Prepare(L"Telnet", L"notes.txt");
    Prepare(L"SSH", L"box.Vexaro");
    CreateDirectoryW(Folder(L"Telnet") + L"\\folder.Vexaro", NULL);
    CDlgAddrBook dlg(NULL);
    std::vector<std::string> lines;
    std::string header;
    // The flags start with the opposite of what is expected, so a step that did not run shows up
    // as a failure.
    bool treeFocused = false, connectAtStart = true, connectOnFile = false;
    bool connectOnFolder = true, rootExpanded = false, folderCollapsed = false;
    std::string statesOnFile, statesOnFolder;
    CDlgScript script;
    script.Then(kBook, [&](HWND d) {
        TakeScreenshot(ShotPath("tree").c_str());
        lines = TreeLines(d);
        header = dlg.HeaderText().GetLength() ? Narrow(dlg.HeaderText()) : "";
        treeFocused = GetFocus() == TreeOf(d);
        connectAtStart = ConnectEnabled(d);
        Select(d, {"Vexaro Address Book", "Telnet", "alpha"});
        connectOnFile = ConnectEnabled(d);
        statesOnFile = FileCommandStates(d);
        Select(d, {"Vexaro Address Book", "Telnet"});
        connectOnFolder = ConnectEnabled(d);
        statesOnFolder = FileCommandStates(d);
        // Collapsing the root is refused, a folder's allowed. (Wine's tree
        // collapses even when refused: the answers are asked directly.)
        auto refused = [&](HTREEITEM item) {
            // Builds the notification the tree sends before it collapses an item. A nonzero answer
            // from the dialog refuses the collapse.
            NMTREEVIEWW nm = {};
            nm.hdr.hwndFrom = TreeOf(d);
            nm.hdr.idFrom = IDC_ADDRBOOK_TREE;
            nm.hdr.code = TVN_ITEMEXPANDINGW;
            nm.action = TVE_COLLAPSE;
            nm.itemNew.hItem = item;
            nm.itemNew.mask = TVIF_HANDLE;
            return SendMessageW(d, WM_NOTIFY, IDC_ADDRBOOK_TREE, (LPARAM)&nm) != 0;
        };
        // Refusal is what keeps the root open, so true is wanted here, while the SSH folder below
        // must give the opposite.
        rootExpanded = refused(Find(d, {"Vexaro Address Book"}));
        folderCollapsed = !refused(Find(d, {"Vexaro Address Book", "SSH"}));
        // Enter on a folder does nothing.
        KeyDown(d, VK_RETURN);
    });
    // That this step finds the dialog again shows that Enter on the folder did not close it.
    script.Then(kBook, [&](HWND d) {
        Select(d, {"Vexaro Address Book", "Telnet", "web.server"});
        KeyDown(d, VK_RETURN);
    });
    // Enter on a file closes the dialog with the Connect command as its result, and the chosen
    // path remains in m_strSessionFile.
    EXPECT_EQ(ID_ADDRBOOK_CONNECT, script.Run([&] { return dlg.DoModal(); }));
    // Only the last extension is cut, so "web.server.Vexaro" keeps its inner dot. The type folders
    // stand in a fixed order, the files below them by name.
    const std::vector<std::string> want = {
        "Vexaro Address Book/0", "  SSH/4",         "    box/5",          "  Telnet/1",
        "    alpha/5",           "    web.server/5", "    zeta/5",        "  Direct COM Port/2",
        "  Modem (TAPI)/3",
    };
    EXPECT_EQ(want, lines);
    // The card's name in the header comes from the stored root: "\card\Vexaro" shows as "card [
    // ...".
    EXPECT_EQ(0u, header.find(Narrow(card) + " [ ")) << header;
    EXPECT_NE(std::string::npos, header.find("MB Free ] ::")) << header;
    EXPECT_TRUE(treeFocused);
    EXPECT_FALSE(connectAtStart);
    EXPECT_TRUE(connectOnFile);
    EXPECT_FALSE(connectOnFolder);
    EXPECT_EQ("++++++++", statesOnFile);
    EXPECT_EQ("----++++", statesOnFolder);
    EXPECT_TRUE(rootExpanded);
    EXPECT_TRUE(folderCollapsed);
    EXPECT_EQ(Narrow(File(L"Telnet", L"web.server")), Narrow(dlg.m_strSessionFile));
    // The four type folders exist now, also the two that held nothing.
    for (const WCHAR* kind : {L"SSH", L"Telnet", L"Direct COM Port", L"Modem (TAPI)"})
        EXPECT_TRUE(Exists(Folder(kind))) << Narrow(kind);
}

// New ends in editing the new label; OK keeps it, Edit rewrites the same
// file, Clone numbers its copies, Rename moves the file, Delete asks.
TEST_F(DlgAddrBookTest, NewEditCloneRenameAndDeleteWorkOnTheFiles)
{
    CDlgAddrBook dlg(NULL);
    bool editingAfterNew = false, stillOpen = false;
    std::string selectedAfterNew, editAddress, deleteQuestion;
    std::vector<std::string> afterClones;
    CDlgScript script;
    script.Then(kBook, [](HWND d) { Command(d, ID_ADDRBOOK_NEW_TELNET); });
    // While this dialog is open the address book is disabled, so later steps wait for
    // IsWindowEnabled before they act on the book again.
    script.Then(kTelnet, [](HWND d) {
        SetText(d, IDC_NS_ADDRESS, L"host.example");
        Command(d, ID_NEWSESSION_SAVE);
    });
    script.Then(kBook, [&](HWND d) {
        TakeScreenshot(ShotPath("label").c_str());
        editingAfterNew = Editing(d);
        selectedAfterNew = SelectedLabel(d);
        // During a label edit IDOK ends the edit and not the dialog. The next step proves it by
        // finding the book open without an edit control.
        Command(d, IDOK);
    }, [](HWND d) { return IsWindowEnabled(d) != 0; });
    script.Then(kBook, [&](HWND d) {
        stillOpen = !Editing(d);
        Command(d, ID_ADDRBOOK_EDIT);
    });
    script.Then(kTelnet, [&](HWND d) {
        editAddress = ItemText(d, IDC_NS_ADDRESS);
        SetText(d, IDC_NS_PORT, L"2323");
        Command(d, ID_NEWSESSION_SAVE);
    });
    // Three clones of host.example, then one of its first clone; each new
    // label is dropped with the title bar's button.
    for (int i = 0; i < 4; i++) {
        script.Then(kBook, [i](HWND d) {
            // The copies are "(1)", "(2)" and "(3)", and the last round gives "host.example (1)
            // (1)": the number is appended to the whole label instead of counting on. i is
            // captured by value because the steps run after the loop has ended.
            if (i == 3)
                Select(d, {"Vexaro Address Book", "Telnet", "host.example (1)"});
            else
                Select(d, {"Vexaro Address Book", "Telnet", "host.example"});
            Command(d, ID_ADDRBOOK_CLONE);
        }, [](HWND d) { return IsWindowEnabled(d) && !Editing(d); });
        // IDCANCEL during the edit drops only the edit: the copied file keeps its proposed name
        // and the dialog stays open.
        script.Then(kBook, [](HWND d) { Command(d, IDCANCEL); }, Editing);
    }
    script.Then(kBook, [&](HWND d) {
        afterClones = TreeLines(d);
        Select(d, {"Vexaro Address Book", "Telnet", "host.example (2)"});
        Command(d, ID_ADDRBOOK_RENAME);
    }, [](HWND d) { return !Editing(d); });
    script.Then(kBook, [](HWND d) {
        TypeLabel(d, L"renamed");
        Command(d, IDOK);
    }, Editing);
    script.Then(kBook, [](HWND d) {
        Select(d, {"Vexaro Address Book", "Telnet", "host.example (3)"});
        Command(d, ID_ADDRBOOK_DELETE);
    }, [](HWND d) { return !Editing(d); });
    // Answered with No first. The item is still selected afterwards, so the next Delete asks about
    // the same file again.
    script.Then(kConfirm, [&](HWND box) {
        deleteQuestion = BoxText(box);
        Command(box, IDNO);
    });
    script.Then(kBook, [](HWND d) { Command(d, ID_ADDRBOOK_DELETE); });
    script.Then(kConfirm, [](HWND box) { Command(box, IDYES); });
    script.Then(kBook, [](HWND d) { Command(d, IDCANCEL); },
                [](HWND d) { return IsWindowEnabled(d) != 0; });
    EXPECT_EQ(IDCANCEL, script.Run([&] { return dlg.DoModal(); }));
    // Confirms that the script ran to its end and the dialog did not close early.
    EXPECT_EQ(0u, script.Left());
    EXPECT_TRUE(editingAfterNew);
    EXPECT_EQ("host.example", selectedAfterNew);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ("host.example", editAddress);
    EXPECT_EQ("'host.example (3)' will be permanently deleted. Continue?", deleteQuestion);
    const std::vector<std::string> cloned = {
        "Vexaro Address Book/0",  "  SSH/4",
        "  Telnet/1",             "    host.example/5",
        "    host.example (1)/5", "    host.example (1) (1)/5",
        "    host.example (2)/5", "    host.example (3)/5",
        "  Direct COM Port/2",    "  Modem (TAPI)/3",
    };
    EXPECT_EQ(cloned, afterClones);
    std::string edited = ReadFileBytes(File(L"Telnet", L"host.example"));
    EXPECT_EQ(0u, edited.find("0\r\nhost.example\r\n2323\r\n")) << edited;
    // The clones were made after the edit, so they must hold the changed port too. "renamed" is
    // the former second copy, with its content unchanged.
    EXPECT_EQ(edited, ReadFileBytes(File(L"Telnet", L"host.example (1)")));
    EXPECT_EQ(edited, ReadFileBytes(File(L"Telnet", L"host.example (1) (1)")));
    EXPECT_EQ(edited, ReadFileBytes(File(L"Telnet", L"renamed")));
    EXPECT_FALSE(Exists(File(L"Telnet", L"host.example (2)")));
    EXPECT_FALSE(Exists(File(L"Telnet", L"host.example (3)")));
}

// New > Modem (TAPI) opens the modem dialog on the line services: a new
// file starts on the modem used last and is named by its number; Edit
// shows the file's number and keeps its device though another modem was
// used last since.
TEST_F(DlgAddrBookTest, NewAndEditOfAModemFileRunTheModemDialogOnTheLines)
{
    // Gives devices 0 to 2, so the stored number 2 below means "Desk Modem".
    SetTapiLines({{L"Voice Line", L"voice", 7, 0},
                  {L"Sim Modem", L"data", 7, 0},
                  {L"Desk Modem", L"data", 7, 0}});
    // Stays open during the script, because a step changes the value while the dialog is running.
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Brimel Networks\\Vexaro",
                                             0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL));
    DWORD last = 2;
    RegSetValueExW(key, L"TAPI_LastDeviceID", 0, REG_DWORD, (const BYTE*)&last, sizeof last);
    CDlgAddrBook dlg(NULL);
    std::string newModem, label, editModem, editNumber;
    CDlgScript script;
    script.Then(kBook, [](HWND d) { Command(d, ID_ADDRBOOK_NEW_MODEM); });
    script.Then(kModem, [&](HWND d) {
        newModem = ItemText(d, IDC_NS_MODEM);
        SetText(d, IDC_NS_PHONE, L"5551234");
        Command(d, ID_NEWSESSION_SAVE);
    });
    script.Then(kBook, [&](HWND d) {
        label = SelectedLabel(d);
        Command(d, IDOK);
    }, Editing);
    script.Then(kBook, [&](HWND d) {
        // Makes "Sim Modem" the one used last before Edit opens. If the dialog still shows "Desk
        // Modem", it took the device from the file.
        last = 1;
        RegSetValueExW(key, L"TAPI_LastDeviceID", 0, REG_DWORD, (const BYTE*)&last, sizeof last);
        Command(d, ID_ADDRBOOK_EDIT);
    }, [](HWND d) { return IsWindowEnabled(d) && !Editing(d); });
    script.Then(kModem, [&](HWND d) {
        editModem = ItemText(d, IDC_NS_MODEM);
        editNumber = ItemText(d, IDC_NS_PHONE);
        Command(d, IDCANCEL);
    });
    script.Then(kBook, [](HWND d) { Command(d, IDCANCEL); },
                [](HWND d) { return IsWindowEnabled(d) != 0; });
    EXPECT_EQ(IDCANCEL, script.Run([&] { return dlg.DoModal(); }));
    // TearDown knows nothing of this value or of the lines, so the test removes both before its
    // checks.
    RegDeleteValueW(key, L"TAPI_LastDeviceID");
    RegCloseKey(key);
    RemoveTapiLines();
    EXPECT_EQ(0u, script.Left());
    EXPECT_EQ("Desk Modem", newModem);
    EXPECT_EQ("5551234", label);
    // The type line of a modem file is 2.
    EXPECT_EQ(0u, ReadFileBytes(File(L"Modem (TAPI)", L"5551234")).find("2\r\n"));
    EXPECT_EQ("Desk Modem", editModem);
    EXPECT_EQ("5551234", editNumber);
}

// Each typed name is refused with the renaming message: the old label
// and file stay, and nothing appears anywhere on the drive. The same
// names typed as addresses into New give files named New, New (2) ...
TEST_F(DlgAddrBookTest, HostileNamesAreRefusedByRenameAndNewAndNothingLeavesTheFolder)
{
    Prepare(L"Telnet", L"keep.Vexaro");
    Prepare(L"Telnet", L"taken.Vexaro");
    CString control = L"a";
    control += (WCHAR)7;
    const CString names[] = {
        L"..\\x", L"..\\..\\x", L"a\\b", L"C:x", L"x:y", L"COM1", L"aux.txt", L"NUL", L"CON",
        L".", L"..", L"", control, Wide(std::string(300, 'x')),
    };
    // Taken after the two files were prepared, so neither of them counts as new later.
    std::set<std::string> before;
    List(L"C:", &before);
    CDlgAddrBook dlg(NULL);
    std::vector<std::string> messages;
    std::vector<std::string> labels;
    CDlgScript script;
    // The book is ready for the next command when no other dialog disables it and no label is
    // being edited.
    auto idle = [](HWND d) { return IsWindowEnabled(d) && !Editing(d); };
    // The empty name, names[11], is left out. "taken" joins the list: a valid name that belongs to
    // another file and must be refused as well.
    const CString renames[] = {names[0], names[1], names[2], names[3], names[4], names[5],
                               names[6], names[7], names[8], names[9], names[10], control,
                               names[13], L"taken"};
    // Four steps per name: start the rename, type the name, confirm the message, then note the
    // label that is left.
    for (const CString& name : renames) {
        script.Then(kBook, [](HWND d) {
            Select(d, {"Vexaro Address Book", "Telnet", "keep"});
            Command(d, ID_ADDRBOOK_RENAME);
        }, idle);
        script.Then(kBook, [name](HWND d) {
            TypeLabel(d, name);
            Command(d, IDOK);
        }, Editing);
        script.Then(kBox, [&](HWND box) {
            messages.push_back(BoxText(box));
            Command(box, IDOK);
        });
        script.Then(kBook, [&](HWND d) { labels.push_back(SelectedLabel(d)); }, idle);
    }
    // An address of 300 characters is refused by the dialog itself, before
    // any file is named.
    const size_t news = sizeof names / sizeof names[0] - 1;
    for (size_t i = 0; i < news; i++) {
        const CString name = names[i];
        script.Then(kBook, [](HWND d) { Command(d, ID_ADDRBOOK_NEW_TELNET); }, idle);
        script.Then(kTelnet, [name](HWND d) {
            // An empty address is replaced by "x:y", so this round too produces a file and the
            // numbering has no gap.
            SetText(d, IDC_NS_ADDRESS, name.IsEmpty() ? L"x:y" : name);
            Command(d, ID_NEWSESSION_SAVE);
        });
        script.Then(kBook, [](HWND d) { Command(d, IDCANCEL); }, Editing);
    }
    script.Then(kBook, [](HWND d) { Command(d, IDCANCEL); }, idle);
    EXPECT_EQ(IDCANCEL, script.Run([&] { return dlg.DoModal(); }));
    EXPECT_EQ(0u, script.Left());
    ASSERT_EQ(sizeof renames / sizeof renames[0], messages.size());
    for (size_t i = 0; i < messages.size(); i++) {
        EXPECT_EQ(kRenameFailed, messages[i]) << i;
        EXPECT_EQ("keep", labels[i]) << i;
    }
    EXPECT_EQ(kTelnetFile, ReadFileBytes(File(L"Telnet", L"keep")));
    EXPECT_EQ(kTelnetFile, ReadFileBytes(File(L"Telnet", L"taken")));
    std::set<std::string> after;
    List(L"C:", &after);
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::string others = Narrow(temp), telnet = Narrow(Folder(L"Telnet")) + "\\";
    std::set<std::string> created;
    // Ignores what was there before and the temporary folder, where other tests create files
    // meanwhile.
    for (const std::string& path : after) {
        if (!before.count(path) && path.compare(0, others.size(), others) != 0)
            created.insert(path);
    }
    // Besides the files, the dialog creates the three type folders that Prepare did not make. The
    // files run from "New" to "New (13)".
    std::set<std::string> want;
    for (const WCHAR* kind : {L"SSH", L"Direct COM Port", L"Modem (TAPI)"})
        want.insert(Narrow(Folder(kind)));
    for (size_t n = 1; n <= news; n++)
        want.insert(telnet + (n == 1 ? std::string("New") : "New (" + std::to_string(n) + ")") +
                    ".Vexaro");
    // Comparing the complete sets finds a file in a wrong place as well as one that was not
    // created.
    EXPECT_EQ(want, created);
}

// Clone takes no typed name: a listed name whose numbered copy would not
// fit a path is refused before anything is copied; a host file named with
// a backslash is not listed at all.
TEST_F(DlgAddrBookTest, CloneOfANameTooLongForItsCopyFailsAndUnsafeNamesOnDiskAreNotListed)
{
    Prepare(L"Telnet", L"seed.Vexaro");
    // Leaves room for the folder with its backslash, the 7 characters of ".Vexaro" and the
    // terminator. With a folder path of 40 characters this is 260 - 1 - 41 - 7 = 211, and the
    // copy's " (1)" no longer fits.
    int room = MAX_PATH - 1 - (Folder(L"Telnet").GetLength() + 1) - 7;
    Prepare(L"Telnet", Wide(std::string(room, 'y')) + L".Vexaro");
    // Written from the host side: a Unix name holding a backslash.
    const char* prefix = getenv("WINEPREFIX");
    ASSERT_TRUE(prefix != NULL);
    // drive_c in the Wine prefix is the C: drive. The Unix path is needed because in a Windows
    // path the backslash would separate two names.
    std::string unixPath = std::string(prefix) + "/drive_c/" + Narrow(card) +
                           "/Vexaro/Telnet/a\\b.Vexaro";
    FILE* hostFile = fopen(unixPath.c_str(), "wb");
    ASSERT_TRUE(hostFile != NULL) << unixPath;
    fputs(kTelnetFile.c_str(), hostFile);
    fclose(hostFile);
    // Deletes the host file when the test body is left, also after a failed ASSERT. That comes
    // before TearDown, which can remove only an empty folder.
    struct Unlink {
        std::string path;
        ~Unlink() { remove(path.c_str()); }
    } unlinkLater = {unixPath};
    CDlgAddrBook dlg(NULL);
    std::string message;
    std::vector<std::string> lines;
    CDlgScript script;
    script.Then(kBook, [&](HWND d) {
        lines = TreeLines(d);
        Select(d, {"Vexaro Address Book", "Telnet", std::string(room, 'y')});
        Command(d, ID_ADDRBOOK_CLONE);
    });
    script.Then(kBox, [&](HWND box) {
        message = BoxText(box);
        Command(box, IDOK);
    });
    script.Then(kBook, [](HWND d) { Command(d, IDCANCEL); },
                [](HWND d) { return IsWindowEnabled(d) != 0; });
    EXPECT_EQ(IDCANCEL, script.Run([&] { return dlg.DoModal(); }));
    // The root, the four type folders and two files. SSH is empty, so the files of the Telnet
    // folder stand at 3 and 4.
    ASSERT_EQ(7u, lines.size());
    EXPECT_EQ("    seed/5", lines[3]);
    EXPECT_EQ("    " + std::string(room, 'y') + "/5", lines[4]);
    EXPECT_EQ("Copying configuration data failed! Please check available storage space.",
              message);
    std::set<std::string> files;
    List(Folder(L"Telnet"), &files);
    // The two prepared files and the host file, which Windows calls list although the tree does
    // not. A fourth would be a remnant of the refused copy.
    EXPECT_EQ(3u, files.size());
}

// Edit opens the dialog the type line names, whatever the folder; a line
// that names no type, or a file that is gone, gives the opening message.
TEST_F(DlgAddrBookTest, EditRefusesAFileWhoseTypeLineNamesNoType)
{
    // A number outside the known types, a negative one, an empty file and a line without a number
    // must all lead to the same message.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"seven", "7\r\nx\r\n"},
        {"minus", "-1\r\nx\r\n"},
        {"empty", ""},
        {"letters", "telnet\r\n"},
    };
    for (const Case& c : cases)
        Prepare(L"SSH", Wide(std::string(c.name) + ".Vexaro"), c.bytes);
    CDlgAddrBook dlg(NULL);
    std::vector<std::string> messages;
    std::string telnetAddress;
    CDlgScript script;
    for (const Case& c : cases) {
        // Copied and captured by value, since the step runs after this loop is over.
        std::string name = c.name;
        script.Then(kBook, [name](HWND d) {
            Select(d, {"Vexaro Address Book", "SSH", name});
            Command(d, ID_ADDRBOOK_EDIT);
        }, [](HWND d) { return IsWindowEnabled(d) != 0; });
        script.Then(kBox, [&](HWND box) {
            messages.push_back(BoxText(box));
            Command(box, IDOK);
        });
    }
    // A Telnet file in the SSH folder opens the Telnet dialog.
    script.Then(kBook, [&](HWND d) {
        // The file is written with the dialog already open, so the tree has to be read again. The
        // refresh is sent so that it is finished before Select looks for the item.
        WriteFileBytes(File(L"SSH", L"telnet"), kTelnetFile);
        SendMessageW(d, WM_COMMAND, ID_ADDRBOOK_REFRESH, 0);
        Select(d, {"Vexaro Address Book", "SSH", "telnet"});
        Command(d, ID_ADDRBOOK_EDIT);
    }, [](HWND d) { return IsWindowEnabled(d) != 0; });
    script.Then(kTelnet, [&](HWND d) {
        telnetAddress = ItemText(d, IDC_NS_ADDRESS);
        Command(d, IDCANCEL);
    });
    script.Then(kBook, [](HWND d) { Command(d, IDCANCEL); },
                [](HWND d) { return IsWindowEnabled(d) != 0; });
    EXPECT_EQ(IDCANCEL, script.Run([&] { return dlg.DoModal(); }));
    EXPECT_EQ(0u, script.Left());
    ASSERT_EQ(4u, messages.size());
    // The boxes appear in the order of the cases, so the index links a message to its file.
    for (size_t i = 0; i < messages.size(); i++)
        EXPECT_EQ("Opening '" + Narrow(File(L"SSH", Wide(cases[i].name))) +
                      "' failed! The file does not exist or is corrupted.",
                  messages[i]);
    EXPECT_EQ("files.example", telnetAddress);
}

// The band's menu lists main memory and the cards; a card becomes the
// root, stored as "\card\Vexaro". A root whose card is gone gives the
// reading message and main memory, and the setting stays.
TEST_F(DlgAddrBookTest, TheStorageMenuSwitchesToACardAndARemovedCardFallsBackToMainMemory)
{
    SetStoredRoot(NULL);
    // A second folder next to the fixture's card. TearDown does not cover it, so the test removes
    // it itself.
    CString other = card + L"x";
    RemoveTree(L"C:\\" + other);
    ASSERT_TRUE(CreateDirectoryW(L"C:\\" + other, NULL));
    WCHAR cards[128] = L"";
    int n = wsprintfW(cards, L"%s", (LPCWSTR)other);
    // A REG_MULTI_SZ list ends with an empty string. A name of 3 characters takes 3 + 2 = 5
    // characters with both zeros, or 10 bytes.
    cards[n + 1] = 0;
    HKEY key;
    ASSERT_EQ(0, RegCreateKeyExW(HKEY_CURRENT_USER, STORAGE_STANDIN_KEY, 0, NULL, 0,
                                 KEY_SET_VALUE, NULL, &key, NULL));
    RegSetValueExW(key, STORAGE_STANDIN_CARDS, 0, REG_MULTI_SZ, (const BYTE*)cards,
                   (n + 2) * sizeof(WCHAR));
    RegCloseKey(key);
    std::string before, after;
    // Created within a step but questioned after the dialog is gone, so it lives outside the inner
    // block.
    std::unique_ptr<CMenuChooser> chooser;
    {
        CDlgAddrBook dlg(NULL);
        CDlgScript script;
        script.Then(kBook, [&](HWND d) {
            before = Narrow(dlg.HeaderText());
            // Has to exist before the menu opens. The click is posted, so the step can end before
            // the dialog handles it.
            chooser.reset(new CMenuChooser(NULL, {Narrow(other)}, ShotPath("storage")));
            PostMessageW(d, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 4));
        });
        // Waits for a type folder on the card, the sign on disk that the switch has taken place.
        script.Then(kBook, [&](HWND d) {
            after = Narrow(dlg.HeaderText());
            Command(d, IDCANCEL);
        }, [&](HWND) { return Exists(L"C:\\" + other + L"\\Vexaro\\Telnet"); });
        EXPECT_EQ(IDCANCEL, script.Run([&] { return dlg.DoModal(); }));
    }
    ASSERT_TRUE(chooser);
    EXPECT_TRUE(chooser->Done());
    ASSERT_EQ(1u, chooser->m_menus.size());
    // Each entry is followed by a bar, and "-" stands for a separator.
    EXPECT_EQ("Main Memory|-|" + Narrow(other) + "|", chooser->m_menus[0]);
    EXPECT_EQ(0u, before.find("Main Memory [ ")) << before;
    EXPECT_EQ(0u, after.find(Narrow(other) + " [ ")) << after;
    // The root is stored without its drive, in the form a card's root has.
    EXPECT_EQ("\\" + Narrow(other) + "\\Vexaro", StoredRoot());
    for (const WCHAR* kind : {L"SSH", L"Telnet", L"Direct COM Port", L"Modem (TAPI)"})
        EXPECT_TRUE(Exists(L"C:\\" + other + L"\\Vexaro\\" + kind)) << Narrow(kind);

    // Takes the card away while the setting still names it; the second dialog starts from that
    // state.
    RemoveTree(L"C:\\" + other);
    std::string message, header;
    {
        CDlgAddrBook dlg(NULL);
        CDlgScript script;
        // The message comes while the dialog is starting, so its box is dealt with before the
        // first step on the book.
        script.Then(kBox, [&](HWND box) {
            message = BoxText(box);
            Command(box, IDOK);
        });
        script.Then(kBook, [&](HWND d) {
            header = Narrow(dlg.HeaderText());
            Command(d, IDCANCEL);
        });
        EXPECT_EQ(IDCANCEL, script.Run([&] { return dlg.DoModal(); }));
    }
    EXPECT_EQ("Reading '\\" + Narrow(other) + "\\Vexaro' failed!", message);
    EXPECT_EQ(0u, header.find("Main Memory [ ")) << header;
    EXPECT_EQ("\\" + Narrow(other) + "\\Vexaro", StoredRoot());
    // Falling back must not create the missing card's folder again.
    EXPECT_FALSE(Exists(L"C:\\" + other));
}

// Tap-and-hold (a right click in the stand-in): on white space nothing,
// on a file its commands; a label is shown as itself in the question.
TEST_F(DlgAddrBookTest, TapAndHoldOffersTheItemsCommandsAndNothingOnWhiteSpace)
{
    // A label full of format directives: the question shows it unchanged only if it is not used as
    // a format itself.
    Prepare(L"Telnet", L"%s%n.Vexaro");
    CDlgAddrBook dlg(NULL);
    std::unique_ptr<CMenuChooser> chooser;
    bool menuOnWhiteSpace = true;
    std::string selectedAfterWhiteSpace, question, selectedBefore;
    CDlgScript script;
    script.Then(kBook, [&](HWND d) {
        // Sets a known selection, so that a click on white space which moved it would be noticed.
        Select(d, {"Vexaro Address Book", "SSH"});
        HWND tree = TreeOf(d);
        RECT client;
        GetClientRect(tree, &client);
        // Ten pixels above the lower edge of the tree, well below its six items.
        POINT blank = {client.right / 2, client.bottom - 10};
        ClientToScreen(tree, &blank);
        ClickAt(blank, 3);
        PumpFor(800);
        // "#32768" is the window class of menus. The wait before it gives a menu time to appear.
        HWND menu = FindWindowW(L"#32768", NULL);
        menuOnWhiteSpace = menu && IsWindowVisible(menu);
        selectedAfterWhiteSpace = SelectedLabel(d);
        HTREEITEM item = Find(d, {"Vexaro Address Book", "Telnet", "%s%n"});
        RECT rect;
        *(HTREEITEM*)&rect = item;
        // The message expects the item's handle at the start of the RECT it fills in. TRUE asks
        // for the label's rectangle instead of the whole row.
        SendMessageW(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&rect);
        MapWindowPoints(tree, NULL, (POINT*)&rect, 2);
        // Made before the click, so that it is there to pick Delete once the menu opens.
        chooser.reset(new CMenuChooser(NULL, {"Delete"}));
        ClickAt(CenterOf(rect), 3);
    });
    script.Then(kConfirm, [&](HWND box) {
        question = BoxText(box);
        Command(box, IDYES);
    });
    script.Then(kBook, [](HWND d) { Command(d, IDCANCEL); },
                [](HWND d) { return IsWindowEnabled(d) != 0; });
    EXPECT_EQ(IDCANCEL, script.Run([&] { return dlg.DoModal(); }));
    EXPECT_EQ(0u, script.Left());
    EXPECT_FALSE(menuOnWhiteSpace);
    EXPECT_EQ("SSH", selectedAfterWhiteSpace);
    ASSERT_TRUE(chooser);
    EXPECT_TRUE(chooser->Done());
    ASSERT_EQ(1u, chooser->m_menus.size());
    EXPECT_EQ("Connect|-|Clone|Edit|Rename|-|Delete|", chooser->m_menus[0]);
    EXPECT_EQ("'%s%n' will be permanently deleted. Continue?", question);
    EXPECT_FALSE(Exists(File(L"Telnet", L"%s%n")));
}

} // namespace
