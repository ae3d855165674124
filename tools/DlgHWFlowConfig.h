// The custom hardware flow control of a serial session as one mask of
// the HWFLOW_ bits: a line and its handshake are never both in it.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"

class CDlgHWFlowConfig : public CDialog {
public:
    explicit CDlgHWFlowConfig(CWnd* pParent);

    DWORD m_dwFlowMask;

    virtual BOOL OnInitDialog();

protected:
    virtual void OnOK();
    afx_msg void OnClickedDTR();
    afx_msg void OnClickedRTS();
    DECLARE_MESSAGE_MAP()

private:
    void ShowLine(UINT nLine, UINT nHandshake, DWORD lineBit, DWORD handshakeBit);
    void FollowLine(UINT nLine, UINT nHandshake);
};

// The mask the boxes stand for: a handshake counts in place of its line.
DWORD HardwareFlowMask(BOOL dtr, BOOL dtrHandshake, BOOL dsr, BOOL rts, BOOL rtsHandshake,
                       BOOL cts);
