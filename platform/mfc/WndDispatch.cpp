// Calling a message-map handler with the arguments cracked from the
// message, by the handler's shape.
#include "platform/win32.h"
#include "platform/mfc/Wnd.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Gdi.h"

namespace {

// The map stores every handler under one pointer type. F must match the handler's real signature,
// which the compiler cannot check here; nSig is the only guide.
template <class F>
F Handler(const AFX_MSGMAP_ENTRY* pEntry)
{
    return reinterpret_cast<F>(pEntry->pfn);
}

CScrollBar* ScrollBarOf(LPARAM lParam)
{
    // Messages of the window's own scroll bars carry no control.
    return AfxControlFromHandle<CScrollBar>(reinterpret_cast<HWND>(lParam));
}

} // namespace

// Called by OnWndMsg after a map entry is found; nSig picks the case that unpacks wParam and
// lParam.
LRESULT CWnd::DispatchEntry(const AFX_MSGMAP_ENTRY* pEntry, WPARAM wParam, LPARAM lParam)
{
    switch (pEntry->nSig) {
    case AfxSig_vv:
        (this->*Handler<void (CWnd::*)()>(pEntry))();
        break;
    case AfxSig_vW:
        (this->*Handler<void (CWnd::*)(CWnd*)>(pEntry))(FromHandle(reinterpret_cast<HWND>(wParam)));
        break;
    case AfxSig_vuuS:
        (this->*Handler<void (CWnd::*)(UINT, UINT, CScrollBar*)>(pEntry))(
            LOWORD(wParam), HIWORD(wParam), ScrollBarOf(lParam));
        break;
    // For WM_SIZE, lParam 0x00F00140 gives a width of 320 and a height of 240.
    case AfxSig_vuii:
        (this->*Handler<void (CWnd::*)(UINT, int, int)>(pEntry))(
            (UINT)wParam, LOWORD(lParam), HIWORD(lParam));
        break;
    case AfxSig_vup:
        (this->*Handler<void (CWnd::*)(UINT_PTR)>(pEntry))((UINT_PTR)wParam);
        break;
    // This shape and the last one return the handler's own value as the message result.
    case AfxSig_bD:
        return (this->*Handler<BOOL (CWnd::*)(CDC*)>(pEntry))(
            CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
    case AfxSig_vuP:
        (this->*Handler<void (CWnd::*)(UINT, CPoint)>(pEntry))((UINT)wParam, CPoint(lParam));
        break;
    case AfxSig_vuWb:
        (this->*Handler<void (CWnd::*)(UINT, CWnd*, BOOL)>(pEntry))(
            LOWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam));
        break;
    case AfxSig_vus:
        (this->*Handler<void (CWnd::*)(UINT, LPCWSTR)>(pEntry))(
            (UINT)wParam, reinterpret_cast<LPCWSTR>(lParam));
        break;
    case AfxSig_lwl:
        return (this->*Handler<LRESULT (CWnd::*)(WPARAM, LPARAM)>(pEntry))(wParam, lParam);
    }
    // Handlers without a return value answer 0. OnWndMsg reports the message as handled whatever
    // happens here, so a new shape needs its own case.
    return 0;
}
