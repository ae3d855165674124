#include "platform/win32.h"
#include "tools/DlgUserInput.h"
#include "app/MenuBar.h"
#include "resources/resource.h"
#include "terminal/AnsiBuffer.h"

BEGIN_MESSAGE_MAP(CDlgUserInput, CDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// Only one prompt is open at a time, so one saved procedure serves.
WNDPROC g_pfnUserInputEditProc = NULL;

// A single-line edit swallows Enter on some input panels; its release
// still means OK.
LRESULT CALLBACK UserInputEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_KEYUP && wParam == VK_RETURN)
        PostMessageW(GetParent(hwnd), WM_COMMAND, IDOK, (LPARAM)hwnd);
    return CallWindowProcW(g_pfnUserInputEditProc, hwnd, msg, wParam, lParam);
}

RECT WindowRectOf(HWND hwnd)
{
    RECT rc = {};
    GetWindowRect(hwnd, &rc);
    return rc;
}

// Overwrites the characters of a string that may hold a secret, then
// empties it.
void WipeString(CString& text)
{
    int length = text.GetLength();
    LPWSTR chars = text.GetBuffer(length);
    if (chars)
        SecureZeroMemory(chars, length * sizeof(WCHAR));
    text.Empty();
}

} // namespace

CDlgUserInput::CDlgUserInput(const char* prompt, LPCWSTR caption, BOOL password,
                             CWnd* pParent)
    : CDialog(IDD_USER_INPUT, pParent), m_strCaption(caption), m_bPassword(password)
{
    // A centred window of its own size, not a full-screen one.
    m_bFullScreen = FALSE;
    wchar_t* wide = MultiByteToWideAlloc(CP_ACP, prompt);
    m_strPrompt = wide;
    delete[] wide;
}

CDlgUserInput::~CDlgUserInput()
{
    WipeString(m_strAnswer);
}

void CDlgUserInput::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_USER_INPUT_PROMPT, m_strPrompt);
}

BOOL CDlgUserInput::OnInitDialog()
{
    CDialog::OnInitDialog();
    DestroyMenuBars(m_hWnd);
    FitToControls();
    SetWindowText(m_strCaption);
    if (m_bPassword)
        SendDlgItemMessage(IDC_USER_INPUT_EDIT, EM_SETPASSWORDCHAR, '*');
    HWND edit = ::GetDlgItem(m_hWnd, IDC_USER_INPUT_EDIT);
    g_pfnUserInputEditProc =
        (WNDPROC)SetWindowLongPtrW(edit, GWLP_WNDPROC, (LONG_PTR)UserInputEditProc);
    return TRUE;
}

// As wide as the prompt box with equal margins, as tall as down to the OK
// button and one margin more.
void CDlgUserInput::FitToControls()
{
    RECT dialog = WindowRectOf(m_hWnd);
    RECT prompt = WindowRectOf(::GetDlgItem(m_hWnd, IDC_USER_INPUT_PROMPT));
    RECT ok = WindowRectOf(::GetDlgItem(m_hWnd, IDOK));
    int margin = prompt.left - dialog.left;
    int width = prompt.right - prompt.left + 2 * margin;
    int height = ok.bottom - dialog.top + margin;
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    ::SetWindowPos(m_hWnd, NULL, x, y, width, height, SWP_NOZORDER | SWP_NOREDRAW);
}

void CDlgUserInput::OnOK()
{
    WipeString(m_strAnswer);
    GetDlgItemText(IDC_USER_INPUT_EDIT, m_strAnswer);
    CDialog::OnOK();
}

void CDlgUserInput::OnDestroy()
{
    HWND edit = ::GetDlgItem(m_hWnd, IDC_USER_INPUT_EDIT);
    if (g_pfnUserInputEditProc && edit) {
        SetWindowLongPtrW(edit, GWLP_WNDPROC, (LONG_PTR)g_pfnUserInputEditProc);
        g_pfnUserInputEditProc = NULL;
    }
    CDialog::OnDestroy();
}
