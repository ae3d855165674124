// The installer's setup-library interface: the four hooks a package's setup
// library exports by name, with the device's shapes and result codes. The
// installer stand-in calls them; the setup library implements them.
#pragma once
#include "platform/win32.h"

enum codeINSTALL_INIT
{
    codeINSTALL_INIT_CONTINUE = 0,
    codeINSTALL_INIT_CANCEL = 1,
};

enum codeINSTALL_EXIT
{
    codeINSTALL_EXIT_DONE = 0,
    codeINSTALL_EXIT_UNINSTALL = 1,
};

enum codeUNINSTALL_INIT
{
    codeUNINSTALL_INIT_CONTINUE = 0,
    codeUNINSTALL_INIT_CANCEL = 1,
};

enum codeUNINSTALL_EXIT
{
    codeUNINSTALL_EXIT_DONE = 0,
};

// The export names the installer looks up.
#define INSTALL_INIT_NAME "Install_Init"
#define INSTALL_EXIT_NAME "Install_Exit"
#define UNINSTALL_INIT_NAME "Uninstall_Init"
#define UNINSTALL_EXIT_NAME "Uninstall_Exit"

typedef codeINSTALL_INIT(WINAPI* pfnINSTALL_INIT)(HWND hwndParent, BOOL fFirstCall,
                                                  BOOL fPreviouslyInstalled,
                                                  LPCWSTR pszInstallDir);
typedef codeINSTALL_EXIT(WINAPI* pfnINSTALL_EXIT)(HWND hwndParent, LPCWSTR pszInstallDir,
                                                  WORD cFailedDirs, WORD cFailedFiles,
                                                  WORD cFailedRegKeys, WORD cFailedRegVals,
                                                  WORD cFailedShortcuts);
typedef codeUNINSTALL_INIT(WINAPI* pfnUNINSTALL_INIT)(HWND hwndParent, LPCWSTR pszInstallDir);
typedef codeUNINSTALL_EXIT(WINAPI* pfnUNINSTALL_EXIT)(HWND hwndParent);

extern "C" {
codeINSTALL_INIT WINAPI Install_Init(HWND hwndParent, BOOL fFirstCall, BOOL fPreviouslyInstalled,
                                     LPCWSTR pszInstallDir);
codeINSTALL_EXIT WINAPI Install_Exit(HWND hwndParent, LPCWSTR pszInstallDir, WORD cFailedDirs,
                                     WORD cFailedFiles, WORD cFailedRegKeys,
                                     WORD cFailedRegVals, WORD cFailedShortcuts);
codeUNINSTALL_INIT WINAPI Uninstall_Init(HWND hwndParent, LPCWSTR pszInstallDir);
codeUNINSTALL_EXIT WINAPI Uninstall_Exit(HWND hwndParent);
}
