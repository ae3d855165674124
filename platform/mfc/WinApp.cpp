/*
 * Runs the program around a single application object. Its constructor registers it in g_pApp, so
 * it must exist before AfxWinMain, which fills in the start parameters and then either brings a
 * running instance forward or calls InitInstance and Run. Run pumps messages until the loop ends
 * and returns through ExitInstance, after which AfxWinMain releases temporary objects, sockets and
 * the instance mutex. The Afx functions read g_pApp and have fallbacks for when it is NULL.
 */
#include "platform/win32.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/Handles.h"
#include "platform/mfc/Wnd.h"

namespace {

CWinApp* g_pApp = NULL;
// Successful WSAStartup calls still owed a WSACleanup; EndSockets pays them all back.
int g_nSocketStarts = 0;
WCHAR g_szNoCmdLine[1] = { 0 };

// The module's file name without folder and extension.
CString ModuleBaseName()
{
    WCHAR szPath[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(NULL, szPath, MAX_PATH);
    // A result of MAX_PATH means the path was cut off, so no name is taken from it.
    if (n == 0 || n >= MAX_PATH)
        return CString();
    CString name(szPath);
    // With no backslash ReverseFind gives -1 and Mid starts at 0. "C:\Tools\Editor.exe" becomes
    // "Editor.exe", then "Editor"; a name whose only dot comes first is kept whole.
    name = name.Mid(name.ReverseFind('\\') + 1);
    int nDot = name.ReverseFind('.');
    return nDot > 0 ? name.Left(nDot) : name;
}

void EndSockets()
{
    for (; g_nSocketStarts > 0; --g_nSocketStarts)
        ::WSACleanup();
}

HWND MessageBoxOwner()
{
    CWnd* pMain = AfxGetMainWnd();
    HWND hMain = pMain ? pMain->m_hWnd : NULL;
    // The last active popup puts the box over an open dialog rather than behind it. Before the
    // main window exists, or after it is destroyed, the thread's active window serves.
    return hMain && ::IsWindow(hMain) ? ::GetLastActivePopup(hMain) : ::GetActiveWindow();
}

} // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCWSTR lpszAppName)
    : m_hInstance(::GetModuleHandleW(NULL)), m_lpCmdLine(g_szNoCmdLine), m_nCmdShow(SW_SHOWNORMAL),
      m_pMainWnd(NULL), m_pszAppName(NULL), m_pszMainWndClass(NULL),
      m_strAppName(lpszAppName ? CString(lpszAppName) : ModuleBaseName()), m_hInstanceMutex(NULL),
      m_nQuitCode(0)
{
    // Points into m_strAppName, so changing that string later would leave this pointer stale.
    m_pszAppName = m_strAppName;
    if (!g_pApp)
        g_pApp = this;
}

CWinApp::~CWinApp()
{
    if (m_hInstanceMutex)
        ::CloseHandle(m_hInstanceMutex);
    // A second application object never registered, so its end must not unregister the first.
    if (g_pApp == this)
        g_pApp = NULL;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run()
{
    MSG msg;
    while (AfxPumpMessage(m_pMainWnd ? m_pMainWnd->m_hWnd : NULL, &msg))
        ;
    // WM_QUIT carries the exit code in wParam; a loop that ended on a GetMessage error gives -1.
    m_nQuitCode = msg.message == WM_QUIT ? (int)msg.wParam : -1;
    return ExitInstance();
}

int CWinApp::ExitInstance() { return m_nQuitCode; }

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    return LoadIcon(MAKEINTRESOURCEW(nIDResource));
}

HICON CWinApp::LoadIcon(LPCWSTR lpszResourceName) const
{
    return ::LoadIconW(AfxGetResourceHandle(), lpszResourceName);
}

// Returns TRUE when another instance was found and brought forward. It runs before InitInstance,
// so m_pszMainWndClass must be set by then, for example in a derived constructor; without it,
// instances are not checked.
BOOL CWinApp::ActivateRunningInstance()
{
    if (!m_pszMainWndClass || !*m_pszMainWndClass)
        return FALSE;
    m_hInstanceMutex = ::CreateMutexW(NULL, FALSE, m_pszMainWndClass);
    // CreateMutexW succeeds even when the name exists, and only the last error tells the cases
    // apart, so no other call may come between. The handle stays open so that later instances find
    // the name.
    if (!m_hInstanceMutex || ::GetLastError() != ERROR_ALREADY_EXISTS)
        return FALSE;
    // The other instance may still be creating its window: look a while.
    for (int i = 0; i < 20; ++i) {
        HWND hWnd = ::FindWindowW(m_pszMainWndClass, NULL);
        if (hWnd) {
            if (::IsIconic(hWnd))
                ::ShowWindow(hWnd, SW_RESTORE);
            ::SetForegroundWindow(::GetLastActivePopup(hWnd));
            return TRUE;
        }
        ::Sleep(50);
    }
    // After 20 tries 50 ms apart, about a second, this instance starts normally.
    return FALSE;
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR lpCmdLine, int nCmdShow)
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return -1;
    pApp->m_hInstance = hInstance ? hInstance : ::GetModuleHandleW(NULL);
    pApp->m_lpCmdLine = lpCmdLine ? lpCmdLine : g_szNoCmdLine;
    pApp->m_nCmdShow = nCmdShow;
    int nResult = 0;
    // When InitInstance fails, Run is skipped but ExitInstance still supplies the result, which is
    // 0 unless something set m_nQuitCode. After a hand-over neither is called.
    if (!pApp->ActivateRunningInstance())
        nResult = pApp->InitInstance() ? pApp->Run() : pApp->ExitInstance();
    AfxDeleteTempObjects();
    EndSockets();
    if (pApp->m_hInstanceMutex) {
        ::CloseHandle(pApp->m_hInstanceMutex);
        pApp->m_hInstanceMutex = NULL;
    }
    return nResult;
}

CWinApp* AfxGetApp() { return g_pApp; }

CWnd* AfxGetMainWnd() { return g_pApp ? g_pApp->m_pMainWnd : NULL; }

HINSTANCE AfxGetInstanceHandle()
{
    return g_pApp && g_pApp->m_hInstance ? g_pApp->m_hInstance : ::GetModuleHandleW(NULL);
}

HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }

LPCWSTR AfxGetAppName() { return g_pApp ? g_pApp->m_pszAppName : L""; }

BOOL AfxSocketInit(WSADATA* lpwsaData)
{
    WSADATA data;
    if (::WSAStartup(MAKEWORD(1, 1), &data) != 0)
        return FALSE;
    // WSAStartup has succeeded by this point, so refusing the version still needs its own
    // WSACleanup; the call is not counted.
    if (LOBYTE(data.wVersion) != 1 || HIBYTE(data.wVersion) != 1) {
        ::WSACleanup();
        return FALSE;
    }
    ++g_nSocketStarts;
    if (lpwsaData)
        *lpwsaData = data;
    return TRUE;
}

int AfxMessageBox(LPCWSTR lpszText, UINT nType, UINT)
{
    return ::MessageBoxW(MessageBoxOwner(), lpszText ? lpszText : L"", AfxGetAppName(), nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT)
{
    CString text;
    text.LoadString(nIDPrompt);
    return AfxMessageBox(text, nType);
}

// Handles one message, waiting if there is none. FALSE means WM_QUIT or a GetMessage error, since
// that call returns 0 or -1 for them. A message that WalkPreTranslateTree reports as handled is
// neither translated nor dispatched.
BOOL AfxPumpMessage(HWND hWndStop, MSG* pMsg)
{
    // Idle: no handler holds a temporary object any more.
    if (!::PeekMessageW(pMsg, NULL, 0, 0, PM_NOREMOVE))
        AfxDeleteTempObjects();
    if (::GetMessageW(pMsg, NULL, 0, 0) <= 0)
        return FALSE;
    if (!CWnd::WalkPreTranslateTree(hWndStop, pMsg)) {
        ::TranslateMessage(pMsg);
        ::DispatchMessageW(pMsg);
    }
    return TRUE;
}
