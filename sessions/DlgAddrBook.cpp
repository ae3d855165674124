/*
 * Shows the session files of the address book as a tree, one folder for each connection type, and
 * lets the user connect, create, edit, clone, rename and delete. SetRootFolder settles the root on
 * disk and BuildTree fills the tree from it; an item's image number then serves as its kind. File
 * commands turn the selected label back into a path through SessionFilePath, and the tree changes
 * only after the disk operation succeeded. New and cloned files go through ShowNewFile, which
 * starts a label edit, so they end in the same rename code as OnRename.
 */
#include "platform/win32.h"
#include "sessions/DlgAddrBook.h"
#include <shlobj.h>
#include <cstdlib>
#include "app/DialogRoutines.h"
#include "app/FileRoutines.h"
#include "app/MenuBar.h"
#include "connections/AddrBookRoot.h"
#include "platform/mfc/WaitCursor.h"
#include "platform/shell/Shell.h"
#include "platform/storage/StorageCard.h"
#include "resources/resource.h"
#include "sessions/AddrBookFile.h"
#include "sessions/DlgNewDirectCOM.h"
#include "sessions/DlgNewModem.h"
#include "sessions/DlgNewSSH.h"
#include "sessions/DlgNewTelnet.h"

BEGIN_MESSAGE_MAP(CDlgAddrBook, CDialog)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_NOTIFY(TVN_ITEMEXPANDINGW, IDC_ADDRBOOK_TREE, OnItemexpandingTree)
    ON_NOTIFY(TVN_BEGINLABELEDITW, IDC_ADDRBOOK_TREE, OnBeginlabeleditTree)
    ON_NOTIFY(TVN_SELCHANGEDW, IDC_ADDRBOOK_TREE, OnSelchangedTree)
    ON_NOTIFY(GN_CONTEXTMENU, IDC_ADDRBOOK_TREE, OnContextMenuTree)
    ON_NOTIFY(TVN_ENDLABELEDITW, IDC_ADDRBOOK_TREE, OnEndlabeleditTree)
    ON_COMMAND(ID_ADDRBOOK_CONNECT, OnConnect)
    ON_COMMAND(ID_ADDRBOOK_REFRESH, OnRefresh)
    ON_COMMAND(ID_ADDRBOOK_NEW_SSH, OnNewSsh)
    ON_COMMAND(ID_ADDRBOOK_NEW_TELNET, OnNewTelnet)
    ON_COMMAND(ID_ADDRBOOK_NEW_COM, OnNewDirectCom)
    ON_COMMAND(ID_ADDRBOOK_NEW_MODEM, OnNewModem)
    ON_COMMAND(ID_ADDRBOOK_EDIT, OnEdit)
    ON_COMMAND(ID_ADDRBOOK_CLONE, OnClone)
    ON_COMMAND(ID_ADDRBOOK_RENAME, OnRename)
    ON_COMMAND(ID_ADDRBOOK_DELETE, OnDelete)
END_MESSAGE_MAP()

namespace {

const WCHAR kCaption[] = L" Vexaro";
const WCHAR kExtension[] = L".Vexaro";
const COLORREF kTransparent = RGB(255, 0, 255);
// Menu id of main memory; the cards follow from 101. It has to be above 0, which TrackPopupMenu
// returns when nothing is chosen.
const UINT kFirstStorageId = 100;

// By image: the type folder's name (none for the root and the files).
const WCHAR* const kFolderNames[] = {NULL, ADDRBOOK_FOLDER_TELNET, ADDRBOOK_FOLDER_COM,
                                     ADDRBOOK_FOLDER_MODEM, ADDRBOOK_FOLDER_SSH};

// The commands that need a selected session file.
const UINT kFileCommands[] = {ID_ADDRBOOK_CLONE, ID_ADDRBOOK_EDIT, ID_ADDRBOOK_RENAME,
                              ID_ADDRBOOK_DELETE};

const WCHAR kRenameFailed[] =
    L"Renaming failed! Please make sure the file/folder is not currently in use.\n\n"
    L"NOTE. A file/folder name cannot contain any of the following characters:\n"
    L"\\ / : * ? \" < > |";

// The text between the last backslash and the last dot.
CString LabelOfPath(const CString& path)
{
    // Without a backslash ReverseFind gives -1 and Mid starts at 0, which keeps the whole string.
    // "D:\Vexaro\SSH\a.b.Vexaro" gives "a.b", since only the last dot counts.
    CString name = path.Mid(path.ReverseFind(L'\\') + 1);
    int dot = name.ReverseFind(L'.');
    return dot >= 0 ? name.Left(dot) : name;
}

BOOL Exists(LPCWSTR path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// A dialog on path runs only when it loaded the file.
INT_PTR RunLoaded(CDlgNewSession* dlg, LPCWSTR path, CString* saved)
{
    if (path && dlg->m_strSessionFile.IsEmpty())
        return -1;
    INT_PTR result = dlg->DoModal();
    *saved = dlg->m_strSessionFile;
    return result;
}

// The dialog opens no line, so its line application needs no events.
void CALLBACK IgnoreLineEvent(DWORD, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
}

// New and Edit of a modem file: the modem dialog in address-book mode,
// with the line services started ("Vexaro") and shut down around it; when
// they cannot start the dialog lists no modem. The dialog itself picks
// "TAPI_LastDeviceID" for a new file and keeps an edited file's device.
INT_PTR RunModemSessionDialog(LPCWSTR path, CString* saved)
{
    HLINEAPP app = 0;
    DWORD count = 0;
    {
        CWaitCursor wait;
        if (lineInitialize(&app, GetModuleHandleW(NULL), IgnoreLineEvent, L"Vexaro", &count) != 0)
            app = 0, count = 0;
    }
    INT_PTR result;
    {
        // The inner block destroys the dialog before lineShutdown runs, so the dialog does not
        // outlive the line application handle it was given.
        CDlgNewModem dlg(app, count, path, FALSE, NULL);
        result = RunLoaded(&dlg, path, saved);
    }
    if (app)
        lineShutdown(app);
    return result;
}

} // namespace

// atoi gives 0 for text without a number, so that value by itself does not prove a telnet file;
// the first character has to be '0' as well. "hello" gives -1 for that reason, while "0" is
// accepted. The other types are taken by their value range alone.
int ParseSessionTypeLine(const char* line)
{
    int value = atoi(line);
    if ((value >= SESSION_TYPE_COM && value <= SESSION_TYPE_SSH) ||
        (value == SESSION_TYPE_TELNET && line[0] == '0'))
        return value;
    return -1;
}

CDlgAddrBook::CDlgAddrBook(CWnd* pParent)
    : CDialog(IDD_ADDRBOOK, pParent), m_hTelnetFolder(NULL), m_hComFolder(NULL),
      m_hModemFolder(NULL), m_hSshFolder(NULL), m_bEditingLabel(FALSE)
{
}

CTreeCtrl* CDlgAddrBook::Tree() const
{
    return AfxControlFromHandle<CTreeCtrl>(::GetDlgItem(m_hWnd, IDC_ADDRBOOK_TREE));
}

// Gives -1 for a null item or one the tree cannot answer for. That is no kind at all, so callers
// may pass on what GetSelectedItem or GetParentItem returned without testing it first.
int CDlgAddrBook::ItemImage(HTREEITEM item) const
{
    int image = -1, selected = -1;
    if (!item || !Tree()->GetItemImage(item, image, selected))
        return -1;
    return image;
}

HTREEITEM CDlgAddrBook::SelectedSessionItem() const
{
    HTREEITEM item = Tree()->GetSelectedItem();
    return ItemImage(item) == ADDRBOOK_IMAGE_SESSION ? item : NULL;
}

// Only the four type folders have a path. The range check also guards the kFolderNames index: -1,
// the root and session files are turned down before the array is read. The result ends without a
// backslash, while m_strRootFolder ends with one.
BOOL CDlgAddrBook::GetTypeFolderPath(int kind, CString& out) const
{
    out.Empty();
    if (kind >= ADDRBOOK_IMAGE_TELNET && kind <= ADDRBOOK_IMAGE_SSH && !m_strRootFolder.IsEmpty())
        out = m_strRootFolder + kFolderNames[kind];
    return !out.IsEmpty();
}

// The paths that Connect, Edit, Clone, Rename and Delete work on are built here. The folder comes
// from the item's parent and only the label may be new, so a rename or clone stays in the same
// folder. On FALSE *path is left as it was.
BOOL CDlgAddrBook::SessionFilePath(HTREEITEM item, const CString& label, CString* path) const
{
    CString folder;
    WCHAR joined[MAX_PATH];
    if (!GetTypeFolderPath(ItemImage(Tree()->GetParentItem(item)), folder) ||
        !IsSafeFileName(label, FILE_NAME_PLAIN) ||
        !JoinSafeFileName(folder, label + kExtension, FILE_NAME_PLAIN, joined))
        return FALSE;
    *path = joined;
    return TRUE;
}

int CDlgAddrBook::ShowError(LPCWSTR text, UINT flags)
{
    return MessageBox(text, kCaption, flags);
}

BOOL CDlgAddrBook::OnInitDialog()
{
    RemoveDialogCaption(m_hWnd);
    CDialog::OnInitDialog();
    BOOL hires = IsHighDpiScreen();
    // A tree control does not own its normal image list. m_images is a member so that the list
    // lives on after this method returns.
    if (m_images.Create(hires ? IDB_ADDRBOOK_IMAGES_HIRES : IDB_ADDRBOOK_IMAGES, hires ? 36 : 18,
                        3, kTransparent))
        Tree()->SetImageList(&m_images, TVSIL_NORMAL);
    if (!CreateDialogMenuBar(m_hWnd, AfxGetResourceHandle(), IDR_ADDRBOOK_MENU)) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    WCHAR stored[ADDRBOOK_ROOT_SIZE + 1];
    ReadAddrBookRootSetting(stored);
    // The menu bar has to exist by now: SetRootFolder builds the tree, and BuildTree ends by
    // enabling or greying commands on that bar.
    SetRootFolder(stored);
    Tree()->SetFocus();
    return FALSE;
}

// A root that cannot be had, or whose free space cannot be read, gives
// main memory; without a root no path is ever built.
void CDlgAddrBook::SetRootFolder(const wchar_t* folder)
{
    CString stored = folder;
    while (!stored.IsEmpty() && stored[stored.GetLength() - 1] == L'\\')
        stored = stored.Left(stored.GetLength() - 1);
    WCHAR root[MAX_PATH] = L"";
    BOOL found = FALSE;
    if (!stored.IsEmpty()) {
        ULARGE_INTEGER available;
        if (MapAddrBookRoot(stored, root)) {
            // The result is ignored because the call also fails for a folder that is already
            // there. Reading the free space right after it is what decides whether the root can be
            // used.
            CreateDirectoryW(root, NULL);
            found = GetDiskFreeSpaceExW(root, &available, NULL, NULL);
        }
        if (!found)
            ShowError(L"Reading '" + stored + L"' failed!", MB_OK | MB_ICONERROR);
    }
    // An empty setting comes here without a message; a root that failed has been reported above.
    // When the documents folder cannot be had either, root is emptied and the tree shows the type
    // folders with nothing in them.
    if (!found && !GetDocumentsAddrBookRoot(root))
        root[0] = 0;
    m_strRootFolder.Empty();
    if (root[0]) {
        m_strRootFolder = CString(root) + L"\\";
        WCHAR type[MAX_PATH];
        for (int kind = ADDRBOOK_IMAGE_TELNET; kind <= ADDRBOOK_IMAGE_SSH; kind++)
            GetAddrBookTypeFolder(root, kFolderNames[kind], type);
    }
    BuildTree();
    Invalidate();
}

// Deleting the items makes the four stored folder handles invalid, and the loop puts new ones in
// place through the member pointers. The table order is the display order, SSH first, and differs
// from the order of the image numbers.
void CDlgAddrBook::BuildTree()
{
    static const struct {
        int image;
        HTREEITEM CDlgAddrBook::*item;
    } folders[] = {
        {ADDRBOOK_IMAGE_SSH, &CDlgAddrBook::m_hSshFolder},
        {ADDRBOOK_IMAGE_TELNET, &CDlgAddrBook::m_hTelnetFolder},
        {ADDRBOOK_IMAGE_COM, &CDlgAddrBook::m_hComFolder},
        {ADDRBOOK_IMAGE_MODEM, &CDlgAddrBook::m_hModemFolder},
    };
    CWaitCursor wait;
    CTreeCtrl* tree = Tree();
    tree->DeleteAllItems();
    tree->Invalidate();
    const UINT mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
    HTREEITEM root = tree->InsertItem(mask, L"Vexaro Address Book", ADDRBOOK_IMAGE_ROOT,
                                      ADDRBOOK_IMAGE_ROOT, TVIS_BOLD, TVIS_BOLD, 0, TVI_ROOT,
                                      TVI_LAST);
    for (const auto& f : folders) {
        HTREEITEM item = tree->InsertItem(mask, kFolderNames[f.image], f.image, f.image,
                                          TVIS_BOLD, TVIS_BOLD, 0, root, TVI_LAST);
        this->*f.item = item;
        AddSessionFiles(item, kFolderNames[f.image]);
    }
    tree->Expand(root, TVE_EXPAND);
    UpdateCommands(tree->GetSelectedItem());
}

// Only names that pass the name check are listed: a file on disk never
// leads a path out of its folder.
void CDlgAddrBook::AddSessionFiles(HTREEITEM folder, const wchar_t* folderName)
{
    if (m_strRootFolder.IsEmpty())
        return;
    CString path = m_strRootFolder + folderName;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(path + L"\\*" + kExtension, &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    CTreeCtrl* tree = Tree();
    do {
        CString name = data.cFileName;
        int dot = name.ReverseFind(L'.');
        WCHAR joined[MAX_PATH];
        // The extension is compared again without regard to case. The joined path is built only to
        // see that the name passes the check a later file command will make; the tree keeps just
        // the label.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || dot < 0 ||
            lstrcmpiW(name.Mid(dot), kExtension) != 0 ||
            !IsSafeFileName(name.Left(dot), FILE_NAME_PLAIN) ||
            !JoinSafeFileName(path, name, FILE_NAME_PLAIN, joined))
            continue;
        tree->InsertItem(name.Left(dot), ADDRBOOK_IMAGE_SESSION, ADDRBOOK_IMAGE_SESSION, folder,
                         TVI_LAST);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    tree->SortChildren(folder);
    tree->Expand(folder, TVE_EXPAND);
}

// The storage less "\Vexaro\"; a root on C: is named as the device names
// its storage, from its own root.
CString CDlgAddrBook::HeaderText() const
{
    // "\Vexaro\" has 8 characters, so "D:\Vexaro\" with its 10 leaves "D:". Each branch starts the
    // text with one character that Mid(1) drops at the end: " D:" becomes "D:", and "C:\Card" is
    // cut to "\Card" and then to "Card".
    int n = m_strRootFolder.GetLength();
    CString storage = n > 8 ? m_strRootFolder.Left(n - 8) : CString();
    WCHAR documents[MAX_PATH] = L"";
    SHGetSpecialFolderPathW(NULL, documents, CSIDL_PERSONAL, FALSE);
    CString text;
    if (storage == documents)
        text = L" Main Memory";
    else if (storage.GetLength() >= 2 && (storage[0] == L'C' || storage[0] == L'c') &&
             storage[1] == L':')
        text = storage.Mid(2);
    else
        text = L" " + storage;
    ULARGE_INTEGER available;
    if (!m_strRootFolder.IsEmpty() &&
        GetDiskFreeSpaceExW(m_strRootFolder, &available, NULL, NULL)) {
        CString space;
        // 13107200 bytes give " [ 12.50MB Free ]". The figure is the space this user may fill,
        // which a quota can make smaller than the free space of the disk.
        space.Format(L" [ %.02fMB Free ]", (double)available.QuadPart / (1024.0 * 1024.0));
        text += space;
    }
    text += L" ::";
    return text.Mid(1);
}

// Returns the height of the band, which OnSize needs to place the tree beneath it. The drawing
// goes through a client DC, so it works outside WM_PAINT too.
int CDlgAddrBook::DrawHeader()
{
    CClientDC dc(this);
    CRect client;
    GetClientRect(&client);
    LOGFONTW lf = {};
    lf.lfHeight = 85;
    lf.lfWeight = FW_BOLD;
    lstrcpyW(lf.lfFaceName, L"Tahoma");
    CFont font;
    font.CreatePointFontIndirect(&lf, &dc);
    CFont* old = dc.SelectObject(&font);
    CString text = HeaderText();
    CSize size = dc.GetTextExtent(text);
    // A text 14 pixels high gives a band of 21, whose last row is the dividing line; the text then
    // starts at (21 - 14) / 2 - 1 = 2.
    int height = size.cy * 3 / 2;
    CRect band(0, 0, client.right, height);
    dc.FillSolidRect(&band, GetSysColor(COLOR_BTNFACE));
    CRect line(0, height - 1, client.right, height);
    dc.FillSolidRect(&line, GetSysColor(COLOR_WINDOWFRAME));
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    dc.SetBkColor(GetSysColor(COLOR_BTNFACE));
    dc.TextOut(client.right - 5 - size.cx, (height - size.cy) / 2 - 1, text, text.GetLength());
    // The font has to leave the DC before its destructor deletes it.
    dc.SelectObject(old);
    return height;
}

void CDlgAddrBook::OnPaint()
{
    // Not drawn through, but needed: its constructor calls BeginPaint, which validates the window.
    // Without it Windows would keep sending WM_PAINT.
    CPaintDC paint(this);
    DrawHeader();
}

void CDlgAddrBook::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // WM_SIZE can arrive while the dialog is being created, before the tree exists.
    if (!::GetDlgItem(m_hWnd, IDC_ADDRBOOK_TREE))
        return;
    CTreeCtrl* tree = Tree();
    HTREEITEM selected = tree->GetSelectedItem();
    int top = DrawHeader();
    tree->MoveWindow(0, top, cx, cy > top ? cy - top : 0, TRUE);
    tree->Invalidate();
    if (selected)
        tree->EnsureVisible(selected);
}

void CDlgAddrBook::OnLButtonDown(UINT, CPoint point)
{
    CRect tree;
    Tree()->GetWindowRect(&tree);
    ScreenToClient(&tree);
    if (point.y < 0 || point.y > tree.bottom)
        return;
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    menu.AppendMenu(MF_STRING, kFirstStorageId, L"Main Memory");
    menu.AppendMenu(MF_SEPARATOR);
    // Runs parallel to the menu ids: names[i] belongs to id 100 + i. Entry 0 is empty and stands
    // for main memory, so the first card gets id 101 and sits at names[1]. Its id is taken from
    // GetSize before the Add, which keeps the two in step.
    CStringArray names;
    names.Add(CString());
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFlashCard(&data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (data.cFileName[0] && IsSafeFileName(data.cFileName, FILE_NAME_PLAIN)) {
                menu.AppendMenu(MF_STRING, kFirstStorageId + names.GetSize(), data.cFileName);
                names.Add(data.cFileName);
            }
        } while (FindNextFlashCard(find, &data));
        FindCloseFlashCard(find);
    }
    CPoint at = point;
    ClientToScreen(&at);
    UINT id = (UINT)menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y,
                                        this);
    if (id >= kFirstStorageId && id - kFirstStorageId < (UINT)names.GetSize())
        ChooseStorage(names[id - kFirstStorageId]);
}

// A failed write of the setting still changes this dialog's root.
void CDlgAddrBook::ChooseStorage(const CString& card)
{
    CString stored;
    if (card.IsEmpty()) {
        WCHAR documents[MAX_PATH];
        if (!SHGetSpecialFolderPathW(NULL, documents, CSIDL_PERSONAL, TRUE))
            return;
        stored = documents;
    } else {
        stored = L"\\" + card;
    }
    stored += L"\\Vexaro";
    WriteAddrBookRootSetting(stored);
    SetRootFolder(stored);
}

// With nothing selected ItemImage answers -1, which greys the commands just as a folder does.
// Connect is a button of the menu bar itself; the other four are found by command id in one of its
// pop-ups.
void CDlgAddrBook::UpdateCommands(HTREEITEM selected)
{
    BOOL file = ItemImage(selected) == ADDRBOOK_IMAGE_SESSION;
    CMenuBar(m_hWnd).EnableButton(ID_ADDRBOOK_CONNECT, file);
    HMENU menu = GetMenuBarSubMenu(m_hWnd, 1, 0);
    for (UINT id : kFileCommands)
        EnableMenuItem(menu, id, MF_BYCOMMAND | (file ? MF_ENABLED : MF_GRAYED));
}

void CDlgAddrBook::OnSelchangedTree(NMHDR* pNMHDR, LRESULT* pResult)
{
    UpdateCommands(((NMTREEVIEWW*)pNMHDR)->itemNew.hItem);
    *pResult = 0;
}

// A nonzero result stops the tree, so the root cannot be folded away while the type folders still
// can.
void CDlgAddrBook::OnItemexpandingTree(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMTREEVIEWW* info = (NMTREEVIEWW*)pNMHDR;
    *pResult = (info->action & TVE_COLLAPSE) &&
               ItemImage(info->itemNew.hItem) == ADDRBOOK_IMAGE_ROOT;
}

void CDlgAddrBook::OnContextMenuTree(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = TRUE;
    CTreeCtrl* tree = Tree();
    CPoint at = ((NMRGINFO*)pNMHDR)->ptAction;
    CPoint inTree = at;
    tree->ScreenToClient(&inTree);
    UINT flags = 0;
    HTREEITEM item = tree->HitTest(inTree, &flags);
    if (!item || !(flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)))
        return;
    // The commands act on the selection, not on the item under the pointer, so the item has to be
    // selected before the menu opens.
    tree->SelectItem(item);
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    switch (int image = ItemImage(item)) {
    case ADDRBOOK_IMAGE_ROOT:
        menu.AppendMenu(MF_STRING, ID_ADDRBOOK_REFRESH, L"Refresh");
        break;
    case ADDRBOOK_IMAGE_SESSION:
        menu.AppendMenu(MF_STRING, ID_ADDRBOOK_CONNECT, L"Connect");
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, ID_ADDRBOOK_CLONE, L"Clone");
        menu.AppendMenu(MF_STRING, ID_ADDRBOOK_EDIT, L"Edit");
        menu.AppendMenu(MF_STRING, ID_ADDRBOOK_RENAME, L"Rename");
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, ID_ADDRBOOK_DELETE, L"Delete");
        break;
    default: {
        static const UINT newCommands[] = {0, ID_ADDRBOOK_NEW_TELNET, ID_ADDRBOOK_NEW_COM,
                                           ID_ADDRBOOK_NEW_MODEM, ID_ADDRBOOK_NEW_SSH};
        if (image > ADDRBOOK_IMAGE_ROOT && image < ADDRBOOK_IMAGE_SESSION)
            menu.AppendMenu(MF_STRING, newCommands[image], L"New");
        break;
    }
    }
    // Without TPM_RETURNCMD the choice comes back as WM_COMMAND and runs through the message map,
    // to the same handlers the menu bar uses.
    menu.TrackPopupMenu(TPM_LEFTALIGN, at.x, at.y, this);
}

BOOL CDlgAddrBook::PreTranslateMessage(MSG* pMsg)
{
    // Outside a label edit Return does not reach OnOK: it posts Connect for a session file and is
    // swallowed otherwise. During an edit it passes on, becomes IDOK and lets OnOK end the edit.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && !m_bEditingLabel) {
        if (SelectedSessionItem())
            PostMessage(WM_COMMAND, ID_ADDRBOOK_CONNECT);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// FALSE keeps the typed text, while the TRUE in OnCancel drops it. Either way the tree sends its
// end notification, so OnEndlabeleditTree runs before SendMessage returns.
void CDlgAddrBook::OnOK()
{
    if (m_bEditingLabel)
        Tree()->SendMessage(TVM_ENDEDITLABELNOW, FALSE);
    else
        CDialog::OnOK();
}

void CDlgAddrBook::OnCancel()
{
    if (m_bEditingLabel)
        Tree()->SendMessage(TVM_ENDEDITLABELNOW, TRUE);
    else
        CDialog::OnCancel();
}

void CDlgAddrBook::OnConnect()
{
    HTREEITEM item = SelectedSessionItem();
    CString path;
    if (!item || !SessionFilePath(item, Tree()->GetItemText(item), &path))
        return;
    m_strSessionFile = path;
    EndDialog(ID_ADDRBOOK_CONNECT);
}

void CDlgAddrBook::OnRefresh()
{
    BuildTree();
}

HTREEITEM CDlgAddrBook::FolderItem(int type) const
{
    switch (type) {
    case SESSION_TYPE_TELNET:
        return m_hTelnetFolder;
    case SESSION_TYPE_COM:
        return m_hComFolder;
    case SESSION_TYPE_MODEM:
        return m_hModemFolder;
    case SESSION_TYPE_SSH:
        return m_hSshFolder;
    }
    return NULL;
}

INT_PTR CDlgAddrBook::RunSessionDialog(int type, LPCWSTR path, CString* saved)
{
    switch (type) {
    case SESSION_TYPE_TELNET: {
        CDlgNewTelnet dlg(path, FALSE, this);
        return RunLoaded(&dlg, path, saved);
    }
    case SESSION_TYPE_COM: {
        COM_PORT_SETTINGS port = {1, 9600, 8, 0, 0, 0};
        CDlgNewDirectCOM dlg(&port, path, FALSE, this);
        return RunLoaded(&dlg, path, saved);
    }
    case SESSION_TYPE_MODEM:
        return RunModemSessionDialog(path, saved);
    case SESSION_TYPE_SSH: {
        // The dialog gets the addresses of these variables, so they are declared before it and are
        // destroyed after it.
        BYTE mode = 0;
        Ssh1Prefs ssh1 = {};
        Ssh2Prefs ssh2 = {};
        CString ssh1Key, pubKey, hostKey;
        CDlgNewSSH dlg(&mode, &ssh1, &ssh2, &ssh1Key, &pubKey, &hostKey, path, FALSE, this);
        return RunLoaded(&dlg, path, saved);
    }
    }
    return -1;
}

void CDlgAddrBook::NewSession(int type)
{
    HTREEITEM folder = FolderItem(type);
    Tree()->SelectItem(folder);
    CString saved;
    INT_PTR result = RunSessionDialog(type, NULL, &saved);
    Tree()->SetFocus();
    if (result == IDOK && !saved.IsEmpty())
        ShowNewFile(folder, saved);
}

void CDlgAddrBook::ShowNewFile(HTREEITEM folder, const CString& path)
{
    CString label = LabelOfPath(path);
    if (label.IsEmpty())
        return;
    CTreeCtrl* tree = Tree();
    HTREEITEM item = tree->InsertItem(label, ADDRBOOK_IMAGE_SESSION, ADDRBOOK_IMAGE_SESSION,
                                      folder, TVI_LAST);
    // Sorting comes first because EditLabel opens its edit box where the item stands at that
    // moment.
    tree->SortChildren(folder);
    tree->EnsureVisible(item);
    tree->SelectItem(item);
    tree->EditLabel(item);
}

void CDlgAddrBook::OnNewSsh()
{
    NewSession(SESSION_TYPE_SSH);
}

void CDlgAddrBook::OnNewTelnet()
{
    NewSession(SESSION_TYPE_TELNET);
}

void CDlgAddrBook::OnNewDirectCom()
{
    NewSession(SESSION_TYPE_COM);
}

void CDlgAddrBook::OnNewModem()
{
    NewSession(SESSION_TYPE_MODEM);
}

// The type line chooses the dialog, the folder the path.
void CDlgAddrBook::OnEdit()
{
    HTREEITEM item = SelectedSessionItem();
    CString path;
    if (item && SessionFilePath(item, Tree()->GetItemText(item), &path)) {
        int type = -1;
        HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, NULL);
        if (file != INVALID_HANDLE_VALUE) {
            char line[256];
            if (ReadFileLine(file, line, sizeof line))
                type = ParseSessionTypeLine(line);
            // Closed before the dialog runs: this handle shares reading only, so while it was open
            // a save could not open the file for writing.
            CloseHandle(file);
        }
        CString saved;
        if (type < 0 || RunSessionDialog(type, path, &saved) == -1) {
            CString text;
            text.Format(L"Opening '%s' failed! The file does not exist or is corrupted.",
                        (LPCWSTR)path);
            ShowError(text, MB_OK | MB_ICONERROR);
        }
    }
    Tree()->SetFocus();
}

void CDlgAddrBook::OnClone()
{
    HTREEITEM item = SelectedSessionItem();
    if (!item)
        return;
    CString label = Tree()->GetItemText(item);
    CString source, target, targetLabel;
    BOOL copied = FALSE;
    if (SessionFilePath(item, label, &source)) {
        // A clone of "Office" is "Office (1)", or "Office (2)" when that exists; a clone of
        // "Office (1)" is "Office (1) (1)". A refused name, or no free number up to the limit,
        // leaves copied FALSE and shows the error.
        for (int n = 1; n <= ADDRBOOK_MAX_NUMBER; n++) {
            targetLabel.Format(L"%s (%d)", (LPCWSTR)label, n);
            if (!SessionFilePath(item, targetLabel, &target))
                break;
            if (!Exists(target)) {
                // TRUE makes the copy fail when the target has appeared since the test above, so
                // an existing file is not overwritten.
                copied = CopyFileW(source, target, TRUE);
                break;
            }
        }
    }
    if (!copied) {
        ShowError(L"Copying configuration data failed! Please check available storage space.",
                  MB_OK | MB_ICONERROR);
        return;
    }
    ShowNewFile(Tree()->GetParentItem(item), target);
}

void CDlgAddrBook::OnRename()
{
    if (HTREEITEM item = SelectedSessionItem())
        Tree()->EditLabel(item);
}

// A nonzero result stops the edit, so the root and the type folders cannot be renamed. The flag
// changes what Return, OnOK and OnCancel do until the end notification clears it.
void CDlgAddrBook::OnBeginlabeleditTree(NMHDR* pNMHDR, LRESULT* pResult)
{
    BOOL file = ItemImage(((NMTVDISPINFOW*)pNMHDR)->item.hItem) == ADDRBOOK_IMAGE_SESSION;
    if (file)
        m_bEditingLabel = TRUE;
    *pResult = !file;
}

// The typed name goes through the name check before anything moves; the
// tree takes it only once the file has.
void CDlgAddrBook::OnEndlabeleditTree(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMTVDISPINFOW* info = (NMTVDISPINFOW*)pNMHDR;
    *pResult = FALSE;
    // The tree ends an edit again when its edit loses the focus to the
    // message below: one edit, one end.
    if (!m_bEditingLabel)
        return;
    m_bEditingLabel = FALSE;
    if (!info->item.pszText)
        return;
    HTREEITEM item = info->item.hItem;
    CString typed = info->item.pszText;
    CString oldPath, newPath;
    // The tree still holds the old label here, because FALSE in *pResult keeps it from taking the
    // typed one; the old path is built from it.
    BOOL named = SessionFilePath(item, Tree()->GetItemText(item), &oldPath) &&
                 SessionFilePath(item, typed, &newPath);
    // The comparison minds case, so changing "host" to "Host" goes on to MoveFileW, while an
    // unchanged name ends without a message.
    if (named && oldPath == newPath)
        return;
    // MoveFileW does not replace an existing file: a name in use by another session ends in the
    // message, and both files stay.
    if (!named || !MoveFileW(oldPath, newPath)) {
        ShowError(kRenameFailed, MB_OK | MB_ICONERROR);
        return;
    }
    Tree()->SetItemText(item, typed);
    Tree()->SortChildren(Tree()->GetParentItem(item));
}

void CDlgAddrBook::OnDelete()
{
    HTREEITEM item = SelectedSessionItem();
    if (!item)
        return;
    CString label = Tree()->GetItemText(item);
    CString question;
    question.Format(L"'%s' will be permanently deleted. Continue?", (LPCWSTR)label);
    if (MessageBox(question, L" Confirm File Delete", MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
        CString path;
        if (SessionFilePath(item, label, &path) && DeleteFileW(path)) {
            Tree()->DeleteItem(item);
        } else {
            CString text;
            // When the name was refused, path is still empty and the label is shown instead. The
            // item stays in the tree in either case.
            text.Format(L"Deleting '%s' failed.", (LPCWSTR)(path.IsEmpty() ? label : path));
            ShowError(text, MB_OK | MB_ICONERROR);
        }
    }
    Tree()->SetFocus();
}
