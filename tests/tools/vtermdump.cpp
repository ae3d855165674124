// vtermdump: the reference for the vttest screens. Feeds files to libvterm's
// screen layer (80 x 24, 8-bit) and prints, after each file, the same dump
// as termdump --each: "== FILE", the rows without trailing blanks and
// "cursor ROW COL". A native program: it includes no Windows header.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vterm.h>
#include "tests/support/whole_file.h"

namespace {

const int kRows = 24;
const int kColumns = 80;

// The terminal keeps a line-drawing cell as the letter that chose it;
// libvterm turns the letter into its glyph. The glyphs are read back from
// libvterm itself so that both dumps show the letter.
std::map<uint32_t, char> LineDrawingLetters()
{
    std::map<uint32_t, char> letters;
    VTerm* vt = vterm_new(1, kColumns);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    std::string text = "\x1b(0";
    for (char c = 0x5f; c <= 0x7e; c++)
        text += c;
    vterm_input_write(vt, text.data(), text.size());
    for (int col = 0; col <= 0x7e - 0x5f; col++) {
        VTermScreenCell cell;
        VTermPos pos = { 0, col };
        if (vterm_screen_get_cell(screen, pos, &cell) && cell.chars[0] != (uint32_t)(0x5f + col))
            letters[cell.chars[0]] = (char)(0x5f + col);
    }
    vterm_free(vt);
    return letters;
}

void AppendUtf8(std::string* out, uint32_t c)
{
    if (c < 0x80) {
        *out += (char)c;
    } else if (c < 0x800) {
        *out += (char)(0xc0 | (c >> 6));
        *out += (char)(0x80 | (c & 0x3f));
    } else {
        *out += (char)(0xe0 | (c >> 12));
        *out += (char)(0x80 | ((c >> 6) & 0x3f));
        *out += (char)(0x80 | (c & 0x3f));
    }
}

void PrintScreen(VTermScreen* screen, VTermState* state, const std::map<uint32_t, char>& letters)
{
    for (int row = 0; row < kRows; row++) {
        std::string text;
        for (int col = 0; col < kColumns; col++) {
            VTermScreenCell cell;
            VTermPos pos = { row, col };
            uint32_t c = vterm_screen_get_cell(screen, pos, &cell) ? cell.chars[0] : 0;
            auto letter = letters.find(c);
            if (letter != letters.end())
                text += letter->second;
            else
                AppendUtf8(&text, c ? c : ' ');
        }
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        printf("%s\n", text.c_str());
    }
    VTermPos cursor;
    vterm_state_get_cursorpos(state, &cursor);
    printf("cursor %d %d\n", cursor.row, cursor.col);
}

// libvterm keeps its width on a column switch; the terminal erases the
// screen and keeps the cursor where it is, so libvterm gets that erase.
void Feed(VTerm* vt, const std::string& bytes)
{
    static const char* const kSwitches[] = { "\x1b[?3h", "\x1b[?3l" };
    size_t from = 0;
    while (from < bytes.size()) {
        size_t next = std::string::npos;
        for (const char* s : kSwitches) {
            size_t at = bytes.find(s, from);
            if (at != std::string::npos && (next == std::string::npos || at < next))
                next = at;
        }
        size_t end = next == std::string::npos ? bytes.size() : next + 5;
        vterm_input_write(vt, bytes.data() + from, end - from);
        if (next != std::string::npos)
            vterm_input_write(vt, "\x1b[2J", 4);
        from = end;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: vtermdump FILE...\n");
        return 2;
    }
    std::map<uint32_t, char> letters = LineDrawingLetters();
    VTerm* vt = vterm_new(kRows, kColumns);
    vterm_set_utf8(vt, 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    VTermState* state = vterm_obtain_state(vt);
    for (int i = 1; i < argc; i++) {
        std::string bytes;
        if (!ReadWholeFile(argv[i], &bytes)) {
            fprintf(stderr, "vtermdump: cannot read %s\n", argv[i]);
            return 2;
        }
        Feed(vt, bytes);
        const char* slash = strrchr(argv[i], '/');
        printf("== %s\n", slash ? slash + 1 : argv[i]);
        PrintScreen(screen, state, letters);
    }
    vterm_free(vt);
    return 0;
}
