// Capture files and XModem transfers: the file dialogs, the remembered
// folders, the title's mark and the swap of the terminal's byte handler
// around the transfer dialog.
#include "platform/win32.h"
#include <commdlg.h>
#include <shlobj.h>
#include "app/VexaroDlg.h"
#include "app/FileRoutines.h"
#include "app/Settings.h"
#include "connections/TelnetSession.h"
#include "platform/shell/Shell.h"
#include "terminal/RegistryValue.h"
#include "terminal/Terminal.h"
#include "tools/DlgFileTransferStatus.h"

namespace {

const WCHAR kCaption[] = L" Vexaro";
const WCHAR kCaptureFolderValue[] = L"LastCapFileDir";
const WCHAR kTransferFolderValue[] = L"LastFileTransferDir";
const WCHAR kTextFilter[] = L"Text Files (*.txt)\0*.txt\0All Files (*.*)\0*.*\0";
const WCHAR kAllFilter[] = L"All Files (*.*)\0*.*\0";

// Only a terminated text that fits the buffer counts; anything else, like
// a missing value, means the documents folder.
CString StoredFolder(LPCWSTR value)
{
    WCHAR folder[MAX_PATH] = L"";
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        DWORD got = 0;
        if (!ReadRegistryBytes(key, value, REG_SZ, folder, sizeof folder, &got) ||
            got < sizeof(WCHAR) || got % sizeof(WCHAR) || folder[got / sizeof(WCHAR) - 1])
            folder[0] = 0;
        RegCloseKey(key);
    }
    if (!folder[0] && !SHGetSpecialFolderPathW(NULL, folder, CSIDL_PERSONAL, TRUE))
        folder[0] = 0;
    CString result = folder;
    if (result.GetLength() == 2 && result[1] == L':')
        result += L"\\";
    return result;
}

// Into the existing key only: the setup makes it.
void StoreFolder(LPCWSTR value, const CString& folder)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, KEY_SET_VALUE, &key) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(key, value, 0, REG_SZ, (const BYTE*)(LPCWSTR)folder,
                   (folder.GetLength() + 1) * sizeof(WCHAR));
    RegCloseKey(key);
}

// The folder before the last backslash and the name after it; a path
// without one is the name in "\".
void SplitChosenPath(const CString& path, CString* folder, CString* name)
{
    int slash = path.ReverseFind(L'\\');
    if (slash < 0) {
        *folder = L"\\";
        *name = path;
    } else {
        *folder = path.Left(slash);
        *name = path.Mid(slash + 1);
    }
}

// A new file of the user's: the name itself must be a plain one.
HANDLE CreateUserFile(const CString& path)
{
    CString folder, name;
    SplitChosenPath(path, &folder, &name);
    if (!IsSafeFileName(name, FILE_NAME_PLAIN))
        return INVALID_HANDLE_VALUE;
    return CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
}

CString LocalTimeName(LPCWSTR format)
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    CString name;
    name.Format(format, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return name;
}

} // namespace

BOOL CVexaroDlg::ChooseFile(BOOL save, LPCWSTR title, LPCWSTR folderValue, LPCWSTR filter,
                            LPCWSTR defaultName, CString* path)
{
    CString folder = StoredFolder(folderValue);
    WCHAR file[MAX_PATH];
    lstrcpynW(file, defaultName, MAX_PATH);
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = folder;
    ofn.lpstrTitle = title;
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
                (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    SHSetNavBarText(m_hWnd, title);
    ShowTaskBarForDialog();
    BOOL chosen = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    CString windowTitle;
    GetWindowText(windowTitle);
    SHSetNavBarText(m_hWnd, windowTitle);
    if (chosen)
        *path = file;
    return chosen;
}

void CVexaroDlg::SetCaptureMark(BOOL on)
{
    CString title;
    GetWindowText(title);
    BOOL marked = !title.IsEmpty() && title[0] == L'*';
    if (on && !marked)
        title = L"*" + title;
    else if (!on && marked)
        title.Delete(0, 1);
    SetWindowText(title);
    SHSetNavBarText(m_hWnd, title);
}

BOOL CVexaroDlg::IsCapturing()
{
    m_pTerminal->Lock();
    BOOL capturing = m_pTerminal->m_hCapture != INVALID_HANDLE_VALUE;
    m_pTerminal->Unlock();
    return capturing;
}

void CVexaroDlg::StartCapture()
{
    if (IsCapturing())
        return;
    CString path;
    BOOL started = FALSE;
    if (ChooseFile(TRUE, L"Save Session Data To...", kCaptureFolderValue, kTextFilter,
                   LocalTimeName(L"%d-%02d-%02d (%02d%02d%02d).txt"), &path)) {
        HANDLE file = CreateUserFile(path);
        if (file != INVALID_HANDLE_VALUE) {
            m_pTerminal->Lock();
            m_pTerminal->m_hCapture = file;
            m_pTerminal->Unlock();
            CString folder, name;
            SplitChosenPath(path, &folder, &name);
            StoreFolder(kCaptureFolderValue, folder);
            started = TRUE;
        }
    }
    SetCaptureMark(started);
}

void CVexaroDlg::ToggleCapture()
{
    if (!IsCapturing()) {
        StartCapture();
        return;
    }
    m_pTerminal->CloseCapture();
    SetCaptureMark(FALSE);
    MessageBox(L"Capture file closed!", kCaption, MB_OK | MB_ICONINFORMATION);
}

// The terminal has closed the file already.
void CVexaroDlg::OnCaptureFailed()
{
    SetCaptureMark(FALSE);
    MessageBox(L"Writing the capture file failed!\nPlease check free disk space.", kCaption,
               MB_OK | MB_ICONHAND);
}

void CVexaroDlg::XModemUpload(BOOL use1K)
{
    if (m_pTransferDlg)
        return;
    LPCWSTR title = use1K ? L"XModem-1K Upload" : L"XModem Upload";
    CString path;
    if (!ChooseFile(FALSE, title, kTransferFolderValue, kAllFilter, L"", &path) ||
        !HasConnection())
        return;
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              NULL);
    if (file == INVALID_HANDLE_VALUE)
        return;
    // The count of sent bytes has 32 bits: a larger file would be cut
    // and still reported as sent.
    LARGE_INTEGER size;
    BOOL known = GetFileSizeEx(file, &size);
    if (known && size.QuadPart > 0xFFFFFFFFLL) {
        CloseHandle(file);
        MessageBox(L"The file is too large for XModem!\nFiles of 4 GB or more cannot be sent.",
                   kCaption, MB_OK | MB_ICONHAND);
        return;
    }
    CString folder, name;
    SplitChosenPath(path, &folder, &name);
    CString banner = use1K ? L"[ XModem-1K Upload ]\r\n\r\n" : L"[ XModem Upload ]\r\n\r\n";
    banner += L"> Directory\r\n " + folder + L"\r\n> Name\r\n " + name + L"\r\n> Size\r\n ";
    banner += known ? GroupThousands(size.LowPart) + L" Bytes" : CString(L"Unknown");
    StoreFolder(kTransferFolderValue, folder);
    RunTransfer(TRUE, use1K, file, banner, L"File uploading was\nsuccessfully done!");
}

void CVexaroDlg::XModemDownload()
{
    if (m_pTransferDlg)
        return;
    CString path;
    if (!ChooseFile(TRUE, L"XModem Download", kTransferFolderValue, kAllFilter,
                    LocalTimeName(L"XDN %d-%02d-%02d (%02d%02d%02d)"), &path) ||
        !HasConnection())
        return;
    HANDLE file = CreateUserFile(path);
    if (file == INVALID_HANDLE_VALUE)
        return;
    CString folder, name;
    SplitChosenPath(path, &folder, &name);
    CString banner = L"[ XModem Download ]\r\n\r\n> Directory\r\n " + folder + L"\r\n> Name\r\n " +
                     name + L"\r\n> Size\r\n Unknown\r\n";
    StoreFolder(kTransferFolderValue, folder);
    RunTransfer(FALSE, FALSE, file, banner, L"File downloading was\nsuccessfully done!");
}

void CVexaroDlg::TransferByteHandler(CTerminal* term, BYTE b)
{
    CDlgFileTransferStatus* dlg = (CDlgFileTransferStatus*)term->m_pTransfer;
    if (dlg)
        dlg->InputByte(b);
}

// The session may end inside the dialog's loop: its objects are gone then,
// and m_pTransferDlg with them, so everything after the loop looks again.
void CVexaroDlg::RunTransfer(BOOL send, BOOL use1K, HANDLE file, const CString& banner,
                             LPCWSTR success)
{
    CDlgFileTransferStatus* dlg = new CDlgFileTransferStatus(this);
    if (!dlg) {
        SHShowOutOfMemory(m_hWnd, 0);
        CloseHandle(file);
        return;
    }
    m_pTransferDlg = dlg;
    dlg->InitTransfer(send, use1K, file, banner);
    if (m_pTelnet)
        m_pTelnet->EnterBinaryMode();
    m_pTerminal->Lock();
    m_pTerminal->m_pTransfer = dlg;
    m_pTerminal->m_pfnByteHandler = TransferByteHandler;
    m_pTerminal->Unlock();
    ShowTaskBarForDialog();
    INT_PTR result = dlg->DoModal();
    m_pTerminal->DestroyCursorCaret(m_hWnd);
    // Taking the lock waits for a worker that is still inside the engine.
    m_pTerminal->Lock();
    m_pTerminal->m_pfnByteHandler = CTerminal::HandleGroundByte;
    m_pTerminal->Unlock();
    if (m_pTelnet)
        m_pTelnet->RestoreBinaryMode(TRUE);
    m_pfnSend(this, "\r", 1);
    // Local echo comes back with the terminal's own bytes.
    m_pTerminal->Lock();
    m_pTerminal->m_pTransfer = NULL;
    m_pTerminal->Unlock();
    CString failure = dlg->m_strFailure;
    delete dlg;
    m_pTransferDlg = NULL;
    if (!HasConnection())
        return;
    if (result == IDOK)
        MessageBox(success, kCaption, MB_OK | MB_ICONINFORMATION);
    else if (result == IDCANCEL && !failure.IsEmpty())
        MessageBox(failure, kCaption, MB_OK | MB_ICONHAND);
}
