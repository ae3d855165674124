#include "platform/win32.h"
#include "tools/DlgHWFlowConfig.h"
#include "app/MenuBar.h"
#include "platform/shell/Shell.h"
#include "app/DialogRoutines.h"
#include "resources/resource.h"
#include "sessions/SessionSettings.h"

DWORD HardwareFlowMask(BOOL dtr, BOOL dtrHandshake, BOOL dsr, BOOL rts, BOOL rtsHandshake,
                       BOOL cts)
{
    DWORD mask = 0;
    if (dtrHandshake)
        mask |= HWFLOW_DTR_HANDSHAKE;
    else if (dtr)
        mask |= HWFLOW_DTR;
    if (dsr)
        mask |= HWFLOW_DSR;
    if (rtsHandshake)
        mask |= HWFLOW_RTS_HANDSHAKE;
    else if (rts)
        mask |= HWFLOW_RTS;
    if (cts)
        mask |= HWFLOW_CTS;
    return mask;
}

BEGIN_MESSAGE_MAP(CDlgHWFlowConfig, CDialog)
    ON_BN_CLICKED(IDC_HW_DTR, OnClickedDTR)
    ON_BN_CLICKED(IDC_HW_RTS, OnClickedRTS)
END_MESSAGE_MAP()

CDlgHWFlowConfig::CDlgHWFlowConfig(CWnd* pParent)
    : CDialog(IDD_HW_FLOW, pParent), m_dwFlowMask(HWFLOW_DTR | HWFLOW_RTS_HANDSHAKE | HWFLOW_CTS)
{
}

BOOL CDlgHWFlowConfig::OnInitDialog()
{
    RemoveDialogCaption(m_hWnd);
    CDialog::OnInitDialog();
    if (!CreateDialogMenuBar(m_hWnd, AfxGetResourceHandle(), IDR_OK_CANCEL)) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    ShowLine(IDC_HW_DTR, IDC_HW_DTR_HANDSHAKE, HWFLOW_DTR, HWFLOW_DTR_HANDSHAKE);
    CheckDlgButton(IDC_HW_DSR, (m_dwFlowMask & HWFLOW_DSR) ? BST_CHECKED : BST_UNCHECKED);
    ShowLine(IDC_HW_RTS, IDC_HW_RTS_HANDSHAKE, HWFLOW_RTS, HWFLOW_RTS_HANDSHAKE);
    CheckDlgButton(IDC_HW_CTS, (m_dwFlowMask & HWFLOW_CTS) ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CDlgHWFlowConfig::ShowLine(UINT nLine, UINT nHandshake, DWORD lineBit, DWORD handshakeBit)
{
    BOOL on = (m_dwFlowMask & (lineBit | handshakeBit)) != 0;
    CheckDlgButton(nLine, on ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(nHandshake, (m_dwFlowMask & handshakeBit) ? BST_CHECKED : BST_UNCHECKED);
    ::EnableWindow(::GetDlgItem(m_hWnd, nHandshake), on);
}

// A handshake needs its line.
void CDlgHWFlowConfig::FollowLine(UINT nLine, UINT nHandshake)
{
    BOOL on = IsDlgButtonChecked(nLine);
    if (!on)
        CheckDlgButton(nHandshake, BST_UNCHECKED);
    ::EnableWindow(::GetDlgItem(m_hWnd, nHandshake), on);
}

void CDlgHWFlowConfig::OnClickedDTR()
{
    FollowLine(IDC_HW_DTR, IDC_HW_DTR_HANDSHAKE);
}

void CDlgHWFlowConfig::OnClickedRTS()
{
    FollowLine(IDC_HW_RTS, IDC_HW_RTS_HANDSHAKE);
}

void CDlgHWFlowConfig::OnOK()
{
    m_dwFlowMask = HardwareFlowMask(IsDlgButtonChecked(IDC_HW_DTR),
                                    IsDlgButtonChecked(IDC_HW_DTR_HANDSHAKE),
                                    IsDlgButtonChecked(IDC_HW_DSR), IsDlgButtonChecked(IDC_HW_RTS),
                                    IsDlgButtonChecked(IDC_HW_RTS_HANDSHAKE),
                                    IsDlgButtonChecked(IDC_HW_CTS));
    EndDialog(IDOK);
}
