#include "platform/win32.h"
#include <shlobj.h>
#include <string>
#include "gtest_wrap.h"
#include "SshHostTools.h"
#include "SshTestKeys.h"
#include "connections/ssh/KnownHosts.h"
#include "connections/ssh/SshKeyFolder.h"

namespace {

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
    ASSERT_TRUE(MakeRsaKey(768, 35, &shortKey.e, &shortKey.n));
    Ssh1HostKey k = key.Key(), o = other.Key(), s = shortKey.Key();
    EXPECT_EQ(LookupSsh1KnownHost(&k, "10.0.0.1", Path()), KNOWN_HOST_NONE);
    ASSERT_TRUE(AppendSsh1KnownHost(&k, "10.0.0.1", Path()));
    ASSERT_TRUE(AppendSsh1KnownHost(&s, "10.0.0.3", Path()));
    std::string text = Read();
    EXPECT_EQ(text.compare(0, 20, "10.0.0.1 1024 65537 "), 0) << text;
    EXPECT_NE(text.find("\n10.0.0.3 768 35 "), std::string::npos) << text;
    EXPECT_EQ(LookupSsh1KnownHost(&k, "10.0.0.1", Path()), KNOWN_HOST_MATCH);
    EXPECT_EQ(LookupSsh1KnownHost(&s, "10.0.0.3", Path()), KNOWN_HOST_MATCH);
    EXPECT_EQ(LookupSsh1KnownHost(&o, "10.0.0.1", Path()), KNOWN_HOST_CHANGED);
    EXPECT_EQ(LookupSsh1KnownHost(&k, "10.0.0.12", Path()), KNOWN_HOST_NONE);
    EXPECT_EQ(LookupSsh1KnownHost(&k, "10.0.0.3", Path()), KNOWN_HOST_CHANGED);
    Write("10.0.0.1 1024 65537\n");
    EXPECT_EQ(LookupSsh1KnownHost(&k, "10.0.0.1", Path()), KNOWN_HOST_CHANGED);
}

TEST_F(KnownHostsFile, Ssh1FingerprintIsMd5OfModulusThenExponent)
{
    RsaKey key;
    ASSERT_TRUE(MakeRsaKey(1024, 65537, &key.e, &key.n));
    ASSERT_TRUE(WriteHostFile(dir + "/numbers", key.n + key.e));
    std::string sum;
    ASSERT_EQ(RunHostCommand("md5sum " + dir + "/numbers", &sum), 0);
    std::string expected;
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
    void SetUp() override
    {
        KnownHostsFile::SetUp();
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Brimel Networks\\Vexaro", 0, NULL, 0,
                        KEY_ALL_ACCESS, NULL, &key, NULL);
        DWORD size = sizeof saved;
        hadValue = RegQueryValueExW(key, L"AddrBookRootDir", NULL, NULL, (BYTE*)saved, &size) ==
                   ERROR_SUCCESS;
    }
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

    HKEY key = NULL;
    WCHAR saved[MAX_PATH] = {};
    bool hadValue = false;
};

TEST_F(KeyFolder, UnderTheAddressBookRootCreatedWhenMissing)
{
    std::u16string root = Wide(WindowsPathOf(dir + "/book"));
    RegSetValueExW(key, L"AddrBookRootDir", 0, REG_SZ, (const BYTE*)root.c_str(),
                   (DWORD)(root.size() + 1) * sizeof(WCHAR));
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

}  // namespace
