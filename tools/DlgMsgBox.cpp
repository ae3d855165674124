/*
 * Shows one message full screen and returns the button chosen. ShowText stores the text and the
 * MB_ flags and runs the dialog; the flags then choose the menu bar in MenuBarId, the sound in
 * OnInitDialog and the title in BandTitle. The title band is drawn again at each WM_PAINT, while
 * the edit box below it is placed once, at the start.
 */
#include "platform/win32.h"
#include "tools/DlgMsgBox.h"
#include "app/DialogRoutines.h"
#include "app/MenuBar.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"

BEGIN_MESSAGE_MAP(CDlgMsgBox, CDialog)
    ON_WM_PAINT()
    ON_EN_SETFOCUS(IDC_MSGBOX_TEXT, OnSetFocusText)
    ON_COMMAND(IDYES, OnYes)
    ON_COMMAND(IDNO, OnNo)
    ON_COMMAND(IDRETRY, OnRetry)
END_MESSAGE_MAP()

namespace {

// MB_YESNO | MB_ICONQUESTION is 0x24: the low digit 4 is the button set, 0x20 the icon.
const UINT kButtonSetMask = 0x0F;
const UINT kIconMask = 0xF0;

} // namespace

CDlgMsgBox::CDlgMsgBox(CWnd* pParent, LPCWSTR captionSuffix)
    : CDialog(IDD_MSGBOX, pParent), m_pszCaptionSuffix(captionSuffix),
      m_nFlags(MB_ICONINFORMATION)
{
}

CDlgMsgBox::~CDlgMsgBox() {}

INT_PTR CDlgMsgBox::ShowText(LPCWSTR text, UINT flags)
{
    m_strText = L"\r\n";
    m_strText += text;
    m_strText += L"\r\n";
    m_nFlags = flags;
    return DoModal();
}

BOOL CDlgMsgBox::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!CreateDialogMenuBar(m_hWnd, AfxGetResourceHandle(), MenuBarId())) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    MessageBeep(m_nFlags & kIconMask);
    LayOutText();
    SetDlgItemText(IDC_MSGBOX_TEXT, m_strText);
    ::PostMessageW(::GetDlgItem(m_hWnd, IDC_MSGBOX_TEXT), EM_SETSEL, 0, 0);
    // TRUE lets the dialog manager set the focus, which selects all the text of an edit box; the
    // EM_SETSEL posted above arrives later and clears that.
    return TRUE;
}

UINT CDlgMsgBox::MenuBarId() const
{
    switch (m_nFlags & kButtonSetMask) {
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDR_MSGBOX_YESNO;
    case MB_RETRYCANCEL:
        return IDR_MSGBOX_RETRYCANCEL;
    }
    return IDR_MSGBOX_OK;
}

// The text fills the client area below the band, with margins of one
// letter's height so that it does not touch the screen's edges.
void CDlgMsgBox::LayOutText()
{
    HWND edit = ::GetDlgItem(m_hWnd, IDC_MSGBOX_TEXT);
    RECT client;
    GetClientRect(&client);
    RECT band = client;
    HDC dc = ::GetDC(m_hWnd);
    // Drawn here just for the height it returns; OnPaint draws the real title. In a client area
    // 268 high, a band of 24 leaves the edit box 244. Without a DC, band and margins both count as
    // 0.
    int top = dc ? DrawDialogTitle(dc, &band, L"Info") : 0;
    SIZE letter = { 0, 0 };
    if (dc) {
        HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessage(WM_GETFONT));
        GetTextExtentPoint32W(dc, L"I", 1, &letter);
        SelectObject(dc, old);
        ::ReleaseDC(m_hWnd, dc);
    }
    ::SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                   MAKELONG(letter.cy, letter.cy));
    ::MoveWindow(edit, client.left, client.top + top, client.right - client.left,
                 client.bottom - client.top - top, TRUE);
}

CString CDlgMsgBox::BandTitle() const
{
    CString title;
    switch (m_nFlags & kIconMask) {
    case MB_ICONHAND:
        title = L"Error";
        break;
    case MB_ICONQUESTION:
        title = L"Confirm";
        break;
    case MB_ICONEXCLAMATION:
        title = L"Warning";
        break;
    default:
        title = L"Info";
        break;
    }
    // With MB_ICONEXCLAMATION and the suffix COM1 the title is "Warning | COM1"; without a suffix
    // the kind stands alone.
    if (m_pszCaptionSuffix) {
        title += L" | ";
        title += m_pszCaptionSuffix;
    }
    return title;
}

void CDlgMsgBox::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    DrawDialogTitle(dc, &client, BandTitle());
}

// A caret would suggest the text can be edited.
void CDlgMsgBox::OnSetFocusText()
{
    ::DestroyCaret();
}

void CDlgMsgBox::OnYes()
{
    EndDialog(IDYES);
}

void CDlgMsgBox::OnNo()
{
    EndDialog(IDNO);
}

void CDlgMsgBox::OnRetry()
{
    EndDialog(IDRETRY);
}
