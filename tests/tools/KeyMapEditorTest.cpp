// The key-map editor of the Options dialog, driven on a real screen: what
// it shows of the built-in and custom maps, the "keymap.txt" it writes
// (golden files), damaged files, a save that fails, and the main window's
// custom map after the dialog.
#include "platform/win32.h"
#include <cstring>
#include "gtest_wrap.h"
#include "OptionsTestSupport.h"
#include "file_bytes.h"
#include "../app/MainWindowTestSupport.h"
#include "resources/resource.h"
#include "sessions/SessionSettings.h"

namespace {

std::string ReadBytes(LPCWSTR path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return "(missing)";
    char block[4096];
    DWORD got;
    while (ReadFile(file, block, sizeof block, &got, NULL) && got)
        bytes.append(block, got);
    CloseHandle(file);
    return bytes;
}

std::string Golden(const char* name)
{
    WCHAR path[MAX_PATH] = L"Z:";
    MultiByteToWideChar(CP_UTF8, 0, OPTIONS_GOLDEN_DIR "/", -1, path + 2, MAX_PATH - 2);
    MultiByteToWideChar(CP_UTF8, 0, name, -1, path + lstrlenW(path), 64);
    return ReadBytes(path);
}

// "keymap.txt" beside the program, and its saver's temporary name; both
// gone before and after each test.
class KeyMapEditorTest : public ::testing::Test
{
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    void Clean()
    {
        DeleteFileW((LPCWSTR)path);
        DeleteFileW((LPCWSTR)temp);
        RemoveDirectoryW((LPCWSTR)temp);
    }
    void Write(const std::string& bytes) { ASSERT_TRUE(WriteFileBytes((LPCWSTR)path, bytes)); }
    std::string FileBytes() { return ReadBytes((LPCWSTR)path); }

    // Paths as CString: the C library's wide strings are not the system's.
    CString path = AppFolderFile(L"keymap.txt");
    CString temp = path + L".new";
};

// The key strings the editor holds when the dialog closes.
struct EditorEnd
{
    INT_PTR result = 0;
    std::vector<std::string> keys;
    BOOL modified = FALSE;
};

EditorEnd RunEditor(std::function<void(HWND)> drive, UINT close = ID_DLG_CANCEL)
{
    EditorEnd end;
    end.result = RunOptions(DefaultRecord(), [&](HWND dialog) {
        drive(dialog);
        PostMessageW(dialog, WM_COMMAND, close, 0);
    }, [&](CDlgOptions& dialog) {
        for (int i = 0; i < KEY_MAP_SLOTS; i++)
            end.keys.push_back(Utf8(dialog.m_strKeys[i]));
        end.modified = dialog.m_bKeyMapModified;
    });
    return end;
}

std::string KeyText(HWND dialog)
{
    return WindowTextOf(GetDlgItem(dialog, IDC_OPT_KEY_TEXT));
}

TEST_F(KeyMapEditorTest, OpensOnVt100AndShowsTheBuiltInMapsReadOnly)
{
    struct
    {
        const char* map;
        const char* key;
        const char* shown;
    } cases[] = {
        {NULL, "F1", "\\x1BOP"},
        {NULL, "Backspace", "\\b"},
        {NULL, "Delete", "\\x7F"},
        {NULL, "Home", ""},
        {"XTerm KeyMap", "Home", "\\x1BOH"},
        {"XTerm KeyMap", "F6", "\\x1B[17~"},
        {"VT100 KeyMap", "F5", "\\x1BOt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.map ? c.map : "at opening") + " " + c.key);
        std::string shown, kind;
        bool editable = true;
        std::vector<std::string> names;
        RunEditor([&](HWND dialog) {
            kind = ComboSelection(dialog, IDC_OPT_KEYMAP_TYPE);
            names = ComboItems(dialog, IDC_OPT_KEY);
            if (c.map) {
                ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_KEYMAP_TYPE, c.map));
            }
            ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_KEY, c.key));
            shown = KeyText(dialog);
            editable = IsEnabled(dialog, IDC_OPT_KEY_TEXT);
        });
        EXPECT_EQ("VT100 KeyMap", kind);
        ASSERT_EQ((size_t)KEY_MAP_SLOTS, names.size());
        EXPECT_EQ("F1", names[0]);
        EXPECT_EQ("Arrow Right", names[22]);
        EXPECT_EQ(c.shown, shown);
        EXPECT_FALSE(editable);
    }
    EXPECT_EQ("(missing)", FileBytes());
}

TEST(KeyMapPrintable, BytesAsTheEditorShowsThem)
{
    struct
    {
        const char* bytes;
        const char* shown;
    } cases[] = {
        {"\x1bOP", "\\x1BOP"},
        {"\b\t\n\r", "\\b\\t\\n\\r"},
        {"\x01\x1f\x7f", "\\x01\\x1F\\x7F"},
        {"a\\b ~", "a\\b ~"},       // a backslash stays as it is
        {"", ""},
        {NULL, ""},
    };
    for (const auto& c : cases) {
        CString out = L"old";
        CDlgOptions::KeyBytesToPrintable(out, c.bytes);
        EXPECT_EQ(c.shown, Utf8(out)) << (c.bytes ? c.bytes : "NULL");
    }
}

// Every built-in map, written as the custom map, reads back as itself.
TEST(KeyMapPrintable, BuiltInMapsWrittenAsCustomReadBackTheSame)
{
    for (BYTE kind : {KEYMAP_VT100, KEYMAP_XTERM}) {
        CString keys[KEY_MAP_SLOTS];
        for (int i = 0; i < KEY_MAP_SLOTS; i++)
            CDlgOptions::KeyBytesToPrintable(keys[i], BuiltInKeyText(kind, i));
        DWORD size = 0;
        char* bytes = CDlgOptions::BuildKeyMapFile(keys, &size);
        ASSERT_TRUE(bytes);
        ScratchFile file(std::string(bytes, size));
        delete[] bytes;
        char* slots[KEY_MAP_SLOTS] = {};
        EXPECT_TRUE(ReadKeyMapFile(file.path(), slots));
        for (int i = 0; i < KEY_MAP_SLOTS; i++) {
            const char* want = BuiltInKeyText(kind, i);
            EXPECT_EQ(std::string(want ? want : "(none)"), std::string(slots[i] ? slots[i] : "(none)"))
                << kind << " " << i;
        }
        FreeKeyMap(slots);
    }
}

// No "keymap.txt" yet: the custom map is 23 empty strings; F1 typed and
// Cancel write the file, F1's text as typed and nothing after the other
// " ;". Typed and taken back again still counts as an edit.
TEST_F(KeyMapEditorTest, CancelWritesTheEditedCustomMap)
{
    struct
    {
        const char* name;
        LPCWSTR typed;
        const char* golden;
    } cases[] = {
        {"F1 typed", L"\\x1BOP", "keymap_f1.txt"},
        {"typed and cleared", L"", "keymap_empty.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clean();
        std::vector<std::string> shown;
        bool editable = false;
        EditorEnd end = RunEditor([&](HWND dialog) {
            ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_KEYMAP_TYPE, "Custom KeyMap"));
            editable = IsEnabled(dialog, IDC_OPT_KEY_TEXT);
            shown.push_back(KeyText(dialog));
            TypeInto(dialog, IDC_OPT_KEY_TEXT, L"x");
            TypeInto(dialog, IDC_OPT_KEY_TEXT, c.typed);
        });
        EXPECT_EQ(IDCANCEL, end.result);
        EXPECT_TRUE(editable);
        EXPECT_EQ(std::vector<std::string>{""}, shown);
        std::string want = Golden(c.golden);
        EXPECT_EQ(want, FileBytes());
        int lines = 0;
        for (char b : want)
            lines += b == '\n';
        EXPECT_EQ(KEY_MAP_SLOTS, lines);
    }
    // What the editor wrote is what the main window's reader takes.
    Write(Golden("keymap_f1.txt"));
    char* slots[KEY_MAP_SLOTS] = {};
    EXPECT_TRUE(ReadKeyMapFile((LPCWSTR)path, slots));
    EXPECT_EQ("\x1bOP", std::string(slots[0] ? slots[0] : "(none)"));
    for (int i = 1; i < KEY_MAP_SLOTS; i++)
        EXPECT_EQ(NULL, slots[i]) << i;
    FreeKeyMap(slots);
}

// Looking at keys is no edit: the file, which a rewrite would change (it
// has no blank before its ';'), stays as it was, with Save as with Cancel.
TEST_F(KeyMapEditorTest, SelectingKeysWritesNothing)
{
    std::string file;
    for (int i = 0; i < KEY_MAP_SLOTS; i++)
        file += std::string(KeySlotName(i)) + ";k" + std::to_string(i) + "\r\n";
    for (UINT close : {ID_DLG_SAVE, ID_DLG_CANCEL}) {
        Write(file);
        std::string f3;
        EditorEnd end = RunEditor([&](HWND dialog) {
            ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_KEYMAP_TYPE, "Custom KeyMap"));
            ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_KEY, "F3"));
            ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_KEY, "Arrow Up"));
            ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_KEY, "F3"));
            f3 = KeyText(dialog);
        }, close);
        EXPECT_EQ("k2", f3);
        EXPECT_FALSE(end.modified);
        EXPECT_EQ(file, FileBytes()) << close;
    }
}

// Leaving an edited custom map writes it; coming back reads it again.
TEST_F(KeyMapEditorTest, LeavingTheCustomMapSavesItAndComingBackRereadsIt)
{
    std::string afterLeaving, shownAgain;
    RunEditor([&](HWND dialog) {
        ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_KEYMAP_TYPE, "Custom KeyMap"));
        ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_KEY, "F2"));
        TypeInto(dialog, IDC_OPT_KEY_TEXT, L"zz;\\r");
        ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_KEYMAP_TYPE, "XTerm KeyMap"));
        afterLeaving = FileBytes();
        DeleteFileW((LPCWSTR)path);
        Write(afterLeaving);
        ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_KEYMAP_TYPE, "Custom KeyMap"));
        ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_KEY, "F2"));
        shownAgain = KeyText(dialog);
    });
    EXPECT_NE(std::string::npos, afterLeaving.find("\r\nF2 ;zz;\\r\r\nF3 ;\r\n"));
    EXPECT_EQ("zz;\\r", shownAgain);
}

// Files that are no key map at all: neither reader breaks, and the editor
// shows what the reader kept, unescaped or not.
TEST_F(KeyMapEditorTest, DamagedFilesBreakNeitherReader)
{
    std::string noise;
    unsigned seed = 4711;
    for (int i = 0; i < 50000; i++) {
        seed = seed * 1103515245 + 12345;
        noise += (char)(seed >> 16);
    }
    std::string rest, noCr;
    for (int i = 2; i < KEY_MAP_SLOTS; i++)
        rest += std::string(KeySlotName(i)) + " ;r\r\n";
    for (int i = 0; i < KEY_MAP_SLOTS; i++)
        noCr += std::string(KeySlotName(i)) + " ;n\n";
    const size_t kHuge = 100u << 20;
    struct
    {
        const char* name;
        std::string bytes;
        bool readerAccepts;
        const char* f1;         // in the editor; NULL: not looked at
        const char* f2;
        size_t f2Length;        // in the editor and the reader; 0: not looked at
    } cases[] = {
        {"NULs in a line", std::string("F1 ;a\0b\r\nF2 ;\0\0\r\n", 17) + rest, true, "ab", "", 0},
        {"random bytes", noise, true, NULL, NULL, 0},
        {"no CR at all", noCr, false, "", "", 0},
        {"two ';', bytes before the LF", "F1 ;a;b\rjunk\nF2 ;c\r\n" + rest, true, "a;b", "c", 0},
        {"a 100 MB line", "F1 ;x\r\nF2 ;" + std::string(kHuge, 'w') + "\r\n" + rest, true, "x",
         NULL, kHuge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.bytes);
        char* slots[KEY_MAP_SLOTS] = {};
        EXPECT_EQ(c.readerAccepts, ReadKeyMapFile((LPCWSTR)path, slots) != FALSE);
        size_t readerF2 = slots[1] ? strlen(slots[1]) : 0;
        FreeKeyMap(slots);
        CString editorF1, editorF2;
        INT_PTR result = RunOptions(DefaultRecord(), [&](HWND dialog) {
            ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_KEYMAP_TYPE, "Custom KeyMap"));
            PostMessageW(dialog, WM_COMMAND, ID_DLG_CANCEL, 0);
        }, [&](CDlgOptions& dialog) {
            editorF1 = dialog.m_strKeys[0];
            editorF2 = dialog.m_strKeys[1];
        });
        EXPECT_EQ(IDCANCEL, result);
        if (c.f1) {
            EXPECT_EQ(c.f1, Utf8(editorF1));
        }
        if (c.f2) {
            EXPECT_EQ(c.f2, Utf8(editorF2));
        }
        if (c.f2Length) {
            EXPECT_EQ(c.f2Length, (size_t)editorF2.GetLength());
            EXPECT_EQ(c.f2Length, readerF2);
        }
        // Nothing was edited: the damaged file stays as it was.
        EXPECT_EQ(c.bytes.size(), FileBytes().size());
    }
}

// A save that cannot be written keeps the old file and says so.
TEST_F(KeyMapEditorTest, FailedSaveKeepsTheOldFile)
{
    std::string old = Golden("keymap_f1.txt");
    std::string unixTemp = std::string(OPTIONS_APP_DIR) + "/keymap.txt.new";
    struct
    {
        const char* name;
        std::function<bool()> spoil;
    } cases[] = {
        {"a folder in the way", [&] { return CreateDirectoryW((LPCWSTR)temp, NULL) != FALSE; }},
        {"the disk is full", [&] {
             return RunHost("ln", ("-sf /dev/full " + unixTemp).c_str(), true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clean();
        Write(old);
        ASSERT_TRUE(c.spoil());
        CBoxWatcher watcher(L" Vexaro");
        RunEditor([&](HWND dialog) {
            ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_KEYMAP_TYPE, "Custom KeyMap"));
            TypeInto(dialog, IDC_OPT_KEY_TEXT, L"new");
        });
        EXPECT_EQ("Saving CUSTOM KeyMap data failed!", Utf8(watcher.Stop()));
        EXPECT_EQ(old, FileBytes());
    }
    // Wine cannot delete a link to a device; the host can.
    RunHost("rm", ("-f " + unixTemp).c_str(), true);
}

// The main window's custom map is not read again while its kind stays, so
// after the dialog, which may have rewritten the file even on Cancel, it
// gives way to VT100; the next custom load takes the new text.
TEST_F(KeyMapEditorTest, MainWindowDropsItsCustomMapAfterTheDialog)
{
    Write(Golden("keymap_f1.txt"));
    for (UINT close : {ID_DLG_CANCEL, ID_DLG_SAVE}) {
        ResetMainWindowRegistry();
        CTestMainWindow window;
        ASSERT_TRUE(window.Open());
        window.LoadKeyMap(KEYMAP_CUSTOM);
        ASSERT_EQ(KEYMAP_CUSTOM, window.m_nKeyMapKind);
        ASSERT_STREQ("\x1bOP", window.m_keyMap[0]);
        ConfigureMainWindow(&window, [&](HWND dialog) {
            ASSERT_TRUE(ChooseComboItem(dialog, IDC_OPT_KEYMAP_TYPE, "Custom KeyMap"));
            TypeInto(dialog, IDC_OPT_KEY_TEXT, L"new\\r");
        }, close);
        EXPECT_EQ(KEYMAP_VT100, window.m_nKeyMapKind) << close;
        EXPECT_STREQ("\x1bOP", window.m_keyMap[0]);
        window.LoadKeyMap(KEYMAP_CUSTOM);
        EXPECT_STREQ("new\r", window.m_keyMap[0]) << close;
        window.Close();
        Write(Golden("keymap_f1.txt"));
    }
    ResetMainWindowRegistry();
}

} // namespace
