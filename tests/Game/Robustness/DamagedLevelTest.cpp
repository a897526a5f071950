// Level files with values no level should hold, played in the whole game: enemy entries
// due at no time or never, tracks far off the path, places and spot values beyond what
// an integer holds, attributes the game does not read, loops in the links, and a path
// cache without curves. For every case a log line names the file and tells what was
// done, the level is played, and where the waves are at stake they end.
#include "Core/Render/Math/Random.h"
#include "Source/TD/Tutorial/TDTutorial.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPathSet.h"
#include "tests/Support/ClickPlayer.h"
#include "tests/Support/ContentCheck.h"
#include "tests/Support/GameHarness.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const char* const kLevel = "td/levels_normal/level_01_01.xml";

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The first level with its waves replaced by `waves` (the inside of its `waves` element).
std::string LevelWithWaves(const std::string& waves)
{
    const std::string level = ReadContent(kLevel);
    const size_t open = level.find('>', level.find("<waves")) + 1;
    const size_t close = level.find("</waves>");
    return level.substr(0, open) + waves + level.substr(close);
}

// One wave of a plain unit due at once and a second entry with the attributes given:
// a wave the game can finish only when the second entry spawns or is left out.
std::string OneWave(const std::string& entry, const std::string& waveAttributes = "")
{
    return "<wave timeout=\"1\" spawn=\"1\" wipeAward=\"10\"" + waveAttributes +
           "><enemy id=\"0\" upgrade=\"1\" x=\"0\" y=\"-65\"/><enemy id=\"0\" upgrade=\"1\" " + entry +
           "/></wave>";
}

struct LevelCase {
    const char* name;
    std::string level;    // the level file's text
    std::string cache;    // the level's path cache, when it has one
    const char* logged;   // what the log must say
    bool wavesEnd{false}; // the level must end (its one wave walks to the goal)
};

std::vector<LevelCase> Cases()
{
    const std::string level = ReadContent(kLevel);
    const char* const late = "wave entries are due at no time or more than 3600 seconds into their wave; "
                             "they are left out.";
    const char* const track = "wave entries have a y that is no number or lies outside -1000 to 1000";
    const char* const places = "points, links or build spots lie outside -10000 to 10000 or at no number";
    return {
        // Entries due never (or at no time): the wave would wait for them for ever.
        {"entry_x_inf", LevelWithWaves(OneWave("x=\"inf\" y=\"-65\"")), "", late, true},
        {"entry_x_1e30", LevelWithWaves(OneWave("x=\"1e30\" y=\"-65\"")), "", late, true},
        {"entry_x_minus_1e30", LevelWithWaves(OneWave("x=\"-1e30\" y=\"-65\"")), "", late, true},
        {"entry_x_nan", LevelWithWaves(OneWave("x=\"nan\" y=\"-65\"")), "", late, true},
        {"entry_x_scaled_into_range", LevelWithWaves(OneWave("x=\"-1e30\" y=\"-65\"", " scale=\"1e-40\"")),
         "", late, true},
        {"wave_scale_1e30", LevelWithWaves(OneWave("x=\"54\" y=\"-65\"", " scale=\"1e30\"")), "", late, true},
        // Tracks far off the path: the unit would walk a curve a world away.
        {"entry_y_minus_1e30", LevelWithWaves(OneWave("x=\"10\" y=\"-1e30\"")), "", track, true},
        {"entry_y_inf", LevelWithWaves(OneWave("x=\"10\" y=\"inf\"")), "", track, true},
        {"entry_y_nan", LevelWithWaves(OneWave("x=\"10\" y=\"nan\"")), "", track, true},
        // A count the game does not read: the entry is one unit, and that is told.
        {"entry_count", LevelWithWaves(OneWave("x=\"10\" y=\"-65\" count=\"20\"")), "",
         "wave entries carry attributes the game does not read (count); each entry is one unit.", true},
        // Places and spot values beyond an integer.
        {"point_x_1e30",
         Replaced(level, "<point id=\"3\" x=\"420\" y=\"220\">", "<point id=\"3\" x=\"1e30\" y=\"220\">"), "",
         places},
        {"spot_x_nan", Replaced(level, "<spot x=\"", "<spot x=\"nan\" old=\""), "", places},
        {"link_anchor_inf", Replaced(level, "anchor_x=\"540\"", "anchor_x=\"-inf\""), "", places},
        {"spot_tower_id_1e30",
         Replaced(level, "<param name=\"income_mult\"",
                  "<param name=\"tower_id\" value=\"1e30\"/><param name=\"income_mult\""),
         "", "build spot parameters are no number or lie beyond what an integer holds"},
        // A link and its reverse: a loop of two points.
        {"links_there_and_back",
         Replaced(level, "</links>",
                  "<link sid=\"3\" eid=\"2\" anchor_x=\"318.53\" anchor_y=\"281.05\"/></links>"),
         "", "its paths form a loop"},
        {"links_twice",
         Replaced(level, "</links>", "<link sid=\"4\" eid=\"5\" anchor_x=\"700\" anchor_y=\"400\"/></links>"),
         "", "its paths form a loop"},
        // A path cache of no groups would leave every unit without its curves.
        {"path_cache_no_groups", level, std::string(4, '\0'),
         "Path cache 'td/levels_normal/level_01_01.cache' ignored (it holds no curves for the level's 5 "
         "links); "
         "the paths are computed."},
    };
}

void PrintTo(const LevelCase& c, std::ostream* out)
{
    *out << c.name;
}

class DamagedLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(DamagedLevel, IsToldAndPlaysToItsEnd)
{
    const LevelCase& c = GetParam();
    ASSERT_TRUE(c.level != ReadContent(kLevel) || !c.cache.empty()) << "the case changes nothing";
    GameSetup setup;
    setup.contentFiles[kLevel] = c.level;
    if (!c.cache.empty())
        setup.contentFiles["td/levels_normal/level_01_01.cache"] = c.cache;
    RunGame(
        std::string("DamagedLevel.") + c.name, setup,
        [&c](GameHarness& h) {
            ASSERT_EQ(h.Start(), GE_OK);
            ASSERT_TRUE(click::ThroughSplash(h)) << "no main menu";
            TDMap* map = click::Level(h);
            ASSERT_TRUE(map);
            TDTutorial::Instance()->disable(); // its hints would hold the waves
            ResetRandomCounter();
            map->setEpisode(0);
            map->setLevel(0);
            ASSERT_TRUE(map->startLevel()) << "the level did not start";
            h.Step(2);
            if (map->screen() == ScreenId::UnlockMessage)
                map->onScreenCommand(L"ok", 0, 0);
            h.Step(120);
            EXPECT_EQ(map->screen(), ScreenId::Playing) << "the level is not being played";
            EXPECT_TRUE(ShowsAPicture(h)) << "the level shows no picture";
            EXPECT_FALSE(map->paths().entries.empty()) << "the units have no curves to walk";
            const std::string log = h.LogHtml();
            const size_t said = log.find(c.logged);
            if (said == std::string::npos) {
                ADD_FAILURE() << "the log does not say \"" << c.logged << "\":\n"
                              << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
            } else {
                const size_t start = log.rfind('\n', said) + 1;
                EXPECT_NE(
                    log.substr(start, log.find('\n', said) - start).find("'td/levels_normal/level_01_01."),
                    std::string::npos)
                    << "the line names no file";
            }
            if (!c.wavesEnd)
                return;
            // The player lets the waves run: ten minutes of play at most, in which the one
            // wave's units walk to the goal and the level is over.
            map->setSpeed(1.0f);
            map->updateSpeedButtons();
            for (int frame = 0; frame < 12000 && map->gameResult() == 0; ++frame)
                h.Step(1, 0.05f);
            EXPECT_NE(map->gameResult(), 0) << "the level never ends";
            EXPECT_TRUE(ShowsAPicture(h)) << "the result shows no picture";
        },
        {}, 240);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedLevel, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<LevelCase>& item) {
                             return std::string(item.param.name);
                         });

} // namespace
