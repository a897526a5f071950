// The program killed without warning while it saves, while it plays and while it
// changes screens, again and again: every start after a kill finds a whole
// "profiles.xml" and goes on from what it holds.
#include "Core/Render/Math/Random.h"
#include "Source/TD/Shell/Game.h"
#include "Source/TD/Shell/GameWindow.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/Shell/Profiles.h"
#include "Source/TD/World/TDMap.h"
#include "tests/Support/ClickPlayer.h"
#include "tests/Support/GameHarness.h"
#include "tests/Support/RandomPlayer.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The gem balance of the current profile of a "profiles.xml" text; -1 when the text
// is not a whole profile file.
int GemsIn(const std::string& text)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        return -1;
    const tinyxml2::XMLElement* root = document.FirstChildElement("Profiles");
    const char* current = root ? root->Attribute("currentProfile") : nullptr;
    if (!current)
        return -1;
    for (const tinyxml2::XMLElement* profile = root->FirstChildElement("Profile"); profile;
         profile = profile->NextSiblingElement("Profile")) {
        if (profile->Attribute("name", current)) {
            const tinyxml2::XMLElement* gems = profile->FirstChildElement("gems");
            return gems ? gems->IntAttribute("amount", -1) : 0;
        }
    }
    return -1;
}

// What a start must continue from: the current profile's name, gems and stars.
struct Saved {
    std::string name;
    int gems = 0;
    int stars = 0;
    bool operator==(const Saved&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Saved& saved)
{
    return out << "profile \"" << saved.name << "\", " << saved.gems << " gems, " << saved.stars << " stars";
}

// The saved state of a "profiles.xml" text; false when the text is not a whole
// profile file with a current profile.
bool SavedIn(const std::string& text, Saved& saved)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* root = document.FirstChildElement("Profiles");
    const char* current = root ? root->Attribute("currentProfile") : nullptr;
    if (!current)
        return false;
    for (const tinyxml2::XMLElement* profile = root->FirstChildElement("Profile"); profile;
         profile = profile->NextSiblingElement("Profile")) {
        if (!profile->Attribute("name", current))
            continue;
        saved = Saved{current, 0, 0};
        if (const tinyxml2::XMLElement* gems = profile->FirstChildElement("gems"))
            saved.gems = gems->IntAttribute("amount");
        if (const tinyxml2::XMLElement* levels = profile->FirstChildElement("levels"))
            for (const tinyxml2::XMLElement* level = levels->FirstChildElement("level"); level;
                 level = level->NextSiblingElement("level"))
                saved.stars += level->IntAttribute("stars");
        return true;
    }
    return false;
}

Saved SavedBy(PlayerProgress* progress)
{
    std::string name;
    for (wchar_t c : file::Profiles::Instance()->currentName())
        name += static_cast<char>(c); // the names here are plain ASCII
    return Saved{name, progress->getGems(), progress->getEpisodeStars(-1)};
}

// Kills `play` at seeded random moments, `runs` times in a row, each start on the file
// the kill before left. `play` starts the game, checks nothing, calls MarkReady and
// never returns; the delay after MarkReady is up to `longest`. What the last kill left.
Saved KillAgainAndAgain(const std::string& test, int runs, std::chrono::microseconds longest, unsigned seed,
                        const std::function<void(GameHarness&, unsigned)>& play)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> delay(0, longest.count());
    std::string profiles;
    Saved last;
    bool haveLast = false;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        GameSetup setup;
        setup.profiles = profiles;
        const unsigned playSeed = static_cast<unsigned>(random());
        bool whole = false;
        Saved found;
        RunGameAndKill(
            test, setup,
            [&](GameHarness& h) {
                ASSERT_EQ(h.Start(), GE_OK);
                TDMap* map = click::Level(h);
                ASSERT_NE(map, nullptr);
                // The start continues from the file the last kill left.
                if (haveLast) {
                    ASSERT_EQ(SavedBy(map->progress()), last);
                }
                play(h, playSeed);
            },
            std::chrono::microseconds(delay(random)),
            [&](const std::filesystem::path& userFolder) {
                profiles = ReadText(userFolder / "profiles.xml");
                whole = SavedIn(profiles, found);
                EXPECT_FALSE(std::filesystem::exists(userFolder / "profiles.xml.damaged"))
                    << "a kill never leaves a file the next start must set aside";
            });
        if (!whole) {
            ADD_FAILURE() << "profiles.xml after the kill is not whole:\n" << profiles;
            return last;
        }
        if (haveLast) {
            EXPECT_GE(found.stars, last.stars) << "stars won are never lost";
        }
        last = found;
        haveLast = true;
    }
    return last;
}

} // namespace

TEST(SuddenEnd, AKillDuringSavesLeavesAWholeProfileFileThatTheNextStartContinues)
{
    // Seeded, so that a failing moment can be replayed.
    std::mt19937 random(20261210);
    std::uniform_int_distribution<int> delayMicroseconds(0, 40000);
    std::string profiles;
    int lastGems = 0;
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        GameSetup setup;
        setup.profiles = profiles;
        int foundGems = -1;
        RunGameAndKill(
            "SuddenEnd.Saves", setup,
            [lastGems](GameHarness& h) {
                ASSERT_EQ(h.Start(), GE_OK);
                PlayerProgress* progress = h.game()->mGameWindow->mMap->progress();
                // The start continues from the file the last kill left.
                ASSERT_EQ(progress->getGems(), lastGems);
                h.MarkReady();
                for (int gems = lastGems + 1;; ++gems) {
                    progress->setGems(gems); // saved at once
                    progress->setSoundVolume(static_cast<float>(gems % 100) / 100.0f);
                    h.Step(1);
                }
            },
            std::chrono::microseconds(delayMicroseconds(random)),
            [&](const std::filesystem::path& userFolder) {
                profiles = ReadText(userFolder / "profiles.xml");
                foundGems = GemsIn(profiles);
                EXPECT_FALSE(std::filesystem::exists(userFolder / "profiles.xml.damaged"))
                    << "a kill never leaves a file the next start must set aside";
            });
        ASSERT_GE(foundGems, lastGems) << "profiles.xml after the kill:\n" << profiles;
        lastGems = foundGems;
    }
    EXPECT_GT(lastGems, 0) << "the saves ran before the kills";
}

// Levels played by chance at double speed, each ending in a victory (the result and
// its gems saved) after a random stretch: the kill falls anywhere in the play.
TEST(SuddenEnd, AKillDuringPlayLeavesAWholeProfileFileThatTheNextStartContinues)
{
    const Saved last = KillAgainAndAgain(
        "SuddenEnd.Play", 10, std::chrono::milliseconds(5000), 20261211, [](GameHarness& h, unsigned seed) {
            TDMap* map = click::Level(h);
            RandomPlayer player(h, seed);
            bool ready = false;
            for (;;) {
                ResetRandomCounter();
                map->setEpisode(0);
                map->setLevel(player.Between(0, map->progress()->getFirstUnfinishedLevel(0)));
                if (!map->startLevel())
                    continue;
                h.Step(2);
                if (map->screen() == ScreenId::UnlockMessage) // the unlock message of a new tower
                    map->onScreenCommand(L"ok", 0, 0);
                if (!ready) {
                    h.MarkReady(); // the level stands: from here on it is play
                    ready = true;
                }
                for (int actions = player.Between(0, 12); actions > 0; --actions) {
                    player.Act();
                    h.Step(player.Between(1, 20));
                }
                // The last wave falls: the result is counted up and saved.
                map->showVictory();
                h.Step(player.Between(30, 240));
            }
        });
    // How far the play got between the kills depends on the machine's speed.
    std::printf("stars saved by the end: %d\n", last.stars);
}

// The menus and screens walked by chance (main menu, profiles, options, episodes,
// levels, shops, a level started and left): the kill falls on a screen change.
TEST(SuddenEnd, AKillDuringScreenChangesLeavesAWholeProfileFileThatTheNextStartContinues)
{
    KillAgainAndAgain("SuddenEnd.Screens", 10, std::chrono::milliseconds(2000), 20261212,
                      [](GameHarness& h, unsigned seed) {
                          RandomPlayer player(h, seed);
                          h.MarkReady();
                          for (;;) {
                              player.Act();
                              h.Step(player.Between(1, 8));
                          }
                      });
}
