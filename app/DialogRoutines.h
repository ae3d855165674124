// Painting and scrolling routines the program's dialogs share. A dialog
// that scrolls keeps its scroll offset in its window's GWLP_USERDATA slot
// and uses that slot for nothing else.
#pragma once
#include "platform/win32.h"

// TRUE when the screen has more than 96 dots per inch horizontally.
BOOL IsHighDpiScreen();

// font->lfHeight holds tenths of a point on entry; it becomes the
// character height in pixels for dc (the screen when NULL). The caller
// deletes the font.
HFONT CreateScaledFont(LOGFONTW* font, HDC dc);

BOOL FillSolidColor(HDC dc, const RECT* rect, COLORREF color);

// Paints the bold title band at the top of rect and the separator below
// it; rect becomes the separator's rectangle. Returns the y just below.
int DrawDialogTitle(HDC dc, RECT* rect, LPCWSTR title);

int GetDialogScrollPos(HWND dialog);
int GetDialogContentBottom(HWND dialog);
void ScrollDialogChildren(HWND dialog, int pos);

// Both lists are control ids ended by 0; either may be NULL.
void AdjustForScrollBar(HWND dialog, const UINT* widen, const UINT* move, BOOL narrow);

// Pairs of (up-down id, buddy id), ended by a pair whose first id is 0.
void ReattachUpDownBuddies(HWND dialog, const UINT pairs[][2]);

void HandleDialogVScroll(HWND dialog, UINT code, int thumbPos);
BOOL UpdateDialogScroll(HWND dialog, BOOL enable);

// A full-screen dialog's title shows in the navigation bar: the window
// itself has no caption bar. Called before the dialog is sized.
void RemoveDialogCaption(HWND dialog);

// The WM_VSCROLL handling of every scrollable dialog: HandleDialogVScroll
// while the dialog has its scroll bar.
void OnDialogVScroll(HWND dialog, UINT code, int thumbPos);

// Lays the dialog out again from the template of the screen's shape:
// templates[0] when it is taller than wide, [1] wider than tall, [2]
// square. Nothing moves when *orientation (1, -1, 0) names that shape
// already; else it becomes that shape. TRUE when the layout changed.
BOOL RelayoutForScreenShape(HINSTANCE resources, HWND dialog, const UINT templates[3],
                            int* orientation);
