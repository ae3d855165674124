#include "platform/win32.h"
#include "platform/mfc/WinApp.h"

// The program's entry point (built with -municode); the application
// object does the rest.
int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow)
{
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
