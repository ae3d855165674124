/*
 * Implements the image list wrapper on the shared handle templates: Create and Attach fill an
 * empty wrapper, and Detach gives the handle up. FromHandle yields a temporary, which is deleted
 * later without destroying its image list.
 */
#include "platform/win32.h"
#include "platform/mfc/ImageList.h"
#include "platform/mfc/Gdi.h"
#include "platform/mfc/Handles.h"
#include "platform/mfc/WinApp.h"

CImageList* CImageList::FromHandle(HIMAGELIST hImageList)
{
    return AfxTempFromHandle<CImageList, CImageList, HIMAGELIST, &CImageList::m_hImageList>(hImageList);
}

HIMAGELIST CImageList::GetSafeHandle() const
{
    return AfxSafeHandle(this, &CImageList::m_hImageList);
}

BOOL CImageList::Attach(HIMAGELIST hImageList) { return AfxAttachHandle(m_hImageList, hImageList); }

HIMAGELIST CImageList::Detach() { return AfxDetachHandle(m_hImageList); }

BOOL CImageList::DeleteImageList()
{
    // Detach clears the member before the list is destroyed, so a second call, or the destructor,
    // finds NULL and does nothing.
    return m_hImageList && ImageList_Destroy(Detach());
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    // If this object already holds a list, the new one is destroyed and FALSE returned; the held
    // list stays.
    return AfxAdoptHandle(m_hImageList, ImageList_Create(cx, cy, nFlags, nInitial, nGrow),
                          ImageList_Destroy);
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    HIMAGELIST hImageList = ImageList_LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nBitmapID),
                                                 cx, nGrow, crMask, IMAGE_BITMAP, 0);
    return AfxAdoptHandle(m_hImageList, hImageList, ImageList_Destroy);
}

CImageList* AfxSendImageList(HWND hWnd, UINT message, int nImageListType, CImageList* pImageList)
{
    LRESULT lResult = ::SendMessageW(hWnd, message, nImageListType,
                                     (LPARAM)pImageList->GetSafeHandle());
    // The control's answer is wrapped as a temporary; NULL when it had no list.
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(lResult));
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask)
{
    HBITMAP hBitmap = pbmImage ? static_cast<HBITMAP>(pbmImage->m_hObject) : NULL;
    return hBitmap ? ImageList_AddMasked(m_hImageList, hBitmap, crMask) : -1;
}
