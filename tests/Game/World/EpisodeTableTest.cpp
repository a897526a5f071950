#include "Source/TD/World/EpisodeTable.h"
#include "Source/TD/World/UnlocksTable.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>

TEST(EpisodeTable, Rows)
{
    struct Case {
        const char* text;
        int episode;
        int levels;
        int stars;
        int total;
        const wchar_t* logged; // nullptr: no line
    };
    const Case cases[] = {
        {"0;10;0;0;0\n1;12;0;5;0\n3;8;0;9;0\n", 3, 8, 9, 22, nullptr}, // the gap at 2 ends the count
        {"2;15;0;40;0\n", 2, 15, 40, 0, nullptr},
        {"0;1 2;0;3;0\r\n", 0, 12, 3, 12, nullptr},                // spaces go before splitting
        {"ep;levels;x;stars;y\n0;4;0;1;0\n", 0, 4, 1, 4, nullptr}, // the header is no episode
        {"0;-3;0;0;0\n1;5;0;0;0\n", 1, 5, 0, 5, nullptr}, // a negative count adds nothing, does not stop
        {"-1;9;0;0;0\n", -1, -1, -1, 0, L"no readable episode"}, // episode -1 is never stored
        {"", 0, -1, -1, 0, L"no readable episode"},
        {"ep;levels;x;stars;y\n0;x;0;0;0\n", 0, -1, -1, 0, L"no readable episode"},
        // Values a profile cannot keep are read into its range.
        {"0;2147483647;0;0;0\n1;5;0;0;0\n", 0, 99, 0, 104, L"the level count '2147483647' of episode 0"},
        {"0;100;0;0;0\n", 0, 99, 0, 99, L"at most 99 levels"},
        {"0;99;0;0;0\n", 0, 99, 0, 99, nullptr},
        {"0;5;0;0;0\n1;5;0;-1;0\n", 1, 5, 0, 10, L"the stars '-1' of episode 1"},
        // Damaged rows: the readable episodes stay, the damaged one has no row.
        {"0;5;0;0\n1;5;0;0;0\n", 0, -1, -1, 0, L"fewer than five cells"},
        {"0;5;0;0\n1;5;0;0;0\n", 1, 5, 0, 0, L"fewer than five cells"},
        {"0;x;0;0;0\n1;5;0;0;0\n", 0, -1, -1, 0, L"no number"},
        {"0;4;0;;0\n", 0, -1, -1, 0, L"no number"},
        {"0;4;0;5x;0\n", 0, -1, -1, 0, L"no number"},
        {"head\n;4;0;0;0\n", 0, -1, -1, 0, L"no number"}, // an empty episode is not episode 0
        {"0;5;0;2;0;extra\n", 0, 5, 2, 5, L"the extra cells are ignored"}, // as in the other sheets
        {"0;5;x;2;y\n", 0, 5, 2, 5, nullptr},                              // the unused cells are not read
    };
    for (const Case& c : cases) {
        LogCapture log;
        EpisodeTable table;
        table.parse(c.text);
        EXPECT_EQ(table.levelCount(c.episode), c.levels) << c.text;
        EXPECT_EQ(table.starsRequired(c.episode), c.stars) << c.text;
        EXPECT_EQ(table.totalLevelCount(), c.total) << c.text;
        if (c.logged) {
            EXPECT_EQ(log.Count(c.logged), 1) << c.text << ": " << log.text;
            EXPECT_GE(log.Count(L"setup_sheet.csv"), 1) << c.text << ": " << log.text;
        } else {
            EXPECT_EQ(log.Lines(), 0) << c.text << ": " << log.text;
        }
    }
}

TEST(EpisodeTable, ASheetWithoutEpisodesIsToldOnce)
{
    LogCapture log;
    EpisodeTable table;
    table.parse("0;x;0;0;0\n");
    table.parse("0;x;0;0;0\n"); // the sheet is read again at every level start
    EXPECT_EQ(log.Count(L"no readable episode"), 1) << log.text;
    EXPECT_TRUE(table.rows.empty());
}

TEST(EpisodeTable, ReloadKeepsRowsTheNewSheetLacks)
{
    EpisodeTable table;
    table.parse("0;5;0;0;0\n1;5;0;10;0\n");
    table.parse("0;6;0;0;0\n");
    EXPECT_EQ(table.levelCount(0), 6);
    EXPECT_EQ(table.levelCount(1), 5);
    table.load(L"no/such/setup_sheet.csv");
    EXPECT_EQ(table.totalLevelCount(), 11);
}

TEST(UnlocksTable, Lists)
{
    struct Case {
        const char* text;
        int episode;
        int level;
        int id;
        bool unlocked;
    };
    const Case cases[] = {
        {"0;0;3,5,-1,7\n", 0, 0, 3, true},
        {"0;0;3,5,-1,7\n", 0, 0, 5, true},
        {"0;0;3,5,-1,7\n", 0, 0, 7, false}, // -1 ends the list
        {"0;0;3,5,-1,7\n", 0, 0, -1, false},
        // A level keeps what the levels before it opened, and not what comes after it.
        {"0;0;3\n0;1;4\n", 0, 1, 3, true},
        {"0;0;3\n0;1;4\n", 0, 0, 4, false},
        {"0;4;3\n1;0;4\n", 1, 0, 3, true},
        {"0;0;3,-1,7\n0;1;8\n", 0, 1, 7, false}, // -1 ends its own list for good
        {"0;0;3,-1,7\n0;1;8\n", 0, 1, 8, true},
        {"0;0;3\n0;0;4\n", 0, 0, 3, false},    // a later line replaces the list
        {"0;0;3\r\n0;1;\r\n", 0, 1, 0, false}, // "\r" alone is an empty list
        {"0;0;3\r\n", 0, 0, 3, true},
        {"1;2;10000,20000\n", 1, 2, 20000, true},
        {"1;2;10000,20000\n", 1, 1, 20000, false},
        {"garbage\n\n;\n", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        UnlocksTable table;
        table.parse(c.text);
        EXPECT_EQ(table.isUnlockedAt(c.episode, c.level, c.id), c.unlocked) << c.text << " id " << c.id;
    }
}

TEST(UnlocksTable, FollowsTheLevelObjectsIndexes)
{
    int episode = 0, level = 0;
    UnlocksTable table(&episode, &level, L"no/such/unlocks.csv");
    table.parse("0;0;1\n1;3;2\n");
    EXPECT_TRUE(table.isUnlocked(1));
    EXPECT_FALSE(table.isUnlocked(2));
    episode = 1;
    level = 3;
    EXPECT_TRUE(table.isUnlocked(2));
    EXPECT_TRUE(table.idsAt(5, 5).empty());
    EXPECT_EQ(table.mTable.count({5, 5}), 1u) << "an absent pair is kept as an empty list";
    UnlocksTable unbound;
    EXPECT_FALSE(unbound.isUnlocked(1));
}
