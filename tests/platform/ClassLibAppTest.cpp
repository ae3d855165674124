// The application object and the entry code: the raw command line, one
// instance only (the main dialog's own window class), Winsock for the
// program's lifetime, the message box, and the message loop's exit code.
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"
#include "gtest_wrap.h"
#include "class_lib_test.h"
#include "mfc_test_res.h"

namespace {

// Serves both as the window class and as the mutex name, so a test that creates both looks like a
// running instance to AfxWinMain.
const WCHAR kMainClass[] = L"VexaroTestMainWnd";

class CTestApp : public CWinApp {
public:
    explicit CTestApp(LPCWSTR lpszAppName = L"Vexaro Test") : CWinApp(lpszAppName)
    {
        m_pszMainWndClass = kMainClass;
    }
    virtual BOOL InitInstance()
    {
        ++m_nInits;
        m_strCmdLine = m_lpCmdLine;
        m_bSockets = AfxSocketInit();
        // Creating a socket needs a started Winsock, so this shows that AfxSocketInit has taken
        // effect by the time it returns.
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        m_bSocketWorked = s != INVALID_SOCKET;
        if (s != INVALID_SOCKET)
            closesocket(s);
        // With the default of -1 the start ends here, and AfxWinMain is expected to return 0.
        // Otherwise WM_QUIT is already pending when the message loop begins, so the loop ends with
        // that code and cannot hang the test.
        if (m_nPostQuit < 0)
            return FALSE;
        ::PostQuitMessage(m_nPostQuit);
        return TRUE;
    }

    int m_nInits = 0;
    int m_nPostQuit = -1;   // >= 0: run the message loop until this quit code
    CString m_strCmdLine;
    BOOL m_bSockets = FALSE;
    BOOL m_bSocketWorked = FALSE;
};

BOOL SocketsStarted()
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s != INVALID_SOCKET) {
        closesocket(s);
        return TRUE;
    }
    // A socket can fail for other reasons while Winsock is running, so only WSANOTINITIALISED
    // counts as not started.
    return WSAGetLastError() != WSANOTINITIALISED;
}

TEST(ClassLibApp, StartsWithTheRawCommandLineAndEndsSockets)
{
    CTestApp app;
    WCHAR szCmdLine[] = L"\"C:\\My Sessions\\a b.Vexaro\"";
    EXPECT_EQ(&app, AfxGetApp());
    EXPECT_EQ(0, AfxWinMain(GetModuleHandleW(NULL), NULL, szCmdLine, SW_SHOWNORMAL));
    EXPECT_EQ(1, app.m_nInits);
    // Compares pointers, not text: the application must hold the caller's own buffer. The quotes
    // and the space in it show that nothing was parsed or stripped.
    EXPECT_EQ(szCmdLine, app.m_lpCmdLine);
    EXPECT_EQ("\"C:\\My Sessions\\a b.Vexaro\"", Utf8(app.m_strCmdLine));
    EXPECT_TRUE(app.m_bSockets);
    EXPECT_TRUE(app.m_bSocketWorked);
    EXPECT_FALSE(SocketsStarted());   // WSACleanup ran when the entry code returned
}

TEST(ClassLibApp, RunsTheMessageLoopUntilQuit)
{
    CTestApp app;
    app.m_nPostQuit = 7;
    // A null command line has to reach the program as an empty string, which the last check reads
    // back.
    EXPECT_EQ(7, AfxWinMain(GetModuleHandleW(NULL), NULL, NULL, SW_SHOWNORMAL));
    EXPECT_EQ(1, app.m_nInits);
    EXPECT_EQ("", Utf8(app.m_lpCmdLine));
}

TEST(ClassLibApp, HandlesAndNames)
{
    EXPECT_EQ(nullptr, AfxGetApp());
    EXPECT_EQ(GetModuleHandleW(NULL), AfxGetInstanceHandle());
    {
        // Without a name given, the application name is expected to be that of the test program.
        CTestApp app(NULL);
        CTestApp second;   // only the first becomes the application
        EXPECT_EQ(&app, AfxGetApp());
        EXPECT_EQ(GetModuleHandleW(NULL), AfxGetResourceHandle());
        EXPECT_EQ("test_classlib_windows", Utf8(AfxGetAppName()));
    }
    // Destroying the application object at the end of the scope must clear the global pointer, or
    // later tests would see a dead object.
    EXPECT_EQ(nullptr, AfxGetApp());
    EXPECT_EQ("", Utf8(AfxGetAppName()));
}

TEST(ClassLibApp, MessageBoxCarriesTheAppNameAndMainWindowOwner)
{
    CTestApp app;
    CDialog mainDlg(IDD_MFC_SMALL);
    mainDlg.m_bFullScreen = FALSE;
    ASSERT_TRUE(mainDlg.Create(IDD_MFC_SMALL));
    mainDlg.ShowWindow(SW_SHOW);
    app.m_pMainWnd = &mainDlg;
    // Has to exist before the call, since a message box blocks until it is answered.
    BoxAnswerer boxes;
    EXPECT_EQ(IDOK, AfxMessageBox(IDS_MFC_HELLO, MB_ICONERROR));
    EXPECT_EQ(1, boxes.m_count);
    EXPECT_EQ("Hello from the string table", Utf8(boxes.m_text));
    EXPECT_EQ("Vexaro Test", Utf8(boxes.m_caption));
    EXPECT_EQ(mainDlg.m_hWnd, boxes.m_hOwner);
    // No caption is passed here, so the dialog's own MessageBox must fall back to the application
    // name too.
    EXPECT_EQ(IDOK, mainDlg.MessageBox(L"direct"));
    EXPECT_EQ("Vexaro Test", Utf8(boxes.m_caption));
    app.m_pMainWnd = NULL;
    mainDlg.DestroyWindow();
}

// The main dialog of "another instance", made in this process.
class MainWindowOfOtherInstance {
public:
    explicit MainWindowOfOtherInstance(CWinApp& app, UINT nTemplate = IDD_MFC_TEST)
        : m_dlg(nTemplate), m_hMutex(CreateMutexW(NULL, FALSE, kMainClass))
    {
        m_dlg.m_bFullScreen = FALSE;
        // The dialog is the main window just while Create runs, which is when it is given the
        // program's window class. Clearing the pointer afterwards leaves the application as if it
        // had not made a window yet.
        app.m_pMainWnd = &m_dlg;
        m_bCreated = m_dlg.Create(nTemplate);
        app.m_pMainWnd = NULL;
    }
    ~MainWindowOfOtherInstance()
    {
        m_dlg.DestroyWindow();
        CloseHandle(m_hMutex);
    }
    CDialog m_dlg;
    HANDLE m_hMutex;
    BOOL m_bCreated;
};

struct TemplateCase {
    const char* name;
    UINT nTemplate;
    LPCWSTR caption;
};

TEST(ClassLibApp, MainDialogGetsTheProgramsWindowClass)
{
    // Classic and extended templates have different header layouts, so putting a class name into
    // them takes separate handling. Both are tried, with the caption and controls checked
    // afterwards.
    const TemplateCase cases[] = {
        { "classic template", IDD_MFC_TEST, L"Class library test" },
        { "extended template", IDD_MFC_TEST_EX, L"Extended" },
    };
    for (const TemplateCase& c : cases) {
        CTestApp app;
        MainWindowOfOtherInstance other(app, c.nTemplate);
        ASSERT_TRUE(other.m_bCreated) << c.name;
        HWND hWnd = other.m_dlg.m_hWnd;
        WCHAR cls[64];
        GetClassNameW(hWnd, cls, 64);
        EXPECT_EQ(Utf8(kMainClass), Utf8(cls)) << c.name;
        // Finding the window by class alone, whatever its title, is what lets a second start
        // locate the first instance.
        EXPECT_EQ(hWnd, FindWindowW(kMainClass, NULL)) << c.name;
        CString text;
        other.m_dlg.GetWindowText(text);
        EXPECT_EQ(Utf8(c.caption), Utf8(text)) << c.name;
        // The controls after the rewritten header are intact.
        other.m_dlg.GetDlgItemText(IDC_CHECK, text);
        EXPECT_EQ("Check", Utf8(text)) << c.name;
        other.m_dlg.GetDlgItemText(IDOK, text);
        EXPECT_EQ("OK", Utf8(text)) << c.name;
        EXPECT_NE(nullptr, GetDlgItem(hWnd, IDC_NAME)) << c.name;
        // Only the main window gets the class.
        CDialog child(IDD_MFC_SMALL);
        child.m_bFullScreen = FALSE;
        ASSERT_TRUE(child.Create(IDD_MFC_SMALL));
        GetClassNameW(child.m_hWnd, cls, 64);
        // This is the system's own dialog class, which a dialog has when its template names none.
        EXPECT_EQ("#32770", Utf8(cls)) << c.name;
        child.DestroyWindow();
    }
}

TEST(ClassLibApp, SecondStartBringsTheRunningInstanceForward)
{
    CTestApp app;
    MainWindowOfOtherInstance other(app);
    ASSERT_TRUE(other.m_bCreated);
    other.m_dlg.ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(other.m_dlg.IsIconic());
    EXPECT_EQ(0, AfxWinMain(GetModuleHandleW(NULL), NULL, NULL, SW_SHOWNORMAL));
    // InitInstance must not have run: the second start ends with 0 after restoring the minimized
    // window of the first.
    EXPECT_EQ(0, app.m_nInits);
    EXPECT_FALSE(other.m_dlg.IsIconic());
    EXPECT_TRUE(other.m_dlg.IsWindowVisible());
}

TEST(ClassLibApp, MutexWithoutWindowStillStarts)
{
    // An instance that is gone (or not yet up) must not block the start.
    HANDLE hMutex = CreateMutexW(NULL, FALSE, kMainClass);
    CTestApp app;
    EXPECT_EQ(0, AfxWinMain(GetModuleHandleW(NULL), NULL, NULL, SW_SHOWNORMAL));
    EXPECT_EQ(1, app.m_nInits);
    CloseHandle(hMutex);
}

} // namespace
