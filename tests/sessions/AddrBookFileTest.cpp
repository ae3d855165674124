// Naming address-book files on Wine's own disk: numbered names, names
// that must not leave the type folder, roots as stored, and the edited
// file kept until its saver replaces it.
#include "platform/win32.h"
#include <set>
#include <string>
#include "gtest_wrap.h"
#include "connections/AddrBookRoot.h"
#include "sessions/AddrBookFile.h"

namespace {

// Checks how address-book files are named and placed, using real files below a folder on C: that
// belongs to the test process. SetUp empties that folder and stores it as the root; Create then
// asks for a file with an empty path and returns the chosen path as plain text, to be compared
// with InTelnet. List collects the paths below a folder, both for comparing the drive before and
// after and for RemoveTree. W only casts the string's own buffer, so its result is valid no longer
// than that string.
const WCHAR* W(const std::u16string& text)
{
    return (const WCHAR*)text.c_str();
}

const WCHAR kProgramKey[] = L"Software\\Brimel Networks\\Vexaro";

// For comparing and printing only: characters outside ASCII turn into question marks, so different
// names can look alike.
std::string Narrow(const WCHAR* text)
{
    std::string out;
    for (; *text; text++)
        out += *text < 128 ? (char)*text : '?';
    return out;
}

// Writes the text to the registry unchecked, so a test can also store a root that must be refused
// later.
void SetStoredRoot(const WCHAR* root)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, NULL, 0,
                                             KEY_SET_VALUE, NULL, &key, NULL));
    RegSetValueExW(key, L"AddrBookRootDir", 0, REG_SZ, (const BYTE*)root,
                   (lstrlenW(root) + 1) * sizeof(WCHAR));
    RegCloseKey(key);
}

// Every path under a folder, recursively.
void List(const std::u16string& folder, std::set<std::u16string>* out)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(W(folder + u"\\*"), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        std::u16string name = (const char16_t*)data.cFileName;
        // These two entries lead back to the folder and its parent; following them would keep the
        // recursion from ending.
        if (name == u"." || name == u"..")
            continue;
        out->insert(folder + u"\\" + name);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            List(folder + u"\\" + name, out);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

void RemoveTree(const std::u16string& folder)
{
    std::set<std::u16string> paths;
    List(folder, &paths);
    // A folder's path is the beginning of its children's paths and sorts before them, so going
    // backwards empties a folder before removing it. DeleteFileW fails on a folder, which then
    // goes to RemoveDirectoryW.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        if (!DeleteFileW(W(*it)))
            RemoveDirectoryW(W(*it));
    }
    RemoveDirectoryW(W(folder));
}

class AddrBookFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WCHAR name[64];
        // The process number keeps test programs running at the same time out of each other's
        // folder.
        wsprintfW(name, L"vexaro-book-%u", GetCurrentProcessId());
        card = (const char16_t*)name;
        // An aborted run with the same process number may have left files, which would change the
        // numbering.
        RemoveTree(u"C:\\" + card);
        ASSERT_TRUE(CreateDirectoryW(W(u"C:\\" + card), NULL)) << GetLastError();
        // Stored as a card's root: it lies on C: whatever the current drive.
        SetStoredRoot(W(u"\\" + card + u"\\Vexaro"));
        SetCurrentDirectoryW(L"Z:\\tmp");
        telnet = u"C:\\" + card + u"\\Vexaro\\Telnet";
    }

    void TearDown() override
    {
        RemoveTree(u"C:\\" + card);
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_SET_VALUE, &key) == 0) {
            RegDeleteValueW(key, L"AddrBookRootDir");
            RegCloseKey(key);
        }
    }

    // The empty path asks for a new name; a path that is already filled in is kept, as the edited
    // file below shows.
    std::string Create(const WCHAR* base)
    {
        CString path;
        EXPECT_TRUE(CreateAddrBookFile(path, ADDRBOOK_FOLDER_TELNET, base));
        return Narrow(path);
    }

    std::string InTelnet(const char* name)
    {
        return Narrow(W(telnet)) + "\\" + name;
    }

    std::u16string card, telnet;
};

TEST_F(AddrBookFileTest, TakenNamesAreNumberedAndNeverEmptied)
{
    // SetUp made the card's folder only, so this first call has to create the Vexaro and Telnet
    // folders as well.
    EXPECT_EQ(InTelnet("host.Vexaro"), Create(L"host"));
    HANDLE file = CreateFileW(W(telnet + u"\\host.Vexaro"), GENERIC_WRITE, 0, NULL,
                              OPEN_EXISTING, 0, NULL);
    DWORD written;
    // Three bytes of content, so that emptying the file would show in its size.
    WriteFile(file, "0\r\n", 3, &written, NULL);
    CloseHandle(file);
    // A folder of that name counts as taken too.
    CreateDirectoryW(W(telnet + u"\\host (2).Vexaro"), NULL);
    // "host" is a file and "host (2)" a folder, so 3 is free. The next call gets 4 because this
    // one really created its file.
    EXPECT_EQ(InTelnet("host (3).Vexaro"), Create(L"host"));
    EXPECT_EQ(InTelnet("host (4).Vexaro"), Create(L"host"));
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(W(telnet + u"\\host.Vexaro"), GetFileExInfoStandard,
                                     &data));
    EXPECT_EQ(3u, data.nFileSizeLow);

    // The edited file is only checked: its content stays for the saver.
    CString path(W(telnet + u"\\host.Vexaro"));
    // With a path filled in, the base name "other" plays no part and the path comes back
    // unchanged.
    EXPECT_TRUE(CreateAddrBookFile(path, ADDRBOOK_FOLDER_TELNET, L"other"));
    EXPECT_EQ(InTelnet("host.Vexaro"), Narrow(path));
    ASSERT_TRUE(GetFileAttributesExW(path, GetFileExInfoStandard, &data));
    EXPECT_EQ(3u, data.nFileSizeLow);
    CString gone(W(telnet + u"\\gone.Vexaro"));
    // An edited file that has disappeared is an error, and it must not be created again on the
    // way.
    EXPECT_FALSE(CreateAddrBookFile(gone, ADDRBOOK_FOLDER_TELNET, L"gone"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(gone));
}

// Each name is refused as a file name of the type folder: the file is
// "New", then "New (2)" and so on, and nothing appears anywhere else.
TEST_F(AddrBookFileTest, HostileNamesGiveNewFilesInsideTheTypeFolder)
{
    std::u16string control = u"a";
    control += (char16_t)7;
    const std::u16string cases[] = {
        u"..\\x", u"..\\..\\x", u"a\\b", u"a/b", u"C:x", u"x:y", u"COM1", u"aux.txt", u"NUL",
        u"con", u"CONIN$", u"lpt9", u".", u"..", u"", u"   ", control, std::u16string(300, u'x'),
        u"a*b", u"a?b", u"a\"b", u"a<b", u"a>b", u"a|b",
    };
    // Creates the type folder and one file before the first listing, so that later differences are
    // the files of the cases alone.
    Create(L"seed");
    // Lists the whole drive, so a file that landed outside the type folder is noticed wherever it
    // is on C:.
    std::set<std::u16string> before;
    List(u"C:", &before);
    int n = 1;
    for (const std::u16string& name : cases) {
        char expected[32];
        wsprintfA(expected, n == 1 ? "New.Vexaro" : "New (%d).Vexaro", n);
        EXPECT_EQ(InTelnet(expected), Create(W(name))) << Narrow(W(name));
        n++;
    }
    std::set<std::u16string> after;
    List(u"C:", &after);
    // Other tests share the prefix: their temporary files come and go.
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::u16string others((const char16_t*)temp);
    // Counts the paths outside the temporary folder, whose contents other tests may change
    // meanwhile.
    auto ours = [&](const std::set<std::u16string>& paths) {
        size_t n = 0;
        for (const std::u16string& path : paths)
            n += path.compare(0, others.size(), others) != 0;
        return n;
    };
    for (const std::u16string& path : after) {
        if (before.count(path) || !path.compare(0, others.size(), others))
            continue;
        // A new path must begin with the type folder and hold no further backslash after it, which
        // means it lies directly inside.
        EXPECT_EQ(telnet + u"\\", path.substr(0, telnet.size() + 1)) << Narrow(W(path));
        EXPECT_EQ(std::u16string::npos, path.find(u'\\', telnet.size() + 1)) << Narrow(W(path));
    }
    // The 24 cases must add exactly 24 paths, the last being "New (24).Vexaro". This also catches
    // a case that created nothing.
    EXPECT_EQ(ours(before) + (sizeof cases / sizeof cases[0]), ours(after));
    // A folder name that is no plain name gives no file at all.
    CString path;
    EXPECT_FALSE(CreateAddrBookFile(path, L"..\\Telnet", L"host"));
}

TEST_F(AddrBookFileTest, StoredRootsAreFullPathsOnTheirDrive)
{
    struct Case
    {
        const WCHAR* stored;
        const char* root;   // NULL: refused
    } cases[] = {
        {L"\\Card\\Vexaro", "C:\\Card\\Vexaro"},
        {L"\\Card\\Vexaro\\\\", "C:\\Card\\Vexaro"},
        {L"D:\\Books\\Vexaro\\", "D:\\Books\\Vexaro"},
        {L"Vexaro", NULL},
        {L"C:Vexaro", NULL},
        {L"\\\\server\\share", NULL},
        {L"\\", NULL},
        {L"", NULL},
    };
    for (const Case& c : cases) {
        // A root without a drive gets C:, and trailing backslashes are cut. Relative paths, "C:"
        // without a backslash, network paths, a lone backslash and empty text are refused, and
        // root is then not read.
        WCHAR root[MAX_PATH];
        BOOL mapped = MapAddrBookRoot(c.stored, root);
        EXPECT_EQ(c.root != NULL, mapped) << Narrow(c.stored);
        if (c.root && mapped)
            EXPECT_EQ(c.root, Narrow(root));
    }
    // A refused root means main memory.
    SetStoredRoot(L"relative\\Vexaro");
    WCHAR documents[MAX_PATH], root[MAX_PATH];
    ASSERT_TRUE(GetDocumentsAddrBookRoot(documents));
    ASSERT_TRUE(GetAddrBookRoot(root));
    EXPECT_EQ(Narrow(documents), Narrow(root));
}

} // namespace
