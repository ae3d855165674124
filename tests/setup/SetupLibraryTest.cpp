// The setup library loaded into this process as the installer loads it:
// its version test, its exports, and what it does without a folder.
#include "platform/win32.h"
#include "gtest_wrap.h"
#include "SetupTestSupport.h"
#include "platform/installer/ce_setup.h"
#include "setup/SystemVersion.h"

namespace {

// A system version and whether IsNewerSystem must report it as newer than 4.21.
struct VersionCase
{
    DWORD major;
    DWORD minor;
    bool asks;
};

TEST(SetupVersion, OnlySystemsNewerThan421AreAsked)
{
    // The rows pin both halves of the comparison: 4.21 itself gives false and 4.22 true, while 5.0
    // is newer despite its smaller minor number and 3.99 is not despite its larger one.
    const VersionCase cases[] = {
        {5, 0, true}, {4, 22, true}, {6, 1, true}, {4, 21, false},
        {4, 0, false}, {3, 0, false}, {3, 99, false},
    };
    for (const VersionCase& c : cases)
        EXPECT_EQ(IsNewerSystem(c.major, c.minor), c.asks) << c.major << "." << c.minor;
}

// Each test gets the library through its own LoadLibraryW and gives that reference back in
// TearDown, so function pointers fetched in a test must not outlive it.
class SetupLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::u16string path = Wide(WindowsPathOf(PackagePath("pelmora.dll")));
        m_library = LoadLibraryW((LPCWSTR)path.c_str());
        // A fatal failure here makes gtest skip the test body, so the tests use m_library without
        // checking it.
        ASSERT_TRUE(m_library != NULL) << GetLastError();
    }

    void TearDown() override { FreeLibrary(m_library); }

    HMODULE m_library;
};

TEST_F(SetupLibrary, OrdinalsNameTheSameHooks)
{
    // The position in this array is the ordinal less one: Install_Exit must be ordinal 1 and
    // Uninstall_Init ordinal 4.
    const char* const names[] = {"Install_Exit", "Install_Init", "Uninstall_Exit",
                                 "Uninstall_Init"};
    for (int ordinal = 1; ordinal <= 4; ordinal++) {
        FARPROC byName = GetProcAddress(m_library, names[ordinal - 1]);
        EXPECT_TRUE(byName != NULL) << names[ordinal - 1];
        // Equal addresses show that the ordinal and the name lead to the same function, not merely
        // that both exist.
        EXPECT_EQ(GetProcAddress(m_library, MAKEINTRESOURCEA(ordinal)), byName) << ordinal;
    }
    pfnUNINSTALL_EXIT uninstallExit =
        (pfnUNINSTALL_EXIT)GetProcAddress(m_library, UNINSTALL_EXIT_NAME);
    ASSERT_TRUE(uninstallExit != NULL);
    EXPECT_EQ(uninstallExit(NULL), codeUNINSTALL_EXIT_DONE);
}

// With no folder the registry part runs and nothing is touched in the
// root of the current drive, where a bare "\" + name would point.
TEST_F(SetupLibrary, NoFolderLeavesTheDriveRootAlone)
{
    pfnINSTALL_EXIT installExit = (pfnINSTALL_EXIT)GetProcAddress(m_library, INSTALL_EXIT_NAME);
    pfnUNINSTALL_INIT uninstallInit =
        (pfnUNINSTALL_INIT)GetProcAddress(m_library, UNINSTALL_INIT_NAME);
    ASSERT_TRUE(installExit && uninstallInit);
    WCHAR before[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\"));
    const char* const rootFiles[] = {"macro.txt", "keymap.txt", "_sample_macro.txt",
                                     "default_config_ssh"};
    struct { const char* name; LPCWSTR folder; } cases[] = {{"NULL", NULL}, {"empty", L""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting without the key means the values counted below come from this round's install
        // alone.
        DeleteProgramKey();
        for (const char* name : rootFiles) {
            std::u16string path = Wide(std::string("C:\\") + name);
            HANDLE h = CreateFileW((LPCWSTR)path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                                   0, NULL);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            DWORD written;
            // Each file holds its own name as a marker, written without the terminating null.
            WriteFile(h, name, lstrlenA(name), &written, NULL);
            CloseHandle(h);
        }
        EXPECT_EQ(installExit(NULL, c.folder, 0, 0, 0, 0, 0), codeINSTALL_EXIT_DONE);
        EXPECT_EQ(ProgramValues().size(), 12u);
        EXPECT_EQ(uninstallInit(NULL, c.folder), codeUNINSTALL_INIT_CONTINUE);
        // The uninstall call has to remove the key that the install call just filled.
        EXPECT_FALSE(ProgramKeyExists());
        for (const char* name : rootFiles) {
            std::u16string path = Wide(std::string("C:\\") + name);
            // The zeroed buffer and the read of at most 63 bytes leave a terminator for
            // EXPECT_STREQ.
            char text[64] = {};
            DWORD got = 0;
            HANDLE h = CreateFileW((LPCWSTR)path.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING,
                                   0, NULL);
            // Failing to open means the file was deleted; a text other than its name means it was
            // overwritten.
            EXPECT_NE(h, INVALID_HANDLE_VALUE) << name;
            ReadFile(h, text, sizeof text - 1, &got, NULL);
            CloseHandle(h);
            EXPECT_STREQ(text, name);
            DeleteFileW((LPCWSTR)path.c_str());
        }
    }
    SetCurrentDirectoryW(before);
}

}  // namespace
