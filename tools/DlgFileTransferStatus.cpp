#include "platform/win32.h"
#include "tools/DlgFileTransferStatus.h"
#include "app/DialogRoutines.h"
#include "app/MenuBar.h"
#include "app/VexaroDlg.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"

namespace {

// Posted by whichever thread ends the transfer or changes what it shows:
// the worker must never wait on the dialog's thread.
const UINT WM_TRANSFER_ENDED = WM_APP + 1;
const UINT WM_TRANSFER_STATUS = WM_APP + 2;

const int kCancelBytes = 5;
const BYTE kIdleProbeSeconds = 5;
const BYTE kFallBackSeconds = 20;
const BYTE kGiveUpSeconds = 100;
const DWORD kStatusPostMs = 200;

struct Crc16Table
{
    WORD entries[256];
    constexpr Crc16Table() : entries()
    {
        for (int i = 0; i < 256; i++) {
            WORD crc = (WORD)(i << 8);
            for (int bit = 0; bit < 8; bit++)
                crc = (WORD)((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
            entries[i] = crc;
        }
    }
};

constexpr Crc16Table kCrc16;

WORD Crc16Step(WORD crc, BYTE b)
{
    return (WORD)((crc << 8) ^ kCrc16.entries[(crc >> 8) ^ b]);
}

} // namespace

WORD Crc16Xmodem(WORD crc, const BYTE* data, int n)
{
    for (int i = 0; i < n; i++)
        crc = Crc16Step(crc, data[i]);
    return crc;
}

CString GroupThousands(DWORD n)
{
    WCHAR digits[16], grouped[24];
    int length = wsprintfW(digits, L"%u", n), out = 0;
    for (int i = 0; i < length; i++) {
        if (i > 0 && (length - i) % 3 == 0)
            grouped[out++] = L',';
        grouped[out++] = digits[i];
    }
    grouped[out] = 0;
    return grouped;
}

BEGIN_MESSAGE_MAP(CDlgFileTransferStatus, CDialog)
    ON_WM_TIMER()
    ON_COMMAND(ID_TRANSFER_CANCEL, OnMenuCancel)
    ON_WM_SIZE()
    ON_MESSAGE(WM_TRANSFER_ENDED, OnTransferEnded)
    ON_MESSAGE(WM_TRANSFER_STATUS, OnTransferStatus)
END_MESSAGE_MAP()

CDlgFileTransferStatus::CDlgFileTransferStatus(CVexaroDlg* parent)
    : CDialog(IDD_TRANSFER_STATUS, parent), m_pParent(parent), m_hFile(INVALID_HANDLE_VALUE),
      m_dwFileSize(0), m_dwByteCount(0), m_packet(), m_nPacketLen(0), m_wCheck(0), m_nBlock(1),
      m_nState(XM_RECV_TRY_CRC), m_bUse1K(FALSE), m_nHours(0), m_nMinutes(0), m_nSeconds(0),
      m_nIdleSeconds(0), m_pfnInputByte(&CDlgFileTransferStatus::ReceiverInputByte),
      m_pfnBuildPacket(&CDlgFileTransferStatus::BuildPacketCRC),
      m_pfnReceivePacket(&CDlgFileTransferStatus::ReceivePacketCRC), m_nOrientation(1),
      m_nResult(0), m_bChecksumMode(FALSE), m_bCanSeen(FALSE), m_nStatusPosted(0),
      m_dwStatusPostedAt(GetTickCount() - kStatusPostMs)
{
    InitializeCriticalSection(&m_csEngine);
}

CDlgFileTransferStatus::~CDlgFileTransferStatus()
{
    CloseFile();
    DeleteCriticalSection(&m_csEngine);
}

void CDlgFileTransferStatus::InitTransfer(BOOL send, BOOL use1K, HANDLE file, LPCWSTR fileName)
{
    EnterCriticalSection(&m_csEngine);
    m_bUse1K = use1K;
    m_dwFileSize = 0;
    if (send) {
        m_pfnInputByte = &CDlgFileTransferStatus::SenderInputByte;
        m_nState = XM_SEND_WAIT;
        m_strCountLabel = L"Bytes Sent";
        m_strModeText = L" 0 Byte ";
        m_pfnBuildPacket = use1K ? &CDlgFileTransferStatus::BuildPacket1K
                                 : &CDlgFileTransferStatus::BuildPacketCRC;
        LARGE_INTEGER size;
        if (GetFileSizeEx(file, &size) && size.HighPart == 0)
            m_dwFileSize = size.LowPart;
    } else {
        m_pfnInputByte = &CDlgFileTransferStatus::ReceiverInputByte;
        m_nState = XM_RECV_TRY_CRC;
        m_strCountLabel = L"Bytes Received";
        m_strModeText = L" Trying XModem/CRC Mode...";
    }
    m_pfnReceivePacket = &CDlgFileTransferStatus::ReceivePacketCRC;
    m_strFileName = fileName ? fileName : L"";
    m_strFailure.Empty();
    m_hFile = file;
    m_nPacketLen = 0;
    m_wCheck = 0;
    m_dwByteCount = 0;
    m_nBlock = 1;
    m_nHours = m_nMinutes = m_nSeconds = 0;
    m_nIdleSeconds = 0;
    m_packet[0] = 0;
    m_nResult = 0;
    m_bChecksumMode = FALSE;
    m_bCanSeen = FALSE;
    LeaveCriticalSection(&m_csEngine);
}

void CDlgFileTransferStatus::InputByte(BYTE b)
{
    EnterCriticalSection(&m_csEngine);
    if (!m_nResult)
        (this->*m_pfnInputByte)(b);
    LeaveCriticalSection(&m_csEngine);
}

BOOL CDlgFileTransferStatus::EndTransfer(int result)
{
    EnterCriticalSection(&m_csEngine);
    BOOL running = !m_nResult;
    if (running) {
        CloseFile();
        End(result);
    }
    LeaveCriticalSection(&m_csEngine);
    return running;
}

int CDlgFileTransferStatus::Result()
{
    EnterCriticalSection(&m_csEngine);
    int result = m_nResult;
    LeaveCriticalSection(&m_csEngine);
    return result;
}

// Sender

// Two CAN in a row: the receiver gave up. Waiting for the time-out instead
// would keep the user looking at a dead transfer for minutes.
void CDlgFileTransferStatus::SenderInputByte(BYTE b)
{
    if (b == XM_CAN) {
        if (m_bCanSeen)
            AbortTransfer(L"Aborted by remote server!");
        m_bCanSeen = TRUE;
        return;
    }
    m_bCanSeen = FALSE;
    if (m_nState == XM_SEND_WAIT) {
        if (b == XM_CRC_REQUEST || b == XM_NAK)
            ChooseSendMode(b);
    } else if (b == XM_ACK) {
        SendNextBlock();
    } else if (b == XM_NAK && m_nPacketLen > 0) {
        Send(m_packet, m_nPacketLen);
        m_nIdleSeconds = 0;
    }
}

void CDlgFileTransferStatus::ChooseSendMode(BYTE b)
{
    if (b == XM_NAK) {
        m_nState = XM_SEND_CHECKSUM;
        m_pfnBuildPacket = &CDlgFileTransferStatus::BuildPacketChecksum;
        SetCountLabel(L"Bytes Sent  (XModem/Checksum Mode)");
    } else if (m_bUse1K) {
        m_nState = XM_SEND_1K;
        m_pfnBuildPacket = &CDlgFileTransferStatus::BuildPacket1K;
        SetCountLabel(L"Bytes Sent  (XModem-1K/CRC Mode)");
    } else {
        m_nState = XM_SEND_CRC;
        m_pfnBuildPacket = &CDlgFileTransferStatus::BuildPacketCRC;
        SetCountLabel(L"Bytes Sent  (XModem/CRC Mode)");
    }
    m_nPacketLen = 0;
    m_nBlock = 1;
    m_dwByteCount = 0;
    SetFilePointer(m_hFile, 0, NULL, FILE_BEGIN);
    SendNextBlock();
}

void CDlgFileTransferStatus::SendNextBlock()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        (this->*m_pfnBuildPacket)();
    else if (m_packet[0] == XM_EOT)
        End(IDOK);
    else
        AbortTransfer(L"Unexpected server response!");
}

void CDlgFileTransferStatus::BuildPacketChecksum()
{
    BuildPacket(128, FALSE);
}

void CDlgFileTransferStatus::BuildPacketCRC()
{
    BuildPacket(128, TRUE);
}

// A 1K block only while a whole one remains, so the padding stays below
// 128 bytes.
void CDlgFileTransferStatus::BuildPacket1K()
{
    DWORD toRead = 1024;
    if (m_dwFileSize) {
        DWORD left = m_dwByteCount < m_dwFileSize ? m_dwFileSize - m_dwByteCount : 0;
        toRead = left >= 1024 ? 1024 : left ? 128 : 0;
    }
    BuildPacket(toRead, TRUE);
}

void CDlgFileTransferStatus::BuildPacket(DWORD toRead, BOOL crc)
{
    DWORD got = 0;
    if (toRead && !ReadFile(m_hFile, m_packet + 3, toRead, &got, NULL)) {
        AbortTransfer(L"Cannot read local file!");
        return;
    }
    if (got == 0) {
        m_packet[0] = XM_EOT;
        m_nPacketLen = 1;
        CloseFile();
    } else {
        int size = got > 128 ? 1024 : 128;
        m_packet[0] = size == 1024 ? XM_STX : XM_SOH;
        m_packet[1] = m_nBlock;
        m_packet[2] = (BYTE)(255 - m_nBlock);
        memset(m_packet + 3 + got, XM_PAD, size - got);
        BYTE* check = m_packet + 3 + size;
        if (crc) {
            WORD sum = Crc16Xmodem(0, m_packet + 3, size);
            check[0] = (BYTE)(sum >> 8);
            check[1] = (BYTE)sum;
        } else {
            BYTE sum = 0;
            for (int i = 0; i < size; i++)
                sum = (BYTE)(sum + m_packet[3 + i]);
            check[0] = sum;
        }
        m_nPacketLen = (WORD)(3 + size + (crc ? 2 : 1));
        m_nBlock++;
        m_dwByteCount += got;
    }
    Send(m_packet, m_nPacketLen);
    m_nIdleSeconds = 0;
}

// Receiver

void CDlgFileTransferStatus::ReceiverInputByte(BYTE b)
{
    if (m_nPacketLen > 0) {
        (this->*m_pfnReceivePacket)(b);
        return;
    }
    switch (b) {
    case XM_SOH:
        if (m_nState == XM_RECV_TRY_CRC)
            m_nState = XM_RECV_CRC;
        if (m_bChecksumMode)
            StartBlock(b, &CDlgFileTransferStatus::ReceivePacketChecksum,
                       L"Bytes Received  (XModem/Checksum Mode)");
        else
            StartBlock(b, &CDlgFileTransferStatus::ReceivePacketCRC,
                       L"Bytes Received  (XModem/CRC Mode)");
        break;
    case XM_STX:
        m_nState = XM_RECV_1K;
        if (m_bChecksumMode)
            StartBlock(b, &CDlgFileTransferStatus::ReceivePacket1KChecksum,
                       L"Bytes Received  (XModem-1K/Checksum Mode)");
        else
            StartBlock(b, &CDlgFileTransferStatus::ReceivePacket1K,
                       L"Bytes Received  (XModem-1K/CRC Mode)");
        break;
    case XM_EOT:
        // The first EOT is always refused once: a line hit could fake it.
        m_nIdleSeconds = 0;
        if (m_packet[0] == XM_EOT) {
            SendByte(XM_ACK);
            End(IDOK);
        } else {
            SendByte(XM_NAK);
            m_packet[0] = XM_EOT;
        }
        break;
    case XM_CAN:
        if (m_packet[0] == XM_CAN)
            AbortTransfer(L"Aborted by remote server!");
        else
            m_packet[0] = XM_CAN;
        break;
    }
}

void CDlgFileTransferStatus::StartBlock(BYTE header,
                                        void (CDlgFileTransferStatus::*collector)(BYTE),
                                        LPCWSTR label)
{
    m_wCheck = 0;
    m_packet[0] = header;
    m_nPacketLen = 1;
    m_pfnReceivePacket = collector;
    SetCountLabel(label);
}

void CDlgFileTransferStatus::ReceivePacketChecksum(BYTE b)
{
    CollectBlock(b, 128, FALSE);
}

void CDlgFileTransferStatus::ReceivePacketCRC(BYTE b)
{
    CollectBlock(b, 128, TRUE);
}

void CDlgFileTransferStatus::ReceivePacket1K(BYTE b)
{
    CollectBlock(b, 1024, TRUE);
}

// A sender that was asked with NAK may still send 1K blocks, with the
// one-byte sum.
void CDlgFileTransferStatus::ReceivePacket1KChecksum(BYTE b)
{
    CollectBlock(b, 1024, FALSE);
}

// Positions count from the header; the last one ends the block.
void CDlgFileTransferStatus::CollectBlock(BYTE b, int dataSize, BOOL crc)
{
    int position = m_nPacketLen;
    int last = 3 + dataSize + (crc ? 1 : 0);
    if (position < last) {
        m_packet[position] = b;
        if (position >= 3 && position < 3 + dataSize)
            m_wCheck = crc ? Crc16Step(m_wCheck, b) : (WORD)(m_wCheck + b);
        m_nPacketLen++;
        return;
    }
    FinishBlock(dataSize, crc, b);
}

// A repeat is the block before the expected one (its ACK was lost), also
// across the wrap from 255 to 0; any other number means blocks were lost.
void CDlgFileTransferStatus::FinishBlock(int dataSize, BOOL crc, BYTE lastByte)
{
    BYTE number = m_packet[1];
    if (m_packet[2] != (BYTE)(255 - number)) {
        SendByte(XM_NAK);
    } else if (number != m_nBlock) {
        if (number == (BYTE)(m_nBlock - 1))
            SendByte(XM_ACK);
        else
            AbortTransfer(L"Fatal Error!\nIncorrect block sequence number.");
    } else if (!CheckMatches(dataSize, crc, lastByte)) {
        SendByte(XM_NAK);
    } else {
        DWORD written = 0;
        if (!WriteFile(m_hFile, m_packet + 3, dataSize, &written, NULL) ||
            (int)written != dataSize) {
            AbortTransfer(L"Writing received data failed!\nPlease check free disk space.");
        } else {
            m_dwByteCount += written;
            m_nBlock++;
            SendByte(XM_ACK);
        }
    }
    m_nIdleSeconds = 0;
    m_nPacketLen = 0;
    PostStatus();
}

BOOL CDlgFileTransferStatus::CheckMatches(int dataSize, BOOL crc, BYTE lastByte) const
{
    if (!crc)
        return (BYTE)m_wCheck == lastByte;
    return (BYTE)(m_wCheck >> 8) == m_packet[3 + dataSize] && (BYTE)m_wCheck == lastByte;
}

// Timer

void CDlgFileTransferStatus::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == IDT_TRANSFER) {
        EnterCriticalSection(&m_csEngine);
        if (!m_nResult)
            TimerStep();
        LeaveCriticalSection(&m_csEngine);
        UpdateStatusText();
    }
    if (m_hWnd)
        Default();
}

// The probes do not restart the idle count: only block traffic does.
void CDlgFileTransferStatus::TimerStep()
{
    m_nIdleSeconds++;
    if (m_nIdleSeconds % kIdleProbeSeconds == 0) {
        if (m_nState == XM_RECV_TRY_CRC) {
            if (m_nIdleSeconds < kFallBackSeconds) {
                SendByte(XM_CRC_REQUEST);
            } else {
                m_nState = XM_RECV_CHECKSUM;
                m_bChecksumMode = TRUE;
                m_strModeText = L" Trying XModem/Checksum Mode...";
                SendByte(XM_NAK);
            }
        } else if (m_nIdleSeconds > kGiveUpSeconds) {
            AbortTransfer(L"Too many timeouts!");
            return;
        } else if (!IsSending()) {
            SendByte(XM_NAK);
        }
    }
    AdvanceClock();
    if (!IsSending() && m_nHours == 0 && m_nMinutes == 0 && m_nSeconds == 1) {
        SendByte(XM_CRC_REQUEST);
        m_nIdleSeconds = 0;
    }
}

void CDlgFileTransferStatus::AdvanceClock()
{
    if (++m_nSeconds < 60)
        return;
    m_nSeconds = 0;
    if (++m_nMinutes < 60)
        return;
    m_nMinutes = 0;
    if (++m_nHours >= 24)
        m_nHours = 0;
}

// Sending and ending

void CDlgFileTransferStatus::Send(const BYTE* bytes, int length)
{
    m_pParent->m_pfnSend(m_pParent, (const char*)bytes, length);
}

void CDlgFileTransferStatus::SendByte(BYTE b)
{
    Send(&b, 1);
}

void CDlgFileTransferStatus::AbortTransfer(LPCWSTR reason)
{
    CloseFile();
    m_strFailure = reason ? reason : L"";
    End(IDCANCEL);
    BYTE cancel[kCancelBytes];
    memset(cancel, XM_CAN, sizeof cancel);
    Send(cancel, sizeof cancel);
}

// Under the engine's lock; the dialog's thread ends the modal loop.
void CDlgFileTransferStatus::End(int result)
{
    if (m_nResult)
        return;
    m_nResult = result;
    if (m_hWnd)
        ::PostMessageW(m_hWnd, WM_TRANSFER_ENDED, 0, 0);
}

void CDlgFileTransferStatus::CloseFile()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
}

// Dialog side

void CDlgFileTransferStatus::SetCountLabel(LPCWSTR label)
{
    if (m_strCountLabel == label)
        return;
    m_strCountLabel = label;
    PostStatus();
}

// At most one refresh waits, and the worker asks for one a few times a
// second only: a repaint per block would halve the transfer's speed, and
// the timer shows the rest.
void CDlgFileTransferStatus::PostStatus()
{
    DWORD now = GetTickCount();
    if (!m_hWnd || now - m_dwStatusPostedAt < kStatusPostMs ||
        InterlockedExchange(&m_nStatusPosted, 1))
        return;
    m_dwStatusPostedAt = now;
    ::PostMessageW(m_hWnd, WM_TRANSFER_STATUS, 0, 0);
}

LRESULT CDlgFileTransferStatus::OnTransferStatus(WPARAM, LPARAM)
{
    InterlockedExchange(&m_nStatusPosted, 0);
    UpdateStatusText();
    return 0;
}

LRESULT CDlgFileTransferStatus::OnTransferEnded(WPARAM, LPARAM)
{
    int result = Result();
    if (result)
        EndDialog(result);
    return 0;
}

static void SetTextWhenDifferent(HWND dialog, int id, const CString& text)
{
    WCHAR shown[128] = L"";
    ::GetDlgItemTextW(dialog, id, shown, ARRAYSIZE(shown));
    if (text != shown)
        ::SetDlgItemTextW(dialog, id, text);
}

// What the controls show is taken under the lock and set outside it.
void CDlgFileTransferStatus::UpdateStatusText()
{
    if (!m_hWnd)
        return;
    EnterCriticalSection(&m_csEngine);
    CString label = m_strCountLabel;
    CString count = m_strModeText;
    if (m_dwByteCount)
        count = L" " + GroupThousands(m_dwByteCount) + L" Bytes ";
    WCHAR time[64];
    int n = wsprintfW(time, L" %02u:%02u:%02u ", m_nHours, m_nMinutes, m_nSeconds);
    if (m_nIdleSeconds >= kIdleProbeSeconds)
        wsprintfW(time + n, L"[ Timeout #%d ] ", m_nIdleSeconds / kIdleProbeSeconds);
    LeaveCriticalSection(&m_csEngine);
    SetTextWhenDifferent(m_hWnd, IDC_TRANSFER_COUNT_LABEL, label);
    SetTextWhenDifferent(m_hWnd, IDC_TRANSFER_COUNT, count);
    HWND edit = ::GetDlgItem(m_hWnd, IDC_TRANSFER_TIME);
    ::SetWindowTextW(edit, time);
    ::SetFocus(edit);
    ::SendMessageW(edit, EM_SETSEL, lstrlenW(time), lstrlenW(time));
    ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

BOOL CDlgFileTransferStatus::OnInitDialog()
{
    CDialog::OnInitDialog();
    DestroyMenuBars(m_hWnd);
    SHMENUBARINFO mbi = { sizeof mbi };
    mbi.hwndParent = m_hWnd;
    mbi.dwFlags = SHCMBF_HMENU;
    mbi.nToolBarId = IDR_TRANSFER_MENU;
    mbi.hInstRes = AfxGetResourceHandle();
    if (!SHCreateMenuBar(&mbi)) {
        SHShowOutOfMemory(m_hWnd, 0);
        EnterCriticalSection(&m_csEngine);
        CloseFile();
        End(IDCANCEL);
        LeaveCriticalSection(&m_csEngine);
        EndDialog(IDCANCEL);
        return FALSE;
    }
    SHDoneButton(m_hWnd, SHDB_SHOWCANCEL);
    SetDlgItemText(IDC_TRANSFER_FILE, m_strFileName);
    ::SendMessageW(::GetDlgItem(m_hWnd, IDC_TRANSFER_FILE), EM_SETSEL, 0, 0);
    EnterCriticalSection(&m_csEngine);
    CString label = m_strCountLabel, mode = m_strModeText;
    // Bytes that came before the window existed may have ended it already.
    if (m_nResult)
        ::PostMessageW(m_hWnd, WM_TRANSFER_ENDED, 0, 0);
    LeaveCriticalSection(&m_csEngine);
    SetDlgItemText(IDC_TRANSFER_COUNT_LABEL, label);
    SetDlgItemText(IDC_TRANSFER_COUNT, mode);
    SetDlgItemText(IDC_TRANSFER_TIME, L" 00:00:00 ");
    const int carets[] = { IDC_TRANSFER_COUNT, IDC_TRANSFER_TIME };
    for (int id : carets)
        ::SendMessageW(::GetDlgItem(m_hWnd, id), EM_SETSEL, 0x7FFF, 0x7FFF);
    SetTimer(IDT_TRANSFER, 1000);
    return TRUE;
}

void CDlgFileTransferStatus::OnOK()
{
    OnCancel();
}

void CDlgFileTransferStatus::OnCancel()
{
    EnterCriticalSection(&m_csEngine);
    if (!m_nResult)
        AbortTransfer(L"Aborted by user!");
    LeaveCriticalSection(&m_csEngine);
}

void CDlgFileTransferStatus::OnMenuCancel()
{
    OnCancel();
}

void CDlgFileTransferStatus::OnSize(UINT nType, int cx, int cy)
{
    Default();
    static const UINT templates[3] = {IDD_TRANSFER_STATUS, IDD_TRANSFER_STATUS_WIDE,
                                      IDD_TRANSFER_STATUS_SQUARE};
    RelayoutForScreenShape(AfxGetResourceHandle(), m_hWnd, templates, &m_nOrientation);
}

BOOL CDlgFileTransferStatus::DestroyWindow()
{
    if (m_hWnd)
        KillTimer(IDT_TRANSFER);
    EnterCriticalSection(&m_csEngine);
    CloseFile();
    LeaveCriticalSection(&m_csEngine);
    return CDialog::DestroyWindow();
}
