/*
 * Moves values between dialog controls and variables, in the direction m_bSaveAndValidate gives. A
 * DDX_ function asks the CDataExchange for its control, and the exchange remembers that window, so
 * a DDV_ check must come right after its DDX_ call. Integers share one routine that works in 64
 * bits. On bad input Fail sets m_bFailed, after which PrepareCtrl hands out NULL and later
 * transfers are skipped.
 */
#include "platform/win32.h"
#include "platform/mfc/DataExchange.h"
#include "platform/mfc/WinApp.h"
#include <climits>

namespace {

// Beyond every range exchanged here, and far from overflowing.
const long long kTooLarge = 100000000000LL;

// Decimal text with optional blanks around it and a sign; FALSE for
// anything else or a value outside [lo, hi].
BOOL ParseInteger(LPCWSTR p, long long lo, long long hi, long long* pValue)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    BOOL bNegative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // At least one digit is required, so an empty text or a lone sign is refused.
    if (*p < '0' || *p > '9')
        return FALSE;
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // Checked after each digit, so v stays near 10^12 at most and a very long number cannot
        // overflow.
        if (v > kTooLarge)
            return FALSE;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    v = bNegative ? -v : v;
    // Anything left after the trailing blanks is junk, as in "12a". The sign is already applied,
    // so -2147483648 passes for an int.
    if (*p || v < lo || v > hi)
        return FALSE;
    *pValue = v;
    return TRUE;
}

void ExchangeInteger(CDataExchange* pDX, int nIDC, long long& value, long long lo,
                     long long hi, LPCWSTR pszFormat, LPCWSTR pszPrompt)
{
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (!hWndCtrl)
        return;
    CString text;
    if (!pDX->m_bSaveAndValidate) {
        text.Format(pszFormat, value);
        ::SetWindowTextW(hWndCtrl, text);
        return;
    }
    CWnd::FromHandle(hWndCtrl)->GetWindowText(text);
    if (!ParseInteger(text, lo, hi, &value)) {
        // The box comes before Fail because it takes the focus, which Fail then puts on the edit.
        AfxMessageBox(pszPrompt, MB_ICONEXCLAMATION);
        pDX->Fail();
    }
}

} // namespace

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_bFailed(FALSE),
      m_hWndLastControl(NULL), m_bEditLastControl(FALSE)
{
}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    // Returning before the last control is touched keeps it pointing at the field that failed.
    if (m_bFailed)
        return NULL;
    HWND hWndCtrl = ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), nIDC);
    m_hWndLastControl = hWndCtrl;
    m_bEditLastControl = FALSE;
    return hWndCtrl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND hWndCtrl = PrepareCtrl(nIDC);
    // Set after PrepareCtrl, which clears the flag.
    m_bEditLastControl = hWndCtrl != NULL;
    return hWndCtrl;
}

void CDataExchange::Fail()
{
    m_bFailed = TRUE;
    if (!m_hWndLastControl)
        return;
    ::SetFocus(m_hWndLastControl);
    // 0 to -1 selects the whole text, ready to be typed over.
    if (m_bEditLastControl)
        ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (!hWndCtrl)
        return;
    if (pDX->m_bSaveAndValidate)
        CWnd::FromHandle(hWndCtrl)->GetWindowText(value);
    else
        ::SetWindowTextW(hWndCtrl, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    // Starts as the current value, so a refused text or a missing control leaves value unchanged.
    long long v = value;
    ExchangeInteger(pDX, nIDC, v, INT_MIN, INT_MAX, L"%I64d", L"Please enter an integer.");
    value = (int)v;
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    // A long long holds the full UINT range, and "-1" is refused rather than wrapping to
    // 4294967295.
    long long v = value;
    ExchangeInteger(pDX, nIDC, v, 0, UINT_MAX, L"%I64d", L"Please enter a positive integer.");
    value = (UINT)v;
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (!hWndCtrl)
        return;
    if (pDX->m_bSaveAndValidate)
        value = (int)::SendMessageW(hWndCtrl, BM_GETCHECK, 0, 0);
    else
        ::SendMessageW(hWndCtrl, BM_SETCHECK, (WPARAM)value, 0);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // Already attached by an earlier exchange; the remembered last control stays as it was.
    if (rControl.m_hWnd)
        return;
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (!hWndCtrl || !rControl.SubclassWindow(hWndCtrl))
        pDX->Fail();
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    HWND hWndCtrl = pDX->m_hWndLastControl;
    if (pDX->m_bFailed || !hWndCtrl)
        return;
    if (!pDX->m_bSaveAndValidate) {
        ::SendMessageW(hWndCtrl, EM_LIMITTEXT, nChars, 0);
        return;
    }
    // With nChars 10, a length of 10 passes and 11 is refused.
    if (value.GetLength() > nChars) {
        CString prompt;
        prompt.Format(L"Enter no more than %d characters.", nChars);
        AfxMessageBox(prompt, MB_ICONEXCLAMATION);
        pDX->Fail();
    }
}
