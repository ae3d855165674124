// The transfer dialog for real: its controls as the engine runs, fed by a
// worker thread as a session would, the Cancel of its bar, and its end
// from the worker and from the session's end.
#include "platform/win32.h"
#include <string>
#include "gtest_wrap.h"
#include "DlgTestSupport.h"
#include "file_bytes.h"
#include "RecordedSends.h"
#include "app/VexaroDlg.h"
#include "resources/resource.h"
#include "tools/DlgFileTransferStatus.h"

namespace {

std::string Sent()
{
    return CRecordedSends::Sent();
}

// Feeds the bytes one by one on a thread of its own, as a session's
// worker does; the engine answers each before it returns.
class CWorker {
public:
    CWorker(CDlgFileTransferStatus* dlg, const std::string& bytes) : m_dlg(dlg), m_bytes(bytes)
    {
        m_hThread = CreateThread(NULL, 0, Run, this, 0, NULL);
    }
    ~CWorker()
    {
        WaitForSingleObject(m_hThread, 10000);
        CloseHandle(m_hThread);
    }

private:
    static DWORD WINAPI Run(LPVOID p)
    {
        CWorker* w = (CWorker*)p;
        for (char b : w->m_bytes)
            w->m_dlg->InputByte((BYTE)b);
        return 0;
    }
    CDlgFileTransferStatus* m_dlg;
    std::string m_bytes;
    HANDLE m_hThread;
};

std::string Text(HWND dialog, int id)
{
    return WindowTextOf(GetDlgItem(dialog, id));
}

class XModemDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent.m_pfnSend = CRecordedSends::Record;
        CRecordedSends::Sent(true);
    }
    CVexaroDlg parent;
};

TEST_F(XModemDialogTest, ShowsTheSendersProgressAndCancelsFromItsBar)
{
    ScratchFile file(std::string(1234, 'x'));
    HANDLE h = CreateFileW(file.path(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    CDlgFileTransferStatus dlg(&parent);
    dlg.InitTransfer(TRUE, FALSE, h, L"[ XModem Upload ]\r\n\r\n> Name\r\n file");
    INT_PTR result = CDialogDriver::Run([&] { return dlg.DoModal(); }, [&](HWND d) {
        EXPECT_EQ("[ XModem Upload ]\r\n\r\n> Name\r\n file", Text(d, IDC_TRANSFER_FILE));
        EXPECT_EQ("Bytes Sent", Text(d, IDC_TRANSFER_COUNT_LABEL));
        EXPECT_EQ(" 0 Byte ", Text(d, IDC_TRANSFER_COUNT));
        EXPECT_EQ(" 00:00:00 ", Text(d, IDC_TRANSFER_TIME));
        EXPECT_EQ("Time Elapsed", Text(d, IDC_TRANSFER_TIME_LABEL));
        {
            CWorker worker(&dlg, "C" + std::string(9, 0x06));
        }
        PumpFor(1300);
        EXPECT_EQ("Bytes Sent  (XModem/CRC Mode)", Text(d, IDC_TRANSFER_COUNT_LABEL));
        EXPECT_EQ(" 1,234 Bytes ", Text(d, IDC_TRANSFER_COUNT));
        EXPECT_EQ(0u, Text(d, IDC_TRANSFER_TIME).find(" 00:00:01 "));
        EXPECT_TRUE(TapBarButton(d, ID_TRANSFER_CANCEL));
        PumpFor(500);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ("Aborted by user!", Utf8(dlg.m_strFailure));
    std::string sent = Sent();
    EXPECT_EQ(10u * 133 + 5, sent.size());
    EXPECT_EQ(std::string(5, 0x18), sent.substr(sent.size() - 5));
    EXPECT_EQ(INVALID_HANDLE_VALUE, dlg.m_hFile);
}

// The receiver's opening text, then its count after a block, and the end
// at the second EOT, all from the worker.
TEST_F(XModemDialogTest, EndsFromTheWorkerAtTheSecondEot)
{
    ScratchFile file("");
    HANDLE h = CreateFileW(file.path(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    CDlgFileTransferStatus dlg(&parent);
    dlg.InitTransfer(FALSE, FALSE, h, L"download");
    std::string block = "\x01\x01\xFE" + std::string(128, 'a');
    WORD crc = Crc16Xmodem(0, (const BYTE*)block.data() + 3, 128);
    block += (char)(crc >> 8);
    block += (char)crc;
    INT_PTR result = CDialogDriver::Run([&] { return dlg.DoModal(); }, [&](HWND d) {
        EXPECT_EQ("Bytes Received", Text(d, IDC_TRANSFER_COUNT_LABEL));
        EXPECT_EQ(" Trying XModem/CRC Mode...", Text(d, IDC_TRANSFER_COUNT));
        {
            CWorker worker(&dlg, block);
        }
        // The worker's refreshes are spaced; the timer's comes each second.
        PumpFor(1200);
        EXPECT_EQ("Bytes Received  (XModem/CRC Mode)", Text(d, IDC_TRANSFER_COUNT_LABEL));
        EXPECT_EQ(" 128 Bytes ", Text(d, IDC_TRANSFER_COUNT));
        CWorker end(&dlg, "\x04\x04");
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ("", Utf8(dlg.m_strFailure));
}

// The session ended: the dialog ends with IDOK and nothing more is sent.
TEST_F(XModemDialogTest, EndTransferClosesQuietly)
{
    ScratchFile file("");
    HANDLE h = CreateFileW(file.path(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    CDlgFileTransferStatus dlg(&parent);
    dlg.InitTransfer(FALSE, FALSE, h, L"download");
    BOOL ended = FALSE;
    INT_PTR result = CDialogDriver::Run([&] { return dlg.DoModal(); }, [&](HWND) {
        ended = dlg.EndTransfer(IDOK);
        EXPECT_FALSE(dlg.EndTransfer(IDCANCEL));
        dlg.InputByte(0x04);   // a late byte does nothing
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ("", Sent());
}

} // namespace
