// CListCtrl: the list view, as the program uses it in report view with a
// small image list and full-row selection.
#pragma once
#include "platform/mfc/Controls.h"

// Wraps a list view window by turning each call into a message to m_hWnd. Simple calls are sent
// inline here, while those that must fill a structure are defined out of line. No items or columns
// are cached in the object, so answers come from the control itself and indexes are valid only
// until items are inserted, deleted or sorted.
class CImageList;

class CListCtrl : public CWnd {
public:
    // The 0 in wParam means no mask, so dwNewStyle replaces the whole extended style. To add one
    // bit, combine it with GetExtendedStyle() first; the result is the previous style.
    DWORD SetExtendedStyle(DWORD dwNewStyle)
    {
        return (DWORD)SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, dwNewStyle);
    }
    DWORD GetExtendedStyle() const
    {
        return (DWORD)::SendMessageW(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    }
    // The list's previous image list of that kind (LVSIL_SMALL, ...).
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    CImageList* GetImageList(int nImageListType) const;

    int InsertColumn(int nCol, LPCWSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT,
                     int nWidth = -1, int nSubItem = -1);
    BOOL DeleteColumn(int nCol) { return (BOOL)SendMessage(LVM_DELETECOLUMN, nCol); }
    BOOL SetColumnWidth(int nCol, int cx) { return (BOOL)SendMessage(LVM_SETCOLUMNWIDTH, nCol, cx); }
    int GetColumnWidth(int nCol) const { return (int)::SendMessageW(m_hWnd, LVM_GETCOLUMNWIDTH, nCol, 0); }

    // Returns the index the item really got, which in a sorting list can differ from pItem->iItem,
    // or -1 on failure. Use it for later subitem calls.
    int InsertItem(const LVITEMW* pItem) { return (int)SendMessage(LVM_INSERTITEMW, 0, (LPARAM)pItem); }
    int InsertItem(int nItem, LPCWSTR lpszItem, int nImage = -1);
    // Later items move down by one, so delete several from the highest index to the lowest.
    BOOL DeleteItem(int nItem) { return (BOOL)SendMessage(LVM_DELETEITEM, nItem); }
    BOOL DeleteAllItems() { return (BOOL)SendMessage(LVM_DELETEALLITEMS); }
    int GetItemCount() const { return (int)::SendMessageW(m_hWnd, LVM_GETITEMCOUNT, 0, 0); }

    BOOL GetItem(LVITEMW* pItem) const { return (BOOL)::SendMessageW(m_hWnd, LVM_GETITEMW, 0, (LPARAM)pItem); }
    BOOL SetItem(const LVITEMW* pItem) { return (BOOL)SendMessage(LVM_SETITEMW, 0, (LPARAM)pItem); }
    BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCWSTR lpszItem, int nImage, UINT nState,
                 UINT nStateMask, LPARAM lParam);
    CString GetItemText(int nItem, int nSubItem) const;
    BOOL SetItemText(int nItem, int nSubItem, LPCWSTR lpszText);
    UINT GetItemState(int nItem, UINT nMask) const
    {
        return (UINT)::SendMessageW(m_hWnd, LVM_GETITEMSTATE, nItem, nMask);
    }
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    DWORD_PTR GetItemData(int nItem) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);

    // The search starts after nItem and excludes it; -1 starts at the beginning. To walk the
    // selection, pass -1 with LVNI_SELECTED, then each result in turn, until -1 comes back.
    int GetNextItem(int nItem, int nFlags) const
    {
        return (int)::SendMessageW(m_hWnd, LVM_GETNEXTITEM, nItem, MAKELPARAM(nFlags, 0));
    }
    UINT GetSelectedCount() const { return (UINT)::SendMessageW(m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0); }
    BOOL EnsureVisible(int nItem, BOOL bPartialOK)
    {
        return (BOOL)SendMessage(LVM_ENSUREVISIBLE, nItem, bPartialOK);
    }
    int HitTest(CPoint pt, UINT* pFlags = NULL) const;
    // Starts editing the item's label in place (the list needs
    // LVS_EDITLABELS); the edit box, or NULL when no edit started.
    CEdit* EditLabel(int nItem);
};
