#include "platform/win32.h"
#include "RenderTerminalFixture.h"
#include "terminal/BackBuffer.h"
#include "terminal/BitmapFont.h"

namespace {

// Swaps in a back buffer without a DC, in which no system font can be made.
class RenderFontFallbackTest : public RenderTerminalTest
{
protected:
    RenderFontFallbackTest() : m_broken(0, 0), m_drawn(NULL) {}
    void BreakBackBuffer()
    {
        ASSERT_EQ(m_broken.m_hDC, nullptr);
        m_term->DeselectSystemFont();
        m_drawn = m_term->m_pBackBuffer;
        m_term->m_pBackBuffer = &m_broken;
    }
    void TearDown() override
    {
        if (m_drawn != NULL)
            m_term->m_pBackBuffer = m_drawn;
        RenderTerminalTest::TearDown();
    }
    CBackBuffer m_broken;
    CBackBuffer* m_drawn;
};

TEST_F(RenderFontFallbackTest, SystemFontThatCannotBeMadeFallsBackToBuiltInFontZero)
{
    Open(SystemFontOptions(L"Liberation Mono"));
    ASSERT_NE(m_term->m_hFont, nullptr);
    BreakBackBuffer();
    EXPECT_TRUE(m_term->SetupFont());
    EXPECT_EQ(m_term->m_hFont, nullptr);
    ASSERT_NE(m_term->m_pBitmapFont, nullptr);
    EXPECT_EQ(m_term->m_pBitmapFont->m_info.resourceId, 131u);
    EXPECT_EQ(m_term->m_cxCell, 6);
    EXPECT_EQ(m_term->m_cyCell, 10);
}

// Made where no system font can be had (an owner of no size gives a back
// buffer without a DC): the terminal is created with built-in font 0.
TEST(RenderFontFallbackCreation, SystemFontThatCannotBeMadeGivesBuiltInFontZero)
{
    CTermHarness harness;
    ASSERT_TRUE(harness.Create(0, 0, SystemFontOptions(L"Liberation Mono")));
    CTerminal* term = harness.term;
    ASSERT_EQ(term->m_pBackBuffer->m_hDC, nullptr);
    EXPECT_TRUE(term->HasFont());
    EXPECT_EQ(term->m_hFont, nullptr);
    ASSERT_NE(term->m_pBitmapFont, nullptr);
    EXPECT_EQ(term->m_pBitmapFont->m_info.resourceId, 131u);
    EXPECT_EQ(term->m_cxCell, 6);
    EXPECT_EQ(term->m_cyCell, 10);
}

TEST_F(RenderFontFallbackTest, BuiltInFontNeedsNoSystemFont)
{
    Open(RenderOptions(2));
    BreakBackBuffer();
    EXPECT_TRUE(m_term->SetupFont());
    EXPECT_EQ(m_term->m_cxCell, 8);
    EXPECT_EQ(m_term->m_cyCell, 16);
}

}  // namespace
