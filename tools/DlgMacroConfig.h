// The macro editor: the rows of "macro.txt" in a list (macros, sub-menu
// names, starts and ends, separators), edited in place and by the
// buttons. Save writes the file; Cancel leaves it as it was.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"
#include "tools/MacroRows.h"

class CDlgMacroConfig : public CDialog {
public:
    explicit CDlgMacroConfig(CWnd* pParent);
    virtual ~CDlgMacroConfig();

    // Enter ends a label edit before the dialog sees it.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL OnInitDialog();
    // Save: writes "macro.txt" (a failure is shown), then ends with IDOK.
    virtual void OnOK();

    CListCtrl m_list;
    int m_nOrientation;   // 1 portrait, -1 landscape, 0 square

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    afx_msg void OnNew();
    afx_msg void OnEdit();
    afx_msg void OnSeparator();
    afx_msg void OnDelete();
    afx_msg void OnMoveUp();
    afx_msg void OnMoveDown();
    afx_msg void OnSubMenuStart();
    afx_msg void OnSubMenuEnd();
    afx_msg void OnKeyInfo();
    afx_msg void OnMenuCancel();
    afx_msg void OnItemChangedList(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnBeginLabelEditList(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnEndLabelEditList(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    // The list brought to the rows, that row selected (-1: none).
    void ShowRows(int selected);
    int Selected() const;
    int SelectedKind() const;
    void UpdateButtons();
    void FitColumn();
    // A label being edited ends as the list takes the focus.
    void FinishLabelEdit();
    void StartLabelEdit(int item);

    CMacroRows m_rows;
    // The rows as the list shows them.
    std::vector<MacroRow> m_shown;
    // Escape was pressed in the label's edit box.
    BOOL m_bEditCancelled;
};
