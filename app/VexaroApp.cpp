#include "platform/win32.h"
#include "app/VexaroApp.h"
#include "app/VexaroDlg.h"
#include "resources/resource.h"

BEGIN_MESSAGE_MAP(CVexaroApp, CWinApp)
END_MESSAGE_MAP()

CVexaroApp theApp;

CVexaroApp::CVexaroApp()
    : CWinApp(L"Vexaro")
{
    // The entry code finds a running instance by its main window's class.
    m_pszMainWndClass = VEXARO_MAIN_WINDOW_CLASS;
}

// FALSE in every case: the program ends when the main window has closed.
BOOL CVexaroApp::InitInstance()
{
    if (!AfxSocketInit()) {
        AfxMessageBox(IDS_SOCKETS_INIT_FAILED);
        return FALSE;
    }
    CVexaroDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = NULL;
    return FALSE;
}
