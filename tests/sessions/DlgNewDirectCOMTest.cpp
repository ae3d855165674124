// The New serial dialog on a real screen: the typed baud rate, the flow
// list and its hardware flow-control dialog, Reset Defaults, and the file
// Save writes. The dialog writes its creator's record as the user works.
#include "platform/win32.h"
#include <cstring>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "DlgScript.h"
#include "SessionTestSupport.h"
#include "resources/resource.h"
#include "sessions/DlgNewDirectCOM.h"

namespace {

const WCHAR kSerial[] = L"New Session :: Serial";
const WCHAR kFlow[] = L"Hardware Flow Control";

// Both hooks delete the serial defaults file. A dialog opened without a session file would
// otherwise start from whatever an earlier test or run had saved as defaults.
class DlgNewDirectCOMTest : public ::testing::Test {
protected:
    void SetUp() override { DeleteDefaultsFile(SESSION_TYPE_COM); }
    void TearDown() override { DeleteDefaultsFile(SESSION_TYPE_COM); }
};

// Text typed into the baud rate's edit, as the list tells its owner.
void TypeBaudRate(HWND dialog, LPCWSTR text)
{
    HWND list = GetDlgItem(dialog, IDC_NS_BAUD_RATE);
    SetWindowTextW(list, text);
    // Setting the text from code does not count as a user's edit, so the notification is made by
    // hand, with the list's handle in lParam as Windows does. It is posted, so the dialog handles
    // it after the script step has returned, and the outcome can only be read in a later step.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_NS_BAUD_RATE, CBN_EDITCHANGE), (LPARAM)list);
}

TEST(SerialValues, TypedBaudRatesAndFlowItems)
{
    // Only plain digits without a leading zero are taken, and the value must lie between 1 and
    // 4294967295, the largest DWORD. One more overflows and is refused, and so are an empty text,
    // a sign, a blank and a trailing letter.
    struct {
        LPCWSTR text;
        BOOL valid;
        DWORD rate;
    } rates[] = {
        {L"19200", TRUE, 19200}, {L"1", TRUE, 1},          {L"4294967295", TRUE, 4294967295u},
        {L"0960", FALSE, 0},     {L"", FALSE, 0},          {L"0", FALSE, 0},
        {L"4294967296", FALSE, 0}, {L"+9600", FALSE, 0},   {L"96a", FALSE, 0},
        {L" 9600", FALSE, 0},
    };
    for (const auto& r : rates) {
        DWORD rate = 0;
        EXPECT_EQ(r.valid, ParseBaudRate(r.text, &rate)) << Utf8(r.text);
        if (r.valid)
            EXPECT_EQ(r.rate, rate) << Utf8(r.text);
    }
    const BYTE flows[] = {0, 1, 2, 143};
    for (int item = 0; item < 4; item++)
        EXPECT_EQ(flows[item], FlowByteOfItem(item)) << item;
    // -1 is what a combo box reports when nothing is selected (CB_ERR); it gives the same byte as
    // item 0.
    EXPECT_EQ(0, FlowByteOfItem(-1));
}

// What the dialog shows and stores after a typed rate.
TEST_F(DlgNewDirectCOMTest, ATypedRateIsTakenOrGoesBackTo9600)
{
    // A refused text falls back to 9600 and not to the rate chosen before it: with 300 chosen
    // first, "0960" must end as 9600 in both the edit and the record.
    struct {
        LPCWSTR typed;
        const char* shown;
        DWORD rate;
    } cases[] = {
        {L"19200", "19200", 19200},
        {L"0960", "9600", 9600},
        {L"", "9600", 9600},
        {L"0", "9600", 9600},
        {L"99999999999", "9600", 9600},
        {L"250000", "250000", 250000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.typed));
        COM_PORT_SETTINGS port = {};
        CDlgNewDirectCOM dlg(&port, NULL, TRUE, NULL);
        std::string shown;
        CDlgScript script;
        script.Then(kSerial, [&](HWND d) {
            Choose(d, IDC_NS_BAUD_RATE, 0);   // 300 first, so a reset shows
            TypeBaudRate(d, c.typed);
        });
        // This step runs after the posted notification, so it reads the text the dialog has
        // settled on, before Cancel closes the window.
        script.Then(kSerial, [&](HWND d) {
            shown = ItemText(d, IDC_NS_BAUD_RATE);
            Command(d, IDCANCEL);
        });
        EXPECT_EQ(IDCANCEL, script.Run([&] { return dlg.DoModal(); }));
        EXPECT_EQ(c.shown, shown);
        // The creator's record follows the dialog, also on Cancel.
        EXPECT_EQ(c.rate, port.baudRate);
    }
}

// "Hardware (Custom)" gives 143; Config with only CTS left gives 7;
// "None" gives 0 and greys Config.
TEST_F(DlgNewDirectCOMTest, TheFlowListAndItsConfigSetTheFlowByte)
{
    COM_PORT_SETTINGS port = {};
    CDlgNewDirectCOM dlg(&port, NULL, TRUE, NULL);
    // Each flag and byte starts with a value other than the expected one, so a step that never ran
    // cannot pass: configNone starts true and must end false, custom starts at 0 and must end at
    // 143.
    bool configBefore = true, configCustom = false, configNone = true;
    BYTE custom = 0, configured = 0;
    bool boxes[6] = {};
    CDlgScript script;
    script.Then(kSerial, [&](HWND d) {
        configBefore = Enabled(d, IDC_NS_FLOW_CONFIG);
        Choose(d, IDC_NS_FLOW, 3);
    });
    script.Then(kSerial, [&](HWND d) {
        configCustom = Enabled(d, IDC_NS_FLOW_CONFIG);
        custom = port.flowControl;
        Click(d, IDC_NS_FLOW_CONFIG);
    });
    script.Then(kFlow, [&](HWND f) {
        // The ids stand in the order of want[] below: the custom setting must open with DTR, RTS,
        // RTS handshake and CTS checked.
        const int ids[] = {IDC_HW_DTR, IDC_HW_DTR_HANDSHAKE, IDC_HW_DSR,
                           IDC_HW_RTS, IDC_HW_RTS_HANDSHAKE, IDC_HW_CTS};
        for (int i = 0; i < 6; i++)
            boxes[i] = Checked(f, ids[i]);
        Click(f, IDC_HW_DTR);
        Click(f, IDC_HW_RTS);
    });
    script.Then(kFlow, [](HWND f) { Command(f, IDOK); });
    // The serial window exists all the while the flow dialog is open, so finding it proves
    // nothing. The condition holds this step back until the byte is no longer 143, so that
    // configured gets the new value 7 and not the old one.
    script.Then(kSerial, [&](HWND d) {
        configured = port.flowControl;
        Choose(d, IDC_NS_FLOW, 0);
    }, [&](HWND) { return port.flowControl != 143; });
    script.Then(kSerial, [&](HWND d) {
        configNone = Enabled(d, IDC_NS_FLOW_CONFIG);
        Command(d, ID_NEWSESSION_CONNECT);
    });
    EXPECT_EQ(IDOK, script.Run([&] { return dlg.DoModal(); }));
    EXPECT_EQ(0u, script.Left());
    EXPECT_FALSE(configBefore);
    EXPECT_TRUE(configCustom);
    EXPECT_EQ(143, custom);
    const bool want[6] = {true, false, false, true, true, true};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(want[i], boxes[i]) << i;
    EXPECT_EQ(7, configured);
    EXPECT_FALSE(configNone);
    EXPECT_EQ(0, port.flowControl);
}

// Reset Defaults shows and connects with the built-in line settings.
TEST_F(DlgNewDirectCOMTest, ResetDefaultsShowsTheBuiltInLine)
{
    COM_PORT_SETTINGS port = {};
    CDlgNewDirectCOM dlg(&port, NULL, TRUE, NULL);
    std::string shown[6];
    bool config = true;
    CDlgScript script;
    script.Then(kSerial, [](HWND d) {
        SendDlgItemMessageW(d, IDC_NS_COM_SPIN, UDM_SETPOS32, 0, 7);
        Choose(d, IDC_NS_BAUD_RATE, 7);
        Choose(d, IDC_NS_DATA_BITS, 2);
        Choose(d, IDC_NS_PARITY, 2);
        Choose(d, IDC_NS_STOP_BITS, 2);
        Choose(d, IDC_NS_FLOW, 3);
    });
    // Flow is the last list the first step changes, so its byte 143 in the record shows that the
    // choices before it have been made as well. Only then is Reset Defaults pressed.
    script.Then(kSerial, [](HWND d) { Command(d, ID_NEWSESSION_RESET_DEFAULTS); },
                [&](HWND) { return port.flowControl == 143; });
    script.Then(kSerial, [&](HWND d) {
        shown[0] = ItemText(d, IDC_NS_PORT);
        const int lists[] = {IDC_NS_BAUD_RATE, IDC_NS_DATA_BITS, IDC_NS_PARITY, IDC_NS_STOP_BITS,
                             IDC_NS_FLOW};
        for (int i = 0; i < 5; i++)
            shown[i + 1] = ChosenText(d, lists[i]);
        config = Enabled(d, IDC_NS_FLOW_CONFIG);
        Command(d, ID_NEWSESSION_CONNECT);
    });
    EXPECT_EQ(IDOK, script.Run([&] { return dlg.DoModal(); }));
    const char* want[6] = {"1", "9600", "8", "None", "1", "None"};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(want[i], shown[i]) << i;
    EXPECT_FALSE(config);
    // The record started out zeroed, so port 1, the rate 9600 and the 8 data bits can only have
    // come from the dialog. memcmp covers the whole record at once.
    const COM_PORT_SETTINGS builtIn = {1, 9600, 8, 0, 0, 0};
    EXPECT_EQ(0, memcmp(&builtIn, &port, sizeof port));
}

TEST_F(DlgNewDirectCOMTest, SaveWritesTheSessionFile)
{
    struct Case {
        const char* name;
        const char* golden;
        std::vector<CDlgScript::Action> steps;
        std::string expected;
    } cases[] = {
        {"new", NULL,
         {[](HWND d) {
             SendDlgItemMessageW(d, IDC_NS_COM_SPIN, UDM_SETPOS32, 0, 5);
             Choose(d, IDC_NS_BAUD_RATE, 11);
             Choose(d, IDC_NS_PARITY, 1);
             Choose(d, IDC_NS_STOP_BITS, 2);
             Choose(d, IDC_NS_FLOW, 2);
             Click(d, IDC_NS_ADD_LF);
         }},
         JoinCrLfLines({"1", "5", "128000", "8", "1", "2", "2", "1", "0", "1", "1", "0", "0",
                        "0", "0", "", "", "", ""})},
        {"edited unchanged", "com.Vexaro", {}, ReadGolden("com.Vexaro")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchPath file;
        if (c.golden)
            file.Write(ReadGolden(c.golden));
        else
            DeleteFileW(file.path());
        COM_PORT_SETTINGS port = {};
        CDlgNewDirectCOM dlg(&port, c.golden ? file.path() : NULL, FALSE, NULL);
        // A new session has no path to load. Its target is set on the dialog before it runs, so
        // Save writes there instead of making up a name in the address book.
        if (!c.golden)
            dlg.m_strNewSessionFile = file.path();
        CDlgScript script;
        for (const auto& step : c.steps)
            script.Then(kSerial, step);
        script.Then(kSerial, [](HWND d) { Command(d, ID_NEWSESSION_SAVE); });
        EXPECT_EQ(IDOK, script.Run([&] { return dlg.DoModal(); }));
        EXPECT_EQ(c.expected, file.Read());
    }
}

} // namespace
