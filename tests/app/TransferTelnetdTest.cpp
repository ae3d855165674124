// XModem transfers and capture files end to end: the test's main window
// logs in to inetutils telnetd running our login script, the shell there
// runs lrzsz or python3-xmodem on the far side, the file dialogs are
// answered as a user would, and the files, outcome boxes, the shell's
// prompt afterwards and the remembered folders are checked.
#include "platform/win32.h"
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include <commdlg.h>
#include <shlobj.h>
#include "gtest_wrap.h"
#include "file_bytes.h"
#include "ui_test.h"
#include "MainWindowProgram.h"
#include "MainWindowTestSupport.h"
#include "TelnetPeer.h"
#include "TransferTestSupport.h"
#include "sessions/SessionFile.h"
#include "terminal/SessionEvent.h"
#include "terminal/Terminal.h"
#include "tools/DlgFileTransferStatus.h"
#include "test_id.h"

namespace {

const char kPeerScript[] = XMODEM_PEER_SCRIPT;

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

class TransferTelnetdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMainWindowRegistry();
        std::string error;
        ASSERT_TRUE(peer.Start("telnetd", &error)) << error;
        wsprintfW(path, L"Z:\\tmp\\vexaro-transfer-%u.Vexaro", TestProcessId());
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
        // A loaded machine may take a while to start the first Wine prefix's
        // sockets and telnetd's shell.
        ASSERT_TRUE(peer.ReadPeerFile("login-record.txt", &text, "", 60000))
            << ScreenText(window.m_pTerminal);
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

    CString RunEvent(WPARAM code, LPARAM argument, DWORD ms = 200000,
                     std::function<void(HWND)> boxSeen = nullptr)
    {
        return RunSessionEvent(window, code, argument, ms, boxSeen);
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

    // during(dialog) runs on a thread of its own once the transfer shows.
    CString Download(const std::string& command, const CString& target,
                     std::function<void(HWND)> during = nullptr, bool promptAfter = true,
                     std::function<void(HWND)> boxSeen = nullptr)
    {
        Type(command);
        PumpFor(300);
        CFileDialogAnswer answer(L"XModem Download", target);
        std::string before = ScreenText(window.m_pTerminal);
        CString text;
        {
            CWhileTransfer later([&](HWND dlg) {
                if (during)
                    during(dlg);
            });
            text = RunEvent(SE_XMODEM_DOWNLOAD, 0, 200000, boxSeen);
        }
        EXPECT_TRUE(answer.Wait());
        EXPECT_EQ(0u, answer.proposed.find("XDN ")) << answer.proposed;
        if (promptAfter)
            ExpectPromptAfter(before);
        return text;
    }

    // The command goes once the transfer dialog shows, so that its first
    // request already finds the engine; during(dialog) runs after it.
    CString Upload(const std::string& command, const char* name, LPARAM use1K,
                   std::function<void(HWND)> during = nullptr)
    {
        CFileDialogAnswer answer(use1K ? L"XModem-1K Upload" : L"XModem Upload",
                                 Wide(PeerPath(name)));
        std::string before = ScreenText(window.m_pTerminal);
        CString text;
        {
            CWhileTransfer later([&](HWND dlg) {
                Type(command);
                if (during)
                    during(dlg);
            });
            text = RunEvent(SE_XMODEM_UPLOAD, use1K);
        }
        EXPECT_TRUE(answer.Wait());
        ExpectPromptAfter(before);
        return text;
    }

    void Cd()
    {
        char cd[MAX_PATH + 16];
        wsprintfA(cd, "cd '%s'", peer.folder().substr(2).c_str());
        Type(cd);
    }

    // The byte count of the running transfer, from another thread.
    DWORD TransferredBytes()
    {
        CDlgFileTransferStatus* dlg = window.m_pTransferDlg;
        return dlg ? dlg->m_dwByteCount : 0;
    }

    bool WaitForBytes(DWORD count)
    {
        for (int i = 0; i < 400; i++) {
            if (TransferredBytes() >= count)
                return true;
            Sleep(25);
        }
        return false;
    }

    std::string PeerText(const char* name)
    {
        std::string text;
        peer.ReadPeerFile(name, &text);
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
    Cd();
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
            CString box = Download(command, Wide(PeerPath("dst.bin")));
            EXPECT_EQ("File downloading was\nsuccessfully done!", Utf8(box));
            EXPECT_TRUE(PeerFileIs("dst.bin", Padded(data, p.padUnit)));
        }
    }
    EXPECT_EQ(folder, Utf8(ReadFolderValue(L"LastFileTransferDir")));
}

TEST_F(TransferTelnetdTest, UploadsToRxAndPythonXmodemInEveryMode)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    Cd();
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
            EXPECT_EQ("File uploading was\nsuccessfully done!", Utf8(box));
            EXPECT_TRUE(PeerFileIs("dst.bin", Padded(data)));
        }
    }
    EXPECT_EQ(folder, Utf8(ReadFolderValue(L"LastFileTransferDir")));
}

// A sender asked with NAK may still send 1K blocks, with the one-byte sum:
// sx -k does. The requests before the NAK are swallowed, so the transfer
// starts only after the fall-back to checksum mode.
TEST_F(TransferTelnetdTest, ChecksumDownloadTakesLongBlocksFromSxAfterTheFallBack)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    Cd();
    std::string data = TestBytes(2900, 7);
    ASSERT_TRUE(WriteFileBytes(Wide(PeerPath("src.bin")), data));
    char command[512];
    wsprintfA(command, "stty raw -echo; /usr/bin/python3 %s wait-nak; sx -X -k -b -q src.bin; "
                       "stty sane", kPeerScript);
    DWORD start = GetTickCount();
    CString box = Download(command, Wide(PeerPath("dst.bin")));
    EXPECT_EQ("File downloading was\nsuccessfully done!", Utf8(box));
    EXPECT_GE(GetTickCount() - start, 25000u);
    EXPECT_TRUE(PeerFileIs("dst.bin", Padded(data)));
}

// Counts the paints a window gets, sent or dispatched, while it lives.
class CPaintCounter {
public:
    explicit CPaintCounter(HWND hwnd) : m_hwnd(hwnd)
    {
        s_counter = this;
        m_previous = (WNDPROC)SetWindowLongPtrW(hwnd, GWLP_WNDPROC, (LONG_PTR)Proc);
    }
    ~CPaintCounter()
    {
        SetWindowLongPtrW(m_hwnd, GWLP_WNDPROC, (LONG_PTR)m_previous);
        s_counter = NULL;
    }
    LONG paints = 0;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_PAINT)
            InterlockedIncrement(&s_counter->paints);
        return CallWindowProcW(s_counter->m_previous, hwnd, message, wParam, lParam);
    }
    static CPaintCounter* s_counter;
    HWND m_hwnd;
    WNDPROC m_previous;
};
CPaintCounter* CPaintCounter::s_counter = NULL;

// The terminal under the transfer dialog shows nothing new while the engine
// takes the bytes: a repaint per received block would cost a round trip to
// the window's thread each time, most of a transfer's time.
TEST_F(TransferTelnetdTest, TransfersDoNotRepaintTheTerminalPerBlock)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    Cd();
    std::string data = TestBytes(300000, 14);
    ASSERT_TRUE(WriteFileBytes(Wide(PeerPath("src.bin")), data));
    LONG downloadPaints, uploadPaints;
    {
        CPaintCounter counter(window.m_hWnd);
        CString box = Download("stty raw -echo; sx -X -k -b -q src.bin; stty sane",
                               Wide(PeerPath("dst.bin")), nullptr, false);
        EXPECT_EQ("File downloading was\nsuccessfully done!", Utf8(box));
        downloadPaints = counter.paints;
    }
    EXPECT_TRUE(PeerFileIs("dst.bin", Padded(data)));
    DeleteFileW(Wide(PeerPath("dst.bin")));
    {
        CPaintCounter counter(window.m_hWnd);
        CString box = Upload("stty raw -echo; rx -X -b -c -q dst.bin < <(cat) > >(cat); stty sane",
                             "src.bin", 1);
        EXPECT_EQ("File uploading was\nsuccessfully done!", Utf8(box));
        uploadPaints = counter.paints;
    }
    EXPECT_TRUE(PeerFileIs("dst.bin", Padded(data)));
    // 293 blocks each way; the dialog's coming and going, the outcome box
    // and the shell's prompt afterwards repaint a few times.
    EXPECT_LT(downloadPaints, 30);
    EXPECT_LT(uploadPaints, 30);
}

// The send functions leave out local echo while a transfer runs; after it
// the user's typing is echoed again.
TEST_F(TransferTelnetdTest, LocalEchoComesBackAfterATransfer)
{
    ASSERT_NO_FATAL_FAILURE(Connect(TRUE));
    Cd();
    ASSERT_TRUE(WriteFileBytes(Wide(PeerPath("src.bin")), TestBytes(300, 8)));
    CString box = Download("stty raw -echo; sx -X -b -q src.bin; stty sane",
                           Wide(PeerPath("dst.bin")), nullptr, true, [](HWND) {
                               Sleep(300);
                               EXPECT_TRUE(TakeScreenshot(VEXARO_OUTCOME_SCREENSHOT));
                           });
    EXPECT_EQ("File downloading was\nsuccessfully done!", Utf8(box));
    EXPECT_FALSE(window.m_pTerminal->m_pTransfer);
    window.m_pfnSend(&window, "#xyz", 4);
    // Once drawn here, once by the shell's echo.
    EXPECT_TRUE(Shows("#xyz#xyz")) << ScreenText(window.m_pTerminal);
}

TEST_F(TransferTelnetdTest, CancelOnTheBarAbortsAndTheSenderStops)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    Cd();
    ASSERT_TRUE(WriteFileBytes(Wide(PeerPath("src.bin")), TestBytes(300000, 9)));
    CString box = Download(
        "stty raw -echo; sx -X -k -b -q src.bin; echo \"rc=$?\" > rc.txt; stty sane",
        Wide(PeerPath("dst.bin")), [&](HWND dlg) {
            EXPECT_TRUE(WaitForBytes(2048));
            EXPECT_TRUE(TakeScreenshot(VEXARO_TRANSFER_SCREENSHOT));
            EXPECT_TRUE(TapBarButton(dlg, 32805));
        });
    EXPECT_EQ("Aborted by user!", Utf8(box));
    EXPECT_NE("rc=0\n", PeerText("rc.txt"));
}

// A stopped rx sends CAN bytes; the sender gives up at once instead of
// waiting for the time-out.
TEST_F(TransferTelnetdTest, RxStoppedMidUploadIsReportedWithinSeconds)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    Cd();
    ASSERT_TRUE(WriteFileBytes(Wide(PeerPath("src.bin")), TestBytes(300000, 10)));
    const char* signals[] = { "TERM", "INT" };
    for (const char* signal : signals) {
        SCOPED_TRACE(signal);
        DeleteFileW(Wide(PeerPath("rx.pid")));
        DWORD stopped = 0;
        CString box = Upload(
            "stty raw -echo; sh -c 'echo $$ > rx.pid; exec rx -X -b -c -q dst.bin' "
            "< <(cat) > >(cat); stty sane",
            "src.bin", 0, [&](HWND) {
                EXPECT_TRUE(WaitForBytes(20000));
                // A pid not written yet would read as 0, and "kill 0" ends
                // the whole process group, the test run with it.
                int pid = 0;
                for (DWORD start = GetTickCount(); pid <= 1 && GetTickCount() - start < 5000;
                     Sleep(50))
                    pid = atoi(PeerText("rx.pid").c_str());
                ASSERT_GT(pid, 1);
                char args[MAX_PATH];
                wsprintfA(args, "-%s %d", signal, pid);
                EXPECT_TRUE(RunHost("kill", args, true)) << args;
                stopped = GetTickCount();
            });
        EXPECT_EQ("Aborted by remote server!", Utf8(box));
        // Seconds, not the engine's full time-out; a loaded machine needs
        // some of them.
        EXPECT_LT(GetTickCount() - stopped, 15000u);
    }
}

// A name in the peer's folder that leads to /dev/full: every write fails
// as on a full disk.
void LinkFullDevice(const std::string& peerFolder, const char* name)
{
    char args[MAX_PATH];
    wsprintfA(args, "-sf /dev/full %s%s", peerFolder.substr(2).c_str(), name);
    ASSERT_TRUE(RunHost("ln", args, true));
}

TEST_F(TransferTelnetdTest, DownloadIntoAFullDiskStopsSx)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    Cd();
    LinkFullDevice(peer.folder(), "full.bin");
    ASSERT_TRUE(WriteFileBytes(Wide(PeerPath("src.bin")), TestBytes(5000, 11)));
    CString box = Download(
        "stty raw -echo; sx -X -k -b -q src.bin; echo \"rc=$?\" > rc.txt; stty sane",
        Wide(PeerPath("full.bin")));
    EXPECT_EQ("Writing received data failed!\nPlease check free disk space.", Utf8(box));
    EXPECT_NE("rc=0\n", PeerText("rc.txt"));
}

// A file that the open dialog refuses, one held open by another program
// and one of 4 GiB start nothing: the shell reads for a few seconds and
// records what came.
TEST_F(TransferTelnetdTest, UnusableUploadFilesStartNothing)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    Cd();
    ASSERT_TRUE(WriteFileBytes(Wide(PeerPath("held.bin")), "held"));
    char args[MAX_PATH];
    wsprintfA(args, "-s 4G %sbig.bin", peer.folder().substr(2).c_str());
    ASSERT_TRUE(RunHost("truncate", args, true));
    struct Row
    {
        const char* name;
        Answer how;
        const char* box;
    };
    const Row rows[] = {
        { "missing.bin", ANSWER_REFUSED, "" },
        { "held.bin", ANSWER_OK, "" },
        { "big.bin", ANSWER_OK,
          "The file is too large for XModem!\nFiles of 4 GB or more cannot be sent." },
    };
    HANDLE held = CreateFileW(Wide(PeerPath("held.bin")), GENERIC_READ, 0, NULL, OPEN_EXISTING,
                              0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DeleteFileW(Wide(PeerPath("got.bin")));
        Type("stty raw -echo; timeout 4 head -c 1 > got.bin; stty sane");
        PumpFor(300);
        CFileDialogAnswer answer(L"XModem Upload", Wide(PeerPath(row.name)), row.how);
        bool shown = false;
        CString box;
        {
            CWhileTransfer watch([&](HWND) { shown = true; });
            box = RunEvent(SE_XMODEM_UPLOAD, 0, 20000);
            EXPECT_FALSE(shown);
        }
        EXPECT_TRUE(answer.Wait());
        EXPECT_EQ(row.how == ANSWER_REFUSED, answer.errorShown);
        EXPECT_EQ(row.box, Utf8(box));
        PumpFor(4500);
        std::string got = "?";
        EXPECT_TRUE(ReadFileBytes(Wide(PeerPath("got.bin")), &got));
        EXPECT_EQ("", got);
    }
    CloseHandle(held);
    DeleteFileW(Wide(PeerPath("big.bin")));
}

TEST_F(TransferTelnetdTest, TelnetdKilledMidTransferEndsWithoutABox)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    Cd();
    ASSERT_TRUE(WriteFileBytes(Wide(PeerPath("src.bin")), TestBytes(300000, 12)));
    CString box = Download("stty raw -echo; sx -X -k -b -q src.bin; stty sane",
                           Wide(PeerPath("dst.bin")),
                           [&](HWND) {
                               EXPECT_TRUE(WaitForBytes(4096));
                               peer.Stop();
                           },
                           false);
    EXPECT_EQ("", Utf8(box));
    EXPECT_TRUE(Shows("Session closed...")) << ScreenText(window.m_pTerminal);
    EXPECT_FALSE(window.m_pTelnet);
    EXPECT_FALSE(window.m_pTransferDlg);
    EXPECT_FALSE(window.m_pTerminal->m_pTransfer);
    EXPECT_TRUE(window.m_pTerminal->m_pfnByteHandler == CTerminal::HandleGroundByte);
    // A new session draws its output again.
    std::string error;
    ASSERT_TRUE(peer.Start("telnetd", &error)) << error;
    WriteSessionFile(path, peer.port, FALSE, FALSE);
    window.OpenSessionFile(path);
    std::string text;
    ASSERT_TRUE(peer.ReadPeerFile("login-record.txt", &text));
    EXPECT_TRUE(Shows("Password:\n$")) << ScreenText(window.m_pTerminal);
}

// Nothing ever answers: the sender gives up after 105 idle seconds.
TEST_F(TransferTelnetdTest, ShellSwallowingEverythingEndsAnUploadWithTimeouts)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    Cd();
    ASSERT_TRUE(WriteFileBytes(Wide(PeerPath("src.bin")), TestBytes(1000, 13)));
    DWORD start = GetTickCount();
    CFileDialogAnswer answer(L"XModem Upload", Wide(PeerPath("src.bin")));
    Type("stty raw -echo; cat > /dev/null");
    PumpFor(500);
    CString box = RunEvent(SE_XMODEM_UPLOAD, 0);
    EXPECT_EQ("Too many timeouts!", Utf8(box));
    EXPECT_GE(GetTickCount() - start, 104000u);
}

std::string CaptureName(const SYSTEMTIME& t)
{
    char name[64];
    wsprintfA(name, "%d-%02d-%02d (%02d%02d%02d).txt", t.wYear, t.wMonth, t.wDay, t.wHour,
              t.wMinute, t.wSecond);
    return name;
}

// The name is that of one second between the two moments.
bool NamedWithin(const std::string& name, SYSTEMTIME from, const SYSTEMTIME& to)
{
    ULARGE_INTEGER t, end;
    FILETIME f;
    SystemTimeToFileTime(&to, &f);
    end.LowPart = f.dwLowDateTime;
    end.HighPart = f.dwHighDateTime;
    SystemTimeToFileTime(&from, &f);
    t.LowPart = f.dwLowDateTime;
    t.HighPart = f.dwHighDateTime;
    for (; t.QuadPart <= end.QuadPart + 10000000ull; t.QuadPart += 10000000ull) {
        f.dwLowDateTime = t.LowPart;
        f.dwHighDateTime = t.HighPart;
        SYSTEMTIME s;
        FileTimeToSystemTime(&f, &s);
        if (CaptureName(s) == name)
            return true;
    }
    return false;
}

std::string TitleOf(HWND hwnd)
{
    return WindowTextOf(hwnd);
}

// A session file that asks for a capture at its start: the dated name in
// the remembered folder; the title is marked, the peer's lines land in the
// file with CR LF, and the file is closed when the peer ends the session.
TEST_F(TransferTelnetdTest, CaptureAtTheStartKeepsThePeersLinesUntilTheSessionEnds)
{
    CString peerFolder = Wide(folder);
    WriteFolderValue(L"LastCapFileDir", REG_SZ, (LPCWSTR)peerFolder,
                     (peerFolder.GetLength() + 1) * sizeof(WCHAR));
    SYSTEMTIME before, after;
    GetLocalTime(&before);
    CFileDialogAnswer answer(L"Save Session Data To...", Wide(PeerPath("cap.txt")));
    ASSERT_NO_FATAL_FAILURE(Connect(FALSE, TRUE));
    GetLocalTime(&after);
    ASSERT_TRUE(answer.Wait());
    EXPECT_TRUE(NamedWithin(answer.proposed, before, after)) << answer.proposed;
    EXPECT_EQ(folder, answer.folderShown);
    EXPECT_EQ("*127.0.0.1 - Vexaro", TitleOf(window.m_hWnd));
    EXPECT_EQ(folder, Utf8(ReadFolderValue(L"LastCapFileDir")));
    int columns = window.m_pTerminal->m_nColumns;
    char command[256];
    wsprintfA(command, "printf 'blanks   \\nXXXXXX\\rYY\\n%%0%dd\\nend\\n' 7; exit",
              columns + 3);
    Type(command);
    ASSERT_TRUE(Shows("Session closed...")) << ScreenText(window.m_pTerminal);
    EXPECT_EQ("Vexaro", TitleOf(window.m_hWnd));
    HANDLE closed = CreateFileW(Wide(PeerPath("cap.txt")), GENERIC_READ, 0, NULL,
                                OPEN_EXISTING, 0, NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, closed) << "still open";
    CloseHandle(closed);
    std::string text;
    ASSERT_TRUE(ReadFileBytes(Wide(PeerPath("cap.txt")), &text));
    std::string wrapped = std::string(columns - 1, '0') + "7";
    wrapped = std::string(columns, '0') + "\r\n" + std::string(2, '0') + "7\r\n";
    for (const std::string& line : { std::string("\r\nblanks\r\n"), std::string("\r\nYYXXXX\r\n"),
                                     std::string("\r\n") + wrapped, std::string("\r\nend\r\n") })
        EXPECT_NE(std::string::npos, text.find(line)) << line << "\nin\n" << text;
}

TEST_F(TransferTelnetdTest, ToggleCaptureStartsThenClosesWithANote)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    CString none;
    {
        CFileDialogAnswer answer(L"Save Session Data To...", Wide(PeerPath("toggle.txt")));
        none = RunEvent(SE_TOGGLE_CAPTURE, 0, 20000);
        EXPECT_TRUE(answer.Wait());
    }
    EXPECT_EQ("", Utf8(none));
    EXPECT_EQ("*127.0.0.1 - Vexaro", TitleOf(window.m_hWnd));
    Type("echo captured");
    ASSERT_TRUE(Shows("\ncaptured"));
    EXPECT_EQ("Capture file closed!", Utf8(RunEvent(SE_TOGGLE_CAPTURE, 0, 20000)));
    EXPECT_EQ("127.0.0.1 - Vexaro", TitleOf(window.m_hWnd));
    std::string text;
    ASSERT_TRUE(ReadFileBytes(Wide(PeerPath("toggle.txt")), &text));
    EXPECT_NE(std::string::npos, text.find("\r\ncaptured\r\n")) << text;
}

// The terminal ends a capture whose write fails; the window then drops
// the mark and says so once.
TEST_F(TransferTelnetdTest, CaptureIntoAFullDiskEndsWithOneBox)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    LinkFullDevice(peer.folder(), "full.txt");
    {
        CFileDialogAnswer answer(L"Save Session Data To...", Wide(PeerPath("full.txt")));
        RunEvent(SE_TOGGLE_CAPTURE, 0, 20000);
        EXPECT_TRUE(answer.Wait());
    }
    EXPECT_EQ("*127.0.0.1 - Vexaro", TitleOf(window.m_hWnd));
    CBoxWatcher box(L" Vexaro");
    Type("echo one; echo two");
    EXPECT_TRUE(PumpDispatching([&] { return TitleOf(window.m_hWnd)[0] != '*'; }, 10000,
                                [&](MSG& msg) { Pump(msg); }));
    PumpFor(500);
    EXPECT_EQ("Writing the capture file failed!\nPlease check free disk space.",
              Utf8(box.Stop()));
    EXPECT_EQ("127.0.0.1 - Vexaro", TitleOf(window.m_hWnd));
    EXPECT_EQ(INVALID_HANDLE_VALUE, window.m_pTerminal->m_hCapture);
}

// What "LastFileTransferDir" holds decides where the dialogs open; only a
// terminated text that fits counts. Without a session nothing follows.
TEST_F(TransferTelnetdTest, StoredFolderValuesAreBoundedAndOtherwiseTheDocuments)
{
    WCHAR documents[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathW(NULL, documents, CSIDL_PERSONAL, TRUE));
    ASSERT_TRUE(window.Open());
    CString peerFolder = Wide(folder);
    WCHAR longText[260], longerText[301];
    for (WCHAR& c : longText)
        c = L'a';
    for (WCHAR& c : longerText)
        c = L'b';
    longerText[300] = 0;
    const DWORD dword = 5;
    struct Row
    {
        const char* name;
        DWORD type;
        const void* data;
        DWORD size;
        std::string shown;
    };
    const Row rows[] = {
        { "missing", REG_NONE, NULL, 0, Utf8(documents) },
        { "the peer's folder", REG_SZ, (LPCWSTR)peerFolder,
          (DWORD)((peerFolder.GetLength() + 1) * sizeof(WCHAR)), folder },
        { "a drive alone", REG_SZ, L"Z:", 3 * sizeof(WCHAR), "Z:\\" },
        { "empty", REG_SZ, L"", sizeof(WCHAR), Utf8(documents) },
        { "a number", REG_DWORD, &dword, sizeof dword, Utf8(documents) },
        { "260 characters without the zero", REG_SZ, longText, sizeof longText,
          Utf8(documents) },
        { "300 characters", REG_SZ, longerText, sizeof longerText, Utf8(documents) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DeleteRegistryValue(HKEY_CURRENT_USER, kProgramKey, L"LastFileTransferDir");
        if (row.data)
            WriteFolderValue(L"LastFileTransferDir", row.type, row.data, row.size);
        CFileDialogAnswer answer(L"XModem Download", L"", ANSWER_CANCEL);
        EXPECT_EQ("", Utf8(RunEvent(SE_XMODEM_DOWNLOAD, 0, 20000)));
        ASSERT_TRUE(answer.Wait());
        EXPECT_EQ(row.shown, answer.folderShown);
    }
    // A chosen file without a session starts nothing and stores nothing.
    DeleteRegistryValue(HKEY_CURRENT_USER, kProgramKey, L"LastFileTransferDir");
    CFileDialogAnswer answer(L"XModem Download", Wide(PeerPath("none.bin")));
    EXPECT_EQ("", Utf8(RunEvent(SE_XMODEM_DOWNLOAD, 0, 20000)));
    EXPECT_TRUE(answer.Wait());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Wide(PeerPath("none.bin"))));
    EXPECT_EQ("", Utf8(ReadFolderValue(L"LastFileTransferDir")));
}

} // namespace
