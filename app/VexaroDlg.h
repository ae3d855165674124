// The main window: one modal dialog whose client area is the terminal,
// with the idle menu bar or a session's command bar along the bottom.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"
#include "connections/AutoLogin.h"
#include "connections/ssh/SshEvents.h"
#include "connections/ssh/SshPrefs.h"
#include "sessions/SessionSettings.h"
#include "terminal/AnsiBuffer.h"
#include "terminal/TermLine.h"
#include "app/KeyMap.h"

class CTerminal;
class CCommandBar;
class CTelnetSession;
class CSerialSession;
class CModemSession;
class CPingTraceSession;
class CSshConnection;
class CDlgEasyCommand;
class CDlgNewHostSession;
class CDlgNewSession;
class CDlgFileTransferStatus;
class CVexaroDlg;

// The private window class of the main window; a second start finds the
// running instance by it.
#define VEXARO_MAIN_WINDOW_CLASS L"Vexaro"

// The SSH worker's private message to the main window.
#define WM_SSH_EVENT (WM_USER + 701)

typedef void (*SendFunction)(CVexaroDlg* dlg, const char* bytes, int length);

// Drops its bytes: the send functions while no session is connected.
void SendNothing(CVexaroDlg* dlg, const char* bytes, int length);

enum MainWindowTimer
{
    IDT_BLINK = 9,
    IDT_KEEP_AWAKE = 41,
};

// Bits of "AppMiscOptions".
enum
{
    AMO_FULL_SCREEN = 1,
    AMO_MINIMIZE_ON_CLOSE = 2,
    AMO_EXIT_ON_DISCONNECT = 4,
    AMO_CONFIRM_EXIT = 8,
    AMO_NO_POWER_SAVE = 16,
    AMO_USE_CONN_MANAGER = 32,
};

const int RECENT_SESSION_SLOTS = 15;

class CVexaroDlg : public CDialog {
public:
    CVexaroDlg();
    virtual ~CVexaroDlg();

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    // Replaces the window's bar: the menu bar of menuId, else the command
    // bar of toolbarId, else none.
    void CreateMenuBar(UINT menuId, UINT toolbarId);
    void SetFullScreen(BOOL on);
    BOOL IsFullScreen();
    void ShowTaskBarForDialog();
    void KeepAwake(BOOL stop);
    void ToggleAppMiscOption(UINT id);

    // The session menu's virtual-screen command.
    afx_msg void ToggleVirtualScreen();

    void OpenSessionFile(LPCWSTR path);
    // The SessionType on a session file's first line, -1 when unreadable.
    static int ReadSessionFileType(LPCWSTR path);
    // A dialog's or recent entry's "user@host": the host and, when given,
    // the user ID.
    void SetUserAndHost(LPCWSTR address);
    BOOL RunNewSessionDialog(CDlgNewSession* dlg);
    void BeginNewSession(CDlgNewSession* dlg);
    void BeginNewSession(BOOL capture, BYTE keyMap);
    BOOL RunNewHostSessionDialog(CDlgNewHostSession* dlg);
    void SetTerminalType(LPCWSTR type);
    void StartTelnetSession();
    void StartSerialSession(const COM_PORT_SETTINGS* settings);
    // Dials the modem session that m_pModem holds, started.
    void StartModemSession();
    // A modem session on that device and number (8-bit, ANSI code page),
    // ready to dial; FALSE when it could not start (the user was told).
    BOOL CreateModemSession(DWORD deviceId, const char* number);
    void FreeAutoLoginStrings();
    void CancelAutoLogin();
    void SelectSendFunctions(BOOL connected);
    static void SendTelnetRaw(CVexaroDlg* dlg, const char* bytes, int length);
    static void SendTelnet(CVexaroDlg* dlg, const char* bytes, int length);
    static void SendSsh(CVexaroDlg* dlg, const char* bytes, int length);
    static void SendSerial(CVexaroDlg* dlg, const char* bytes, int length);
    static void SendModem(CVexaroDlg* dlg, const char* bytes, int length);
    static void SendWithEcho(CVexaroDlg* dlg, const char* bytes, int length);
    // Columns and rows from the owner's client area while no session runs.
    static void RecalcTerminalSize(CTerminal* terminal);
    // The host part of an 8-bit "user@host" address as a new text; a user
    // part goes to an empty slot. Takes ownership of address.
    static char* SplitUserHost(char* address, char** userSlot);
    // The keep-awake timer's period in milliseconds from the power-off
    // time-outs; 0 when no timer is needed.
    static UINT GetKeepAwakePeriod();
    // The recent sessions: loaded at start, one entry added or moved at
    // each connect, the order written when the window goes.
    void LoadRecentSessions();
    void AddRecentSession();
    void SaveRecentOrder();

    HICON m_hIcon;
    CCommandBar* m_pCommandBar;
    CTerminal* m_pTerminal;
    CTelnetSession* m_pTelnet;
    CSerialSession* m_pSerial;
    CModemSession* m_pModem;
    CPingTraceSession* m_pPing;
    CSshConnection* m_pSsh;
    TERMINAL_OPTIONS m_options;
    int m_cxWindow, m_cyWindow;
    UINT m_nBlinkTimer;
    UINT m_nKeepAwakeTimer;
    char* m_pszHost;
    WORD m_nPort;
    CDlgEasyCommand* m_pEasyCommand;
    char* m_keyMap[KEY_MAP_SLOTS];
    BYTE m_nKeyMapKind;
    BYTE m_nRecentIndex;
    BYTE m_recentOrder[RECENT_SESSION_SLOTS];
    CStringArray m_recentTexts;
    BOOL m_bAddToRecent;
    RECT m_rcTap;
    BOOL m_bScrollHintShown;
    BOOL m_bFocusTap;
    DWORD m_dwAppMiscOptions;
    BOOL m_bHighDpi;
    CDlgFileTransferStatus* m_pTransferDlg;
    CString m_strSessionFile;
    BOOL m_bConnected;
    BOOL m_bAutoLoginPending;
    char* m_pszLoginPrompt;
    char* m_pszUserId;
    char* m_pszPasswordPrompt;
    char* m_pszPassword;
    HANDLE m_hPowerRequirement;
    DWORD m_dwSavedBatteryTimeout, m_dwSavedACTimeout;
    CString m_strSsh1KeyPattern, m_strPubkeyPattern, m_strHostbasedPattern;
    SendFunction m_pfnSendRaw, m_pfnSend;
    // Guards the four automatic-login texts, which the session readers
    // answer and free.
    CRITICAL_SECTION m_csAutoLogin;

protected:
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg void OnDisconnect();
    afx_msg void OnKeyF1();
    afx_msg void OnKeyF2();
    afx_msg void OnKeyF3();
    afx_msg void OnKeyF4();
    afx_msg void OnKeyEnter();
    afx_msg void OnKeyEsc();
    afx_msg void OnEasyCommandPanel();
    afx_msg void OnSessionMenu();
    afx_msg void OnScrollMode();
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg void OnNewTelnet();
    afx_msg void OnNewDirectCom();
    afx_msg void OnNewModem();
    afx_msg void OnAddressBook();
    afx_msg void OnConfigure();
    afx_msg void OnClearSessionHistory();
    afx_msg void OnAppMiscOption(UINT id);
    afx_msg void OnPingTraceRoute();
    afx_msg void OnExit();
    afx_msg void OnAbout();
    afx_msg void OnFullScreen();
    afx_msg void OnNoPowerSave();
    afx_msg LRESULT OnSessionEvent(WPARAM wParam, LPARAM lParam);
    afx_msg void OnRecentSession(UINT id);
    afx_msg void OnNewSsh();
    afx_msg void OnSshKnownHosts();
    afx_msg LRESULT OnSshEvent(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    BOOL HasConnection() const;
    BOOL CreateIdleMenuBar(UINT menuId);
    BOOL CreateCommandBar(UINT toolbarId);
    void PaintIdleLogo(CDC* pDC);
    // The terminal view: scroll bars, highlight, pen texts, menu.
    void SetupScrollBars(int mode);
    void ShowViewOnScrollBars();
    int ScrollTarget(int bar, UINT code);
    void InvertStream(HDC dc, const RECT* range);
    void InvertSelection();
    void ShowContextMenu(int x, int y);
    void RepaintAfterPan();
    BOOL SendControlPair(const char* text, int length);
    void SendPenText(int length);
    void CopyToClipboard(const char* text, int length);
    void ForceBacklightOn();
    void RestoreBacklight();
    BOOL TakeSessionFile(LPCWSTR path, int* type, BOOL* capture);
    BOOL SendLineBreak();
    void TakeSessionSettings(SESSION_COMMON_SETTINGS* common);
    void StartModemSessionFile();
    // A new modem session in m_pModem, the one held before deleted.
    void CreateModemSession();
    void TakeHost(char** host, WORD port, const char* terminalType, char** userSlot);
    BOOL PrepareSession();
    void KeepOnlyDisconnectButton();
    AUTOLOGIN_PLACES AutoLoginPlaces();
    void SendString(const char* text);
    void FeedTerminal(const char* bytes, int length);
    void EchoToTerminal(const char* bytes, int length);
    // Session events.
    void OnStatus(LPARAM status);
    void PrintFormatted(const char* format, ...);
    void OnConnected();
    BOOL ConnectedTitle(CString* title, char text[]);
    void OnClosed();
    BOOL DeleteConnections();
    void DropPostedStatuses();
    void OnColumnMode(LPARAM mode);
    void TellPeerTheSize();
    // Pop-up menus.
    void RunSessionMenuCommand(UINT id);
    void ShowSshInfo();
    void OnNetworkPath(LPARAM progress);

    // The pointer goes first, so that what the dying object still sends
    // while its worker ends finds no session.
    template <class T> void DeleteConnection(T*& object)
    {
        T* dying = object;
        object = NULL;
        BOOL tearingDown = m_bTearingDown;
        m_bTearingDown = TRUE;
        delete dying;
        m_bTearingDown = tearingDown;
    }

    // Set while connection objects are deleted: the events that they still
    // send then change nothing.
    BOOL m_bTearingDown;
    // Set while what goes to the host must not be shown in the terminal:
    // the terminal's replies, and whatever the window feeds it itself.
    BOOL m_bNoEcho;

    // keyboard input
public:
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // A key typed, from a key button or the key panel; TRUE when its
    // key-down message must not go on to the default processing.
    BOOL SendKey(UINT vk, BOOL fromUser);
    void LoadKeyMap(BYTE kind);
    void ShowMacroMenu();

private:
    BOOL TranslateInputMessage(const MSG* msg);
    void SendTyped(const char* bytes, int length, BOOL fromUser);
    void SendCharacter(WCHAR ch);
    void SendInputMethodResult(HWND hwnd);
    void ReenterFullScreen();
    // end of keyboard input

    // ssh requests
public:
    // Asks for the login name while none is known; patterns may be NULL.
    void StartSshSession(BYTE protocolMode, const Ssh1Prefs* ssh1Prefs,
                         const Ssh2Prefs* ssh2Prefs, LPCWSTR ssh1KeyPattern,
                         LPCWSTR pubkeyPattern, LPCWSTR hostbasedPattern);
    // The SSH sessions' data callback; argument is the terminal.
    static void SshReceiveCallback(const BYTE* data, int length, void* argument);

private:
    BOOL AskSshLoginName();
    void StartSshConnection(BYTE protocolMode, const Ssh1Prefs* ssh1Prefs,
                            const Ssh2Prefs* ssh2Prefs);
    void WipeStoredPassword();
    // What an SSH session file starts with, kept between reading it and
    // starting.
    void KeepSshSessionFile(const SSH_SESSION_SETTINGS* record);
    void StartSshSessionFile();
    BOOL OnSshProgress(WPARAM code, LPARAM argument);
    LRESULT OnSshRequest(WPARAM code, LPARAM argument);
    void FillTerminalRequest(CTerminalRequest* request);
    CString SshProtocolLabel() const;
    LRESULT OnSshPrompt(CPromptRequest* request);
    void OnSshMessageBox(CMessageBoxRequest* request);
    void OnSshWarningBox(const char* text);
    int ShowLongSshText(CString text, LPCWSTR caption, UINT flags);
    void PrintSshLine(const char* prefix, const char* text);
    void CopySshKeyPattern(const CString& pattern, LPWSTR target);
    void SendSessionStatus(WPARAM code, LPARAM argument);
    BYTE m_nSshFileProtocolMode;
    // The port of a serial session file, kept between reading and starting.
    COM_PORT_SETTINGS m_comFilePort;
    // What a modem session file dials, and its session settings, which
    // apply only once the modem has started.
    MODEM_SESSION_SETTINGS m_modemFile;
    Ssh1Prefs m_sshFile1Prefs;
    Ssh2Prefs m_sshFile2Prefs;
    // end of ssh requests

    // capture and file transfer
public:
    void StartCapture();
    void ToggleCapture();
    void XModemUpload(BOOL use1K);
    void XModemDownload();
    // The terminal's byte handler while a transfer runs: every byte to the
    // engine, nothing drawn.
    static void TransferByteHandler(CTerminal* term, BYTE b);

private:
    BOOL ChooseFile(BOOL save, LPCWSTR title, LPCWSTR folderValue, LPCWSTR filter,
                    LPCWSTR defaultName, CString* path);
    void SetCaptureMark(BOOL on);
    BOOL IsCapturing();
    void OnCaptureFailed();
    void RunTransfer(BOOL send, BOOL use1K, HANDLE file, const CString& banner, LPCWSTR success);
    // end of capture and file transfer
};
