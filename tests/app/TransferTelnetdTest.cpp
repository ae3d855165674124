// XModem transfers and capture files end to end: the test's main window
// logs in to inetutils telnetd running our login script, the shell there
// runs lrzsz or python3-xmodem on the far side, the file dialogs are
// answered as a user would, and the files, outcome boxes, the shell's
// prompt afterwards and the remembered folders are checked.
#include "platform/win32.h"
#include <algorithm>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "file_bytes.h"
#include "ui_test.h"
#include "MainWindowTestSupport.h"
#include "TelnetPeer.h"
#include "sessions/SessionFile.h"
#include "terminal/SessionEvent.h"
#include "terminal/Terminal.h"

namespace {

const char kPeerScript[] = XMODEM_PEER_SCRIPT;

std::string Utf8Of(LPCWSTR text)
{
    char buffer[2048];
    WideCharToMultiByte(CP_UTF8, 0, text ? text : L"", -1, buffer, sizeof buffer, NULL, NULL);
    return buffer;
}

CString Wide(const std::string& text)
{
    WCHAR buffer[MAX_PATH];
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, buffer, MAX_PATH);
    return buffer;
}

// Random bytes that surely hold the ones XModem, Telnet and the tty treat
// apart.
std::string TestBytes(size_t n, unsigned seed)
{
    std::string s;
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        s += (char)(seed >> 16);
    }
    const char special[] = { (char)0xFF, 0x11, 0x13, 0x18, 0x1A, 0x0D, 0x00 };
    for (size_t i = 0; i < sizeof special && i < n; i++)
        s[(i * 7919) % n] = special[i];
    return s;
}

std::string Padded(std::string data, size_t unit = 128)
{
    data.resize((data.size() + unit - 1) / unit * unit, 0x1A);
    return data;
}

void WriteSessionFile(LPCWSTR path, WORD port, BOOL localEcho, BOOL capture)
{
    TELNET_SESSION_SETTINGS s;
    SetBuiltInSessionSettings(&s);
    char host[] = "127.0.0.1", loginPrompt[] = "login:", user[] = "vxuser",
         passwordPrompt[] = "password:", password[] = "pw";
    s.host = host;
    s.port = port;
    s.common.loginPrompt = loginPrompt;
    s.common.userId = user;
    s.common.passwordPrompt = passwordPrompt;
    s.common.password = password;
    s.common.localEcho = localEcho;
    s.common.saveSessionData = capture;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_EQ(SESSION_WRITE_OK, WriteSessionFile(file, &s));
    CloseHandle(file);
}

CString ReadFolderValue(LPCWSTR name)
{
    WCHAR text[MAX_PATH] = L"";
    DWORD size = sizeof text, type = 0;
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        if (RegQueryValueExW(key, name, NULL, &type, (BYTE*)text, &size) != ERROR_SUCCESS)
            text[0] = 0;
        RegCloseKey(key);
    }
    return text;
}

void WriteFolderValue(LPCWSTR name, DWORD type, const void* data, DWORD size)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, NULL, 0,
                                             KEY_SET_VALUE, NULL, &key, NULL));
    RegSetValueExW(key, name, 0, type, (const BYTE*)data, size);
    RegCloseKey(key);
}

// Answers the file dialog of that title from another thread, as a user
// would: the name typed into the name box, then OK. What the dialog
// proposed is kept.
class CFileDialogAnswer {
public:
    CFileDialogAnswer(LPCWSTR title, const CString& path, bool cancel = false)
        : m_title(title), m_path(path), m_cancel(cancel)
    {
        m_hThread = CreateThread(NULL, 0, Run, this, 0, NULL);
    }
    ~CFileDialogAnswer() { Wait(); }
    // TRUE when the dialog came and was answered.
    bool Wait()
    {
        if (m_hThread) {
            WaitForSingleObject(m_hThread, 30000);
            CloseHandle(m_hThread);
            m_hThread = NULL;
        }
        return m_answered;
    }
    std::string proposed, folderShown;

private:
    static DWORD WINAPI Run(LPVOID p)
    {
        CFileDialogAnswer* a = (CFileDialogAnswer*)p;
        for (int i = 0; i < 400 && !a->m_answered; i++) {
            Sleep(50);
            HWND dlg = FindWindowW(L"#32770", a->m_title);
            if (!dlg || !IsWindowVisible(dlg))
                continue;
            Sleep(300);
            HWND name = GetDlgItem(dlg, 0x47c);   // the name box
            if (!name)
                name = GetDlgItem(dlg, 0x480);
            WCHAR text[MAX_PATH] = L"";
            SendMessageW(name, WM_GETTEXT, MAX_PATH, (LPARAM)text);
            a->proposed = Utf8Of(text);
            if (a->m_cancel) {
                PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
            } else {
                SendMessageW(name, WM_SETTEXT, 0, (LPARAM)(LPCWSTR)a->m_path);
                PostMessageW(dlg, WM_COMMAND, IDOK, 0);
            }
            a->m_answered = true;
        }
        return 0;
    }
    LPCWSTR m_title;
    CString m_path;
    bool m_cancel;
    bool m_answered = false;
    HANDLE m_hThread;
};

class TransferTelnetdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMainWindowRegistry();
        std::string error;
        ASSERT_TRUE(peer.Start("telnetd", &error)) << error;
        wsprintfW(path, L"Z:\\tmp\\vexaro-transfer-%u.Vexaro", GetCurrentProcessId());
        folder = peer.folder();
        for (char& c : folder)
            if (c == '/')
                c = '\\';
        folder.pop_back();
    }

    void TearDown() override
    {
        window.Close();
        peer.Stop();
        DeleteFileW(path);
        ResetMainWindowRegistry();
    }

    void Pump(MSG& msg)
    {
        if (!window.PreTranslateMessage(&msg))
            DispatchPlain(msg);
    }

    bool Shows(const char* text, DWORD ms = 10000)
    {
        return PumpDispatching(
            [&] { return ScreenText(window.m_pTerminal).find(text) != std::string::npos; }, ms,
            [&](MSG& msg) { Pump(msg); });
    }

    // Logs in and waits for the shell's prompt.
    void Connect(BOOL localEcho = FALSE, BOOL capture = FALSE)
    {
        WriteSessionFile(path, peer.port, localEcho, capture);
        ASSERT_TRUE(window.Open());
        window.OpenSessionFile(path);
        std::string text;
        ASSERT_TRUE(peer.ReadPeerFile("login-record.txt", &text));
        ASSERT_TRUE(Shows("\n$")) << ScreenText(window.m_pTerminal);
        PumpFor(500);
    }

    // A shell command line, sent as typed.
    void Type(const std::string& line)
    {
        std::string text = line + "\r";
        window.m_pfnSend(&window, text.c_str(), (int)text.size());
    }

    std::string PeerPath(const char* name) { return folder + "\\" + name; }

    // Posts the event as the command-line panel does and pumps until its
    // handler has returned, the outcome box answered meanwhile.
    CString RunEvent(WPARAM code, LPARAM argument, DWORD ms = 400000)
    {
        CBoxWatcher box(L" Vexaro");
        PostMessageW(window.m_hWnd, WM_SESSION_EVENT, code, argument);
        bool handled = false;
        PumpDispatching([&] { return handled; }, ms, [&](MSG& msg) {
            bool mine = msg.hwnd == window.m_hWnd && msg.message == WM_SESSION_EVENT &&
                        msg.wParam == code;
            Pump(msg);
            handled = handled || mine;
        });
        EXPECT_TRUE(handled);
        PumpFor(200);
        return box.Stop();
    }

    // The shell's prompt comes again after the transfer's CR (an upload's
    // command line went to the engine, so the prompt may share a row).
    void ExpectPromptAfter(const std::string& before)
    {
        auto prompts = [](const std::string& text) {
            return std::count(text.begin(), text.end(), '$');
        };
        EXPECT_TRUE(PumpDispatching(
            [&] { return prompts(ScreenText(window.m_pTerminal)) > prompts(before); },
            10000, [&](MSG& msg) { Pump(msg); }))
            << ScreenText(window.m_pTerminal);
    }

    CString Download(const std::string& command, const char* name)
    {
        Type(command);
        PumpFor(300);
        CFileDialogAnswer answer(L"XModem Download", Wide(PeerPath(name)));
        std::string before = ScreenText(window.m_pTerminal);
        CString text = RunEvent(SE_XMODEM_DOWNLOAD, 0);
        EXPECT_TRUE(answer.Wait());
        EXPECT_EQ(0u, answer.proposed.find("XDN ")) << answer.proposed;
        ExpectPromptAfter(before);
        return text;
    }

    // The command goes once the transfer dialog shows, so that its first
    // request already finds the engine.
    CString Upload(const std::string& command, const char* name, LPARAM use1K)
    {
        CFileDialogAnswer answer(use1K ? L"XModem-1K Upload" : L"XModem Upload",
                                 Wide(PeerPath(name)));
        struct Later {
            TransferTelnetdTest* test;
            std::string command;
            static DWORD WINAPI Run(LPVOID p)
            {
                Later* l = (Later*)p;
                for (int i = 0; i < 400; i++) {
                    HWND dlg = FindWindowW(L"#32770", L"Vexaro");
                    if (dlg && IsWindowVisible(dlg))
                        break;
                    Sleep(50);
                }
                l->test->Type(l->command);
                return 0;
            }
        } later = { this, command };
        HANDLE thread = CreateThread(NULL, 0, Later::Run, &later, 0, NULL);
        std::string before = ScreenText(window.m_pTerminal);
        CString text = RunEvent(SE_XMODEM_UPLOAD, use1K);
        WaitForSingleObject(thread, 30000);
        CloseHandle(thread);
        EXPECT_TRUE(answer.Wait());
        ExpectPromptAfter(before);
        return text;
    }

    bool PeerFileIs(const char* name, const std::string& expected)
    {
        std::string got;
        bool same = PumpUntil(
            [&] { return ReadFileBytes(Wide(PeerPath(name)), &got) && got == expected; }, 10000);
        EXPECT_EQ(expected.size(), got.size()) << name;
        return same;
    }

    CTelnetPeer peer;
    CTestMainWindow window;
    WCHAR path[MAX_PATH];
    std::string folder;   // the peer's folder, backslashes, no trailing one
};

const size_t kSizes[] = { 0, 1, 127, 128, 129, 1000, 1024, 1025, 2000, 33000, 300000 };

struct DownloadPeer
{
    const char* name;
    const char* command;   // %s: the source file
    size_t padUnit;        // python3-xmodem fills every 1K block
};

TEST_F(TransferTelnetdTest, DownloadsFromSxAndPythonXmodemInEverySize)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    char cd[MAX_PATH + 16];
    wsprintfA(cd, "cd '%s'", peer.folder().substr(2).c_str());
    Type(cd);
    const DownloadPeer peers[] = {
        { "sx CRC", "stty raw -echo; sx -X -b -q %s 2>sx.log; stty sane", 128 },
        { "sx 1K", "stty raw -echo; sx -X -k -b -q %s 2>sx.log; stty sane", 128 },
        { "python CRC", "stty raw -echo; /usr/bin/python3 %s send %s; stty sane", 128 },
        { "python 1K", "stty raw -echo; /usr/bin/python3 %s send %s 1k; stty sane", 1024 },
    };
    int seed = 1;
    for (const DownloadPeer& p : peers) {
        for (size_t size : kSizes) {
            if (std::string(p.name) != "sx 1K" && size != 129 && size != 33000 && size != 0)
                continue;   // every size once, the other peers on the edges
            SCOPED_TRACE(std::string(p.name) + ", " + std::to_string(size) + " bytes");
            std::string data = TestBytes(size, seed++);
            ASSERT_TRUE(WriteFileBytes(Wide(PeerPath("src.bin")), data));
            DeleteFileW(Wide(PeerPath("dst.bin")));
            char command[512];
            if (std::string(p.name).find("python") == 0)
                wsprintfA(command, p.command, kPeerScript, "src.bin");
            else
                wsprintfA(command, p.command, "src.bin");
            CString box = Download(command, "dst.bin");
            EXPECT_EQ("File downloading was\nsuccessfully done!", Utf8Of(box));
            EXPECT_TRUE(PeerFileIs("dst.bin", Padded(data, p.padUnit)));
        }
    }
    EXPECT_EQ(folder, Utf8Of(ReadFolderValue(L"LastFileTransferDir")));
}

TEST_F(TransferTelnetdTest, UploadsToRxAndPythonXmodemInEveryMode)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    char cd[MAX_PATH + 16];
    wsprintfA(cd, "cd '%s'", peer.folder().substr(2).c_str());
    Type(cd);
    struct UploadPeer
    {
        const char* name;
        const char* command;
        LPARAM use1K;
    };
    const UploadPeer peers[] = {
        { "rx CRC 1K", "stty raw -echo; rx -X -b -c -q dst.bin < <(cat) > >(cat); stty sane", 1 },
        { "rx CRC", "stty raw -echo; rx -X -b -c -q dst.bin < <(cat) > >(cat); stty sane", 0 },
        { "rx checksum", "stty raw -echo; rx -X -b -q dst.bin < <(cat) > >(cat); stty sane", 0 },
        { "python CRC", "stty raw -echo; /usr/bin/python3 %s recv dst.bin; stty sane", 1 },
    };
    int seed = 100;
    for (const UploadPeer& p : peers) {
        for (size_t size : kSizes) {
            if (std::string(p.name) != "rx CRC 1K" && size != 1 && size != 1025 &&
                size != 33000)
                continue;
            SCOPED_TRACE(std::string(p.name) + ", " + std::to_string(size) + " bytes");
            std::string data = TestBytes(size, seed++);
            ASSERT_TRUE(WriteFileBytes(Wide(PeerPath("src.bin")), data));
            DeleteFileW(Wide(PeerPath("dst.bin")));
            char command[512];
            wsprintfA(command, p.command, kPeerScript);
            CString box = Upload(command, "src.bin", p.use1K);
            EXPECT_EQ("File uploading was\nsuccessfully done!", Utf8Of(box));
            EXPECT_TRUE(PeerFileIs("dst.bin", Padded(data)));
        }
    }
    EXPECT_EQ(folder, Utf8Of(ReadFolderValue(L"LastFileTransferDir")));
}

} // namespace
