// Reading the terminal's back buffer in tests.
#pragma once
#include "platform/win32.h"

class CBackBuffer;

// The colour-table index at (x, y), counted from the top; the DIB is
// stored bottom-up.
BYTE BackBufferPixel(const CBackBuffer* buffer, int x, int y);

// The entry GDI draws for a colour: the nearest in the DIB's colour table
// as the DIB reads it, the first one on ties.
BYTE NearestTableIndex(const CBackBuffer* buffer, COLORREF color);

// Number of pixels of the rectangle that hold the given index.
int CountPixels(const CBackBuffer* buffer, const RECT& rect, BYTE index);
