// The connected window's pop-ups: the macro menu from "macro.txt" and the
// command history, and the session menu of the command bar's Menu button.
#include "platform/win32.h"
#include <cstring>
#include "app/FileRoutines.h"
#include "app/MacroMenu.h"
#include "app/MenuBar.h"
#include "app/VexaroDlg.h"
#include "connections/TelnetSession.h"
#include "connections/ssh/SshConnection.h"
#include "platform/mfc/WaitCursor.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"
#include "terminal/AnsiBuffer.h"
#include "terminal/Terminal.h"
#include "tools/DlgEasyCommand.h"
#include "tools/EasyCommandHistory.h"
#include "tools/MacroRows.h"

namespace {

// Where a menu opens without a button to open from.
POINT NearScreenCorner()
{
    POINT at = {GetSystemMetrics(SM_CXSCREEN) - 10, GetSystemMetrics(SM_CYSCREEN) - 10};
    return at;
}

void SendMacroPiece(void* dlg, const char* bytes, int length)
{
    CVexaroDlg* window = (CVexaroDlg*)dlg;
    window->m_pfnSend(window, bytes, length);
}

} // namespace

void CVexaroDlg::ShowMacroMenu()
{
    CMacroMenu menu;
    if (!menu.Create())
        return;
    WCHAR path[MAX_PATH];
    if (GetMacroFilePath(path)) {
        CWaitCursor wait;
        menu.AddMacroFile(path);
    }
    CString history;
    if (ReadEasyCommands(&history))
        menu.AddHistory(history, m_options.codePage, m_options.sendCrLf);
    menu.FinishEmpty();
    POINT at = NearScreenCorner();
    UINT id = (UINT)TrackPopupMenu(menu.Root(), TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_BOTTOMALIGN,
                                   at.x, at.y, 0, m_hWnd, NULL);
    if (id < 1)
        return;
    BOOL escaped;
    char* text = menu.TextToSend(id, m_options.codePage, &escaped);
    if (!text)
        return;
    // A macro does not count as the user's typing: a pending automatic
    // login stays.
    if (escaped)
        SendMacroText(text, SendMacroPiece, this);
    else if (*text)
        m_pfnSend(this, text, lstrlenA(text));
    delete[] text;
}

void CVexaroDlg::OnSessionMenu()
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    HMENU transfer = CreatePopupMenu();
    if (!transfer) {
        DestroyMenu(menu);
        SHShowOutOfMemory(m_hWnd, 0);
        return;
    }
    CString session;
    if (m_pTelnet)
        session = L"Telnet";
    else if (m_pSsh)
        session = SshProtocolLabel() + L" / More Info...";
    else if (m_pSerial)
        session = L"Direct COM Port";
    else if (m_pModem)
        session = L"Modem (TAPI)";
    if (!session.IsEmpty()) {
        AppendMenuW(menu, MF_STRING | (m_pSsh ? 0 : MF_GRAYED), ID_POPUP_SESSION_INFO, session);
        AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
    }
    AppendMenuW(menu, MF_STRING, ID_POPUP_MACRO, L"Macro");
    BOOL capturing = m_pTerminal->m_hCapture != INVALID_HANDLE_VALUE;
    AppendMenuW(menu, MF_STRING, ID_POPUP_CAPTURE,
                capturing ? L"Session Capture / Stop" : L"Session Capture / Start");
    AppendMenuW(transfer, MF_STRING, ID_POPUP_XMODEM_UPLOAD, L"XModem Upload");
    AppendMenuW(transfer, MF_STRING, ID_POPUP_XMODEM_1K_UPLOAD, L"XModem-1K Upload");
    AppendMenuW(transfer, MF_SEPARATOR, 0, NULL);
    AppendMenuW(transfer, MF_STRING, ID_POPUP_XMODEM_DOWNLOAD, L"XModem Download");
    AppendMenuW(menu, MF_POPUP, (UINT_PTR)transfer, L"File Transfer");
    AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
    if (m_options.virtualScreen) {
        AppendMenuW(menu, MF_STRING | MF_CHECKED, ID_POPUP_VIRTUAL_SCREEN,
                    L"Enable Virtual Screen");
    } else if (m_pTerminal->m_nColumns >= 80 && m_pTerminal->m_nRows >= 25) {
        AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, L"Enable Virtual Screen");
        CString size;
        size.Format(L"(Cur. %d x %d)", m_pTerminal->m_nColumns, m_pTerminal->m_nRows);
        AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, size);
    } else {
        AppendMenuW(menu, MF_STRING, ID_POPUP_VIRTUAL_SCREEN, L"Enable Virtual Screen");
    }
    AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
    AppendMenuW(menu, MF_STRING | (IsFullScreen() ? MF_CHECKED : 0), ID_FULL_SCREEN,
                L"Full Screen");
    AppendMenuW(menu, MF_STRING | (m_nKeepAwakeTimer ? MF_CHECKED : 0), ID_NO_POWER_SAVE,
                L"No Power Save");
    AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
    AppendMenuW(menu, MF_STRING, ID_POPUP_CLEAR_SCREEN, L"Clear Screen");
    AppendMenuW(menu, MF_STRING, ID_POPUP_RESET_TERMINAL, L"Reset Terminal");

    POINT at = NearScreenCorner();
    UINT flags = TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_BOTTOMALIGN;
    CMenuBar bar(m_hWnd);
    RECT button;
    if (bar.m_hMenuBar &&
        ::SendMessageW(bar.m_hMenuBar, TB_GETRECT, ID_SESSION_MENU, (LPARAM)&button)) {
        MapWindowPoints(bar.m_hMenuBar, NULL, (POINT*)&button, 2);
        at.x = button.left;
        at.y = button.top;
        flags = TPM_RETURNCMD | TPM_LEFTALIGN | TPM_BOTTOMALIGN;
    }
    UINT id = (UINT)TrackPopupMenu(menu, flags, at.x, at.y, 0, m_hWnd, NULL);
    DestroyMenu(menu);
    RunSessionMenuCommand(id);
}

void CVexaroDlg::RunSessionMenuCommand(UINT id)
{
    switch (id) {
    case ID_POPUP_SESSION_INFO:
        ShowSshInfo();
        break;
    case ID_POPUP_MACRO:
        ShowMacroMenu();
        break;
    case ID_POPUP_CAPTURE:
        ToggleCapture();
        break;
    case ID_POPUP_XMODEM_UPLOAD:
    case ID_POPUP_XMODEM_1K_UPLOAD:
        XModemUpload(id == ID_POPUP_XMODEM_1K_UPLOAD);
        break;
    case ID_POPUP_XMODEM_DOWNLOAD:
        XModemDownload();
        break;
    case ID_POPUP_VIRTUAL_SCREEN:
        ToggleVirtualScreen();
        break;
    case ID_FULL_SCREEN:
    case ID_NO_POWER_SAVE:
        PostMessage(WM_COMMAND, id, 0);
        break;
    case ID_POPUP_CLEAR_SCREEN:
    case ID_POPUP_RESET_TERMINAL:
        if (m_pTerminal->m_bScrollMode)
            OnScrollMode();
        m_pTerminal->DestroyCursorCaret(m_hWnd);
        if (id == ID_POPUP_CLEAR_SCREEN) {
            m_pTerminal->ClearScreen();
            break;
        }
        m_pTerminal->SoftReset();
        m_pTerminal->FeedString(m_hWnd, "\r\n\r\n>>> Terminal Initialized...\r\n");
        SendKey(VK_RETURN, TRUE);
        break;
    }
}

void CVexaroDlg::ShowSshInfo()
{
    if (!m_pSsh)
        return;
    CAnsiBuffer text = {NULL, 0};
    m_pSsh->GetInfoText(&text);
    if (!text.text || !text.text[0])
        return;
    wchar_t* wide = MultiByteToWideAlloc(CP_ACP, text.text);
    if (wide)
        MessageBox(wide, L" SSH Connection Info", MB_OK | MB_ICONINFORMATION);
    delete[] wide;
}

void CVexaroDlg::OnEasyCommandPanel()
{
    if (!m_pEasyCommand) {
        CDlgEasyCommand* panel = new CDlgEasyCommand(this, m_options.codePage,
                                                     m_options.largeKeyPanel);
        if (!panel || !panel->Create()) {
            // A window that was never made does not delete its object.
            delete panel;
            SHShowOutOfMemory(m_hWnd, 0);
            return;
        }
        m_pEasyCommand = panel;
        return;
    }
    RECT rc;
    m_pEasyCommand->GetWindowRect(&rc);
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    if (rc.left < 0 || rc.top < 0 || rc.right > cx || rc.bottom > cy) {
        int w = rc.right - rc.left, h = rc.bottom - rc.top;
        m_pEasyCommand->MoveWindow(0, cy - h, w, h);
    }
    m_pEasyCommand->SetActiveWindow();
}
