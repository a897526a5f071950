// The sound table: reading the sheet and playing effects by name.
#include "tests/Game/Audio/AudioFixture.h"

#include "Core/Base/StringEncoding.h"
#include "Source/TD/Audio/Sound.h"
#include "tests/Support/LogCapture.h"

#include <cwchar>
#include <iterator>
#include <limits>

namespace {

// One sheet text and the table expected from it; names, files, numbers and tags run in parallel,
// with index i describing entry i.
struct SheetCase {
    const char* what;
    std::string text;
    std::vector<std::wstring> names; // entries, in order
    std::vector<std::wstring> files;
    std::vector<int> numbers;
    // tags holds each entry's tag, while tagMap lists the keys of table->tags in iteration order,
    // including tags from comment rows and undecodable rows.
    std::vector<int> tags;
    std::vector<int> tagMap; // every key of the tag map
};

TEST_F(AudioTest, SheetLinesBecomeEntries)
{
    // Cells are name;file;number;tag. "-2.7" truncates to -2, a row lacking a cell reads 0 instead
    // of the previous row's value, "#" rows add only their tag, and cells are trimmed of spaces,
    // tabs and CR.
    const SheetCase cases[] = {
        {"plain line", "shot;shot.wav;1.5;7;0\n", {L"shot"}, {L"shot.wav"}, {1}, {7}, {7}},
        {"number truncates toward zero", "a;;-2.7;1\n", {L"a"}, {L""}, {-2}, {1}, {1}},
        {"missing third and fourth cells read 0, not the line before",
         "a;;5;9\nb;\nc;;3\n",
         {L"a", L"b", L"c"},
         {L"", L"", L""},
         {5, 0, 3},
         {9, 0, 0},
         {0, 9}},
        {"the first line without them reads 0 too", "a\n", {L"a"}, {L""}, {0}, {0}, {0}},
        {"comment line enters its tag only", "#;x.wav;0;42\nb;;0;3\n", {L"b"}, {L""}, {0}, {3}, {3, 42}},
        {"empty lines, CRLF and padding",
         "\n  a ; a.wav ;1;2\r\n\r\n\tb;b.wav;0;1\r\n",
         {L"a", L"b"},
         {L"a.wav", L"b.wav"},
         {1, 0},
         {2, 1},
         {1, 2}},
        {"UTF-8 names", "\xc3\xa9t\xc3\xa9;;0;0\n", {L"\u00e9t\u00e9"}, {L""}, {0}, {0}, {0}},
        {"malformed UTF-8 keeps only the tag", "\xff\xfe;;0;5\nok;;0;6\n", {L"ok"}, {L""}, {0}, {6}, {5, 6}},
        {"numbers no int holds read 0",
         "a;;1e30;1\nb;;nan;2\n",
         {L"a", L"b"},
         {L"", L""},
         {0, 0},
         {1, 2},
         {1, 2}},
        {"empty text", "", {}, {}, {}, {}, {}},
    };
    k2::SoundTags* table = k2::SoundTags::instance();
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The tag map is emptied before each case so tagMap reflects that case alone, while
        // loadText replaces the entries itself.
        table->tags.clear();
        table->loadText(c.text);
        std::vector<std::wstring> names, files;
        std::vector<int> numbers, tags, tagMap;
        for (const auto& entry : table->entries()) {
            names.push_back(entry->name);
            files.push_back(entry->file);
            numbers.push_back(entry->number);
            tags.push_back(entry->tag);
        }
        for (const auto& [tag, value] : table->tags) {
            tagMap.push_back(tag);
            EXPECT_EQ(value, 2);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(tags, c.tags);
        EXPECT_EQ(tagMap, c.tagMap);
    }
}

TEST_F(AudioTest, CellsThatReadNoNumberAndExtraCellsAreToldOnce)
{
    // Problems are counted over the whole sheet and reported in one line; for example, two bad
    // rows give "2 rows have ...", and an out-of-range number gets the longer wording.
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"a;;x;1\nb;;2;y\n", L"2 rows have a number or tag that is no number"},
        {"a;;;1\n", L"1 rows have a number or tag that is no number"},
        {"a;;1e30;1\n", L"1 rows have a number or tag that is no number (or none an int holds)"},
        {"a;;1;2;0;extra\nb;;1;2;0;more;more\n", L"2 rows have more than five cells"},
        {"a;;1;2;0\nb;;-2.5;3\n#;;x;y;z;w\n", nullptr}, // well formed, and a comment is not read
    };
    k2::SoundTags* table = k2::SoundTags::instance();
    for (const auto& [text, logged] : cases) {
        LogCapture log;
        // The second argument is the file name the message names, which is checked below.
        table->loadText(text, L"td/sounds_sheet.csv");
        if (!logged) {
            EXPECT_EQ(log.Lines(), 0) << text << std::string(log.text.begin(), log.text.end());
            continue;
        }
        EXPECT_EQ(log.Lines(), 1) << text << std::string(log.text.begin(), log.text.end());
        EXPECT_EQ(log.Count(logged), 1) << text << std::string(log.text.begin(), log.text.end());
        // The file name appears exactly once, so the report is a single summary, not one line per
        // row.
        EXPECT_EQ(log.Count(L"td/sounds_sheet.csv"), 1) << text;
    }
}

struct PlayCase {
    const char* what;
    const wchar_t* name;
    // found is what play is expected to return; what labels the case in the trace.
    bool found;
    const char* plays; // file of the entry whose channel runs, or null for none
};

TEST_F(AudioTest, PlayingByName)
{
    PutWav("td/data/sound/first.wav", 2.0);
    PutWav("td/data/sound/second.wav", 2.0);
    PutWav("td/data/sound/click.ogg.wav", 2.0);
    Put("td/data/sound/broken.wav", "not a sound");
    k2::SoundTags* table = k2::SoundTags::instance();
    {
        LogCapture log;
        table->load(L"td/sounds_sheet.csv"); // missing sheet: an empty table
        EXPECT_TRUE(table->entries().empty());
        // Starts with a UTF-8 byte-order mark. The rows cover duplicate names, an empty file cell,
        // a sample that fails to decode, and a name that differs from a lookup only in case.
        Put("td/sounds_sheet.csv", "\xef\xbb\xbf"
                                   "twice;;0;1\n"
                                   "twice;first.wav;0;1\n"
                                   "twice;second.wav;0;1\n"
                                   "silent;;0;2\n"
                                   "broken;broken.wav;0;3\n"
                                   "Case;second.wav;0;4\n");
        table->load(L"td/sounds_sheet.csv");
        EXPECT_EQ(log.Lines(), 1); // the broken sample, once
    }
    ASSERT_EQ(table->entries().size(), 6u);
    EXPECT_EQ(table->entries()[0]->name, L"twice"); // the byte-order mark is not part of the name
    // Entry 4 is "broken": its row stays in the table with no Sound.
    EXPECT_EQ(table->entries()[4]->sound, nullptr);

    const PlayCase cases[] = {
        {"two entries of one name: the first with a file plays", L"twice", true, "first.wav"},
        {"empty file column: found, but no sound", L"silent", true, nullptr},
        {"a sample that did not load plays nothing", L"broken", true, nullptr},
        {"unknown name", L"nothing", false, nullptr},
        {"names compare exactly", L"case", false, nullptr},
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every channel is stopped first, so "running" shows only what this play started.
        for (const auto& entry : table->entries()) {
            if (entry->sound)
                BASS_ChannelStop(entry->sound->mChannel);
        }
        recorder.sounds.clear();
        EXPECT_EQ(table->play(c.name), c.found);
        std::vector<std::wstring> running;
        for (const auto& entry : table->entries()) {
            if (entry->sound && BASS_ChannelIsActive(entry->sound->mChannel) == BASS_ACTIVE_PLAYING)
                running.push_back(entry->file);
        }
        const std::vector<std::wstring> expected =
            c.plays ? std::vector<std::wstring>{ConvertToWide(c.plays)} : std::vector<std::wstring>{};
        EXPECT_EQ(running, expected);
        // The observer hears every request once, known or not, with "?" marking unknown names,
        // even when nothing sounds.
        EXPECT_EQ(recorder.sounds, std::vector<std::wstring>{std::wstring(c.name) + (c.found ? L"" : L"?")});
    }
}

// A numbered effect's name reads as the sheet spells it, the way "%d" writes the number.
TEST(SoundNames, NumberedNamesWriteTheNumberAsPrintfDoes)
{
    // The extremes check the sign and INT_MIN, whose magnitude does not fit in an int.
    for (int number :
         {0, 7, 10, 2003, -1, -40, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        wchar_t expected[64];
        std::swprintf(expected, std::size(expected), L"enemy%dhit", number);
        EXPECT_EQ(k2::SoundTags::numberedName(L"enemy", number, L"hit"), expected) << number;
    }
    // An empty prefix and suffix leave just the digits.
    EXPECT_EQ(k2::SoundTags::numberedName(L"", 5, L""), L"5");
}

// A numbered name plays what its spelled-out name plays, however long it is, and a
// cleared table knows no name any more.
TEST_F(AudioTest, NumberedNamesPlayAsTheirSpelledNames)
{
    // 70 characters, which makes the composed names longer than the 64-wide buffer in the previous
    // test.
    const std::wstring longPrefix(70, L'x');
    k2::SoundTags* table = k2::SoundTags::instance();
    table->loadText("enemy12hit;;0;1\nenemy-7die;;0;1\n" + std::string(70, 'x') + "5y;;0;1\n");
    const struct {
        const wchar_t* prefix;
        int number;
        const wchar_t* suffix;
        bool known;
    } cases[] = {
        {L"enemy", 12, L"hit", true},         {L"enemy", 13, L"hit", false},
        {L"enemy", -7, L"die", true},         {longPrefix.c_str(), 5, L"y", true},
        {longPrefix.c_str(), 6, L"y", false},
    };
    for (const auto& c : cases) {
        const std::wstring name = k2::SoundTags::numberedName(c.prefix, c.number, c.suffix);
        SCOPED_TRACE(ConvertToNarrow(name));
        recorder.sounds.clear();
        // playNumbered and play of the composed name must agree, and each notifies once under the
        // same spelled-out name.
        EXPECT_EQ(table->playNumbered(c.prefix, c.number, c.suffix), c.known);
        EXPECT_EQ(table->play(name), c.known);
        const std::wstring told = name + (c.known ? L"" : L"?");
        EXPECT_EQ(recorder.sounds, (std::vector<std::wstring>{told, told}));
    }
    // clear empties the table, so neither form of play finds the name afterwards.
    table->clear();
    EXPECT_TRUE(table->entries().empty());
    EXPECT_FALSE(table->play(L"enemy12hit"));
    EXPECT_FALSE(table->playNumbered(L"enemy", 12, L"hit"));
}

TEST_F(AudioTest, PlayingAgainRestartsTheOneChannelAtTheProfileVolume)
{
    PutWav("td/data/sound/hit.wav", 2.0);
    k2::SoundTags* table = k2::SoundTags::instance();
    table->loadText("hit;hit.wav;0;1\n");
    ASSERT_EQ(table->entries().size(), 1u);
    // Kept to show that the second play reuses this Sound rather than making a new one.
    const Sound* sound = table->entries()[0]->sound.get();
    ASSERT_NE(sound, nullptr);
    float volume = 0.6f;
    // The callback captures volume by reference, so a change between plays is read on the next
    // play; TearDown clears the callback so no later test calls it.
    system->profileSoundVolume = [&volume] { return volume; };
    EXPECT_TRUE(table->play(L"hit"));
    float set = 0.0f;
    BASS_ChannelGetAttribute(sound->mChannel, BASS_ATTRIB_VOL, &set);
    EXPECT_FLOAT_EQ(set, 0.6f);
    volume = 0.3f;
    // A second play while the first is still sounding restarts the same channel with the volume
    // read anew.
    EXPECT_TRUE(table->play(L"hit"));
    BASS_ChannelGetAttribute(sound->mChannel, BASS_ATTRIB_VOL, &set);
    EXPECT_FLOAT_EQ(set, 0.3f);
    EXPECT_EQ(BASS_ChannelIsActive(sound->mChannel), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(table->entries()[0]->sound.get(), sound); // still the one channel
}

TEST_F(AudioTest, ReloadingReplacesTheTableAndSharesSamplesBetweenEntries)
{
    PutWav("td/data/sound/a.wav", 0.2);
    k2::SoundTags* table = k2::SoundTags::instance();
    table->loadText("one;a.wav;0;1\ntwo;a.wav;0;1\n");
    ASSERT_EQ(table->entries().size(), 2u);
    ASSERT_TRUE(table->entries()[0]->sound && table->entries()[1]->sound);
    // Two entries naming one file share a single sample through the cache.
    EXPECT_EQ(table->entries()[0]->sound->mSample.Get(), table->entries()[1]->sound->mSample.Get());
    table->loadText("three;a.wav;0;1\n");
    ASSERT_EQ(table->entries().size(), 1u);
    // Reloading dropped the old entries, so only the new entry holds the sample.
    EXPECT_EQ(table->entries()[0]->sound->mSample.UseCount(), 1);
}

} // namespace
