// XModem over a serial line: the main window's serial session on a socat
// pty, lrzsz on the line's far end (on pipes that the peer joins to the
// line), the file dialogs answered as a user would, the files compared
// byte for byte.
#include "platform/win32.h"
#include <algorithm>
#include <string>
#include "gtest_wrap.h"
#include "file_bytes.h"
#include "ui_test.h"
#include "MainWindowTestSupport.h"
#include "SerialPeer.h"
#include "TransferTestSupport.h"
#include "sessions/SessionFile.h"
#include "terminal/SessionEvent.h"
#include "test_id.h"

namespace {

const unsigned kCom = 9;

class TransferSerialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMainWindowRegistry();
        wsprintfW(path, L"Z:\\tmp\\vexaro-serial-transfer-%u.Vexaro", TestProcessId());
        std::string error;
        ASSERT_TRUE(peer.Start(kCom, &error)) << error;
        COM_SESSION_SETTINGS s;
        SetBuiltInSessionSettings(&s);
        s.portSettings.port = kCom;
        HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        EXPECT_EQ(SESSION_WRITE_OK, WriteSessionFile(file, &s));
        CloseHandle(file);
        ASSERT_TRUE(window.Open());
        window.OpenSessionFile(path);
        ASSERT_TRUE(window.Shows("Connected to COM9...")) << ScreenText(window.m_pTerminal);
    }

    void TearDown() override
    {
        window.Close();
        peer.Stop();
        DeleteFileW(path);
        ResetMainWindowRegistry();
    }

    // The file dialogs take backslashes only.
    CString PeerPath(const char* name)
    {
        std::string path = peer.folder() + name;
        std::replace(path.begin(), path.end(), '/', '\\');
        return Wide(path);
    }

    // The far end's program, started by "run": its exit code once it ended.
    int FarEndExit()
    {
        std::string status;
        PumpUntil([&] { return peer.Command("status", &status) && status != "RUNNING"; },
                  10000);
        return status.compare(0, 5, "EXIT ") == 0 ? atoi(status.c_str() + 5) : -1;
    }

    // 33 000 random bytes in src.bin and no dst.bin; the bytes.
    std::string NewSource(int seed)
    {
        std::string data = TestBytes(33000, seed);
        EXPECT_TRUE(WriteFileBytes(PeerPath("src.bin"), data));
        DeleteFileW(PeerPath("dst.bin"));
        return data;
    }

    // The outcome, the far end's exit code and the received file.
    void ExpectArrived(const CString& box, const char* success, const std::string& data)
    {
        EXPECT_EQ(success, Utf8(box));
        EXPECT_EQ(0, FarEndExit());
        std::string got;
        EXPECT_TRUE(ReadFileBytes(PeerPath("dst.bin"), &got));
        EXPECT_TRUE(got == Padded(data)) << got.size() << " bytes";
    }

    CSerialPeer peer;
    CTestMainWindow window;
    WCHAR path[MAX_PATH];
};

struct SerialRow
{
    const char* name;
    const char* farEnd;   // the lrzsz command on the line's far end
    LPARAM use1K;         // uploads
};

// 33 000 bytes: 258 blocks of 128 bytes, past the block number's wrap.
TEST_F(TransferSerialTest, SxOnTheFarEndSendsAFile)
{
    const SerialRow rows[] = {
        { "CRC", "run sx -X -b -q src.bin", 0 },
        { "1K", "run sx -X -k -b -q src.bin", 0 },
    };
    int seed = 40;
    for (const SerialRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::string data = NewSource(seed++), answer;
        ASSERT_TRUE(peer.Command(row.farEnd, &answer) && answer == "OK") << answer;
        CFileDialogAnswer dialog(L"XModem Download", PeerPath("dst.bin"));
        CString box = RunSessionEvent(window, SE_XMODEM_DOWNLOAD, 0, 120000);
        EXPECT_TRUE(dialog.Wait());
        ExpectArrived(box, "File downloading was\nsuccessfully done!", data);
    }
}

// rx starts once the dialog shows, so that its first request finds the
// engine.
TEST_F(TransferSerialTest, RxOnTheFarEndReceivesAFile)
{
    const SerialRow rows[] = {
        { "CRC", "run rx -X -b -c -q dst.bin", 0 },
        { "1K", "run rx -X -b -c -q dst.bin", 1 },
    };
    int seed = 50;
    for (const SerialRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::string data = NewSource(seed++);
        CFileDialogAnswer dialog(row.use1K ? L"XModem-1K Upload" : L"XModem Upload",
                                 PeerPath("src.bin"));
        std::string answer;
        CString box;
        {
            CWhileTransfer start([&](HWND) { peer.Command(row.farEnd, &answer); });
            box = RunSessionEvent(window, SE_XMODEM_UPLOAD, row.use1K, 120000);
        }
        EXPECT_EQ("OK", answer);
        EXPECT_TRUE(dialog.Wait());
        ExpectArrived(box, "File uploading was\nsuccessfully done!", data);
    }
}

} // namespace
