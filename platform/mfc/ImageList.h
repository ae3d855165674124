// CImageList: an image list it owns and destroys.
#pragma once
#include "platform/win32.h"
#include <commctrl.h>

class CBitmap;

class CImageList {
public:
    HIMAGELIST m_hImageList;

    CImageList() : m_hImageList(NULL) {}
    virtual ~CImageList() { DeleteImageList(); }

    static CImageList* FromHandle(HIMAGELIST hImageList);
    HIMAGELIST GetSafeHandle() const;   // NULL on a NULL pointer too
    operator HIMAGELIST() const { return m_hImageList; }
    BOOL Attach(HIMAGELIST hImageList);
    HIMAGELIST Detach();
    BOOL DeleteImageList();

    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    // Pictures of width cx side by side in bitmap nBitmapID; crMask is the
    // transparent colour (CLR_NONE for none); nGrow the growth step.
    BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
    int Add(CBitmap* pbmImage, COLORREF crMask);
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }

private:
    CImageList(const CImageList&);
    void operator=(const CImageList&);
};

// Sends a control's set- or get-image-list message (pImageList NULL for
// get) and wraps the list it answers with.
CImageList* AfxSendImageList(HWND hWnd, UINT message, int nImageListType, CImageList* pImageList);
