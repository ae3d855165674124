#include "platform/win32.h"
#include "terminal/Terminal.h"

// Placeholder until the renderer lands.
void CTerminal::SetupFont() { m_cxCell = 6; m_cyCell = 10; }
void CTerminal::ApplyAttrColors(CellAttr) {}
int CTerminal::NearestPaletteIndex(COLORREF, int) { return 0; }
void CTerminal::DrawGlyph(int, int, const BYTE*) {}
void CTerminal::DrawTextRun(int, int, const BYTE*, int) {}
void CTerminal::PrepareLineDrawGlyph(int) {}
void CTerminal::RenderLines(int, int) {}
void CTerminal::Paint(HDC, const RECT*) {}
void CTerminal::InvertArea(const RECT*) {}
void CTerminal::CreateCursorCaret(HWND) {}
void CTerminal::DestroyCursorCaret(HWND) {}
