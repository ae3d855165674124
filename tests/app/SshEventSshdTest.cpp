// The main window's SSH path end to end against OpenSSH's sshd, started by
// the test on loopback: the new-host question answered on the message
// box's bar, the password prompt, the shell, and what "known_hosts2" keeps.
#include "platform/win32.h"
#include <algorithm>
#include <commctrl.h>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "ui_test.h"
#include "MainWindowProgram.h"
#include "MainWindowTestSupport.h"
#include "SshEventTestSupport.h"
#include "SshHostTools.h"
#include "SshPeerKeyRoot.h"
#include "SshPeerServers.h"
#include "DlgScript.h"
#include "TransferTestSupport.h"
#include "file_bytes.h"
#include "app/RecentSessions.h"
#include "connections/ssh/SshConnection.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"
#include "sessions/SessionFile.h"
#include "terminal/Terminal.h"
#include "test_id.h"

namespace {

const DWORD kLoginMs = 30000;

class SshEventSshdTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        s_ready = MakeSshPeerUser(&error) && StartSshdPeer(&s_sshd, &error);
        s_error = error;
    }
    static void TearDownTestSuite() { StopSshPeer(&s_sshd); }

    void SetUp() override
    {
        ASSERT_TRUE(s_ready) << s_error;
        ResetMainWindowRegistry();
        m_root = MakeHostTempDir("vexaro-ssh-events");
        ASSERT_TRUE(m_keyRoot.Set(m_root));
        ASSERT_TRUE(window.Open());
        SetForegroundWindow(window);
    }

    void TearDown() override
    {
        window.Close();
        m_keyRoot.Restore();
        ResetMainWindowRegistry();
        RemoveHostTree(m_root);
    }

    std::string Shown() { return TerminalText(window.m_pTerminal); }
    bool WaitShown(const std::string& text, DWORD ms = kLoginMs)
    {
        return WaitWindowShows(window, text, ms);
    }
    bool WaitEnded(DWORD ms = kLoginMs)
    {
        return PumpUntil([&] { return window.m_pSsh == NULL; }, ms);
    }
    std::string KnownHosts2()
    {
        std::string text;
        ReadHostFile(m_root + "/ssh_keys/known_hosts2", &text);
        return text;
    }

    void StartLogin(const Ssh2Prefs* prefs = NULL)
    {
        delete[] window.m_pszHost;
        window.m_pszHost = NewText("127.0.0.1");
        window.m_nPort = (WORD)s_sshd.port;
        window.m_pszUserId = NewText(kSshPeerUser);
        window.StartSshSession(SSH_PROTO_SSH2, NULL, prefs, NULL, NULL, NULL);
    }

    // Logs in, answering the dialogs as given; true when the shell is up.
    bool LogIn(std::vector<DialogAnswer> answers, std::vector<SeenDialog>* seen,
               const Ssh2Prefs* prefs = NULL)
    {
        CDialogAnswerer answerer(IsProgramDialog, answers);
        StartLogin(prefs);
        bool up = WaitShown("SSH2 session started.") &&
                  PumpUntil([&] { return window.m_pfnSendRaw == &CVexaroDlg::SendSsh; },
                            kLoginMs);
        *seen = answerer.Stop();
        return up;
    }

    void LogOut()
    {
        window.m_pfnSend(&window, "exit\r", 5);
        EXPECT_TRUE(WaitEnded());
    }

    // An SSH2 session file for the test user on this sshd, built-in settings otherwise.
    void WriteSshSessionFile(LPCWSTR path)
    {
        SSH_SESSION_SETTINGS file;
        LoadSessionSettings(L"C:\\no such file", &file);
        file.host = NewText("127.0.0.1");
        file.port = (WORD)s_sshd.port;
        file.protocolMode = SSH_PROTO_SSH2;
        file.common.userId = NewText(kSshPeerUser);
        ASSERT_EQ(SESSION_WRITE_OK, SaveSessionSettings(path, &file));
        FreeSessionSettings(&file);
    }

    static inline SshPeerServer s_sshd;
    static inline bool s_ready = false;
    static inline std::string s_error;
    std::string m_root;
    CSshPeerKeyRoot m_keyRoot;
    CTestMainWindow window;
};

// The new-host question is answered with a tap on its bar, as a user would.
const DialogAnswer kYes = Tap(IDYES);
const DialogAnswer kNo = Tap(IDNO);
const DialogAnswer kPassword = TypeAndPress(kSshPeerPassword, IDOK);

TEST_F(SshEventSshdTest, NewHostRefusedEndsWithNothingStored)
{
    CDialogAnswerer answerer(IsProgramDialog, { kNo });
    StartLogin();
    EXPECT_TRUE(WaitEnded());
    std::vector<SeenDialog> seen = answerer.Stop();
    ASSERT_EQ(1u, seen.size());
    EXPECT_TRUE(seen[0].hasYes);
    EXPECT_EQ(std::string::npos, KnownHosts2().find("127.0.0.1"));
    EXPECT_EQ(std::string::npos, Shown().find("SSH2 session started."));
}

TEST_F(SshEventSshdTest, NewHostAcceptedIsStoredAndTheShellAnswersKeys)
{
    std::vector<SeenDialog> seen;
    ASSERT_TRUE(LogIn({ kYes, kPassword }, &seen)) << Shown();
    ASSERT_EQ(2u, seen.size());
    EXPECT_TRUE(seen[0].hasYes);
    EXPECT_TRUE(seen[1].isPrompt);
    EXPECT_EQ(" Vexaro/SSH2 :: User Input", seen[1].caption);
    EXPECT_EQ((WCHAR)'*', seen[1].passwordChar);
    EXPECT_EQ(0u, KnownHosts2().find("127.0.0.1 ssh-"));

    // Typed on the keyboard into the window of the session's title; the
    // quotes keep the echoed command line from matching the answer. Enter
    // goes apart, once the echo of the text is back.
    PumpFor(1000);
    ASSERT_TRUE(RunHost("xdotool",
                        "search --onlyvisible --name \"^127.0.0.1 - Vexaro$\" windowfocus "
                        "--sync type --delay 30 \"echo hel''lo\"",
                        true));
    EXPECT_TRUE(WaitShown("echo hel''lo", 10000)) << Shown();
    EXPECT_TRUE(RunHost("xdotool", "key Return", true));
    EXPECT_TRUE(WaitShown("\nhello\n", 10000)) << Shown();
    EXPECT_EQ(std::string::npos, Shown().find(kSshPeerPassword));
    LogOut();
}

TEST_F(SshEventSshdTest, KnownHostLogsInAskingOnlyThePassword)
{
    std::vector<SeenDialog> seen;
    ASSERT_TRUE(LogIn({ kYes, kPassword }, &seen)) << Shown();
    LogOut();
    ASSERT_TRUE(LogIn({ kPassword }, &seen)) << Shown();
    ASSERT_EQ(1u, seen.size());
    EXPECT_TRUE(seen[0].isPrompt);
    LogOut();
}

// A session from a new-session dialog enters the recent list with its
// SSH record; after a restart its entry logs in against sshd again,
// asking only the password, and moves to the top without a second entry.
TEST_F(SshEventSshdTest, ARecentSshEntryReopensItsSessionAfterARestart)
{
    window.m_strSessionFile.Empty();
    window.m_nRecentIndex = 0;
    window.m_bAddToRecent = TRUE;
    std::vector<SeenDialog> seen;
    ASSERT_TRUE(LogIn({ kYes, kPassword }, &seen)) << Shown();
    char text[128];
    wsprintfA(text, "%s@127.0.0.1:%u (SSH)", kSshPeerUser, (unsigned)s_sshd.port);
    ASSERT_EQ(1, window.m_recentTexts.GetSize());
    EXPECT_EQ(text, Utf8(window.m_recentTexts[0]));
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_CURRENT_USER, RECENT_SESSIONS_KEY, 0, KEY_QUERY_VALUE, &key));
    BYTE record[1024], type = 0;
    DWORD size = sizeof record, typeSize = 1;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"SessionData_1", NULL, NULL, record, &size));
    RegQueryValueExW(key, L"SessionDataType_1", NULL, NULL, &type, &typeSize);
    RegCloseKey(key);
    EXPECT_EQ(RECENT_TYPE_SSH, type);
    std::string address = std::string(kSshPeerUser) + "@127.0.0.1";
    ASSERT_GT(size, 4 + address.size() + 1);
    EXPECT_EQ(s_sshd.port, record[0] | record[1] << 8);
    EXPECT_EQ(address, std::string((const char*)record + 4));
    // The protocol the user chose, behind the terminal type.
    size_t mode = 4 + address.size() + 1 + lstrlenA((const char*)record + 5 + address.size()) + 1;
    EXPECT_EQ(SSH_PROTO_SSH2, record[mode]);
    LogOut();
    window.Close();

    ASSERT_TRUE(window.Open());
    ASSERT_EQ(1, window.m_recentTexts.GetSize());
    EXPECT_EQ(text, Utf8(window.m_recentTexts[0]));
    CDialogAnswerer answerer(IsProgramDialog, { kPassword });
    window.SendMessage(WM_COMMAND, ID_RECENT_SESSION_FIRST, 0);
    EXPECT_TRUE(WaitShown("SSH2 session started.")) << Shown();
    EXPECT_TRUE(PumpUntil([&] { return window.m_pfnSendRaw == &CVexaroDlg::SendSsh; }, kLoginMs));
    seen = answerer.Stop();
    ASSERT_EQ(1u, seen.size());
    EXPECT_TRUE(seen[0].isPrompt);
    EXPECT_EQ(1, window.m_nRecentIndex);
    EXPECT_EQ(1, window.m_recentTexts.GetSize());
    LogOut();
}

// Session > Address Book: an SSH file in the root's SSH folder chosen and
// Connect tapped on the bar logs in against sshd; the session enters the
// recent list as the file's path.
TEST_F(SshEventSshdTest, AnSshFileOfTheAddressBookLogsIn)
{
    std::string folder = WindowsPathOf(m_root) + "\\SSH";
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_UTF8, 0, folder.c_str(), -1, wide, MAX_PATH);
    CreateDirectoryW(wide, NULL);
    CString path = CString(wide) + L"\\sshd box.Vexaro";
    ASSERT_NO_FATAL_FAILURE(WriteSshSessionFile(path));
    CDialogAnswerer answerer(IsProgramDialog, { kYes, kPassword });
    CDlgScript script;
    script.Then(L"Address Book", [](HWND d) {
        HWND tree = GetDlgItem(d, IDC_ADDRBOOK_TREE);
        HTREEITEM root = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
        HTREEITEM ssh = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)root);
        HTREEITEM box = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)ssh);
        SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)box);
        TapBarButton(d, ID_ADDRBOOK_CONNECT);
    });
    script.Run([&] {
        window.PostMessage(WM_COMMAND, ID_SESSION_ADDRESS_BOOK, 0);
        return WaitShown("SSH2 session started.");
    });
    EXPECT_EQ(0u, script.Left());
    EXPECT_TRUE(PumpUntil([&] { return window.m_pfnSendRaw == &CVexaroDlg::SendSsh; }, kLoginMs))
        << Shown();
    std::vector<SeenDialog> seen = answerer.Stop();
    EXPECT_EQ(2u, seen.size());
    EXPECT_EQ(Utf8(path), Utf8(window.m_strSessionFile));
    ASSERT_EQ(1, window.m_recentTexts.GetSize());
    EXPECT_EQ(":: sshd box (SSH)", Utf8(window.m_recentTexts[0]));
    LogOut();
}

// What follows the key in sshd's log line that holds it, to its end.
std::string LoggedAfter(const std::string& record, const std::string& key)
{
    size_t at = record.find(key);
    if (at == std::string::npos)
        return "<not logged: " + key + ">";
    at += key.size();
    return record.substr(at, record.find_first_of("\r\n", at) - at);
}

// Session menu > "SSH2 / More Info..." shows what sshd itself logged for
// the connection: its identification line and the cipher, MAC and
// compression agreed in both directions.
TEST_F(SshEventSshdTest, MoreInfoShowsWhatTheServerAgreedOn)
{
    size_t logBefore = PeerRecordLength(s_sshd);
    std::vector<SeenDialog> seen;
    ASSERT_TRUE(LogIn({ kYes, kPassword }, &seen)) << Shown();
    std::string record = RecordSince(s_sshd, logBefore);
    // "kex: client->server cipher: aes256-cbc MAC: hmac-sha1 compression: none
    // [preauth]"
    std::string toServer = LoggedAfter(record, "kex: client->server cipher: ");
    std::string toClient = LoggedAfter(record, "kex: server->client cipher: ");
    ASSERT_EQ(toServer, toClient) << record;
    size_t mac = toServer.find(" MAC: "), compression = toServer.find(" compression: ");
    ASSERT_NE(std::string::npos, compression) << toServer;
    std::string want = "> Protocol :\nSSH2 (" + LoggedAfter(record, "Local version string ") +
                       ")\n> Cipher :\n" + toServer.substr(0, mac) + "\n> MAC :\n" +
                       toServer.substr(mac + 6, compression - mac - 6) +
                       "\n> Compression :\n" +
                       toServer.substr(compression + 14, toServer.find(' ', compression + 14) -
                                                              compression - 14);

    CBoxWatcher box(L" SSH Connection Info");
    std::vector<std::string> menus;
    EXPECT_TRUE(window.ChooseFromSessionMenu({ "SSH2 / More Info..." }, &menus));
    std::string shown = Utf8(box.Stop());
    EXPECT_EQ(want, shown);
    ASSERT_EQ(1u, menus.size());
    EXPECT_EQ(0u, menus[0].find("SSH2 / More Info...|-|Macro|")) << menus[0];
    LogOut();
}

HWND s_manager;
std::vector<std::string> s_managerTypes;

// Inside the manager's modal loop: the types of its rows are kept, the row
// of the RSA key deleted (Yes to the question), then Save.
VOID CALLBACK DeleteRsaKnownHost(HWND, UINT, UINT_PTR, DWORD)
{
    HWND dialog = FindWindowW(L"#32770", L"SSH Known Hosts");
    if (!dialog || !IsWindowVisible(dialog) || s_manager)
        return;
    s_manager = dialog;
    HWND list = GetDlgItem(dialog, IDC_KNOWN_HOSTS_LIST);
    int rsa = -1;
    for (int i = 0; i < ListView_GetItemCount(list); i++) {
        WCHAR type[64] = L"";
        ListView_GetItemText(list, i, 1, type, ARRAYSIZE(type));
        char narrow[64];
        WideCharToMultiByte(CP_ACP, 0, type, -1, narrow, sizeof narrow, NULL, NULL);
        s_managerTypes.push_back(narrow);
        if (s_managerTypes.back().find("RSA / ") == 0)
            rsa = i;
    }
    ListView_SetItemState(list, rsa, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    CBoxWatcher question(L" Vexaro", IDYES);
    SendMessageW(dialog, WM_COMMAND, ID_KNOWN_HOSTS_DELETE, 0);
    question.Stop();
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

// Logins with the RSA and then the DSA host key first record both; the RSA
// key deleted in Tools > "SSH Known Hosts" is asked about again at the
// next login, and the DSA key stays.
TEST_F(SshEventSshdTest, AKeyDeletedInTheKnownHostsManagerIsAskedAboutAgain)
{
    std::vector<SeenDialog> seen;
    ASSERT_TRUE(LogIn({ kYes, kPassword }, &seen)) << Shown();
    LogOut();
    ASSERT_EQ(0u, KnownHosts2().find("127.0.0.1 ssh-rsa ")) << KnownHosts2();
    Ssh2Prefs dsaFirst;
    DefaultSsh2Prefs(&dsaFirst);
    std::swap(dsaFirst.hostKey[0], dsaFirst.hostKey[1]);
    ASSERT_TRUE(LogIn({ kYes, kPassword }, &seen, &dsaFirst)) << Shown();
    EXPECT_TRUE(seen[0].hasYes);
    LogOut();
    ASSERT_NE(std::string::npos, KnownHosts2().find("\n127.0.0.1 ssh-dss ")) << KnownHosts2();

    s_manager = NULL;
    s_managerTypes.clear();
    UINT_PTR timer = SetTimer(NULL, 0, 100, DeleteRsaKnownHost);
    SendMessageW(window, WM_COMMAND, ID_TOOLS_SSH_KNOWN_HOSTS, 0);
    KillTimer(NULL, timer);
    ASSERT_TRUE(s_manager);
    ASSERT_EQ(2u, s_managerTypes.size());
    std::sort(s_managerTypes.begin(), s_managerTypes.end());
    EXPECT_EQ(0u, s_managerTypes[0].find("DSA / ")) << s_managerTypes[0];
    EXPECT_EQ(0u, s_managerTypes[1].find("RSA / ")) << s_managerTypes[1];
    EXPECT_EQ(std::string::npos, KnownHosts2().find("ssh-rsa")) << KnownHosts2();
    EXPECT_EQ(0u, KnownHosts2().find("127.0.0.1 ssh-dss ")) << KnownHosts2();

    ASSERT_TRUE(LogIn({ kYes, kPassword }, &seen)) << Shown();
    ASSERT_EQ(2u, seen.size());
    EXPECT_TRUE(seen[0].hasYes);
    EXPECT_NE(std::string::npos, seen[0].text.find("can't be established")) << seen[0].text;
    LogOut();
}

// The host's switch to 132 columns lays the terminal out again and the
// server learns the new size as a window change.
TEST_F(SshEventSshdTest, ColumnSwitchFromTheHostReachesTheServerAsAWindowChange)
{
    std::vector<SeenDialog> seen;
    ASSERT_TRUE(LogIn({ kYes, kPassword }, &seen)) << Shown();
    int columnsBefore = window.m_pTerminal->m_nColumns;
    const char command[] = "printf '\\033[?3h'; sleep 1; stty size\r";
    window.m_pfnSend(&window, command, lstrlenA(command));
    PumpUntil([&] { return window.m_pTerminal->m_nColumns != columnsBefore; }, 10000);
    char size[32];
    // The switch clears the screen: the answer may not start a line. The
    // command line holds no digits.
    wsprintfA(size, "%d %d\n", window.m_pTerminal->m_nRows, window.m_pTerminal->m_nColumns);
    EXPECT_NE(columnsBefore, window.m_pTerminal->m_nColumns);
    EXPECT_TRUE(WaitShown(size, 10000)) << size << Shown();
    LogOut();
}

// A recorded key that is not the server's: the warning shows, nothing
// connects and the record stays as it was.
TEST_F(SshEventSshdTest, ChangedHostKeyWarnsAndEnds)
{
    std::string other;
    std::string keyFile = m_root + "/other";
    ASSERT_EQ(0, RunHostCommand("ssh-keygen -q -t rsa -b 2048 -N '' -f " + ShellQuote(keyFile) +
                                " && cut -d' ' -f1,2 " + ShellQuote(keyFile + ".pub"),
                                &other));
    std::string line = "127.0.0.1 " + other;
    ASSERT_TRUE(WriteHostFile(m_root + "/ssh_keys/known_hosts2", line, 0644));
    CDialogAnswerer answerer(IsProgramDialog, { Tap(IDOK) });
    StartLogin();
    EXPECT_TRUE(WaitEnded());
    std::vector<SeenDialog> seen = answerer.Stop();
    ASSERT_EQ(1u, seen.size()) << Shown();
    EXPECT_FALSE(seen[0].hasYes);
    EXPECT_FALSE(seen[0].isPrompt);
    EXPECT_EQ(std::string::npos, Shown().find("SSH2 session started."));
    EXPECT_EQ(line, KnownHosts2());
}

// A dialog of another process with that control, or NULL.
HWND FindDialogWith(int control)
{
    struct Search {
        int control;
        HWND found;
        static BOOL CALLBACK Visit(HWND hwnd, LPARAM context)
        {
            Search* s = (Search*)context;
            WCHAR name[16];
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            if (pid != GetCurrentProcessId() && IsWindowVisible(hwnd) &&
                GetClassNameW(hwnd, name, 16) && !lstrcmpW(name, L"#32770") &&
                GetDlgItem(hwnd, s->control)) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        }
    } search = { control, NULL };
    EnumWindows(Search::Visit, (LPARAM)&search);
    return search.found;
}

HWND WaitForDialogWith(int control)
{
    HWND dialog = NULL;
    PumpUntil([&] { return (dialog = FindDialogWith(control)) != NULL; }, kLoginMs);
    PumpFor(300);
    return dialog;
}

bool TypeInto(const char* title, const char* text)
{
    char args[256];
    wsprintfA(args, "search --onlyvisible --name \"^%s$\" windowfocus --sync type --delay 30 \"%s\"",
              title, text);
    // Enter goes apart, once the characters have been handled: Wine may
    // hand a later key-down over before the characters of earlier keys.
    bool typed = RunHost("xdotool", args, true);
    PumpFor(2000);
    return typed && RunHost("xdotool", "key Return", true);
}

// The program itself, given an SSH session file on its command line: the
// new-host question answered on the bar, the password typed, a command
// typed into the session, all checked at the server.
TEST_F(SshEventSshdTest, SessionFileGivenToTheProgramLogsIn)
{
    window.Close();
    WCHAR path[MAX_PATH];
    wsprintfW(path, L"Z:\\tmp\\vexaro-ssh-events-%u.vxs", TestProcessId());
    ASSERT_NO_FATAL_FAILURE(WriteSshSessionFile(path));
    // Written by the test user's shell, so not in the test's own folder.
    char marker[64];
    wsprintfA(marker, "/tmp/vx%u", TestProcessId());
    RunHostCommand(std::string("rm -f ") + marker);
    size_t logBefore = PeerRecordLength(s_sshd);

    CProgram program;
    ASSERT_TRUE(program.Start(path));
    HWND question = WaitForDialogWith(IDC_MSGBOX_TEXT);
    ASSERT_TRUE(question) << "no new-host question";
    // The bar's first button, "Yes", at its left end: the bar's buttons
    // cannot be asked from another process.
    HWND bar = MenuBarOf(question);
    ASSERT_TRUE(bar);
    RECT rect;
    GetWindowRect(bar, &rect);
    ASSERT_TRUE(ClickAt(POINT{ rect.left + 8, (rect.top + rect.bottom) / 2 }));

    HWND prompt = WaitForDialogWith(IDC_USER_INPUT_EDIT);
    ASSERT_TRUE(prompt) << "no password prompt";
    ASSERT_TRUE(TypeInto(" Vexaro/SSH2 :: User Input", kSshPeerPassword));

    ASSERT_TRUE(PumpUntil([&] {
        return RecordSince(s_sshd, logBefore).find(std::string("Accepted password for ") +
                                                   kSshPeerUser) != std::string::npos;
    }, kLoginMs)) << RecordSince(s_sshd, logBefore);
    EXPECT_EQ(0u, KnownHosts2().find("127.0.0.1 ssh-"));

    PumpFor(1500);   // the shell's prompt
    std::string command = std::string("echo hello > ") + marker;
    ASSERT_TRUE(TypeInto("127.0.0.1 - Vexaro", command.c_str()));
    std::string typed;
    EXPECT_TRUE(PumpUntil([&] { return ReadHostFile(marker, &typed) && typed == "hello\n"; },
                          10000)) << typed;
    ASSERT_TRUE(TypeInto("127.0.0.1 - Vexaro", "exit"));
    PumpFor(500);
    DeleteFileW(path);
    RunHostCommand(std::string("rm -f ") + marker);
}

// XModem over the SSH channel: the engine answers from inside the data
// callback. sx and rx run in the test user's shell on files of a folder
// that user may write.
TEST_F(SshEventSshdTest, XModemDownloadAndUploadOverTheChannel)
{
    std::vector<SeenDialog> seen;
    ASSERT_TRUE(LogIn({ kYes, kPassword }, &seen)) << Shown();
    std::string dir = m_root + "/xfer";
    ASSERT_EQ(0, RunHostCommand("mkdir -m 0777 " + ShellQuote(dir)));
    CString folder = Wide("Z:" + dir);
    folder.Replace(L"/", L"\\");
    std::string data = TestBytes(33000, 21);
    ASSERT_TRUE(WriteHostFile(dir + "/src.bin", data, 0644));
    std::string cd = "cd " + ShellQuote(dir) + "\r";
    window.m_pfnSend(&window, cd.c_str(), (int)cd.size());
    const char download[] = "stty raw -echo; sx -X -k -b -q src.bin; stty sane\r";
    window.m_pfnSend(&window, download, lstrlenA(download));
    PumpFor(500);
    {
        CFileDialogAnswer answer(L"XModem Download", folder + L"\\down.bin");
        EXPECT_EQ("File downloading was\nsuccessfully done!",
                  Utf8(RunSessionEvent(window, SE_XMODEM_DOWNLOAD, 0, 120000)));
        EXPECT_TRUE(answer.Wait());
    }
    std::string got;
    EXPECT_TRUE(ReadFileBytes(folder + L"\\down.bin", &got));
    EXPECT_TRUE(got == Padded(data)) << got.size();

    // rx flushes the tty it finds on its standard error: python3-xmodem
    // receives instead.
    const char upload[] = "stty raw -echo; /usr/bin/python3 " XMODEM_PEER_SCRIPT
                          " recv up.bin; stty sane\r";
    {
        CFileDialogAnswer answer(L"XModem-1K Upload", folder + L"\\src.bin");
        CWhileTransfer later(
            [&](HWND) { window.m_pfnSend(&window, upload, lstrlenA(upload)); });
        EXPECT_EQ("File uploading was\nsuccessfully done!",
                  Utf8(RunSessionEvent(window, SE_XMODEM_UPLOAD, 1, 120000)));
        EXPECT_TRUE(answer.Wait());
    }
    EXPECT_TRUE(PumpUntil(
        [&] { return ReadFileBytes(folder + L"\\up.bin", &got) && got == Padded(data); },
        10000))
        << got.size();
}

// Disables, with the list's own button, every enabled item but keep.
void KeepOnlyMethod(HWND config, const char* keep)
{
    HWND list = GetDlgItem(config, IDC_SC_LIST);
    HWND button = GetDlgItem(config, IDC_SC_ENABLE);
    for (int round = 0; round < 16; round++) {
        int count = (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), target = -1;
        for (int i = 0; i < count && target < 0; i++) {
            WCHAR text[64] = L"";
            LVITEMW item = {LVIF_TEXT | LVIF_IMAGE};
            item.iItem = i;
            item.pszText = text;
            item.cchTextMax = 64;
            SendMessageW(list, LVM_GETITEMW, 0, (LPARAM)&item);
            if (item.iImage == 1 && Utf8(text) != keep)
                target = i;
        }
        if (target < 0)
            return;
        LVITEMW state = {};
        state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, target, (LPARAM)&state);
        SendMessageW(button, BM_CLICK, 0, 0);
    }
}

// Session > SSH chosen with the pointer; SSH Config cancelled once (the
// defaults stay), then left with one cipher and one MAC: sshd's log shows
// them negotiated.
TEST_F(SshEventSshdTest, NewSshConnectsWithTheMethodsLeftInSshConfig)
{
    const WCHAR kNewSsh[] = L"New Session :: SSH1/SSH2";
    const WCHAR kOptions[] = L"SSH1/SSH2 Options";
    const WCHAR kConfig[] = L"SSH1/SSH2 Options :: Config";
    HWND bar = window.MenuBar();
    TBBUTTON session = {};
    ASSERT_TRUE(SendMessageW(bar, TB_GETBUTTON, 0, (LPARAM)&session));
    RECT button;
    ASSERT_TRUE(SendMessageW(bar, TB_GETRECT, session.idCommand, (LPARAM)&button));
    MapWindowPoints(bar, NULL, (POINT*)&button, 2);
    WCHAR address[64], port[16];
    wsprintfW(address, L"%S@127.0.0.1", kSshPeerUser);
    wsprintfW(port, L"%u", s_sshd.port);
    std::string summaryAfterCancel, summary;
    CDlgScript script;
    script.Then(kNewSsh, [&](HWND d) {
        SetText(d, IDC_NS_ADDRESS, address);
        SetText(d, IDC_NS_PORT, port);
        Click(d, IDC_NS_SSH_CONFIG);
    });
    script.Then(kOptions, [](HWND o) {
        Choose(o, IDC_SO_SSH2_KIND, 1);
        Click(o, IDC_SO_SSH2_CONFIG);
    });
    script.Then(kConfig, [](HWND c) {
        KeepOnlyMethod(c, "aes128-cbc");
        Command(c, IDOK);
    });
    script.Then(kOptions, [](HWND o) { Command(o, IDCANCEL); });
    script.Then(kNewSsh, [](HWND d) { Click(d, IDC_NS_SSH_CONFIG); });
    script.Then(kOptions, [&](HWND o) {
        summaryAfterCancel = ItemText(o, IDC_SO_SSH2_SUMMARY);
        Choose(o, IDC_SO_SSH2_KIND, 1);
        Click(o, IDC_SO_SSH2_CONFIG);
    });
    script.Then(kConfig, [](HWND c) {
        KeepOnlyMethod(c, "aes128-cbc");
        TapBarButton(c, IDOK);
    });
    script.Then(kOptions, [](HWND o) {
        Choose(o, IDC_SO_SSH2_KIND, 2);
        Click(o, IDC_SO_SSH2_CONFIG);
    });
    script.Then(kConfig, [](HWND c) {
        KeepOnlyMethod(c, "hmac-md5");
        TapBarButton(c, IDOK);
    });
    script.Then(kOptions, [&](HWND o) {
        summary = ItemText(o, IDC_SO_SSH2_SUMMARY);
        TapBarButton(o, IDOK);
    }, [](HWND o) { return ItemText(o, IDC_SO_SSH2_SUMMARY).find("MAC Algorithms :\r\nhmac-md5\r\n") != std::string::npos; });
    script.Then(kNewSsh, [](HWND d) { TapBarButton(d, ID_NEWSESSION_CONNECT); });
    size_t logBefore = PeerRecordLength(s_sshd);
    CDialogAnswerer answerer(IsProgramDialog, { kYes, kPassword });
    CMenuItemClicker clicker(GetSubMenu((HMENU)SendMessageW(bar, SHCMBM_GETMENU, 0, 0), 0),
                             ID_SESSION_SSH);
    ASSERT_TRUE(ClickAt(CenterOf(button)));
    bool up = false;
    script.Run([&] {
        up = WaitShown("SSH2 session started.", 60000);
        return 0;
    });
    answerer.Stop();
    EXPECT_TRUE(clicker.Finish());
    EXPECT_EQ(0u, script.Left());
    ASSERT_TRUE(up) << Shown();
    // Cancel kept the defaults: every cipher is still listed.
    EXPECT_NE(std::string::npos, summaryAfterCancel.find("aes256-cbc, ")) << summaryAfterCancel;
    EXPECT_NE(std::string::npos, summary.find("> Ciphers :\r\naes128-cbc\r\n")) << summary;
    std::string record;
    EXPECT_TRUE(PumpUntil([&] {
        record = RecordSince(s_sshd, logBefore);
        return record.find("client->server cipher: aes128-cbc MAC: hmac-md5") !=
               std::string::npos;
    }, 10000)) << record;
    EXPECT_NE(std::string::npos, record.find("server->client cipher: aes128-cbc MAC: hmac-md5"))
        << record;
    LogOut();
}

} // namespace
