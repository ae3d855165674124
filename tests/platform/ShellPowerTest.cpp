#include "platform/win32.h"
#include "gtest_wrap.h"
#include "platform/shell/Power.h"

namespace {

class PowerTest : public ::testing::Test {
protected:
    void SetUp() override { SetRefusal(0); }
    void TearDown() override { RegDeleteKeyW(HKEY_CURRENT_USER, POWER_STANDIN_KEY); }

    static void SetRefusal(DWORD fail)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, POWER_STANDIN_KEY, POWER_STANDIN_FAIL, REG_DWORD,
                        &fail, sizeof fail);
    }

    static POWER_STANDIN_STATE State()
    {
        POWER_STANDIN_STATE state;
        GetPowerStandInState(&state);
        return state;
    }

    static HANDLE Backlight(CEDEVICE_POWER_STATE state = D0)
    {
        return SetPowerRequirement((PVOID)L"BKL1:", state, POWER_NAME, NULL, 0);
    }
};

TEST_F(PowerTest, BacklightRequirementIsHeldUntilReleased)
{
    POWER_STANDIN_STATE before = State();
    HANDLE h = Backlight();
    ASSERT_TRUE(h);
    EXPECT_EQ(D0, GetRequiredPowerState(L"BKL1:"));
    // Device names match without regard to case.
    EXPECT_EQ(D0, GetRequiredPowerState(L"bkl1:"));
    EXPECT_EQ(before.requests + 1, State().requests);
    EXPECT_EQ(before.held + 1, State().held);

    EXPECT_EQ((DWORD)ERROR_SUCCESS, ReleasePowerRequirement(h));
    EXPECT_EQ(PwrDeviceUnspecified, GetRequiredPowerState(L"BKL1:"));
    EXPECT_EQ(before.held, State().held);
    EXPECT_EQ(before.releases + 1, State().releases);
    // A handle works once: the second release is refused and leaves the releases counter alone.
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, ReleasePowerRequirement(h));
    EXPECT_EQ(before.releases + 1, State().releases);
}

TEST_F(PowerTest, TheStandInSettingRefusesTheRequest)
{
    POWER_STANDIN_STATE before = State();
    SetRefusal(1);
    EXPECT_EQ(NULL, Backlight());
    EXPECT_EQ(before.refusals + 1, State().refusals);
    EXPECT_EQ(before.held, State().held);
    EXPECT_EQ(PwrDeviceUnspecified, GetRequiredPowerState(L"BKL1:"));
    SetRefusal(0);
    HANDLE h = Backlight();
    EXPECT_TRUE(h);
    ReleasePowerRequirement(h);
}

TEST_F(PowerTest, BadRequestsAreRefused)
{
    struct Case {
        PVOID device;
        int state;
    } cases[] = {
        { NULL, D0 },
        { (PVOID)L"BKL1:", PwrDeviceUnspecified },
        { (PVOID)L"BKL1:", PwrDeviceMaximum },
        { (PVOID)L"BKL1:", 77 },
    };
    for (const Case& c : cases) {
        POWER_STANDIN_STATE before = State();
        EXPECT_EQ(NULL, SetPowerRequirement(c.device, (CEDEVICE_POWER_STATE)c.state,
                                            POWER_NAME, NULL, 0)) << c.state;
        EXPECT_EQ(before.refusals + 1, State().refusals);
    }
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, ReleasePowerRequirement(NULL));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, ReleasePowerRequirement((HANDLE)0x1234));
}

TEST_F(PowerTest, TheBestLiveStateCountsAndTheTableIsBounded)
{
    // While D2 and D0 are both held, the lower number wins. Once D0 is released the answer falls
    // back to D2, not to unspecified.
    HANDLE dim = Backlight(D2);
    HANDLE full = Backlight(D0);
    ASSERT_TRUE(dim && full);
    EXPECT_EQ(D0, GetRequiredPowerState(L"BKL1:"));
    ReleasePowerRequirement(full);
    EXPECT_EQ(D2, GetRequiredPowerState(L"BKL1:"));

    HANDLE more[16];
    int granted = 0;
    // dim still holds an entry, so a table of n entries grants n - 1 here. Stopping short of 16
    // shows that the table refused, not that the array ran out.
    while (granted < 16 && (more[granted] = Backlight(D1)) != NULL)
        granted++;
    EXPECT_LT(granted, 16);
    EXPECT_EQ(NULL, Backlight());
    for (int i = 0; i < granted; i++)
        EXPECT_EQ((DWORD)ERROR_SUCCESS, ReleasePowerRequirement(more[i]));
    ReleasePowerRequirement(dim);
    // An absolute count, so a handle that an earlier test in this process kept would fail here.
    EXPECT_EQ(0, State().held);
}

TEST_F(PowerTest, IdleTimerResetsAreCounted)
{
    LONG before = State().idleTimerResets;
    SystemIdleTimerReset();
    SystemIdleTimerReset();
    EXPECT_EQ(before + 2, State().idleTimerResets);
}

}  // namespace
