/*
 * Turns calls on a tree control into tree view messages. Most methods fill a TVITEMW through
 * ItemOf, whose mask tells the control which fields count, and pass it to GetItem or SetItem; the
 * insert overloads narrow down to the one that sends a TVINSERTSTRUCTW. Nothing is cached here:
 * items, labels and data stay in the control, so each call needs a live window. Image lists, hit
 * tests and edit controls go through shared Afx helpers.
 */
#include "platform/win32.h"
#include "platform/mfc/TreeCtrl.h"
#include "platform/mfc/ImageList.h"

namespace {

// Fields outside the mask are zero and are ignored by the control, so setting one property leaves
// the others alone.
TVITEMW ItemOf(HTREEITEM hItem, UINT nMask)
{
    TVITEMW item;
    ZeroMemory(&item, sizeof(item));
    item.hItem = hItem;
    item.mask = nMask;
    return item;
}

} // namespace

// The tree view does not take ownership of an image list; the list must outlive its use here, and
// its owner destroys it.
CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
    return AfxSendImageList(m_hWnd, TVM_SETIMAGELIST, nImageListType, pImageList);
}

CImageList* CTreeCtrl::GetImageList(int nImageListType) const
{
    return AfxSendImageList(m_hWnd, TVM_GETIMAGELIST, nImageListType, NULL);
}

// nMask decides which arguments matter: a value whose TVIF_ bit is missing is passed along but
// ignored.
HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCWSTR lpszItem, int nImage, int nSelectedImage,
                                UINT nState, UINT nStateMask, LPARAM lParam, HTREEITEM hParent,
                                HTREEITEM hInsertAfter)
{
    TVINSERTSTRUCTW tvis;
    ZeroMemory(&tvis, sizeof(tvis));
    tvis.hParent = hParent;
    tvis.hInsertAfter = hInsertAfter;
    tvis.item = ItemOf(NULL, nMask);
    tvis.item.pszText = const_cast<LPWSTR>(lpszItem);
    tvis.item.iImage = nImage;
    tvis.item.iSelectedImage = nSelectedImage;
    tvis.item.state = nState;
    tvis.item.stateMask = nStateMask;
    tvis.item.lParam = lParam;
    return InsertItem(&tvis);
}

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR lpszItem, int nImage, int nSelectedImage,
                                HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage,
                      nSelectedImage, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const
{
    // A label is at most 260 characters long in practice; grow beyond.
    CString text;
    // Tries 260, 1040, 4160 and 16640 characters; the next size, 66560, is past the limit. Text
    // that fills the buffer may have been cut, so only a shorter result ends the loop early, and a
    // label longer than the last size comes back shortened.
    for (int nSize = 260; nSize <= 0x10000; nSize *= 4) {
        LPWSTR p = text.GetBuffer(nSize);
        if (!p)
            return CString();
        TVITEMW item = ItemOf(hItem, TVIF_TEXT);
        item.pszText = p;
        // GetBuffer leaves room for the terminator on top of nSize, and cchTextMax counts it.
        item.cchTextMax = nSize + 1;
        // GetBuffer keeps the previous text, which ReleaseBuffer would measure again if the
        // control wrote nothing.
        p[0] = 0;
        if (!GetItem(&item))
            return CString();
        text.ReleaseBuffer();
        if (text.GetLength() < nSize)
            break;
    }
    return text;
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCWSTR lpszItem)
{
    TVITEMW item = ItemOf(hItem, TVIF_TEXT);
    item.pszText = const_cast<LPWSTR>(lpszItem);
    return SetItem(&item);
}

// On failure both outputs keep the values the caller gave them.
BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const
{
    TVITEMW item = ItemOf(hItem, TVIF_IMAGE | TVIF_SELECTEDIMAGE);
    if (!GetItem(&item))
        return FALSE;
    nImage = item.iImage;
    nSelectedImage = item.iSelectedImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage)
{
    TVITEMW item = ItemOf(hItem, TVIF_IMAGE | TVIF_SELECTEDIMAGE);
    item.iImage = nImage;
    item.iSelectedImage = nSelectedImage;
    return SetItem(&item);
}

// Only the bits set in nStateMask change: TVIS_BOLD in the mask with nState 0 turns bold off and
// leaves selection and expansion as they are.
BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask)
{
    TVITEMW item = ItemOf(hItem, TVIF_STATE);
    item.state = nState;
    item.stateMask = nStateMask;
    return SetItem(&item);
}

// 0 stands both for failure and for an item whose stored value is 0.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const
{
    TVITEMW item = ItemOf(hItem, TVIF_PARAM);
    return GetItem(&item) ? (DWORD_PTR)item.lParam : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData)
{
    TVITEMW item = ItemOf(hItem, TVIF_PARAM);
    item.lParam = (LPARAM)dwData;
    return SetItem(&item);
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    return (HTREEITEM)AfxHitTest<TVHITTESTINFO>(m_hWnd, TVM_HITTEST, pt, pFlags);
}

// The tree view must have the focus for editing to start. The edit window belongs to the tree and
// is destroyed when editing ends, so the result should not be kept.
CEdit* CTreeCtrl::EditLabel(HTREEITEM hItem)
{
    return AfxControlFromHandle<CEdit>((HWND)SendMessage(TVM_EDITLABELW, 0, (LPARAM)hItem));
}

CEdit* CTreeCtrl::GetEditControl() const
{
    return AfxControlFromHandle<CEdit>((HWND)::SendMessageW(m_hWnd, TVM_GETEDITCONTROL, 0, 0));
}
