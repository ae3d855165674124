// The address book: a tree of the session files in the four type folders
// under the address-book root, the header band naming the storage, and
// the file operations on them. Connect ends the dialog with
// ID_ADDRBOOK_CONNECT and the chosen file in m_strSessionFile.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"

// The image of a tree item, also the kind of folder GetTypeFolderPath takes.
enum AddrBookImage {
    ADDRBOOK_IMAGE_ROOT = 0,
    ADDRBOOK_IMAGE_TELNET = 1,
    ADDRBOOK_IMAGE_COM = 2,
    ADDRBOOK_IMAGE_MODEM = 3,
    ADDRBOOK_IMAGE_SSH = 4,
    ADDRBOOK_IMAGE_SESSION = 5
};

class CDlgAddrBook : public CDialog {
public:
    explicit CDlgAddrBook(CWnd* pParent);

    CString m_strSessionFile;   // the file chosen with Connect

    // The kind's folder under the root, without a trailing backslash;
    // FALSE (and empty) for another kind.
    BOOL GetTypeFolderPath(int kind, CString& out) const;
    // The header band's text: the storage, its free space, " ::".
    CString HeaderText() const;

protected:
    virtual BOOL OnInitDialog();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual void OnOK();
    virtual void OnCancel();

    void SetRootFolder(const wchar_t* folder);
    void BuildTree();
    void AddSessionFiles(HTREEITEM folder, const wchar_t* folderName);
    int DrawHeader();

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnItemexpandingTree(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnBeginlabeleditTree(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnSelchangedTree(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnContextMenuTree(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnEndlabeleditTree(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnConnect();
    afx_msg void OnRefresh();
    afx_msg void OnNewSsh();
    afx_msg void OnNewTelnet();
    afx_msg void OnNewDirectCom();
    afx_msg void OnNewModem();
    afx_msg void OnEdit();
    afx_msg void OnClone();
    afx_msg void OnRename();
    afx_msg void OnDelete();
    DECLARE_MESSAGE_MAP()

private:
    CTreeCtrl* Tree() const;
    int ItemImage(HTREEITEM item) const;
    // The selected item when it is a session file, else NULL.
    HTREEITEM SelectedSessionItem() const;
    // The session file of an item, through the one name check.
    BOOL SessionFilePath(HTREEITEM item, const CString& label, CString* path) const;
    void UpdateCommands(HTREEITEM selected);
    // The saved file's label into the folder, sorted, shown, selected and
    // put into label editing.
    void ShowNewFile(HTREEITEM folder, const CString& path);
    HTREEITEM FolderItem(int type) const;
    // The dialog of the session type in address-book mode, on path (NULL:
    // a new file); its result, with the file it saved in *saved, or -1
    // when it did not load path.
    INT_PTR RunSessionDialog(int type, LPCWSTR path, CString* saved);
    void NewSession(int type);
    // The storage chosen from the band's menu: "" main memory, else a card.
    void ChooseStorage(const CString& card);
    int ShowError(LPCWSTR text, UINT flags);

    CString m_strRootFolder;     // ends with one backslash
    HTREEITEM m_hTelnetFolder;
    HTREEITEM m_hComFolder;
    HTREEITEM m_hModemFolder;
    HTREEITEM m_hSshFolder;
    BOOL m_bEditingLabel;
    CImageList m_images;
};

// A session file's type line: 0 to 3, or -1 when it names no type.
int ParseSessionTypeLine(const char* line);
