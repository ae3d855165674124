#include "platform/win32.h"
#include <initializer_list>
#include "sessions/DlgConfigAutoLogin.h"
#include "app/DialogRoutines.h"
#include "app/MenuBar.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"

void WipeString(CString* text)
{
    int length = text->GetLength();
    if (length) {
        SecureZeroMemory(text->GetBuffer(length), length * sizeof(WCHAR));
        text->ReleaseBuffer(0);
    }
    text->Empty();
}

BEGIN_MESSAGE_MAP(CDlgConfigAutoLogin, CDialog)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CDlgConfigAutoLogin::CDlgConfigAutoLogin(CWnd* pParent)
    : CDialog(IDD_AUTO_LOGIN, pParent), m_strPasswordPrompt(L"password:"),
      m_strLoginPrompt(L"login:"), m_bPromptsFixed(FALSE)
{
}

CDlgConfigAutoLogin::~CDlgConfigAutoLogin()
{
    WipeString(&m_strPassword);
}

void CDlgConfigAutoLogin::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_AL_PASSWORD_PROMPT, m_strPasswordPrompt);
    DDX_Text(pDX, IDC_AL_PASSWORD, m_strPassword);
    DDX_Text(pDX, IDC_AL_LOGIN_PROMPT, m_strLoginPrompt);
    DDX_Text(pDX, IDC_AL_USER_ID, m_strUserId);
    DDX_Text(pDX, IDC_AL_NOTE, m_strNote);
}

BOOL CDlgConfigAutoLogin::OnInitDialog()
{
    RemoveDialogCaption(m_hWnd);
    CDialog::OnInitDialog();
    if (!CreateDialogMenuBar(m_hWnd, AfxGetResourceHandle(), IDR_OK_CANCEL)) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    if (m_bPromptsFixed) {
        for (UINT id : {IDC_AL_LOGIN_PROMPT, IDC_AL_PASSWORD_PROMPT}) {
            HWND edit = ::GetDlgItem(m_hWnd, id);
            ::SetWindowTextW(edit, L"");
            ::SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
            ::EnableWindow(edit, FALSE);
        }
    }
    return TRUE;
}

void CDlgConfigAutoLogin::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    DrawDialogTitle(dc, &client, L"Auto Login");
}

// A tap on the background does nothing.
void CDlgConfigAutoLogin::OnLButtonDown(UINT, CPoint) {}

BOOL CDlgConfigAutoLogin::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        static const UINT kNext[][2] = {{IDC_AL_LOGIN_PROMPT, IDC_AL_USER_ID},
                                        {IDC_AL_USER_ID, IDC_AL_PASSWORD_PROMPT},
                                        {IDC_AL_PASSWORD_PROMPT, IDC_AL_PASSWORD},
                                        {IDC_AL_PASSWORD, 0}};
        int id = ::GetDlgCtrlID(pMsg->hwnd);
        for (const UINT* step : kNext) {
            if ((UINT)id != step[0] || ::GetParent(pMsg->hwnd) != m_hWnd)
                continue;
            if (HWND next = step[1] ? ::GetDlgItem(m_hWnd, step[1]) : NULL) {
                ::SetFocus(next);
                ::SendMessageW(next, EM_SETSEL, 0, -1);
                ::SendMessageW(next, EM_SCROLLCARET, 0, 0);
            }
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}
