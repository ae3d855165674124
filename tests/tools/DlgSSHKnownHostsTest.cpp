// The known-hosts manager on a real screen, over known-hosts files made
// from keys that ssh-keygen and ssh-keygen1 generate for the test: the rows
// with their types and fingerprints (checked against ssh-keygen's own),
// deleting and saving, Cancel, damaged files, the column widths, and a
// Save that cannot write.
#include "platform/win32.h"
#include <commctrl.h>
#include <map>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "DlgTestSupport.h"
#include "SshHostTools.h"
#include "SshPeerKeyRoot.h"
#include "app/Settings.h"
#include "connections/ssh/KnownHosts.h"
#include "connections/ssh/SshText.h"
#include "resources/resource.h"
#include "tools/DlgSSHKnownHosts.h"

namespace {

// Answers the program's message boxes (caption " Vexaro") in turn from a
// thread of its own and keeps their texts.
class CBoxAnswers {
public:
    // The thread looks for boxes from this moment on, so the object is made before the dialog that
    // will ask. The event comes first because the thread waits on it.
    explicit CBoxAnswers(std::vector<UINT> answers) : m_answers(answers)
    {
        m_stop = CreateEventW(NULL, TRUE, FALSE, NULL);
        m_thread = CreateThread(NULL, 0, Watch, this, 0, NULL);
    }
    // Ends the wait even if fewer boxes came than answers were given, and joins the thread before
    // m_texts is read, so the list needs no lock. To be called once, as it closes the handles.
    std::vector<std::string> Stop()
    {
        SetEvent(m_stop);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        CloseHandle(m_stop);
        return m_texts;
    }

private:
    static DWORD WINAPI Watch(LPVOID self)
    {
        CBoxAnswers* a = (CBoxAnswers*)self;
        HWND last = NULL;
        // The wait is also the pause of 50 ms between two looks. The loop ends when each answer
        // has been used or Stop has set the event; a box beyond that stays unanswered.
        while (a->m_texts.size() < a->m_answers.size() &&
               WaitForSingleObject(a->m_stop, 50) == WAIT_TIMEOUT) {
            HWND box = FindWindowW(L"#32770", L" Vexaro");
            // A box can still be found for a moment after its answer is posted; last keeps it from
            // being answered twice. A box not yet visible is tried again in the next round.
            if (!box || box == last || !IsWindowVisible(box))
                continue;
            WCHAR text[2048] = L"";
            GetDlgItemTextW(box, 0xFFFF, text, ARRAYSIZE(text));
            a->m_texts.push_back(Utf8(text));
            // The text is stored first, so the count less one is the index of the answer: the
            // first box takes m_answers[0]. The click is posted, for the box runs on another
            // thread.
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(a->m_answers[a->m_texts.size() - 1],
                                                     BN_CLICKED), 0);
            last = box;
        }
        return 0;
    }
    std::vector<UINT> m_answers;
    std::vector<std::string> m_texts;
    HANDLE m_stop, m_thread;
};

struct Row {
    std::string address, type, fingerprint;
    bool operator==(const Row& o) const
    {
        return address == o.address && type == o.type && fingerprint == o.fingerprint;
    }
};

std::ostream& operator<<(std::ostream& out, const Row& r)
{
    return out << r.address << " | " << r.type << " | " << r.fingerprint;
}

std::vector<Row> Rows(HWND list)
{
    std::vector<Row> rows;
    int n = ListView_GetItemCount(list);
    for (int i = 0; i < n; i++) {
        Row r;
        for (int column = 0; column < 3; column++) {
            WCHAR text[256] = L"";
            ListView_GetItemText(list, i, column, text, ARRAYSIZE(text));
            (column == 0 ? r.address : column == 1 ? r.type : r.fingerprint) = Utf8(text);
        }
        rows.push_back(r);
    }
    return rows;
}

// A key of ssh-keygen's: its public line and its MD5 fingerprint.
struct TestKey {
    std::string publicLine;
    std::string fingerprint;
    // Fields count from 0 and are parted by one space each; the line must have the one asked for.
    // For "ssh-rsa AAAA me" Field(1) starts at 8 and ends before the space at 12. After the last
    // field find gives npos, and substr takes the rest.
    std::string Field(int n) const
    {
        size_t start = 0;
        for (int i = 0; i < n; i++)
            start = publicLine.find(' ', start) + 1;
        return publicLine.substr(start, publicLine.find(' ', start) - start);
    }
};

// Makes a key pair without a passphrase at folder/name, then asks the same program for the
// fingerprint of the public file. The order matters: the later steps need the files of the first,
// and the first failure gives false.
bool MakeKey(const std::string& folder, const std::string& program, const std::string& args,
             const char* name, TestKey* key)
{
    std::string path = folder + "/" + name;
    std::string out;
    if (RunHostCommand(program + " -q -N '' " + args + " -f " + path) != 0 ||
        !ReadHostFile(path + ".pub", &key->publicLine) ||
        RunHostCommand(program + " -l -E md5 -f " + path + ".pub", &out) != 0)
        return false;
    key->publicLine.erase(key->publicLine.find_last_not_of("\r\n") + 1);
    size_t at = out.find("MD5:");
    if (at == std::string::npos)
        return false;
    // The text after "MD5:" is 16 bytes as two hex digits each with 15 colons between: 32 + 15 =
    // 47 characters.
    key->fingerprint = out.substr(at + 4, 47);
    return true;
}

class DlgSSHKnownHostsTest : public ::testing::Test {
protected:
    // The four keys are made once and shared by the tests, which only read them. If one fails, the
    // rest are not tried and s_ready stays false, which stops each test in SetUp.
    static void SetUpTestSuite()
    {
        s_keys = MakeHostTempDir("vexaro-known-hosts-keys");
        s_ready = MakeKey(s_keys, "ssh-keygen", "-t rsa -b 2048", "rsa", &s_rsa) &&
                  MakeKey(s_keys, "ssh-keygen", "-t dsa -b 1024", "dsa", &s_dsa) &&
                  MakeKey(s_keys, "ssh-keygen1", "-t rsa1 -b 1024", "rsa1a", &s_rsa1a) &&
                  MakeKey(s_keys, "ssh-keygen1", "-t rsa1 -b 2048", "rsa1b", &s_rsa1b);
    }
    static void TearDownTestSuite() { RemoveHostTree(s_keys); }

    void SetUp() override
    {
        ASSERT_TRUE(s_ready);
        m_root = MakeHostTempDir("vexaro-known-hosts");
        ASSERT_TRUE(m_keyRoot.Set(m_root));
        // Widths left by an earlier run would hide the defaults that the column width test
        // expects.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, L"SSH_KnownHosts_ColWidth_0");
    }
    void TearDown() override
    {
        m_keyRoot.Restore();
        RemoveHostTree(m_root);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, L"SSH_KnownHosts_ColWidth_0");
    }

    std::string Folder() const { return m_root + "/ssh_keys"; }
    // An empty text means the file is not written, not that it is emptied: one from before stays.
    // A test that loops over cases may have to remove the old files itself.
    void WriteFiles(const std::string& hosts1, const std::string& hosts2)
    {
        if (!hosts1.empty())
            ASSERT_TRUE(WriteHostFile(Folder() + "/known_hosts", hosts1, 0644));
        if (!hosts2.empty())
            ASSERT_TRUE(WriteHostFile(Folder() + "/known_hosts2", hosts2, 0644));
    }
    // The file's text, or "(none)" when it does not exist.
    std::string File(const char* name)
    {
        std::string text;
        return ReadHostFile(Folder() + "/" + name, &text) ? text : "(none)";
    }
    // An SSH1 line is address, bits, exponent and modulus; an SSH2 line is address, key type and
    // base64 blob. The comment at the end of the public line is left out of both.
    static std::string Ssh1Line(const char* address, const TestKey& k)
    {
        return std::string(address) + " " + k.Field(0) + " " + k.Field(1) + " " + k.Field(2);
    }
    static std::string Ssh2Line(const char* address, const TestKey& k)
    {
        return std::string(address) + " " + k.Field(0) + " " + k.Field(1);
    }
    // The four entries: two SSH2 keys of one server, two SSH1 lines.
    void WriteFourEntries()
    {
        WriteFiles(Ssh1Line("192.0.2.7", s_rsa1a) + "\n" + Ssh1Line("192.0.2.12", s_rsa1b) + "\n",
                   Ssh2Line("127.0.0.1", s_rsa) + "\n" + Ssh2Line("127.0.0.1", s_dsa) + "\n");
    }

    INT_PTR Run(std::function<void(HWND)> drive)
    {
        CDlgSSHKnownHosts dlg(NULL);
        return CDialogDriver::Run([&] { return dlg.DoModal(); }, drive);
    }
    static HWND List(HWND dialog) { return GetDlgItem(dialog, IDC_KNOWN_HOSTS_LIST); }
    // Gives -1 when no row fits. The type is matched by its start, so "RSA" would also find an
    // RSA1 row; "RSA /" tells them apart.
    static int FindRow(HWND list, const std::string& address, const std::string& typeStart)
    {
        std::vector<Row> rows = Rows(list);
        for (size_t i = 0; i < rows.size(); i++) {
            if (rows[i].address == address && rows[i].type.find(typeStart) == 0)
                return (int)i;
        }
        return -1;
    }
    static void Select(HWND list, int item)
    {
        ListView_SetItemState(list, item, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
    }
    static bool BarButtonEnabled(HWND dialog, UINT id)
    {
        return (SendMessageW(MenuBarOf(dialog), TB_GETSTATE, id, 0) & TBSTATE_ENABLED) != 0;
    }

    static inline std::string s_keys;
    static inline bool s_ready = false;
    static inline TestKey s_rsa, s_dsa, s_rsa1a, s_rsa1b;
    std::string m_root;
    CSshPeerKeyRoot m_keyRoot;
};

TEST_F(DlgSSHKnownHostsTest, ListsEveryEntryInAddressOrderWithItsTypeAndFingerprint)
{
    WriteFourEntries();
    std::vector<Row> rows;
    std::vector<std::string> headers;
    bool save = false, del = true;
    INT_PTR result = Run([&](HWND dialog) {
        rows = Rows(List(dialog));
        HWND header = ListView_GetHeader(List(dialog));
        for (int i = 0; i < Header_GetItemCount(header); i++) {
            WCHAR text[64] = L"";
            HDITEMW item = {};
            item.mask = HDI_TEXT;
            item.pszText = text;
            item.cchTextMax = ARRAYSIZE(text);
            Header_GetItem(header, i, &item);
            headers.push_back(Utf8(text));
        }
        save = BarButtonEnabled(dialog, IDOK);
        del = BarButtonEnabled(dialog, ID_KNOWN_HOSTS_DELETE);
        // Taken before the dialog is told to close, while the rows are on the screen. The name is
        // joined to the command by the compiler, so the macro has to be a string literal.
        RunHostCommand("import -window root " VEXARO_KNOWN_HOSTS_SCREENSHOT);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ((std::vector<std::string>{ "Host Address", "Type", "Fingerprint" }), headers);
    ASSERT_EQ(4u, rows.size());
    // The order of two keys with the same address is not fixed, so the pair is put in RSA, DSA
    // order before it is compared.
    std::vector<Row> ssh2 = { rows[0], rows[1] };
    if (ssh2[0].type.find("DSA") == 0)
        std::swap(ssh2[0], ssh2[1]);
    EXPECT_EQ((Row{ "127.0.0.1", "RSA / 2048 bits / SSH2", s_rsa.fingerprint }), ssh2[0]);
    EXPECT_EQ((Row{ "127.0.0.1", "DSA / 1024 bits / SSH2", s_dsa.fingerprint }), ssh2[1]);
    EXPECT_EQ((Row{ "192.0.2.12", "RSA1 / 2048 bits / SSH1", s_rsa1b.fingerprint }), rows[2]);
    EXPECT_EQ((Row{ "192.0.2.7", "RSA1 / 1024 bits / SSH1", s_rsa1a.fingerprint }), rows[3]);
    EXPECT_TRUE(save);
    EXPECT_FALSE(del);
}

// The row is chosen with the pointer; Save writes the rest back with CR
// LF, in address order, and leaves the other file alone.
TEST_F(DlgSSHKnownHostsTest, ADeletedRowIsGoneFromItsFileAfterSave)
{
    WriteFourEntries();
    std::string before2 = File("known_hosts2");
    CBoxAnswers boxes({ IDYES });
    bool delBefore = true, delAfter = false;
    INT_PTR result = Run([&](HWND dialog) {
        HWND list = List(dialog);
        delBefore = BarButtonEnabled(dialog, ID_KNOWN_HOSTS_DELETE);
        int row = FindRow(list, "192.0.2.7", "RSA1");
        RECT rect;
        ListView_GetItemRect(list, row, &rect, LVIR_LABEL);
        // The rectangle comes in the list's own coordinates, but the pointer needs those of the
        // screen. The count 2 converts both corners at once.
        MapWindowPoints(list, NULL, (POINT*)&rect, 2);
        EXPECT_TRUE(ClickAt(POINT{ rect.left + 4, (rect.top + rect.bottom) / 2 }));
        PumpFor(300);
        delAfter = BarButtonEnabled(dialog, ID_KNOWN_HOSTS_DELETE);
        EXPECT_TRUE(TapBarButton(dialog, ID_KNOWN_HOSTS_DELETE));
        // The question is answered from the other thread, so the test has to wait for the row to
        // go.
        PumpUntil([&] { return FindRow(list, "192.0.2.7", "RSA1") < 0; }, 5000);
        EXPECT_EQ(3, ListView_GetItemCount(list));
        EXPECT_TRUE(TapBarButton(dialog, IDOK));
    });
    std::vector<std::string> texts = boxes.Stop();
    EXPECT_EQ(IDOK, result);
    EXPECT_FALSE(delBefore);
    EXPECT_TRUE(delAfter);
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ("Delete 192.0.2.7 / RSA1 / 1024 bits / SSH1 / " + s_rsa1a.fingerprint + " ?",
              texts[0]);
    EXPECT_EQ(Ssh1Line("192.0.2.12", s_rsa1b) + "\r\n", File("known_hosts"));
    std::string after2 = File("known_hosts2");
    EXPECT_NE(std::string::npos, after2.find(Ssh2Line("127.0.0.1", s_rsa) + "\r\n"));
    EXPECT_NE(std::string::npos, after2.find(Ssh2Line("127.0.0.1", s_dsa) + "\r\n"));
    // known_hosts2 is written again as well: its two lines change their end from LF to CR LF, one
    // byte more each. The size shows that nothing else was added.
    EXPECT_EQ(before2.size() + 2, after2.size());
}

TEST_F(DlgSSHKnownHostsTest, CancelAndNoAndUnchangedSaveWriteNothing)
{
    struct Case {
        const char* name;
        UINT answer;
        UINT end;
    } cases[] = {
        { "deleted, then the title bar's cancel", IDYES, IDCANCEL },
        { "the question answered No, then Save", IDNO, IDOK },
    };
    for (const Case& c : cases) {
        // A save would drop the comments and change the line ends, so with this text a write
        // cannot go unnoticed.
        std::string hosts1 = Ssh1Line("192.0.2.7", s_rsa1a) + "  # a comment\n# only a comment\n";
        WriteFiles(hosts1, Ssh2Line("127.0.0.1", s_rsa) + "\n");
        CBoxAnswers boxes({ c.answer });
        Run([&](HWND dialog) {
            Select(List(dialog), 0);
            // Sent, so it returns only after the question has been answered; the message that ends
            // the dialog is posted behind it.
            SendMessageW(dialog, WM_COMMAND, ID_KNOWN_HOSTS_DELETE, 0);
            PostMessageW(dialog, WM_COMMAND, c.end, 0);
        });
        EXPECT_EQ(1u, boxes.Stop().size()) << c.name;
        EXPECT_EQ(hosts1, File("known_hosts")) << c.name;
        EXPECT_EQ(Ssh2Line("127.0.0.1", s_rsa) + "\n", File("known_hosts2")) << c.name;
    }
}

TEST_F(DlgSSHKnownHostsTest, SavingWithoutSsh2RowsDeletesKnownHosts2AndWithNoRowsBoth)
{
    WriteFourEntries();
    CBoxAnswers boxes({ IDYES, IDYES });
    Run([&](HWND dialog) {
        HWND list = List(dialog);
        // The row is looked up anew each time, since a deletion moves the later ones up. The slash
        // keeps RSA1 rows out.
        for (const char* type : { "RSA /", "DSA /" }) {
            Select(list, FindRow(list, "127.0.0.1", type));
            SendMessageW(dialog, WM_COMMAND, ID_KNOWN_HOSTS_DELETE, 0);
        }
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(2u, boxes.Stop().size());
    EXPECT_EQ("(none)", File("known_hosts2"));
    // Comments and lines it cannot show are not written back.
    EXPECT_EQ(Ssh1Line("192.0.2.12", s_rsa1b) + "\r\n" + Ssh1Line("192.0.2.7", s_rsa1a) + "\r\n",
              File("known_hosts"));

    // known_hosts now holds the two SSH1 rows only; after the first is deleted the second is row
    // 0.
    CBoxAnswers again({ IDYES, IDYES });
    Run([&](HWND dialog) {
        for (int i = 0; i < 2; i++) {
            Select(List(dialog), 0);
            SendMessageW(dialog, WM_COMMAND, ID_KNOWN_HOSTS_DELETE, 0);
        }
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(2u, again.Stop().size());
    EXPECT_EQ("(none)", File("known_hosts"));
    EXPECT_EQ("(none)", File("known_hosts2"));
}

// Lines that cannot be shown are passed over; a file that cannot be read
// ends the dialog with the loading message.
TEST_F(DlgSSHKnownHostsTest, DamagedFilesShowOnlyTheirSoundLines)
{
    std::string good1 = Ssh1Line("192.0.2.7", s_rsa1a);
    std::string good2 = Ssh2Line("127.0.0.1", s_rsa);
    std::string blob = s_rsa.Field(1);
    // Dots are no base64 and no token end: the cut head still decodes.
    std::string longTail(9000, '.');
    struct Case {
        const char* name;
        std::string hosts1, hosts2;
        std::vector<std::string> addresses;
    } cases[] = {
        { "three fields", "192.0.2.9 1024 35\n" + good1 + "\n", "", { "192.0.2.7" } },
        { "a modulus with a letter", "192.0.2.9 1024 35 12a45\n" + good1, "", { "192.0.2.7" } },
        { "an exponent with a sign", "192.0.2.9 1024 -35 " + s_rsa1a.Field(2) + "\n", "", {} },
        { "a key that is no base64", "", "127.0.0.9 ssh-rsa ****\n" + good2, { "127.0.0.1" } },
        { "an unknown key type", "",
          "127.0.0.9 ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIA==\n" + good2 + "\r\n",
          { "127.0.0.1" } },
        { "a blob cut short", "", "127.0.0.9 ssh-rsa " + blob.substr(0, 40) + "\n" + good2,
          { "127.0.0.1" } },
        { "CR line ends", good1 + "\r", good2 + "\r", { "127.0.0.1", "192.0.2.7" } },
        { "a line longer than the reader keeps", "",
          "127.0.0.9 ssh-rsa " + blob + longTail + " 127.0.0.8 ssh-rsa " + blob + "\n" + good2,
          { "127.0.0.1", "127.0.0.9" } },
    };
    for (const Case& c : cases) {
        // WriteFiles leaves a file alone when its text is empty, so the files of the case before
        // must go first.
        RunHostCommand("rm -f " + ShellQuote(Folder() + "/known_hosts") + " " +
                       ShellQuote(Folder() + "/known_hosts2"));
        WriteFiles(c.hosts1, c.hosts2);
        std::vector<std::string> addresses;
        Run([&](HWND dialog) {
            for (const Row& r : Rows(List(dialog)))
                addresses.push_back(r.address);
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_EQ(c.addresses, addresses) << c.name;
    }
}

TEST_F(DlgSSHKnownHostsTest, AFileThatCannotBeReadEndsWithTheLoadingMessage)
{
    // A folder where the file should be cannot be read as one.
    RunHostCommand("mkdir " + ShellQuote(Folder() + "/known_hosts2"));
    CBoxAnswers boxes({ IDOK });
    bool shown = false;
    INT_PTR result = Run([&](HWND) { shown = true; });
    std::vector<std::string> texts = boxes.Stop();
    EXPECT_EQ(IDCANCEL, result);
    ASSERT_EQ(1u, texts.size());
    // Position 0 means that the message begins this way. The path that follows is not compared as
    // a whole, only its end further down.
    EXPECT_EQ(0u, texts[0].find("Loading known host list failed! Please check the known host "
                                "files in '"))
        << texts[0];
    EXPECT_NE(std::string::npos, texts[0].find("ssh_keys\\' and try again.")) << texts[0];
}

TEST_F(DlgSSHKnownHostsTest, ColumnWidthsAreStoredAndReadBack)
{
    WriteFourEntries();
    Run([&](HWND dialog) {
        HWND list = List(dialog);
        EXPECT_EQ(100, ListView_GetColumnWidth(list, 0));
        EXPECT_EQ(100, ListView_GetColumnWidth(list, 1));
        EXPECT_EQ(310, ListView_GetColumnWidth(list, 2));
        ListView_SetColumnWidth(list, 0, 77);
        ListView_SetColumnWidth(list, 1, 133);
        // The third width is not kept: 50 is set here, but the next dialog shows 310 again.
        ListView_SetColumnWidth(list, 2, 50);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    DWORD stored = 0, size = sizeof stored;
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY,
                                          L"SSH_KnownHosts_ColWidth_0", RRF_RT_REG_DWORD, NULL,
                                          &stored, &size));
    // Both widths share one DWORD, the first column in the low word and the second in the high
    // one: 133 * 65536 + 77 = 8716365.
    EXPECT_EQ(77u | 133u << 16, stored);
    Run([&](HWND dialog) {
        HWND list = List(dialog);
        EXPECT_EQ(77, ListView_GetColumnWidth(list, 0));
        EXPECT_EQ(133, ListView_GetColumnWidth(list, 1));
        EXPECT_EQ(310, ListView_GetColumnWidth(list, 2));
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    // A value of another type counts as none.
    HKEY key;
    RegCreateKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, NULL, 0, KEY_WRITE, NULL, &key,
                    NULL);
    // Four bytes like a DWORD, so the size alone does not give it away: taken as a number, the low
    // word would make the first column 16 wide. The default of 100 shows that the type counts.
    RegSetValueExW(key, L"SSH_KnownHosts_ColWidth_0", 0, REG_BINARY, (const BYTE*)"\x10\0\x10\0",
                   4);
    RegCloseKey(key);
    Run([&](HWND dialog) {
        EXPECT_EQ(100, ListView_GetColumnWidth(List(dialog), 0));
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
}

// The key folder on a full file system, then on a read-only one: the
// retry question comes, and after No the old file is as it was.
TEST_F(DlgSSHKnownHostsTest, ASaveThatCannotWriteKeepsTheOldFile)
{
    std::string folder = Folder();
    struct Case {
        const char* name;
        std::string setUp;
    } cases[] = {
        { "full", "mount -t tmpfs -o size=64k tmpfs " + ShellQuote(folder) },
        { "read-only", "mount --bind " + ShellQuote(folder) + " " + ShellQuote(folder) },
    };
    for (const Case& c : cases) {
        // Mounting needs the rights for it; without them the test stops here. The files are
        // written after the mount, so they lie on the file system that is then filled or made
        // read-only. The bind mount puts the folder over itself, which lets it alone become
        // read-only.
        ASSERT_EQ(0, RunHostCommand(c.setUp)) << c.name;
        WriteFourEntries();
        std::string before1 = File("known_hosts"), before2 = File("known_hosts2");
        // 100 KB do not fit into 64 KB, so dd is expected to fail once the space is used up and
        // its result is not checked.
        if (std::string(c.name) == "full")
            RunHostCommand("dd if=/dev/zero of=" + ShellQuote(folder + "/filler") +
                           " bs=1k count=100 2>/dev/null");
        else
            ASSERT_EQ(0, RunHostCommand("mount -o remount,bind,ro " + ShellQuote(folder)));
        // Yes to the deletion, Yes to the first retry question, No to the second. The dialog then
        // still ends with IDOK.
        CBoxAnswers boxes({ IDYES, IDYES, IDNO });
        INT_PTR result = Run([&](HWND dialog) {
            Select(List(dialog), 0);
            SendMessageW(dialog, WM_COMMAND, ID_KNOWN_HOSTS_DELETE, 0);
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        });
        std::vector<std::string> texts = boxes.Stop();
        EXPECT_EQ(IDOK, result) << c.name;
        ASSERT_EQ(3u, texts.size()) << c.name;
        for (int i = 1; i < 3; i++)
            EXPECT_EQ("Saving known host list failed! Please make sure you have enough free "
                      "storage space and proper write-permission. Retry?",
                      texts[i])
                << c.name;
        EXPECT_EQ(before1, File("known_hosts")) << c.name;
        EXPECT_EQ(before2, File("known_hosts2")) << c.name;
        // Unmounted in each round, or the next case would mount on top of it and TearDown could
        // not remove the folder.
        RunHostCommand("umount " + ShellQuote(folder));
    }
}

// The fingerprint routines over key material of the test's own: a blob cut
// at every length never gives a type, and absurd string lengths neither.
TEST(KnownHostsFingerprints, BlobsCutOrWithAbsurdLengthsGiveNoType)
{
    // "ssh-rsa", e = 3, n = 0x00C5 0x01: a whole blob, then cut.
    const unsigned char whole[] = { 0, 0, 0, 7, 's', 's', 'h', '-', 'r', 's', 'a', 0, 0, 0, 1,
                                    3, 0, 0, 0, 3, 0, 0xC5, 1 };
    auto base64 = [](const unsigned char* bytes, int n) {
        char text[256];
        Base64Encode(text, sizeof text, bytes, n);
        return std::string(text);
    };
    char type[64], fingerprint[48];
    BOOL oom = FALSE;
    std::string all = base64(whole, sizeof whole);
    ASSERT_TRUE(FingerprintSSH2(all.c_str(), (int)all.size(), type, fingerprint, &oom));
    // The zero byte before C5 counts for nothing, and C5 has its top bit set: two bytes, 16 bits.
    EXPECT_STREQ("RSA / 16 bits / SSH2", type);
    EXPECT_EQ(47u, strlen(fingerprint));
    // whole has 4 + 7 + 4 + 1 + 4 + 3 = 23 bytes, so the cuts are 1 to 22 long. The good blob has
    // filled fingerprint before; a cut one must empty it, not leave the old text.
    for (int n = 1; n < (int)sizeof whole; n++) {
        std::string cut = base64(whole, n);
        EXPECT_FALSE(FingerprintSSH2(cut.c_str(), (int)cut.size(), type, fingerprint, &oom))
            << n;
        EXPECT_STREQ("", fingerprint) << n;
    }
    // Besides 0, the largest signed and unsigned numbers and one that wraps: 0xFFFFFFFD + 4 is 1
    // in 32 bits, so a check that adds before it compares would let it pass.
    for (unsigned int length : { 0u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFDu }) {
        // The three length fields start at 0, at 4 + 7 = 11 and at 11 + 4 + 1 = 16. Lengths are
        // written with the highest byte first.
        for (int field : { 0, 11, 16 }) {
            unsigned char bad[sizeof whole];
            memcpy(bad, whole, sizeof whole);
            bad[field] = (unsigned char)(length >> 24);
            bad[field + 1] = (unsigned char)(length >> 16);
            bad[field + 2] = (unsigned char)(length >> 8);
            bad[field + 3] = (unsigned char)length;
            std::string text = base64(bad, sizeof bad);
            // An empty n is a number of no bits; every other length does
            // not fit.
            bool typed = length == 0 && field == 16;
            EXPECT_EQ(typed, !!FingerprintSSH2(text.c_str(), (int)text.size(), type,
                                               fingerprint, &oom))
                << length << " at " << field;
            EXPECT_STREQ(typed ? "RSA / 0 bits / SSH2" : "", type) << length << " at " << field;
        }
    }
    // A length that does not fit must be refused as bad data, not reported as a lack of memory.
    EXPECT_FALSE(oom);
}

TEST(KnownHostsFingerprints, Ssh1TakesOnlyDecimalNumbersAndMatchesTheSessionCheck)
{
    // 0xC50177 is 12910967 and 0x010001 is 65537, the same key that the first two cases give in
    // decimal. The expected fingerprint comes from the routine that works on the bytes, so both
    // ways must agree.
    const unsigned char n[] = { 0xC5, 0x01, 0x77 };
    const unsigned char e[] = { 0x01, 0x00, 0x01 };
    Ssh1HostKey key = { e, 3, n, 3 };
    char expected[48];
    Ssh1HostKeyFingerprint(expected, &key);
    struct Case {
        const char* exponent;
        const char* modulus;
        UINT bits;
    } cases[] = {
        { "65537", "12910967", 24 },
        { "65537", "0012910967", 24 },
        { "65537", "1291096a", 0 },
        { "+65537", "12910967", 0 },
        { "65537", "", 0 },
        { "", "12910967", 0 },
        { "65537", "0", 0 },
    };
    for (const Case& c : cases) {
        char fingerprint[48] = "x";
        BOOL oom = FALSE;
        UINT bits = FingerprintSSH1(fingerprint, c.exponent, (int)strlen(c.exponent), c.modulus,
                                    (int)strlen(c.modulus), &oom);
        // Leading zeros do not change the number: 0012910967 still has 24 bits. A sign, a letter,
        // an empty text or a modulus of 0 gives 0 bits, and the "x" put in before must be gone.
        EXPECT_EQ(c.bits, bits) << c.modulus;
        EXPECT_STREQ(c.bits ? expected : "", fingerprint) << c.modulus;
        EXPECT_FALSE(oom);
    }
}

} // namespace
