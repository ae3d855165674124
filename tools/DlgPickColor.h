// The colour picker: a small pop-up with the palette picture and two
// swatches, the colour under the pen above the one it was opened with.
// Lifting the pen over the palette or a swatch accepts the new colour;
// sliding back onto the old swatch brings the old colour back.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"

class CDlgPickColor : public CDialog {
public:
    CDlgPickColor(COLORREF initial, CWnd* pParent);
    virtual ~CDlgPickColor();

    virtual BOOL OnInitDialog();

    // A one-pixel frame just inside rc as four strips: top, right, bottom,
    // left. FALSE at the first strip that fails.
    static BOOL DrawFrameRect(HDC dc, const RECT* rc, HBRUSH brush);

    CBitmap m_bmpPalette;
    COLORREF m_crOld;
    POINT m_ptPos;          // screen place of the top-left corner; (-1, -1) the default
    RECT m_rcPalette;
    RECT m_rcNew;
    RECT m_rcOld;
    COLORREF m_crNew;       // the result after IDOK

protected:
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg void OnClose();
    afx_msg void OnPaint();
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void PaintSwatch(HDC dc, const RECT& rc, COLORREF color);
    void ShowNewColor(COLORREF color);
    BOOL HasCapture();
};
