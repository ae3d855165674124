#include "platform/win32.h"
#include "platform/mfc/Dialog.h"
#include "platform/mfc/DialogTemplate.h"
#include "platform/mfc/WinApp.h"
#include "platform/shell/Shell.h"

namespace {

// The dialog being created on this thread, until its first message
// attaches it.
thread_local CDialog* t_pDialogInit = NULL;

// Dialog templates name the common controls; register them once.
void InitCommonControlClasses()
{
    static BOOL s_bDone = FALSE;
    if (s_bDone)
        return;
    INITCOMMONCONTROLSEX icc = { sizeof(icc), ICC_WIN95_CLASSES };
    s_bDone = ::InitCommonControlsEx(&icc);
}

BOOL IsInputMessage(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST)
        || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// The template of nID, rewritten to carry the main window's class when
// pDlg is the application's main window and the program named a class.
const BYTE* LoadDialogTemplate(UINT nID, const CDialog* pDlg, BYTE** ppCopy)
{
    *ppCopy = NULL;
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hRes = ::FindResourceW(hInst, MAKEINTRESOURCEW(nID), RT_DIALOG);
    HGLOBAL hMem = hRes ? ::LoadResource(hInst, hRes) : NULL;
    const BYTE* pTemplate = hMem ? static_cast<const BYTE*>(::LockResource(hMem)) : NULL;
    CWinApp* pApp = AfxGetApp();
    if (!pTemplate || !pApp || AfxGetMainWnd() != pDlg || !pApp->m_pszMainWndClass
        || !*pApp->m_pszMainWndClass || !AfxRegisterDialogClass(hInst, pApp->m_pszMainWndClass))
        return pTemplate;
    // Without memory for the copy the dialog still runs, only unfindable.
    *ppCopy = AfxTemplateWithClass(pTemplate, ::SizeofResource(hInst, hRes),
                                   pApp->m_pszMainWndClass);
    return *ppCopy ? *ppCopy : pTemplate;
}

} // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog()
    : m_bFullScreen(TRUE), m_pParentWnd(NULL), m_nIDTemplate(0), m_bContinueModal(FALSE),
      m_nModalResult(-1)
{
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_bFullScreen(TRUE), m_pParentWnd(pParentWnd), m_nIDTemplate(nIDTemplate),
      m_bContinueModal(FALSE), m_nModalResult(-1)
{
}

INT_PTR CDialog::DoModal()
{
    if (m_hWnd)
        return -1;
    HWND hWndOwner = OwnerWindow(TRUE);
    BOOL bEnableOwner = hWndOwner && ::IsWindowEnabled(hWndOwner);
    if (bEnableOwner)
        ::EnableWindow(hWndOwner, FALSE);
    m_nModalResult = -1;
    m_bContinueModal = TRUE;   // EndDialog in OnInitDialog already counts
    if (CreateFromTemplate(hWndOwner))
        RunModalLoop();
    m_bContinueModal = FALSE;
    // The owner comes back before the dialog goes, so it takes the
    // activation rather than some other window.
    if (bEnableOwner)
        ::EnableWindow(hWndOwner, TRUE);
    if (m_hWnd) {
        BOOL bActive = ::GetActiveWindow() == m_hWnd;
        SetWindowPos(NULL, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        if (hWndOwner && bActive)
            ::SetActiveWindow(hWndOwner);
        DestroyWindow();
    }
    return m_nModalResult;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    if (m_hWnd)
        return FALSE;
    m_nIDTemplate = nIDTemplate;
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    m_bContinueModal = FALSE;
    return CreateFromTemplate(OwnerWindow(FALSE)) != NULL;
}

void CDialog::EndDialog(int nResult)
{
    if (m_bContinueModal) {
        m_nModalResult = nResult;
        m_bContinueModal = FALSE;
        if (m_hWnd)
            ::PostMessageW(m_hWnd, WM_NULL, 0, 0);   // wakes the loop
        return;
    }
    if (m_hWnd)
        ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog()
{
    if (!UpdateData(FALSE)) {
        EndDialog(-1);
        return FALSE;
    }
    if (m_bFullScreen) {
        SHINITDLGINFO shidi = { SHIDIM_FLAGS, m_hWnd, SHIDIF_SIZEDLGFULLSCREEN };
        SHInitDialog(&shidi);
    }
    return TRUE;
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    return IsInputMessage(pMsg->message) && m_hWnd && ::IsDialogMessageW(m_hWnd, pMsg);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    if (HWND hWndCtrl = pWndCtrl->GetSafeHwnd())
        SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hWndCtrl), TRUE);
}

HWND CDialog::OwnerWindow(BOOL bLastActivePopup) const
{
    HWND hWnd = m_pParentWnd->GetSafeHwnd();
    BOOL bDefault = hWnd == NULL;
    if (bDefault) {
        CWnd* pMain = AfxGetMainWnd();
        hWnd = pMain != this ? pMain->GetSafeHwnd() : NULL;
    }
    // A pop-up cannot be owned by a child window.
    while (hWnd && (::GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD))
        hWnd = ::GetParent(hWnd);
    if (bDefault && bLastActivePopup && hWnd)
        hWnd = ::GetLastActivePopup(hWnd);
    return hWnd && ::IsWindow(hWnd) ? hWnd : NULL;
}

HWND CDialog::CreateFromTemplate(HWND hWndOwner)
{
    BYTE* pCopy;
    const BYTE* pTemplate = LoadDialogTemplate(m_nIDTemplate, this, &pCopy);
    if (!pTemplate)
        return NULL;
    InitCommonControlClasses();
    CDialog* pOuter = t_pDialogInit;
    t_pDialogInit = this;
    HWND hWnd = ::CreateDialogIndirectParamW(AfxGetResourceHandle(),
                                             reinterpret_cast<LPCDLGTEMPLATEW>(pTemplate),
                                             hWndOwner, AfxDlgProc, reinterpret_cast<LPARAM>(this));
    t_pDialogInit = pOuter;
    delete[] pCopy;
    if (hWnd && m_hWnd != hWnd) {
        ::DestroyWindow(hWnd);   // the object could not be attached
        return NULL;
    }
    return hWnd;
}

void CDialog::RunModalLoop()
{
    // Shown when the queue first goes idle, after the initial messages.
    BOOL bShowIdle = !(GetStyle() & WS_VISIBLE);
    MSG msg;
    while (m_bContinueModal && m_hWnd) {
        if (bShowIdle && !::PeekMessageW(&msg, NULL, 0, 0, PM_NOREMOVE)) {
            ShowWindow(SW_SHOWNORMAL);
            UpdateWindow();
            bShowIdle = FALSE;
        }
        if (!AfxPumpMessage(m_hWnd, &msg)) {
            if (msg.message == WM_QUIT)
                ::PostQuitMessage((int)msg.wParam);   // for the loops outside
            m_nModalResult = -1;
            return;
        }
    }
}

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM)
{
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (!pWnd && t_pDialogInit) {
        // The first message the dialog manager passes on (WM_SETFONT or
        // WM_INITDIALOG): from now on the object sees every message.
        CDialog* pDlg = t_pDialogInit;
        t_pDialogInit = NULL;
        if (pDlg->SubclassWindow(hWnd))
            pWnd = pDlg;
    }
    if (pWnd && message == WM_INITDIALOG)
        return static_cast<CDialog*>(pWnd)->OnInitDialog();
    return FALSE;
}
