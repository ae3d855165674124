// CDialog over a real template: message-map routing and chaining, control
// notifications, data exchange, the modal loop with its owner and
// PreTranslateMessage, modeless dialogs, full-screen sizing and the
// handle map.
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"
#include "platform/mfc/Handles.h"
#include "platform/shell/Screen.h"
#include "platform/shell/Shell.h"
#include "gtest_wrap.h"
#include "class_lib_test.h"
#include "mfc_test_res.h"
#include <functional>

namespace {

// The first id is in the base map alone, the second in both maps and the third in neither, which
// covers fallback, override and no match.
const UINT ID_BASE_ONLY = 40001;
const UINT ID_SHARED = 40002;
const UINT ID_UNMAPPED = 40003;
const UINT WM_TEST_SUM = WM_APP + 1;    // returns wParam + lParam
const UINT WM_TEST_END = WM_APP + 2;    // EndDialog(wParam)
const UINT WM_TEST_KILL = WM_APP + 3;   // DestroyWindow
const UINT_PTR kEndTimer = 77;

// The base class of the test dialog: its map must stay reachable.
class CBaseTestDlg : public CDialog {
public:
    explicit CBaseTestDlg(UINT nID, CWnd* pParent) : CDialog(nID, pParent) {}

    // What reached the handlers, one entry per call.
    CStringArray m_log;
    void Log(LPCWSTR pszFormat, ...)
    {
        va_list args;
        va_start(args, pszFormat);
        CString entry;
        entry.FormatV(pszFormat, args);
        va_end(args);
        m_log.Add(entry);
    }
    std::string LogText() const
    {
        CString text;
        // Entries are joined with a bar, so "close" and "cancel" read "close|cancel" and an empty
        // log gives an empty string.
        for (int i = 0; i < m_log.GetSize(); ++i)
            text += (i ? L"|" : L"") + m_log[i];
        return Utf8(text);
    }
    // The entries appear in this order, others between them allowed.
    bool Logged(std::initializer_list<LPCWSTR> entries) const
    {
        // The index is kept across entries, so each search starts behind the previous match. In
        // the log close, paint, cancel, the entries close and cancel match at 0 and 2, while
        // cancel and close fail. An entry listed twice needs two log lines.
        int i = 0;
        for (LPCWSTR entry : entries) {
            while (i < m_log.GetSize() && m_log[i] != entry)
                ++i;
            if (i++ >= m_log.GetSize())
                return false;
        }
        return true;
    }
    int Count(LPCWSTR prefix) const
    {
        int n = 0;
        // Compares just the first characters, so "key" counts "key 37" and "key 13" alike. The
        // trailing space in "size " keeps longer words out.
        for (int i = 0; i < m_log.GetSize(); ++i)
            n += m_log[i].Left(lstrlenW(prefix)) == prefix;
        return n;
    }

protected:
    afx_msg void OnBaseOnly() { Log(L"base-only"); }
    afx_msg void OnShared() { Log(L"shared-base"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseTestDlg, CDialog)
    ON_COMMAND(ID_BASE_ONLY, OnBaseOnly)
    ON_COMMAND(ID_SHARED, OnShared)
END_MESSAGE_MAP()

class CTestDlg : public CBaseTestDlg {
public:
    explicit CTestDlg(UINT nID = IDD_MFC_TEST, CWnd* pParent = NULL)
        : CBaseTestDlg(nID, pParent), m_bExchange(nID == IDD_MFC_TEST)
    {
        // Keeps the size given by the template; the full-screen test sets the flag again before
        // DoModal.
        m_bFullScreen = FALSE;
    }

    // Exchanged with the controls.
    CString m_strName;
    int m_nNumber = 0;
    CString m_strLimited;
    UINT m_nCount = 0;
    BOOL m_bCheck = FALSE;
    CString m_strNote;
    // These three objects are bound to their controls by DDX_Control in DoDataExchange, so they
    // have a window handle only while the dialog exists.
    CComboBox m_combo;
    CListCtrl m_list;
    CTreeCtrl m_tree;

    BOOL m_bExchange;

    // Test hooks.
    std::function<void(CTestDlg*)> m_onInit;
    // Runs inside the WM_TEST_SUM handler, which lets a test execute code, such as a nested
    // DoModal, from within the dialog's running message loop.
    std::function<void(CTestDlg*)> m_onSum;
    BOOL m_bConsumeReturn = FALSE;
    BOOL m_bRefuseEdit = FALSE;
    HWND m_hWndWatched = NULL;   // its enabled state is logged by the timer
    BOOL m_bWatchedWasEnabled = TRUE;

    virtual BOOL OnInitDialog()
    {
        // The base call goes first so the hook finds the base initialization finished. Returning
        // TRUE leaves the initial focus to the dialog manager.
        CBaseTestDlg::OnInitDialog();
        Log(L"init");
        if (m_onInit)
            m_onInit(this);
        return TRUE;
    }
    virtual void OnOK()
    {
        // Logged before the base call, which may put up a message box or end the dialog, so the
        // attempt is on record whatever the outcome.
        Log(L"ok");
        CBaseTestDlg::OnOK();
    }
    virtual void OnCancel()
    {
        Log(L"cancel");
        CBaseTestDlg::OnCancel();
    }
    virtual BOOL PreTranslateMessage(MSG* pMsg)
    {
        // The key is logged even when it is consumed. Returning TRUE keeps Enter from the dialog
        // manager, which would otherwise press the default button.
        if (pMsg->message == WM_KEYDOWN) {
            Log(L"key %d", (int)pMsg->wParam);
            if (m_bConsumeReturn && pMsg->wParam == VK_RETURN)
                return TRUE;
        }
        return CBaseTestDlg::PreTranslateMessage(pMsg);
    }

protected:
    virtual void DoDataExchange(CDataExchange* pDX)
    {
        if (!m_bExchange)
            return;   // the other templates lack the controls
        // The order of these calls matters. A bad field ends the exchange, so fields below it keep
        // their old values; RefusesBadFieldsWithTheUsualPrompt relies on the check box coming
        // after the number, limited and count fields.
        DDX_Text(pDX, IDC_NAME, m_strName);
        DDX_Text(pDX, IDC_NUMBER, m_nNumber);
        DDX_Text(pDX, IDC_LIMITED, m_strLimited);
        // Stays directly behind the exchange of its own field, because a failed length check puts
        // the focus on the control exchanged last. When loading, it also sets the edit control's
        // limit to 32.
        DDV_MaxChars(pDX, m_strLimited, 32);
        DDX_Text(pDX, IDC_COUNT, m_nCount);
        DDX_Check(pDX, IDC_CHECK, m_bCheck);
        DDX_Text(pDX, IDC_NOTE, m_strNote);
        DDX_Control(pDX, IDC_COMBO, m_combo);
        DDX_Control(pDX, IDC_LIST, m_list);
        DDX_Control(pDX, IDC_TREE, m_tree);
    }

    afx_msg void OnShared() { Log(L"shared-derived"); }
    afx_msg void OnFirstClicked() { Log(L"clicked-first"); }
    afx_msg void OnRange(UINT nID) { Log(L"range %u", nID); }
    afx_msg void OnNameChange() { Log(L"en-change"); }
    afx_msg void OnNameFocus() { Log(L"en-setfocus"); }
    afx_msg void OnComboSelChange() { Log(L"selchange"); }
    afx_msg void OnListChanged(NMHDR* pNMHDR, LRESULT*)
    {
        Log(L"lvn-changed %d", reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iItem);
    }
    // A nonzero result tells the tree view to cancel the label edit, so m_bRefuseEdit decides
    // whether an edit box appears.
    afx_msg void OnTreeBeginEdit(NMHDR* pNMHDR, LRESULT* pResult)
    {
        Log(L"begin-edit %s", reinterpret_cast<NMTVDISPINFOW*>(pNMHDR)->item.pszText);
        *pResult = m_bRefuseEdit;
    }
    afx_msg void OnTreeContext(NMHDR* pNMHDR, LRESULT* pResult)
    {
        POINT pt = reinterpret_cast<NMRGINFO*>(pNMHDR)->ptAction;
        Log(L"context %d %d", (int)pt.x, (int)pt.y);
        *pResult = TRUE;
    }
    afx_msg LRESULT OnTestSum(WPARAM wParam, LPARAM lParam)
    {
        Log(L"sum");
        if (m_onSum)
            m_onSum(this);
        // Gives the sender a value that depends on both parameters: 2 and 3 must come back as 5.
        return wParam + lParam;
    }
    // Tests post this message from the init hook, so the dialog ends from its running loop and not
    // during initialization.
    afx_msg LRESULT OnTestEnd(WPARAM wParam, LPARAM)
    {
        EndDialog((int)wParam);
        return 0;
    }
    afx_msg LRESULT OnTestKill(WPARAM, LPARAM)
    {
        DestroyWindow();
        return 0;
    }
    afx_msg LRESULT OnShowWindow(WPARAM wParam, LPARAM)
    {
        // wParam is zero when the window is being hidden, so only showing leaves an entry. A test
        // can then prove that a dialog was not shown.
        if (wParam)
            Log(L"shown");
        return Default();
    }
    afx_msg void OnSize(UINT nType, int cx, int cy) { Log(L"size %u %d %d", nType, cx, cy); }
    afx_msg void OnTimer(UINT_PTR nIDEvent)
    {
        Log(L"timer %u", (UINT)nIDEvent);
        // Other timer ids are just logged, so the routing table can send timer 9 without ending
        // the dialog.
        if (nIDEvent != kEndTimer)
            return;
        KillTimer(kEndTimer);
        // Sampled before EndDialog, since ending the modal state enables the owner again and would
        // hide whether it had been disabled.
        m_bWatchedWasEnabled = ::IsWindowEnabled(m_hWndWatched);
        EndDialog(77);
    }
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point) { Log(L"down %u %d %d", nFlags, point.x, point.y); }
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point) { Log(L"up %u %d %d", nFlags, point.x, point.y); }
    afx_msg void OnMouseMove(UINT nFlags, CPoint point) { Log(L"move %u %d %d", nFlags, point.x, point.y); }
    afx_msg BOOL OnEraseBkgnd(CDC* pDC)
    {
        // Logs 1 when a device context with a handle came along. The routing test passes a zero
        // wParam and so expects "erase 0".
        Log(L"erase %d", pDC && pDC->m_hDC);
        return TRUE;
    }
    afx_msg void OnPaint()
    {
        // Its constructor and destructor call BeginPaint and EndPaint, which validate the window.
        // Without it WM_PAINT would keep coming.
        CPaintDC dc(this);
        Log(L"paint");
    }
    afx_msg void OnSetFocus(CWnd* pOldWnd) { Log(L"setfocus %d", pOldWnd ? pOldWnd->GetDlgCtrlID() : -1); }
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
    {
        Log(L"activate %u %d %d", nState, pWndOther != NULL, bMinimized);
    }
    afx_msg void OnSettingChange(UINT uFlags, LPCWSTR lpszSection)
    {
        Log(L"setting %u %s", uFlags, lpszSection ? lpszSection : L"-");
    }
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
    {
        Log(L"vscroll %u %u %d", nSBCode, nPos, pScrollBar != NULL);
    }
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
    {
        Log(L"hscroll %u %u %d", nSBCode, nPos, pScrollBar != NULL);
    }
    afx_msg void OnClose()
    {
        // The entry precedes Default, which passes the message on to the dialog manager; without
        // that call closing would not lead to OnCancel.
        Log(L"close");
        Default();
    }
    afx_msg void OnDestroy()
    {
        Log(L"destroy");
        CBaseTestDlg::OnDestroy();
    }
    DECLARE_MESSAGE_MAP()
};

// The derived map is searched before the base map, and entries within a map in their order. The
// single entry for IDC_RANGE_FIRST must therefore stand above the range, which would otherwise
// take that click.
BEGIN_MESSAGE_MAP(CTestDlg, CBaseTestDlg)
    ON_COMMAND(ID_SHARED, OnShared)
    ON_BN_CLICKED(IDC_RANGE_FIRST, OnFirstClicked)
    ON_COMMAND_RANGE(IDC_RANGE_FIRST, IDC_RANGE_LAST, OnRange)
    ON_EN_CHANGE(IDC_NAME, OnNameChange)
    ON_EN_SETFOCUS(IDC_NAME, OnNameFocus)
    ON_CBN_SELCHANGE(IDC_COMBO, OnComboSelChange)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_LIST, OnListChanged)
    ON_NOTIFY(TVN_BEGINLABELEDITW, IDC_TREE, OnTreeBeginEdit)
    ON_NOTIFY(GN_CONTEXTMENU, IDC_TREE, OnTreeContext)
    ON_MESSAGE(WM_TEST_SUM, OnTestSum)
    ON_MESSAGE(WM_TEST_END, OnTestEnd)
    ON_MESSAGE(WM_TEST_KILL, OnTestKill)
    ON_MESSAGE(WM_SHOWWINDOW, OnShowWindow)
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_SETFOCUS()
    ON_WM_ACTIVATE()
    ON_WM_SETTINGCHANGE()
    ON_WM_VSCROLL()
    ON_WM_HSCROLL()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

// A modeless test dialog, created hidden with the log emptied.
class ClassLibDialog : public ::testing::Test {
protected:
    // Creation itself causes messages, so the log is emptied to let a test start from nothing. A
    // failed assertion here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(m_dlg.Create(IDD_MFC_TEST));
        m_dlg.m_log.RemoveAll();
    }
    // Also runs after tests that destroyed the window themselves; DestroyWindow then just returns
    // FALSE.
    void TearDown() override { m_dlg.DestroyWindow(); }

    HWND Item(int nID) { return ::GetDlgItem(m_dlg.m_hWnd, nID); }
    CString ItemText(int nID)
    {
        CString text;
        m_dlg.GetDlgItemText(nID, text);
        return text;
    }
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Emptied first, so that the log afterwards holds what this one message caused, including
        // anything sent in turn while it was handled.
        m_dlg.m_log.RemoveAll();
        return ::SendMessageW(m_dlg.m_hWnd, message, wParam, lParam);
    }

    CTestDlg m_dlg;
};

struct RouteCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;   // kFromControl: the handle of the control in wParam's low word
    LPCWSTR log;
    LRESULT result;
};

const LPARAM kFromControl = -1;

TEST_F(ClassLibDialog, RoutesMessagesAndCommandsByTheMap)
{
    // The mouse rows carry negative coordinates because the packed words are signed: -5 travels as
    // 0xFFFB and must arrive as -5, not 65531. In the activation row the low word 2 is the state
    // and the high word 1 the minimized flag, giving "activate 2 0 1". The combo rows show that a
    // notification code is matched only when a control handle comes with it.
    const RouteCase cases[] = {
        { "command of the base map", WM_COMMAND, ID_BASE_ONLY, 0, L"base-only", 0 },
        { "derived entry wins", WM_COMMAND, ID_SHARED, 0, L"shared-derived", 0 },
        { "unmapped command", WM_COMMAND, ID_UNMAPPED, 0, L"", 0 },
        { "single entry before the range", WM_COMMAND, MAKEWPARAM(IDC_RANGE_FIRST, BN_CLICKED),
          kFromControl, L"clicked-first", 0 },
        { "range middle", WM_COMMAND, MAKEWPARAM(IDC_RANGE_SECOND, BN_CLICKED), kFromControl,
          L"range 1021", 0 },
        { "range end, as a menu command", WM_COMMAND, IDC_RANGE_LAST, 0, L"range 1022", 0 },
        { "notification code", WM_COMMAND, MAKEWPARAM(IDC_COMBO, CBN_SELCHANGE), kFromControl,
          L"selchange", 0 },
        { "code without a control is a command", WM_COMMAND, MAKEWPARAM(IDC_COMBO, CBN_SELCHANGE),
          0, L"", 0 },
        { "other code of the control", WM_COMMAND, MAKEWPARAM(IDC_COMBO, CBN_DROPDOWN),
          kFromControl, L"", 0 },
        { "private message and its result", WM_TEST_SUM, 2, 3, L"sum", 5 },
        { "size", WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 50), L"size 0 100 50", 0 },
        { "timer", WM_TIMER, 9, 0, L"timer 9", 0 },
        { "button down, signed point", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-5, 7), L"down 1 -5 7", 0 },
        { "button up", WM_LBUTTONUP, 0, MAKELPARAM(3, 4), L"up 0 3 4", 0 },
        { "move", WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(9, -2), L"move 1 9 -2", 0 },
        { "erase answers TRUE", WM_ERASEBKGND, 0, 0, L"erase 0", 1 },
        { "activate", WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 1), 0, L"activate 2 0 1", 0 },
        { "setting change", WM_SETTINGCHANGE, SETTINGCHANGE_RESET, (LPARAM)L"intl",
          L"setting 12290 intl", 0 },
        { "vertical scroll", WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40), 0, L"vscroll 5 40 0", 0 },
        { "horizontal scroll", WM_HSCROLL, SB_LINEDOWN, 0, L"hscroll 1 0 0", 0 },
    };
    for (const RouteCase& c : cases) {
        // The marker is replaced by the real handle, which a control puts in lParam when it
        // notifies its parent.
        LPARAM lParam = c.lParam == kFromControl ? (LPARAM)Item(LOWORD(c.wParam)) : c.lParam;
        EXPECT_EQ(c.result, Send(c.message, c.wParam, lParam)) << c.name;
        EXPECT_EQ(Utf8(c.log), m_dlg.LogText()) << c.name;
    }
}

TEST_F(ClassLibDialog, SetFocusGetsThePreviousWindow)
{
    // The window losing the focus arrives as a handle in wParam. The name field has id 1001; a
    // zero handle must become a null pointer, logged as -1.
    Send(WM_SETFOCUS, (WPARAM)Item(IDC_NAME), 0);
    EXPECT_EQ("setfocus 1001", m_dlg.LogText());
    Send(WM_SETFOCUS, 0, 0);
    EXPECT_EQ("setfocus -1", m_dlg.LogText());
}

TEST_F(ClassLibDialog, NotificationsOfRealControls)
{
    m_dlg.ShowWindow(SW_SHOW);
    // Showing the dialog adds entries of its own, and the next check compares the whole log.
    m_dlg.m_log.RemoveAll();
    ::SetWindowTextW(Item(IDC_NAME), L"typed");
    EXPECT_EQ("en-change", m_dlg.LogText());

    ::SetFocus(Item(IDC_LIMITED));
    // The focus is first put on another field, because setting it to the control that already has
    // it would send no notification.
    m_dlg.m_log.RemoveAll();
    ::SetFocus(Item(IDC_NAME));
    EXPECT_TRUE(m_dlg.Logged({ L"en-setfocus" })) << m_dlg.LogText();

    m_dlg.m_log.RemoveAll();
    ::SendMessageW(Item(IDC_RANGE_SECOND), BM_CLICK, 0, 0);
    EXPECT_TRUE(m_dlg.Logged({ L"range 1021" })) << m_dlg.LogText();

    m_dlg.m_list.InsertColumn(0, L"Name", LVCFMT_LEFT, 80);
    ASSERT_EQ(0, m_dlg.m_list.InsertItem(0, L"first"));
    // Inserting the item may notify as well, so the log is emptied to make sure the entry comes
    // from the selection change.
    m_dlg.m_log.RemoveAll();
    m_dlg.m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_TRUE(m_dlg.Logged({ L"lvn-changed 0" })) << m_dlg.LogText();
}

TEST_F(ClassLibDialog, NotifyResultReachesTheControl)
{
    HTREEITEM hItem = m_dlg.m_tree.InsertItem(L"label");
    m_dlg.ShowWindow(SW_SHOW);
    m_dlg.m_log.RemoveAll();
    m_dlg.m_bRefuseEdit = TRUE;
    // The handler's nonzero result has to travel back through the message map to the tree view, or
    // the edit would start despite the refusal and give a non-null control.
    EXPECT_EQ(nullptr, m_dlg.m_tree.EditLabel(hItem));
    EXPECT_EQ("begin-edit label", m_dlg.LogText());
    m_dlg.m_bRefuseEdit = FALSE;
    CEdit* pEdit = m_dlg.m_tree.EditLabel(hItem);
    ASSERT_NE(nullptr, pEdit);
    EXPECT_EQ(pEdit, m_dlg.m_tree.GetEditControl());
    CString text;
    pEdit->GetWindowText(text);
    EXPECT_EQ("label", Utf8(text));
}

TEST_F(ClassLibDialog, NotifyMatchesCodeAndId)
{
    NMRGINFO info = {};
    // Built by hand so that code and id can be varied apart. The same code under the list's id
    // must find no handler and return 0.
    info.hdr.hwndFrom = Item(IDC_TREE);
    info.hdr.idFrom = IDC_TREE;
    info.hdr.code = GN_CONTEXTMENU;
    info.ptAction.x = 12;
    info.ptAction.y = 34;
    EXPECT_EQ(TRUE, Send(WM_NOTIFY, IDC_TREE, (LPARAM)&info));
    EXPECT_EQ("context 12 34", m_dlg.LogText());
    info.hdr.idFrom = IDC_LIST;
    EXPECT_EQ(0, Send(WM_NOTIFY, IDC_LIST, (LPARAM)&info));
    EXPECT_EQ("", m_dlg.LogText());
    EXPECT_EQ(0, Send(WM_NOTIFY, 0, 0));   // a broken notification is ignored
}

TEST_F(ClassLibDialog, OkAndCancelGoToTheVirtuals)
{
    m_dlg.ShowWindow(SW_SHOW);
    Send(WM_COMMAND, IDOK, 0);
    EXPECT_EQ("ok", Utf8(m_dlg.m_log[0]));
    EXPECT_FALSE(m_dlg.IsWindowVisible());   // a modeless dialog is hidden by EndDialog
    m_dlg.ShowWindow(SW_SHOW);
    // Here the cancel command has the form of a button click with a control handle, while IDOK
    // above came without one; both must reach the virtual function.
    Send(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)Item(IDCANCEL));
    EXPECT_EQ("cancel", Utf8(m_dlg.m_log[0]));
}

TEST_F(ClassLibDialog, DefaultRunsTheDialogManagersHandling)
{
    // The dialog manager turns WM_CLOSE into a posted IDCANCEL.
    m_dlg.ShowWindow(SW_SHOW);
    Send(WM_CLOSE, 0, 0);
    // The cancel command is posted, not sent, so it arrives only once messages are pumped.
    EXPECT_TRUE(PumpWalking([&] { return m_dlg.Count(L"cancel") > 0; }));
    EXPECT_TRUE(m_dlg.Logged({ L"close", L"cancel" })) << m_dlg.LogText();
}

TEST_F(ClassLibDialog, HandleMapLeavesUserDataToTheProgram)
{
    ::SetWindowLongPtrW(m_dlg.m_hWnd, GWLP_USERDATA, 0x5A5A);
    ::SetWindowLongPtrW(m_dlg.m_combo.m_hWnd, GWLP_USERDATA, 0x77);
    // Both lookups must still find the objects after the user data was overwritten, so the map
    // cannot depend on that slot. The messages that follow show that routing does not need it
    // either.
    EXPECT_EQ(&m_dlg, CWnd::FromHandlePermanent(m_dlg.m_hWnd));
    EXPECT_EQ(&m_dlg, CWnd::FromHandle(m_dlg.m_hWnd));
    EXPECT_EQ(&m_dlg.m_combo, CWnd::FromHandlePermanent(m_dlg.m_combo.m_hWnd));
    Send(WM_COMMAND, ID_BASE_ONLY, 0);
    EXPECT_EQ("base-only", m_dlg.LogText());
    Send(WM_COMMAND, MAKEWPARAM(IDC_COMBO, CBN_SELCHANGE), (LPARAM)m_dlg.m_combo.m_hWnd);
    EXPECT_EQ("selchange", m_dlg.LogText());
    // The values must also survive the routing: the slot belongs to the program and the library
    // may not write to it.
    EXPECT_EQ(0x5A5A, ::GetWindowLongPtrW(m_dlg.m_hWnd, GWLP_USERDATA));
    EXPECT_EQ(0x77, ::GetWindowLongPtrW(m_dlg.m_combo.m_hWnd, GWLP_USERDATA));
}

TEST_F(ClassLibDialog, DestroyDetachesDialogAndControls)
{
    // Both handles are copied first, because destruction sets the members to null and the map has
    // to be asked for the old values.
    HWND hWnd = m_dlg.m_hWnd;
    HWND hCombo = m_dlg.m_combo.m_hWnd;
    EXPECT_TRUE(m_dlg.DestroyWindow());
    EXPECT_TRUE(m_dlg.Logged({ L"destroy" })) << m_dlg.LogText();
    EXPECT_EQ(nullptr, m_dlg.m_hWnd);
    EXPECT_EQ(nullptr, m_dlg.m_combo.m_hWnd);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hWnd));
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hCombo));
    EXPECT_FALSE(m_dlg.DestroyWindow());
}

TEST(ClassLibHandleMap, TemporaryObjectsForForeignWindows)
{
    HWND hDesktop = ::GetDesktopWindow();
    // No object is attached to the desktop window, so FromHandle makes a temporary one. Asking
    // again returns the same object, while the permanent lookup keeps answering null.
    CWnd* pTemp = CWnd::FromHandle(hDesktop);
    ASSERT_NE(nullptr, pTemp);
    EXPECT_EQ(hDesktop, pTemp->m_hWnd);
    EXPECT_EQ(pTemp, CWnd::FromHandle(hDesktop));
    EXPECT_EQ(pTemp, CWnd::GetDesktopWindow());
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hDesktop));
    EXPECT_EQ(nullptr, CWnd::FromHandle(NULL));
    CWnd* volatile pNone = NULL;   // callers ask NULL pointers for their handle
    EXPECT_EQ(nullptr, pNone->GetSafeHwnd());
    // Frees the temporary object, so pTemp must not be used from here on.
    AfxDeleteTempObjects();
    EXPECT_TRUE(::IsWindow(hDesktop));   // deleting the temporary left the window alone
}

TEST(ClassLibHandleMap, AttachIsExclusive)
{
    HWND hWnd = ::CreateWindowExW(0, L"STATIC", L"x", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    ASSERT_NE(nullptr, hWnd);
    {
        // A handle belongs to at most one permanent object, so a second object is refused, and so
        // is attaching the same handle twice to the first.
        CWnd first, second;
        EXPECT_TRUE(first.Attach(hWnd));
        EXPECT_FALSE(second.Attach(hWnd));
        EXPECT_FALSE(first.Attach(hWnd));
        EXPECT_EQ(&first, CWnd::FromHandle(hWnd));
        // Detach hands the window back without destroying it and removes the map entry, which
        // makes room for the second object.
        EXPECT_EQ(hWnd, first.Detach());
        EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hWnd));
        EXPECT_TRUE(second.Attach(hWnd));
    }
    EXPECT_FALSE(::IsWindow(hWnd));   // an attached object takes its window with it
}

TEST_F(ClassLibDialog, LoadsMembersIntoControls)
{
    m_dlg.m_strName = L"host.example";
    m_dlg.m_nNumber = -42;
    m_dlg.m_strLimited = L"vt100";
    // Larger than a signed 32-bit integer can hold, so it comes out right only if the field is
    // formatted as unsigned.
    m_dlg.m_nCount = 4000000000u;
    m_dlg.m_bCheck = TRUE;
    m_dlg.m_strNote = L"a note";
    EXPECT_TRUE(m_dlg.UpdateData(FALSE));
    EXPECT_EQ("host.example", Utf8(ItemText(IDC_NAME)));
    EXPECT_EQ("-42", Utf8(ItemText(IDC_NUMBER)));
    EXPECT_EQ("vt100", Utf8(ItemText(IDC_LIMITED)));
    EXPECT_EQ("4000000000", Utf8(ItemText(IDC_COUNT)));
    // The limit comes from the length check in DoDataExchange, which ran while loading.
    EXPECT_EQ(32, (int)::SendMessageW(Item(IDC_LIMITED), EM_GETLIMITTEXT, 0, 0));
    EXPECT_EQ(BST_CHECKED, ::SendMessageW(Item(IDC_CHECK), BM_GETCHECK, 0, 0));
    EXPECT_EQ("a note", Utf8(ItemText(IDC_NOTE)));
}

TEST_F(ClassLibDialog, SavesControlsIntoMembers)
{
    ::SetWindowTextW(Item(IDC_NAME), L"user@host");
    ::SetWindowTextW(Item(IDC_NUMBER), L" 2222 ");
    ::SetWindowTextW(Item(IDC_LIMITED), CString(L'x', 32));
    ::SetWindowTextW(Item(IDC_COUNT), L"+17");
    ::SendMessageW(Item(IDC_CHECK), BM_SETCHECK, BST_CHECKED, 0);
    // The texts probe what is still accepted: blanks around a number, a leading plus sign and a
    // text of exactly the 32 characters allowed.
    EXPECT_TRUE(m_dlg.UpdateData(TRUE));
    EXPECT_EQ("user@host", Utf8(m_dlg.m_strName));
    EXPECT_EQ(2222, m_dlg.m_nNumber);
    EXPECT_EQ(32, m_dlg.m_strLimited.GetLength());
    EXPECT_EQ(17u, m_dlg.m_nCount);
    EXPECT_EQ(TRUE, m_dlg.m_bCheck);
    // The exchange has run again since creation; the combo box must still be attached to the same
    // object.
    EXPECT_EQ(&m_dlg.m_combo, CWnd::FromHandlePermanent(Item(IDC_COMBO)));
}

struct BadFieldCase {
    const char* name;
    int nID;
    LPCWSTR text;
    LPCWSTR prompt;
};

TEST_F(ClassLibDialog, RefusesBadFieldsWithTheUsualPrompt)
{
    // 2147483648 is one more than the largest int, and the longer number overflows 64 bits as
    // well, so neither may wrap into a valid value. The last text has 33 characters, one over the
    // limit; setting text from the program is not held back by the edit control's own limit.
    const BadFieldCase cases[] = {
        { "letters", IDC_NUMBER, L"abc", L"Please enter an integer." },
        { "trailing letters", IDC_NUMBER, L"12x", L"Please enter an integer." },
        { "empty", IDC_NUMBER, L"", L"Please enter an integer." },
        { "lone sign", IDC_NUMBER, L"-", L"Please enter an integer." },
        { "too large", IDC_NUMBER, L"2147483648", L"Please enter an integer." },
        { "huge", IDC_NUMBER, L"99999999999999999999999", L"Please enter an integer." },
        { "negative unsigned", IDC_COUNT, L"-1", L"Please enter a positive integer." },
        { "too long", IDC_LIMITED, L"123456789012345678901234567890123",
          L"Enter no more than 32 characters." },
    };
    m_dlg.ShowWindow(SW_SHOW);
    // Each round first restores good values everywhere and then spoils one field, so the prompt
    // and the focus can be traced to that field.
    for (const BadFieldCase& c : cases) {
        ::SetWindowTextW(Item(IDC_NUMBER), L"5");
        ::SetWindowTextW(Item(IDC_LIMITED), L"ok");
        ::SetWindowTextW(Item(IDC_COUNT), L"6");
        ::SendMessageW(Item(IDC_CHECK), BM_SETCHECK, BST_UNCHECKED, 0);
        ::SetWindowTextW(Item(c.nID), c.text);
        // The unchecked box would store 0, so a 2 that is still there proves the exchange stopped
        // before this field.
        m_dlg.m_bCheck = 2;   // a later field: must stay untouched
        BoxAnswerer boxes;
        EXPECT_FALSE(m_dlg.UpdateData(TRUE)) << c.name;
        // Exactly one box: the first failure ends the exchange, so later fields cannot add
        // prompts.
        EXPECT_EQ(1, boxes.m_count) << c.name;
        EXPECT_EQ(Utf8(c.prompt), Utf8(boxes.m_text)) << c.name;
        EXPECT_EQ(2, m_dlg.m_bCheck) << c.name;
        EXPECT_EQ(Item(c.nID), ::GetFocus()) << c.name;
    }
}

TEST_F(ClassLibDialog, OkStaysOpenWhenAFieldIsBad)
{
    ::SetWindowTextW(Item(IDC_NUMBER), L"nope");
    m_dlg.ShowWindow(SW_SHOW);
    // Must be in place before IDOK is sent, since the handler does not return until the prompt has
    // been answered.
    BoxAnswerer boxes;
    Send(WM_COMMAND, IDOK, 0);
    EXPECT_EQ("ok", Utf8(m_dlg.m_log[0]));
    EXPECT_EQ(1, boxes.m_count);
    EXPECT_TRUE(m_dlg.IsWindowVisible());
}

TEST(ClassLibModeless, PreTranslateMessageRunsInTheLoopOfItsOwner)
{
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_MFC_TEST));
    dlg.m_log.RemoveAll();
    ::PostMessageW(::GetDlgItem(dlg.m_hWnd, IDC_NAME), WM_KEYDOWN, VK_LEFT, 0);
    // PreTranslateMessage sees queued messages, so the key is posted and then pumped. It is
    // addressed to the edit control, yet the dialog above it must be asked; VK_LEFT is 37.
    EXPECT_TRUE(PumpWalking([&] { return dlg.Count(L"key") > 0; }));
    EXPECT_EQ("key 37", dlg.LogText());
    dlg.DestroyWindow();
}

// Deletes itself after its window is gone.
class CSelfDeletingDlg : public CDialog {
public:
    CSelfDeletingDlg() : CDialog(IDD_MFC_SMALL) { m_bFullScreen = FALSE; }
    virtual ~CSelfDeletingDlg() { ++s_nDeleted; }
    // Static, because it has to be read after the object is gone.
    static inline int s_nDeleted = 0;

protected:
    // Called when the window is finished and no further message will reach the object. Deleting
    // here requires an object made with new, and nothing may touch it afterwards.
    virtual void PostNcDestroy() { delete this; }
};

TEST(ClassLibModeless, PostNcDestroyMayDeleteTheObject)
{
    CSelfDeletingDlg* pDlg = new CSelfDeletingDlg;
    ASSERT_TRUE(pDlg->Create(IDD_MFC_SMALL));
    // Kept in a local, since the object no longer exists when the map is checked.
    HWND hWnd = pDlg->m_hWnd;
    // The refused second Create must leave the existing window and object alone; the deletion
    // count is taken after it, so an early deletion would show up as a wrong difference.
    EXPECT_FALSE(pDlg->Create(IDD_MFC_SMALL));   // one window per object
    int nBefore = CSelfDeletingDlg::s_nDeleted;
    ::DestroyWindow(hWnd);
    EXPECT_EQ(nBefore + 1, CSelfDeletingDlg::s_nDeleted);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hWnd));
}

TEST(ClassLibModeless, MissingTemplateFails)
{
    CDialog dlg;
    // No template has this number, so Create must return FALSE and leave the object without a
    // handle.
    EXPECT_FALSE(dlg.Create(4242));
    EXPECT_EQ(nullptr, dlg.m_hWnd);
}

// A plain top-level window to own modal dialogs.
class OwnerWindow {
public:
    OwnerWindow()
        : m_hWnd(::CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                   NULL, NULL, NULL, NULL))
    {
        m_wnd.Attach(m_hWnd);
    }
    // Detaching first leaves one destroyer: with the handle still attached, the CWnd member would
    // try to destroy the window again.
    ~OwnerWindow() { ::DestroyWindow(m_wnd.Detach()); }
    HWND m_hWnd;
    CWnd m_wnd;
};

TEST(ClassLibModal, RunsUntilEndDialogWithTheOwnerDisabled)
{
    OwnerWindow owner;
    CTestDlg dlg(IDD_MFC_TEST, &owner.m_wnd);
    HWND hOwnerSeen = NULL;
    dlg.m_hWndWatched = owner.m_hWnd;
    // The owner is read while the window exists. The short timer then lets the modal loop run
    // before OnTimer samples the owner's state and ends the dialog with 77.
    dlg.m_onInit = [&](CTestDlg* p) {
        hOwnerSeen = ::GetWindow(p->m_hWnd, GW_OWNER);
        p->SetTimer(kEndTimer, 50);
    };
    EXPECT_EQ(77, dlg.DoModal());
    EXPECT_EQ(owner.m_hWnd, hOwnerSeen);
    EXPECT_FALSE(dlg.m_bWatchedWasEnabled);
    EXPECT_TRUE(::IsWindowEnabled(owner.m_hWnd));
    EXPECT_EQ(nullptr, dlg.m_hWnd);
    EXPECT_NE(std::string::npos, dlg.LogText().find("shown"));
    // The owner has to be enabled before the dialog's window goes away, or Windows would activate
    // some other window instead.
    EXPECT_EQ(owner.m_hWnd, ::GetActiveWindow());
}

TEST(ClassLibModal, OwnerDefaultsToTheMainWindowsLastActivePopup)
{
    CWinApp app(L"Test App");
    CTestDlg mainDlg;
    ASSERT_TRUE(mainDlg.Create(IDD_MFC_TEST));
    mainDlg.ShowWindow(SW_SHOW);
    app.m_pMainWnd = &mainDlg;
    // No parent is given, so DoModal has to find an owner through the application's main window.
    CTestDlg dlg(IDD_MFC_SMALL);
    HWND hOwnerSeen = NULL;
    BOOL bMainEnabled = TRUE;
    dlg.m_onInit = [&](CTestDlg* p) {
        hOwnerSeen = ::GetWindow(p->m_hWnd, GW_OWNER);
        bMainEnabled = mainDlg.IsWindowEnabled();
        // Posted, so it waits in the queue until the modal loop runs, and DoModal returns the 5 it
        // carries.
        p->PostMessage(WM_TEST_END, 5);
    };
    EXPECT_EQ(5, dlg.DoModal());
    EXPECT_EQ(mainDlg.m_hWnd, hOwnerSeen);
    EXPECT_FALSE(bMainEnabled);
    EXPECT_TRUE(mainDlg.IsWindowEnabled());
    // Cleared before the window is destroyed, so that the application does not point at a dead
    // main window.
    app.m_pMainWnd = NULL;
    mainDlg.DestroyWindow();
}

struct KeyCase {
    const char* name;
    BOOL bConsumeReturn;
    INT_PTR result;
    int nOk;   // how often OnOK ran
};

TEST(ClassLibModal, PreTranslateMessageSeesKeysBeforeTheDialogManager)
{
    const KeyCase cases[] = {
        { "Enter goes on to the default button", FALSE, IDOK, 1 },
        { "Enter consumed", TRUE, 55, 0 },
    };
    for (const KeyCase& c : cases) {
        CTestDlg dlg;
        dlg.m_bConsumeReturn = c.bConsumeReturn;
        dlg.m_onInit = [](CTestDlg* p) {
            HWND hEdit = ::GetDlgItem(p->m_hWnd, IDC_NAME);
            // The keys queue up ahead of WM_TEST_END. If Enter goes through, OnOK ends the dialog
            // with IDOK before the 55 counts; if it is consumed, the end message is reached and
            // DoModal returns 55.
            for (WPARAM vk : { VK_DOWN, VK_UP, VK_RETURN })
                ::PostMessageW(hEdit, WM_KEYDOWN, vk, 1);
            p->PostMessage(WM_TEST_END, 55);
        };
        EXPECT_EQ(c.result, dlg.DoModal()) << c.name;
        // The codes are VK_DOWN, VK_UP and VK_RETURN. The arrows show that keys the dialog manager
        // uses for navigation are seen first too.
        EXPECT_TRUE(dlg.Logged({ L"init", L"key 40", L"key 38", L"key 13" })) << dlg.LogText();
        EXPECT_EQ(c.nOk, dlg.Count(L"ok")) << dlg.LogText();
    }
}

TEST(ClassLibModal, EndDialogDuringInitNeverShowsTheDialog)
{
    CTestDlg dlg;
    // The dialog ends before the modal loop starts, so DoModal must notice this and return the
    // result without showing the window.
    dlg.m_onInit = [](CTestDlg* p) { p->EndDialog(IDCANCEL); };
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(0, dlg.Count(L"shown"));
}

TEST(ClassLibModal, FailsWithoutTemplateAndLeavesTheOwnerEnabled)
{
    OwnerWindow owner;
    CDialog dlg(4242, &owner.m_wnd);
    // A failed creation returns -1 and must not leave the owner disabled, since no dialog remains
    // that would enable it again.
    EXPECT_EQ(-1, dlg.DoModal());
    EXPECT_TRUE(::IsWindowEnabled(owner.m_hWnd));
}

TEST(ClassLibModal, DestroyedFromInsideEndsTheLoop)
{
    CTestDlg dlg;
    // Destroys the window without EndDialog, so no result was set. The loop must notice that the
    // window is gone and return -1 instead of waiting on.
    dlg.m_onInit = [](CTestDlg* p) { p->PostMessage(WM_TEST_KILL); };
    EXPECT_EQ(-1, dlg.DoModal());
    EXPECT_EQ(nullptr, dlg.m_hWnd);
}

TEST(ClassLibModal, QuitEndsTheLoopAndStaysQueued)
{
    CTestDlg dlg;
    // The modal loop must stop on WM_QUIT but put it back, because the loop further out needs it
    // to end the program.
    dlg.m_onInit = [](CTestDlg*) { ::PostQuitMessage(3); };
    EXPECT_EQ(-1, dlg.DoModal());
    MSG msg;
    // Checks that the message is still there with its exit code, and removes it so that it cannot
    // end the loop of a later test.
    ASSERT_TRUE(::PeekMessageW(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(3u, msg.wParam);
}

TEST(ClassLibModal, NestedDialogsEndInOrder)
{
    CTestDlg outer;
    // The parent is passed before it has a window, so its handle can be looked up only when
    // DoModal runs.
    CTestDlg inner(IDD_MFC_SMALL, &outer);
    INT_PTR nInner = 0;
    BOOL bOuterDisabled = FALSE, bOuterEnabledAfter = FALSE;
    inner.m_onInit = [&](CTestDlg* p) {
        bOuterDisabled = !outer.IsWindowEnabled();
        p->PostMessage(WM_TEST_END, 9);
    };
    // The outer dialog runs the inner one from a handler of its own loop.
    outer.m_onInit = [](CTestDlg* p) { p->PostMessage(WM_TEST_SUM); };
    outer.m_onSum = [&](CTestDlg* p) {
        // Runs a second modal loop inside a handler of the first, which goes on once this returns.
        // The outer dialog must be enabled again by then.
        nInner = inner.DoModal();
        bOuterEnabledAfter = outer.IsWindowEnabled();
        // Ends the outer loop after the inner one has returned, so the results 9 and 4 must not be
        // mixed up.
        p->EndDialog(4);
    };
    EXPECT_EQ(4, outer.DoModal());
    EXPECT_EQ(9, nInner);
    EXPECT_TRUE(bOuterDisabled);
    EXPECT_TRUE(bOuterEnabledAfter);
}

struct FullScreenCase {
    const char* name;
    BOOL bFullScreen;
    BOOL bWorkArea;
};

TEST(ClassLibModal, FullScreenSizesToTheShellWorkArea)
{
    const FullScreenCase cases[] = {
        { "full screen", TRUE, TRUE },
        { "own size", FALSE, FALSE },
    };
    for (const FullScreenCase& c : cases) {
        CTestDlg dlg(IDD_MFC_SMALL);
        // Overrides the FALSE set by the constructor, and has to do so before DoModal, which
        // creates and sizes the window.
        dlg.m_bFullScreen = c.bFullScreen;
        CRect rcSeen;
        dlg.m_onInit = [&](CTestDlg* p) {
            // Read in the init hook, so the resizing must be finished by the end of the base
            // class's initialization.
            p->GetWindowRect(&rcSeen);
            p->PostMessage(WM_TEST_END, IDOK);
        };
        EXPECT_EQ(IDOK, dlg.DoModal()) << c.name;
        RECT rcArea;
        GetShellWorkArea(&rcArea);
        // The rectangle must match the work area exactly in the first case and differ from it in
        // the second.
        EXPECT_EQ(c.bWorkArea, rcSeen == rcArea) << c.name;
        EXPECT_EQ(c.bWorkArea, dlg.Count(L"size ") > 0) << c.name;   // a real resize
    }
}

} // namespace
