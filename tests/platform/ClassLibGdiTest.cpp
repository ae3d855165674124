// GDI wrappers, image lists, menus and the control wrappers.
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"
#include "platform/mfc/Handles.h"
#include "gtest_wrap.h"
#include "class_lib_test.h"
#include "mfc_test_res.h"

namespace {

// Pixels of this colour in the test bitmap count as background: the image lists below turn them
// into transparent ones.
const COLORREF kMagenta = RGB(255, 0, 255);

// A client DC on a NULL window covers the whole screen; the destructor gives it back on return.
int ScreenDpi()
{
    CClientDC dc(NULL);
    return dc.GetDeviceCaps(LOGPIXELSY);
}

TEST(ClassLibGdi, PointFontRoundsLikeMulDiv)
{
    // The expected heights in the table hold only at 96 dpi, so at another density the test is
    // skipped, not failed.
    if (ScreenDpi() != 96)
        GTEST_SKIP() << "needs a 96-dpi screen";
    // Tenths of a point at 96 dpi: -(96 * h / 720) rounded, not truncated.
    const struct { int nTenths; LONG lfHeight; } cases[] = {
        { 85, -11 }, { 90, -12 }, { 100, -13 }, { 110, -15 }, { 75, -10 },
    };
    // 110 tenths give 96 * 110 / 720 = 14.67, which rounds to 15 where truncation would give 14.
    // It is the one row that tells the two apart: 85 gives 11.33 and 100 gives 13.33, which come
    // out the same either way. The sign is negative because LOGFONT then takes the height as that
    // of the characters, not of the cell.
    for (const auto& c : cases) {
        CFont font;
        ASSERT_TRUE(font.CreatePointFont(c.nTenths, L"Tahoma"));
        LOGFONTW lf;
        ASSERT_TRUE(font.GetLogFont(&lf));
        EXPECT_EQ(c.lfHeight, lf.lfHeight) << c.nTenths;
        EXPECT_EQ("Tahoma", Utf8(lf.lfFaceName));
        EXPECT_FALSE(font.CreatePointFont(c.nTenths, L"Tahoma"));   // one font per object
    }
}

TEST(ClassLibGdi, MemoryDcSelectsAndPaints)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(NULL));
    CBitmap bmp;
    {
        // The bitmap is made to match the screen, not the memory DC: a new memory DC holds a
        // monochrome bitmap, and one made to match it could not keep the colours checked below.
        CClientDC screen(NULL);
        ASSERT_TRUE(bmp.CreateCompatibleBitmap(&screen, 8, 8));
    }
    BITMAP info;
    ASSERT_TRUE(bmp.GetBitmap(&info));
    EXPECT_EQ(8, info.bmWidth);
    // The return value is the bitmap that was selected before. It has to go back in before the end
    // of the test, since bmp is destroyed ahead of dc and GDI does not delete a bitmap that is
    // still selected.
    CBitmap* pOld = dc.SelectObject(&bmp);
    ASSERT_NE(nullptr, pOld);
    EXPECT_NE(bmp.m_hObject, pOld->m_hObject);
    CRect rc(0, 0, 8, 8);
    dc.FillSolidRect(&rc, RGB(10, 200, 30));
    EXPECT_EQ(RGB(10, 200, 30), dc.GetPixel(CPoint(4, 4)));
    // Inverting takes each channel from 255: (10, 200, 30) becomes (245, 55, 225). The right and
    // bottom edges are exclusive, so the rectangle covers pixels 0 and 1 and (1, 1) is its last
    // one.
    dc.InvertRect(CRect(0, 0, 2, 2));
    EXPECT_EQ(RGB(245, 55, 225), dc.GetPixel(1, 1));
    EXPECT_EQ(bmp.m_hObject, dc.SelectObject(pOld)->m_hObject);
    // Compares the wrapper objects, not the handles: asking twice for one handle must give the
    // same object.
    EXPECT_EQ(CDC::FromHandle(dc.m_hDC), CDC::FromHandle(dc.m_hDC));
    EXPECT_EQ(nullptr, dc.SelectObject((CBitmap*)NULL));
}

TEST(ClassLibGdi, TemporariesNeverDeleteTheirHandle)
{
    HBITMAP hBitmap = CreateBitmap(2, 2, 1, 1, NULL);
    CBitmap* pTemp = CBitmap::FromHandle(hBitmap);
    ASSERT_NE(nullptr, pTemp);
    EXPECT_EQ(pTemp, CBitmap::FromHandle(hBitmap));
    // Frees the temporary wrappers, so pTemp must not be used from here on; only the raw handle
    // is.
    AfxDeleteTempObjects();
    BITMAP info;
    EXPECT_TRUE(GetObjectW(hBitmap, sizeof(info), &info));   // still alive
    {
        CBitmap owner;
        // Attach, unlike FromHandle, makes the object the owner, and the bitmap goes with it at
        // the closing brace.
        EXPECT_TRUE(owner.Attach(hBitmap));
    }
    EXPECT_FALSE(GetObjectW(hBitmap, sizeof(info), &info));  // the owner deleted it
}

TEST(ClassLibGdi, ImageListFromBitmapWithMagentaMask)
{
    CImageList images;
    ASSERT_TRUE(images.Create(IDB_MFC_IMAGES, 8, 3, kMagenta));
    // The count follows from the width of the bitmap, cut into pictures 8 pixels wide.
    EXPECT_EQ(3, images.GetImageCount());
    int cx = 0, cy = 0;
    ImageList_GetIconSize(images, &cx, &cy);
    EXPECT_EQ(8, cx);
    EXPECT_EQ(8, cy);
    // Drawn on white, the magenta ground is transparent and the square stays.
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(NULL));
    CBitmap target;
    {
        CClientDC screen(NULL);
        ASSERT_TRUE(target.CreateCompatibleBitmap(&screen, 8, 8));
    }
    CBitmap* pOld = dc.SelectObject(&target);
    dc.FillSolidRect(CRect(0, 0, 8, 8), RGB(255, 255, 255));
    // Draws the second picture, as indexes start at 0. Its corner is magenta ground, so the white
    // shows through at (0, 0), while (3, 3) lies in the green square.
    ASSERT_TRUE(ImageList_Draw(images, 1, dc, 0, 0, ILD_TRANSPARENT));
    EXPECT_EQ(RGB(255, 255, 255), dc.GetPixel(0, 0));
    EXPECT_EQ(RGB(0, 255, 0), dc.GetPixel(3, 3));
    // Puts the first bitmap back because target is declared after dc and therefore destroyed
    // before it.
    dc.SelectObject(pOld);
    // It grows beyond its first pictures.
    CBitmap more;
    ASSERT_TRUE(more.LoadBitmap(IDB_MFC_IMAGES));
    // Add returns the index of the first new picture: 0 to 2 are taken, so the three new ones
    // start at 3 and the count becomes 6.
    EXPECT_EQ(3, images.Add(&more, kMagenta));
    EXPECT_EQ(6, images.GetImageCount());
    EXPECT_EQ(-1, images.Add(NULL, kMagenta));
    EXPECT_FALSE(images.Create(IDB_MFC_IMAGES, 8, 3, kMagenta));   // already made
    CImageList missing;
    // No bitmap resource has this number, so there is nothing to build the list from.
    EXPECT_FALSE(missing.Create(4242, 8, 3, kMagenta));
}

TEST(ClassLibMenu, LoadsAndEditsItems)
{
    CMenu bar;
    ASSERT_TRUE(bar.LoadMenu(IDM_MFC_MENU));
    CMenu* pPopup = bar.GetSubMenu(0);
    ASSERT_NE(nullptr, pPopup);
    EXPECT_EQ(::GetSubMenu(bar, 0), pPopup->m_hMenu);
    EXPECT_EQ(pPopup, bar.GetSubMenu(0));
    EXPECT_EQ(nullptr, bar.GetSubMenu(5));
    EXPECT_TRUE(pPopup->GetMenuState(ID_MFC_FIRST, MF_BYCOMMAND) & MF_CHECKED);
    // CheckMenuItem returns the state before the call, which is why clearing the mark yields
    // MF_CHECKED. EnableMenuItem below works the same way and yields MF_GRAYED while it enables.
    EXPECT_EQ((UINT)MF_CHECKED, pPopup->CheckMenuItem(ID_MFC_FIRST, MF_BYCOMMAND | MF_UNCHECKED));
    EXPECT_FALSE(pPopup->GetMenuState(ID_MFC_FIRST, MF_BYCOMMAND) & MF_CHECKED);
    // -1 means that the menu has no such item; 0 would mean an item that was unchecked.
    EXPECT_EQ((UINT)-1, pPopup->CheckMenuItem(9999, MF_BYCOMMAND | MF_CHECKED));
    EXPECT_EQ((UINT)MF_GRAYED, pPopup->EnableMenuItem(ID_MFC_SECOND, MF_BYCOMMAND | MF_ENABLED));
    // Recent entries go in by position above the pop-up's own items.
    EXPECT_TRUE(pPopup->InsertMenu(0, MF_BYPOSITION | MF_STRING, 340, L"recent one"));
    EXPECT_EQ(340u, pPopup->GetMenuItemID(0));
    CString text;
    EXPECT_EQ(10, pPopup->GetMenuString(0, text, MF_BYPOSITION));
    EXPECT_EQ("recent one", Utf8(text));
    // A position that does not exist must also empty the string, which still holds "recent one"
    // from the call before.
    EXPECT_EQ(0, pPopup->GetMenuString(77, text, MF_BYPOSITION));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(pPopup->DeleteMenu(340, MF_BYCOMMAND));
    // With the inserted entry gone the pop-up has its own three items again, and the one at
    // position 2 is itself a pop-up.
    EXPECT_EQ(3, pPopup->GetMenuItemCount());
    EXPECT_EQ(ID_MFC_SUB, (int)pPopup->GetSubMenu(2)->GetMenuItemID(0));
}

TEST(ClassLibMenu, OwnsItsMenuUntilDetached)
{
    HMENU hMenu;
    {
        CMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        // An object that already holds a menu refuses to make another, or the first handle would
        // be lost.
        EXPECT_FALSE(menu.CreatePopupMenu());
        EXPECT_TRUE(menu.AppendMenu(MF_STRING, 1, L"one"));
        EXPECT_TRUE(menu.AppendMenu(MF_SEPARATOR));
        // Keeps the raw handle, to ask Windows about the menu after the object is gone.
        hMenu = menu.m_hMenu;
    }
    EXPECT_FALSE(IsMenu(hMenu));
    {
        CMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        // Detach hands the menu to the caller, so this time the destructor leaves it alone.
        hMenu = menu.Detach();
    }
    EXPECT_TRUE(IsMenu(hMenu));
    CMenu::FromHandle(hMenu);
    AfxDeleteTempObjects();
    EXPECT_TRUE(IsMenu(hMenu));   // a temporary leaves the menu alone
    CMenu* volatile pNone = NULL;
    EXPECT_EQ(nullptr, pNone->GetSafeHmenu());
    CMenu popup;
    // Takes over the menu left by Detach, so that it is destroyed at the end of the test.
    popup.Attach(hMenu);
    EXPECT_FALSE(popup.TrackPopupMenu(TPM_RETURNCMD, 0, 0, NULL));   // no owner, no menu
}

// The test template's controls, bound by data exchange.
class CControlsDlg : public CDialog {
public:
    CControlsDlg() : CDialog(IDD_MFC_TEST) { m_bFullScreen = FALSE; }
    CEdit m_name;
    CEdit m_number;
    CSpinButtonCtrl m_spin;
    CComboBox m_combo;
    CListCtrl m_list;
    CTreeCtrl m_tree;
    CButton m_check;
    CStatic m_note;

protected:
    // Runs while the dialog is being created and ties each member to the control with that ID.
    // Before Create the members have no window, so the tests may use them only after SetUp.
    virtual void DoDataExchange(CDataExchange* pDX)
    {
        DDX_Control(pDX, IDC_NAME, m_name);
        DDX_Control(pDX, IDC_NUMBER, m_number);
        DDX_Control(pDX, IDC_SPIN, m_spin);
        DDX_Control(pDX, IDC_COMBO, m_combo);
        DDX_Control(pDX, IDC_LIST, m_list);
        DDX_Control(pDX, IDC_TREE, m_tree);
        DDX_Control(pDX, IDC_CHECK, m_check);
        DDX_Control(pDX, IDC_NOTE, m_note);
    }
};

// googletest builds a new fixture for each test, so each one starts with a fresh dialog and empty
// controls. TearDown destroys the window while m_dlg and its control members still exist.
class ClassLibControls : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dlg.Create(IDD_MFC_TEST)); }
    void TearDown() override { m_dlg.DestroyWindow(); }
    CControlsDlg m_dlg;
};

TEST_F(ClassLibControls, ListInReportView)
{
    CListCtrl& list = m_dlg.m_list;
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    EXPECT_TRUE(list.GetExtendedStyle() & LVS_EX_FULLROWSELECT);
    CImageList images;
    ASSERT_TRUE(images.Create(IDB_MFC_IMAGES, 8, 3, kMagenta));
    // Null here means that the list had no small image list before.
    EXPECT_EQ(nullptr, list.SetImageList(&images, LVSIL_SMALL));
    EXPECT_EQ(images.m_hImageList, list.GetImageList(LVSIL_SMALL)->m_hImageList);
    EXPECT_EQ(0, list.InsertColumn(0, L"Host", LVCFMT_LEFT, 60));
    EXPECT_EQ(1, list.InsertColumn(1, L"Key", LVCFMT_LEFT, 60, 1));
    EXPECT_EQ(0, list.InsertItem(0, L"alpha", 2));
    // Inserting at 0 pushes "alpha" down, so from here on it is row 1, with its image, until row 0
    // is deleted.
    EXPECT_EQ(0, list.InsertItem(0, L"beta"));
    EXPECT_EQ(2, list.GetItemCount());
    // 300 characters are more than MAX_PATH (260), and the text must come back uncut.
    CString longText(L'k', 300);
    EXPECT_TRUE(list.SetItemText(1, 1, longText));
    EXPECT_EQ(300, list.GetItemText(1, 1).GetLength());
    EXPECT_EQ("alpha", Utf8(list.GetItemText(1, 0)));
    EXPECT_EQ("", Utf8(list.GetItemText(9, 0)));
    LVITEMW item = {};
    // The control fills in only the fields named in the mask.
    item.mask = LVIF_IMAGE;
    item.iItem = 1;
    ASSERT_TRUE(list.GetItem(&item));
    EXPECT_EQ(2, item.iImage);
    EXPECT_TRUE(list.SetItemData(1, 0xABCD));
    EXPECT_EQ(0xABCDu, list.GetItemData(1));
    RECT rcItem;
    // The label's place is asked from the control, so the hit test does not depend on font or row
    // height.
    ASSERT_TRUE(ListView_GetItemRect(list.m_hWnd, 1, &rcItem, LVIR_LABEL));
    UINT nFlags = 0;
    EXPECT_EQ(1, list.HitTest(CPoint(rcItem.left + 2, rcItem.top + 2), &nFlags));
    EXPECT_TRUE(nFlags & LVHT_ONITEM);
    EXPECT_EQ(-1, list.HitTest(CPoint(-50, -50)));
    EXPECT_TRUE(list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
    // Starting from -1 makes the search include row 0.
    EXPECT_EQ(1, list.GetNextItem(-1, LVNI_SELECTED));
    EXPECT_EQ(1u, list.GetSelectedCount());
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ("alpha", Utf8(list.GetItemText(0, 0)));
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(0, list.GetItemCount());
    // The image list is a local that dies before the control does, so the control must let go of
    // it first.
    list.SetImageList(NULL, LVSIL_SMALL);
}

// In place, only where the list allows it, and only on an item it has.
TEST_F(ClassLibControls, ListLabelsAreEditedInPlace)
{
    CListCtrl& list = m_dlg.m_list;
    list.InsertColumn(0, L"Host", LVCFMT_LEFT, 60);
    list.InsertItem(0, L"alpha");
    // The list does not have LVS_EDITLABELS yet, so even an existing row gets no edit field.
    EXPECT_EQ(nullptr, list.EditLabel(0));
    list.ModifyStyle(0, LVS_EDITLABELS);
    EXPECT_EQ(nullptr, list.EditLabel(5));
    CEdit* edit = list.EditLabel(0);
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(ListView_GetEditControl(list.m_hWnd), edit->m_hWnd);
    CString text;
    edit->GetWindowText(text);
    EXPECT_EQ("alpha", Utf8(text));
    // Taking the focus from the edit field ends the editing and destroys the field; edit has no
    // live window after this.
    list.SetFocus();
    EXPECT_EQ(nullptr, ListView_GetEditControl(list.m_hWnd));
    list.ModifyStyle(LVS_EDITLABELS, 0);
}

TEST_F(ClassLibControls, TreeItemsImagesAndLabels)
{
    CTreeCtrl& tree = m_dlg.m_tree;
    HTREEITEM hRoot = tree.InsertItem(L"Root", 0, 0);
    // Inserted in the wrong order on purpose: "b-folder" is the first child until SortChildren
    // moves "a-folder" ahead of it.
    HTREEITEM hB = tree.InsertItem(L"b-folder", 4, 4, hRoot);
    HTREEITEM hA = tree.InsertItem(L"a-folder", 1, 1, hRoot);
    ASSERT_TRUE(hRoot && hA && hB);
    EXPECT_EQ(hRoot, tree.GetRootItem());
    EXPECT_EQ(hRoot, tree.GetParentItem(hA));
    EXPECT_EQ(hB, tree.GetChildItem(hRoot));
    EXPECT_TRUE(tree.SortChildren(hRoot));
    EXPECT_EQ(hA, tree.GetChildItem(hRoot));
    EXPECT_EQ(hB, tree.GetNextSiblingItem(hA));
    EXPECT_EQ(nullptr, tree.GetNextSiblingItem(hB));
    EXPECT_TRUE(tree.ItemHasChildren(hRoot));
    int nImage = -1, nSelected = -1;
    EXPECT_TRUE(tree.GetItemImage(hB, nImage, nSelected));
    EXPECT_EQ(4, nImage);
    EXPECT_EQ(4, nSelected);
    EXPECT_TRUE(tree.SetItemState(hRoot, TVIS_BOLD, TVIS_BOLD));
    EXPECT_EQ((UINT)TVIS_BOLD, tree.GetItemState(hRoot, TVIS_BOLD));
    EXPECT_TRUE(tree.SelectItem(hA));
    EXPECT_EQ(hA, tree.GetSelectedItem());
    RECT rcItem;
    ASSERT_TRUE(TreeView_GetItemRect(tree.m_hWnd, hRoot, &rcItem, TRUE));
    UINT nFlags = 0;
    EXPECT_EQ(hRoot, tree.HitTest(CPoint(rcItem.left + 2, rcItem.top + 2), &nFlags));
    EXPECT_TRUE(nFlags & TVHT_ONITEMLABEL);
    EXPECT_EQ(nullptr, tree.HitTest(CPoint(-50, -50)));
    CString longLabel(L'n', 400);
    EXPECT_TRUE(tree.SetItemText(hA, longLabel));
    EXPECT_EQ(400, tree.GetItemText(hA).GetLength());
    EXPECT_TRUE(tree.SetItemData(hB, 42));
    EXPECT_EQ(42u, tree.GetItemData(hB));
    EXPECT_EQ(3u, tree.GetCount());
    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(0u, tree.GetCount());
    EXPECT_EQ("", Utf8(tree.GetItemText(hA)));   // a stale item reads as empty
}

TEST_F(ClassLibControls, SpinKeepsThirtyTwoBitPositions)
{
    CSpinButtonCtrl& spin = m_dlg.m_spin;
    spin.SetBuddy(&m_dlg.m_number);
    EXPECT_EQ(m_dlg.m_number.m_hWnd, spin.GetBuddy()->m_hWnd);
    // 65535 is beyond the 32767 that the 16-bit range messages of the up-down control allow, so
    // range and position must travel as 32-bit values.
    spin.SetRange(1, 65535);
    int nLower = 0, nUpper = 0;
    spin.GetRange(nLower, nUpper);
    EXPECT_EQ(1, nLower);
    EXPECT_EQ(65535, nUpper);
    spin.SetPos(65535);
    EXPECT_EQ(65535, spin.GetPos());
    CString text;
    m_dlg.m_number.GetWindowText(text);
    EXPECT_EQ("65535", Utf8(text));
    // The control reads its position back from the buddy's text, so text that is no number shows
    // up as an error.
    m_dlg.m_number.SetWindowText(L"junk");
    BOOL bError = FALSE;
    spin.GetPos32(&bError);
    EXPECT_TRUE(bError);
}

TEST_F(ClassLibControls, ComboListAndEditField)
{
    CComboBox& combo = m_dlg.m_combo;
    EXPECT_EQ(0, combo.AddString(L"first"));
    EXPECT_EQ(1, combo.AddString(L"second"));
    // The order is now "newest", "first", "second", which puts "second" at index 2 for the
    // searches below.
    EXPECT_EQ(0, combo.InsertString(0, L"newest"));
    EXPECT_EQ(3, combo.GetCount());
    EXPECT_EQ(2, combo.FindStringExact(-1, L"SECOND"));   // the whole text, any case
    EXPECT_EQ(CB_ERR, combo.FindStringExact(-1, L"sec"));
    CString text;
    combo.GetLBText(2, text);
    EXPECT_EQ("second", Utf8(text));
    combo.GetLBText(99, text);
    EXPECT_TRUE(text.IsEmpty());
    // DeleteString returns how many entries are left, not an index.
    EXPECT_EQ(2, combo.DeleteString(0));
    combo.SetItemData(1, 5);
    EXPECT_EQ(5u, combo.GetItemData(1));
    combo.LimitText(255);
    // The limit has to arrive at the edit field, which is the combo box's child window, so it is
    // read from there.
    HWND hEditField = GetWindow(combo.m_hWnd, GW_CHILD);
    EXPECT_EQ(255, (int)SendMessageW(hEditField, EM_GETLIMITTEXT, 0, 0));
    combo.SetCurSel(0);
    EXPECT_EQ(0, combo.GetCurSel());
    combo.SetCurSel(-1);   // clears the selection and the edit field
    combo.GetWindowText(text);
    EXPECT_TRUE(text.IsEmpty());
    combo.ResetContent();
    EXPECT_EQ(0, combo.GetCount());
}

TEST_F(ClassLibControls, EditButtonAndStatic)
{
    CEdit& edit = m_dlg.m_name;
    edit.SetWindowText(L"password");
    // The end is exclusive: 2 to 5 selects "ssw", and replacing it with "XY" turns "password" into
    // "paXYord".
    edit.SetSel(2, 5);
    int nStart = 0, nEnd = 0;
    edit.GetSel(nStart, nEnd);
    EXPECT_EQ(2, nStart);
    EXPECT_EQ(5, nEnd);
    edit.ReplaceSel(L"XY");
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ("paXYord", Utf8(text));
    edit.SetPasswordChar(L'*');
    EXPECT_EQ(L'*', (WCHAR)edit.SendMessage(EM_GETPASSWORDCHAR));
    // The limit holds for typing only; the seven characters already there stay.
    edit.LimitText(4);
    EXPECT_EQ(4, (int)edit.SendMessage(EM_GETLIMITTEXT));
    m_dlg.m_check.SetCheck(BST_CHECKED);
    EXPECT_EQ(BST_CHECKED, m_dlg.m_check.GetCheck());
    EXPECT_EQ(BST_CHECKED, (int)m_dlg.IsDlgButtonChecked(IDC_CHECK));
    CBitmap bmp;
    ASSERT_TRUE(bmp.LoadBitmap(IDB_MFC_IMAGES));
    // A static control accepts a bitmap only when its type is SS_BITMAP, so the old type bits are
    // cleared and the new one set before SetBitmap.
    m_dlg.m_note.ModifyStyle(SS_TYPEMASK, SS_BITMAP);
    m_dlg.m_note.SetBitmap(bmp);
    EXPECT_EQ((HBITMAP)bmp, m_dlg.m_note.GetBitmap());
    // Takes the bitmap out of the control before bmp deletes it at the end of the test.
    m_dlg.m_note.SetBitmap(NULL);
}

// One placement to try. The size also decides the expectation: centred if the dialog is narrower
// than the work area, otherwise at its top left corner.
struct CenterCase {
    const char* name;
    BOOL bOnOwner;    // else on the desktop
    int cx, cy;       // the dialog's size
};

TEST(ClassLibWindow, CenterWindowKeepsInsideTheWorkArea)
{
    CRect rcArea;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcArea, 0);
    // The owner's centre is (20 + 50, 40 + 30) = (70, 70), so the 40 by 20 dialog should run from
    // (50, 60) to (90, 80).
    HWND hOwner = CreateWindowExW(0, L"STATIC", L"o", WS_POPUP, 20, 40, 100, 60, NULL, NULL, NULL, NULL);
    const CenterCase cases[] = {
        { "on the desktop", FALSE, 100, 80 },
        { "on the owner", TRUE, 40, 20 },
        { "larger than the work area", FALSE, 2000, 2000 },
    };
    for (const CenterCase& c : cases) {
        CDialog dlg(IDD_MFC_SMALL, c.bOnOwner ? CWnd::FromHandle(hOwner) : NULL);
        dlg.m_bFullScreen = FALSE;
        ASSERT_TRUE(dlg.Create(IDD_MFC_SMALL));
        dlg.MoveWindow(0, 0, c.cx, c.cy, FALSE);
        // NULL leaves the choice of window to CenterWindow, which then has to find the owner given
        // to the constructor.
        dlg.CenterWindow(c.bOnOwner ? NULL : CWnd::GetDesktopWindow());
        CRect rc;
        dlg.GetWindowRect(&rc);
        CRect rcCenter = rcArea;
        if (c.bOnOwner)
            GetWindowRect(hOwner, &rcCenter);
        if (c.cx < rcArea.Width()) {
            EXPECT_EQ(rcCenter.CenterPoint().x, rc.CenterPoint().x) << c.name;
            EXPECT_EQ(rcCenter.CenterPoint().y, rc.CenterPoint().y) << c.name;
        } else {
            EXPECT_EQ(rcArea.TopLeft(), rc.TopLeft()) << c.name;
        }
        dlg.DestroyWindow();
    }
    // Goes last, since destroying an owner also destroys the windows it owns.
    DestroyWindow(hOwner);
}

TEST(ClassLibWaitCursor, ShowsTheWaitCursorForItsLifetime)
{
    HCURSOR hArrow = LoadCursorW(NULL, IDC_ARROW);
    // Sets a known cursor first, as the destructor is expected to bring back the one shown before.
    SetCursor(hArrow);
    {
        CWaitCursor wait;
        EXPECT_EQ(LoadCursorW(NULL, IDC_WAIT), GetCursor());
        // Stands for other code changing the cursor during the wait; Restore has to show the wait
        // cursor again.
        SetCursor(hArrow);
        wait.Restore();
        EXPECT_EQ(LoadCursorW(NULL, IDC_WAIT), GetCursor());
    }
    EXPECT_EQ(hArrow, GetCursor());
}

} // namespace
