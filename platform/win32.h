// First include of every source file: the Windows headers in the order
// Winelib needs them (winsock2 before windows).
#pragma once
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <windows.h>
