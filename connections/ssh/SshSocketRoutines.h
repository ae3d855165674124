// Two socket routines of the SSH code and the main window.
#pragma once
#include "platform/win32.h"
#include "terminal/AnsiBuffer.h"

// The dotted local address of a connected socket; FALSE (text empty) when
// it cannot be had.
BOOL GetSocketLocalAddress(SOCKET socket, CAnsiBuffer* text);

// Replaces a dotted address by the name a reverse lookup gives, but only
// when that name contains a '.'; FALSE leaves the text as it was.
BOOL ReverseLookupHost(CAnsiBuffer* text);
