/*
 * Keeps a level run's coins, gems and kill combo. Every coin change calls refreshCoins; every gem
 * change updates the HUD's crystal text and the profile's gem count. Kills that follow each other
 * within mComboWindow grow a chain. Each frame, update advances the combo timer, pays the chain
 * once the window runs out, and steps the shown coins toward the balance.
 */
#include "Source/TD/World/TDPlayerStats.h"

#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Shell/PlayerProgress.h"

#include <algorithm>
#include <climits>

namespace {

// Gems only grow by rewards and packs: a balance at the top stays there rather than
// wrapping round to a large debt.
int AddSaturated(int a, int b)
{
    // Two ints summed in long long cannot overflow, so the clamp sees the true sum; for example,
    // INT_MAX + 5 stays at INT_MAX.
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(a) + b, INT_MIN, INT_MAX));
}

} // namespace

void TDPlayerStats::refreshCoins()
{
    if (mHud)
        mHud->setCoinsText();
}

void TDPlayerStats::addMoney(int n)
{
    mMoney += n;
    refreshCoins();
}

void TDPlayerStats::spendMoney(int n)
{
    mMoneySpent += n;
    mMoney -= n;
    refreshCoins();
}

void TDPlayerStats::payCombo()
{
    if (mComboCount > 1) {
        // Three kills give 3 * 1.3 + 0.5 = 4.4, so 4 coins; two kills give 3.1, so 3. No HUD
        // refresh here: update's walk of mShownMoney refreshes the text once it sees the
        // difference.
        const int bonus = static_cast<int>(mComboCount * 1.3 + 0.5);
        mComboBonusSum += bonus;
        mMoney += bonus;
    }
    mComboCount = 0;
}

void TDPlayerStats::addKillReward(int reward, int x, int y)
{
    // A single kill makes mComboCount 1, which pays nothing; a bonus needs a second kill inside
    // the window.
    if (mComboTimer <= mComboWindow) {
        ++mComboCount;
        mComboX = x;
        mComboY = y;
    } else {
        payCombo();
    }
    mKillRewardSum += reward;
    mMoney += reward;
    // Restarting the timer makes the window measure the gap since the last kill, not since the
    // chain began.
    mComboTimer = 0.0f;
    refreshCoins();
}

void TDPlayerStats::addGems(int n)
{
    mGems = AddSaturated(mGems, n);
    mGemsGained = AddSaturated(mGemsGained, n);
    if (mHud)
        mHud->setCrystalsText();
    if (mProgress)
        mProgress->setGems(mGems);
}

void TDPlayerStats::spendGems(int n)
{
    // A charge above the balance is dropped and the gems stay as they are, yet the HUD and the
    // profile are still refreshed.
    if (mGems >= n)
        mGems -= n;
    if (mHud)
        mHud->setCrystalsText();
    if (mProgress)
        mProgress->setGems(mGems);
}

void TDPlayerStats::update(float dt)
{
    if (mShownMoney != mMoney) {
        const int difference = mMoney - mShownMoney;
        // A gap of 10 closes as +4, +4, +1, +1, taking four frames; one coin per frame is used
        // only for the last three.
        const int step = (difference >= 4 || difference <= -4) ? 4 : 1;
        mShownMoney += difference > 0 ? step : -step;
        refreshCoins();
    }
    mComboTimer += dt;
    // Resetting the timer here keeps it within the window between updates.
    if (mComboTimer > mComboWindow) {
        mComboTimer = 0.0f;
        payCombo();
    }
}

void TDPlayerStats::resetLevel()
{
    mMoney = 0;
    mShownMoney = 0;
    mMoneySpent = 0;
    mGemsGained = 0;
    mKills = 0;
    // A restart starts a new chain: the last run's open chain and its bonuses are gone.
    mComboCount = 0;
    mComboTimer = 0.0f;
    mComboBonusSum = 0;
    mDamage = 0;
    mPassedMobs = 0;
    mKillRewardSum = 0;
}

void TDPlayerStats::fundLevel(int budget)
{
    mMoney += budget;
    mStartMoney = budget;
    // Setting the shown coins directly skips the stepwise walk, which would otherwise count the
    // whole budget up at 4 per frame.
    mShownMoney = mMoney;
}

void TDPlayerStats::resetProfile()
{
    mMoney = 0;
    mShownMoney = 0;
    mGems = 0;
    mKillRewardSum = 0;
    mComboBonusSum = 0;
}
