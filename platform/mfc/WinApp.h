// CWinApp: the one application object, and the program entry around it.
#pragma once
#include "platform/mfc/CmdTarget.h"
#include "platform/mfc/String.h"

class CWnd;

class CWinApp : public CCmdTarget {
public:
    // The first application object constructed becomes the application.
    explicit CWinApp(LPCWSTR lpszAppName = NULL);
    virtual ~CWinApp();

    // FALSE ends the program at once (ExitInstance gives the exit code);
    // TRUE runs the message loop until WM_QUIT, whose code ExitInstance
    // returns by default.
    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();

    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadIcon(LPCWSTR lpszResourceName) const;

    HINSTANCE m_hInstance;
    LPWSTR m_lpCmdLine;      // as Wine hands it over: not split, not unquoted
    int m_nCmdShow;
    CWnd* m_pMainWnd;
    LPCWSTR m_pszAppName;    // box captions; the module's name by default

    // The private window class of the main dialog, set by the program in
    // its constructor. With it the entry code brings a running instance to
    // the front instead of starting, and the main window is created with
    // this class so that the next start finds it.
    LPCWSTR m_pszMainWndClass;

protected:
    DECLARE_MESSAGE_MAP()

private:
    friend int AfxWinMain(HINSTANCE, HINSTANCE, LPWSTR, int);
    BOOL ActivateRunningInstance();

    CString m_strAppName;
    HANDLE m_hInstanceMutex;
    int m_nQuitCode;
};

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
LPCWSTR AfxGetAppName();

// Winsock 1.1 for the whole program, ended when the entry code returns.
BOOL AfxSocketInit(WSADATA* lpwsaData = NULL);

// A system message box with the application's name as caption, owned by
// the main window's last active pop-up.
int AfxMessageBox(LPCWSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);

// One message of the thread's queue: PreTranslateMessage walk up to
// hWndStop, else translate and dispatch; temporaries are deleted first
// when the queue is idle. FALSE on WM_QUIT (left in *pMsg).
BOOL AfxPumpMessage(HWND hWndStop, MSG* pMsg);
