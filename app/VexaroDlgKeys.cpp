// The main window's keyboard: typed characters, special keys through the
// key map, input-method text, the hardware button and the command bar's
// key buttons. Handlers in the order of the message map.
#include "platform/win32.h"
#include <cstring>
#include <imm.h>
#include "app/KeyMap.h"
#include "app/VexaroDlg.h"
#include "connections/ModemSession.h"
#include "connections/SerialSession.h"
#include "platform/mfc/CommandBar.h"
#include "platform/mfc/WaitCursor.h"
#include "sessions/SessionSettings.h"
#include "terminal/AnsiBuffer.h"
#include "terminal/Terminal.h"

namespace {

// The shell's reset of the screen layout, sent when the screen turns.
const WPARAM kScreenLayoutReset = 0x3002;

} // namespace

// The key buttons take the same path as real keys, so scroll mode, the key map and the end of a
// pending automatic login apply to them too; SendKey's result matters only to the message loop.
void CVexaroDlg::OnKeyF1()
{
    SendKey(VK_F1, TRUE);
}

void CVexaroDlg::OnKeyF2()
{
    SendKey(VK_F2, TRUE);
}

void CVexaroDlg::OnKeyF3()
{
    SendKey(VK_F3, TRUE);
}

void CVexaroDlg::OnKeyF4()
{
    SendKey(VK_F4, TRUE);
}

void CVexaroDlg::OnKeyEnter()
{
    SendKey(VK_RETURN, TRUE);
}

void CVexaroDlg::OnKeyEsc()
{
    SendKey(VK_ESCAPE, TRUE);
}

BOOL CVexaroDlg::PreTranslateMessage(MSG* pMsg)
{
    // TRUE ends the message here: it is neither offered to the dialog's own key handling nor
    // dispatched.
    return TranslateInputMessage(pMsg) || CDialog::PreTranslateMessage(pMsg);
}

// The class library's walk reaches this window from the key panel too, its
// owner: what is typed there is the panel's, never a keystroke of the
// session.
BOOL CVexaroDlg::TranslateInputMessage(const MSG* msg)
{
    if (msg->hwnd != m_hWnd)
        return FALSE;
    switch (msg->message) {
    case WM_CHAR:
        SendCharacter((WCHAR)msg->wParam);
        return FALSE;
    case WM_KEYDOWN:
        return SendKey((UINT)msg->wParam, TRUE);
    case WM_KEYUP:
        if (!m_options.hwButtonKey || msg->wParam != m_options.hwButtonKey || !HasConnection())
            return FALSE;
        ShowMacroMenu();
        return TRUE;
    case WM_SYSKEYDOWN:
        if (msg->wParam != VK_F10 || !HasConnection())
            return FALSE;
        SendKey(VK_F10, TRUE);
        return TRUE;
    case WM_IME_COMPOSITION:
        if (!(msg->lParam & GCS_RESULTSTR))
            return FALSE;
        SendInputMethodResult(msg->hwnd);
        return TRUE;
    case WM_SETTINGCHANGE:
        if (msg->hwnd == m_hWnd && msg->wParam == kScreenLayoutReset)
            ReenterFullScreen();
        return FALSE;
    }
    return FALSE;
}

BOOL CVexaroDlg::SendKey(UINT vk, BOOL fromUser)
{
    int step = ScrollModeStep(vk);
    if (step && m_pTerminal && m_pTerminal->m_bScrollMode) {
        m_pTerminal->ScrollViewStep(m_hWnd, step);
        return FALSE;
    }
    if (vk == VK_CANCEL && SendLineBreak())
        return TRUE;
    BOOL appCursorKeys = m_pTerminal && m_pTerminal->m_bAppCursorKeys;
    const char* bytes = KeyBytes(m_keyMap, vk, appCursorKeys, m_options.sendCrLf);
    if (bytes)
        SendTyped(bytes, (int)strlen(bytes), fromUser);
    return IsConsumedKey(vk);
}

// A serial or modem line takes Break as a line break, not as a byte.
BOOL CVexaroDlg::SendLineBreak()
{
    if (m_pSerial)
        m_pSerial->SendBreak();
    else if (m_pModem)
        m_pModem->SendBreak();
    return m_pSerial || m_pModem;
}

void CVexaroDlg::LoadKeyMap(BYTE kind)
{
    // A custom map already in force is not read again; after a failed read the kind is VT100, so
    // the next request for the custom one tries the file again.
    if (kind == m_nKeyMapKind)
        return;
    m_nKeyMapKind = kind;
    if (kind == KEYMAP_CUSTOM) {
        BOOL read;
        {
            // The inner block ends the wait cursor before the message box can appear.
            CWaitCursor wait;
            read = ReadCustomKeyMapFile(m_keyMap);
        }
        if (read)
            return;
        MessageBox(L"Reading CUSTOM KeyMap data file failed! Default 'VT100 KeyMap' will be used.",
                   L" Vexaro", MB_OK | MB_ICONERROR);
        m_nKeyMapKind = KEYMAP_VT100;
    }
    FillBuiltInKeyMap(m_keyMap, m_nKeyMapKind);
}

void CVexaroDlg::SendTyped(const char* bytes, int length, BOOL fromUser)
{
    if (length < 1)
        return;
    // Without a connection this is SendNothing, yet the user's key still cancels a pending
    // automatic login.
    m_pfnSend(this, bytes, length);
    if (fromUser && m_bAutoLoginPending)
        CancelAutoLogin();
}

void CVexaroDlg::SendCharacter(WCHAR ch)
{
    char bytes[8];
    SendTyped(bytes, CharToCodePage(m_options.codePage, ch, bytes), TRUE);
}

void CVexaroDlg::SendInputMethodResult(HWND hwnd)
{
    HIMC imc = ImmGetContext(hwnd);
    if (!imc)
        return;
    // Sizes here are in bytes: two UTF-16 units give 4, so 4 / 2 + 1 = 3 elements are allocated,
    // the last for the terminator. Errors are negative.
    LONG size = ImmGetCompositionStringW(imc, GCS_RESULTSTR, NULL, 0);
    WCHAR* text = size > 0 ? new WCHAR[size / sizeof(WCHAR) + 1] : NULL;
    if (text) {
        LONG got = ImmGetCompositionStringW(imc, GCS_RESULTSTR, text, size);
        text[got > 0 ? got / sizeof(WCHAR) : 0] = 0;
        char* bytes = WideToMultiByteAlloc(m_options.codePage, text);
        if (bytes)
            SendTyped(bytes, (int)strlen(bytes), TRUE);
        delete[] bytes;
        delete[] text;
    }
    ImmReleaseContext(hwnd, imc);
}

// Full screen was on (the command bar is hidden) but the turned screen
// left the window smaller.
void CVexaroDlg::ReenterFullScreen()
{
    if (m_pCommandBar && !m_pCommandBar->IsWindowVisible() && !IsFullScreen())
        SetFullScreen(TRUE);
}
