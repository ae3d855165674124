// XModem-1K throughput through the program: 4 MiB of random bytes
// downloaded from sx and uploaded to rx over inetutils telnetd. Prints
// MB/s (MB = 10^6 bytes) each way; bench/xmodem.sh runs it beside the
// lrzsz pair.
#include "platform/win32.h"
#include <cstdio>
#include <string>
#include "gtest_wrap.h"
#include "file_bytes.h"
#include "ui_test.h"
#include "MainWindowTestSupport.h"
#include "TelnetPeer.h"
#include "TransferTestSupport.h"
#include "sessions/SessionFile.h"
#include "terminal/Terminal.h"

namespace {

// A multiple of XModem's 1024-byte block (4096 blocks), so no padding is added to the last one and
// the received files can be compared for exact equality.
const size_t kBytes = 4u << 20;

// 2000 ms gives 4.194304 / 2, about 2.097. A time of 0 ms gives 0 instead of a division by zero.
double MegabytesPerSecond(DWORD ms)
{
    return ms ? kBytes / 1e6 / (ms / 1000.0) : 0;
}

class XModemBench : public ::testing::Test {
protected:
    // Runs the message loop until the terminal's screen holds the text, or gives up and returns
    // false. The window gets each message first through PreTranslateMessage, and only those it
    // does not take are dispatched.
    bool Shows(const char* text)
    {
        return PumpDispatching(
            [&] { return ScreenText(window.m_pTerminal).find(text) != std::string::npos; },
            20000, [&](MSG& msg) {
                if (!window.PreTranslateMessage(&msg))
                    DispatchPlain(msg);
            });
    }
    // Sends through the window's own send function, with a carriage return as the Enter key.
    void Type(const std::string& line)
    {
        std::string text = line + "\r";
        window.m_pfnSend(&window, text.c_str(), (int)text.size());
    }
    CTelnetPeer peer;
    CTestMainWindow window;
};

TEST_F(XModemBench, FourMebibytesEachWay)
{
    ResetMainWindowRegistry();
    std::string error;
    ASSERT_TRUE(peer.Start("telnetd", &error)) << error;
    // Two spellings of one folder: Z:/tmp/x/ loses its drive and last slash to become /tmp/x for
    // the remote shell, then Z:\tmp\x for the program's file calls.
    std::string unixFolder = peer.folder().substr(2);
    unixFolder.pop_back();
    std::string folder = "Z:" + unixFolder;
    for (char& c : folder)
        if (c == '/')
            c = '\\';
    std::string data = TestBytes(kBytes, 99);
    ASSERT_TRUE(WriteFileBytes(Wide(folder + "\\big.bin"), data));

    WCHAR path[MAX_PATH];
    // The process id keeps runs at the same time from sharing a session file.
    wsprintfW(path, L"Z:\\tmp\\vexaro-bench-%u.Vexaro", GetCurrentProcessId());
    TELNET_SESSION_SETTINGS s;
    SetBuiltInSessionSettings(&s);
    char host[] = "127.0.0.1", loginPrompt[] = "login:", user[] = "vxuser",
         passwordPrompt[] = "password:", password[] = "pw";
    s.host = host;
    s.port = peer.port;
    s.common.loginPrompt = loginPrompt;
    s.common.userId = user;
    s.common.passwordPrompt = passwordPrompt;
    s.common.password = password;
    // Opened without sharing, so the handle must be closed before the window can open the file.
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_EQ(SESSION_WRITE_OK, WriteSessionFile(file, &s));
    CloseHandle(file);
    ASSERT_TRUE(window.Open());
    window.OpenSessionFile(path);
    // A prompt at the start of a line shows that the automatic login went through and the shell is
    // ready for input.
    ASSERT_TRUE(Shows("\n$"));
    PumpFor(500);
    // Lets sx and rx use bare file names for the files that the program reaches through the Z:
    // path.
    Type("cd '" + unixFolder + "'");

    // From the dialog's first show to the outcome box.
    DWORD start = 0, end = 0;
    auto started = [&](HWND) { start = GetTickCount(); };
    auto ended = [&](HWND) { end = GetTickCount(); };
    // Raw mode without echo keeps the pty from changing or returning the protocol's bytes; stty
    // sane restores the line once sx has ended.
    Type("stty raw -echo; sx -X -k -b -q big.bin; stty sane");
    PumpFor(300);
    CString box;
    {
        // The answer and the transfer hook last only for this block, so they are gone before the
        // upload sets up its own.
        CFileDialogAnswer answer(L"XModem Download", Wide(folder + "\\down.bin"));
        CWhileTransfer during(started);
        box = RunSessionEvent(window, SE_XMODEM_DOWNLOAD, 0, 300000, ended);
    }
    EXPECT_EQ("File downloading was\nsuccessfully done!", Utf8(box));
    DWORD downMs = end - start;
    {
        CFileDialogAnswer answer(L"XModem-1K Upload", Wide(folder + "\\big.bin"));
        // Here rx is typed only once the transfer is under way, and its start falls within the
        // measured time. The two cats put pipes between rx and the pty; this process substitution
        // needs a shell such as bash.
        CWhileTransfer during([&](HWND) {
            start = GetTickCount();
            Type("stty raw -echo; rx -X -b -c -q up.bin < <(cat) > >(cat); stty sane");
        });
        box = RunSessionEvent(window, SE_XMODEM_UPLOAD, 1, 300000, ended);
    }
    EXPECT_EQ("File uploading was\nsuccessfully done!", Utf8(box));
    DWORD upMs = end - start;
    std::string got;
    EXPECT_TRUE(ReadFileBytes(Wide(folder + "\\down.bin"), &got) && got == data);
    // rx may still be finishing its file when the program reports success, so the comparison is
    // repeated until it holds or time runs out.
    PumpUntil([&] { return ReadFileBytes(Wide(folder + "\\up.bin"), &got) && got == data; },
              10000);
    EXPECT_TRUE(got == data);

    window.Close();
    peer.Stop();
    DeleteFileW(path);

    // One line per direction for bench/xmodem.sh: "program DIRECTION MB/s".
    printf("program download %.3f\n", MegabytesPerSecond(downMs));
    printf("program upload %.3f\n", MegabytesPerSecond(upMs));
}

} // namespace
