// Built without the program's resources: no built-in font can be loaded.
#include "platform/win32.h"
#include "RenderTerminalFixture.h"
#include "terminal/BackBuffer.h"
#include "terminal/BitmapFont.h"

namespace {

TEST(RenderNoResources, BitmapFontLoadFailsWithoutHalfLoading)
{
    CBitmapFont font;
    EXPECT_FALSE(font.Load(0));
    EXPECT_EQ(font.m_info.resourceId, 0u);
    EXPECT_EQ(font.m_hDC, nullptr);
    // A second try must fail again, not take the entry for loaded.
    EXPECT_FALSE(font.Load(0));
    SIZE size;
    EXPECT_FALSE(font.GetTextExtent("a", &size));
}

TEST_F(RenderTerminalTest, BuiltInFontThatCannotBeLoadedFallsBackToTheSystemFont)
{
    Open(RenderOptions(1));
    EXPECT_EQ(m_term->m_pBitmapFont, nullptr);
    EXPECT_NE(m_term->m_hFont, nullptr);
    EXPECT_GT(m_term->m_cxCell, 0);
    EXPECT_GT(m_term->m_cyCell, 0);
}

TEST_F(RenderTerminalTest, NoFontAtAllFailsOnceAndKeepsTheCellSize)
{
    Open(SystemFontOptions(L"Liberation Mono"));
    int cx = m_term->m_cxCell, cy = m_term->m_cyCell;
    CBackBuffer broken(0, 0);
    CBackBuffer* drawn = m_term->m_pBackBuffer;
    m_term->DeselectSystemFont();
    m_term->m_pBackBuffer = &broken;
    m_term->m_options.fontNumber = 1;
    EXPECT_FALSE(m_term->SetupFont());
    m_term->m_pBackBuffer = drawn;
    EXPECT_EQ(m_term->m_pBitmapFont, nullptr);
    EXPECT_EQ(m_term->m_hFont, nullptr);
    EXPECT_EQ(m_term->m_cxCell, cx);
    EXPECT_EQ(m_term->m_cyCell, cy);
}

// Neither a built-in font nor (in a back buffer without a DC) a system
// font, whichever the record names: each fallback is tried once and the
// terminal is left without a cell size, which its creator checks with
// HasFont; until then it takes bytes and draws nothing rather than
// dividing by zero.
TEST(RenderNoResources, TerminalWithoutAnyFontSaysSo)
{
    const int fontNumbers[] = { 0, 1, 2 };
    for (int fontNumber : fontNumbers) {
        SCOPED_TRACE(fontNumber);
        CTermHarness harness;
        ASSERT_TRUE(harness.Create(0, 0, fontNumber ? RenderOptions(fontNumber)
                                                    : SystemFontOptions(L"Liberation Mono")));
        CTerminal* term = harness.term;
        EXPECT_FALSE(term->HasFont());
        EXPECT_EQ(term->m_cxCell, 0);
        EXPECT_EQ(term->m_cyCell, 0);
        EXPECT_EQ(term->m_pBitmapFont, nullptr);
        EXPECT_EQ(term->m_hFont, nullptr);
        EXPECT_EQ(term->m_nColumns, 0);
        EXPECT_EQ(term->m_nRows, 0);
        harness.Feed(std::string("text\r\n\x1b[5mblink\x1b(0q\x1b[2J\x1b[10;10H\x1b[3L"));
        term->RenderLines(-1, -1);
        term->KeepCursorVisible();
        EXPECT_FALSE(term->PanView(4));
        EXPECT_FALSE(term->HasFont());
    }
}

TEST_F(RenderTerminalTest, MissingLineDrawingStripDrawsNothing)
{
    Open(SystemFontOptions(L"Liberation Mono"));
    Feed("\x1b(0q");
    m_term->RenderLines(-1, -1);
    EXPECT_EQ(CountInk(Cell(0, 0), kTestBack), m_term->m_cxCell * m_term->m_cyCell);
}

}  // namespace
