// CString::FormatV: our own printf walker, so results have no length
// limit and %f works (wvsprintfW stops at 1024 characters and has no
// floating point). Numbers go through the C library's narrow snprintf;
// strings and characters are copied here.
#include "platform/win32.h"
#include "platform/mfc/String.h"
#include <cstdio>
#include <cstring>

namespace {

// SizeLong is read like SizeDefault, because a Windows long is 32 bits; on strings and characters
// the wide and narrow fields decide instead.
enum ArgSize { SizeDefault, SizeShort, SizeLong, SizeLongLong, SizePtr };

struct Spec {
    char flags[8];
    int width;       // -1: none
    int precision;   // -1: none
    ArgSize size;
    BOOL narrow;     // h on strings and characters, or %S / %C
    BOOL wide;       // l or w on strings and characters
    WCHAR conv;
};

BOOL IsFlag(WCHAR ch) { return ch == '-' || ch == '+' || ch == ' ' || ch == '#' || ch == '0'; }

// Moves p past the digits. No digits give 0, so "%.f" means precision 0. The limit is tested
// before each step, so the result is at most 999999 and cannot overflow.
int ReadNumber(LPCWSTR& p)
{
    int n = 0;
    while (*p >= '0' && *p <= '9' && n < 100000)
        n = n * 10 + (*p++ - '0');
    return n;
}

// A '*' takes its value from the arguments; a negative width means '-'.
int ReadCount(LPCWSTR& p, va_list& args, Spec& spec, BOOL isWidth)
{
    if (*p != '*')
        return ReadNumber(p);
    ++p;
    int n = va_arg(args, int);
    // A '*' width of -5 becomes the '-' flag and width 5. A negative precision falls through to
    // -1, as if none had been given.
    if (n < 0 && isWidth) {
        size_t len = strlen(spec.flags);
        if (len + 1 < sizeof(spec.flags)) {
            spec.flags[len] = '-';
            spec.flags[len + 1] = 0;
        }
        n = -n;
    }
    return n < 0 ? -1 : n;
}

// Longer prefixes are tested before the shorter ones they begin with: I64 and I32 before I, ll
// before l. I32 leaves SizeDefault, which is already 32 bits.
void ReadSize(LPCWSTR& p, Spec& spec)
{
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
        spec.size = SizeLongLong;
        p += 3;
    } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
        p += 3;
    } else if (p[0] == 'I') {
        spec.size = SizePtr;
        ++p;
    } else if (p[0] == 'l' && p[1] == 'l') {
        spec.size = SizeLongLong;
        p += 2;
    } else if (p[0] == 'h') {
        spec.size = SizeShort;
        spec.narrow = TRUE;
        ++p;
    } else if (p[0] == 'l' || p[0] == 'w') {
        spec.size = SizeLong;
        spec.wide = TRUE;
        ++p;
    } else if (p[0] == 'z') {
        spec.size = SizePtr;
        ++p;
    }
}

// Reads flags, width, precision, size and conversion in that order: "%-08.3I64d" gives flags "-0",
// width 8, precision 3, SizeLongLong and 'd'. Returns FALSE when the format ends before a
// conversion letter. The argument list is passed by reference here and in the helpers, so that a
// value taken by one is not taken again by the next.
BOOL ParseSpec(LPCWSTR& p, va_list& args, Spec& spec)
{
    // Zeroing also keeps flags terminated, since the loop below never fills its last byte.
    memset(&spec, 0, sizeof(spec));
    size_t nFlags = 0;
    for (; IsFlag(*p); ++p)
        if (nFlags + 1 < sizeof(spec.flags))
            spec.flags[nFlags++] = (char)*p;
    spec.width = (*p == '*' || (*p >= '0' && *p <= '9')) ? ReadCount(p, args, spec, TRUE) : -1;
    spec.precision = -1;
    if (*p == '.') {
        ++p;
        spec.precision = ReadCount(p, args, spec, FALSE);
    }
    ReadSize(p, spec);
    spec.conv = *p;
    if (!spec.conv)
        return FALSE;
    ++p;
    return TRUE;
}

// Pads with spaces up to the width, counted in UTF-16 units: width 6 and n 4 add two. A '0' flag
// has no effect here; zero padding of numbers is left to snprintf.
void AppendPadded(CString& out, LPCWSTR text, int n, const Spec& spec)
{
    BOOL left = strchr(spec.flags, '-') != NULL;
    int pad = spec.width > n ? spec.width - n : 0;
    if (!left && pad)
        out += CString(L' ', pad);
    out += CString(text, n);
    if (left && pad)
        out += CString(L' ', pad);
}

void AppendNarrow(CString& out, const char* text, int n, const Spec& spec)
{
    CString wide;
    // This first call only measures. Padding waits until after conversion, so the width counts
    // wide characters while the precision of a narrow string has already counted bytes.
    int nWide = n > 0 ? MultiByteToWideChar(CP_ACP, 0, text, n, NULL, 0) : 0;
    LPWSTR p = wide.GetBuffer(nWide);
    if (!p)
        return;
    MultiByteToWideChar(CP_ACP, 0, text, n, p, nWide);
    // Given an explicit input length, the conversion writes no terminator, so the length is passed
    // instead of measured.
    wide.ReleaseBuffer(nWide);
    AppendPadded(out, wide, nWide, spec);
}

template <class C>
int LimitedLength(const C* s, int precision)
{
    int n = 0;
    while (s[n] && (precision < 0 || n < precision))
        ++n;
    return n;
}

void AppendString(CString& out, va_list& args, const Spec& spec)
{
    // h makes any string narrow, and %S is narrow unless l or w precedes it; plain %s is wide. The
    // choice must match the pointer the caller passed, as nothing here can check it.
    BOOL narrow = spec.narrow || (spec.conv == 'S' && !spec.wide);
    if (narrow) {
        const char* s = va_arg(args, const char*);
        if (!s)
            s = "(null)";
        AppendNarrow(out, s, LimitedLength(s, spec.precision), spec);
        return;
    }
    LPCWSTR s = va_arg(args, LPCWSTR);
    // Precision cuts this text too: "%.3s" with NULL gives "(nu".
    if (!s)
        s = L"(null)";
    AppendPadded(out, s, LimitedLength(s, spec.precision), spec);
}

void AppendChar(CString& out, va_list& args, const Spec& spec)
{
    // Characters narrower than int are promoted when passed through "...", so both kinds are read
    // as int and cut down afterwards.
    int ch = va_arg(args, int);
    if (spec.narrow || (spec.conv == 'C' && !spec.wide)) {
        char c = (char)ch;
        AppendNarrow(out, &c, 1, spec);
        return;
    }
    WCHAR w = (WCHAR)ch;
    AppendPadded(out, &w, 1, spec);
}

// The narrow printf directive for one number: flags, width, precision,
// the C length for the value as widened, and the conversion.
void BuildNarrowSpec(char* buf, size_t size, const Spec& spec, const char* length)
{
    char width[16] = "", precision[16] = "";
    if (spec.width >= 0)
        snprintf(width, sizeof(width), "%d", spec.width);
    if (spec.precision >= 0)
        snprintf(precision, sizeof(precision), ".%d", spec.precision);
    // "%08lx" comes out as "%08llx": the caller's size prefix is replaced by the length that fits
    // the widened value.
    snprintf(buf, size, "%%%s%s%s%s%c", spec.flags, width, precision, length, (char)spec.conv);
}

// Takes the argument at its passed size, then widens it so that one "ll" directive prints every
// signed size. A short arrives as int and is cut back first, so %hd with 65535 prints -1.
long long SignedArg(va_list& args, ArgSize size)
{
    switch (size) {
    case SizeShort: return (short)va_arg(args, int);
    case SizeLongLong: return va_arg(args, long long);
    case SizePtr: return va_arg(args, INT_PTR);
    default: return va_arg(args, int);
    }
}

// Widens without sign extension: %x with -1 prints ffffffff, not sixteen f's.
unsigned long long UnsignedArg(va_list& args, ArgSize size)
{
    switch (size) {
    case SizeShort: return (unsigned short)va_arg(args, unsigned int);
    case SizeLongLong: return va_arg(args, unsigned long long);
    case SizePtr: return va_arg(args, UINT_PTR);
    default: return va_arg(args, unsigned int);
    }
}

// snprintf into a local buffer, or a heap one for very wide fields.
template <class T>
void AppendFormatted(CString& out, const char* directive, const Spec& spec, T value)
{
    char local[384];
    // 340 leaves room for the largest double under %f, 309 digits before the point, besides sign
    // and default decimals. Width 44 needs 384 and stays local; 45 goes to the heap.
    int need = (spec.width > spec.precision ? spec.width : spec.precision) + 340;
    char* buf = need <= (int)sizeof(local) ? local : new char[need];
    if (!buf)
        return;
    int n = snprintf(buf, need, directive, value);
    // snprintf has applied width and flags already, so the text is appended with an empty spec to
    // avoid padding it twice.
    Spec plain;
    memset(&plain, 0, sizeof(plain));
    plain.width = -1;
    // snprintf returns the length it wanted, which is clipped to what the buffer can hold.
    if (n > 0)
        AppendNarrow(out, buf, n < need ? n : need - 1, plain);
    if (buf != local)
        delete[] buf;
}

BOOL AppendNumber(CString& out, va_list& args, const Spec& spec)
{
    char directive[64];
    switch (spec.conv) {
    case 'd': case 'i':
        BuildNarrowSpec(directive, sizeof(directive), spec, "ll");
        AppendFormatted(out, directive, spec, SignedArg(args, spec.size));
        return TRUE;
    case 'u': case 'x': case 'X': case 'o':
        BuildNarrowSpec(directive, sizeof(directive), spec, "ll");
        AppendFormatted(out, directive, spec, UnsignedArg(args, spec.size));
        return TRUE;
    case 'f': case 'e': case 'E': case 'g': case 'G':
        BuildNarrowSpec(directive, sizeof(directive), spec, "");
        AppendFormatted(out, directive, spec, va_arg(args, double));
        return TRUE;
    }
    return FALSE;
}

} // namespace

void CString::FormatV(LPCWSTR pszFormat, va_list argList)
{
    // Built apart and swapped in at the end, so an argument may point into this very string, as in
    // str.Format(L"%s!", (LPCWSTR)str).
    CString out;
    va_list args;
    // The copy leaves the caller's list where it was and gives the helpers a true va_list to take
    // by reference.
    va_copy(args, argList);
    for (LPCWSTR p = pszFormat ? pszFormat : L""; *p;) {
        LPCWSTR start = p;
        while (*p && *p != '%')
            ++p;
        out.Append(start, (int)(p - start));
        if (!*p)
            break;
        LPCWSTR directive = p++;
        Spec spec;
        if (*p == '%') {
            out += L'%';
            ++p;
        } else if (!ParseSpec(p, args, spec)) {
            // The format ended inside a directive: the rest is kept as text, so "abc%5" stays
            // "abc%5".
            out += directive;
            break;
        } else if (spec.conv == 's' || spec.conv == 'S') {
            AppendString(out, args, spec);
        } else if (spec.conv == 'c' || spec.conv == 'C') {
            AppendChar(out, args, spec);
        } else if (!AppendNumber(out, args, spec)) {
            out.Append(directive, (int)(p - directive));   // unknown: as written
        }
    }
    va_end(args);
    Swap(out);
}
