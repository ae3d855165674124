// The setup library driven by the installer stand-in, one fresh install
// folder and a reset program key per case; the registry is read back in
// this process and with Wine's own reg, files compared with cmp.
#include "platform/win32.h"
#include <cstring>
#include "gtest_wrap.h"
#include "SetupTestSupport.h"
#include "app/KeyMap.h"
#include "app/Settings.h"
#include "app/VexaroDlg.h"

namespace {

// The leading blank belongs to the caption, as the log is compared character for character.
const char kCaption[] = " Setup / Pocket PC 2003 SE";
const char kText[] =
    "This setup wizard installs Vexaro software developed for a previous version of Windows "
    "Mobile. Therefore, the software may not work properly on your Pocket PC. Select OK to "
    "continue installation.";

// The files an uninstallation takes away besides the copied ones. WriteDataFiles creates them all,
// and the uninstall cases check each name.
const char* const kDataFiles[] = {
    "tools_addr_list.dat", "macro.txt", "keymap.txt", "default_config_telnet",
    "default_config_com", "default_config_tapi", "default_config_ssh",
};

// One registry value in two forms: type and dword for the registry functions, regData as reg
// prints it. For strings dword is not used.
struct ExpectedValue
{
    const char* name;
    DWORD type;
    DWORD dword;
    const char* regData;
};

// What a first installation writes; strings are empty.
const ExpectedValue kFirstValues[] = {
    {"Options", REG_DWORD, 3, "0x3"},
    {"FontType", REG_DWORD, 65543, "0x10007"},
    {"TextColor", REG_DWORD, 0xFFFFFF, "0xffffff"},
    {"BackgroundColor", REG_DWORD, 0x400000, "0x400000"},
    {"ScreenBufferSize", REG_DWORD, 100, "0x64"},
    {"HWButtonMacro", REG_DWORD, 0, "0x0"},
    {"ToolsPacketReplyTimeout", REG_DWORD, 900, "0x384"},
    {"AppMiscOptions", REG_DWORD, 32, "0x20"},
    {"FontName", REG_SZ, 0, ""},
    {"EasyCommands", REG_SZ, 0, ""},
    {"LastCapFileDir", REG_SZ, 0, ""},
    {"LastFileTransferDir", REG_SZ, 0, ""},
};

// The part of the log that records the version question. It stands between the call of
// Install_Init and its result, and answer is spelled as the log shows it, "OK" or "Cancel".
std::string BoxLog(const char* answer)
{
    return std::string("box caption \"") + kCaption + "\"\n" + "box text \"" + kText + "\"\n" +
           "box owner installer\nbox buttons OK Cancel\nbox icon warning\nbox answer " + answer +
           "\n";
}

// The samples arrive under their own names. Their move to macro.txt and keymap.txt leaves no line
// in the log, so the tests look for it on disk.
const char kCopyLog[] =
    "copy vexaro.exe.so\ncopy _sample_macro.txt\ncopy _sample_keymap.txt\ncopy bell.wav\n";
const char kExitLog[] = "call Install_Exit\nresult Install_Exit 0\n";

// Checks the program key for exactly the first-install values: the count of 12 rules out extra
// ones and the loop finds each expected one. A fatal failure in here leaves this helper only; the
// calling test goes on.
void ExpectFirstValues()
{
    std::vector<RegistryValue> values = ProgramValues();
    EXPECT_EQ(values.size(), 12u);
    for (const ExpectedValue& e : kFirstValues) {
        SCOPED_TRACE(e.name);
        const RegistryValue* found = NULL;
        for (const RegistryValue& v : values) {
            if (v.name == e.name)
                found = &v;
        }
        ASSERT_TRUE(found != NULL);
        EXPECT_EQ(found->type, e.type);
        if (e.type == REG_DWORD) {
            // Guards the four-byte memcpy below against shorter data.
            ASSERT_EQ(found->data.size(), 4u);
            DWORD data;
            memcpy(&data, found->data.data(), 4);
            EXPECT_EQ(data, e.dword);
        } else {
            // An empty string is stored as its UTF-16 terminator alone, two zero bytes.
            EXPECT_EQ(found->data, std::vector<BYTE>(2, 0));
        }
    }
}

// Wine's reg lists each value as name, type and data between blanks.
std::vector<std::string> RegQueryValueLines(int* status)
{
    // A second view of the registry from another process, so values seen merely by this one would
    // not pass. The lines come back sorted with single blanks between words, and status receives
    // reg's exit code, which is not 0 when the key is missing.
    std::string out;
    *status = RunWindowsProgram("C:\\windows\\system32\\reg.exe",
                                {"query", "HKCU\\Software\\Brimel Networks\\Vexaro"}, &out);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        // A last line without a newline is still taken; start then passes the end and the loop
        // stops.
        if (end == std::string::npos)
            end = out.size();
        std::string line = out.substr(start, end - start), words;
        start = end + 1;
        // Value lines are indented by four blanks. Key names, empty lines and anything shorter
        // compare unequal and are left out.
        if (line.compare(0, 4, "    ") != 0)
            continue;
        // Joins the words with one blank and drops the CR. A string value without data thus ends
        // right after its type, as in "FontName REG_SZ".
        for (size_t i = 0; i < line.size();) {
            size_t from = line.find_first_not_of(" \r", i);
            if (from == std::string::npos)
                break;
            size_t to = line.find_first_of(" \r", from);
            if (to == std::string::npos)
                to = line.size();
            words += (words.empty() ? "" : " ") + line.substr(from, to - from);
            i = to;
        }
        lines.push_back(words);
    }
    // The order in which reg lists values is not part of what is tested.
    std::sort(lines.begin(), lines.end());
    return lines;
}

class SetupHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Also done before the test, in case an earlier run ended without its TearDown.
        DeleteProgramKey();
        m_root = MakeHostTempDir("vexaro-setup");
        // With an empty root the folder below would become "/inst" at the top of the host's file
        // system; stopping here also skips the test body.
        ASSERT_FALSE(m_root.empty());
        m_folder = m_root + "/inst";
        ASSERT_EQ(RunHostCommand("mkdir " + ShellQuote(m_folder)), 0);
    }

    void TearDown() override
    {
        DeleteProgramKey();
        RemoveHostTree(m_root);
    }

    std::string In(const char* name) const { return m_folder + "/" + name; }

    int Install(std::string* log, std::vector<std::string> options = {})
    {
        // The verb and the folder come first, then the options. The vector is a copy, so the
        // caller's list stays as it was.
        options.insert(options.begin(), {"install", WindowsPathOf(m_folder)});
        return RunSetupHost(options, log);
    }

    int Uninstall(std::string* log)
    {
        return RunSetupHost({"uninstall", WindowsPathOf(m_folder)}, log);
    }

    // Gives each data file a text with its own name in it. It writes over macro.txt and keymap.txt
    // if an installation has put them there.
    void WriteDataFiles()
    {
        for (const char* name : kDataFiles)
            ASSERT_TRUE(WriteHostFile(In(name), std::string("data of ") + name, 0644));
    }

    std::string m_root;
    std::string m_folder;
};

TEST_F(SetupHost, FirstInstallAsksWritesTheDefaultsAndPlacesTheSamples)
{
    std::string log;
    ASSERT_EQ(Install(&log), 0) << log;
    // Compared as a whole, so the order of question, copies and exit call is fixed and any
    // additional line fails the test.
    EXPECT_EQ(log, "call Install_Init\n" + BoxLog("OK") + "result Install_Init 0\n" + kCopyLog +
                       kExitLog);
    ExpectFirstValues();

    int status;
    std::vector<std::string> regLines = RegQueryValueLines(&status), expected;
    EXPECT_EQ(status, 0);
    for (const ExpectedValue& e : kFirstValues) {
        // The blank after REG_DWORD but not after REG_SZ matches the trimmed lines, where missing
        // data leaves no blank behind.
        expected.push_back(std::string(e.name) +
                           (e.type == REG_DWORD ? " REG_DWORD " : " REG_SZ") + e.regData);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(regLines, expected);

    EXPECT_TRUE(SameHostFiles(In("macro.txt"), PackagePath("_sample_macro.txt")));
    EXPECT_TRUE(SameHostFiles(In("keymap.txt"), PackagePath("_sample_keymap.txt")));
    EXPECT_TRUE(SameHostFiles(In("vexaro.exe.so"), PackagePath("vexaro.exe.so")));
    EXPECT_TRUE(SameHostFiles(In("bell.wav"), PackagePath("bell.wav")));
    // The samples were moved, not copied: their own names must be gone.
    EXPECT_FALSE(HostFileExists(In("_sample_macro.txt")));
    EXPECT_FALSE(HostFileExists(In("_sample_keymap.txt")));
}

// The program's own readers take what the installation left.
TEST_F(SetupHost, ProgramReadsTheInstalledSettingsAndKeyMap)
{
    std::string log;
    ASSERT_EQ(Install(&log), 0) << log;

    TERMINAL_OPTIONS o;
    // This and misc start out different from the values expected below, so LoadOptions has to set
    // them.
    BOOL hintShown = TRUE;
    DWORD misc = 0;
    LoadOptions(&o, &hintShown, &misc);
    EXPECT_EQ(o.textColor, 0xFFFFFFu);
    EXPECT_EQ(o.backgroundColor, 0x400000u);
    // The installed FontType 65543 is 0x10007: the 1 comes back as the font number and the 7 as
    // the point size.
    EXPECT_EQ(o.fontNumber, 1);
    EXPECT_EQ(o.pointSize, 7);
    EXPECT_EQ(o.charset, 0);
    EXPECT_EQ(o.codePage, 1252u);
    EXPECT_EQ(o.scrollBackLines, 100u);
    EXPECT_TRUE(o.smartClick);
    EXPECT_FALSE(o.alwaysAddEnter);
    EXPECT_FALSE(o.neverAddEnter);
    EXPECT_FALSE(o.largeKeyPanel);
    EXPECT_EQ(o.hwButtonKey, 0);
    EXPECT_FALSE(hintShown);
    EXPECT_EQ(misc, (DWORD)AMO_USE_CONN_MANAGER);

    // The sample is the VT100 map, key for key.
    char* slots[KEY_MAP_SLOTS] = {};
    // Kept in a variable, as the call below uses a pointer into it.
    std::u16string path = Wide(WindowsPathOf(In("keymap.txt")));
    EXPECT_TRUE(ReadKeyMapFile((LPCWSTR)path.c_str(), slots));
    for (int i = 0; i < KEY_MAP_SLOTS; i++) {
        const char* builtIn = BuiltInKeyText(KEYMAP_VT100, i);
        // A slot without text may be NULL on either side; both count as empty.
        EXPECT_STREQ(slots[i] ? slots[i] : "", builtIn ? builtIn : "") << "slot " << i;
    }
    FreeKeyMap(slots);
}

TEST_F(SetupHost, ReinstallKeepsTheSettingsAndTheUsersKeyMap)
{
    // The only value in the key. If the defaults were written again, 12 values would be found
    // below instead of one.
    SetUserDword(VEXARO_REGISTRY_KEY, L"Options", 99);
    SetUserDword(L"Software\\Brimel Networks\\Vexaro\\RecentSessions", L"SessionOrder", 1);
    const std::string userKeys = "F1 ;mine\r\n";
    ASSERT_TRUE(WriteHostFile(In("keymap.txt"), userKeys, 0644));

    std::string log;
    ASSERT_EQ(Install(&log, {"--previously-installed"}), 0) << log;
    // A reinstallation is asked the same question.
    EXPECT_EQ(log, "call Install_Init\n" + BoxLog("OK") + "result Install_Init 0\n" + kCopyLog +
                       kExitLog);
    std::vector<RegistryValue> values = ProgramValues();
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, "Options");
    // The DWORD 99 as stored, lowest byte first.
    EXPECT_EQ(values[0].data, std::vector<BYTE>({99, 0, 0, 0}));
    EXPECT_TRUE(UserKeyExists(L"Software\\Brimel Networks\\Vexaro\\RecentSessions"));
    EXPECT_EQ(HostFileText(In("keymap.txt")), userKeys);
    // The user's file keeps its place and the unused sample is still cleared away, while
    // macro.txt, which was not there, is made from its sample.
    EXPECT_FALSE(HostFileExists(In("_sample_keymap.txt")));
    EXPECT_TRUE(SameHostFiles(In("macro.txt"), PackagePath("_sample_macro.txt")));
    EXPECT_FALSE(HostFileExists(In("_sample_macro.txt")));
}

// A package of the stand-in, the library's module, the program and the
// bell, with the list given; the stand-in's path.
std::string MakePackage(const std::string& root, const std::string& list)
{
    std::string folder = root + "/package";
    std::string command = "mkdir " + ShellQuote(folder) + " && cp";
    for (const char* name : {"setuphost.exe.so", "pelmora.dll", "vexaro.exe.so", "bell.wav"})
        command += " " + ShellQuote(PackagePath(name));
    RunHostCommand(command + " " + ShellQuote(folder));
    WriteHostFile(folder + "/package.lst", list, 0644);
    return folder + "/setuphost.exe.so";
}

struct FolderCase
{
    const char* name;
    const char* folder;   // below the test's root
    const char* suffix;   // added to the folder's Windows path
    bool userMacro;
    bool userKeymap;
    // False runs a package whose list leaves the samples out, so that there is nothing to move.
    bool samples;
};

const FolderCase kFolderCases[] = {
    {"plain folder", "inst", "", false, false, true},
    {"both user files", "inst", "", true, true, true},
    {"user macro file", "inst", "", true, false, true},
    {"samples missing", "inst", "", false, false, false},
    {"trailing backslash", "inst", "\\", false, true, true},
    {"folder with blanks", "Program Files/Vexaro", "", true, false, true},
};

TEST_F(SetupHost, SamplesTakeTheDataFileNamesUnlessTheUsersFilesAreThere)
{
    for (const FolderCase& c : kFolderCases) {
        SCOPED_TRACE(c.name);
        // The fixture clears the key once per test, but each case here must count as a first
        // installation.
        DeleteProgramKey();
        std::string folder = m_root + "/case/" + c.folder;
        RunHostCommand("rm -rf " + ShellQuote(m_root + "/case") + " && mkdir -p " +
                       ShellQuote(folder));
        const std::string userMacro = "mine;echo mine\\r\r\n", userKeys = "F1 ;\\x1B[11~\r\n";
        if (c.userMacro)
            WriteHostFile(folder + "/macro.txt", userMacro, 0644);
        if (c.userKeymap)
            WriteHostFile(folder + "/keymap.txt", userKeys, 0644);
        // The installed package has the samples, so a case without them needs one built for it.
        std::string host =
            c.samples ? PackagePath("setuphost.exe.so")
                      : MakePackage(m_root + "/case",
                                    "setup pelmora.dll\nfile vexaro.exe.so\nfile bell.wav\n");
        std::string log;
        EXPECT_EQ(RunWindowsProgram(WindowsPathOf(host),
                                    {"install", WindowsPathOf(folder) + c.suffix}, &log), 0)
            << log;
        ExpectFirstValues();
        // The texts are held by reference; the strings above live until the end of the case.
        struct { const char* file; const char* sample; bool user; const std::string& text; } files[] = {
            {"macro.txt", "_sample_macro.txt", c.userMacro, userMacro},
            {"keymap.txt", "_sample_keymap.txt", c.userKeymap, userKeys},
        };
        for (const auto& f : files) {
            SCOPED_TRACE(f.file);
            std::string path = folder + "/" + f.file;
            if (f.user)
                EXPECT_EQ(HostFileText(path), f.text);
            else if (c.samples)
                EXPECT_TRUE(SameHostFiles(path, PackagePath(f.sample)));
            else
                EXPECT_FALSE(HostFileExists(path));
            // No sample name remains in any case, even where the user's own file kept the sample
            // from being used.
            EXPECT_FALSE(HostFileExists(folder + "/" + f.sample));
        }
        EXPECT_TRUE(SameHostFiles(folder + "/vexaro.exe.so", PackagePath("vexaro.exe.so")));
    }
}

// The stand-in takes no path from its list, only names beside it.
TEST_F(SetupHost, PackageListNamingAPathIsRefused)
{
    // Three lists start with a good line, and still nothing may be installed: a bad line anywhere
    // stops the run before the first step. The last list fails on an unknown keyword rather than
    // on a path.
    const char* const lists[] = {
        "setup pelmora.dll\nfile ..\\vexaro.exe.so\n",
        "setup pelmora.dll\nfile C:\\windows\\win.ini\n",
        "setup ..\\pelmora.dll\n",
        "setup pelmora.dll\nfolder bell.wav\n",
    };
    for (const char* list : lists) {
        SCOPED_TRACE(list);
        RunHostCommand("rm -rf " + ShellQuote(m_root + "/package"));
        std::string log;
        EXPECT_EQ(RunWindowsProgram(WindowsPathOf(MakePackage(m_root, list)),
                                    {"install", WindowsPathOf(m_folder)}, &log), 2);
        // 21 is the length of the phrase; the rest of the line is left open.
        EXPECT_EQ(log.compare(0, 21, "package line refused:"), 0) << log;
        // A listing of just the folder itself means that it is still empty.
        EXPECT_EQ(HostTreeListing(m_folder), m_folder + "\n");
        EXPECT_FALSE(ProgramKeyExists());
    }
}

struct AnswerCase
{
    const char* answer;
    const char* shown;
    int status;
};

TEST_F(SetupHost, VersionQuestionIsAnsweredOkOrCancel)
{
    const AnswerCase cases[] = {{"ok", "OK", 0}, {"cancel", "Cancel", 1}};
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.answer);
        DeleteProgramKey();
        // The accepted case leaves files behind, which would spoil the check for an empty folder
        // in the cancelled one.
        RunHostCommand("rm -rf " + ShellQuote(m_folder) + " && mkdir " + ShellQuote(m_folder));
        std::string log;
        EXPECT_EQ(Install(&log, {"--answer", c.answer}), c.status);
        // The exit code and the logged result of Install_Init are the same number, 0 for OK and 1
        // for Cancel.
        std::string asked = "call Install_Init\n" + BoxLog(c.shown) + "result Install_Init " +
                            std::to_string(c.status) + "\n";
        if (c.status == 0) {
            EXPECT_EQ(log, asked + kCopyLog + kExitLog);
            ExpectFirstValues();
        } else {
            // Nothing copied, nothing written.
            EXPECT_EQ(log, asked);
            EXPECT_EQ(HostTreeListing(m_folder), m_folder + "\n");
            EXPECT_FALSE(ProgramKeyExists());
        }
    }
}

TEST_F(SetupHost, OlderSystemIsNotAsked)
{
    // Started by its module's path from a Wine process, the stand-in's
    // application name keeps the ".so".
    const WCHAR appDefaults[] = L"Software\\Wine\\AppDefaults\\setuphost.exe.so";
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, appDefaults, 0, NULL, 0, KEY_ALL_ACCESS, NULL,
                              &key, NULL), ERROR_SUCCESS);
    RegSetValueExW(key, L"Version", 0, REG_SZ, (const BYTE*)L"nt40", 5 * sizeof(WCHAR));
    RegCloseKey(key);
    std::string log;
    // With "cancel" as the answer, a question would end the run with status 1, so status 0 shows
    // that none was asked.
    int status = Install(&log, {"--answer", "cancel"});
    // Removed before the checks, so that later tests run under the normal version again.
    RegDeleteTreeW(HKEY_CURRENT_USER, appDefaults);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(log, std::string("call Install_Init\nresult Install_Init 0\n") + kCopyLog + kExitLog);
    ExpectFirstValues();
}

// After a normal installation the samples are reported missing, because they were moved to the
// data file names. That is no error: the result stays 0.
const char kRemoveLog[] =
    "call Uninstall_Init\nresult Uninstall_Init 0\n"
    "remove vexaro.exe.so\nremove _sample_macro.txt missing\n"
    "remove _sample_keymap.txt missing\nremove bell.wav\n"
    "call Uninstall_Exit\nresult Uninstall_Exit 0\n";
const char kRemoveAgainLog[] =
    "call Uninstall_Init\nresult Uninstall_Init 0\n"
    "remove vexaro.exe.so missing\nremove _sample_macro.txt missing\n"
    "remove _sample_keymap.txt missing\nremove bell.wav missing\n"
    "call Uninstall_Exit\nresult Uninstall_Exit 0\n";

TEST_F(SetupHost, UninstallRemovesTheWholeKeyAndTheDataFilesOnly)
{
    std::string log;
    ASSERT_EQ(Install(&log), 0) << log;
    // Shares the vendor key with the program, to show that only the program's own branch is
    // deleted.
    const WCHAR sibling[] = L"Software\\Brimel Networks\\Other Program";
    // Values and nested keys the installation never wrote; the key must go with all of them.
    SetUserDword(VEXARO_REGISTRY_KEY, L"TAPI_LastDeviceID", 2);
    SetUserDword(L"Software\\Brimel Networks\\Vexaro\\RecentSessions", L"SessionOrder", 1);
    SetUserDword(L"Software\\Brimel Networks\\Vexaro\\Modems\\ModemA", L"DeviceID", 3);
    SetUserDword(sibling, L"Kept", 1);
    WriteDataFiles();
    // Not on the list of data files, so it must survive and keep the folder in place.
    ASSERT_TRUE(WriteHostFile(In("notes.txt"), "the user's own", 0644));
    // The address book and its key folder lie elsewhere.
    std::string book = m_root + "/book";
    RunHostCommand("mkdir -p " + ShellQuote(book + "/ssh_keys"));
    ASSERT_TRUE(WriteHostFile(book + "/ssh_keys/known_hosts", "host key", 0600));
    ASSERT_TRUE(WriteHostFile(book + "/session", "session", 0644));

    ASSERT_EQ(Uninstall(&log), 0);
    // The log holds the second run only, which shows that RunSetupHost replaces the text instead
    // of adding to it.
    EXPECT_EQ(log, kRemoveLog);
    HKEY key;
    // The exact error matters: a key that exists but cannot be opened would give another one.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(UserKeyExists(kVendorKey));
    EXPECT_TRUE(UserKeyExists(sibling));
    int status;
    RegQueryValueLines(&status);
    EXPECT_NE(status, 0);
    for (const char* name : kDataFiles)
        EXPECT_FALSE(HostFileExists(In(name))) << name;
    EXPECT_EQ(HostTreeListing(m_folder), m_folder + "\n" + In("notes.txt") + "\n");
    EXPECT_EQ(HostTreeListing(book),
              book + "\n" + book + "/session\n" + book + "/ssh_keys\n" + book +
                  "/ssh_keys/known_hosts\n");
    // Lies beside the program key, which is all that the fixture deletes.
    RegDeleteTreeW(HKEY_CURRENT_USER, sibling);
}

TEST_F(SetupHost, UninstallTwiceFindsNothingTheSecondTime)
{
    std::string log;
    ASSERT_EQ(Install(&log), 0) << log;
    EXPECT_EQ(Uninstall(&log), 0);
    EXPECT_EQ(Uninstall(&log), 0);
    EXPECT_EQ(log, kRemoveAgainLog);
    EXPECT_FALSE(ProgramKeyExists());
}

TEST_F(SetupHost, MissingFolderGetsTheSettingsAndNoFiles)
{
    // The folder is still empty, so rmdir is enough.
    RunHostCommand("rmdir " + ShellQuote(m_folder));
    std::string log;
    // Failed copies do not stop the installation: it runs through Install_Exit, writes the
    // settings and ends with 0.
    EXPECT_EQ(Install(&log), 0) << log;
    EXPECT_NE(log.find("copy vexaro.exe.so failed"), std::string::npos) << log;
    EXPECT_NE(log.find(kExitLog), std::string::npos) << log;
    ExpectFirstValues();
    // The installation does not create the folder by itself.
    EXPECT_FALSE(HostFileExists(m_folder));
    EXPECT_EQ(Uninstall(&log), 0);
    EXPECT_FALSE(ProgramKeyExists());
}

// A read-only bind mount of a folder, undone at the end.
class ReadOnlyView
{
public:
    ReadOnlyView(const std::string& folder, const std::string& view) : m_view(view)
    {
        // Two steps, because Linux does not apply the read-only flag while making a bind mount,
        // only on a remount. With "bind" the remount changes this view alone, so the folder stays
        // writable under its own path. All of it needs the right to mount.
        m_mounted = RunHostCommand("mkdir -p " + ShellQuote(view) + " && mount --bind " +
                                   ShellQuote(folder) + " " + ShellQuote(view) +
                                   " && mount -o remount,bind,ro " + ShellQuote(view)) == 0;
    }
    // Runs when the test body ends, before TearDown removes the tree that holds the mount point.
    ~ReadOnlyView() { RunHostCommand("umount " + ShellQuote(m_view)); }
    bool mounted() const { return m_mounted; }

private:
    std::string m_view;
    // True only if the folder was made and both mounts succeeded; the test must check it before
    // relying on the view.
    bool m_mounted;
};

TEST_F(SetupHost, ReadOnlyFolderKeepsItsFilesAndStillGetsTheSettings)
{
    const std::string userMacro = "mine;echo mine\\r\r\n";
    ASSERT_TRUE(WriteHostFile(In("macro.txt"), userMacro, 0644));
    // Put there directly, since nothing can be copied in through the view. Install_Exit then finds
    // samples it can neither move nor delete.
    RunHostCommand("cp " + ShellQuote(PackagePath("_sample_macro.txt")) + " " +
                   ShellQuote(PackagePath("_sample_keymap.txt")) + " " + ShellQuote(m_folder));
    std::string before = HostTreeListing(m_folder);
    std::string view = m_root + "/ro";
    ReadOnlyView readOnly(m_folder, view);
    ASSERT_TRUE(readOnly.mounted());

    std::string log;
    EXPECT_EQ(RunSetupHost({"install", WindowsPathOf(view)}, &log), 0) << log;
    ExpectFirstValues();
    // The listing compares names only; the contents are checked one by one below.
    EXPECT_EQ(HostTreeListing(m_folder), before);
    EXPECT_EQ(HostFileText(In("macro.txt")), userMacro);
    EXPECT_TRUE(SameHostFiles(In("_sample_macro.txt"), PackagePath("_sample_macro.txt")));
    EXPECT_TRUE(SameHostFiles(In("_sample_keymap.txt"), PackagePath("_sample_keymap.txt")));

    EXPECT_EQ(RunSetupHost({"uninstall", WindowsPathOf(view)}, &log), 0) << log;
    EXPECT_FALSE(ProgramKeyExists());
    EXPECT_EQ(HostTreeListing(m_folder), before);
}

TEST_F(SetupHost, ReadOnlyDataFileStaysAndTheOthersGo)
{
    WriteDataFiles();
    // Wine shows a file without write permission as read-only, and Windows refuses to delete such
    // a file. On the host alone, the folder's permissions would decide.
    ASSERT_EQ(RunHostCommand("chmod 0444 " + ShellQuote(In("macro.txt"))), 0);
    std::string log;
    EXPECT_EQ(Uninstall(&log), 0) << log;
    // Goes through all names, so one file that cannot be deleted must not keep the rest from being
    // removed.
    for (const char* name : kDataFiles)
        EXPECT_EQ(HostFileExists(In(name)), strcmp(name, "macro.txt") == 0) << name;
}

// Install folders whose Windows path has exactly that many characters: the
// samples move while both paths fit, and nothing lands beside the folder.
TEST_F(SetupHost, LongFoldersNeitherOverflowNorEscape)
{
    for (int length : {200, 255, 300}) {
        SCOPED_TRACE(length);
        DeleteProgramKey();
        std::string base = m_root + "/long", folder = base;
        RunHostCommand("rm -rf " + ShellQuote(base));
        while ((int)WindowsPathOf(folder).size() < length) {
            // The 1 is for the separator. With 40 characters so far and 200 wanted, 159 are left:
            // a name of 100 brings the path to 141, then one of 58 to exactly 200.
            int left = length - (int)WindowsPathOf(folder).size() - 1;
            folder += "/" + std::string(left > 100 ? 100 : left, 'a' + (int)folder.size() % 26);
        }
        ASSERT_EQ((int)WindowsPathOf(folder).size(), length);
        RunHostCommand("mkdir -p " + ShellQuote(folder) + " && cp " +
                       ShellQuote(PackagePath("_sample_macro.txt")) + " " +
                       ShellQuote(PackagePath("_sample_keymap.txt")) + " " + ShellQuote(folder));
        // Taken once everything is in place, so any later difference comes from the two runs
        // below.
        std::string outside = HostTreeListing(m_root);

        std::string log;
        EXPECT_EQ(RunSetupHost({"install", WindowsPathOf(folder)}, &log), 0) << log;
        EXPECT_NE(log.find(kExitLog), std::string::npos) << log;
        ExpectFirstValues();
        // The longer sample path decides. It adds 19 characters, and MAX_PATH of 260 includes the
        // terminator: 200 + 19 = 219 fits, 255 + 19 = 274 does not.
        bool fits = length + (int)strlen("\\_sample_keymap.txt") < MAX_PATH;
        EXPECT_EQ(HostFileExists(folder + "/macro.txt"), fits);
        // When the path is too long, the samples stay under their own names rather than being
        // moved to a shortened path.
        EXPECT_EQ(HostFileExists(folder + "/_sample_macro.txt"), !fits);
        EXPECT_EQ(HostFileExists(folder + "/_sample_keymap.txt"), !fits);

        EXPECT_EQ(RunSetupHost({"uninstall", WindowsPathOf(folder)}, &log), 0) << log;
        EXPECT_FALSE(ProgramKeyExists());
        EXPECT_FALSE(HostFileExists(folder + "/macro.txt"));
        // Whatever changed, changed inside the folder.
        std::string after = HostTreeListing(m_root);
        // Drops the entries below the install folder and keeps all others, the folder's own line
        // included. It counts on a newline after each entry, the last one too, to find where the
        // next begins.
        auto outsideOnly = [&](const std::string& listing) {
            std::string kept;
            size_t start = 0;
            while (start < listing.size()) {
                size_t end = listing.find('\n', start);
                std::string line = listing.substr(start, end - start);
                if (line.compare(0, folder.size() + 1, folder + "/") != 0)
                    kept += line + "\n";
                start = end + 1;
            }
            return kept;
        };
        // A path cut short would put a file into a parent folder or under a clipped name, and it
        // would appear here as an additional line.
        EXPECT_EQ(outsideOnly(after), outsideOnly(outside));
    }
}

}  // namespace
