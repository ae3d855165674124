/*
 * Packs column and item arguments into list view structures and sends them to the control. Those
 * structures are zeroed first; where a mask is set, the control looks only at the fields it names,
 * so the other arguments may be 0 or NULL. The text and item-data setters go through the long
 * SetItem, which ends in the header's one-message overload.
 */
#include "platform/win32.h"
#include "platform/mfc/ListCtrl.h"
#include "platform/mfc/ImageList.h"

// Without LVS_SHAREIMAGELISTS the control destroys its image lists along with itself, and
// ~CImageList destroys the list it holds too, so exactly one side must own the handle.
CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
    return AfxSendImageList(m_hWnd, LVM_SETIMAGELIST, nImageListType, pImageList);
}

CImageList* CListCtrl::GetImageList(int nImageListType) const
{
    return AfxSendImageList(m_hWnd, LVM_GETIMAGELIST, nImageListType, NULL);
}

int CListCtrl::InsertColumn(int nCol, LPCWSTR lpszColumnHeading, int nFormat, int nWidth,
                            int nSubItem)
{
    LVCOLUMNW column;
    ZeroMemory(&column, sizeof(column));
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = const_cast<LPWSTR>(lpszColumnHeading);
    column.fmt = nFormat;
    // -1 keeps the mask bit clear, so the control ignores the field; a width of 0 is still sent as
    // a real width.
    if (nWidth != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return (int)SendMessage(LVM_INSERTCOLUMNW, nCol, (LPARAM)&column);
}

int CListCtrl::InsertItem(int nItem, LPCWSTR lpszItem, int nImage)
{
    LVITEMW item;
    ZeroMemory(&item, sizeof(item));
    item.mask = LVIF_TEXT | (nImage >= 0 ? LVIF_IMAGE : 0);
    item.iItem = nItem;
    item.pszText = const_cast<LPWSTR>(lpszItem);
    item.iImage = nImage;
    return InsertItem(&item);
}

BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCWSTR lpszItem, int nImage,
                        UINT nState, UINT nStateMask, LPARAM lParam)
{
    LVITEMW item;
    ZeroMemory(&item, sizeof(item));
    item.mask = nMask;
    item.iItem = nItem;
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPWSTR>(lpszItem);
    item.iImage = nImage;
    item.state = nState;
    item.stateMask = nStateMask;
    item.lParam = lParam;
    return SetItem(&item);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    // The control says how much it copied; grow until the text fits.
    CString text;
    // Sizes run 64, 256, 1024 and so on up to 65536. A count equal to nSize may mean truncation,
    // so a 64-character text is read again with 256; text beyond 65536 characters comes back cut.
    for (int nSize = 64; nSize <= 0x10000; nSize *= 4) {
        LPWSTR p = text.GetBuffer(nSize);
        if (!p)
            return CString();
        LVITEMW item;
        ZeroMemory(&item, sizeof(item));
        item.iSubItem = nSubItem;
        item.pszText = p;
        item.cchTextMax = nSize + 1;
        p[0] = 0;
        int n = (int)::SendMessageW(m_hWnd, LVM_GETITEMTEXTW, nItem, (LPARAM)&item);
        text.ReleaseBuffer(n);
        if (n < nSize)
            break;
    }
    return text;
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCWSTR lpszText)
{
    return SetItem(nItem, nSubItem, LVIF_TEXT, lpszText, 0, 0, 0, 0);
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEMW item;
    ZeroMemory(&item, sizeof(item));
    item.state = nState;
    item.stateMask = nMask;
    // This message takes the index in wParam and needs no item.mask; an index of -1 changes every
    // item.
    return (BOOL)SendMessage(LVM_SETITEMSTATE, nItem, (LPARAM)&item);
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEMW item;
    ZeroMemory(&item, sizeof(item));
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    // A failed read gives 0, the same as a stored 0.
    return GetItem(&item) ? (DWORD_PTR)item.lParam : 0;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    return SetItem(nItem, 0, LVIF_PARAM, NULL, 0, 0, 0, (LPARAM)dwData);
}

int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    return (int)AfxHitTest<LVHITTESTINFO>(m_hWnd, LVM_HITTEST, pt, pFlags);
}

CEdit* CListCtrl::EditLabel(int nItem)
{
    return AfxControlFromHandle<CEdit>((HWND)SendMessage(LVM_EDITLABELW, nItem));
}
