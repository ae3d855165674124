/*
 * Lists the host keys of the SSH1 and SSH2 known-hosts files and lets the user delete entries.
 * LoadLines reads a file and passes its lines to a parser, which works out the key's type and
 * fingerprint and adds a row. Each row owns a heap copy of its line in the item data; deleting the
 * row or destroying the dialog frees it. Deletions change only the list and set m_bModified. OnOK
 * then rebuilds both files from the copies, and the end of the type text decides which file a row
 * belongs to.
 */
#include "platform/win32.h"
#include "tools/DlgSSHKnownHosts.h"
#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include "app/DialogRoutines.h"
#include "app/FileRoutines.h"
#include "app/MenuBar.h"
#include "app/Settings.h"
#include "connections/ssh/KnownHosts.h"
#include "connections/ssh/SshCrypto.h"
#include "connections/ssh/SshFiles.h"
#include "connections/ssh/SshKeyFolder.h"
#include "connections/ssh/SshText.h"
#include "platform/mfc/WaitCursor.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"
#include "terminal/RegistryValue.h"

BEGIN_MESSAGE_MAP(CDlgSSHKnownHosts, CDialog)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_KNOWN_HOSTS_LIST, OnItemChangedList)
    ON_COMMAND(ID_KNOWN_HOSTS_DELETE, OnDeleteHost)
END_MESSAGE_MAP()

namespace {

const WCHAR kCaption[] = L" Vexaro";
const WCHAR kTitle[] = L"SSH Known Hosts";
// Two column widths packed into one DWORD, the address in the low word and the type in the high
// word: 100 and 120 are stored as 120 * 65536 + 100 = 7864420. The fingerprint column is not
// stored.
const WCHAR kWidthsValue[] = L"SSH_KnownHosts_ColWidth_0";
const int kDefaultWidths[3] = { 100, 100, 310 };
const int kLineKept = 8191;
// Ample for the type texts: "RSA1 / 4294967295 bits / SSH1", with the largest UINT, has 29
// characters.
const int kTypeSize = 64;
const int kFingerprintSize = 48;

enum Column { COLUMN_ADDRESS, COLUMN_TYPE, COLUMN_FINGERPRINT };

// A blob's SSH string at *at: its start and length, when its length field
// and its bytes are both within the blob.
BOOL ReadBlobString(const BYTE* blob, int size, int* at, const BYTE** start, DWORD* length)
{
    DWORD left = (DWORD)(size - *at);
    // This test must come first: with fewer than 4 bytes left, the unsigned left - 4 below would
    // wrap to a huge number and let any length pass.
    if (left < 4)
        return FALSE;
    const BYTE* p = blob + *at;
    // The length is big-endian. 00 00 00 07 followed by "ssh-rsa" gives 7 and moves *at on by 11,
    // to the next field. On failure *at and the outputs stay unchanged.
    DWORD n = (DWORD)p[0] << 24 | (DWORD)p[1] << 16 | (DWORD)p[2] << 8 | p[3];
    if (n > left - 4)
        return FALSE;
    *start = p + 4;
    *length = n;
    *at += 4 + (int)n;
    return TRUE;
}

BOOL NameIs(const BYTE* name, DWORD length, const char* text)
{
    return length == strlen(text) && memcmp(name, text, length) == 0;
}

// The type text of a decoded blob: DSA counts the bits of p, RSA of n
// (behind e).
BOOL BlobType(const BYTE* blob, int size, char* type)
{
    int at = 0;
    const BYTE* name;
    DWORD nameLength;
    if (!ReadBlobString(blob, size, &at, &name, &nameLength))
        return FALSE;
    const BYTE* number;
    DWORD numberLength;
    if (NameIs(name, nameLength, "ssh-dss") || NameIs(name, nameLength, "dsa")) {
        if (!ReadBlobString(blob, size, &at, &number, &numberLength))
            return FALSE;
        sprintf(type, "DSA / %u bits / SSH2", (UINT)NumberBits(number, (int)numberLength));
        return TRUE;
    }
    if (NameIs(name, nameLength, "ssh-rsa") || NameIs(name, nameLength, "rsa")) {
        // The second read overwrites the first, so number ends up at n; e is read only to get past
        // it.
        if (!ReadBlobString(blob, size, &at, &number, &numberLength) ||
            !ReadBlobString(blob, size, &at, &number, &numberLength))
            return FALSE;
        sprintf(type, "RSA / %u bits / SSH2", (UINT)NumberBits(number, (int)numberLength));
        return TRUE;
    }
    return FALSE;
}

// The caller owns the copy and must free it with delete[] as a char*, the type it was allocated
// with.
char* CopyLine(const char* line)
{
    size_t n = strlen(line);
    char* copy = new char[n + 1];
    if (copy)
        memcpy(copy, line, n + 1);
    return copy;
}

CString WideOf(const char* text, int length)
{
    CString wide;
    // Asks for the length first, then converts into a buffer of that size. An empty or failed
    // conversion gives an empty string.
    int n = MultiByteToWideChar(CP_ACP, 0, text, length, NULL, 0);
    LPWSTR buffer = n > 0 ? wide.GetBuffer(n) : NULL;
    if (buffer) {
        MultiByteToWideChar(CP_ACP, 0, text, length, buffer, n);
        wide.ReleaseBuffer(n);
    }
    return wide;
}

// One row: the address, the type, the fingerprint, the line's copy.
BOOL AddRow(CListCtrl* list, const char* address, int addressLength, const char* type,
            const char* fingerprint, const char* line, BOOL* outOfMemory)
{
    // The copy is made before the row, so a failure here leaves no row without its line. Once
    // SetItemData has run, the row owns the copy; until then a failed insertion has to free it.
    char* copy = CopyLine(line);
    if (!copy) {
        *outOfMemory = TRUE;
        return FALSE;
    }
    int item = list->InsertItem(list->GetItemCount(), WideOf(address, addressLength));
    if (item < 0) {
        delete[] copy;
        *outOfMemory = TRUE;
        return FALSE;
    }
    list->SetItemText(item, COLUMN_TYPE, WideOf(type, -1));
    list->SetItemText(item, COLUMN_FINGERPRINT, WideOf(fingerprint, -1));
    list->SetItemData(item, (DWORD_PTR)copy);
    return TRUE;
}

BOOL AddSsh1Line(CListCtrl* list, const char* line, BOOL* outOfMemory)
{
    const char* starts[4];
    int lengths[4];
    // The tokens are address, a field that only has to be present, exponent and modulus. A line of
    // another shape is skipped with TRUE; FALSE is kept for running out of memory, which ends the
    // loading.
    if (SplitTokens(line, starts, lengths, 4) != 4 || !lengths[1] || !lengths[2] || !lengths[3])
        return TRUE;
    char fingerprint[kFingerprintSize];
    UINT bits = FingerprintSSH1(fingerprint, starts[2], lengths[2], starts[3], lengths[3],
                                outOfMemory);
    // Memory failure has to be tested before bits, as both it and an unreadable number give 0
    // bits, but only the unreadable number may be skipped.
    if (*outOfMemory)
        return FALSE;
    if (!bits)
        return TRUE;
    char type[kTypeSize];
    sprintf(type, "RSA1 / %u bits / SSH1", bits);
    return AddRow(list, starts[0], lengths[0], type, fingerprint, line, outOfMemory);
}

BOOL AddSsh2Line(CListCtrl* list, const char* line, BOOL* outOfMemory)
{
    const char* starts[3];
    int lengths[3];
    if (SplitTokens(line, starts, lengths, 3) != 3 || !lengths[0] || !lengths[1] ||
        !lengths[2])
        return TRUE;
    char type[kTypeSize], fingerprint[kFingerprintSize];
    // FALSE has two causes here: a key that cannot be read, where the next line should follow, and
    // lack of memory, where loading must stop. The flag tells them apart.
    if (!FingerprintSSH2(starts[2], lengths[2], type, fingerprint, outOfMemory))
        return !*outOfMemory;
    return AddRow(list, starts[0], lengths[0], type, fingerprint, line, outOfMemory);
}

BOOL FileExists(LPCWSTR path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

BOOL DeleteKnownHostsFile(LPCWSTR path)
{
    // Success is judged by the file being gone afterwards, so a file that never existed counts as
    // deleted.
    DeleteFileW(path);
    return !FileExists(path);
}

BOOL EndsWith(const CString& text, LPCWSTR tag)
{
    int n = lstrlenW(tag);
    return text.GetLength() >= n && text.Mid(text.GetLength() - n) == tag;
}

} // namespace

// Returns the bit count of the modulus, or 0 with an empty output when a number cannot be read,
// the modulus is zero or memory ran out. Only the last sets *outOfMemory, which the caller must
// have set to FALSE before.
UINT FingerprintSSH1(char* output, const char* exponent, int exponentLength,
                     const char* modulus, int modulusLength, BOOL* outOfMemory)
{
    output[0] = 0;
    unsigned char *e = NULL, *n = NULL;
    int eLength = 0, nLength = 0;
    int eParsed = SshDecimalToNumber(exponent, exponentLength, &e, &eLength);
    int nParsed = SshDecimalToNumber(modulus, modulusLength, &n, &nLength);
    UINT bits = 0;
    // A negative result means no memory, 0 an unreadable number. Both numbers are released below
    // whichever case applies.
    if (eParsed < 0 || nParsed < 0) {
        *outOfMemory = TRUE;
    } else if (eParsed && nParsed) {
        bits = (UINT)NumberBits(n, nLength);
        Ssh1HostKey key = { e, eLength, n, nLength };
        if (bits)
            Ssh1HostKeyFingerprint(output, &key);
    }
    SshFreeText((char*)e);
    SshFreeText((char*)n);
    return bits;
}

BOOL FingerprintSSH2(const char* key, int keyLength, char* type, char* fingerprint,
                     BOOL* outOfMemory)
{
    type[0] = 0;
    fingerprint[0] = 0;
    // Base64 is decoded in place, so it works on a copy: key points into the caller's line, which
    // AddRow still has to store unchanged.
    char* blob = new char[keyLength + 1];
    if (!blob) {
        *outOfMemory = TRUE;
        return FALSE;
    }
    memcpy(blob, key, keyLength);
    int size = Base64DecodeInPlace(blob, keyLength);
    if (size > 0) {
        unsigned char digest[16];
        SshMd5(blob, size, digest);
        FormatFingerprint(fingerprint, digest, 16);
        // The digest covers the whole blob, whatever its key type. When the type is not recognised
        // the fingerprint is emptied again, so the two texts are either both filled or both empty.
        if (!BlobType((const BYTE*)blob, size, type))
            fingerprint[0] = 0;
    }
    delete[] blob;
    return type[0] != 0;
}

BOOL WriteTextLine(CAnsiBuffer* file, const char* line)
{
    if (!line)
        return TRUE;
    file->Append(line, (int)strlen(line));
    file->Append("\r\n", 2);
    // The buffer's text pointer, checked after both appends, tells whether they worked. A NULL
    // line adds nothing and counts as written.
    return file->text != NULL;
}

CDlgSSHKnownHosts::CDlgSSHKnownHosts(CWnd* pParent)
    : CDialog(IDD_SSH_KNOWN_HOSTS, pParent), m_bModified(FALSE)
{
}

BOOL CDlgSSHKnownHosts::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!CreateDialogMenuBar(m_hWnd, AfxGetResourceHandle(), IDR_KNOWN_HOSTS_MENU)) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    InitHostList(List());
    return TRUE;
}

CListCtrl* CDlgSSHKnownHosts::List()
{
    return (CListCtrl*)GetDlgItem(IDC_KNOWN_HOSTS_LIST);
}

void CDlgSSHKnownHosts::InitHostList(CListCtrl* list)
{
    CWaitCursor wait;
    list->DeleteAllItems();
    // Removing column 0 moves the others down, so this repeats until no column is left.
    while (list->DeleteColumn(0)) {
    }
    list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    int scale = IsHighDpiScreen() ? 2 : 1;
    int widths[3];
    // Only the defaults are scaled. Stored widths were read from the list itself, already in
    // screen pixels, and scaling them would double them at each opening.
    for (int i = 0; i < 3; i++)
        widths[i] = kDefaultWidths[i] * scale;
    HKEY key = NULL;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        key = NULL;
    DWORD stored = 0;
    if (ReadRegistryDword(key, kWidthsValue, &stored)) {
        widths[0] = LOWORD(stored);
        widths[1] = HIWORD(stored);
    }
    if (key)
        RegCloseKey(key);
    list->InsertColumn(COLUMN_ADDRESS, L"Host Address", LVCFMT_LEFT, widths[0]);
    list->InsertColumn(COLUMN_TYPE, L"Type", LVCFMT_LEFT, widths[1]);
    list->InsertColumn(COLUMN_FINGERPRINT, L"Fingerprint", LVCFMT_LEFT, widths[2]);
    m_bModified = FALSE;
    // A failure in the first file skips the second and closes the dialog, so a partly loaded list
    // can never be saved over the files.
    if (!LoadKnownHostsSSH1(list) || !LoadKnownHostsSSH2(list)) {
        WCHAR folder[SSH_KEY_PATH_SIZE];
        CString text;
        text.Format(L"Loading known host list failed! Please check the known host files in "
                    L"'%s' and try again.",
                    GetSshKeyFolder(folder));
        MessageBox(text, kCaption, MB_OK | MB_ICONSTOP);
        EndDialog(IDCANCEL);
        return;
    }
    // Save starts enabled only when there are rows, Delete only when one is selected.
    EnableBarButton(IDOK, list->GetItemCount() > 0);
    EnableBarButton(ID_KNOWN_HOSTS_DELETE, list->GetNextItem(-1, LVNI_SELECTED) >= 0);
}

BOOL CDlgSSHKnownHosts::LoadKnownHostsSSH1(CListCtrl* list)
{
    return LoadLines(list, L"known_hosts", AddSsh1Line);
}

BOOL CDlgSSHKnownHosts::LoadKnownHostsSSH2(CListCtrl* list)
{
    return LoadLines(list, L"known_hosts2", AddSsh2Line);
}

// Shared by both protocols; addLine returns FALSE to stop. The result is FALSE when the path does
// not fit, the file cannot be read or memory ran out, while skipped lines do not count as failure.
BOOL CDlgSSHKnownHosts::LoadLines(CListCtrl* list, LPCWSTR fileName,
                                  BOOL (*addLine)(CListCtrl*, const char*, BOOL*))
{
    WCHAR path[SSH_KEY_PATH_SIZE];
    GetSshKeyFolder(path);
    // The name is appended directly, so the folder text has to end with its separator. The
    // comparison leaves room for the ending NUL.
    if (!*path || lstrlenW(path) + lstrlenW(fileName) >= SSH_KEY_PATH_SIZE)
        return FALSE;
    lstrcatW(path, fileName);
    // Without a file there are simply no hosts of this protocol, which is no error.
    if (!FileExists(path))
        return TRUE;
    char* data = NULL;
    DWORD size = 0;
    if (!ReadWholeFile(path, KNOWN_HOSTS_FILE_LIMIT, &data, &size))
        return FALSE;
    char* line = new char[kLineKept + 1];
    BOOL outOfMemory = !line;
    // NextKnownHostsLine moves at forward. If the line buffer could not be allocated the loop does
    // not run, and the flag set above reports it.
    for (DWORD at = 0; line && at < size;) {
        NextKnownHostsLine(data, size, &at, line, kLineKept);
        TrimTrailingBlanks(line);
        if (!addLine(list, line, &outOfMemory))
            break;
    }
    delete[] line;
    delete[] data;
    if (outOfMemory)
        SHShowOutOfMemory(m_hWnd, 0);
    return !outOfMemory;
}

void CDlgSSHKnownHosts::OnItemChangedList(NMHDR*, LRESULT* pResult)
{
    EnableBarButton(ID_KNOWN_HOSTS_DELETE, List()->GetNextItem(-1, LVNI_SELECTED) >= 0);
    *pResult = 0;
}

void CDlgSSHKnownHosts::OnDeleteHost()
{
    CListCtrl* list = List();
    int item = list->GetNextItem(-1, LVNI_SELECTED);
    if (item < 0)
        return;
    CString question = L"Delete " + list->GetItemText(item, COLUMN_ADDRESS) + L" / " +
                       list->GetItemText(item, COLUMN_TYPE) + L" / " +
                       list->GetItemText(item, COLUMN_FINGERPRINT) + L" ?";
    if (MessageBox(question, kCaption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    // The copy has to be freed while the row still exists, because its pointer is kept nowhere
    // else.
    delete[] (char*)list->GetItemData(item);
    list->DeleteItem(item);
    m_bModified = TRUE;
}

void CDlgSSHKnownHosts::OnOK()
{
    // With no deletion the files are not touched. After a failed save the user may retry as often
    // as wanted; answering No closes the dialog with IDOK all the same.
    while (m_bModified && !SaveKnownHosts()) {
        if (MessageBox(L"Saving known host list failed! Please make sure you have enough free "
                       L"storage space and proper write-permission. Retry?",
                       kCaption, MB_YESNO | MB_ICONSTOP) != IDYES)
            break;
    }
    EndDialog(IDOK);
}

BOOL CDlgSSHKnownHosts::SaveKnownHosts()
{
    WCHAR folder[SSH_KEY_PATH_SIZE];
    GetSshKeyFolder(folder);
    if (!*folder)
        return FALSE;
    CString path1 = CString(folder) + L"known_hosts";
    CString path2 = CString(folder) + L"known_hosts2";
    // If the first file fails the second is not tried. A retry starts again with both, which does
    // no harm because the rows are unchanged and give the same content.
    return SaveProtocolEntries(List(), L"SSH1", path1) &&
           SaveProtocolEntries(List(), L"SSH2", path2);
}

// The file is rewritten whole through the saver: a failed write leaves the
// old one as it was, so no key is lost.
BOOL CDlgSSHKnownHosts::SaveProtocolEntries(CListCtrl* list, LPCWSTR tag, LPCWSTR path)
{
    CAnsiBuffer file = {};
    BOOL any = FALSE;
    for (int i = 0; i < list->GetItemCount(); i++) {
        // Rows of both protocols share the list, and the type text is their only mark: "RSA / 2048
        // bits / SSH2" belongs to known_hosts2.
        if (!EndsWith(list->GetItemText(i, COLUMN_TYPE), tag))
            continue;
        any = TRUE;
        // The content is gathered in memory first, so running out of memory here leaves the file
        // on disk untouched.
        if (!WriteTextLine(&file, (const char*)list->GetItemData(i)))
            return FALSE;
    }
    // When the last host of a protocol has been deleted, its file is removed instead of being
    // written empty.
    if (!any)
        return DeleteKnownHostsFile(path);
    return SaveFileReplacing(path, file.text, (DWORD)strlen(file.text));
}

void CDlgSSHKnownHosts::OnPaint()
{
    CPaintDC dc(this);
    DrawTitle(&dc);
}

// Returns the height at which the title ends; OnSize places the list from there down.
int CDlgSSHKnownHosts::DrawTitle(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    return DrawDialogTitle(dc->m_hDC, &client, kTitle);
}

void CDlgSSHKnownHosts::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    CClientDC dc(this);
    int top = DrawTitle(&dc);
    // A size message can arrive before the dialog's controls exist, so the list may not be there
    // yet. A window lower than the title gives the list height 0, not a negative one.
    HWND list = ::GetDlgItem(m_hWnd, IDC_KNOWN_HOSTS_LIST);
    if (list)
        ::MoveWindow(list, 0, top, cx, cy > top ? cy - top : 0, TRUE);
}

void CDlgSSHKnownHosts::OnDestroy()
{
    // The child list still exists while its parent handles WM_DESTROY, so this is the last chance
    // to free the line copies and read the column widths. It happens however the dialog was
    // closed.
    CListCtrl* list = List();
    for (int i = list->GetItemCount() - 1; i >= 0; i--)
        delete[] (char*)list->GetItemData(i);
    // Must pack the words the way InitHostList unpacks them: column 0 low, column 1 high. The WORD
    // casts keep one width from spilling into the other.
    DWORD widths = (DWORD)(WORD)list->GetColumnWidth(0) |
                   (DWORD)(WORD)list->GetColumnWidth(1) << 16;
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, NULL, 0, KEY_WRITE, NULL,
                        &key, NULL) == ERROR_SUCCESS) {
        RegSetValueExW(key, kWidthsValue, 0, REG_DWORD, (const BYTE*)&widths, sizeof widths);
        RegCloseKey(key);
    }
    CDialog::OnDestroy();
}

void CDlgSSHKnownHosts::EnableBarButton(UINT id, BOOL enable)
{
    CMenuBar(m_hWnd).EnableButton(id, enable);
}
