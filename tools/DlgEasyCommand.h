// The command-line and key panel: a modeless window docked at the bottom
// of the screen with a picture of touch keys and a command line with its
// history. It reports everything to its parent with WM_SESSION_EVENT.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"

const int EASY_COMMAND_KEYS = 27;

class CDlgEasyCommand : public CDialog {
public:
    CDlgEasyCommand(CWnd* parent, UINT codePage, BOOL largePanel);
    virtual ~CDlgEasyCommand();

    BOOL Create();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL OnInitDialog();

    void LoadHistory();
    void SaveHistory();
    void SendCommandLine();
    // Saves the history, tells the parent and destroys the window (and the
    // object).
    void ClosePanel();

    UINT m_nCodePage;
    UINT m_nBitmapId;
    BOOL m_bDragging;
    POINT m_ptLast;
    RECT m_rcPressed;
    int m_nPressedKey;
    RECT m_rcKeys[EASY_COMMAND_KEYS];

protected:
    virtual void PostNcDestroy();
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void RunKey(int key, POINT at);
    void ChooseXModem(POINT at);
    void Paste();
    void SendLine(const WCHAR* text, int length);
    void SendToParent(WPARAM code, LPARAM argument);
    void InvertPressed();
    HWND CommandLine() const;

    CWnd* m_pParent;
    HBITMAP m_hBitmap;
};
