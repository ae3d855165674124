/*
 * Shows the about box: the version set in the constructor reaches its control through
 * DoDataExchange, and the title band is drawn by OnPaint. Size and scroll messages go to the
 * shared dialog scroll routines, whose position OnPaint reads back.
 */
#include "platform/win32.h"
#include "tools/DlgAbout.h"
#include "app/DialogRoutines.h"
#include "platform/shell/Screen.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"

BEGIN_MESSAGE_MAP(CDlgAbout, CDialog)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_BN_CLICKED(IDC_ABOUT_INFO, OnAdditionalInfo)
    ON_WM_SIZE()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

CDlgAbout::CDlgAbout(CWnd* pParent)
    : CDialog(IDD_ABOUT, pParent), m_strVersion(L"Vexaro v4.2.1"), m_bLandscape(FALSE)
{
}

CDlgAbout::~CDlgAbout() {}

void CDlgAbout::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_ABOUT_VERSION, m_strVersion);
}

// The title bar's OK closes the box.
BOOL CDlgAbout::OnInitDialog()
{
    RemoveDialogCaption(m_hWnd);
    CDialog::OnInitDialog();
    SHDoneButton(m_hWnd, SHDB_SHOW);
    return TRUE;
}

// The band scrolls with the controls.
void CDlgAbout::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    // A scroll position of 40 puts the top of the band at -40, outside the client area.
    OffsetRect(&client, 0, -GetDialogScrollPos(m_hWnd));
    DrawDialogTitle(dc, &client, L"About Vexaro");
}

// Swallows the click, as the base class handler is not called.
void CDlgAbout::OnLButtonDown(UINT, CPoint) {}

void CDlgAbout::OnAdditionalInfo()
{
    MessageBox(L"[*] The SSH2 portion of this software is based on the work of the libssh2 "
               L"project (https://www.libssh2.org/).\r\n\r\n"
               L"[*] This product includes software developed by the OpenSSL Project for use "
               L"in the OpenSSL Toolkit (https://www.openssl.org/).",
               L" Vexaro :: About", MB_OK | MB_ICONINFORMATION);
}

void CDlgAbout::OnSize(UINT, int, int)
{
    SIZE screen = GetScreenSize();
    // Judged by the screen, not by the new window size: 320 x 240 gives TRUE, and so does a square
    // screen.
    UpdateDialogScroll(m_hWnd, screen.cy <= screen.cx);
}

void CDlgAbout::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    OnDialogVScroll(m_hWnd, nSBCode, (int)nPos);
}
