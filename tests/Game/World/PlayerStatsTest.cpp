/*
 * Checks the running score and wallet of TDPlayerStats and the rising labels of TDFloatingLabels,
 * driven by update ticks of a given number of seconds. Kills close together form a combo chain.
 * Its bonus is paid into money once, after the window since the last kill has passed, and
 * resetLevel drops both paid and pending bonuses. The shown money steps toward the real balance
 * one tick at a time. Labels rise, then leave the list once past their lifetime.
 */
#include "Source/TD/World/TDFloatingLabels.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "tests/Support/WalletAccess.h"

#include <climits>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Kills `count` times 0.5 s apart, then lets the window run out.
TEST(PlayerStats, ComboChainIsPaidOnceTheWindowPasses)
{
    struct Case {
        int kills;
        int bonus;
    };
    // Chains of 2, 3 and 5 kills pay bonuses of 3, 4 and 7; a single kill pays nothing.
    for (const Case& c : std::vector<Case>{{1, 0}, {2, 3}, {3, 4}, {5, 7}}) {
        TDPlayerStats stats(nullptr, nullptr);
        for (int i = 0; i < c.kills; ++i) {
            // Each kill pays 10 at (i, 2i), so after the loop the combo position is the last
            // kill's: (kills - 1, 2 * (kills - 1)).
            stats.addKillReward(10, i, 2 * i);
            stats.update(0.5f);
        }
        EXPECT_EQ(stats.mComboCount, c.kills) << c.kills;
        EXPECT_EQ(stats.mComboX, c.kills - 1);
        EXPECT_EQ(stats.mComboY, 2 * (c.kills - 1));
        EXPECT_EQ(stats.money(), 10 * c.kills) << "nothing extra while the chain runs";
        // 0.5 s after the last kill the chain is still open; 0.6 s more closes it and pays the
        // bonus.
        stats.update(0.6f); // 1.1 s since the last kill
        EXPECT_EQ(stats.mComboCount, 0);
        EXPECT_EQ(stats.mComboBonusSum, c.bonus) << c.kills;
        EXPECT_EQ(stats.mKillRewardSum, 10 * c.kills);
        EXPECT_EQ(stats.money(), 10 * c.kills + c.bonus) << c.kills;
        stats.update(2.0f);
        EXPECT_EQ(stats.mComboBonusSum, c.bonus) << "a chain is paid once";
    }
}

TEST(PlayerStats, RestartDropsTheLastRunsBonuses)
{
    TDPlayerStats stats(nullptr, nullptr);
    stats.addKillReward(5, 0, 0);
    stats.update(0.5f);
    stats.addKillReward(5, 0, 0);
    stats.update(1.1f);
    // The first two kills, 0.5 s apart, closed as a chain worth 3.
    ASSERT_EQ(stats.mComboBonusSum, 3);
    stats.addKillReward(5, 0, 0);
    stats.update(0.5f);
    stats.addKillReward(5, 0, 0); // a chain of two still open
    // resetLevel also clears money, so neither the 20 earned from kills nor any bonus survives it.
    stats.resetLevel();
    EXPECT_EQ(stats.mComboBonusSum, 0) << "the new run's score starts without the old bonuses";
    stats.update(1.1f);
    EXPECT_EQ(stats.mComboBonusSum, 0) << "the open chain is not paid into the new run";
    EXPECT_EQ(stats.money(), 0);
}

TEST(PlayerStats, KillsFurtherApartThanTheWindowPayNoBonus)
{
    TDPlayerStats stats(nullptr, nullptr);
    for (int i = 0; i < 4; ++i) {
        stats.addKillReward(5, 0, 0);
        // Twelve ticks of 0.1 s put 1.2 s between kills, past the 1.1 s that closed chains above.
        // Each kill therefore stands alone, and money is just 4 × 5.
        for (int step = 0; step < 12; ++step)
            stats.update(0.1f);
    }
    EXPECT_EQ(stats.mComboBonusSum, 0);
    EXPECT_EQ(stats.money(), 20);
}

TEST(PlayerStats, ShownMoneyWalksTowardTheBalance)
{
    struct Case {
        int from, to;
        std::vector<int> steps;
    };
    const std::vector<Case> cases = {
        {0, 3, {1, 2, 3}},
        {0, 10, {4, 8, 9, 10}},
        {10, 0, {6, 2, 1, 0}},
        {5, 5, {5}},
    };
    for (const Case& c : cases) {
        TDPlayerStats stats(nullptr, nullptr);
        // Setting the shown value and the balance apart starts the walk. The table lists the shown
        // value after each 0.01 s tick, e.g. 0 to 10 goes 4, 8, 9, 10, and one more tick rests on
        // the balance.
        stats.mShownMoney = c.from;
        WalletAccess::money(stats) = c.to;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            stats.update(0.01f);
            EXPECT_EQ(stats.mShownMoney, c.steps[i]) << c.from << " -> " << c.to << " tick " << i;
        }
        stats.update(0.01f);
        EXPECT_EQ(stats.mShownMoney, c.to);
    }
}

TEST(PlayerStats, WalletSpendsAndRefusesTooManyGems)
{
    TDPlayerStats stats(nullptr, nullptr);
    stats.addMoney(50);
    stats.spendMoney(20);
    EXPECT_EQ(stats.money(), 30);
    EXPECT_EQ(stats.mMoneySpent, 20);
    stats.addGems(3);
    EXPECT_EQ(stats.mGemsGained, 3);
    stats.spendGems(4);
    EXPECT_EQ(stats.gems(), 3) << "a refused spend keeps the balance";
    stats.spendGems(3);
    EXPECT_EQ(stats.gems(), 0);
    // A balance at the top of its type stays there.
    WalletAccess::gems(stats) = stats.mGemsGained = INT_MAX - 1;
    stats.addGems(100);
    EXPECT_EQ(stats.gems(), INT_MAX);
    EXPECT_EQ(stats.mGemsGained, INT_MAX);
}

TEST(FloatingLabels, IconsByKindRiseAndExpire)
{
    TDFloatingLabels labels;
    TDFrameEntry moneyIcon;
    TDFrameEntry* money = &moneyIcon;
    labels.mIcons[TDFloatingLabels::kMoneyKind] = money;
    for (int kind : {3, 7, -1})
        EXPECT_EQ(labels.add(kind, 0.0f, 0.0f)->icon, nullptr) << kind;
    TDFloatingLabels::Label* label = labels.add(TDFloatingLabels::kMoneyKind, 10.0f, 100.0f);
    EXPECT_EQ(label->icon, money);
    EXPECT_TRUE(label->text.empty());
    ASSERT_EQ(labels.mLabels.size(), 4u);

    labels.update(0.5f);
    EXPECT_FLOAT_EQ(label->x, 10.0f);
    EXPECT_FLOAT_EQ(label->y, 95.0f) << "rises 10 map units a second";

    TDFloatingLabels::Label* late = labels.add(3, 0.0f, 0.0f);
    // The first four labels have now lived 0.75 s and stay. After 0.01 s more, only the late one,
    // at 0.26 s, is left.
    labels.update(0.25f); // the first four reach exactly their lifetime and stay
    ASSERT_EQ(labels.mLabels.size(), 5u);
    labels.update(0.01f);
    ASSERT_EQ(labels.mLabels.size(), 1u);
    EXPECT_EQ(labels.mLabels[0], late);
    labels.clear();
    EXPECT_TRUE(labels.mLabels.empty());
    labels.draw(nullptr);
}

} // namespace
