#include "platform/win32.h"
#include "terminal/BitmapFont.h"

// Placeholder until the renderer lands.
int GetBitmapFontInfo(int, BitmapFontInfo*) { return -1; }
int GetBitmapFontCount() { return 2; }
int GetBitmapFontPointSize(int) { return 0; }
int GetBitmapFontCharset(int) { return 0; }
CBitmapFont::CBitmapFont() : m_hBitmap(NULL), m_hOldBitmap(NULL), m_hDC(NULL), m_info(), m_flags(0) {}
CBitmapFont::~CBitmapFont() {}
BOOL CBitmapFont::Load(int) { return FALSE; }
void CBitmapFont::Release() {}
void CBitmapFont::DrawString(HDC, int, int, const BYTE*, int) {}
BOOL CBitmapFont::GetTextExtent(const char*, SIZE*) { return FALSE; }
void CBitmapFont::SetUnderline(BOOL) {}
int CBitmapFont::GetCellWidth() const { return 0; }
int CBitmapFont::GetCellHeight() const { return 0; }
int CBitmapFont::GetPointSize() const { return 0; }
int CBitmapFont::GetCharset() const { return 0; }
