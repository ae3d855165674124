// CCommandBar: the session toolbar along the screen bottom. It is a shell
// menu bar without a menu (so SHFindMenuBar and the menu-bar routines see
// it) holding the buttons of an RT_TOOLBAR resource.
#pragma once
#include "platform/mfc/Wnd.h"

class CCommandBar : public CWnd {
public:
    // The bar for pParentWnd's window, shown at once.
    BOOL Create(CWnd* pParentWnd);

    // Adds the buttons of the toolbar resource and the images of the
    // bitmap of the same id; FALSE when either is missing or malformed.
    BOOL LoadToolBar(UINT nIDResource);

    void SetSizes(SIZE sizeButton, SIZE sizeImage);
    void GetItemRect(int nIndex, LPRECT lpRect) const;
};
