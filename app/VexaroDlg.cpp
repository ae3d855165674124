/*
 * Runs the main window from its first layout to its destruction and keeps its bar, full-screen
 * state and option bits. OnInitDialog loads the options, puts up the idle menu bar, measures the
 * window and creates the terminal from both, and only then opens a session file. CreateMenuBar
 * swaps the idle menu bar for a command bar and back; m_pCommandBar is NULL under the idle bar,
 * and the full-screen methods rely on that. The option bits live in m_dwAppMiscOptions, with the
 * menu's check marks and the registry value kept in step. OnDestroy ends the connections before it
 * frees what they use.
 */
#include "platform/win32.h"
#include <algorithm>
#include <cstring>
#include "app/VexaroDlg.h"
#include "app/DialogRoutines.h"
#include "app/MenuBar.h"
#include "app/Settings.h"
#include "connections/ModemSession.h"
#include "platform/mfc/CommandBar.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"
#include "tools/DlgSSHKnownHosts.h"
#include "terminal/SessionEvent.h"
#include "terminal/Terminal.h"
#include "tools/DlgAbout.h"
#include "tools/DlgOptions.h"

// The two ranged entries pass the command ID on, so one handler serves a whole group of items. An
// ID that falls inside a range and has no entry before it goes to that range's handler, so new IDs
// must be numbered with this in mind.
BEGIN_MESSAGE_MAP(CVexaroDlg, CDialog)
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_COMMAND(ID_DISCONNECT, OnDisconnect)
    ON_COMMAND(ID_KEY_F1, OnKeyF1)
    ON_COMMAND(ID_KEY_F2, OnKeyF2)
    ON_COMMAND(ID_KEY_F3, OnKeyF3)
    ON_COMMAND(ID_KEY_F4, OnKeyF4)
    ON_COMMAND(ID_KEY_ENTER, OnKeyEnter)
    ON_COMMAND(ID_KEY_ESC, OnKeyEsc)
    ON_COMMAND(ID_EASYCOMMAND_PANEL, OnEasyCommandPanel)
    ON_COMMAND(ID_SESSION_MENU, OnSessionMenu)
    ON_COMMAND(ID_SCROLL_MODE, OnScrollMode)
    ON_WM_SETFOCUS()
    ON_WM_VSCROLL()
    ON_WM_HSCROLL()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_ACTIVATE()
    ON_COMMAND(ID_SESSION_TELNET, OnNewTelnet)
    ON_COMMAND(ID_SESSION_DIRECT_COM, OnNewDirectCom)
    ON_COMMAND(ID_SESSION_MODEM, OnNewModem)
    ON_COMMAND(ID_SESSION_ADDRESS_BOOK, OnAddressBook)
    ON_COMMAND(ID_OPTIONS_CONFIGURE, OnConfigure)
    ON_COMMAND(ID_OPTIONS_CLEAR_HISTORY, OnClearSessionHistory)
    ON_COMMAND_RANGE(ID_OPTIONS_FULL_SCREEN, ID_OPTIONS_MINIMIZE_ON_CLOSE, OnAppMiscOption)
    ON_COMMAND(ID_TOOLS_PING, OnPingTraceRoute)
    ON_COMMAND(ID_TOOLS_EXIT, OnExit)
    ON_COMMAND(ID_ABOUT, OnAbout)
    ON_COMMAND(ID_POPUP_VIRTUAL_SCREEN, ToggleVirtualScreen)
    ON_COMMAND(ID_FULL_SCREEN, OnFullScreen)
    ON_COMMAND(ID_NO_POWER_SAVE, OnNoPowerSave)
    ON_MESSAGE(WM_SESSION_EVENT, OnSessionEvent)
    ON_COMMAND_RANGE(ID_RECENT_SESSION_FIRST, ID_RECENT_SESSION_LAST, OnRecentSession)
    ON_COMMAND(ID_SESSION_SSH, OnNewSsh)
    ON_COMMAND(ID_TOOLS_SSH_KNOWN_HOSTS, OnSshKnownHosts)
    ON_MESSAGE(WM_SSH_EVENT, OnSshEvent)
END_MESSAGE_MAP()

namespace {

const WCHAR kCaption[] = L" Vexaro";

// The option items of the "Options" pop-up and their bits.
struct AppMiscItem
{
    UINT id;
    DWORD bit;
};

// CreateIdleMenuBar sets the check marks from this table and AppMiscBit looks up the bits in it.
// An option item without an entry would still flip its check mark but change no bit.
const AppMiscItem kAppMiscItems[] = {
    {ID_OPTIONS_CONFIRM_EXIT, AMO_CONFIRM_EXIT},
    {ID_OPTIONS_NO_POWER_SAVE, AMO_NO_POWER_SAVE},
    {ID_OPTIONS_CONN_MANAGER, AMO_USE_CONN_MANAGER},
    {ID_OPTIONS_EXIT_ON_DISCONNECT, AMO_EXIT_ON_DISCONNECT},
    {ID_OPTIONS_FULL_SCREEN, AMO_FULL_SCREEN},
    {ID_OPTIONS_MINIMIZE_ON_CLOSE, AMO_MINIMIZE_ON_CLOSE},
};

// Positions of the pop-ups in the idle menu bar, counted from 0; they must follow the order in the
// menu resource.
const int kSessionPopup = 0;
const int kOptionsPopup = 2;

// An unknown ID gives 0, which changes nothing whether the caller sets or clears the bit.
DWORD AppMiscBit(UINT id)
{
    for (const AppMiscItem& item : kAppMiscItems) {
        if (item.id == id)
            return item.bit;
    }
    return 0;
}

// When the key cannot be opened or created the write is skipped without a message, and the choice
// then holds for this run alone.
void WriteAppMiscOptions(DWORD bits)
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, NULL, 0, KEY_SET_VALUE, NULL,
                        &key, NULL) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, L"AppMiscOptions", 0, REG_DWORD, (const BYTE*)&bits, sizeof bits);
    RegCloseKey(key);
}

void InitShellDialog(HWND hwnd, DWORD flags)
{
    // The mask names the flags as the one member that SHInitDialog is to read.
    SHINITDLGINFO shidi = {SHIDIM_FLAGS, hwnd, flags};
    SHInitDialog(&shidi);
}

// The rectangle is in screen coordinates and must match exactly: on a 240 by 320 screen (0, 0,
// 240, 320) passes, while (0, 26, 240, 320), below a task bar, does not.
BOOL CoversScreen(const RECT& rc)
{
    return rc.left == 0 && rc.top == 0 && rc.right == GetSystemMetrics(SM_CXSCREEN) &&
           rc.bottom == GetSystemMetrics(SM_CYSCREEN);
}

} // namespace

// Both send pointers start at SendNothing, so code that sends before a session is connected calls
// a real function and needs no NULL test.
CVexaroDlg::CVexaroDlg()
    : CDialog(IDD_MAIN, NULL),
      m_hIcon(::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME))),
      m_pCommandBar(NULL), m_pTerminal(NULL), m_pTelnet(NULL), m_pSerial(NULL), m_pModem(NULL),
      m_pPing(NULL), m_pSsh(NULL), m_cxWindow(0), m_cyWindow(0), m_nBlinkTimer(0),
      m_nKeepAwakeTimer(0), m_pszHost(NULL), m_nPort(0), m_pEasyCommand(NULL), m_nKeyMapKind(0),
      m_nRecentIndex(0), m_bAddToRecent(TRUE), m_bScrollHintShown(FALSE), m_bFocusTap(FALSE),
      m_dwAppMiscOptions(0), m_bHighDpi(IsHighDpiScreen()), m_pTransferDlg(NULL),
      m_bConnected(FALSE), m_bAutoLoginPending(FALSE), m_pszLoginPrompt(NULL), m_pszUserId(NULL),
      m_pszPasswordPrompt(NULL), m_pszPassword(NULL), m_hPowerRequirement(NULL),
      m_dwSavedBatteryTimeout(0), m_dwSavedACTimeout(0), m_pfnSendRaw(SendNothing),
      m_pfnSend(SendNothing), m_bTearingDown(FALSE), m_bNoEcho(FALSE)
{
    InitializeCriticalSection(&m_csAutoLogin);
    memset(&m_options, 0, sizeof m_options);
    std::fill(m_keyMap, m_keyMap + KEY_MAP_SLOTS, (char*)NULL);
    memset(m_recentOrder, 0, sizeof m_recentOrder);
    memset(&m_comFilePort, 0, sizeof m_comFilePort);
    // The destructor frees these settings even if no modem session file was ever read, so they
    // must start out empty.
    memset(&m_modemFile, 0, sizeof m_modemFile);
    SetRectEmpty(&m_rcTap);
}

// The session readers enter the critical section, so it may go only after them; OnDestroy has
// deleted the connection objects by now.
CVexaroDlg::~CVexaroDlg()
{
    FreeSessionSettings(&m_modemFile);
    DeleteCriticalSection(&m_csAutoLogin);
}

// Closes the session, stops what runs for the window and frees what it
// owns; the terminal goes last of the objects that feed it.
void CVexaroDlg::OnDestroy()
{
    // A modem hangs up without posting: nothing would handle it now.
    if (m_pModem)
        m_pModem->HangUp(FALSE);
    OnDisconnect();
    CDialog::OnDestroy();
    SaveRecentOrder();
    if (m_nBlinkTimer) {
        KillTimer(m_nBlinkTimer);
        m_nBlinkTimer = 0;
    }
    if (m_options.hwButtonKey)
        SHSetAppKeyWndAssoc(m_options.hwButtonKey, NULL);
    // The argument means stop: TRUE ends the keep-awake state, FALSE starts it.
    KeepAwake(TRUE);
    // The modem goes first, already hung up above. DeleteConnections then finds its pointer NULL,
    // and deleting NULL does nothing.
    DeleteConnection(m_pModem);
    DeleteConnections();
    delete[] m_pszHost;
    m_pszHost = NULL;
    delete m_pTerminal;
    m_pTerminal = NULL;
    FreeAutoLoginStrings();
    FreeKeyMap(m_keyMap);
    delete m_pCommandBar;
    m_pCommandBar = NULL;
}

// Full screen was on and the window comes back: the shell may have given
// it its normal size meanwhile.
void CVexaroDlg::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    // A command bar that exists but is hidden marks full screen, because SetFullScreen(TRUE) hides
    // it. The size alone would not do, as the shell may have changed it.
    if (nState != WA_INACTIVE && m_pCommandBar && !m_pCommandBar->IsWindowVisible()) {
        // With the bar known to be hidden, IsFullScreen comes down to a test of the size. Coming
        // back from another known window with the size intact needs no new layout.
        if (!pWndOther || !IsFullScreen())
            SetFullScreen(TRUE);
        return;
    }
    CDialog::OnActivate(nState, pWndOther, bMinimized);
}

// The dialog edits a copy; only the font and colours go to the terminal
// now, the rest applies from the next session on. Its key-map editor may
// have rewritten "keymap.txt" even on Cancel, and a loaded custom map is
// not read again while its kind stays: it gives way to VT100.
void CVexaroDlg::OnConfigure()
{
    CDlgOptions dialog(&m_options, this);
    INT_PTR result = dialog.DoModal();
    if (result == IDOK) {
        dialog.GetOptions(&m_options);
        // Code page and double-byte flag are derived from the character set, so they are worked
        // out again before the options are saved.
        m_options.codePage = CodePageFromCharset(m_options.charset);
        m_options.doubleByte = IsDoubleByteCharset(m_options.charset);
        SaveOptions(&m_options);
    }
    if (m_nKeyMapKind == KEYMAP_CUSTOM)
        LoadKeyMap(KEYMAP_VT100);
    if (result == IDOK && m_pTerminal) {
        m_pTerminal->ApplyFontAndColors(&m_options);
        m_pTerminal->FlushInvalidRect(m_hWnd);
    }
}

void CVexaroDlg::OnAppMiscOption(UINT id)
{
    ToggleAppMiscOption(id);
}

void CVexaroDlg::OnExit()
{
    if (HasConnection() && (m_dwAppMiscOptions & AMO_CONFIRM_EXIT) &&
        MessageBox(L"Connection is still active!\nDo you want to disconnect and exit?", kCaption,
                   MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    // This ends DoModal in InitInstance and with it the program; an open session is closed by
    // OnDestroy as the window goes.
    EndDialog(IDOK);
}

void CVexaroDlg::OnAbout()
{
    CDlgAbout dlg(this);
    dlg.DoModal();
}

// Without the command bar there is no full screen: the idle menu bar stays.
void CVexaroDlg::OnFullScreen()
{
    if (m_pCommandBar)
        SetFullScreen(!IsFullScreen());
}

void CVexaroDlg::OnSshKnownHosts()
{
    CDlgSSHKnownHosts dlg(this);
    dlg.DoModal();
}

// The steps depend on each other: the menu bar shows the loaded option bits and recent sessions,
// and the terminal needs the window's size and the options. The failure paths call EndDialog and
// still return TRUE; the dialog then closes without running.
BOOL CVexaroDlg::OnInitDialog()
{
    // The title shows in the navigation bar; the window itself is all
    // terminal, its client area the size of the window.
    ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    CenterWindow(GetDesktopWindow());
    ::LoadOptions(&m_options, &m_bScrollHintShown, &m_dwAppMiscOptions);
    LoadRecentSessions();
    CreateMenuBar(IDR_MAIN_MENU, 0);
    // The title bar gets a cancel button, which sends IDCANCEL and so arrives in OnCancel.
    SHDoneButton(m_hWnd, SHDB_SHOWCANCEL);
    RECT rc;
    GetWindowRect(&rc);
    // Right and bottom lie just outside the window, so plain differences give the size: (0, 26,
    // 240, 294) is 240 by 268.
    m_cxWindow = rc.right - rc.left;
    m_cyWindow = rc.bottom - rc.top;
    m_pTerminal = new CTerminal(m_hWnd, m_cxWindow, m_cyWindow, &m_options);
    if (!m_pTerminal) {
        // Every later operation needs the terminal.
        SHShowOutOfMemory(m_hWnd, 0);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    if (!m_pTerminal->HasFont()) {
        // Neither the chosen font nor built-in font 0: no cell size to lay out with.
        delete m_pTerminal;
        m_pTerminal = NULL;
        MessageBox(L"No terminal font could be loaded.", kCaption, MB_OK | MB_ICONERROR);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    m_pTelnet = NULL;
    m_pSerial = NULL;
    m_pModem = NULL;
    m_pPing = NULL;
    m_nKeyMapKind = 0;
    m_strSessionFile.Empty();
    // The whole command line is passed on as one path. This comes last because a session needs the
    // terminal and the recent list in place.
    CWinApp* app = AfxGetApp();
    if (app && app->m_lpCmdLine && *app->m_lpCmdLine)
        OpenSessionFile(app->m_lpCmdLine);
    return TRUE;
}

// The title-bar button: minimise or exit, as the options say.
void CVexaroDlg::OnOK()
{
    // Without the minimise bit OnExit asks its own question, if that option is set. The question
    // below depends on the connection alone, not on AMO_CONFIRM_EXIT.
    if (!(m_dwAppMiscOptions & AMO_MINIMIZE_ON_CLOSE)) {
        OnExit();
        return;
    }
    if (HasConnection() &&
        MessageBox(L"Connection is still active!\nMinimizing the application will *not* "
                   L"automatically terminate the connection. Continue?",
                   L" Minimize App. -  Vexaro", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    ShowWindow(SW_MINIMIZE);
}

// The base class would end the dialog at once; this way the cancel button also respects the
// minimise option and the questions.
void CVexaroDlg::OnCancel()
{
    OnOK();
}

// Whatever bar is there goes first, of either kind. A menuId other than 0 wins over toolbarId;
// with both 0 the window is left without a bar, which counts as success.
void CVexaroDlg::CreateMenuBar(UINT menuId, UINT toolbarId)
{
    if (m_pCommandBar) {
        m_pCommandBar->DestroyWindow();
        delete m_pCommandBar;
        m_pCommandBar = NULL;
    }
    DestroyMenuBars(m_hWnd);
    BOOL created = TRUE;
    if (menuId)
        created = CreateIdleMenuBar(menuId);
    else if (toolbarId)
        created = CreateCommandBar(toolbarId);
    if (!created) {
        SHShowOutOfMemory(m_hWnd, 0);
        EndDialog(IDCANCEL);
    }
}

// The recent sessions stand above the "Session" pop-up's own items, most
// recent first; the option items show their bits.
BOOL CVexaroDlg::CreateIdleMenuBar(UINT menuId)
{
    SHMENUBARINFO mbi = {sizeof mbi};
    mbi.hwndParent = m_hWnd;
    // This flag makes the shell read nToolBarId as a menu resource and not as a toolbar.
    mbi.dwFlags = SHCMBF_HMENU;
    mbi.nToolBarId = menuId;
    mbi.hInstRes = AfxGetResourceHandle();
    if (!SHCreateMenuBar(&mbi))
        return FALSE;
    // The pop-ups filled in below are those of the main menu; another menu is finished here.
    if (menuId != IDR_MAIN_MENU)
        return TRUE;
    // Each text goes in at its own index: three sessions take positions 0 to 2 and the first item
    // of the resource moves to 3. The IDs run with the index, so the number of texts must fit the
    // recent-session range of the message map.
    HMENU sessions = GetMenuBarSubMenu(m_hWnd, kSessionPopup, 0);
    for (int i = 0; sessions && i < m_recentTexts.GetSize(); i++)
        InsertMenuW(sessions, i, MF_BYPOSITION | MF_STRING, ID_RECENT_SESSION_FIRST + i,
                    m_recentTexts[i]);
    HMENU options = GetMenuBarSubMenu(m_hWnd, kOptionsPopup, 0);
    // The menu comes fresh from the resource each time, so the check marks are set again from the
    // stored bits.
    for (const AppMiscItem& item : kAppMiscItems)
        CheckMenuItem(options, item.id,
                      MF_BYCOMMAND | ((m_dwAppMiscOptions & item.bit) ? MF_CHECKED : MF_UNCHECKED));
    return TRUE;
}

BOOL CVexaroDlg::CreateCommandBar(UINT toolbarId)
{
    // Width and height of one button picture in pixels; they must match the bitmap of the toolbar
    // that is loaded.
    CSize image(12, 15);
    if (m_bHighDpi && toolbarId == IDR_SESSION_TOOLBAR) {
        toolbarId = IDR_SESSION_TOOLBAR_HIRES;
        image = CSize(28, 30);
    }
    m_pCommandBar = new CCommandBar;
    if (!m_pCommandBar)
        return FALSE;
    // If Create fails, LoadToolBar is not tried. Resetting the pointer matters in both cases,
    // since a bar that is not NULL counts as a session's bar elsewhere.
    if (!m_pCommandBar->Create(this) || !m_pCommandBar->LoadToolBar(toolbarId)) {
        m_pCommandBar->DestroyWindow();
        delete m_pCommandBar;
        m_pCommandBar = NULL;
        return FALSE;
    }
    CRect first;
    m_pCommandBar->GetItemRect(0, &first);
    // A toolbar button must be at least 7 pixels wider and 6 higher than its picture. A 28 by 30
    // picture needs 35 by 36, so a first button of 23 by 22 grows; for 12 by 15 the minimum is 19
    // by 21 and it keeps its size.
    CSize button(std::max<int>(first.Width(), image.cx + 7),
                 std::max<int>(first.Height(), image.cy + 6));
    m_pCommandBar->SetSizes(button, image);
    return TRUE;
}

void CVexaroDlg::SetFullScreen(BOOL on)
{
    if (!on) {
        if (m_pCommandBar)
            m_pCommandBar->ShowWindow(SW_SHOWNA);
        // The task bar comes back before the shell sizes the window, so that the new size leaves
        // room for it.
        SHFullScreen(m_hWnd, SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON | SHFS_SHOWSTARTICON);
        InitShellDialog(m_hWnd, SHIDIF_SIZEDLG | SHIDIF_CANCELBUTTON);
        return;
    }
    SHSipPreference(m_hWnd, SIP_FORCEDOWN);
    InitShellDialog(m_hWnd, SHIDIF_FULLSCREENNOMENUBAR);
    // SHFullScreen expects the window that asks to be in the foreground.
    SetForegroundWindow();
    SHFullScreen(m_hWnd, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON);
    if (m_pCommandBar)
        m_pCommandBar->ShowWindow(SW_HIDE);
    // The window is stretched over the area that the task bar and the command bar have given up;
    // this size is what CoversScreen tests for.
    MoveWindow(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), TRUE);
    UpdateWindow();
}

// Both signs are needed, the size and the hidden command bar, so the answer under the idle menu
// bar is FALSE.
BOOL CVexaroDlg::IsFullScreen()
{
    RECT rc;
    GetWindowRect(&rc);
    return CoversScreen(rc) && m_pCommandBar && !m_pCommandBar->IsWindowVisible();
}

// A dialog shown over the full-screen window takes its normal size.
void CVexaroDlg::ShowTaskBarForDialog()
{
    // The command bar stays hidden on purpose: OnActivate takes that as the sign to restore full
    // screen when the dialog has closed.
    if (!m_pCommandBar || m_pCommandBar->IsWindowVisible())
        return;
    SHFullScreen(m_hWnd, SHFS_SHOWTASKBAR);
    InitShellDialog(m_hWnd, SHIDIF_SIZEDLG);
}

// Only the idle menu bar has the "Options" pop-up; a session's command
// bar leaves the options as they are.
void CVexaroDlg::ToggleAppMiscOption(UINT id)
{
    HMENU options = GetMenuBarSubMenu(m_hWnd, kOptionsPopup, 0);
    if (!options)
        return;
    // The present check mark decides the new state, so the menu must agree with the bits, as
    // CreateIdleMenuBar sees to.
    BOOL check = !(GetMenuState(options, id, MF_BYCOMMAND) & MF_CHECKED);
    CheckMenuItem(options, id, MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED));
    // With the bits at 9 (confirm exit 8, full screen 1), switching confirm exit off leaves 1, and
    // switching no power save on gives 25.
    DWORD bit = AppMiscBit(id);
    if (check)
        m_dwAppMiscOptions |= bit;
    else
        m_dwAppMiscOptions &= ~bit;
    WriteAppMiscOptions(m_dwAppMiscOptions);
}

// An object counts from its creation, so this is TRUE while a session is still connecting and for
// a running ping; m_bConnected tells whether the connection was made.
BOOL CVexaroDlg::HasConnection() const
{
    return m_pTelnet || m_pSsh || m_pSerial || m_pModem || m_pPing;
}
