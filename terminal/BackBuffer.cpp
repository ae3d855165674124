#include "platform/win32.h"
#include "terminal/BackBuffer.h"

// Placeholder until the renderer lands.
CBackBuffer::CBackBuffer(int, int) : m_hDC(NULL), m_hDib(NULL), m_hOldBitmap(NULL), m_pBits(NULL) {}
CBackBuffer::~CBackBuffer() {}
