// The about box with its credits, and the hardware flow-control dialog:
// the boxes a mask opens with, the handshake boxes following their lines,
// and the mask OK gives back.
#include "platform/win32.h"
#include <string>
#include "gtest_wrap.h"
#include "DlgScript.h"
#include "resources/resource.h"
#include "sessions/SessionSettings.h"
#include "tools/DlgAbout.h"
#include "tools/DlgHWFlowConfig.h"

namespace {

// The caption by which the script's steps find the dialog.
const WCHAR kFlow[] = L"Hardware Flow Control";
// The digit strings of the cases depend on this order: "100111" is DTR, RTS, RTS handshake and CTS
// checked.
const int kFlowBoxes[] = {IDC_HW_DTR, IDC_HW_DTR_HANDSHAKE, IDC_HW_DSR,
                          IDC_HW_RTS, IDC_HW_RTS_HANDSHAKE, IDC_HW_CTS};

TEST(DlgAbout, ShowsTheVersionAndTheCreditsOfItsLibraries)
{
    CDlgAbout dlg(NULL);
    // Filled in by the steps while the dialog is up and compared after it has closed, so a failed
    // check cannot leave a box open.
    std::string version, credits, creditsCaption;
    CDlgScript script;
    // The steps are given in the order in which the windows come up. This click opens the credits
    // box, which the next step must close before the dialog can take its OK.
    script.Then(L"Vexaro", [&](HWND d) {
        version = ItemText(d, IDC_ABOUT_VERSION);
        Click(d, IDC_ABOUT_INFO);
    });
    script.Then(L" Vexaro :: About", [&](HWND box) {
        credits = BoxText(box);
        Command(box, IDOK);
    });
    script.Then(L"Vexaro", [](HWND d) { Command(d, IDOK); });
    EXPECT_EQ(IDOK, script.Run([&] { return dlg.DoModal(); }));
    EXPECT_EQ("Vexaro v4.2.1", version);
    // Position 0: the credits begin with an entry. The next search wants a second entry after a
    // blank line.
    EXPECT_EQ(0u, credits.find("[*] ")) << credits;
    size_t second = credits.find("\r\n\r\n[*] ");
    EXPECT_NE(std::string::npos, second) << credits;
    EXPECT_NE(std::string::npos, credits.find("libssh2 project")) << credits;
    EXPECT_NE(std::string::npos, credits.find("OpenSSL Project for use in the OpenSSL Toolkit"));
}

// A handshake flag replaces the flag of its line instead of joining it: DTR with its handshake
// gives HWFLOW_DTR_HANDSHAKE alone. DSR and CTS have no handshake and pass straight through.
TEST(HardwareFlowMask, AHandshakeStandsInPlaceOfItsLine)
{
    struct {
        BOOL dtr, dtrHs, dsr, rts, rtsHs, cts;
        DWORD mask;
    } cases[] = {
        {1, 0, 0, 1, 1, 1, HWFLOW_DTR | HWFLOW_RTS_HANDSHAKE | HWFLOW_CTS},
        {1, 1, 0, 0, 0, 0, HWFLOW_DTR_HANDSHAKE},
        {0, 0, 1, 1, 0, 0, HWFLOW_DSR | HWFLOW_RTS},
        {0, 0, 0, 0, 0, 1, HWFLOW_CTS},
        {0, 0, 0, 0, 0, 0, 0},
        {1, 1, 1, 1, 1, 1, HWFLOW_DTR_HANDSHAKE | HWFLOW_DSR | HWFLOW_RTS_HANDSHAKE | HWFLOW_CTS},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.mask, HardwareFlowMask(c.dtr, c.dtrHs, c.dsr, c.rts, c.rtsHs, c.cts));
}

// Each case: the mask handed in, the boxes shown (checked, and whether
// each handshake box is enabled), the boxes clicked, and the mask back.
TEST(DlgHWFlowConfig, OpensWithTheMaskAndGivesBackWhatIsChecked)
{
    struct Case {
        const char* name;
        DWORD mask;
        // The boxes before the first click. A mask with both DTR and its handshake opens as
        // "110000", yet OK gives back the handshake alone.
        const char* checked;    // one digit per box, in kFlowBoxes order
        bool dtrHsEnabled, rtsHsEnabled;
        std::vector<int> clicks;
        DWORD result;
        // Whether the RTS handshake box is enabled after the clicks; without clicks it is the same
        // as at the opening.
        bool rtsHsAfter;
    } cases[] = {
        {"the default", 140, "100111", true, true, {}, 140, true},
        {"a line with its handshake", HWFLOW_DTR | HWFLOW_DTR_HANDSHAKE, "110000", true, false,
         {}, HWFLOW_DTR_HANDSHAKE, false},
        {"clearing RTS clears its handshake", 140, "100111", true, true, {IDC_HW_RTS},
         HWFLOW_DTR | HWFLOW_CTS, false},
        {"RTS again comes back without its handshake", 140, "100111", true, true,
         {IDC_HW_RTS, IDC_HW_RTS}, HWFLOW_DTR | HWFLOW_RTS | HWFLOW_CTS, true},
        {"nothing", 0, "000000", false, false, {IDC_HW_DSR}, HWFLOW_DSR, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDlgHWFlowConfig dlg(NULL);
        // The dialog brings its own default, which stands until the caller sets another mask
        // before DoModal.
        EXPECT_EQ(140u, dlg.m_dwFlowMask);
        dlg.m_dwFlowMask = c.mask;
        std::string checked;
        // rtsHsCheckedAfter starts as true so that the check for false fails if the last step
        // never ran.
        bool dtrHs = false, rtsHs = false, rtsHsAfter = false, rtsHsCheckedAfter = true;
        CDlgScript script;
        script.Then(kFlow, [&](HWND f) {
            for (int id : kFlowBoxes)
                checked += Checked(f, id) ? '1' : '0';
            dtrHs = Enabled(f, IDC_HW_DTR_HANDSHAKE);
            rtsHs = Enabled(f, IDC_HW_RTS_HANDSHAKE);
        });
        // One step for each click. id is captured by value because the step runs later, when this
        // loop is over.
        for (int id : c.clicks)
            script.Then(kFlow, [id](HWND f) { Click(f, id); });
        script.Then(kFlow, [&](HWND f) {
            rtsHsAfter = Enabled(f, IDC_HW_RTS_HANDSHAKE);
            rtsHsCheckedAfter = Checked(f, IDC_HW_RTS_HANDSHAKE);
            Command(f, IDOK);
        });
        EXPECT_EQ(IDOK, script.Run([&] { return dlg.DoModal(); }));
        EXPECT_EQ(c.checked, checked);
        EXPECT_EQ(c.dtrHsEnabled, dtrHs);
        EXPECT_EQ(c.rtsHsEnabled, rtsHs);
        EXPECT_EQ(c.rtsHsAfter, rtsHsAfter);
        // In the cases with clicks the handshake ends unchecked: it was cleared with RTS, did not
        // return with it, or was never set. The default case without clicks keeps it checked, so
        // it is left out.
        if (!c.clicks.empty())
            EXPECT_FALSE(rtsHsCheckedAfter);
        EXPECT_EQ(c.result, dlg.m_dwFlowMask);
    }
}

TEST(DlgHWFlowConfig, CancelKeepsTheMask)
{
    CDlgHWFlowConfig dlg(NULL);
    // A mask without DSR, so that the click on DSR would show in it if Cancel stored the boxes.
    dlg.m_dwFlowMask = HWFLOW_CTS;
    CDlgScript script;
    script.Then(kFlow, [](HWND f) { Click(f, IDC_HW_DSR); });
    script.Then(kFlow, [](HWND f) { Command(f, IDCANCEL); });
    EXPECT_EQ(IDCANCEL, script.Run([&] { return dlg.DoModal(); }));
    EXPECT_EQ((DWORD)HWFLOW_CTS, dlg.m_dwFlowMask);
}

} // namespace
