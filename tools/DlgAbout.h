// The about box: the program's version, two notice lines and the credits
// of the libraries the program is built on.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"

class CDlgAbout : public CDialog {
public:
    explicit CDlgAbout(CWnd* pParent);
    virtual ~CDlgAbout();

    CString m_strVersion;
    BOOL m_bLandscape;

    virtual BOOL OnInitDialog();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnAdditionalInfo();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()
};
