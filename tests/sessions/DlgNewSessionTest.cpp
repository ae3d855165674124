// The New Telnet and New SSH dialogs and the automatic-login dialog on a
// real screen: what they show, the key-map and answerback rules, the
// checks of Connect and Save, the files Save writes, the defaults file,
// failed saves, and the layouts of the screen's shapes.
#include "platform/win32.h"
#include <cstring>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "DlgScript.h"
#include "SessionTestSupport.h"
#include "platform/shell/Screen.h"
#include "resources/resource.h"
#include "sessions/DlgNewSSH.h"
#include "sessions/DlgNewTelnet.h"

namespace {

// Script steps are matched to windows by caption, so these strings must equal the captions the
// dialogs carry; a changed caption needs the same change here.
// SaveAfterTypingAndClickingWithThePointer spells the Telnet caption out once more as a narrow
// string.
const WCHAR kTelnet[] = L"New Session :: Telnet";
const WCHAR kSsh[] = L"New Session :: SSH1/SSH2";
const WCHAR kAutoLogin[] = L"Config Auto Login";
// The leading space belongs to the caption of the message boxes the steps wait for.
const WCHAR kBox[] = L" Vexaro";

// The creator's storage of an SSH dialog.
struct SshStorage {
    // The SSH dialog is handed the addresses of these six members. A test therefore declares its
    // SshStorage before the dialog: locals are destroyed in reverse order, so the pointers stay
    // valid for the dialog's whole life.
    BYTE mode = 0;
    Ssh1Prefs ssh1 = {};
    Ssh2Prefs ssh2 = {};
    CString ssh1Key, pubKey, hostKey;
};

// A dialog opened without a session file takes its first values from the defaults file when there
// is one. The fixture removes the files of both kinds around each test, so that expectations such
// as port 23 do not depend on what ran earlier.
class DlgNewSessionTest : public ::testing::Test {
protected:
    // Deleting here as well as in TearDown covers a file left by a run that was stopped before its
    // own cleanup.
    void SetUp() override
    {
        DeleteDefaultsFile(SESSION_TYPE_TELNET);
        DeleteDefaultsFile(SESSION_TYPE_SSH);
    }
    // gtest also calls this after a failed ASSERT, so a test that returns early leaves no defaults
    // behind for the next one.
    void TearDown() override
    {
        DeleteDefaultsFile(SESSION_TYPE_TELNET);
        DeleteDefaultsFile(SESSION_TYPE_SSH);
    }
};

std::string FileBytes(LPCWSTR path)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return "<none>";
    char buffer[8192];
    DWORD got = 0;
    ReadFile(file, buffer, sizeof buffer, &got, NULL);
    CloseHandle(file);
    return std::string(buffer, got);
}

// Only the attributes are asked for, so the answer is true for a folder as well as for a file.
bool Exists(LPCWSTR path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// Builds the expected bytes of a session file. The last line gets its line end too, so an empty
// text at the end still counts: {"0", ""} gives "0\r\n\r\n". The four empty strings that close the
// Telnet records below are therefore four bare line ends.
std::string Lines(std::initializer_list<const char*> lines)
{
    std::string bytes;
    for (const char* line : lines)
        bytes += std::string(line) + "\r\n";
    return bytes;
}

TEST_F(DlgNewSessionTest, ANewTelnetDialogShowsTheBuiltInSettings)
{
    // The first argument is the session file to edit, or NULL for none. The second is TRUE for a
    // dialog that connects and FALSE for address-book mode, where Save takes the place of Connect.
    CDlgNewTelnet dlg(NULL, TRUE, NULL);
    std::string address, port, keyMap, type;
    // The flags expected to end up false start as true, so a step that never ran fails the test
    // instead of passing by luck.
    bool answerback = true, typeEnabled = true, flags[6] = {}, autoLoginShown = true;
    HWND focus = NULL, addressEdit = NULL;
    DWORD selection = 0;
    CDlgScript script;
    // The controls exist only while the dialog is open. The step copies what it sees into locals,
    // and the checks follow once DoModal has returned.
    script.Then(kTelnet, [&](HWND d) {
        address = ItemText(d, IDC_NS_ADDRESS);
        port = ItemText(d, IDC_NS_PORT);
        keyMap = ChosenText(d, IDC_NS_KEY_MAP);
        type = ItemText(d, IDC_NS_TERMINAL_TYPE);
        answerback = Checked(d, IDC_NS_ANSWERBACK);
        typeEnabled = Enabled(d, IDC_NS_TERMINAL_TYPE);
        const int ids[] = {IDC_NS_SEND_CRLF, IDC_NS_ADD_LF, IDC_NS_AUTO_WRAP, IDC_NS_LOCAL_ECHO,
                           IDC_NS_VIRTUAL_SCREEN, IDC_NS_SAVE_SESSION_DATA};
        for (int i = 0; i < 6; i++)
            flags[i] = Checked(d, ids[i]);
        autoLoginShown = Shown(d, IDC_NS_AUTO_LOGIN) || Shown(d, IDC_NS_AUTO_LOGIN_CONFIG);
        focus = GetFocus();
        addressEdit = GetDlgItem(d, IDC_NS_ADDRESS);
        selection = (DWORD)SendMessageW(addressEdit, EM_GETSEL, 0, 0);
        // DoModal returns only when the dialog ends, so the last step of a script has to close it.
        Command(d, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, script.Run([&] { return dlg.DoModal(); }));
    EXPECT_EQ("LoginID@ServerAddress", address);
    EXPECT_EQ("23", port);
    EXPECT_EQ("VT100 KeyMap", keyMap);
    EXPECT_FALSE(answerback);
    EXPECT_EQ("vt100", type);
    EXPECT_FALSE(typeEnabled);
    const bool want[6] = {false, false, true, false, false, false};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(want[i], flags[i]) << "flag " << i;
    EXPECT_FALSE(autoLoginShown);
    EXPECT_EQ(addressEdit, focus);
    // EM_GETSEL packs the start into the low word and the end into the high word. The text has 21
    // characters, so a full selection from 0 to 21 reads 0x00150000. With the whole placeholder
    // selected, the first key typed replaces it.
    EXPECT_EQ(MAKELONG(0, lstrlenW(L"LoginID@ServerAddress")), (LONG)selection);
}

// Each case: the user's steps on the dialog, then Connect.
TEST_F(DlgNewSessionTest, KeyMapAndAnswerbackGiveTheTerminalType)
{
    // The fields shown and enabled are the state of the terminal type box just before Connect,
    // while type and keyMap are what the dialog's members hold after it.
    struct Case {
        const char* name;
        std::vector<CDlgScript::Action> steps;
        const char* shown;
        bool enabled;
        const char* type;
        BYTE keyMap;
    };
    // The number is the position in the key map list: 0 is VT100, 1 is xterm, 2 is custom.
    auto xterm = [](HWND d) { Choose(d, IDC_NS_KEY_MAP, 1); };
    auto vt100 = [](HWND d) { Choose(d, IDC_NS_KEY_MAP, 0); };
    auto custom = [](HWND d) { Choose(d, IDC_NS_KEY_MAP, 2); };
    // A click toggles the box, so using this step twice in one case checks and then clears it.
    auto answerback = [](HWND d) { Click(d, IDC_NS_ANSWERBACK); };
    auto ansi = [](HWND d) { SetText(d, IDC_NS_TERMINAL_TYPE, L"ansi"); };
    // Traced for "clearing the box restores the default": xterm gives a locked "xterm-color",
    // checking the box gives an editable "vt100", the user types "ansi", and clearing the box
    // drops that and takes "xterm-color" again from the key map still chosen.
    const Case cases[] = {
        {"xterm with the box clear", {xterm}, "xterm-color", false, "xterm-color", KEYMAP_XTERM},
        {"custom keeps vt100", {custom}, "vt100", false, "vt100", KEYMAP_CUSTOM},
        {"the box always starts at vt100", {xterm, answerback}, "vt100", true, "vt100",
         KEYMAP_XTERM},
        {"an own type stays when the key map changes", {answerback, ansi, xterm}, "ansi", true,
         "ansi", KEYMAP_XTERM},
        {"clearing the box restores the default", {xterm, answerback, ansi, answerback},
         "xterm-color", false, "xterm-color", KEYMAP_XTERM},
        {"back to vt100", {xterm, vt100}, "vt100", false, "vt100", KEYMAP_VT100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDlgNewTelnet dlg(NULL, TRUE, NULL);
        std::string shown;
        // Starts as the opposite of the expected value, so the check below cannot pass unless the
        // step has set it.
        bool enabled = !c.enabled;
        CDlgScript script;
        for (const auto& step : c.steps)
            script.Then(kTelnet, step);
        script.Then(kTelnet, [&](HWND d) {
            shown = ItemText(d, IDC_NS_TERMINAL_TYPE);
            enabled = Enabled(d, IDC_NS_TERMINAL_TYPE);
            // Connect refuses an empty address, and this case is not about the address, so a plain
            // host is filled in.
            SetText(d, IDC_NS_ADDRESS, L"host.example");
            Command(d, ID_NEWSESSION_CONNECT);
        });
        EXPECT_EQ(IDOK, script.Run([&] { return dlg.DoModal(); }));
        EXPECT_EQ(c.shown, shown);
        EXPECT_EQ(c.enabled, enabled);
        EXPECT_EQ(c.type, Utf8(dlg.m_strTerminalType));
        EXPECT_EQ(c.keyMap, dlg.m_nKeyMap);
    }
}

// The box is not stored as a flag of its own here: its state follows from comparing the stored
// type with the key map's default. The comparison must respect case. "VT100" against the default
// "vt100" is an own type, and ignoring case would open the dialog with the box clear and the field
// locked.
TEST_F(DlgNewSessionTest, AStoredTypeThatDiffersInCaseOpensWithTheBoxChecked)
{
    TELNET_SESSION_SETTINGS s;
    SetBuiltInSessionSettings(&s);
    char host[] = "host.example";
    // The settings only point at the local array, so it has to live until the save has returned.
    // It is not heap memory either, which is why s is not passed to FreeSessionSettings.
    s.host = host;
    strcpy(s.terminalType, "VT100");
    s.common.keyMap = KEYMAP_VT100;
    ScratchPath file;
    ASSERT_EQ(SESSION_WRITE_OK, SaveSessionSettings(file.path(), &s));
    CDlgNewTelnet dlg(file.path(), FALSE, NULL);
    bool checked = false, enabled = false;
    std::string type;
    CDlgScript script;
    script.Then(kTelnet, [&](HWND d) {
        checked = Checked(d, IDC_NS_ANSWERBACK);
        enabled = Enabled(d, IDC_NS_TERMINAL_TYPE);
        type = ItemText(d, IDC_NS_TERMINAL_TYPE);
        Command(d, IDCANCEL);
    });
    script.Run([&] { return dlg.DoModal(); });
    EXPECT_TRUE(checked);
    EXPECT_TRUE(enabled);
    EXPECT_EQ("VT100", type);
    // The path of the edited file is held in the member even when the dialog was cancelled.
    EXPECT_EQ(0, lstrcmpW(file.path(), dlg.m_strSessionFile));
}

// A port the file could not give back, or no address, keeps the dialog
// open with a message and the focus on the field.
TEST_F(DlgNewSessionTest, ConnectRefusesAPortOrAddressItCannotUse)
{
    // The ports sit just outside both ends of the range, plus an empty field and a number too big
    // for 32 bits. Cut to 16 bits, 65536 would become 0 and 99999999999 would become 59391, a port
    // that looks valid, so the check has to see the full number.
    struct Case {
        LPCWSTR port;
        LPCWSTR address;
        const char* message;
        int focus;
    } cases[] = {
        {L"0", L"host", "Please enter a port number from 1 to 65535.", IDC_NS_PORT},
        {L"65536", L"host", "Please enter a port number from 1 to 65535.", IDC_NS_PORT},
        {L"", L"host", "Please enter a port number from 1 to 65535.", IDC_NS_PORT},
        {L"99999999999", L"host", "Please enter a port number from 1 to 65535.", IDC_NS_PORT},
        {L"22", L"", "Please enter a server address.", IDC_NS_ADDRESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.port) + "/" + Utf8(c.address));
        CDlgNewTelnet dlg(NULL, TRUE, NULL);
        std::string message;
        int focus = 0;
        CDlgScript script;
        script.Then(kTelnet, [&](HWND d) {
            SetText(d, IDC_NS_PORT, c.port);
            SetText(d, IDC_NS_ADDRESS, c.address);
            Command(d, ID_NEWSESSION_CONNECT);
        });
        // The message box is modal, so the dialog's next step can do its work only after this one
        // has closed the box.
        script.Then(kBox, [&](HWND box) {
            message = BoxText(box);
            Command(box, IDOK);
        });
        script.Then(kTelnet, [&](HWND d) {
            // The focus is read before anything is typed, since it is the refused Connect that
            // should have moved it to the faulty field.
            focus = GetDlgCtrlID(GetFocus());
            // Both fields are set again because either may be the faulty one. 65535 is the highest
            // port accepted, so the second Connect also tests the upper end.
            SetText(d, IDC_NS_PORT, L"65535");
            SetText(d, IDC_NS_ADDRESS, L"host");
            Command(d, ID_NEWSESSION_CONNECT);
        });
        EXPECT_EQ(IDOK, script.Run([&] { return dlg.DoModal(); }));
        // Zero steps left proves that the message did appear and that the dialog stayed open for a
        // second try.
        EXPECT_EQ(0u, script.Left());
        EXPECT_EQ(c.message, message);
        EXPECT_EQ(c.focus, focus);
        EXPECT_EQ(65535, dlg.m_nPort);
    }
}

// Save in address-book mode, on a session file or on none: the file is
// the expected one byte for byte.
TEST_F(DlgNewSessionTest, SaveWritesTheSessionFile)
{
    std::string telnetGolden = ReadGolden("telnet.Vexaro");
    std::string sshGolden = ReadGolden("ssh.Vexaro");
    std::vector<std::string> sshCut = SplitCrLfLines(sshGolden);
    sshCut[1] = "10.0.0.5";
    std::vector<std::string> telnetEcho = SplitCrLfLines(telnetGolden);
    // Index 8 is the local echo flag of a Telnet record, the one line that differs after the
    // click.
    telnetEcho[8] = "0";
    struct Case {
        const char* name;
        bool ssh;
        const char* golden;     // the file edited, or none
        std::vector<CDlgScript::Action> steps;
        std::string expected;
    } cases[] = {
        {"telnet, new", false, NULL,
         {[](HWND d) {
              // In the expected record, key map choice 1 shows up as "xterm-color" and "2", and
              // the two clicked boxes as the "1" in the sixth and eleventh lines. The "1" in the
              // eighth line is auto wrap, which is on by default.
              SetText(d, IDC_NS_ADDRESS, L"bob@host.example");
              SetText(d, IDC_NS_PORT, L"2323");
              Choose(d, IDC_NS_KEY_MAP, 1);
              Click(d, IDC_NS_SEND_CRLF);
              Click(d, IDC_NS_SAVE_SESSION_DATA);
          }},
         Lines({"0", "bob@host.example", "2323", "xterm-color", "2", "1", "0", "1", "0", "0",
                "1", "0", "", "", "", ""})},
        {"telnet, a 32-character own type", false, NULL,
         {[](HWND d) {
              SetText(d, IDC_NS_ADDRESS, L"h");
              // The box has to be checked first: that makes the type field editable but also puts
              // "vt100" into it, so the text is set in a step of its own afterwards. The text is
              // 26 letters and 6 digits, and the record must hold all 32 characters.
              Click(d, IDC_NS_ANSWERBACK);
          },
          [](HWND d) { SetText(d, IDC_NS_TERMINAL_TYPE, L"abcdefghijklmnopqrstuvwxyz012345"); }},
         Lines({"0", "h", "23", "abcdefghijklmnopqrstuvwxyz012345", "1", "0", "0", "1", "0", "0",
                "0", "0", "", "", "", ""})},
        {"telnet, edited unchanged", false, "telnet.Vexaro", {}, telnetGolden},
        {"telnet, local echo cleared", false, "telnet.Vexaro",
         {[](HWND d) { Click(d, IDC_NS_LOCAL_ECHO); }}, JoinCrLfLines(telnetEcho)},
        {"ssh, the address loses its user", true, "ssh.Vexaro", {}, JoinCrLfLines(sshCut)},
        {"ssh, new", true, NULL,
         {[](HWND d) { SetText(d, IDC_NS_ADDRESS, L"alice@server"); }},
         Lines({"3", "alice@server", "22", "vt100", "3", "password,publickey", "blowfish,3des,des",
                "0", "password,keyboard-interactive,publickey,hostbased",
                "aes256-cbc,rijndael-cbc@lysator.liu.se,aes192-cbc,aes128-cbc,blowfish-cbc,"
                "3des-cbc,arcfour,cast128-cbc",
                "hmac-sha1,hmac-sha1-96,hmac-md5,hmac-md5-96,hmac-ripemd160,"
                "hmac-ripemd160@openssh.com",
                "diffie-hellman-group14-sha1,diffie-hellman-group-exchange-sha1,"
                "diffie-hellman-group1-sha1",
                "ssh-rsa,ssh-dss", "none,zlib", "", "", "", "1", "0", "0", "1", "0", "0", "0", "0",
                "", "", "", ""})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchPath file;
        // A case without a golden file starts with nothing at the path, so whatever is read back
        // afterwards was written by Save.
        if (c.golden)
            file.Write(ReadGolden(c.golden));
        else
            DeleteFileW(file.path());
        SshStorage ssh;
        // Both dialogs are built for each case, on the same path, but only the one the case asks
        // for is run.
        CDlgNewTelnet telnet(c.golden ? file.path() : NULL, FALSE, NULL);
        CDlgNewSSH sshDlg(&ssh.mode, &ssh.ssh1, &ssh.ssh2, &ssh.ssh1Key, &ssh.pubKey,
                          &ssh.hostKey, c.golden ? file.path() : NULL, FALSE, NULL);
        // The casts give both branches of the conditional the same type, the common base class
        // that carries the file members used below.
        CDlgNewSession* dlg = c.ssh ? (CDlgNewSession*)&sshDlg : (CDlgNewSession*)&telnet;
        // With no file to edit, this member tells Save where to write. Left empty, Save would
        // choose a name in the address book's folder itself, as SaveNamesANewFileInTheTypeFolder
        // shows.
        if (!c.golden)
            dlg->m_strNewSessionFile = file.path();
        LPCWSTR caption = c.ssh ? kSsh : kTelnet;
        CDlgScript script;
        for (const auto& step : c.steps)
            script.Then(caption, step);
        // Save comes after the steps of the case. For an empty list it is the only step, which
        // tests that loading and saving alone change nothing beyond what the case expects.
        script.Then(caption, [](HWND d) { Command(d, ID_NEWSESSION_SAVE); });
        EXPECT_EQ(IDOK, script.Run([&] { return dlg->DoModal(); }));
        EXPECT_EQ(c.expected, file.Read());
        EXPECT_EQ(0, lstrcmpW(file.path(), dlg->m_strSessionFile));
    }
}

// Save As Defaults writes the kind's file beside the program; the next
// dialog opens with it; Reset Defaults deletes it and shows the built-in
// settings again.
TEST_F(DlgNewSessionTest, SaveAsDefaultsAndResetDefaults)
{
    WCHAR path[MAX_PATH];
    // The remaining checks all read this path, so the test stops here if it cannot be had.
    ASSERT_TRUE(GetDefaultsFilePath(SESSION_TYPE_TELNET, path));
    std::string message;
    {
        // The inner scope ends the first dialog before the second is built, so the second can know
        // the saved values only from the file.
        CDlgNewTelnet dlg(NULL, TRUE, NULL);
        CDlgScript script;
        script.Then(kTelnet, [](HWND d) {
            SetText(d, IDC_NS_ADDRESS, L"defaults.example");
            SetText(d, IDC_NS_PORT, L"2424");
            Click(d, IDC_NS_LOCAL_ECHO);
            Command(d, ID_NEWSESSION_SAVE_DEFAULTS);
        });
        script.Then(kBox, [&](HWND box) {
            message = BoxText(box);
            Command(box, IDOK);
        });
        // The dialog is still open after the message, and Cancel does not take the defaults back:
        // the file is read and compared afterwards.
        script.Then(kTelnet, [](HWND d) { Command(d, IDCANCEL); });
        EXPECT_EQ(IDCANCEL, script.Run([&] { return dlg.DoModal(); }));
    }
    EXPECT_EQ("Current settings will be used as defaults.", message);
    EXPECT_EQ(Lines({"0", "defaults.example", "2424", "vt100", "1", "0", "0", "1", "1", "0", "0",
                     "0", "", "", "", ""}),
              FileBytes(path));
    CDlgNewTelnet dlg(NULL, TRUE, NULL);
    std::string before, port, after, afterPort;
    // Starts as true, the value just saved as default, so only a real reset to the built-in
    // setting turns it false.
    bool echoAfter = true;
    CDlgScript script;
    script.Then(kTelnet, [&](HWND d) {
        before = ItemText(d, IDC_NS_ADDRESS);
        port = ItemText(d, IDC_NS_PORT);
        // The reset leaves the dialog open and refills its fields, which the next step reads from
        // the same window.
        Command(d, ID_NEWSESSION_RESET_DEFAULTS);
    });
    script.Then(kTelnet, [&](HWND d) {
        after = ItemText(d, IDC_NS_ADDRESS);
        afterPort = ItemText(d, IDC_NS_PORT);
        echoAfter = Checked(d, IDC_NS_LOCAL_ECHO);
        Command(d, IDCANCEL);
    });
    script.Run([&] { return dlg.DoModal(); });
    EXPECT_EQ("defaults.example", before);
    EXPECT_EQ("2424", port);
    EXPECT_EQ("LoginID@ServerAddress", after);
    EXPECT_EQ("23", afterPort);
    EXPECT_FALSE(echoAfter);
    EXPECT_FALSE(Exists(path));
}

// The ".new" name blocked by a folder: the save cannot happen. The edited
// file keeps its bytes and its name; a new one leaves nothing.
TEST_F(DlgNewSessionTest, AFailedSaveLosesNoFile)
{
    for (bool edited : {true, false}) {
        SCOPED_TRACE(edited ? "edited" : "new");
        ScratchPath file;
        std::string golden = ReadGolden("telnet.Vexaro");
        if (edited)
            file.Write(golden);
        else
            DeleteFileW(file.path());
        WCHAR blocker[MAX_PATH];
        wsprintfW(blocker, L"%s.new", file.path());
        // The save goes through a file named like the target plus ".new". A folder holding that
        // name keeps the file from being created, which forces a failure without filling the disk.
        ASSERT_TRUE(CreateDirectoryW(blocker, NULL));
        CDlgNewTelnet dlg(edited ? file.path() : NULL, FALSE, NULL);
        if (!edited)
            dlg.m_strNewSessionFile = file.path();
        std::string message;
        std::string during;
        CDlgScript script;
        script.Then(kTelnet, [](HWND d) {
            SetText(d, IDC_NS_ADDRESS, L"other.example");
            Command(d, ID_NEWSESSION_SAVE);
        });
        script.Then(kBox, [&](HWND box) {
            message = BoxText(box);
            Command(box, IDOK);
        });
        script.Then(kTelnet, [&](HWND d) {
            // The bytes are taken while the blocker is still in place, after the failed save and
            // before the second one, which does change the file.
            during = FileBytes(file.path());
            // With the name free again, the second Save in the same dialog must succeed, so a
            // failure must not leave the dialog in a state that spoils a later try.
            RemoveDirectoryW(blocker);
            Command(d, ID_NEWSESSION_SAVE);
        });
        EXPECT_EQ(IDOK, script.Run([&] { return dlg.DoModal(); }));
        // Covers a script that did not reach the step above. If the folder is already gone, the
        // call just fails and its result is ignored.
        RemoveDirectoryW(blocker);
        EXPECT_EQ("Saving configuration data failed! Please check available storage space.",
                  message);
        EXPECT_EQ(edited ? golden : "<none>", during);
        // The next Save wrote the same file, not a copy.
        EXPECT_EQ(0, lstrcmpW(file.path(), dlg.m_strSessionFile));
        EXPECT_NE(std::string::npos, file.Read().find("other.example"));
    }
}

// The SaveFileReplacing path of every record writer: the old file stays.
TEST_F(DlgNewSessionTest, SaveSessionSettingsKeepsTheOldFileOnAFailedWrite)
{
    // The same blocked name as in the test above, but with SaveSessionSettings called directly, so
    // the result code can be checked without a dialog.
    ScratchPath file;
    std::string golden = ReadGolden("telnet.Vexaro");
    file.Write(golden);
    WCHAR blocker[MAX_PATH];
    wsprintfW(blocker, L"%s.new", file.path());
    ASSERT_TRUE(CreateDirectoryW(blocker, NULL));
    TELNET_SESSION_SETTINGS s = GoldenTelnet();
    char host[] = "changed.example";
    s.host = host;
    EXPECT_EQ(SESSION_WRITE_FAILED, SaveSessionSettings(file.path(), &s));
    RemoveDirectoryW(blocker);
    EXPECT_EQ(golden, file.Read());
    // A folder as the target itself.
    ScratchPath folder;
    // The scratch name must be free before a folder can take it.
    DeleteFileW(folder.path());
    ASSERT_TRUE(CreateDirectoryW(folder.path(), NULL));
    // Here the ".new" name is free and it is the target that cannot be replaced, so the failure
    // comes from the other end of the save. The check below then makes sure that no ".new" file
    // stays behind.
    EXPECT_EQ(SESSION_WRITE_FAILED, SaveSessionSettings(folder.path(), &s));
    WCHAR folderNew[MAX_PATH];
    wsprintfW(folderNew, L"%s.new", folder.path());
    EXPECT_FALSE(Exists(folderNew));
    RemoveDirectoryW(folder.path());
}

// The automatic-login dialog from the Telnet dialog: empty fields for a
// new session, Enter moving on, trimmed prompts, and the address losing
// the user written in front of the host.
TEST_F(DlgNewSessionTest, AutoLoginTextsReachTheTelnetFile)
{
    ScratchPath file;
    DeleteFileW(file.path());
    CDlgNewTelnet dlg(NULL, FALSE, NULL);
    dlg.m_strNewSessionFile = file.path();
    // Filled with "x" so that an empty result can only come from reading the dialog's fields.
    std::string fields[4] = {"x", "x", "x", "x"};
    int focusAfterEnter = 0, focusAfterLastEnter = 0;
    DWORD selection = 0;
    std::string address;
    CDlgScript script;
    script.Then(kTelnet, [](HWND d) {
        SetText(d, IDC_NS_ADDRESS, L"alice@host.example");
        Click(d, IDC_NS_AUTO_LOGIN);
    });
    script.Then(kTelnet, [](HWND d) { Click(d, IDC_NS_AUTO_LOGIN_CONFIG); });
    script.Then(kAutoLogin, [&](HWND a) {
        const int ids[] = {IDC_AL_LOGIN_PROMPT, IDC_AL_USER_ID, IDC_AL_PASSWORD_PROMPT,
                           IDC_AL_PASSWORD};
        for (int i = 0; i < 4; i++)
            fields[i] = ItemText(a, ids[i]);
        // The blanks around the two prompts must go, while those in the password must stay: "
        // login:  " comes back as "login:" but " p w " unchanged, since a blank can be part of a
        // password.
        SetText(a, IDC_AL_LOGIN_PROMPT, L"  login:  ");
        SetText(a, IDC_AL_USER_ID, L"bob");
        SetText(a, IDC_AL_PASSWORD_PROMPT, L" Password: ");
        SetText(a, IDC_AL_PASSWORD, L" p w ");
        SetFocus(GetDlgItem(a, IDC_AL_LOGIN_PROMPT));
        // Posted, not sent, so that the key passes through the dialog's message loop, where Enter
        // can be turned into a move to the next field. Sending it would go straight to the edit
        // control. The result is read in the next step, once the loop has handled the key.
        PostMessageW(GetDlgItem(a, IDC_AL_LOGIN_PROMPT), WM_KEYDOWN, VK_RETURN, 1);
    });
    script.Then(kAutoLogin, [&](HWND a) {
        focusAfterEnter = GetDlgCtrlID(GetFocus());
        // Moving on also selects the field's text: "bob" has three characters, so the packed
        // selection is 0 in the low word and 3 in the high one.
        selection = (DWORD)SendDlgItemMessageW(a, IDC_AL_USER_ID, EM_GETSEL, 0, 0);
        SetFocus(GetDlgItem(a, IDC_AL_PASSWORD));
        PostMessageW(GetDlgItem(a, IDC_AL_PASSWORD), WM_KEYDOWN, VK_RETURN, 1);
    });
    script.Then(kAutoLogin, [&](HWND a) {
        // Enter in the last field has nowhere to go: the focus stays and the dialog stays open, so
        // OK must be pressed explicitly.
        focusAfterLastEnter = GetDlgCtrlID(GetFocus());
        Command(a, IDOK);
    });
    script.Then(kTelnet, [&](HWND d) {
        address = ItemText(d, IDC_NS_ADDRESS);
        Command(d, ID_NEWSESSION_SAVE);
    });
    EXPECT_EQ(IDOK, script.Run([&] { return dlg.DoModal(); }));
    EXPECT_EQ(0u, script.Left());
    for (const std::string& f : fields)
        EXPECT_EQ("", f);
    EXPECT_EQ(IDC_AL_USER_ID, focusAfterEnter);
    EXPECT_EQ(MAKELONG(0, 3), (LONG)selection);
    EXPECT_EQ(IDC_AL_PASSWORD, focusAfterLastEnter);
    EXPECT_EQ("host.example", address);
    TELNET_SESSION_SETTINGS back;
    ASSERT_TRUE(LoadSessionSettings(file.path(), &back));
    EXPECT_STREQ("host.example", back.host);
    EXPECT_STREQ("login:", back.common.loginPrompt);
    EXPECT_STREQ("bob", back.common.userId);
    EXPECT_STREQ("Password:", back.common.passwordPrompt);
    EXPECT_STREQ(" p w ", back.common.password);
    // LoadSessionSettings fills in texts that the caller has to release, so each successful load
    // in these tests is paired with this call.
    FreeSessionSettings(&back);
}

// The SSH form: prompts empty and locked, the note shown; Cancel keeps the
// texts; OK with a cleared field removes that text.
TEST_F(DlgNewSessionTest, TheSshAutoLoginFormKeepsOnlyTheLoginNameAndPassword)
{
    ScratchPath file;
    file.Write(ReadGolden("ssh.Vexaro"));
    SshStorage ssh;
    CDlgNewSSH dlg(&ssh.mode, &ssh.ssh1, &ssh.ssh2, &ssh.ssh1Key, &ssh.pubKey, &ssh.hostKey,
                   file.path(), FALSE, NULL);
    std::string prompts[2], user, password, note;
    bool promptEnabled = true;
    CDlgScript script;
    script.Then(kSsh, [](HWND d) { Click(d, IDC_NS_AUTO_LOGIN_CONFIG); });
    script.Then(kAutoLogin, [](HWND a) {
        // This text is dropped by Cancel, so the second opening must show "root" from the file and
        // not "changed".
        SetText(a, IDC_AL_USER_ID, L"changed");
        Command(a, IDCANCEL);
    });
    script.Then(kSsh, [](HWND d) { Click(d, IDC_NS_AUTO_LOGIN_CONFIG); });
    script.Then(kAutoLogin, [&](HWND a) {
        prompts[0] = ItemText(a, IDC_AL_LOGIN_PROMPT);
        prompts[1] = ItemText(a, IDC_AL_PASSWORD_PROMPT);
        promptEnabled = Enabled(a, IDC_AL_LOGIN_PROMPT) || Enabled(a, IDC_AL_PASSWORD_PROMPT);
        user = ItemText(a, IDC_AL_USER_ID);
        password = ItemText(a, IDC_AL_PASSWORD);
        note = ItemText(a, IDC_AL_NOTE);
        // A cleared field means no text at all: after the save the password loads as NULL, not as
        // an empty string, while the login name beside it is kept.
        SetText(a, IDC_AL_PASSWORD, L"");
        Command(a, IDOK);
    });
    script.Then(kSsh, [](HWND d) { Command(d, ID_NEWSESSION_SAVE); });
    EXPECT_EQ(IDOK, script.Run([&] { return dlg.DoModal(); }));
    EXPECT_EQ("", prompts[0]);
    EXPECT_EQ("", prompts[1]);
    EXPECT_FALSE(promptEnabled);
    EXPECT_EQ("root", user);
    EXPECT_EQ("pa55", password);
    EXPECT_EQ("NOTE. In SSH1/SSH2, the Auto Login information is only used for the "
              "'password' user auth. method.",
              note);
    SSH_SESSION_SETTINGS back;
    ASSERT_TRUE(LoadSessionSettings(file.path(), &back));
    EXPECT_STREQ("root", back.common.userId);
    EXPECT_EQ(NULL, back.common.password);
    EXPECT_EQ(NULL, back.common.loginPrompt);
    FreeSessionSettings(&back);
}

// A text the session's code page has no form for is never stored as '?'.
TEST_F(DlgNewSessionTest, ALoginTextTheCodePageCannotHoldIsRefused)
{
    CDlgNewTelnet dlg(NULL, FALSE, NULL);
    // Set before DoModal, because the login texts are converted to this code page when the login
    // dialog's OK is handled.
    dlg.m_nCodePage = 1252;
    std::string message;
    CDlgScript script;
    script.Then(kTelnet, [](HWND d) { Click(d, IDC_NS_AUTO_LOGIN); });
    script.Then(kTelnet, [](HWND d) { Click(d, IDC_NS_AUTO_LOGIN_CONFIG); });
    script.Then(kAutoLogin, [](HWND a) {
        SetText(a, IDC_AL_USER_ID, L"bob");
        // Two Chinese characters, which code page 1252 does not contain. A plain conversion would
        // put its default character in their place and store a password the user never typed.
        SetText(a, IDC_AL_PASSWORD, L"\x4E2D\x6587");
        Command(a, IDOK);
    });
    script.Then(kBox, [&](HWND box) {
        message = BoxText(box);
        Command(box, IDOK);
    });
    // After the message the script goes on with the Telnet dialog, not with the login dialog.
    script.Then(kTelnet, [](HWND d) { Command(d, IDCANCEL); });
    script.Run([&] { return dlg.DoModal(); });
    EXPECT_EQ("The password holds characters that the session's code page cannot represent. "
              "Nothing was changed.",
              message);
    // "bob" could have been stored, yet it is not: one text that cannot be held rejects the whole
    // set, so a login name is never paired with a missing password.
    EXPECT_EQ(NULL, dlg.m_pszUserId);
    EXPECT_EQ(NULL, dlg.m_pszPassword);
}

// A value the file's reader could not give back is refused by name and
// nothing is written.
TEST_F(DlgNewSessionTest, AnAddressTooLongForALineIsRefusedByName)
{
    ScratchPath file;
    DeleteFileW(file.path());
    CDlgNewTelnet dlg(NULL, FALSE, NULL);
    dlg.m_strNewSessionFile = file.path();
    std::string message;
    int focus = 0;
    CDlgScript script;
    script.Then(kTelnet, [](HWND d) {
        // Room for 300 letters and the closing zero.
        WCHAR address[301];
        for (int i = 0; i < 300; i++)
            address[i] = L'h';
        address[300] = 0;
        SetText(d, IDC_NS_ADDRESS, address);
        Command(d, ID_NEWSESSION_SAVE);
    });
    script.Then(kBox, [&](HWND box) {
        message = BoxText(box);
        Command(box, IDOK);
    });
    script.Then(kTelnet, [&](HWND d) {
        // The refused save keeps the dialog open and points at the field to mend, so the test has
        // to leave with Cancel.
        focus = GetDlgCtrlID(GetFocus());
        Command(d, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, script.Run([&] { return dlg.DoModal(); }));
    EXPECT_EQ("The address cannot be saved: it is too long for a session file or holds a line "
              "break.",
              message);
    EXPECT_EQ(IDC_NS_ADDRESS, focus);
    // The scratch file was deleted at the start, so its absence shows that no partly written file
    // was left.
    EXPECT_FALSE(Exists(file.path()));
}

// SSH Config works on copies: Cancel keeps the creator's storage, OK
// writes it.
TEST_F(DlgNewSessionTest, SshConfigChangesTheStorageOnlyOnOk)
{
    SshStorage ssh;
    CDlgNewSSH dlg(&ssh.mode, &ssh.ssh1, &ssh.ssh2, &ssh.ssh1Key, &ssh.pubKey, &ssh.hostKey,
                   NULL, TRUE, NULL);
    BYTE afterCancel = 0;
    const WCHAR kOptions[] = L"SSH1/SSH2 Options";
    CDlgScript script;
    script.Then(kSsh, [](HWND d) { Click(d, IDC_NS_SSH_CONFIG); });
    // Position 2 in the protocol list is chosen and then cancelled; the second round takes
    // position 1, which is SSH_PROTO_AUTO. The different choices keep a value that leaked from the
    // first round from passing as the result of the second.
    script.Then(kOptions, [](HWND o) { Choose(o, IDC_SO_PROTOCOL, 2); });
    script.Then(kOptions, [](HWND o) { Command(o, IDCANCEL); });
    script.Then(kSsh, [&](HWND d) {
        // Read before the options are opened again, so it shows the effect of Cancel alone.
        afterCancel = ssh.mode;
        Click(d, IDC_NS_SSH_CONFIG);
    });
    script.Then(kOptions, [](HWND o) { Choose(o, IDC_SO_PROTOCOL, 1); });
    script.Then(kOptions, [](HWND o) { Command(o, IDOK); });
    // The second function is a condition for the step. Connect waits until the OK of the options
    // dialog has reached the storage.
    script.Then(kSsh, [](HWND d) {
        SetText(d, IDC_NS_ADDRESS, L"host");
        Command(d, ID_NEWSESSION_CONNECT);
    }, [&](HWND) { return ssh.mode == SSH_PROTO_AUTO; });
    EXPECT_EQ(IDOK, script.Run([&] { return dlg.DoModal(); }));
    EXPECT_EQ(0u, script.Left());
    EXPECT_EQ(SSH_PROTO_SSH2, afterCancel);
    EXPECT_EQ(SSH_PROTO_AUTO, ssh.mode);
}

// The address typed and a box clicked with xdotool, Save tapped on the
// dialog's bar: the edited golden file.
TEST_F(DlgNewSessionTest, SaveAfterTypingAndClickingWithThePointer)
{
    ScratchPath file;
    std::string golden = ReadGolden("telnet.Vexaro");
    file.Write(golden);
    std::vector<std::string> lines = SplitCrLfLines(golden);
    lines[1] = "edited.example.org";
    lines[8] = "0";
    CDlgNewTelnet dlg(file.path(), FALSE, NULL);
    CDlgScript script;
    // Typed keys arrive later, through the system's input, so nothing can be checked in this step.
    // The following one waits until the field holds exactly the typed text, which also means the
    // old address was replaced and not added to.
    script.Then(kTelnet, [](HWND) { TypeIntoWindow("New Session :: Telnet", "edited.example.org"); });
    script.Then(kTelnet, [](HWND d) {
        ClickAt(CenterOf(WindowRectOf(GetDlgItem(d, IDC_NS_LOCAL_ECHO))));
    }, [](HWND d) { return ItemText(d, IDC_NS_ADDRESS) == "edited.example.org"; });
    // Waits until the click has cleared the box; a Save tapped sooner could write the old flag.
    script.Then(kTelnet, [](HWND d) { TapBarButton(d, ID_NEWSESSION_SAVE); },
                [](HWND d) { return !Checked(d, IDC_NS_LOCAL_ECHO); });
    EXPECT_EQ(IDOK, script.Run([&] { return dlg.DoModal(); }));
    EXPECT_EQ(0u, script.Left());
    EXPECT_EQ(JoinCrLfLines(lines), file.Read());
}

// Tab walks the controls in the order of the dialog's table; disabled and
// hidden ones are passed over.
TEST_F(DlgNewSessionTest, TabFollowsTheControlTable)
{
    struct Case {
        const char* name;
        bool ssh;
        BOOL connect;
        // The list ends with the address again, to show that Tab wraps round. The terminal type is
        // missing because it is locked while the answerback box is clear. The login box is missing
        // from the connect case, where it is hidden, and its settings button from both.
        std::vector<int> order;
    } cases[] = {
        {"telnet, connect", false, TRUE,
         {IDC_NS_ADDRESS, IDC_NS_PORT, IDC_NS_KEY_MAP, IDC_NS_SEND_CRLF, IDC_NS_ADD_LF,
          IDC_NS_AUTO_WRAP, IDC_NS_LOCAL_ECHO, IDC_NS_ANSWERBACK, IDC_NS_VIRTUAL_SCREEN,
          IDC_NS_SAVE_SESSION_DATA, IDC_NS_ADDRESS}},
        {"ssh, address book", true, FALSE,
         {IDC_NS_ADDRESS, IDC_NS_PORT, IDC_NS_KEY_MAP, IDC_NS_SSH_CONFIG, IDC_NS_SEND_CRLF,
          IDC_NS_ADD_LF, IDC_NS_AUTO_WRAP, IDC_NS_LOCAL_ECHO, IDC_NS_ANSWERBACK,
          IDC_NS_VIRTUAL_SCREEN, IDC_NS_SAVE_SESSION_DATA, IDC_NS_AUTO_LOGIN, IDC_NS_ADDRESS}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SshStorage ssh;
        CDlgNewTelnet telnet(NULL, c.connect, NULL);
        CDlgNewSSH sshDlg(&ssh.mode, &ssh.ssh1, &ssh.ssh2, &ssh.ssh1Key, &ssh.pubKey,
                          &ssh.hostKey, NULL, c.connect, NULL);
        CDialog* dlg = c.ssh ? (CDialog*)&sshDlg : (CDialog*)&telnet;
        std::vector<int> order;
        CDlgScript script;
        script.Then(c.ssh ? kSsh : kTelnet, [&](HWND d) {
            // The walk starts at the control that has the focus when the dialog opens, which must
            // be the address.
            HWND at = GetFocus();
            order.push_back(GetDlgCtrlID(at));
            for (size_t i = 1; i < c.order.size(); i++) {
                // This only asks for the next tab stop and does not move the focus, so the found
                // control is passed back in as the start of the next search.
                at = GetNextDlgTabItem(d, at, FALSE);
                order.push_back(GetDlgCtrlID(at));
            }
            Command(d, IDCANCEL);
        });
        script.Run([&] { return dlg->DoModal(); });
        EXPECT_EQ(c.order, order);
    }
}

// Save of a new address-book session without a name given: the file goes
// into the kind's folder under the registry's root, named after the user
// ID and address, numbered when taken, "New" when no file name.
TEST_F(DlgNewSessionTest, SaveNamesANewFileInTheTypeFolder)
{
    WCHAR root[MAX_PATH], telnet[MAX_PATH];
    // The process ID in the name keeps test programs running at the same time out of each other's
    // folders.
    wsprintfW(root, L"C:\\vexaro-dialog-book-%u", GetCurrentProcessId());
    // Only this outer folder is made here. The two levels below it, Vexaro and Telnet, are left
    // for the save to create.
    CreateDirectoryW(root, NULL);
    lstrcatW(root, L"\\Vexaro");
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Brimel Networks\\Vexaro",
                                             0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL));
    // The size is given in bytes and includes the closing zero, as REG_SZ requires.
    RegSetValueExW(key, L"AddrBookRootDir", 0, REG_SZ, (const BYTE*)root,
                   (lstrlenW(root) + 1) * sizeof(WCHAR));
    wsprintfW(telnet, L"%s\\Telnet\\", root);
    // The order matters, since each case finds the files of those before it. The second
    // "host.example" meets the first and gets " (2)". The address with backslashes would lead out
    // of the folder and becomes "New". COM1 is a device name on Windows, so it falls back to "New"
    // too, and as that is taken it becomes "New (2)".
    struct Case
    {
        LPCWSTR address;
        LPCWSTR file;
    } cases[] = {
        {L"host.example", L"host.example.Vexaro"},
        {L"host.example", L"host.example (2).Vexaro"},
        {L"..\\..\\evil", L"New.Vexaro"},
        {L"COM1", L"New (2).Vexaro"},
    };
    for (const Case& c : cases) {
        CDlgNewTelnet dlg(NULL, FALSE, NULL);
        CDlgScript script;
        script.Then(kTelnet, [&](HWND d) {
            SetText(d, IDC_NS_ADDRESS, c.address);
            Command(d, ID_NEWSESSION_SAVE);
        });
        EXPECT_EQ(IDOK, script.Run([&] { return dlg.DoModal(); }));
        WCHAR expected[MAX_PATH];
        wsprintfW(expected, L"%s%s", telnet, c.file);
        EXPECT_EQ(0, lstrcmpW(expected, dlg.m_strSessionFile));
        TELNET_SESSION_SETTINGS back;
        ASSERT_TRUE(LoadSessionSettings(expected, &back));
        char address[64];
        WideCharToMultiByte(CP_ACP, 0, c.address, -1, address, sizeof address, NULL, NULL);
        // Only the file name is adjusted. The address inside the file stays as typed, also for the
        // two cases saved under "New".
        EXPECT_STREQ(address, back.host);
        FreeSessionSettings(&back);
    }
    // The files go first because RemoveDirectoryW removes only an empty folder.
    for (const Case& c : cases) {
        WCHAR path[MAX_PATH];
        wsprintfW(path, L"%s%s", telnet, c.file);
        DeleteFileW(path);
    }
    RemoveDirectoryW(telnet);
    // Without this, later dialogs of the same user would still look for the address book under the
    // test's folder.
    RegDeleteValueW(key, L"AddrBookRootDir");
    RegCloseKey(key);
}

} // namespace
