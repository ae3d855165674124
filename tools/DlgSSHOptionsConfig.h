// The list editor of one kind of SSH method: every name of the kind, the
// enabled ones first in order of preference. The user enables, disables,
// reorders or resets them; in single-choice mode exactly one is enabled.
// CDlgSSHOptionsConfig_UserAuth adds the key files of the "publickey" and
// "hostbased" methods.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"
#include "tools/SshMethodList.h"

typedef CStringArray IBrStringArray;

class CDlgSSHOptionsConfig : public CDialog {
public:
    CDlgSSHOptionsConfig(const wchar_t* title, CWnd* pParent);
    CDlgSSHOptionsConfig(UINT nIDTemplate, const wchar_t* title, CWnd* pParent);
    virtual ~CDlgSSHOptionsConfig();

    CString m_strTitle;
    BOOL m_bSingleChoice;
    IBrStringArray m_allNames;
    IBrStringArray m_defaultNames;
    IBrStringArray m_currentNames;   // the result after IDOK

    virtual BOOL OnInitDialog();

    void FillList(const IBrStringArray& order);
    void MoveSelectedItem(BOOL up);
    void ToggleSelectedItem();
    void SelectSingleItem();

protected:
    virtual void OnOK();
    // An item became enabled or disabled, or was placed by FillList.
    virtual void OnItemEnabled(const wchar_t* name, BOOL enabled);

    afx_msg void OnItemChangedList(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnMoveUp();
    afx_msg void OnMoveDown();
    afx_msg void OnEnableDisable();
    afx_msg void OnResetToDefaults();
    DECLARE_MESSAGE_MAP()

private:
    int SelectedItem() const;
    void ShowItems(int selected);
    void UpdateButtons();

    CImageList m_images;
    MethodItems m_items;
};

class CDlgSSHOptionsConfig_UserAuth : public CDlgSSHOptionsConfig {
public:
    CDlgSSHOptionsConfig_UserAuth(const wchar_t* title, CWnd* pParent);
    virtual ~CDlgSSHOptionsConfig_UserAuth();

    CString m_strPublicKeyFile;
    CString m_strHostbasedKeyFile;

    virtual BOOL OnInitDialog();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnItemEnabled(const wchar_t* name, BOOL enabled);

    afx_msg void OnSelChangePublicKeyFile();
    afx_msg void OnSelChangeHostbasedKeyFile();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

private:
    void TakeKeyFileChoice(UINT nID, CString* keyFile);
};

// The base names in the key folder whose public ".pub" and private file
// both exist, ascending.
void ListKeyFilePairs(LPCWSTR folder, CStringArray* names);
