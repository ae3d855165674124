// Message maps: a static table per class, chained to the base class's
// table, of {message, code, first id, last id, handler shape, member}.
// The entry macros check the handler's shape at compile time.
#pragma once
#include "platform/win32.h"
#include <commctrl.h>

class CCmdTarget;
typedef void (CCmdTarget::*AFX_PMSG)();

#define afx_msg

// Command entries carry this code for menus, accelerators and posted
// commands (lParam 0).
#define CN_COMMAND 0

// Handler shapes. Command shapes call a CCmdTarget member, the others a
// CWnd member.
enum AfxSig {
    AfxSig_end = 0,
    AfxSigCmd_v,        // void ()                         ON_COMMAND, control notifications
    AfxSigCmd_RANGE,    // void (UINT id)                  ON_COMMAND_RANGE
    AfxSigNotify_v,     // void (NMHDR*, LRESULT*)         ON_NOTIFY
    AfxSig_vv,          // void ()                         WM_DESTROY, WM_PAINT, WM_CLOSE
    AfxSig_vW,          // void (CWnd*)                    WM_SETFOCUS
    AfxSig_vuuS,        // void (UINT, UINT, CScrollBar*)  WM_VSCROLL, WM_HSCROLL
    AfxSig_vuii,        // void (UINT, int, int)           WM_SIZE
    AfxSig_vup,         // void (UINT_PTR)                 WM_TIMER
    AfxSig_bD,          // BOOL (CDC*)                     WM_ERASEBKGND
    AfxSig_vuP,         // void (UINT, CPoint)             mouse buttons and moves
    AfxSig_vuWb,        // void (UINT, CWnd*, BOOL)        WM_ACTIVATE
    AfxSig_vus,         // void (UINT, LPCWSTR)            WM_SETTINGCHANGE
    AfxSig_lwl          // LRESULT (WPARAM, LPARAM)        ON_MESSAGE
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    UINT_PTR nSig;
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP() \
protected: \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    virtual const AFX_MSGMAP* GetMessageMap() const;

#define BEGIN_MESSAGE_MAP(theClass, baseClass) \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() \
    { \
        typedef theClass ThisClass; \
        typedef baseClass TheBaseClass; \
        (void)sizeof(ThisClass*); \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP() \
            { 0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0 } \
        }; \
        static const AFX_MSGMAP messageMap = { &TheBaseClass::GetThisMessageMap, &_messageEntries[0] }; \
        return &messageMap; \
    }

// The member checked against its shape, then stored untyped.
#define AFX_CMD_PMSG(shape, member) \
    reinterpret_cast<AFX_PMSG>(static_cast<shape>(&ThisClass::member))
#define AFX_WND_ENTRY(msg, sig, shape, member) \
    { msg, 0, 0, 0, sig, AFX_CMD_PMSG(shape, member) },

#define ON_COMMAND(id, memberFxn) \
    { WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), AfxSigCmd_v, \
      AFX_CMD_PMSG(void (CCmdTarget::*)(), memberFxn) },
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
    { WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), AfxSigCmd_RANGE, \
      AFX_CMD_PMSG(void (CCmdTarget::*)(UINT), memberFxn) },
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
    { WM_COMMAND, (UINT)(wNotifyCode), (UINT)(id), (UINT)(id), AfxSigCmd_v, \
      AFX_CMD_PMSG(void (CCmdTarget::*)(), memberFxn) },
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_NOTIFY(wNotifyCode, id, memberFxn) \
    { WM_NOTIFY, (UINT)(wNotifyCode), (UINT)(id), (UINT)(id), AfxSigNotify_v, \
      AFX_CMD_PMSG(void (CWnd::*)(NMHDR*, LRESULT*), memberFxn) },
#define ON_MESSAGE(message, memberFxn) \
    AFX_WND_ENTRY(message, AfxSig_lwl, LRESULT (CWnd::*)(WPARAM, LPARAM), memberFxn)

#define ON_WM_DESTROY() AFX_WND_ENTRY(WM_DESTROY, AfxSig_vv, void (CWnd::*)(), OnDestroy)
#define ON_WM_PAINT() AFX_WND_ENTRY(WM_PAINT, AfxSig_vv, void (CWnd::*)(), OnPaint)
#define ON_WM_CLOSE() AFX_WND_ENTRY(WM_CLOSE, AfxSig_vv, void (CWnd::*)(), OnClose)
#define ON_WM_SETFOCUS() AFX_WND_ENTRY(WM_SETFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnSetFocus)
#define ON_WM_VSCROLL() \
    AFX_WND_ENTRY(WM_VSCROLL, AfxSig_vuuS, void (CWnd::*)(UINT, UINT, CScrollBar*), OnVScroll)
#define ON_WM_HSCROLL() \
    AFX_WND_ENTRY(WM_HSCROLL, AfxSig_vuuS, void (CWnd::*)(UINT, UINT, CScrollBar*), OnHScroll)
#define ON_WM_SIZE() AFX_WND_ENTRY(WM_SIZE, AfxSig_vuii, void (CWnd::*)(UINT, int, int), OnSize)
#define ON_WM_TIMER() AFX_WND_ENTRY(WM_TIMER, AfxSig_vup, void (CWnd::*)(UINT_PTR), OnTimer)
#define ON_WM_ERASEBKGND() \
    AFX_WND_ENTRY(WM_ERASEBKGND, AfxSig_bD, BOOL (CWnd::*)(CDC*), OnEraseBkgnd)
#define ON_WM_LBUTTONDOWN() \
    AFX_WND_ENTRY(WM_LBUTTONDOWN, AfxSig_vuP, void (CWnd::*)(UINT, CPoint), OnLButtonDown)
#define ON_WM_LBUTTONUP() \
    AFX_WND_ENTRY(WM_LBUTTONUP, AfxSig_vuP, void (CWnd::*)(UINT, CPoint), OnLButtonUp)
#define ON_WM_MOUSEMOVE() \
    AFX_WND_ENTRY(WM_MOUSEMOVE, AfxSig_vuP, void (CWnd::*)(UINT, CPoint), OnMouseMove)
#define ON_WM_ACTIVATE() \
    AFX_WND_ENTRY(WM_ACTIVATE, AfxSig_vuWb, void (CWnd::*)(UINT, CWnd*, BOOL), OnActivate)
#define ON_WM_SETTINGCHANGE() \
    AFX_WND_ENTRY(WM_SETTINGCHANGE, AfxSig_vus, void (CWnd::*)(UINT, LPCWSTR), OnSettingChange)
