// The XModem engine (sender and receiver; checksum, CRC-16 and 1K blocks)
// and the small modal dialog that shows its progress. The session's worker
// feeds it every received byte; its one-second timer and the user's cancel
// run on the dialog's thread. Everything it sends goes through the main
// window's m_pfnSend.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"

class CVexaroDlg;

enum XModemState : BYTE
{
    XM_SEND_WAIT = 0,
    XM_SEND_CHECKSUM = 1,
    XM_SEND_CRC = 2,
    XM_SEND_1K = 3,
    XM_RECV_TRY_CRC = 16,
    XM_RECV_CHECKSUM = 17,
    XM_RECV_CRC = 18,
    XM_RECV_1K = 19,
};

enum XModemByte : BYTE
{
    XM_SOH = 0x01,
    XM_STX = 0x02,
    XM_EOT = 0x04,
    XM_ACK = 0x06,
    XM_NAK = 0x15,
    XM_CAN = 0x18,
    XM_CRC_REQUEST = 'C',
    XM_PAD = 0x1A,
};

const UINT IDT_TRANSFER = 1000;

// CRC-16/XMODEM (polynomial 0x1021, start 0, no reflection) of n bytes,
// continuing from crc.
WORD Crc16Xmodem(WORD crc, const BYTE* data, int n);

// " %u" of n with a ',' before every group of three digits from the right,
// without the blank: 1234567 gives "1,234,567".
CString GroupThousands(DWORD n);

class CDlgFileTransferStatus : public CDialog {
public:
    explicit CDlgFileTransferStatus(CVexaroDlg* parent);
    virtual ~CDlgFileTransferStatus();

    virtual BOOL DestroyWindow();
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    // Before DoModal. The dialog owns file from here on.
    void InitTransfer(BOOL send, BOOL use1K, HANDLE file, LPCWSTR fileName);
    // One received byte, on the session's worker. Never waits on the
    // dialog's thread; a byte after the end does nothing.
    void InputByte(BYTE b);
    // Ends a running transfer with result (the session ended, say); TRUE
    // when this call ended it.
    BOOL EndTransfer(int result);
    // The outcome once ended (IDOK or IDCANCEL), 0 while running.
    int Result();

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSize(UINT nType, int cx, int cy);

    CVexaroDlg* m_pParent;
    HANDLE m_hFile;
    DWORD m_dwFileSize;
    DWORD m_dwByteCount;
    BYTE m_packet[1029];
    WORD m_nPacketLen;
    WORD m_wCheck;
    BYTE m_nBlock;
    BYTE m_nState;
    BOOL m_bUse1K;
    BYTE m_nHours, m_nMinutes, m_nSeconds;
    BYTE m_nIdleSeconds;
    void (CDlgFileTransferStatus::*m_pfnInputByte)(BYTE b);
    void (CDlgFileTransferStatus::*m_pfnBuildPacket)();
    void (CDlgFileTransferStatus::*m_pfnReceivePacket)(BYTE b);
    CString m_strFileName;
    CString m_strCountLabel;
    CString m_strFailure;
    int m_nOrientation;

protected:
    afx_msg void OnMenuCancel();
    afx_msg LRESULT OnTransferEnded(WPARAM result, LPARAM);
    afx_msg LRESULT OnTransferStatus(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void SenderInputByte(BYTE b);
    void ReceiverInputByte(BYTE b);
    void ChooseSendMode(BYTE b);
    void SendNextBlock();
    void BuildPacketChecksum();
    void BuildPacketCRC();
    void BuildPacket1K();
    void BuildPacket(DWORD toRead, BOOL crc);
    void StartBlock(BYTE header, void (CDlgFileTransferStatus::*collector)(BYTE),
                    LPCWSTR label);
    void ReceivePacketChecksum(BYTE b);
    void ReceivePacketCRC(BYTE b);
    void ReceivePacket1K(BYTE b);
    void ReceivePacket1KChecksum(BYTE b);
    void CollectBlock(BYTE b, int dataSize, BOOL crc);
    void FinishBlock(int dataSize, BOOL crc, BYTE lastByte);
    BOOL CheckMatches(int dataSize, BOOL crc, BYTE lastByte) const;
    void TimerStep();
    void AdvanceClock();
    void Send(const BYTE* bytes, int length);
    void SendByte(BYTE b);
    void SetCountLabel(LPCWSTR label);
    void AbortTransfer(LPCWSTR reason);
    void End(int result);
    void CloseFile();
    void PostStatus();
    void UpdateStatusText();
    BOOL IsSending() const { return m_nState < XM_RECV_TRY_CRC; }

    // Guards every field the worker and the dialog's thread share; the
    // sends made under it never interleave.
    CRITICAL_SECTION m_csEngine;
    int m_nResult;
    BOOL m_bChecksumMode;       // the receiver fell back: every block has a one-byte sum
    BOOL m_bCanSeen;            // sender: the last byte from the receiver was CAN
    LONG m_nStatusPosted;
    DWORD m_dwStatusPostedAt;   // when the worker last asked for a refresh
    CString m_strModeText;      // edit 1050 while the count is 0
};
