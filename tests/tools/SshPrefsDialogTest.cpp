// The SSH preference dialogs: the list rules over (name, enabled) items,
// the name lists and their way back into the records, the summaries, the
// key-file pairs of a folder, and the dialogs driven on a real screen.
#include "platform/win32.h"
#include <cstring>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "DlgScript.h"
#include "resources/resource.h"
#include "tools/DlgSSHOptions.h"

namespace {

// The window titles that tell each script step which of the two dialogs it belongs to.
const WCHAR kOptions[] = L"SSH1/SSH2 Options";
const WCHAR kConfig[] = L"SSH1/SSH2 Options :: Config";

// "A* B* c d": names, an asterisk marking the enabled ones.
MethodItems Items(std::initializer_list<const wchar_t*> names)
{
    MethodItems items;
    for (const wchar_t* n : names) {
        CString name(n);
        // "b*" becomes {b, TRUE} and "a" becomes {a, FALSE}; the asterisk is cut off and never
        // reaches the code under test.
        BOOL enabled = name.Right(1) == L"*";
        items.push_back({enabled ? name.Left(name.GetLength() - 1) : name, enabled});
    }
    return items;
}

// The reverse of Items: {b, TRUE}, {a, FALSE} gives "b* a", so a whole list with its order and
// marks is compared as one string.
std::string Show(const MethodItems& items)
{
    std::string text;
    for (const MethodItem& item : items)
        text += (text.empty() ? "" : " ") + Utf8(item.name) + (item.enabled ? "*" : "");
    return text;
}

void Fill(CStringArray* array, std::initializer_list<const wchar_t*> names)
{
    // Emptied first, so that a test can refill the same array for its next case.
    array->RemoveAll();
    for (const wchar_t* n : names)
        array->Add(n);
}

TEST(SshMethodList, FillPutsTheOrderFirstAndTheRestInTableOrder)
{
    CStringArray all, order;
    Fill(&all, {L"a", L"b", L"c", L"d"});
    Fill(&order, {L"c", L"a"});
    MethodItems items;
    FillMethodItems(all, order, FALSE, &items);
    EXPECT_EQ("c* a* b d", Show(items));
    // With no order given nothing is enabled, and the items left from the call before must be
    // gone.
    Fill(&order, {});
    FillMethodItems(all, order, FALSE, &items);
    EXPECT_EQ("a b c d", Show(items));
    // With TRUE the enabled item is only marked and stays in its table place; with FALSE, b would
    // have moved to the front as in the first case.
    Fill(&order, {L"b"});
    FillMethodItems(all, order, TRUE, &items);
    EXPECT_EQ("a b* c d", Show(items));
}

TEST(SshMethodList, ToggleMoveAndSelectKeepTheEnabledBlockOnTop)
{
    // The first row traced: b leaves the block of b* d*, and of the disabled items a and c it
    // belongs between them, giving "d* a b c" with b at index 2. Enabled items stand in the user's
    // order, disabled ones in name order.
    struct Case {
        const char* name;
        MethodItems items;
        char op;    // t toggle, u up, d down, s select single
        int index;
        const char* after;
        // Where the item stands after the operation, as toggling and moving return it, so that a
        // caller can keep it selected.
        int at;
    } cases[] = {
        {"disabling goes behind the block in name order", Items({L"b*", L"d*", L"a", L"c"}), 't',
         0, "d* a b c", 2},
        {"disabling the last enabled item", Items({L"b*", L"d*", L"a", L"c"}), 't', 1,
         "b* a c d", 3},
        {"disabling the only item keeps its place", Items({L"z*"}), 't', 0, "z", 0},
        {"enabling goes to the end of the block", Items({L"b*", L"a", L"c"}), 't', 2, "b* c* a",
         1},
        {"enabling with no block goes first", Items({L"a", L"b"}), 't', 1, "b* a", 0},
        {"move up", Items({L"a*", L"b*", L"c"}), 'u', 1, "b* a* c", 0},
        {"the first cannot move up", Items({L"a*", L"b*"}), 'u', 0, "a* b*", 0},
        {"the last enabled cannot move down", Items({L"a*", L"b*", L"c"}), 'd', 1, "a* b* c", 1},
        {"a disabled item does not move", Items({L"a*", L"b", L"c"}), 'u', 2, "a* b c", 2},
        {"select single", Items({L"0", L"1*", L"2"}), 's', 2, "0 1 2*", 2},
        {"select the enabled one again", Items({L"0", L"1*"}), 's', 1, "0 1*", 1},
    };
    // Not const, as the operations change the case's own items in place.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        int at = c.index;
        switch (c.op) {
        case 't': at = ToggleMethodItem(&c.items, c.index); break;
        case 'u': at = MoveMethodItem(&c.items, c.index, TRUE); break;
        case 'd': at = MoveMethodItem(&c.items, c.index, FALSE); break;
        // Returns nothing and moves nothing, so at keeps the index that was passed in.
        case 's': SelectSingleMethodItem(&c.items, c.index); break;
        }
        EXPECT_EQ(c.after, Show(c.items));
        EXPECT_EQ(c.at, at);
    }
    CStringArray names;
    // The enabled names keep the list's order and are not sorted: b comes first and a second.
    EnabledMethodNames(Items({L"b*", L"a*", L"c"}), FALSE, &names);
    ASSERT_EQ(2, names.GetSize());
    EXPECT_EQ("a", Utf8(names[1]));
    // The single-choice form also yields the enabled name, not the first one in the list.
    EnabledMethodNames(Items({L"0", L"1*", L"2"}), TRUE, &names);
    ASSERT_EQ(1, names.GetSize());
    EXPECT_EQ("1", Utf8(names[0]));
}

TEST(SshNameLists, FillAndStoreBack)
{
    Ssh2Prefs prefs;
    DefaultSsh2Prefs(&prefs);
    CStringArray all, defaults, current;
    // 255 ends the list, so the four 1s behind it must not be read: two current names are
    // expected, not six.
    BYTE mac[7] = {5, 0, 255, 1, 1, 1, 1};
    FillNameListsSSH2(SSH2_METHOD_MAC, mac, 7, &all, &defaults, &current);
    ASSERT_EQ(6, all.GetSize());
    EXPECT_EQ("hmac-md5", Utf8(all[0]));   // sorted by character codes
    EXPECT_EQ(6, defaults.GetSize());
    ASSERT_EQ(2, current.GetSize());
    // Each byte is an index into the method table, not into the sorted list above, and the order
    // of the bytes is the order of preference: 5 comes first here and names this method.
    EXPECT_EQ("hmac-ripemd160@openssh.com", Utf8(current[0]));
    BYTE back[7];
    // hmac-md5 gives 2 and HMAC-SHA1 gives 0, as case is ignored for SSH2. Nothing is stored from
    // the unknown name on, not even for the name behind it, and the rest of the array is filled
    // with 255.
    Fill(&current, {L"hmac-md5", L"HMAC-SHA1", L"nonsense", L"hmac-sha1-96"});
    NamesToPrefsSSH2(current, SSH2_METHOD_MAC, back, 7);
    const BYTE want[7] = {2, 0, 255, 255, 255, 255, 255};
    EXPECT_EQ(0, memcmp(want, back, 7));
    BYTE ssh1[3];
    // des is 2 and blowfish is 6 in the SSH1 table; the order given is kept and 255 closes the
    // list.
    Fill(&current, {L"des", L"blowfish"});
    NamesToPrefsSSH1(current, SSH1_METHOD_CIPHER, ssh1, 3);
    const BYTE want1[3] = {2, 6, 255};
    EXPECT_EQ(0, memcmp(want1, ssh1, 3));
    Fill(&current, {L"Blowfish"});   // SSH1 names match exactly
    NamesToPrefsSSH1(current, SSH1_METHOD_CIPHER, ssh1, 3);
    EXPECT_EQ(255, ssh1[0]);
}

TEST(SshSummaries, ListEachKindAndTheLevel)
{
    Ssh1Prefs ssh1;
    DefaultSsh1Prefs(&ssh1);
    EXPECT_EQ("> User Auth. Methods :\r\npassword, publickey\r\n"
              "> Ciphers :\r\nblowfish, 3des, des\r\n"
              "> Compression Level :\r\n0 (Disable / No Compression)\r\n",
              Utf8(Ssh1Summary(ssh1)));
    ssh1.compressionLevel = 12;   // damaged: shown, never an index
    EXPECT_NE(std::string::npos, Utf8(Ssh1Summary(ssh1)).find("> Compression Level :\r\n12\r\n"));
    Ssh2Prefs ssh2;
    DefaultSsh2Prefs(&ssh2);
    // An empty list: the summary keeps the heading and puts a blank line under it.
    memset(ssh2.cipher, 255, sizeof ssh2.cipher);
    ssh2.comp[0] = 1;
    ssh2.comp[1] = 9;   // no such method: only its separator
    std::string text = Utf8(Ssh2Summary(ssh2));
    EXPECT_EQ(0u, text.find("> User Auth. Methods :\r\npassword, keyboard-interactive, "
                            "publickey, hostbased\r\n> Ciphers :\r\n\r\n> MAC Algorithms :\r\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("> Compression Methods :\r\nzlib, \r\n")) << text;
}

TEST(SshKeyFilePairs, OnlyPublicFilesWithTheirPrivateFileCount)
{
    WCHAR folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    WCHAR sub[MAX_PATH];
    // GetTempPathW ends its path with a backslash, so none is added. The process id keeps test
    // runs at the same time out of each other's folder.
    wsprintfW(sub, L"%svx-keys-%u", folder, GetCurrentProcessId());
    CreateDirectoryW(sub, NULL);
    // id_rsa and alpha are whole pairs. b.pub has no private file, and the partner of dir.pub will
    // be a folder, so neither counts. alpha is created after id_rsa but expected before it.
    const WCHAR* files[] = {L"id_rsa", L"id_rsa.pub", L"b.pub", L"alpha", L"alpha.pub",
                            L"dir.pub"};
    for (const WCHAR* f : files) {
        WCHAR path[MAX_PATH];
        wsprintfW(path, L"%s\\%s", sub, f);
        // The files stay empty, so a pair is told by its names alone and not by what the files
        // hold.
        HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        CloseHandle(h);
    }
    WCHAR dir[MAX_PATH];
    wsprintfW(dir, L"%s\\dir", sub);
    CreateDirectoryW(dir, NULL);
    CStringArray names;
    ListKeyFilePairs(sub, &names);
    ASSERT_EQ(2, names.GetSize());
    EXPECT_EQ("alpha", Utf8(names[0]));
    EXPECT_EQ("id_rsa", Utf8(names[1]));
    // A folder can be removed only when it is empty, so this one and the files go before sub.
    RemoveDirectoryW(dir);
    for (const WCHAR* f : files) {
        WCHAR path[MAX_PATH];
        wsprintfW(path, L"%s\\%s", sub, f);
        DeleteFileW(path);
    }
    RemoveDirectoryW(sub);
}

bool ClickItem(HWND dialog, int id)
{
    // Clicks with the pointer at the middle of the control, so the control has to be on the screen
    // and uncovered there.
    return ClickAt(CenterOf(WindowRectOf(GetDlgItem(dialog, id))));
}

void SelectListItem(HWND dialog, int index)
{
    LVITEMW item = {};
    // Only the bits in stateMask are changed, so both fields get the same bits; without the mask
    // the message would do nothing.
    item.state = item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendDlgItemMessageW(dialog, IDC_SC_LIST, LVM_SETITEMSTATE, index, (LPARAM)&item);
}

std::string ListItemText(HWND dialog, int index)
{
    WCHAR text[128] = L"";
    // Zeroed, so iSubItem is 0 and the text is the item's own, cut at 127 characters.
    LVITEMW item = {};
    item.pszText = text;
    item.cchTextMax = 128;
    SendDlgItemMessageW(dialog, IDC_SC_LIST, LVM_GETITEMTEXTW, index, (LPARAM)&item);
    return Utf8(text);
}

// Config on the ciphers, aes128-cbc moved up, aes256-cbc disabled, OK:
// the record and its summary follow; the buttons follow the selection.
TEST(DlgSSHOptions, TheCipherEditorDrivenWithThePointer)
{
    BYTE mode = SSH_PROTO_SSH2;
    Ssh1Prefs ssh1;
    Ssh2Prefs ssh2;
    DefaultSsh1Prefs(&ssh1);
    DefaultSsh2Prefs(&ssh2);
    CString k1, k2, k3;
    // The dialog is given pointers, so the test reads the outcome from these same records
    // afterwards.
    CDlgSSHOptions dlg(&mode, &ssh1, &ssh2, &k1, &k2, &k3, NULL);
    std::string summary, column, first, moved;
    // Each starts as the opposite of what is expected, so a step that never ran fails the test
    // instead of passing unseen.
    bool upOnFirst = true, downOnDisabled = true, anyWithoutSelection = true;
    CDlgScript script;
    script.Then(kOptions, [](HWND d) {
        Choose(d, IDC_SO_SSH2_KIND, 1);
        ClickItem(d, IDC_SO_SSH2_CONFIG);
    });
    // A step reads what the step before it caused and then does one thing more. Here the buttons
    // are read with nothing selected and the first item is selected last, for the next step to
    // see.
    script.Then(kConfig, [&](HWND c) {
        anyWithoutSelection = Enabled(c, IDC_SC_ENABLE) || Enabled(c, IDC_SC_MOVE_UP);
        first = ListItemText(c, 0);
        SelectListItem(c, 0);
    });
    script.Then(kConfig, [&](HWND c) {
        upOnFirst = Enabled(c, IDC_SC_MOVE_UP);
        // The default order starts with aes256, rijndael, aes192, aes128, so index 3 is aes128-cbc
        // and one move up takes it to index 2.
        SelectListItem(c, 3);
    });
    script.Then(kConfig, [](HWND c) { ClickItem(c, IDC_SC_MOVE_UP); });
    // The function after the step is its condition: a pointer click takes effect some time later,
    // so the step must not run before aes128-cbc has arrived at index 2.
    script.Then(kConfig, [&](HWND c) {
        moved = ListItemText(c, 2);
        SelectListItem(c, 0);
    }, [](HWND c) { return ListItemText(c, 2) == "aes128-cbc"; });
    script.Then(kConfig, [](HWND c) { ClickItem(c, IDC_SC_ENABLE); });
    // Once aes256-cbc is disabled it leaves the top and rijndael becomes item 0, which is what the
    // condition looks for.
    script.Then(kConfig, [&](HWND c) {
        downOnDisabled = Enabled(c, IDC_SC_MOVE_DOWN);
        TapBarButton(c, IDOK);
    }, [](HWND c) { return ListItemText(c, 0) == "rijndael-cbc@lysator.liu.se"; });
    // In the old summary rijndael was followed by aes192; when that pair of names is gone, the
    // editor's result has reached the summary.
    script.Then(kOptions, [&](HWND d) {
        summary = ItemText(d, IDC_SO_SSH2_SUMMARY);
        Command(d, IDOK);
    }, [](HWND d) { return ItemText(d, IDC_SO_SSH2_SUMMARY).find("rijndael-cbc@lysator.liu.se, aes192") == std::string::npos; });
    EXPECT_EQ(IDOK, script.Run([&] { return dlg.DoModal(); }));
    // No steps left over means that the script ran to its end.
    EXPECT_EQ(0u, script.Left());
    EXPECT_FALSE(anyWithoutSelection);
    EXPECT_EQ("aes256-cbc", first);
    EXPECT_FALSE(upOnFirst);
    EXPECT_EQ("aes128-cbc", moved);
    EXPECT_FALSE(downOnDisabled);
    // The default 0 1 2 3 4 5 6 7 becomes 0 1 3 2 4 5 6 7 by the move. Disabling aes256-cbc takes
    // out the 0, the others close up, and 255 fills the free end.
    const BYTE want[9] = {1, 3, 2, 4, 5, 6, 7, 255, 255};
    EXPECT_EQ(0, memcmp(want, ssh2.cipher, 9));
    EXPECT_NE(std::string::npos,
              summary.find("> Ciphers :\r\nrijndael-cbc@lysator.liu.se, aes128-cbc, aes192-cbc, "
                           "blowfish-cbc, 3des-cbc, arcfour, cast128-cbc\r\n"))
        << summary;
}

// A protocol byte the user cannot choose comes back as SSH2, also on
// Cancel; the compression level keeps one item enabled.
TEST(DlgSSHOptions, AnUnknownProtocolByteBecomesSsh2AndTheLevelIsOneChoice)
{
    for (BYTE start : {2, 4, 77}) {
        // Records and dialog are made anew for each start value, so no round sees what another one
        // wrote.
        BYTE mode = start;
        Ssh1Prefs ssh1;
        Ssh2Prefs ssh2;
        DefaultSsh1Prefs(&ssh1);
        DefaultSsh2Prefs(&ssh2);
        CString k1, k2, k3;
        CDlgSSHOptions dlg(&mode, &ssh1, &ssh2, &k1, &k2, &k3, NULL);
        std::string protocol, select;
        CDlgScript script;
        script.Then(kOptions, [&](HWND d) {
            protocol = ChosenText(d, IDC_SO_PROTOCOL);
            // Kind 2 of SSH1 is the compression level, a list where one item is enabled at a time;
            // its button reads "Select".
            Choose(d, IDC_SO_SSH1_KIND, 2);
            Click(d, IDC_SO_SSH1_CONFIG);
        });
        script.Then(kConfig, [&](HWND c) {
            select = ItemText(c, IDC_SC_ENABLE);
            // The levels are listed from 0, so index 6 is level 6, the value checked at the end.
            SelectListItem(c, 6);
        });
        script.Then(kConfig, [](HWND c) { Click(c, IDC_SC_ENABLE); });
        script.Then(kConfig, [](HWND c) { Command(c, IDOK); });
        script.Then(kOptions, [](HWND d) { Command(d, IDCANCEL); });
        EXPECT_EQ(IDCANCEL, script.Run([&] { return dlg.DoModal(); }));
        EXPECT_EQ("SSH2", protocol);
        EXPECT_EQ("Select", select);
        EXPECT_EQ(SSH_PROTO_SSH2, mode);
        // What a list editor's OK wrote stays, even after Cancel.
        EXPECT_EQ(6, ssh1.compressionLevel);
    }
}

} // namespace
