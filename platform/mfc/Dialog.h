// CDialog: a dialog from an RT_DIALOG template, modal (DoModal runs the
// class library's own loop, so PreTranslateMessage sees every message
// before the dialog manager) or modeless (Create).
#pragma once
#include "platform/mfc/Wnd.h"

class CDialog : public CWnd {
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);

    // The dialog's result, or -1 when it could not be created. Without a
    // parent the owner is the last active pop-up of the main window; the
    // owner is disabled while the dialog runs.
    virtual INT_PTR DoModal();
    // Modeless; pParentWnd (else the constructor's, else the main window)
    // owns it.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = NULL);
    // Ends the modal loop; hides a modeless dialog.
    void EndDialog(int nResult);

    // Data into the controls and, with m_bFullScreen, the shell's
    // full-screen sizing.
    virtual BOOL OnInitDialog();
    virtual void OnOK();       // UpdateData(TRUE), then EndDialog(IDOK)
    virtual void OnCancel();   // EndDialog(IDCANCEL)
    // Keyboard and mouse input of the dialog and its controls goes to the
    // dialog manager (IsDialogMessage).
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    void GotoDlgCtrl(CWnd* pWndCtrl);
    void MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }

    BOOL m_bFullScreen;   // TRUE: OnInitDialog sizes the dialog to the work area

protected:
    CWnd* m_pParentWnd;
    DECLARE_MESSAGE_MAP()

private:
    HWND OwnerWindow(BOOL bLastActivePopup) const;
    HWND CreateFromTemplate(HWND hWndOwner);
    void RunModalLoop();
    friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);

    UINT m_nIDTemplate;
    BOOL m_bContinueModal;
    INT_PTR m_nModalResult;
};

// The dialog procedure of every CDialog: attaches the object on the
// first message and runs OnInitDialog.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
