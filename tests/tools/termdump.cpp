// termdump: feeds files to a terminal as a session would and prints its
// screen, cursor and the messages it sent to its owner.
#include "platform/win32.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "terminal/SessionEvent.h"
#include "TermHarness.h"
#include "tests/support/whole_file.h"

namespace {

// Fail prints this text after its own message, so any change to the options parsed in main belongs
// here too.
const char kUsage[] =
    "usage: termdump [--cols N] [--rows N] [--codepage CP] [--autowrap] [--attrs] [--each] FILE...\n"
    "Feeds the files' bytes to a terminal of N columns and rows (default 80 x 24,\n"
    "code page 1252, auto-wrap off) in blocks of 1024 bytes, then prints every\n"
    "screen row as UTF-8 without trailing blanks, 'cursor ROW COL', and one\n"
    "'reply HEX' or 'column-mode N' line per message to the owner, in order.\n"
    "--attrs adds one line of attribute words (hex) per row.\n"
    "--each prints '== FILE' and the screen and cursor after each file.\n";

// Returns the exit code 2, so main can report and leave in one statement; the text goes to stderr
// and stdout holds nothing but the dump.
int Fail(const char* message, const char* detail)
{
    fprintf(stderr, "termdump: %s%s\n%s", message, detail, kUsage);
    return 2;
}

BOOL ParseCount(const char* text, int low, int high, int* out)
{
    char* end = NULL;
    long value = text ? strtol(text, &end, 10) : 0;
    // The order matters: a missing value leaves end NULL, and the first test stops before it is
    // read. "80x" fails because strtol stops at the x, and a number too big for long is clamped to
    // a limit that the range test rejects. On failure *out keeps its old value.
    if (!text || !*text || *end || value < low || value > high)
        return FALSE;
    *out = (int)value;
    return TRUE;
}

// The GDI character set that goes with a code page; FALSE for one the
// system does not know.
BOOL SetCodePage(UINT codePage, TERMINAL_OPTIONS* options)
{
    static const struct { UINT codePage; BYTE charset; } kDoubleByte[] = {
        { 932, 128 }, { 936, 134 }, { 949, 129 }, { 950, 136 },
    };
    if (!IsValidCodePage(codePage))
        return FALSE;
    options->codePage = codePage;
    // Reset first, so that the last --codepage wins: 932 followed by 1252 ends with charset 0 and
    // doubleByte FALSE.
    options->charset = 0;
    options->doubleByte = FALSE;
    for (const auto& entry : kDoubleByte) {
        if (entry.codePage == codePage) {
            options->charset = entry.charset;
            options->doubleByte = TRUE;
        }
    }
    return TRUE;
}

void PrintEvent(const TermEvent& e)
{
    if (e.code == SE_COLUMN_MODE) {
        printf("column-mode %ld\n", (long)e.value);
        return;
    }
    printf("reply ");
    // The unsigned type keeps bytes from 0x80 up at two digits; a signed 0x9b would print as
    // ffffff9b.
    for (unsigned char c : e.text)
        printf("%02x", c);
    printf("\n");
}

void PrintScreen(const CTermHarness& h, int rows, BOOL attrs)
{
    for (int r = 0; r < rows; r++)
        printf("%s\n", h.RowUtf8(r).c_str());
    // Attribute rows follow as a block of their own after the last text row, and the cursor line
    // closes the dump.
    for (int r = 0; attrs && r < rows; r++)
        printf("%s\n", h.RowAttrs(r).c_str());
    printf("cursor %d %d\n", h.CursorRow(), h.CursorColumn());
}

// Returns a pointer into path, not a copy: "a/b/x.txt" gives "x.txt", and a path without '/' comes
// back whole.
const char* BaseName(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace

int main(int argc, char** argv)
{
    int columns = 80;
    int rows = 24;
    BOOL attrs = FALSE;
    BOOL each = FALSE;
    TERMINAL_OPTIONS options = CTermHarness::DefaultOptions();
    std::vector<const char*> files;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : NULL;
        int codePage = 0;
        if (!strcmp(arg, "--cols") || !strcmp(arg, "--rows")) {
            // Both names passed the test above, so the third character is enough to tell --cols
            // from --rows. An option at the end of the line has a NULL value, which ParseCount
            // refuses.
            if (!ParseCount(value, 1, 1000, arg[2] == 'c' ? &columns : &rows))
                return Fail("bad count for ", arg);
            // Steps over the value, which would otherwise be taken for a file name.
            i++;
        } else if (!strcmp(arg, "--codepage")) {
            if (!ParseCount(value, 1, 65535, &codePage) || !SetCodePage(codePage, &options))
                return Fail("unknown code page ", value ? value : "");
            i++;
        } else if (!strcmp(arg, "--autowrap")) {
            options.autoWrap = TRUE;
        } else if (!strcmp(arg, "--attrs")) {
            attrs = TRUE;
        } else if (!strcmp(arg, "--each")) {
            each = TRUE;
        } else if (arg[0] == '-' && arg[1] == '-') {
            return Fail("unknown option ", arg);
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty())
        return Fail("no input file", "");
    // Every file is read before the terminal exists, so an unreadable one ends the run with
    // nothing on stdout.
    std::vector<std::string> contents(files.size());
    for (size_t i = 0; i < files.size(); i++) {
        if (!ReadWholeFile(files[i], &contents[i]))
            return Fail("cannot read ", files[i]);
    }
    CTermHarness h;
    if (!h.Create(columns, rows, options) || !h.term->HasFont())
        return Fail("cannot create the terminal", "");
    // The same harness takes the files in command line order; with --each a dump therefore shows
    // the screen after this file and those before it.
    for (size_t i = 0; i < contents.size(); i++) {
        h.Feed(contents[i]);
        if (each) {
            printf("== %s\n", BaseName(files[i]));
            PrintScreen(h, rows, attrs);
        }
    }
    if (!each)
        PrintScreen(h, rows, attrs);
    // Messages come once, after the last screen, with --each as well.
    for (const TermEvent& e : h.events)
        PrintEvent(e);
    return 0;
}
