/*
 * Checks how server host keys are looked up, recorded and shown to the user, first by calling the
 * functions on a scratch file and then through real SSH logins. The fixtures build on each other:
 * a temporary folder, then a registry value that can move the key folder into it, then an sshd
 * server shared by the login suite. Setup runs from the base upwards and teardown in reverse. The
 * registry value is one per user, so two runs at the same time would disturb each other. Login
 * outcomes are read from the file left behind and from the events the owner window collected.
 */
#include "platform/win32.h"
#include <shlobj.h>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "ui_test.h"
#include "SshHostTools.h"
#include "SshPeerOwner.h"
#include "SshPeerServers.h"
#include "SshTestKeys.h"
#include "connections/ssh/KnownHosts.h"
#include "connections/ssh/SshKeyFolder.h"

namespace {

// Converts UTF-8 to the 16-bit units the Windows calls take. The text has to fit in MAX_PATH units
// with its terminator. Using char16_t lets results be compared with u"" literals whatever the
// width of wchar_t.
std::u16string Wide(const std::string& text)
{
    WCHAR buffer[MAX_PATH];
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, buffer, MAX_PATH);
    return std::u16string((const char16_t*)buffer, lstrlenW(buffer));
}

std::u16string Wide(const WCHAR* text)
{
    return std::u16string((const char16_t*)text, lstrlenW(text));
}

// Gives each test a fresh folder and one file name in two spellings: unixPath for the host tools,
// path for the functions under test. The file itself is not created, so a test starts without one.
class KnownHostsFile : public testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeHostTempDir("vexaro-known-hosts");
        ASSERT_FALSE(dir.empty());
        unixPath = dir + "/known_hosts2";
        path = Wide(WindowsPathOf(unixPath));
    }
    void TearDown() override { RemoveHostTree(dir); }

    // Replaces the whole file. A failed assertion leaves this helper but not the calling test.
    void Write(const std::string& text) { ASSERT_TRUE(WriteHostFile(unixPath, text)); }
    std::string Read()
    {
        std::string text;
        ReadHostFile(unixPath, &text);
        return text;
    }
    const WCHAR* Path() const { return (const WCHAR*)path.c_str(); }

    std::string dir, unixPath;
    std::u16string path;
};

struct Ssh2Case {
    const char* name;
    const char* file;       // NULL: no file
    const char* type;
    const char* key;
    KnownHostResult result;
};

const Ssh2Case kSsh2Cases[] = {
    {"no file", NULL, "ssh-rsa", "KEY", KNOWN_HOST_NONE},
    {"recorded", "10.0.0.1 ssh-rsa KEY\n", "ssh-rsa", "KEY", KNOWN_HOST_MATCH},
    {"CR LF lines and runs of blanks", "x y z\r\n \t10.0.0.1 \t ssh-rsa\t\tKEY\r\n", "ssh-rsa",
     "KEY", KNOWN_HOST_MATCH},
    {"other key", "10.0.0.1 ssh-rsa KEY\n", "ssh-rsa", "OTHER", KNOWN_HOST_CHANGED},
    {"key of which the recorded one is a prefix", "10.0.0.1 ssh-rsa KE\n", "ssh-rsa", "KEY",
     KNOWN_HOST_CHANGED},
    {"address that is a prefix of the recorded one", "10.0.0.12 ssh-rsa KEY\n", "ssh-rsa",
     "KEY", KNOWN_HOST_NONE},
    {"other type recorded: asked as new", "10.0.0.1 ssh-dss DKEY\n", "ssh-rsa", "KEY",
     KNOWN_HOST_NONE},
    {"other type first, then this one", "10.0.0.1 ssh-dss D\n10.0.0.1 ssh-rsa KEY\n",
     "ssh-rsa", "KEY", KNOWN_HOST_MATCH},
    {"the first line decides", "10.0.0.1 ssh-rsa OLD\n10.0.0.1 ssh-rsa KEY\n", "ssh-rsa",
     "KEY", KNOWN_HOST_CHANGED},
    {"type without key", "10.0.0.1 ssh-rsa\n", "ssh-rsa", "KEY", KNOWN_HOST_CHANGED},
    {"address alone on a line", "10.0.0.1\n", "ssh-rsa", "KEY", KNOWN_HOST_CHANGED},
    {"address alone at the end of the file", "10.0.0.1", "ssh-rsa", "KEY", KNOWN_HOST_NONE},
    {"commented line", "# 10.0.0.1 ssh-rsa OLD\n10.0.0.1 ssh-rsa KEY\n", "ssh-rsa", "KEY",
     KNOWN_HOST_MATCH},
};

TEST_F(KnownHostsFile, Ssh2LookupByAddressAndType)
{
    for (const Ssh2Case& c : kSsh2Cases) {
        // Takes away the previous case's file, so the case with no file really has none. On the
        // first turn there is nothing to delete and the failure does not matter.
        DeleteFileW(Path());
        if (c.file)
            Write(c.file);
        EXPECT_EQ(LookupSsh2KnownHost("10.0.0.1", c.type, c.key, Path()), c.result) << c.name;
    }
}

TEST_F(KnownHostsFile, Ssh2AppendKeepsEveryLineALine)
{
    EXPECT_TRUE(AppendSsh2KnownHost("10.0.0.1", "ssh-rsa", "KEY", Path()));
    EXPECT_EQ(Read(), "10.0.0.1 ssh-rsa KEY\n");
    // A line written without its line end by another writer stays whole.
    Write("10.0.0.2 ssh-dss OTHER");
    EXPECT_TRUE(AppendSsh2KnownHost("10.0.0.1", "ssh-rsa", "KEY", Path()));
    EXPECT_EQ(Read(), "10.0.0.2 ssh-dss OTHER\n10.0.0.1 ssh-rsa KEY\n");
    EXPECT_EQ(LookupSsh2KnownHost("10.0.0.2", "ssh-dss", "OTHER", Path()), KNOWN_HOST_MATCH);
    EXPECT_EQ(LookupSsh2KnownHost("10.0.0.1", "ssh-rsa", "KEY", Path()), KNOWN_HOST_MATCH);
}

// Owns the bytes of the exponent and modulus. Key() only points into the two strings, so the
// RsaKey must outlive that view and stay unchanged while it is in use.
struct RsaKey {
    std::string e, n;
    Ssh1HostKey Key() const
    {
        return { (const BYTE*)e.data(), (int)e.size(), (const BYTE*)n.data(), (int)n.size() };
    }
};

TEST_F(KnownHostsFile, Ssh1KeysMadeByOpenSsl)
{
    RsaKey key, other, shortKey;
    ASSERT_TRUE(MakeRsaKey(1024, 65537, &key.e, &key.n));
    ASSERT_TRUE(MakeRsaKey(1024, 65537, &other.e, &other.n));
    // A second size and exponent show that the numbers in the file are taken from each key.
    ASSERT_TRUE(MakeRsaKey(768, 35, &shortKey.e, &shortKey.n));
    Ssh1HostKey k = key.Key(), o = other.Key(), s = shortKey.Key();
    EXPECT_EQ(LookupSsh1KnownHost(&k, "10.0.0.1", Path()), KNOWN_HOST_NONE);
    ASSERT_TRUE(AppendSsh1KnownHost(&k, "10.0.0.1", Path()));
    ASSERT_TRUE(AppendSsh1KnownHost(&s, "10.0.0.3", Path()));
    std::string text = Read();
    // The 20 characters cover the address, bit count and exponent with the blank after each. The
    // modulus differs on each run and is checked through the lookups instead.
    EXPECT_EQ(text.compare(0, 20, "10.0.0.1 1024 65537 "), 0) << text;
    EXPECT_NE(text.find("\n10.0.0.3 768 35 "), std::string::npos) << text;
    EXPECT_EQ(LookupSsh1KnownHost(&k, "10.0.0.1", Path()), KNOWN_HOST_MATCH);
    EXPECT_EQ(LookupSsh1KnownHost(&s, "10.0.0.3", Path()), KNOWN_HOST_MATCH);
    EXPECT_EQ(LookupSsh1KnownHost(&o, "10.0.0.1", Path()), KNOWN_HOST_CHANGED);
    EXPECT_EQ(LookupSsh1KnownHost(&k, "10.0.0.12", Path()), KNOWN_HOST_NONE);
    // This address is recorded with the 768-bit key, so the 1024-bit one is a change and not a new
    // host.
    EXPECT_EQ(LookupSsh1KnownHost(&k, "10.0.0.3", Path()), KNOWN_HOST_CHANGED);
    // A line that stops before the modulus still names the host, so it too counts as a change.
    Write("10.0.0.1 1024 65537\n");
    EXPECT_EQ(LookupSsh1KnownHost(&k, "10.0.0.1", Path()), KNOWN_HOST_CHANGED);
}

TEST_F(KnownHostsFile, Ssh1FingerprintIsMd5OfModulusThenExponent)
{
    RsaKey key;
    ASSERT_TRUE(MakeRsaKey(1024, 65537, &key.e, &key.n));
    // The raw bytes are joined with no lengths or separators between them, so the digest depends
    // on this order.
    ASSERT_TRUE(WriteHostFile(dir + "/numbers", key.n + key.e));
    std::string sum;
    ASSERT_EQ(RunHostCommand("md5sum " + dir + "/numbers", &sum), 0);
    std::string expected;
    // Turns the 32 hex digits into 16 pairs with 15 colons between them, 47 characters; with the
    // terminator that fills the 48 bytes of fingerprint.
    for (size_t i = 0; i < 32; i += 2)
        expected += (i ? ":" : "") + sum.substr(i, 2);
    Ssh1HostKey k = key.Key();
    char fingerprint[48];
    Ssh1HostKeyFingerprint(fingerprint, &k);
    EXPECT_EQ(fingerprint, expected);
}

// The key folder follows the address-book root of the registry.
class KeyFolder : public KnownHostsFile {
protected:
    // Remembers the user's own value before a test changes it; hadValue records whether there was
    // one to put back.
    void SetUp() override
    {
        KnownHostsFile::SetUp();
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Brimel Networks\\Vexaro", 0, NULL, 0,
                        KEY_ALL_ACCESS, NULL, &key, NULL);
        DWORD size = sizeof saved;
        hadValue = RegQueryValueExW(key, L"AddrBookRootDir", NULL, NULL, (BYTE*)saved, &size) ==
                   ERROR_SUCCESS;
    }
    // Puts the saved value back as text, whatever type the test left, or removes the value if none
    // was read at the start.
    void TearDown() override
    {
        if (hadValue)
            RegSetValueExW(key, L"AddrBookRootDir", 0, REG_SZ, (const BYTE*)saved,
                           (lstrlenW(saved) + 1) * sizeof(WCHAR));
        else
            RegDeleteValueW(key, L"AddrBookRootDir");
        RegCloseKey(key);
        KnownHostsFile::TearDown();
    }

    void SetRoot(const std::u16string& root)
    {
        // The size is in bytes and includes the terminator that c_str() supplies.
        RegSetValueExW(key, L"AddrBookRootDir", 0, REG_SZ, (const BYTE*)root.c_str(),
                       (DWORD)(root.size() + 1) * sizeof(WCHAR));
    }

    HKEY key = NULL;
    WCHAR saved[MAX_PATH] = {};
    bool hadValue = false;
};

TEST_F(KeyFolder, UnderTheAddressBookRootCreatedWhenMissing)
{
    // Nothing has made "book" yet, so the call has to create both it and the folder below it.
    std::u16string root = Wide(WindowsPathOf(dir + "/book"));
    SetRoot(root);
    WCHAR folder[SSH_KEY_PATH_SIZE];
    GetSshKeyFolder(folder);
    EXPECT_EQ(Wide(folder), root + u"\\ssh_keys\\");
    EXPECT_NE(GetFileAttributesW(folder), INVALID_FILE_ATTRIBUTES);
}

TEST_F(KeyFolder, UnderMyDocumentsWithoutARoot)
{
    RegDeleteValueW(key, L"AddrBookRootDir");
    WCHAR documents[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathW(NULL, documents, CSIDL_PERSONAL, TRUE));
    WCHAR folder[SSH_KEY_PATH_SIZE];
    GetSshKeyFolder(folder);
    EXPECT_EQ(Wide(folder), Wide(documents) + u"\\Vexaro\\ssh_keys\\");
    EXPECT_NE(GetFileAttributesW(folder), INVALID_FILE_ATTRIBUTES);
}

TEST_F(KeyFolder, ATrailingBackslashIsNotDoubled)
{
    std::u16string root = Wide(WindowsPathOf(dir + "/book"));
    SetRoot(root + u"\\");
    WCHAR folder[SSH_KEY_PATH_SIZE];
    EXPECT_EQ(Wide(GetSshKeyFolder(folder)), root + u"\\ssh_keys\\");
}

// A value longer than its 520 bytes, or not text, cannot be read.
TEST_F(KeyFolder, AnUnreadableRootMeansMyDocuments)
{
    WCHAR documents[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathW(NULL, documents, CSIDL_PERSONAL, TRUE));
    std::u16string expected = Wide(documents) + u"\\Vexaro\\ssh_keys\\";
    // 303 characters and the terminator take 608 bytes, more than the 520 that can be read.
    SetRoot(u"C:\\" + std::u16string(300, u'x'));
    WCHAR folder[SSH_KEY_PATH_SIZE];
    EXPECT_EQ(Wide(GetSshKeyFolder(folder)), expected);
    // Four bytes would fit, so this value is turned down for its type and not its size.
    DWORD number = 5;
    RegSetValueExW(key, L"AddrBookRootDir", 0, REG_DWORD, (const BYTE*)&number, sizeof number);
    EXPECT_EQ(Wide(GetSshKeyFolder(folder)), expected);
}

// The host-key check of real protocol 2 logins against sshd, with an owner
// window that answers like the main window and cancels every prompt that
// follows an accepted key.
enum BoxAnswer { BOX_UNHANDLED, BOX_OWNER_GONE, BOX_NO, BOX_YES };

// "type base64" of a one-line public key file, and its MD5 fingerprint.
struct HostKeyText {
    std::string line, fingerprint;
};

// The fingerprint comes from ssh-keygen, so the expected text does not depend on the client's own
// calculation.
HostKeyText ReadHostKey(const std::string& path)
{
    HostKeyText key;
    std::string text, listing;
    ReadHostFile(path + ".pub", &text);
    // Cuts at the second blank: "ssh-rsa KEY other" gives "ssh-rsa KEY", without the trailing
    // comment, which is not part of a recorded line.
    key.line = text.substr(0, text.find(' ', text.find(' ') + 1));
    RunHostCommand("ssh-keygen -l -E md5 -f " + ShellQuote(path + ".pub"), &listing);
    // The 47 characters after the mark are 16 hex pairs and 15 colons. Without the mark the
    // fingerprint stays empty, which SetUp() catches by its size for the two server keys.
    size_t at = listing.find("MD5:");
    if (at != std::string::npos)
        key.fingerprint = listing.substr(at + 4, 47);
    return key;
}

SshPeerServer g_sshd;

class HostKeyCheck : public KeyFolder {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(StartSshdPeer(&g_sshd, &error)) << error;
        // Made once the server is already running and not handed to it: this key plays the one
        // recorded earlier under the same address.
        RunHostCommand("ssh-keygen -q -t rsa -b 2048 -N '' -C other -f " + g_sshd.dir +
                       "/other");
    }
    static void TearDownTestSuite() { StopSshPeer(&g_sshd); }

    void SetUp() override
    {
        KeyFolder::SetUp();
        SetRoot(Wide(WindowsPathOf(dir + "/book")));
        WCHAR folder[SSH_KEY_PATH_SIZE];
        // Called to create the folder, since cases write known_hosts2 before the client runs.
        ASSERT_NE(GetSshKeyFolder(folder)[0], 0);
        // From here on Write() and Read() work on the client's own file. path still names the base
        // fixture's file, so Path() is not for these tests.
        unixPath = dir + "/book/ssh_keys/known_hosts2";
        rsa = ReadHostKey(g_sshd.dir + "/host_rsa");
        dss = ReadHostKey(g_sshd.dir + "/host_dsa");
        other = ReadHostKey(g_sshd.dir + "/other");
        ASSERT_EQ(rsa.fingerprint.size(), 47u);
        ASSERT_EQ(dss.fingerprint.size(), 47u);
    }

    // One login offering the host-key method of the table's slot.
    void Login(BYTE hostKey, BoxAnswer answer, CSshPeerOwner* owner)
    {
        Ssh2Prefs prefs;
        DefaultSsh2Prefs(&prefs);
        // Filling the list with end marks leaves hostKey[0] as the only offer, so the case knows
        // which of the server's keys will be presented.
        memset(prefs.hostKey, SSH_METHOD_LIST_END, sizeof prefs.hostKey);
        prefs.hostKey[0] = hostKey;
        memset(prefs.auth, SSH_METHOD_LIST_END, sizeof prefs.auth);
        prefs.auth[0] = 0;  // password: its prompt is cancelled
        owner->m_bHandleBoxes = answer != BOX_UNHANDLED;
        owner->m_nBoxAnswer = answer == BOX_YES ? IDYES : IDNO;
        // The window is destroyed at the host address event, which comes before the question, so
        // the question has no window to go to.
        if (answer == BOX_OWNER_GONE)
            owner->m_onEvent = [owner](int code) {
                if (code == SSHEV_GET_HOST_ADDRESS)
                    DestroyWindow(owner->m_hWnd);
            };
        // The login need not succeed: reaching the password prompt is enough to show that the key
        // was accepted.
        ASSERT_TRUE(owner->Start(g_sshd.port, "vexaro-nobody", NULL, SSH_PROTO_SSH2, &prefs));
        if (answer == BOX_OWNER_GONE) {
            // The end is posted to the window that is gone.
            PumpUntil([&] { return WaitForSingleObject(owner->m_pConnection->m_hWorker, 0) ==
                                   WAIT_OBJECT_0; },
                      30000);
            // Set by hand because the destroyed window can no longer receive the end event; the
            // stale handle is dropped before Finish() runs.
            owner->m_hWnd = NULL;
            owner->m_bEnded = true;
        }
        EXPECT_TRUE(owner->WaitFor(SSHEV_WORKER_ENDED) || answer == BOX_OWNER_GONE);
        owner->Finish();
    }

    std::string Question(const HostKeyText& k, const char* type) const
    {
        return std::string("The authenticity of host '127.0.0.1' can't be established. The "
                           "fingerprint for the ") +
               type + " key sent by the remote host is :\n\n" + k.fingerprint +
               "\n\nAre you sure you want to continue connecting and add the fingerprint "
               "to the known host list?\n";
    }

    // R, D and O stand for lines of the server's RSA and DSA keys and of
    // another RSA key.
    std::string Lines(const char* spec) const
    {
        // Lines come in the order of the letters: "DR" gives the DSA line and then the RSA line.
        std::string text;
        for (const char* p = spec; *p; p++) {
            const HostKeyText& k = *p == 'R' ? rsa : *p == 'D' ? dss : other;
            text += "127.0.0.1 " + k.line + "\n";
        }
        return text;
    }

    HostKeyText rsa, dss, other;
};

struct HostKeyCase {
    const char* name;
    const char* before;     // known_hosts2, as Lines spells it; "/" makes it a folder
    bool dss;               // the client offers ssh-dss alone, else ssh-rsa
    BoxAnswer answer;
    // In turn: the yes/no question came up, the login went on to a prompt, the changed-key warning
    // came up.
    bool asked, accepted, warned;
    const char* after;
};

const char kAppendFailed[] = "Updating known host file failed!\n";

// The answers work against the expected result. A recorded key is paired with No, so a needless
// question would stop the login; a changed key is paired with Yes, so asking would let it through.
// An unhandled question counts as a refusal. "OR" shows an outdated first line winning over the
// right second one, and "D" becoming "DR" shows a new type added behind the recorded one.
const HostKeyCase kHostKeyCases[] = {
    {"new key, question not handled", "", false, BOX_UNHANDLED, true, false, false, ""},
    {"new key, owner gone at the question", "", false, BOX_OWNER_GONE, false, false, false, ""},
    {"new key refused", "", false, BOX_NO, true, false, false, ""},
    {"new key accepted and stored", "", false, BOX_YES, true, true, false, "R"},
    {"recorded key", "R", false, BOX_NO, false, true, false, "R"},
    {"changed key", "O", false, BOX_YES, false, false, true, "O"},
    {"changed key in the first line", "OR", false, BOX_YES, false, false, true, "OR"},
    {"only another type recorded: asked as new", "D", false, BOX_YES, true, true, false, "DR"},
    {"recorded key of the second type", "RD", true, BOX_NO, false, true, false, "RD"},
    {"new key of the second type", "R", true, BOX_YES, true, true, false, "RD"},
    {"new key accepted, file not writable", "/", false, BOX_YES, true, true, false, ""},
};

TEST_F(HostKeyCheck, NewKeysOnlyWithConsentChangedKeysNever)
{
    for (const HostKeyCase& c : kHostKeyCases) {
        RunHostCommand("rm -rf " + ShellQuote(unixPath));
        // A folder in the file's place makes the append fail even for a user whom file permissions
        // would not stop.
        bool unwritable = strcmp(c.before, "/") == 0;
        if (unwritable)
            RunHostCommand("mkdir " + ShellQuote(unixPath));
        else if (c.before[0])
            Write(Lines(c.before));
        CSshPeerOwner owner;
        Login(c.dss ? 1 : 0, c.answer, &owner);
        const HostKeyText& offered = c.dss ? dss : rsa;
        const char* type = c.dss ? "ssh-dss" : "ssh-rsa";
        // Every case gets as far as the check.
        EXPECT_EQ(owner.Count(SSHEV_GET_HOST_ADDRESS), 1) << c.name;
        EXPECT_EQ(Read(), unwritable ? "" : Lines(c.after)) << c.name;
        // The password prompt comes only after the key check, so its presence tells how the check
        // ended.
        EXPECT_EQ(owner.Count(SSHEV_PROMPT) > 0, c.accepted) << c.name;
        // A key that could not be stored is said so, and the login goes on.
        EXPECT_EQ(owner.Texts(SSHEV_MESSAGE_BOX),
                  (c.asked ? Question(offered, type) : "") + (unwritable ? kAppendFailed : ""))
            << c.name;
        // Flags are kept in order of arrival: when the key cannot be stored, the question is first
        // and the failure notice last.
        std::vector<DWORD> flags;
        for (const SshPeerEvent& event : owner.m_events) {
            if (event.code == SSHEV_MESSAGE_BOX)
                flags.push_back(event.flags);
        }
        if (c.asked)
            EXPECT_EQ(flags[0], (DWORD)(MB_YESNO | MB_ICONEXCLAMATION)) << c.name;
        if (unwritable)
            EXPECT_EQ(flags.back(), (DWORD)MB_ICONSTOP) << c.name;
        std::string warning = owner.Texts(SSHEV_WARNING_BOX);
        EXPECT_EQ(owner.Count(SSHEV_WARNING_BOX), c.warned ? 1 : 0) << c.name;
        if (c.warned)
            EXPECT_NE(warning.find("has just been changed. The fingerprint for the " +
                                   std::string(type) + " key sent by the remote host is :\n\n" +
                                   offered.fingerprint + "\n\n"),
                      std::string::npos)
                << c.name << ": " << warning;
        // A result of 0 means the error begins with this sentence. With the owner gone no window
        // is left to receive the error, so that case is skipped.
        if (!c.accepted && c.answer != BOX_OWNER_GONE)
            EXPECT_EQ(owner.Texts(SSHEV_ERROR).find("Host key verification failed."), 0u)
                << c.name << ": " << owner.Texts(SSHEV_ERROR);
    }
}

}  // namespace
