/*
 * Edits macro rows kept in two copies: m_rows, which the commands change first, and m_shown, which
 * mirrors what the list control displays. A command gets back the row to select and hands it to
 * ShowRows, which compares the copies, remakes the items that differ and refreshes the buttons.
 * Label edits run through the list's begin and end notifications, and an accepted text goes into
 * both copies. The file is read when the dialog opens and written only in OnOK, which ends a
 * pending label edit first so that its text is saved too.
 */
#include "platform/win32.h"
#include "tools/DlgMacroConfig.h"
#include <commctrl.h>
#include "app/DialogRoutines.h"
#include "app/MenuBar.h"
#include "resources/resource.h"

BEGIN_MESSAGE_MAP(CDlgMacroConfig, CDialog)
    ON_BN_CLICKED(IDC_MACRO_NEW, OnNew)
    ON_BN_CLICKED(IDC_MACRO_EDIT, OnEdit)
    ON_BN_CLICKED(IDC_MACRO_SEPARATOR, OnSeparator)
    ON_BN_CLICKED(IDC_MACRO_DELETE, OnDelete)
    ON_BN_CLICKED(IDC_MACRO_MOVE_UP, OnMoveUp)
    ON_BN_CLICKED(IDC_MACRO_MOVE_DOWN, OnMoveDown)
    ON_BN_CLICKED(IDC_MACRO_SUBMENU_START, OnSubMenuStart)
    ON_BN_CLICKED(IDC_MACRO_SUBMENU_END, OnSubMenuEnd)
    ON_BN_CLICKED(IDC_MACRO_KEY_INFO, OnKeyInfo)
    ON_COMMAND(ID_DLG_SAVE, OnOK)
    ON_COMMAND(ID_DLG_CANCEL, OnMenuCancel)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_MACRO_LIST, OnItemChangedList)
    ON_NOTIFY(LVN_BEGINLABELEDITW, IDC_MACRO_LIST, OnBeginLabelEditList)
    ON_NOTIFY(LVN_ENDLABELEDITW, IDC_MACRO_LIST, OnEndLabelEditList)
    ON_WM_LBUTTONDOWN()
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

const WCHAR kCaption[] = L" Vexaro";

BOOL IsEditableKind(int kind)
{
    return kind == MACRO_ROW_MACRO || kind == MACRO_ROW_NAME;
}

BOOL SameRow(const MacroRow& a, const MacroRow& b)
{
    return a.kind == b.kind && a.text == b.text;
}

} // namespace

CDlgMacroConfig::CDlgMacroConfig(CWnd* pParent)
    : CDialog(IDD_MACRO_CONFIG, pParent), m_nOrientation(1), m_bEditCancelled(FALSE)
{
}

CDlgMacroConfig::~CDlgMacroConfig() {}

void CDlgMacroConfig::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_MACRO_LIST, m_list);
}

BOOL CDlgMacroConfig::OnInitDialog()
{
    RemoveDialogCaption(m_hWnd);
    // The base class runs DoDataExchange, which attaches m_list, so the list can't be used before
    // this call.
    CDialog::OnInitDialog();
    if (!CreateDialogMenuBar(m_hWnd, AfxGetResourceHandle(), IDR_SAVE_CANCEL)) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    m_list.InsertColumn(0, L"Macro");
    FitColumn();
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    WCHAR path[MAX_PATH];
    if (GetMacroFilePath(path))
        m_rows.ReadFile(path);
    ShowRows(-1);
    return TRUE;
}

// The column spans the list but for a vertical scroll bar.
void CDlgMacroConfig::FitColumn()
{
    CRect client;
    m_list.GetClientRect(&client);
    m_list.SetColumnWidth(0, client.Width() - GetSystemMetrics(SM_CXVSCROLL));
}

// Only the items between the first and the last row that changed are made
// again: an edit changes a few rows of what may be a long list, and every
// item the list makes costs the same.
void CDlgMacroConfig::ShowRows(int selected)
{
    const std::vector<MacroRow>& rows = m_rows.rows;
    int count = (int)rows.size(), shown = (int)m_shown.size();
    int first = 0;
    // Moving C up in A B C D gives A C B D: first stops at 1 and same at 1, so items 2 and 1 are
    // deleted and rows 1 and 2 inserted.
    while (first < count && first < shown && SameRow(rows[first], m_shown[first]))
        first++;
    // The equal tail may not reach into the equal head. Going from A to A A, first is 1 and no
    // shown item is left to compare, so same stays 0 and just row 1 is inserted.
    int same = 0;
    while (same < count - first && same < shown - first &&
           SameRow(rows[count - 1 - same], m_shown[shown - 1 - same]))
        same++;
    // Items that are kept also keep their state, so the old selection and focus are cleared here.
    // The two can sit on different items, hence a search for each.
    for (UINT state : {LVNI_SELECTED, LVNI_FOCUSED}) {
        int item = m_list.GetNextItem(-1, state);
        if (item >= 0)
            m_list.SetItemState(item, 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
    m_list.SendMessage(WM_SETREDRAW, FALSE);
    // Deleting from the back leaves the indexes of the items still to be deleted unchanged.
    for (int i = shown - same - 1; i >= first; i--)
        m_list.DeleteItem(i);
    for (int i = first; i < count - same; i++) {
        CString text = MacroRowText(rows[i]);
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = i;
        item.pszText = const_cast<LPWSTR>((LPCWSTR)text);
        item.lParam = rows[i].kind;
        m_list.InsertItem(&item);
    }
    m_list.SendMessage(WM_SETREDRAW, TRUE);
    // From here on the list and the rows agree again, which the next comparison relies on.
    m_shown = rows;
    if (selected >= 0 && selected < m_list.GetItemCount()) {
        m_list.SetItemState(selected, LVIS_SELECTED | LVIS_FOCUSED,
                            LVIS_SELECTED | LVIS_FOCUSED);
        m_list.EnsureVisible(selected, FALSE);
    }
    m_list.Invalidate();
    UpdateButtons();
}

// LVN_ITEMCHANGED also arrives while ShowRows is rebuilding, when the list can still hold more
// items than m_rows; an index past the rows then counts as no selection.
int CDlgMacroConfig::Selected() const
{
    int item = m_list.GetNextItem(-1, LVNI_SELECTED);
    return item < (int)m_rows.rows.size() ? item : -1;
}

int CDlgMacroConfig::SelectedKind() const
{
    int item = Selected();
    return item >= 0 ? (int)m_list.GetItemData(item) : -1;
}

void CDlgMacroConfig::UpdateButtons()
{
    int item = Selected();
    int last = m_list.GetItemCount() - 1;
    BOOL any = item >= 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MACRO_EDIT), any && IsEditableKind(SelectedKind()));
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MACRO_DELETE), any);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MACRO_MOVE_UP), any && item > 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MACRO_MOVE_DOWN), any && item < last);
}

void CDlgMacroConfig::OnItemChangedList(NMHDR*, LRESULT* pResult)
{
    UpdateButtons();
    *pResult = 0;
}

void CDlgMacroConfig::StartLabelEdit(int item)
{
    m_list.SetFocus();
    m_list.EditLabel(item);
}

// Taking the focus from the edit box makes the list send LVN_ENDLABELEDIT, so OnEndLabelEditList
// has handled the text by the time this returns.
void CDlgMacroConfig::FinishLabelEdit()
{
    if (ListView_GetEditControl(m_list.m_hWnd))
        m_list.SetFocus();
}

void CDlgMacroConfig::OnNew()
{
    // The row exists before its label is edited, so cancelling the edit keeps it with this text.
    // The doubled backslash puts the two characters \r in the row, the written form that OnKeyInfo
    // describes.
    int item = m_rows.Insert(Selected(), MACRO_ROW_MACRO, L"New Macro\\r");
    ShowRows(item);
    StartLabelEdit(item);
}

void CDlgMacroConfig::OnEdit()
{
    if (IsEditableKind(SelectedKind()))
        StartLabelEdit(Selected());
}

void CDlgMacroConfig::OnSeparator()
{
    ShowRows(m_rows.Insert(Selected(), MACRO_ROW_SEPARATOR));
}

void CDlgMacroConfig::OnSubMenuStart()
{
    int name = m_rows.InsertSubMenu(Selected());
    ShowRows(name);
    StartLabelEdit(name);
}

void CDlgMacroConfig::OnSubMenuEnd()
{
    ShowRows(m_rows.Insert(Selected(), MACRO_ROW_END));
}

void CDlgMacroConfig::OnDelete()
{
    int item = Selected();
    // Only a macro asks first; rows of the other kinds go at once.
    if (item >= 0 && SelectedKind() == MACRO_ROW_MACRO &&
        MessageBox(L"Selected macro will be permanently removed. Continue?", L" Confirm",
                   MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    if (item >= 0)
        ShowRows(m_rows.Delete(item));
    m_list.SetFocus();
}

void CDlgMacroConfig::OnMoveUp()
{
    int item = Selected();
    if (item >= 0)
        ShowRows(m_rows.MoveUp(item));
}

void CDlgMacroConfig::OnMoveDown()
{
    int item = Selected();
    if (item >= 0)
        ShowRows(m_rows.MoveDown(item));
}

void CDlgMacroConfig::OnKeyInfo()
{
    MessageBox(L"Control character escape sequences:\n<CR>: \\r, <LF>: \\n, <Tab>: \\t, "
               L"<Backspace>: \\b, <ESC>: \\x1B, <Ctl>+A ~ <Ctl>+Z: \\x01 ~ \\x1A",
               kCaption, MB_OK | MB_ICONINFORMATION);
}

// A nonzero result forbids the edit, so separators and sub-menu ends stay fixed however the edit
// was started. The flag is cleared so that an Escape from an earlier edit doesn't discard this
// one.
void CDlgMacroConfig::OnBeginLabelEditList(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMLVDISPINFOW* info = (NMLVDISPINFOW*)pNMHDR;
    int item = info->item.iItem;
    BOOL editable = item >= 0 && item < (int)m_rows.rows.size() &&
                    IsEditableKind(m_rows.rows[item].kind);
    m_bEditCancelled = FALSE;
    *pResult = !editable;
}

void CDlgMacroConfig::OnEndLabelEditList(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMLVDISPINFOW* info = (NMLVDISPINFOW*)pNMHDR;
    *pResult = FALSE;
    int item = info->item.iItem;
    if (item < 0 || item >= (int)m_rows.rows.size())
        return;
    // The list hands on no text for an edit cancelled or left unchanged,
    // and also for one emptied: the edit box tells which.
    CString text = info->item.pszText;
    // The edit box still exists during this notification. When no text comes, Escape shows in
    // m_bEditCancelled and an unchanged label still has its characters in the box; only an emptied
    // box goes on to the message below.
    HWND edit = ListView_GetEditControl(m_list.m_hWnd);
    if (!info->item.pszText && (m_bEditCancelled || !edit || ::GetWindowTextLengthW(edit) > 0))
        return;
    if (text.IsEmpty()) {
        MessageBox(L"Macro cannot be an empty string!", kCaption, MB_OK | MB_ICONERROR);
        m_list.SetFocus();
        return;
    }
    // Both copies take the text, or the next ShowRows would remake this item for nothing.
    m_rows.rows[item].text = text;
    m_shown[item].text = text;
    *pResult = TRUE;
}

BOOL CDlgMacroConfig::PreTranslateMessage(MSG* pMsg)
{
    // Escape is noted before the edit box gets it, for OnEndLabelEditList to read. With either key
    // the message still goes on to the base class.
    if (pMsg->message == WM_KEYDOWN && m_list.m_hWnd &&
        ListView_GetEditControl(m_list.m_hWnd)) {
        if (pMsg->wParam == VK_ESCAPE)
            m_bEditCancelled = TRUE;
        else if (pMsg->wParam == VK_RETURN)
            FinishLabelEdit();
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CDlgMacroConfig::OnOK()
{
    FinishLabelEdit();
    WCHAR path[MAX_PATH];
    if (!GetMacroFilePath(path) || !m_rows.Save(path))
        MessageBox(L"Writing 'macro.txt' failed!", L" Error", MB_OK | MB_ICONERROR);
    EndDialog(IDOK);
}

void CDlgMacroConfig::OnMenuCancel()
{
    EndDialog(IDCANCEL);
}

// A tap beside the controls does nothing.
void CDlgMacroConfig::OnLButtonDown(UINT, CPoint) {}

void CDlgMacroConfig::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    static const UINT templates[3] = {IDD_MACRO_CONFIG, IDD_MACRO_CONFIG_LANDSCAPE,
                                      IDD_MACRO_CONFIG_SQUARE};
    // WM_SIZE can come before DoDataExchange has attached the list, hence the window check. A new
    // layout may give the list another width, so the column is fitted again.
    if (RelayoutForScreenShape(AfxGetResourceHandle(), m_hWnd, templates, &m_nOrientation) &&
        m_list.m_hWnd)
        FitColumn();
}
