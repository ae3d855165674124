// The Ping / Trace Route dialog on a real screen: what it opens with, the
// host history beside the program (read and written as UTF-16LE), the
// reply time-out in the registry and what Start! returns.
#include "platform/win32.h"
#include <commctrl.h>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "DlgTestSupport.h"
#include "app/FileRoutines.h"
#include "app/Settings.h"
#include "resources/resource.h"
#include "tools/DlgPing.h"

namespace {

// Replaces whatever history is there with exactly these bytes, so a case can also hold broken
// UTF-16. GetAppFolder hands back the spot in path behind the folder, where the file name is
// copied; path is then the whole name.
void WriteBytes(const std::string& bytes)
{
    WCHAR path[MAX_PATH];
    lstrcpyW(GetAppFolder(path), PING_HISTORY_FILE);
    HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    DWORD done = 0;
    WriteFile(f, bytes.data(), (DWORD)bytes.size(), &done, NULL);
    CloseHandle(f);
}

// Without a file: an empty text.
std::string ReadBytes()
{
    WCHAR path[MAX_PATH];
    lstrcpyW(GetAppFolder(path), PING_HISTORY_FILE);
    HANDLE f = CreateFileW(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    // A successful read of 0 bytes is the end of the file. The handle is tested first, so a
    // missing file leaves bytes empty.
    while (f != INVALID_HANDLE_VALUE && ReadFile(f, buffer, sizeof buffer, &got, NULL) && got)
        bytes.append(buffer, got);
    if (f != INVALID_HANDLE_VALUE)
        CloseHandle(f);
    return bytes;
}

void RemoveHistory()
{
    WCHAR path[MAX_PATH];
    lstrcpyW(GetAppFolder(path), PING_HISTORY_FILE);
    DeleteFileW(path);
}

// ASCII entries as the file holds them: UTF-16LE, each ended by L'\n'.
std::string Utf16Entries(const std::vector<std::string>& entries)
{
    // Each character is followed by a zero byte, which is right for ASCII only: "a" becomes 61 00
    // 0A 00.
    std::string bytes;
    for (const std::string& e : entries) {
        for (char c : e + "\n") {
            bytes += c;
            bytes += '\0';
        }
    }
    return bytes;
}

// NULL removes the value, so the dialog opens with its own default. RegCreateKeyExW opens the key
// or makes it when there is none.
void SetTimeout(const DWORD* value)
{
    HKEY key;
    RegCreateKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, NULL, 0, KEY_ALL_ACCESS, NULL,
                    &key, NULL);
    if (value)
        RegSetValueExW(key, L"ToolsPacketReplyTimeout", 0, REG_DWORD, (const BYTE*)value,
                       sizeof *value);
    else
        RegDeleteValueW(key, L"ToolsPacketReplyTimeout");
    RegCloseKey(key);
}

DWORD StoredTimeout()
{
    DWORD value = 0, size = sizeof value;
    RegGetValueW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, L"ToolsPacketReplyTimeout",
                 RRF_RT_REG_DWORD, NULL, &value, &size);
    return value;
}

std::vector<std::string> ComboItems(HWND combo)
{
    std::vector<std::string> items;
    int n = (int)SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
        WCHAR text[512] = L"";
        SendMessageW(combo, CB_GETLBTEXT, i, (LPARAM)text);
        items.push_back(Utf8(text));
    }
    return items;
}

void SetHostText(HWND dialog, LPCWSTR text)
{
    SetWindowTextW(GetDlgItem(dialog, IDC_PING_HOST), text);
}

class DlgPingTest : public ::testing::Test {
protected:
    // History file and registry value outlast a test, so both are cleared on either side of it.
    void SetUp() override
    {
        RemoveHistory();
        SetTimeout(NULL);
    }
    void TearDown() override
    {
        RemoveHistory();
        SetTimeout(NULL);
    }
    INT_PTR Run(CDlgPing& dlg, std::function<void(HWND)> drive)
    {
        return CDialogDriver::Run([&] { return dlg.DoModal(); }, drive);
    }
};

TEST_F(DlgPingTest, OpensWithPingThe32ByteSizeAudioAndTheStoredTimeOut)
{
    struct Case {
        const char* name;
        bool stored;
        DWORD value;
        std::string shown;
    } cases[] = {
        { "missing", false, 0, "900" },
        { "two minutes", true, 120000, "120000" },
        { "a day", true, 86400000, "86400000" },
    };
    for (const Case& c : cases) {
        SetTimeout(c.stored ? &c.value : NULL);
        CDlgPing dlg(NULL);
        std::string caption, timeout;
        std::vector<std::string> sizes, hosts;
        // The starting values differ from what is expected, so a control that does not answer
        // fails the checks made after the dialog has closed.
        int size = -1, lower = -1, upper = -1;
        BOOL ping = FALSE, trace = TRUE, audio = FALSE;
        LONG hostStyle = 0, sizeStyle = 0;
        INT_PTR result = Run(dlg, [&](HWND box) {
            caption = WindowTextOf(box);
            timeout = WindowTextOf(GetDlgItem(box, IDC_PING_TIMEOUT));
            SendDlgItemMessageW(box, IDC_PING_TIMEOUT_SPIN, UDM_GETRANGE32, (WPARAM)&lower,
                                (LPARAM)&upper);
            sizes = ComboItems(GetDlgItem(box, IDC_PING_PACKET_SIZE));
            size = (int)SendDlgItemMessageW(box, IDC_PING_PACKET_SIZE, CB_GETCURSEL, 0, 0);
            hosts = ComboItems(GetDlgItem(box, IDC_PING_HOST));
            ping = IsDlgButtonChecked(box, IDC_PING_MODE);
            trace = IsDlgButtonChecked(box, IDC_TRACE_ROUTE_MODE);
            audio = IsDlgButtonChecked(box, IDC_PING_AUDIO);
            hostStyle = GetWindowLongW(GetDlgItem(box, IDC_PING_HOST), GWL_STYLE);
            sizeStyle = GetWindowLongW(GetDlgItem(box, IDC_PING_PACKET_SIZE), GWL_STYLE);
            EXPECT_TRUE(TapBarButton(box, ID_DIALOG_CANCEL));
        });
        EXPECT_EQ(IDCANCEL, result) << c.name;
        EXPECT_EQ("Ping / Trace Route", caption);
        EXPECT_EQ(c.shown, timeout) << c.name;
        EXPECT_EQ(0, lower);
        // A day is 24 * 60 * 60 * 1000 = 86400000 milliseconds, so the largest stored case lies
        // just within the range.
        EXPECT_EQ(86400000, upper);
        EXPECT_EQ((std::vector<std::string>{ "32", "64", "128", "256", "512", "1024" }), sizes);
        EXPECT_EQ(0, size);
        EXPECT_TRUE(hosts.empty());
        EXPECT_TRUE(ping && !trace && audio);
        // The two lowest style bits hold the kind of combo box as one number: CBS_DROPDOWN is 2
        // and CBS_DROPDOWNLIST 3. Testing a single bit could take one for the other. Without
        // CBS_SORT the hosts keep the order in which they were added.
        EXPECT_EQ(CBS_DROPDOWN, hostStyle & 3);
        EXPECT_EQ(0, hostStyle & CBS_SORT);
        EXPECT_EQ(CBS_DROPDOWNLIST, sizeStyle & 3);
        EXPECT_EQ("", ReadBytes()) << "Cancel writes no history";
    }
}

TEST_F(DlgPingTest, HistoryFilesAreReadIntoTheHostList)
{
    // The texts with zero bytes inside are given with their length, as a plain literal would end
    // at the first zero. In the odd case the 3 bytes b, 0, c make one whole character and half of
    // another, and the half is dropped.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> hosts;
    } cases[] = {
        { "entries", Utf16Entries({ "10.0.0.1", "router.example" }),
          { "10.0.0.1", "router.example" } },
        { "last entry without its line end", Utf16Entries({ "a" }) + std::string("b\0", 2),
          { "a", "b" } },
        { "empty entries", Utf16Entries({ "", "a", "", "b" }), { "a", "b" } },
        { "CR LF", std::string("a\0\r\0\n\0b\0\r\0\n\0", 12), { "a", "b" } },
        { "odd last byte", Utf16Entries({ "a" }) + std::string("b\0c", 3), { "a", "b" } },
        { "not ASCII", std::string("\xe9\0\x1b\x04\n\0", 6), { "\xc3\xa9\xd0\x9b" } },
    };
    for (const Case& c : cases) {
        WriteBytes(c.bytes);
        CDlgPing dlg(NULL);
        std::vector<std::string> hosts;
        std::string shown;
        Run(dlg, [&](HWND box) {
            hosts = ComboItems(GetDlgItem(box, IDC_PING_HOST));
            shown = WindowTextOf(GetDlgItem(box, IDC_PING_HOST));
            PostMessageW(box, WM_COMMAND, ID_DIALOG_CANCEL, 0);
        });
        EXPECT_EQ(c.hosts, hosts) << c.name;
        // Needs at least one host in each case. The first entry is also the text in the edit
        // field.
        EXPECT_EQ(c.hosts[0], shown) << c.name;
        // Cancel does not tidy the file: empty entries and an odd last byte are still there
        // afterwards.
        EXPECT_EQ(c.bytes, ReadBytes()) << c.name;
    }
}

TEST_F(DlgPingTest, StartPutsTheHostOnTopOfAtMostTwentyEntries)
{
    std::vector<std::string> twenty;
    for (int i = 1; i <= 20; i++)
        twenty.push_back("host" + std::to_string(i));
    // host20 falls off the end when new.example comes in front, so the list stays at twenty.
    std::vector<std::string> fresh = twenty;
    fresh.insert(fresh.begin(), "new.example");
    fresh.pop_back();
    std::vector<std::string> moved = twenty;
    // Index 6 is host7. HOST7 is taken as the same host: the old entry goes, the new spelling
    // stands on top and nothing falls off the end.
    moved.erase(moved.begin() + 6);
    moved.insert(moved.begin(), "HOST7");
    struct Case {
        const char* name;
        std::vector<std::string> before;
        LPCWSTR typed;
        std::string host;
        std::vector<std::string> after;
    } cases[] = {
        { "first entry", {}, L"  LocalHost \t", "LocalHost", { "LocalHost" } },
        { "again in other capitals", { "LocalHost" }, L"localhost", "localhost",
          { "localhost" } },
        { "a 21st entry", twenty, L"new.example", "new.example", fresh },
        { "one from the middle", twenty, L"HOST7", "HOST7", moved },
        { "blanks only", { "a" }, L"   ", "", { "a" } },
    };
    for (const Case& c : cases) {
        RemoveHistory();
        // An empty list means no file at all here, not a file of length 0.
        if (!c.before.empty())
            WriteBytes(Utf16Entries(c.before));
        CDlgPing dlg(NULL);
        INT_PTR result = Run(dlg, [&](HWND box) {
            SetHostText(box, c.typed);
            EXPECT_TRUE(TapBarButton(box, ID_DIALOG_START));
        });
        EXPECT_EQ(IDOK, result) << c.name;
        EXPECT_EQ(c.host, Utf8(dlg.m_strHost)) << c.name;
        // The host is stored without the blanks around it, and blanks alone add nothing: the file
        // still holds only "a". With neither a list nor a host no file would be expected, which
        // ReadBytes gives as an empty text.
        EXPECT_EQ(c.before.empty() && c.host.empty() ? "" : Utf16Entries(c.after), ReadBytes())
            << c.name;
    }
}

TEST_F(DlgPingTest, StartReturnsTheModeSizeFeedbackAndStoresTheTimeOut)
{
    // mode to timeout are what is set in the dialog, pingMode to sizeEnabled what must come out.
    // In the trace case index 3 (256 bytes) and no audio are chosen, yet 32 and TRUE come back:
    // the two choices have no effect in that mode.
    struct Case {
        const char* name;
        UINT mode;
        int sizeIndex;
        BOOL audio;
        LPCWSTR timeout;
        BOOL pingMode;
        WORD size;
        BOOL audioOut;
        DWORD timeoutOut;
        BOOL sizeEnabled;
    } cases[] = {
        { "ping 1024, no audio", IDC_PING_MODE, 5, FALSE, L"0", TRUE, 1024, FALSE, 0, TRUE },
        { "ping 64, audio, two minutes", IDC_PING_MODE, 1, TRUE, L"120000", TRUE, 64, TRUE,
          120000, TRUE },
        { "trace keeps size and feedback", IDC_TRACE_ROUTE_MODE, 3, FALSE, L"100", FALSE, 32,
          TRUE, 100, FALSE },
    };
    for (const Case& c : cases) {
        CDlgPing dlg(NULL);
        // Each starts as the opposite of the expected state, so the checks pass only if the reads
        // in the dialog took place.
        BOOL labelEnabled = !c.sizeEnabled, comboEnabled = !c.sizeEnabled,
             audioEnabled = !c.sizeEnabled;
        INT_PTR result = Run(dlg, [&](HWND box) {
            SetHostText(box, L"127.0.0.1");
            // CB_SETCURSEL and CheckDlgButton change the controls without telling the dialog, so
            // the ping cases pass only if it reads them later itself. Index 5 is the sixth size,
            // 1024.
            SendDlgItemMessageW(box, IDC_PING_PACKET_SIZE, CB_SETCURSEL, c.sizeIndex, 0);
            CheckDlgButton(box, IDC_PING_AUDIO, c.audio ? BST_CHECKED : BST_UNCHECKED);
            SetWindowTextW(GetDlgItem(box, IDC_PING_TIMEOUT), c.timeout);
            // A click, as the user's, so the dialog hears it.
            SendDlgItemMessageW(box, c.mode, BM_CLICK, 0, 0);
            // Read while the dialog is still open. BM_CLICK was sent, not posted, so the dialog
            // has dealt with the change of mode by now.
            labelEnabled = IsWindowEnabled(GetDlgItem(box, IDC_PING_SIZE_LABEL));
            comboEnabled = IsWindowEnabled(GetDlgItem(box, IDC_PING_PACKET_SIZE));
            audioEnabled = IsWindowEnabled(GetDlgItem(box, IDC_PING_AUDIO));
            PostMessageW(box, WM_COMMAND, ID_DIALOG_START, 0);
        });
        EXPECT_EQ(IDOK, result) << c.name;
        EXPECT_EQ(c.pingMode, dlg.m_bPingMode) << c.name;
        EXPECT_EQ(c.size, dlg.m_nPacketSize) << c.name;
        EXPECT_EQ(c.audioOut, dlg.m_bAudioFeedback) << c.name;
        EXPECT_EQ(c.timeoutOut, dlg.m_dwReplyTimeout) << c.name;
        EXPECT_EQ(c.timeoutOut, StoredTimeout()) << c.name;
        EXPECT_EQ(c.sizeEnabled, labelEnabled) << c.name;
        EXPECT_EQ(c.sizeEnabled, comboEnabled) << c.name;
        EXPECT_EQ(c.sizeEnabled, audioEnabled) << c.name;
    }
}

// The stored two minutes come back whole in the next dialog.
TEST_F(DlgPingTest, ATimeOutAboveSixteenBitsIsShownAgainUnchanged)
{
    // 120000 needs more than 16 bits: cut to a WORD it would be 120000 - 65536 = 54464. No host is
    // typed, and Start! stores the time-out all the same.
    CDlgPing first(NULL);
    Run(first, [&](HWND box) {
        SetWindowTextW(GetDlgItem(box, IDC_PING_TIMEOUT), L"120000");
        PostMessageW(box, WM_COMMAND, ID_DIALOG_START, 0);
    });
    // A new object, so the number can only have come through the registry.
    CDlgPing second(NULL);
    std::string shown;
    Run(second, [&](HWND box) {
        shown = WindowTextOf(GetDlgItem(box, IDC_PING_TIMEOUT));
        PostMessageW(box, WM_COMMAND, ID_DIALOG_CANCEL, 0);
    });
    EXPECT_EQ("120000", shown);
    EXPECT_EQ(120000u, StoredTimeout());
}

} // namespace
