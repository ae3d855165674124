// What the new-session dialogs share: the six session flags, the key map,
// automatic login, the two modes (connect: the creator starts the session
// after IDOK; address book: Save writes the session file), the defaults
// file of the kind and the layout for portrait, landscape and square
// screens. CDlgNewHostSession adds the address, port and terminal type of
// the Telnet and SSH dialogs.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"
#include "sessions/SessionFile.h"
#include "sessions/SessionSettings.h"

class CDlgNewSession : public CDialog {
public:
    virtual ~CDlgNewSession();

    BOOL m_bSendCrLf;
    BOOL m_bAddLf;
    BOOL m_bAutoWrap;
    BOOL m_bLocalEcho;
    BOOL m_bVirtualScreen;
    BOOL m_bSaveSessionData;
    BOOL m_bAutoLogin;
    BOOL m_bConnectMode;
    UINT m_nCodePage;           // converts the login texts
    BYTE m_nKeyMap;             // KeyMapKind; 0 not set
    // The file being edited, or the one Save just wrote.
    CString m_strSessionFile;
    // Address-book mode, new session: where Save writes, as the address
    // book names it.
    CString m_strNewSessionFile;
    char* m_pszLoginPrompt;
    char* m_pszUserId;
    char* m_pszPasswordPrompt;
    char* m_pszPassword;
    int m_nLayout;              // 1 portrait, -1 landscape, 0 square

    // The kind's record from a file (NULL: the defaults file); FALSE when
    // the built-in settings were taken.
    virtual BOOL LoadSettings(LPCWSTR path) = 0;
    // The dialog's values as a session file at path (NULL: the defaults
    // file), through the one saver.
    virtual SessionWriteResult SaveSettings(LPCWSTR path) = 0;

protected:
    CDlgNewSession(UINT nPortrait, UINT nLandscape, SessionType type, BOOL bConnectMode,
                   CWnd* pParent);

    // The class library's initialisation without the caption bar, menu
    // bar, hidden controls of connect mode, the Cancel button, the key-map
    // list; FALSE when the dialog has ended.
    BOOL InitSessionDialog();
    // The six flags and the automatic-login box.
    void ExchangeCheckBoxes(CDataExchange* pDX);
    void FillKeyMapList();
    virtual void SelectKeyMapItem();
    // The key map of the list's current item.
    BYTE SelectedKeyMap() const;
    // Sets the controls again after Reset Defaults.
    virtual void ShowSettings();
    // Checks the values a session file line can hold; shows what is wrong.
    virtual BOOL CheckValues();
    // The lists of the square layout; both ended by 0.
    virtual const UINT* WidenedControls() const = 0;
    virtual const UINT* MovedControls() const = 0;
    // The up-down of the port edit, attached again after a new layout.
    UINT m_nPortSpin;
    // The login texts the SSH form keeps: the user ID and the password.
    BOOL m_bSshLogin;

    void TakeCommonSettings(SESSION_COMMON_SETTINGS* c);
    void GiveCommonSettings(SESSION_COMMON_SETTINGS* c) const;
    void FreeLoginTexts();
    // Saves to the edited file or the one the address book named; a failed
    // save of a new file leaves none.
    void SaveSessionFile();
    BOOL ReportRefused(LPCWSTR field, UINT nIDFocus);
    int ShowMessage(LPCWSTR text, UINT flags);

    afx_msg void OnCheckSendCrLf();
    afx_msg void OnCheckAddLf();
    afx_msg void OnCheckAutoWrap();
    afx_msg void OnCheckLocalEcho();
    afx_msg void OnCheckVirtualScreen();
    afx_msg void OnCheckSaveSessionData();
    afx_msg void OnCheckAutoLogin();
    afx_msg void OnAutoLoginConfig();
    afx_msg void OnSelchangeKeyMap();
    afx_msg void OnSave();
    afx_msg void OnSaveAsDefaults();
    afx_msg void OnResetDefaults();
    afx_msg void OnMenuCancel();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    virtual void OnOK();
    virtual void OnConnect();
    // Address-book Save: checked values, then the file.
    virtual BOOL PrepareSave() { return TRUE; }
    // The name a new address-book file is given before its number.
    virtual CString ProposedFileName() const { return CString(); }
    // "user@" in front of the name when a user ID is set.
    CString WithUserId(const CString& name) const;
    // A Save has written the file; the dialog ends after it.
    virtual void OnSaved() {}

    afx_msg void OnConnectCommand();

private:
    void ReplaceLoginText(char** text, char* value);
    // Removes the scroll bar and takes the template's places.
    void LayOutFrom(UINT nTemplate);
    void CleanAddress();

    UINT m_nPortrait;
    UINT m_nLandscape;
    SessionType m_nType;
};

// Telnet and SSH: address, port and terminal type.
class CDlgNewHostSession : public CDlgNewSession {
public:
    CString m_strAddress;
    CString m_strTerminalType;
    int m_nPort;

protected:
    CDlgNewHostSession(UINT nPortrait, UINT nLandscape, SessionType type, WORD nPort,
                       BOOL bConnectMode, CWnd* pParent);

    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL OnInitDialog();
    virtual void SelectKeyMapItem();
    virtual void ShowSettings();
    virtual BOOL CheckValues();
    virtual CString ProposedFileName() const;
    virtual void OnConnect();
    virtual BOOL PrepareSave();
    // Shows the message for an empty address.
    BOOL CheckAddress();

    // SSH: Save drops a "user@" in front of the host when a user ID is set.
    BOOL m_bCutAddressAtUser;

    void TakeHostSettings(const char* host, WORD port, const char* terminalType);
    // FALSE when a text does not fit the record's form.
    BOOL GiveHostSettings(char** host, WORD* port, char* terminalType) const;

    afx_msg void OnChangeAddress();
    afx_msg void OnChangeTerminalType();
    afx_msg void OnChangePort();
    afx_msg void OnCheckAnswerback();
    afx_msg void OnSelchangeHostKeyMap();
    DECLARE_MESSAGE_MAP()
};

// The default terminal type of a key map.
LPCWSTR DefaultTerminalType(BYTE keyMap);

// A text a session-file line holds and gives back (NULL is none).
BOOL FitsSessionLine(const char* text, int limit);
// 8-bit text in the code page as a wide string (NULL gives an empty one).
CString WideFromCodePage(UINT codePage, const char* text);

// The text in the code page, or FALSE when a character has no exact form
// there (never a best fit or a default character). NULL for an empty text.
BOOL ConvertLoginText(UINT codePage, const CString& text, char** out);
