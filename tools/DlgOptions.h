// The Options dialog: edits a copy of the main window's options record
// (font, character set and size, colours, scroll-back, bell, SmartClick
// and Enter rules, hardware button, large key panel) and holds the
// key-map editor, which shows the built-in maps and edits the custom one
// kept in "keymap.txt".
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"
#include "terminal/TermLine.h"
#include "app/KeyMap.h"

class CDlgOptions : public CDialog {
public:
    CDlgOptions(const TERMINAL_OPTIONS* src, CWnd* pParent);
    virtual ~CDlgOptions();

    virtual BOOL OnInitDialog();
    // Save: writes "SystemBeepName", then ends with IDOK.
    virtual void OnOK();

    // The edited font, colour, scroll-back, Enter, button and panel fields;
    // the code page, the double-byte flag and the session part stay.
    void GetOptions(TERMINAL_OPTIONS* dst) const;
    // The value of the name selected in the character-set list.
    BYTE CharsetFromName();
    // Draws the preview and takes the font choice into the record; with
    // newBitmap, first a new bitmap of the box's size.
    void DrawFontPreview(BOOL newBitmap);
    // Collects the faces of fixed-pitch fonts into a CStringArray.
    static int CALLBACK EnumFixedPitchFontsProc(const LOGFONTW* font, const TEXTMETRICW* metrics,
                                                DWORD type, LPARAM list);

    // Key-map editor. type: 1 VT100, 2 XTerm, 3 custom; others VT100.
    void LoadKeyMap(int type);
    // Bytes as the editor shows them: \b \t \n \r, other controls and DEL
    // as \xHH, everything else as it stands. NULL gives an empty text.
    static void KeyBytesToPrintable(CString& out, const char* bytes);
    void ReadCustomKeyMap();
    // "keymap.txt" rewritten from the 23 strings; a failure is shown.
    BOOL SaveCustomKeyMap();
    // The file's bytes for the strings (name, " ;", text in the ANSI code
    // page, CR LF, for each slot) as a new[] block; NULL when memory ran out.
    static char* BuildKeyMapFile(const CString keys[KEY_MAP_SLOTS], DWORD* size);

    TERMINAL_OPTIONS m_options;
    BYTE m_nKeyMapType;         // 0 none yet, 1 VT100, 2 XTerm, 3 custom
    BOOL m_bKeyMapModified;
    CString m_strKeys[KEY_MAP_SLOTS];
    int m_nBuiltInFonts;
    int m_nOrientation;         // 1 portrait, -1 landscape, 0 square

protected:
    afx_msg void OnSelChangeFont();
    afx_msg void OnMenuOK();
    afx_msg void OnMenuCancel();
    afx_msg void OnDestroy();
    afx_msg void OnFontAttributeChanged();
    afx_msg void OnBackgroundColor();
    afx_msg void OnTextColor();
    afx_msg void OnSelChangeKey();
    afx_msg void OnChangeKeyString();
    afx_msg void OnSelChangeKeyMapType();
    afx_msg void OnClickedSmartClick();
    afx_msg void OnClickedAlwaysAddEnter();
    afx_msg void OnClickedNeverAddEnter();
    afx_msg void OnChangeScreenBuffer();
    afx_msg void OnSelChangeHWButton();
    afx_msg void OnMacroConfig();
    afx_msg void OnClickedLargePanel();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

private:
    CComboBox* Combo(UINT id) const;
    CSpinButtonCtrl* Spin(UINT id) const;
    CString ComboText(UINT id, int index) const;
    void FillFontList();
    void SelectRecordFont();
    void FillCharsetsOfSystemFont(const CString& face);
    void EnablePointSize(BOOL enable);
    void FillHardwareButtons();
    void FillBellSounds();
    void ShowEnterRules();
    void PickColor(UINT buttonId, COLORREF* color);
    void SetClickedExclusive(UINT clicked, BOOL* flag, UINT other, BOOL* otherFlag);
    void ShowSelectedKey();
    void LayOutFromTemplate(UINT templateId, int orientation, BOOL rebuildPreview);

    // Set while the editor puts a slot's string into the edit: that is no
    // edit of the user's.
    BOOL m_bShowingKey;
};
