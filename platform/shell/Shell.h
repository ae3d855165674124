// The Pocket PC shell calls the program makes (menu bar, navigation bar,
// full screen, dialog sizing, input panel, hardware buttons, gestures),
// with the device's names and values, over desktop Win32.
#pragma once
#include "platform/win32.h"
#include <commctrl.h>

// Menu bar.
#define SHCMBF_EMPTYBAR       0x0001
#define SHCMBF_HIDDEN         0x0002
#define SHCMBF_HIDESIPBUTTON  0x0004
#define SHCMBF_COLORBK        0x0008
#define SHCMBF_HMENU          0x0010

#define SHCMBM_GETSUBMENU     (WM_USER + 401)
#define SHCMBM_GETMENU        (WM_USER + 402)

struct SHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB;
    COLORREF clrBk;
};
typedef SHMENUBARINFO* PSHMENUBARINFO;

BOOL WINAPI SHCreateMenuBar(SHMENUBARINFO* info);
HWND WINAPI SHFindMenuBar(HWND owner);

// Dialog initialisation and the title-bar button.
#define SHIDIM_FLAGS                0x0001
#define SHIDIF_DONEBUTTON           0x0001
#define SHIDIF_SIZEDLG              0x0002
#define SHIDIF_SIZEDLGFULLSCREEN    0x0004
#define SHIDIF_FULLSCREENNOMENUBAR  0x0010
#define SHIDIF_CANCELBUTTON         0x0080

struct SHINITDLGINFO {
    DWORD dwMask;
    HWND hDlg;
    DWORD dwFlags;
};
typedef SHINITDLGINFO* PSHINITDLGINFO;

BOOL WINAPI SHInitDialog(SHINITDLGINFO* info);

#define SHDB_SHOW        0x0001
#define SHDB_HIDE        0x0002
#define SHDB_SHOWCANCEL  0x0004

BOOL WINAPI SHDoneButton(HWND hwnd, DWORD state);
BOOL WINAPI SHSetNavBarText(HWND hwnd, LPCWSTR text);

// Full screen.
#define SHFS_SHOWTASKBAR    0x0001
#define SHFS_HIDETASKBAR    0x0002
#define SHFS_SHOWSIPBUTTON  0x0004
#define SHFS_HIDESIPBUTTON  0x0008
#define SHFS_SHOWSTARTICON  0x0010
#define SHFS_HIDESTARTICON  0x0020

BOOL WINAPI SHFullScreen(HWND hwnd, DWORD state);

// Sent to top-level windows when the screen layout changes (the screen
// turned).
#define SETTINGCHANGE_RESET  0x3002

// Input panel.
enum SIPSTATE {
    SIP_UP = 0,
    SIP_DOWN,
    SIP_FORCEDOWN,
    SIP_UNCHANGED,
    SIP_INPUTDIALOG
};

BOOL WINAPI SHSipPreference(HWND hwnd, SIPSTATE state);

// Hardware buttons: their key messages go to the associated window.
#define VK_APP_FIRST  0xC1
#define VK_APP_LAST   0xCF

BOOL WINAPI SHSetAppKeyWndAssoc(BYTE vk, HWND hwnd);

void WINAPI SHShowOutOfMemory(HWND owner, UINT flags);

// Tap-and-hold.
#define SHRG_RETURNCMD     0x0001
#define SHRG_NOTIFYPARENT  0x0002
#define SHRG_LONGDELAY     0x0008
#define SHRG_NOANIMATION   0x0010

#define GN_CONTEXTMENU  1000

struct SHRGINFO {
    DWORD cbSize;
    HWND hwndClient;
    POINT ptDown;
    DWORD dwFlags;
};
typedef SHRGINFO* PSHRGINFO;

// The GN_CONTEXTMENU notification; ptAction is in screen coordinates.
struct NMRGINFO {
    NMHDR hdr;
    POINT ptAction;
    DWORD dwItemSpec;
};
typedef NMRGINFO* PNMRGINFO;

DWORD WINAPI SHRecognizeGesture(SHRGINFO* info);
