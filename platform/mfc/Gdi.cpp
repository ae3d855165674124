/*
 * Implements the owning wrappers for GDI objects and device contexts. Handles enter through Attach
 * or Adopt and leave through Detach, and the delete methods detach first so that the member no
 * longer names a handle being destroyed. The paint and client DCs reuse CDC but must give their
 * handle back in their own way before the base destructor runs, because that one calls DeleteDC.
 */
#include "platform/win32.h"
#include "platform/mfc/Gdi.h"
#include "platform/mfc/Handles.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/Wnd.h"
#include <cstdlib>

HGDIOBJ CGdiObject::GetSafeHandle() const { return AfxSafeHandle(this, &CGdiObject::m_hObject); }

BOOL CGdiObject::Attach(HGDIOBJ hObject) { return AfxAttachHandle(m_hObject, hObject); }

HGDIOBJ CGdiObject::Detach() { return AfxDetachHandle(m_hObject); }

BOOL CGdiObject::DeleteObject()
{
    // Detach clears m_hObject before the deletion, so a second call or the destructor finds NULL
    // and does nothing.
    return m_hObject && ::DeleteObject(Detach());
}

BOOL CGdiObject::Adopt(HGDIOBJ hObject) { return AfxAdoptHandle(m_hObject, hObject, ::DeleteObject); }

CBitmap* CBitmap::FromHandle(HBITMAP hBitmap)
{
    return AfxTempFromHandle<CBitmap, CGdiObject, HGDIOBJ, &CGdiObject::m_hObject>(hBitmap);
}

BOOL CBitmap::LoadBitmap(UINT nIDResource)
{
    return Adopt(::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource)));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    // Pass a window or screen DC for a colour bitmap; a fresh memory DC holds a monochrome bitmap,
    // and the result would match that.
    return Adopt(::CreateCompatibleBitmap(pDC->GetSafeHdc(), nWidth, nHeight));
}

CFont* CFont::FromHandle(HFONT hFont)
{
    return AfxTempFromHandle<CFont, CGdiObject, HGDIOBJ, &CGdiObject::m_hObject>(hFont);
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* lpLogFont)
{
    return lpLogFont && Adopt(::CreateFontIndirectW(lpLogFont));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCWSTR lpszFaceName, CDC* pDC)
{
    LOGFONTW lf;
    ZeroMemory(&lf, sizeof(lf));
    lf.lfCharSet = DEFAULT_CHARSET;
    // Still tenths of a point here; CreatePointFontIndirect converts it.
    lf.lfHeight = nPointSize;
    if (lpszFaceName)
        lstrcpynW(lf.lfFaceName, lpszFaceName, LF_FACESIZE);
    return CreatePointFontIndirect(&lf, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONTW* lpLogFont, CDC* pDC)
{
    if (!lpLogFont)
        return FALSE;
    // The screen DC is borrowed for measuring only and released below.
    HDC hDC = pDC ? pDC->m_hDC : ::GetDC(NULL);
    LOGFONTW lf = *lpLogFont;
    // Tenths of a point to device pixels, then to the DC's logical units.
    POINT pt = { 0, ::MulDiv(::GetDeviceCaps(hDC, LOGPIXELSY), lf.lfHeight, 720) };
    // DPtoLP also applies the DC's origin, so (0, 0) is converted too and subtracted to leave a
    // pure length.
    POINT ptOrg = { 0, 0 };
    ::DPtoLP(hDC, &pt, 1);
    ::DPtoLP(hDC, &ptOrg, 1);
    // Negative asks for the character height rather than the cell height. At 96 dpi, 90 tenths
    // give 96 * 90 / 720 = 12 pixels, so -12 when logical units are pixels.
    lf.lfHeight = -abs(pt.y - ptOrg.y);
    if (!pDC)
        ::ReleaseDC(NULL, hDC);
    return CreateFontIndirect(&lf);
}

CDC::~CDC()
{
    if (m_hDC)
        ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC hDC)
{
    return AfxTempFromHandle<CDC, CDC, HDC, &CDC::m_hDC>(hDC);
}

HDC CDC::GetSafeHdc() const { return AfxSafeHandle(this, &CDC::m_hDC); }

BOOL CDC::Attach(HDC hDC) { return AfxAttachHandle(m_hDC, hDC); }

HDC CDC::Detach() { return AfxDetachHandle(m_hDC); }

BOOL CDC::CreateCompatibleDC(CDC* pDC)
{
    // A NULL pDC gives a memory DC compatible with the screen.
    return AfxAdoptHandle(m_hDC, ::CreateCompatibleDC(pDC->GetSafeHdc()), ::DeleteDC);
}

BOOL CDC::DeleteDC()
{
    return m_hDC && ::DeleteDC(Detach());
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    if (!m_hDC || !pBitmap)
        return NULL;
    // Returns the bitmap selected before. Select it back before deleting the new one, since a
    // bitmap should not be deleted while a DC holds it.
    return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, pBitmap->m_hObject)));
}

CFont* CDC::SelectObject(CFont* pFont)
{
    if (!m_hDC || !pFont)
        return NULL;
    return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, pFont->m_hObject)));
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    // The background colour stays set, as text drawn next expects.
    ::SetBkColor(m_hDC, clr);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, lpRect, NULL, 0, NULL);
}

CSize CDC::GetTextExtent(LPCWSTR lpszString, int nCount) const
{
    // Stays 0 by 0 if the measurement fails.
    SIZE size = { 0, 0 };
    ::GetTextExtentPoint32W(m_hDC, lpszString, nCount, &size);
    return CSize(size);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd())
{
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
    // Leaves NULL for the base destructor, as a DC from BeginPaint must end with EndPaint and not
    // DeleteDC.
    Detach();
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd())
{
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC()
{
    // A DC from GetDC goes back through ReleaseDC; detaching it here keeps the base destructor
    // from deleting it.
    if (m_hDC)
        ::ReleaseDC(m_hWnd, Detach());
}
