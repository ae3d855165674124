// The application object: starts the sockets library and runs the main
// window as a modal dialog.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"

class CVexaroApp : public CWinApp {
public:
    CVexaroApp();

    virtual BOOL InitInstance();

protected:
    DECLARE_MESSAGE_MAP()
};

extern CVexaroApp theApp;
