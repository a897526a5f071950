// A scripted player goes through the whole game with clicks only, the way a person
// would: the menus, the episode and level selects, the unlock messages, the tutorial's
// skip, the speed button, and in each level the cheapest tower on the free spots
// nearest the road, upgraded whenever the money reaches. Every level must be won by
// that and nothing more, and the profile must end with each level's result and stars;
// the same player doing nothing loses the first level. A table of the levels played
// with darts only and with each level's tower family beside them holds the balance.
// The game objects are read only to decide where to click.
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDLevelResultWindow.h"
#include "Source/TD/Screens/HUDLevelSelect.h"
#include "Source/TD/Screens/LevelPlate.h"
#include "Source/TD/Shell/Game.h"
#include "Source/TD/Shell/GameWindow.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDWaves.h"
#include "tests/Support/CampaignPlayer.h"
#include "tests/Support/ClickPlayer.h"
#include "tests/Support/GameHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace campaign;

// The player looks at the level at the harness's own step.
constexpr float kWaitDt = GameHarness::kStep;

void MainMenuToEpisodes(GameHarness& h)
{
    ASSERT_EQ(h.Start(), GE_OK);
    std::string error;
    ASSERT_TRUE(campaign::MainMenuToEpisodes(h, error)) << error;
    h.Screenshot("episodes");
}

void OpenEpisode(GameHarness& h, int episode)
{
    std::string error;
    ASSERT_TRUE(campaign::OpenEpisode(
        h, episode, [&h](const std::string& step) { h.Screenshot(step); }, error))
        << error;
}

struct LevelOutcome {
    int result = 0; // the level object's screen at the end: 1 won, 2 lost
    float health = 0.0f;
    float startHealth = 0.0f;
    float worstWaveLoss = 0.0f; // the most health one wave took
    int worstWave = 0;          // which wave, from 1
    int stars = 0;
    int built = 0, upgraded = 0;
    double seconds = 0.0; // wall-clock time of the level
};

// From the level select: the level's plate, its unlock message, the tutorial's skip,
// the speed button, play (with towers when `build`, built in `order` when it is not
// empty), and the result window's "Menu" back to the level select.
LevelOutcome PlayLevel(GameHarness& h, int episode, int level, bool build, std::vector<int> order = {})
{
    const auto started = std::chrono::steady_clock::now();
    LevelOutcome outcome;
    TDMap* map = click::Level(h);
    const Shot shot = [&h](const std::string& step) { h.Screenshot(step); };
    std::string error;
    EXPECT_TRUE(StartLevel(h, episode, level, shot, error)) << error;
    LevelPlayer player(h, std::move(order));
    bool shotTaken = false;
    outcome.startHealth = map->health();
    // Health lost per wave: a leak counts against the batch that is running.
    std::map<int, float> lost;
    float health = map->health();
    const int frames = PlayOn(h, build ? &player : nullptr, [&](int played) {
        const int wave = map->waves() ? map->waves()->finishedBatches + 1 : 0;
        lost[wave] += std::max(0.0f, health - map->health());
        health = map->health();
        // After the first look past 15 s of play.
        if (!shotTaken && played % kWaitFrames == 0 && played - kWaitFrames > 900) {
            h.Screenshot("e" + std::to_string(episode + 1) + "-l" + std::to_string(level + 1) + "-playing");
            shotTaken = true;
        }
    });
    outcome.result = h.Screen();
    outcome.health = map->health();
    std::string losses;
    for (const auto& [wave, amount] : lost) {
        losses += " " + std::to_string(static_cast<int>(amount));
        if (amount > outcome.worstWaveLoss) {
            outcome.worstWaveLoss = amount;
            outcome.worstWave = wave;
        }
    }
    outcome.built = player.built;
    outcome.upgraded = player.upgraded;
    // The window opens at the next update of the HUD.
    h.StepUntil([&] { return dynamic_cast<HUDLevelResultWindow*>(click::TopWindow(h)) != nullptr; }, 120);
    h.Screenshot("e" + std::to_string(episode + 1) + "-l" + std::to_string(level + 1) + "-result");
    EXPECT_TRUE(LeaveResult(h, outcome.stars, error)) << error;
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf(
        "episode %d level %d: result %d, health %.0f, lost per wave%s, stars %d, towers %d, upgrades %d, "
        "%.0f s of play in %.1f s\n",
        episode + 1, level + 1, outcome.result, outcome.health, losses.c_str(), outcome.stars, outcome.built,
        outcome.upgraded, static_cast<float>(frames) * kWaitDt * 2.0f, outcome.seconds);
    std::fflush(stdout);
    return outcome;
}

// Plays the levels `first` to `last` (counted over the whole game from 0) from the
// episode select, each to a win; between episodes back to the episode select and on.
void WinLevels(GameHarness& h, int first, int last)
{
    for (int index = first; index <= last; ++index) {
        const int episode = index / kLevels, level = index % kLevels;
        if (index == first || level == 0) {
            if (index != first) {
                ASSERT_TRUE(click::Button(h, L"back"));
                ASSERT_TRUE(WaitScreen(h, kEpisodeSelect, 60));
                h.StepSeconds(0.6f);
            }
            OpenEpisode(h, episode);
        }
        const LevelOutcome outcome = PlayLevel(h, episode, level, true);
        ASSERT_EQ(outcome.result, kWon) << "episode " << episode + 1 << " level " << level + 1 << " was lost";
        EXPECT_GE(outcome.stars, 1);
        auto* levels = dynamic_cast<HUDLevelSelect*>(click::TopWindow(h));
        ASSERT_NE(levels, nullptr);
        if (level + 1 < kLevels) {
            EXPECT_TRUE(levels->plates[static_cast<size_t>(level + 1)]->unlocked) << "level " << level + 2;
        }
    }
}

// Each level's stored result in the profile's text, levels 0 to `last`: its stars
// and a kill count.
void ExpectResults(const std::string& xml, int last)
{
    for (int index = 0; index <= last; ++index) {
        const int episode = index / kLevels, level = index % kLevels;
        const std::regex entry("<level n=\"" + std::to_string(level) + "\" episode=\"" +
                               std::to_string(episode) + "\"[^>]*kills=\"[1-9][0-9]*\"[^>]*stars=\"[1-3]\"");
        EXPECT_TRUE(std::regex_search(xml, entry))
            << "episode " << episode + 1 << " level " << level + 1 << "\n"
            << xml;
    }
}

std::string ReadProfiles(const std::filesystem::path& user)
{
    std::ifstream in(user / "profiles.xml");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Plays levels `first` to `last` in one game: from a fresh start for the first level,
// else from a profile with the levels before won. The profile the game leaves holds
// every level up to `last` with its result and stars.
void Campaign(const std::string& name, int first, int last)
{
    GameSetup setup;
    if (first > 0)
        setup.profiles = ProfileWonUpTo(first);
    std::string saved;
    RunGame(
        name, setup,
        [first, last](GameHarness& h) {
            MainMenuToEpisodes(h);
            WinLevels(h, first, last);
            h.Screenshot("levels-done");
            ExpectResults(h.ProfilesXml(), last);
        },
        [&](const std::filesystem::path& user) { saved = ReadProfiles(user); }, 3000);
    ExpectResults(saved, last);
}

TEST(Campaign, DoingNothingLosesTheFirstLevel)
{
    RunGame(
        "Campaign.DoingNothing", {},
        [](GameHarness& h) {
            MainMenuToEpisodes(h);
            OpenEpisode(h, 0);
            const LevelOutcome outcome = PlayLevel(h, 0, 0, false);
            EXPECT_EQ(outcome.result, kLost);
            EXPECT_EQ(outcome.health, 0.0f);
            EXPECT_EQ(click::Level(h)->towers().size(), 0u);
        },
        {}, 600);
}

// Two levels a test, so the shards play the game side by side.
TEST(Campaign, Levels1And2FromAFreshStart)
{
    Campaign("Campaign.Levels1And2", 0, 1);
}

TEST(Campaign, Levels3And4)
{
    Campaign("Campaign.Levels3And4", 2, 3);
}

// Across the change of episode: the last of the first, the first of the second.
TEST(Campaign, Levels5And6)
{
    Campaign("Campaign.Levels5And6", 4, 5);
}

TEST(Campaign, Levels7And8)
{
    Campaign("Campaign.Levels7And8", 6, 7);
}

TEST(Campaign, Level9)
{
    Campaign("Campaign.Level9", 8, 8);
}

TEST(Campaign, Level10)
{
    Campaign("Campaign.Level10", 9, 9);
}

// The balance table. Each level is played twice by the careful player of the campaign:
// once with darts only, once with darts and the level's family beside them, built in
// turn (a support after every second dart). The family earns its place when the level
// goes about as well with it as without it; and a careful player never sees one wave
// take a level's health: no wave costs more than a third of it.
constexpr int kArtillery = 10000, kDarts = 20000, kCannon = 30000, kSupport = 40000;

struct BalanceCase {
    int index; // the level, counted over the whole game from 0
    int family;
};

const char* FamilyName(int family)
{
    switch (family) {
    case kArtillery:
        return "artillery";
    case kCannon:
        return "cannon";
    case kSupport:
        return "support";
    default:
        return "darts";
    }
}

void PrintTo(const BalanceCase& c, std::ostream* out)
{
    *out << "level " << c.index + 1 << " with " << FamilyName(c.family);
}

class Balance : public ::testing::TestWithParam<BalanceCase> {};

TEST_P(Balance, TheLevelsFamilyEarnsItsPlaceAndNoWaveTakesTheLevel)
{
    const BalanceCase c = GetParam();
    const int episode = c.index / kLevels, level = c.index % kLevels;
    GameSetup setup;
    setup.profiles = ProfileWonUpTo(c.index);
    RunGame(
        "Campaign.Balance" + std::to_string(c.index + 1), setup,
        [&](GameHarness& h) {
            MainMenuToEpisodes(h);
            OpenEpisode(h, episode);
            const LevelOutcome darts = PlayLevel(h, episode, level, true, {kDarts});
            // A support shoots nothing itself: it stands among the darts it makes stronger.
            const std::vector<int> order = c.family == kSupport ? std::vector<int>{kDarts, kDarts, kSupport}
                                                                : std::vector<int>{kDarts, c.family};
            const LevelOutcome mixed = PlayLevel(h, episode, level, true, order);
            auto cell = [](const LevelOutcome& o) {
                char text[64];
                std::snprintf(text, sizeof text, "%s %2.0f/%2.0f, worst wave %d -%.0f",
                              o.result == kWon ? "won " : "lost", o.health, o.startHealth, o.worstWave,
                              o.worstWaveLoss);
                return std::string(text);
            };
            std::printf("balance | %d-%d | darts only: %s | darts + %s: %s\n", episode + 1, level + 1,
                        cell(darts).c_str(), FamilyName(c.family), cell(mixed).c_str());
            std::fflush(stdout);
            for (const LevelOutcome* o : {&darts, &mixed}) {
                EXPECT_EQ(o->result, kWon) << (o == &darts ? "darts only" : FamilyName(c.family));
                EXPECT_LE(o->worstWaveLoss, o->startHealth / 3.0f)
                    << "wave " << o->worstWave << " with "
                    << (o == &darts ? "darts only" : FamilyName(c.family));
            }
            // A family that did nothing would leave its places empty: the level would cost
            // far more than the two lives allowed here for a family that is at its best
            // on other waves than the level's hardest.
            EXPECT_GE(mixed.health, darts.health - 2.0f)
                << FamilyName(c.family) << " does worse than the darts it replaced";
        },
        {}, 3000);
}

// The first episode's levels with the family each opens or leans on (the third opens
// the artillery's top tiers, the fifth the support's); the second episode's with the
// family its new enemies call for.
INSTANTIATE_TEST_SUITE_P(Campaign, Balance,
                         ::testing::Values(BalanceCase{0, kArtillery}, BalanceCase{1, kCannon},
                                           BalanceCase{2, kArtillery}, BalanceCase{3, kSupport},
                                           BalanceCase{4, kSupport}, BalanceCase{5, kArtillery},
                                           BalanceCase{6, kCannon}, BalanceCase{7, kCannon},
                                           BalanceCase{8, kSupport}, BalanceCase{9, kSupport}),
                         [](const ::testing::TestParamInfo<BalanceCase>& param) {
                             return "Level" + std::to_string(param.param.index + 1);
                         });

} // namespace
