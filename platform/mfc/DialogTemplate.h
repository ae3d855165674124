// Dialog templates rewritten to name the application's main window class.
#pragma once
#include "platform/win32.h"

// A copy of the RT_DIALOG template (either layout) whose window class is
// pszClass; NULL when the template is malformed or memory ran out. The
// caller frees it with delete[].
BYTE* AfxTemplateWithClass(const BYTE* pTemplate, DWORD cbTemplate, LPCWSTR pszClass);

// pszClass registered for hInstance as a copy of the system dialog class.
BOOL AfxRegisterDialogClass(HINSTANCE hInstance, LPCWSTR pszClass);
