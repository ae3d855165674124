// The New modem dialog on a real screen over the telephony layer's line
// devices: the data modems it lists and the one it picks, the phone number
// Connect and Save ask for, the session file Save writes, the modem used
// last, and Config with the device's panel and the modem's saved settings.
#include "platform/win32.h"
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "DlgScript.h"
#include "SessionTestSupport.h"
#include "tapi_lines.h"
#include "connections/ModemLines.h"
#include "resources/resource.h"
#include "sessions/DlgNewDirectCOM.h"
#include "sessions/DlgNewModem.h"
#include "terminal/RegistryValue.h"

namespace {

const WCHAR kModem[] = L"New Session :: Modem (TAPI)";
const WCHAR kSerial[] = L"New Session :: Serial";
const WCHAR kBox[] = L" Vexaro";
const WCHAR kPanel[] = L"Modem Settings";
const WCHAR kProgramKey[] = L"Software\\Brimel Networks\\Vexaro";
const WCHAR kModemsKey[] = L"Software\\Brimel Networks\\Vexaro\\Modems";
// Stands for no device, no file or no override, depending on the column. The lines here have the
// IDs 0 to 4 and the device that is gone is 9, so the value cannot be mistaken for one of them.
const DWORD kNone = 0xFFFFFFFF;

// Devices 1, 2 and 4 can make data calls; 2 has no panel.
const std::vector<TapiLine> kLines = {
    {L"Voice Line", L"voice", 7, 0}, {L"Sim Modem", L"data", 7, 0},
    {L"Plain Modem", L"data", 7, 1}, {L"Fax Voice", L"voice", 7, 0},
    {L"Desk Modem", L"data", 7, 0},
};

void CALLBACK IgnoreLineMessage(DWORD, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

// kNone removes the value instead of storing it, so that "nothing used yet" looks to the dialog
// like a fresh registry. The key is created if it is missing, for a test may be the first to need
// it.
void SetLastDevice(DWORD device)
{
    HKEY key;
    RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL);
    if (device == kNone)
        RegDeleteValueW(key, L"TAPI_LastDeviceID");
    else
        RegSetValueExW(key, L"TAPI_LastDeviceID", 0, REG_DWORD, (const BYTE*)&device,
                       sizeof device);
    RegCloseKey(key);
}

DWORD LastDevice()
{
    HKEY key;
    // A missing key leaves kNone, so SetLastDevice(kNone) reads back as kNone and the tables can
    // compare either case with the same line.
    DWORD device = kNone;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        ReadRegistryDword(key, L"TAPI_LastDeviceID", &device);
        RegCloseKey(key);
    }
    return device;
}

std::vector<std::string> Items(HWND dialog, int id)
{
    std::vector<std::string> items;
    HWND list = GetDlgItem(dialog, id);
    int count = (int)SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++) {
        WCHAR text[128] = L"";
        SendMessageW(list, CB_GETLBTEXT, i, (LPARAM)text);
        items.push_back(Utf8(text));
    }
    return items;
}

// lineGetDevConfig fills a VARSTRING: a header and, in the same buffer, the data, found
// dwStringOffset bytes from its start. dwTotalSize must be set before the call, since it tells how
// much room there is. A blob of another size gives an all-zero config.
TAPI_DEVICE_CONFIG CurrentConfig(DWORD device)
{
    std::vector<BYTE> buffer(1024);
    VARSTRING* v = (VARSTRING*)buffer.data();
    v->dwTotalSize = (DWORD)buffer.size();
    TAPI_DEVICE_CONFIG config = {};
    EXPECT_EQ(0, lineGetDevConfig(device, v, MODEM_DEVICE_CLASS));
    if (v->dwStringSize == sizeof config)
        memcpy(&config, buffer.data() + v->dwStringOffset, sizeof config);
    return config;
}

// The saved settings of a modem: its blob and the device it is for.
bool SavedConfig(LPCWSTR name, TAPI_DEVICE_CONFIG* config, DWORD* device)
{
    WCHAR path[256];
    wsprintfW(path, L"%s\\%s", kModemsKey, name);
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD got = 0;
    // True needs a blob of exactly the expected size and a device ID; a key holding only one of
    // the two counts as nothing saved. The key is closed on either outcome before the result is
    // returned.
    bool read = ReadRegistryBytes(key, L"DeviceSettings", REG_BINARY, config, sizeof *config,
                                  &got) &&
                got == sizeof *config && ReadRegistryDword(key, L"DeviceID", device);
    RegCloseKey(key);
    return read;
}

// The order matters: the lines are put in place before lineInitialize, which reports how many
// there are, and are removed only after lineShutdown. Both hooks also clear the defaults file, the
// saved modem settings and the last-used device, since the dialog starts from these and they
// outlast a test.
class DlgNewModemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTapiLines(kLines);
        DeleteDefaultsFile(SESSION_TYPE_MODEM);
        RegDeleteTreeW(HKEY_CURRENT_USER, kModemsKey);
        SetLastDevice(kNone);
        ASSERT_EQ(0, lineInitialize(&app, NULL, IgnoreLineMessage, L"Vexaro", &count));
    }

    void TearDown() override
    {
        lineShutdown(app);
        RemoveTapiLines();
        DeleteDefaultsFile(SESSION_TYPE_MODEM);
        RegDeleteTreeW(HKEY_CURRENT_USER, kModemsKey);
        SetLastDevice(kNone);
    }

    HLINEAPP app = 0;
    // Set by lineInitialize: 5 with kLines, voice lines included, so it bounds the device IDs and
    // is not the length of the modem list.
    DWORD count = 0;
};

// A NULL path writes the defaults file of the modem type, which is how the list test uses it.
// Apart from the device, the settings are those of GoldenModem.
void WriteModemFile(LPCWSTR path, DWORD device)
{
    MODEM_SESSION_SETTINGS s = GoldenModem();
    s.deviceId = device;
    EXPECT_EQ(SESSION_WRITE_OK, SaveSessionSettings(path, &s));
}

// Only the data modems are listed, in device order. A new session starts
// on the modem used last, one with a defaults file on its device, an
// edited one on the device of its file; a device no longer listed gives
// the first modem.
TEST_F(DlgNewModemTest, TheListHoldsTheDataModemsAndPicksTheDevice)
{
    // kNone in a column leaves that source out. A file being edited, or a defaults file, comes
    // before the device used last: with defaults on 2 and 4 used last, the dialog picks 2. A file
    // on device 9 finds no such line and gives the first modem, not the last-used 4.
    struct Case {
        const char* name;
        DWORD fileDevice, defaultsDevice, lastDevice;
        DWORD count;            // kNone: the layer's count
        LPCWSTR chosen;
        DWORD device;
    } cases[] = {
        {"new, nothing used yet", kNone, kNone, kNone, kNone, L"Sim Modem", 1},
        {"new, used last", kNone, kNone, 4, kNone, L"Desk Modem", 4},
        {"new, used last is voice", kNone, kNone, 3, kNone, L"Sim Modem", 1},
        {"new, defaults file", kNone, 2, 4, kNone, L"Plain Modem", 2},
        {"edited keeps its device", 2, kNone, 4, kNone, L"Plain Modem", 2},
        {"edited on a device gone", 9, kNone, 4, kNone, L"Sim Modem", 1},
        {"a count beyond any line", kNone, kNone, 4, 0xFFFFFFF0, L"Desk Modem", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchPath file;
        if (c.fileDevice != kNone)
            WriteModemFile(file.path(), c.fileDevice);
        DeleteDefaultsFile(SESSION_TYPE_MODEM);
        if (c.defaultsDevice != kNone)
            WriteModemFile(NULL, c.defaultsDevice);
        SetLastDevice(c.lastDevice);
        // The last case claims 0xFFFFFFF0 lines while five exist. The dialog must still come to an
        // end with the same three modems, and the pick by last-used device must work as before.
        CDlgNewModem dlg(app, c.count == kNone ? count : c.count,
                         c.fileDevice != kNone ? file.path() : NULL, FALSE, NULL);
        std::vector<std::string> items;
        std::string chosen;
        int focus = 0;
        CDlgScript script;
        script.Then(kModem, [&](HWND d) {
            items = Items(d, IDC_NS_MODEM);
            chosen = ChosenText(d, IDC_NS_MODEM);
            focus = GetDlgCtrlID(GetFocus());
            Command(d, IDCANCEL);
        });
        EXPECT_EQ(IDCANCEL, script.Run([&] { return dlg.DoModal(); }));
        EXPECT_EQ(0u, script.Left());
        EXPECT_EQ((std::vector<std::string>{"Sim Modem", "Plain Modem", "Desk Modem"}), items);
        EXPECT_EQ(Utf8(c.chosen), chosen);
        EXPECT_EQ(c.device, dlg.m_dwDeviceId);
        EXPECT_EQ(0, lstrcmpW(c.chosen, dlg.m_strModemName));
        EXPECT_EQ(IDC_NS_MODEM, focus);
        // Cancel remembers nothing.
        EXPECT_EQ(c.lastDevice, LastDevice());
    }
}

// Each case needs other lines than the fixture's, so the open session is shut down, the lines are
// replaced, and app and count are filled anew; TearDown then closes the last one. The script has
// no step for the dialog window, since DoModal must return IDCANCEL once the message is closed.
TEST_F(DlgNewModemTest, WithoutADataModemTheDialogSaysSoAndEnds)
{
    struct Case {
        const char* name;
        std::vector<TapiLine> lines;
    } cases[] = {
        {"voice lines only", {{L"Voice Line", L"voice", 7, 0}, {L"Fax", L"voice", 7, 0}}},
        {"no line", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lineShutdown(app);
        SetTapiLines(c.lines);
        ASSERT_EQ(0, lineInitialize(&app, NULL, IgnoreLineMessage, L"Vexaro", &count));
        CDlgNewModem dlg(app, count, NULL, TRUE, NULL);
        std::string message;
        CDlgScript script;
        script.Then(kBox, [&](HWND box) {
            message = BoxText(box);
            Command(box, IDOK);
        });
        EXPECT_EQ(IDCANCEL, script.Run([&] { return dlg.DoModal(); }));
        EXPECT_EQ(0u, script.Left());
        EXPECT_EQ("Cannot detect any usable modem or TAPI device!", message);
    }
}

// Connect with no number asks for one and stays; with one it gives the
// device, its name, the number, the flags and the key map, and remembers
// the device.
TEST_F(DlgNewModemTest, ConnectAsksForANumberAndRemembersTheDevice)
{
    CDlgNewModem dlg(app, count, NULL, TRUE, NULL);
    std::string message;
    int focus = 0;
    bool autoLoginShown = true;
    CDlgScript script;
    // Item 2 is Desk Modem, which is device 4. The number is still empty here, so this Connect
    // must bring up the message box and leave the dialog open.
    script.Then(kModem, [&](HWND d) {
        autoLoginShown = Shown(d, IDC_NS_AUTO_LOGIN);
        Choose(d, IDC_NS_MODEM, 2);
        Command(d, ID_NEWSESSION_CONNECT);
    });
    script.Then(kBox, [&](HWND box) {
        message = BoxText(box);
        Command(box, IDOK);
    });
    // Once the box is closed, the focus must be in the empty number field. The clicks toggle: one
    // click each leaves send-CR/LF on and auto-wrap off, so the dialog starts with the first off
    // and the second on.
    script.Then(kModem, [&](HWND d) {
        focus = GetDlgCtrlID(GetFocus());
        SetText(d, IDC_NS_PHONE, L"5551234");
        Click(d, IDC_NS_SEND_CRLF);
        Click(d, IDC_NS_AUTO_WRAP);
        Choose(d, IDC_NS_KEY_MAP, 1);
    });
    script.Then(kModem, [](HWND d) { Command(d, ID_NEWSESSION_CONNECT); });
    EXPECT_EQ(IDOK, script.Run([&] { return dlg.DoModal(); }));
    EXPECT_EQ(0u, script.Left());
    EXPECT_FALSE(autoLoginShown);
    EXPECT_EQ("Please enter a phone number.", message);
    EXPECT_EQ(IDC_NS_PHONE, focus);
    EXPECT_EQ(4u, dlg.m_dwDeviceId);
    EXPECT_EQ(0, lstrcmpW(L"Desk Modem", dlg.m_strModemName));
    EXPECT_EQ(0, lstrcmpW(L"5551234", dlg.m_strPhoneNumber));
    EXPECT_TRUE(dlg.m_bSendCrLf);
    EXPECT_FALSE(dlg.m_bAutoWrap);
    EXPECT_EQ(KEYMAP_XTERM, dlg.m_nKeyMap);
    EXPECT_EQ(4u, LastDevice());
}

// Save in address-book mode: the file byte for byte, the device used
// last; an empty number is asked for and nothing is written.
TEST_F(DlgNewModemTest, SaveWritesTheSessionFile)
{
    // The new case picks item 1, Plain Modem, which is device 2, and the last-used device moves to
    // 2. The commas in the number must reach the file as typed. The edited case takes device 4
    // from its file and saves the same bytes.
    struct Case {
        const char* name;
        const char* golden;
        std::vector<CDlgScript::Action> steps;
        std::string expected;
        DWORD lastDevice;
    } cases[] = {
        {"new", NULL,
         {[](HWND d) {
             Choose(d, IDC_NS_MODEM, 1);
             SetText(d, IDC_NS_PHONE, L"0,,5550100");
             Click(d, IDC_NS_LOCAL_ECHO);
             Click(d, IDC_NS_VIRTUAL_SCREEN);
             Choose(d, IDC_NS_KEY_MAP, 2);
         }},
         JoinCrLfLines({"2", "0,,5550100", "2", "3", "0", "0", "1", "1", "1", "0", "0", "", "",
                        "", ""}),
         2},
        {"edited unchanged", "modem.Vexaro", {}, ReadGolden("modem.Vexaro"), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchPath file;
        if (c.golden)
            file.Write(ReadGolden(c.golden));
        else
            DeleteFileW(file.path());
        // Neither case ends on 1, so the value checked at the end must have been written during
        // the run.
        SetLastDevice(1);
        CDlgNewModem dlg(app, count, c.golden ? file.path() : NULL, FALSE, NULL);
        if (!c.golden)
            dlg.m_strNewSessionFile = file.path();
        std::string message;
        CDlgScript script;
        // A new session starts without a number, so the first Save is refused with the message,
        // and the same dialog goes on to the real steps. The golden file brings its number along,
        // so no box is expected there.
        if (!c.golden) {
            script.Then(kModem, [](HWND d) { Command(d, ID_NEWSESSION_SAVE); });
            script.Then(kBox, [&](HWND box) {
                message = BoxText(box);
                Command(box, IDOK);
            });
        }
        for (const auto& step : c.steps)
            script.Then(kModem, step);
        script.Then(kModem, [](HWND d) { Command(d, ID_NEWSESSION_SAVE); });
        EXPECT_EQ(IDOK, script.Run([&] { return dlg.DoModal(); }));
        EXPECT_EQ(0u, script.Left());
        if (!c.golden) {
            EXPECT_EQ("Please enter a phone number.", message);
        }
        EXPECT_EQ(c.expected, file.Read());
        EXPECT_EQ(c.lastDevice, LastDevice());
    }
}

// Tab walks the controls in the order of the dialog's table; the greyed
// automatic-login button is passed over.
TEST_F(DlgNewModemTest, TabFollowsTheControlTable)
{
    // Twelve entries for eleven controls: the walk starts on the modem list, where the focus is at
    // first, and has to come back to it.
    const std::vector<int> want = {
        IDC_NS_MODEM,     IDC_NS_PHONE,          IDC_NS_MODEM_CONFIG,    IDC_NS_KEY_MAP,
        IDC_NS_SEND_CRLF, IDC_NS_ADD_LF,         IDC_NS_AUTO_WRAP,       IDC_NS_LOCAL_ECHO,
        IDC_NS_VIRTUAL_SCREEN, IDC_NS_SAVE_SESSION_DATA, IDC_NS_AUTO_LOGIN, IDC_NS_MODEM};
    CDlgNewModem dlg(app, count, NULL, FALSE, NULL);
    std::vector<int> order;
    CDlgScript script;
    script.Then(kModem, [&](HWND d) {
        HWND at = GetFocus();
        order.push_back(GetDlgCtrlID(at));
        for (size_t i = 1; i < want.size(); i++) {
            // GetNextDlgTabItem skips hidden and disabled controls just as the Tab key does, so no
            // key press has to be simulated and the focus itself stays put.
            at = GetNextDlgTabItem(d, at, FALSE);
            order.push_back(GetDlgCtrlID(at));
        }
        Command(d, IDCANCEL);
    });
    script.Run([&] { return dlg.DoModal(); });
    EXPECT_EQ(want, order);
}

// Save As Defaults keeps the number, the modem and the flags for the next
// dialog; Reset Defaults deletes them and shows the first modem again.
TEST_F(DlgNewModemTest, SaveAsDefaultsAndResetDefaults)
{
    std::string saved;
    {
        // The inner block ends the first dialog before the second is built, so the number, the
        // modem and the flag can only travel through the defaults file. The dialog is left by
        // Cancel, which must not undo the saved defaults.
        CDlgNewModem dlg(app, count, NULL, TRUE, NULL);
        CDlgScript script;
        script.Then(kModem, [](HWND d) {
            Choose(d, IDC_NS_MODEM, 2);
            SetText(d, IDC_NS_PHONE, L"5559999");
            Click(d, IDC_NS_LOCAL_ECHO);
            Command(d, ID_NEWSESSION_SAVE_DEFAULTS);
        });
        script.Then(kBox, [&](HWND box) {
            saved = BoxText(box);
            Command(box, IDOK);
        });
        script.Then(kModem, [](HWND d) { Command(d, IDCANCEL); });
        EXPECT_EQ(IDCANCEL, script.Run([&] { return dlg.DoModal(); }));
        EXPECT_EQ(0u, script.Left());
    }
    EXPECT_EQ("Current settings will be used as defaults.", saved);
    // The modem used last does not override the defaults file.
    SetLastDevice(1);
    CDlgNewModem dlg(app, count, NULL, TRUE, NULL);
    std::string before[3], after[3];
    auto show = [](HWND d, std::string* into) {
        into[0] = ChosenText(d, IDC_NS_MODEM);
        into[1] = ItemText(d, IDC_NS_PHONE);
        into[2] = Checked(d, IDC_NS_LOCAL_ECHO) ? "echo" : "no echo";
    };
    CDlgScript script;
    script.Then(kModem, [&](HWND d) {
        show(d, before);
        Command(d, ID_NEWSESSION_RESET_DEFAULTS);
    });
    script.Then(kModem, [&](HWND d) {
        show(d, after);
        Command(d, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, script.Run([&] { return dlg.DoModal(); }));
    EXPECT_EQ(0u, script.Left());
    EXPECT_EQ("Desk Modem", before[0]);
    EXPECT_EQ("5559999", before[1]);
    EXPECT_EQ("echo", before[2]);
    EXPECT_EQ("Sim Modem", after[0]);
    EXPECT_EQ("", after[1]);
    EXPECT_EQ("no echo", after[2]);
    EXPECT_EQ(1u, dlg.m_dwDeviceId);
    WCHAR path[MAX_PATH];
    ASSERT_TRUE(GetDefaultsFilePath(SESSION_TYPE_MODEM, path));
    // Showing the built-in values is not enough: the file must be gone too, or the next dialog
    // would load the old defaults again.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path));
}

// A new address-book file is named after its line: "COM<port>@<rate>"
// for the serial dialog, the phone number (with "user@" when a user ID is
// set) for the modem dialog.
TEST_F(DlgNewModemTest, SaveNamesANewFileAfterItsLine)
{
    // The process ID keeps test programs that run at the same time out of each other's folder.
    // Only the outer folder is created here; the level appended next, and the folder for each
    // session type below it, are left to Save.
    WCHAR root[MAX_PATH];
    wsprintfW(root, L"C:\\vexaro-line-book-%u", GetCurrentProcessId());
    CreateDirectoryW(root, NULL);
    lstrcatW(root, L"\\Vexaro");
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, NULL, 0,
                                             KEY_SET_VALUE, NULL, &key, NULL));
    RegSetValueExW(key, L"AddrBookRootDir", 0, REG_SZ, (const BYTE*)root,
                   (lstrlenW(root) + 1) * sizeof(WCHAR));
    COM_PORT_SETTINGS port = {};
    struct Case {
        const char* name;
        // A function and not a ready dialog, so that each dialog is built in its own turn, after
        // the cases before it have saved their files.
        std::function<CDlgNewSession*()> make;
        LPCWSTR caption;
        CDlgScript::Action step;
        LPCWSTR file;
    } cases[] = {
        {"serial", [&] { return new CDlgNewDirectCOM(&port, NULL, FALSE, NULL); }, kSerial,
         [](HWND d) {
             SendDlgItemMessageW(d, IDC_NS_COM_SPIN, UDM_SETPOS32, 0, 5);
             Choose(d, IDC_NS_BAUD_RATE, 11);
         },
         L"Direct COM Port\\COM5@128000.Vexaro"},
        {"modem", [&] { return new CDlgNewModem(app, count, NULL, FALSE, NULL); }, kModem,
         [](HWND d) { SetText(d, IDC_NS_PHONE, L"5550100"); }, L"Modem (TAPI)\\5550100.Vexaro"},
        {"modem again", [&] { return new CDlgNewModem(app, count, NULL, FALSE, NULL); }, kModem,
         [](HWND d) { SetText(d, IDC_NS_PHONE, L"5550100"); },
         L"Modem (TAPI)\\5550100 (2).Vexaro"},
        {"modem with a user ID",
         [&] {
             // The user ID goes before the number, so dialer@5550100 is a new name and gets no
             // number in brackets. The buffer has seven bytes for six letters and the null.
             CDlgNewModem* dlg = new CDlgNewModem(app, count, NULL, FALSE, NULL);
             dlg->m_pszUserId = new char[7];
             strcpy(dlg->m_pszUserId, "dialer");
             dlg->m_bAutoLogin = TRUE;
             return dlg;
         },
         kModem, [](HWND d) { SetText(d, IDC_NS_PHONE, L"5550100"); },
         L"Modem (TAPI)\\dialer@5550100.Vexaro"},
    };
    // The files stay until the loop is over, because "modem again" depends on the name 5550100
    // being taken: only then must it become "5550100 (2)".
    std::vector<CString> made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CDlgNewSession> dlg(c.make());
        CDlgScript script;
        script.Then(c.caption, c.step);
        script.Then(c.caption, [](HWND d) { Command(d, ID_NEWSESSION_SAVE); });
        EXPECT_EQ(IDOK, script.Run([&] { return dlg->DoModal(); }));
        CString expected = CString(root) + L"\\" + c.file;
        EXPECT_EQ(0, lstrcmpW(expected, dlg->m_strSessionFile)) << Utf8(dlg->m_strSessionFile);
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(expected));
        made.push_back(expected);
    }
    for (const CString& path : made)
        DeleteFileW(path);
    RegDeleteValueW(key, L"AddrBookRootDir");
    RegCloseKey(key);
}

// Config asks first; Yes opens the device's panel on the modem's saved
// settings when they are its own (others are deleted) or on the device's,
// and keeps what the panel gave under the modem's name.
TEST_F(DlgNewModemTest, ConfigKeepsEachModemsSettings)
{
    // In the third case the saved settings belong to device 4 itself, so the panel opens with
    // 38400, and the typed 57600 is kept. In the fourth they lie under the name of Sim Modem but
    // for device 2, so 38400 must not show: the panel opens with the device's own rate.
    struct Case {
        const char* name;
        int item;                   // in the modem list
        int saved;                  // 0 none, 1 for this device, 2 for another
        UINT answer;                // to the question
        LPCWSTR typedBaud;          // into the panel; NULL: no panel
        const char* message;        // "": none
        DWORD shownBaud;            // the panel opened with; 0: the device's own
        DWORD keptBaud;             // in the registry after; 0: nothing kept
    } cases[] = {
        {"No to the question", 0, 0, IDNO, NULL, "", 0, 0},
        {"the device's settings edited", 0, 0, IDYES, L"19200", "", 0, 19200},
        {"its own saved settings", 2, 1, IDYES, L"57600", "", 38400, 57600},
        {"settings saved for another device", 0, 2, IDYES, L"2400", "", 0, 2400},
        {"a modem without options", 1, 0, IDYES, NULL, "No configurable options found!", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases use the same modem, so settings kept by one would pass for saved ones in
        // the next.
        RegDeleteTreeW(HKEY_CURRENT_USER, kModemsKey);
        const DWORD devices[] = {1, 2, 4};
        const LPCWSTR names[] = {L"Sim Modem", L"Plain Modem", L"Desk Modem"};
        DWORD device = devices[c.item];
        if (c.saved) {
            TAPI_DEVICE_CONFIG saved = CurrentConfig(device);
            saved.dwBaudRate = 38400;
            // Adding 1 gives a foreign owner: for item 0 the device is 1, and the settings are
            // stored for 2.
            DWORD owner = c.saved == 1 ? device : device + 1;
            ASSERT_TRUE(SaveDeviceConfig(names[c.item], owner, (const BYTE*)&saved, sizeof saved));
        }
        // Read before the dialog runs, because a Yes changes the device itself. It is no constant
        // either: the second case leaves device 1 at 19200, which is what the fourth must then
        // find in the panel.
        DWORD deviceBaud = CurrentConfig(device).dwBaudRate;
        CDlgNewModem dlg(app, count, NULL, TRUE, NULL);
        std::string question, message, shown;
        CDlgScript script;
        script.Then(kModem, [&](HWND d) {
            Choose(d, IDC_NS_MODEM, c.item);
            Click(d, IDC_NS_MODEM_CONFIG);
        });
        script.Then(kBox, [&](HWND box) {
            question = BoxText(box);
            Command(box, c.answer);
        });
        if (c.typedBaud) {
            script.Then(kPanel, [&](HWND panel) {
                shown = ItemText(panel, 100);
                SetDlgItemTextW(panel, 100, c.typedBaud);
                Command(panel, IDOK);
            });
        }
        if (*c.message) {
            script.Then(kBox, [&](HWND box) {
                message = BoxText(box);
                Command(box, IDOK);
            });
        }
        // The dialog is left by Cancel, and what the panel gave must be kept all the same: the
        // settings are saved by Config and do not wait for Connect.
        script.Then(kModem, [](HWND d) { Command(d, IDCANCEL); });
        EXPECT_EQ(IDCANCEL, script.Run([&] { return dlg.DoModal(); }));
        EXPECT_EQ(0u, script.Left());
        // Zero is a position here, so the question must begin with this sentence; what follows it
        // is not checked.
        EXPECT_EQ(0u, question.find("The following screen can be used to change default modem "
                                    "settings."))
            << question;
        EXPECT_EQ(c.message, message);
        if (c.typedBaud) {
            EXPECT_EQ(std::to_string(c.shownBaud ? c.shownBaud : deviceBaud), shown);
        }
        TAPI_DEVICE_CONFIG kept = {};
        DWORD keptFor = kNone;
        bool saved = SavedConfig(names[c.item], &kept, &keptFor);
        // Answering No, or picking a modem without options, must leave nothing saved: with
        // keptBaud at 0, finding a complete entry fails the case.
        EXPECT_EQ(c.keptBaud != 0, saved);
        if (c.keptBaud) {
            EXPECT_EQ(c.keptBaud, kept.dwBaudRate);
            EXPECT_EQ(device, keptFor);
            // The line dials with them from now on.
            EXPECT_EQ(c.keptBaud, CurrentConfig(device).dwBaudRate);
        }
    }
}

} // namespace
