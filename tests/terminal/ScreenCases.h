// Table cases of bytes in, screen rows and cursor out, on a 20 x 5 terminal.
#pragma once
#include "platform/win32.h"
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "TermHarness.h"

struct ScreenCase {
    const char* name;
    std::string input;
    std::vector<std::string> rows;   // from the top; rows not given are empty
    int cursorRow;
    int cursorColumn;
};

const int kCaseColumns = 20;
const int kCaseRows = 5;

inline void RunScreenCases(const std::vector<ScreenCase>& cases)
{
    for (const ScreenCase& c : cases) {
        CTermHarness h;
        ASSERT_TRUE(h.Create(kCaseColumns, kCaseRows, CTermHarness::DefaultOptions())) << c.name;
        h.Feed(c.input);
        for (int r = 0; r < kCaseRows; r++) {
            std::string expected = r < (int)c.rows.size() ? c.rows[r] : std::string();
            EXPECT_EQ(h.Row(r), expected) << c.name << ", row " << r;
        }
        EXPECT_EQ(h.CursorRow(), c.cursorRow) << c.name;
        EXPECT_EQ(h.CursorColumn(), c.cursorColumn) << c.name;
    }
}
