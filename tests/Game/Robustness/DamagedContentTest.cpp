// Each kind of content file damaged in turn (cut in half, emptied, overwritten with
// seeded garbage, or given a line of malformed UTF-8; a shader file also replaced by a
// text that crashes the HLSL front end), and then the particular damage a hostile or
// broken disk leaves (refused archives, fonts, a huge level, impossible path graphs
// and values, sheets with missing cells, a sound of the wrong kind). For every case:
// a log line names the file, the game never crashes or hangs, and it reaches a
// screen a player can use, or ends with a message box (and a non-zero exit).
#include "Core/Base/Log.h"
#include "Core/Render/Math/Random.h"
#include "Platform/Win32/Windows.h"
#include "Source/TD/Hud/HUDModalMessage.h"
#include "Source/TD/Screens/HUDEpisodeSelectIOS.h"
#include "Source/TD/Shell/Game.h"
#include "Source/TD/Shell/GameWindow.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDResources.h"
#include "tests/File/FileTestSupport.h"
#include "tests/Psd/PsdWriter.h"
#include "tests/Support/ClickPlayer.h"
#include "tests/Support/ContentCheck.h"
#include "tests/Support/GameHarness.h"
#include "tests/Support/GameProcess.h"
#include "tests/Support/PngFile.h"
#include "tests/Support/ResidentMemory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace {

enum class Damage { Half, Empty, Garbage, BadUtf8, FrontEndFault };

const char* NameOf(Damage damage)
{
    switch (damage) {
    case Damage::Half:
        return "Half";
    case Damage::Empty:
        return "Empty";
    case Damage::Garbage:
        return "Garbage";
    case Damage::BadUtf8:
        return "BadUtf8";
    case Damage::FrontEndFault:
        return "FrontEndFault";
    }
    return "";
}

struct Case {
    const char* file; // relative to the data folder; "profiles.xml" is the per-user file
    Damage damage;
};

const char* const kProfiles = "<Profiles currentProfile=\"Player\">\n"
                              "    <Profile name=\"Player\">\n"
                              "        <fs v=\"0\"/>\n"
                              "    </Profile>\n"
                              "</Profiles>\n";

// Puts the bytes FF FE where a reader converts text: inside the first attribute value
// of an XML file, after the first separator of the second line of a table, after '='.
std::string WithBadUtf8(const std::string& text)
{
    static const std::string bad = "\xFF\xFE";
    std::string out = text;
    size_t at = std::string::npos;
    if (out.find('<') != std::string::npos) {
        // Past the declaration, so the document's own attributes take the bytes.
        const size_t start = out.find("?>") == std::string::npos ? 0 : out.find("?>") + 2;
        at = out.find("=\"", start);
        if (at != std::string::npos)
            at += 2;
    } else if (out.find('=') != std::string::npos && out.find(';') == std::string::npos) {
        at = out.find('=') + 1;
    } else {
        // The second line (the first row under a header), or the first when it is all.
        const size_t line = out.find('\n');
        at = line == std::string::npos ? std::string::npos : out.find_first_of(";,", line + 1);
        if (at == std::string::npos)
            at = out.find_first_of(";,");
        at = at == std::string::npos ? 0 : at + 1;
    }
    out.insert(std::min(at, out.size()), bad);
    return out;
}

std::string Damaged(const std::string& text, Damage damage, unsigned seed)
{
    switch (damage) {
    case Damage::Half:
        return text.substr(0, text.size() / 2);
    case Damage::Empty:
        return std::string();
    case Damage::Garbage: {
        std::mt19937 random(seed);
        std::string out = text.empty() ? std::string(256, '\0') : text;
        // The first bytes stay, so a reader gets past its signature into the body.
        for (size_t i = std::min<size_t>(16, out.size() / 8); i < out.size(); ++i)
            if (random() % 3 == 0)
                out[i] = static_cast<char>(random() & 0xFF);
        return out;
    }
    case Damage::BadUtf8:
        return WithBadUtf8(text);
    // glslang's HLSL front end reads through a null pointer on this global.
    case Damage::FrontEndFault:
        return "in float;\n";
    }
    return text;
}

std::string FileName(const std::string& relative)
{
    return std::filesystem::path(relative).filename().string();
}

constexpr int kMainMenu = 7, kModalMessage = 16, kSplash = 12;

// Clicks through the splash slides until the main menu (or a message over it) shows.
bool ReachMenu(GameHarness& h)
{
    for (int frame = 0; frame < 60 * 30 && !h.game()->IsDone(); ++frame) {
        const int screen = h.Screen();
        if (screen == kMainMenu || screen == kModalMessage)
            return true;
        if (screen == kSplash && frame % 30 == 29)
            h.Click(500, 400);
        else
            h.Step();
    }
    return false;
}

// The screen the game stands on is one a player can use: a known screen with a picture.
void ExpectUsable(GameHarness& h, const std::string& step)
{
    EXPECT_FALSE(h.game()->IsDone()) << step << ": the game ended";
    EXPECT_GE(h.Screen(), 0) << step << ": no screen";
    EXPECT_TRUE(ShowsAPicture(h)) << step << ": the window shows no picture";
}

// The number of lines of the log that name `text`.
int Occurrences(const std::string& log, const std::string& text)
{
    int count = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        count += line.find(text) != std::string::npos;
    return count;
}

// Starts the first level of the first episode from the main menu and plays a second of
// it; false when it does not start. `started` looks at the game right after the start.
bool PlayFirstLevel(GameHarness& h, const std::function<void()>& started = {})
{
    TDMap* map = h.game()->mGameWindow ? h.game()->mGameWindow->mMap : nullptr;
    if (!map)
        return false;
    ResetRandomCounter();
    map->setEpisode(0);
    map->setLevel(0);
    if (!map->startLevel())
        return false;
    if (started)
        started();
    h.Step(2);
    if (map->screen() == ScreenId::UnlockMessage)
        map->onScreenCommand(L"ok", 0, 0);
    h.Step(60);
    return true;
}

// A damaged page of a tower's frames is told when a level starts, where the page is
// first read, not at the game's start, in one line however many frames it holds; the
// level is played, the tower without art.
TEST(DamagedAtlasPage, IsToldByTheLevelStartThatReadsIt)
{
    const std::string page = "td/towers/artillery/atlas_0.png";
    const std::string original = ReadContent(page);
    ASSERT_FALSE(original.empty()) << page << " is not in the generated content";
    // Garbage fails the page's header as the frames are read; a cut file its decoding.
    for (Damage damage : {Damage::Garbage, Damage::Half}) {
        GameSetup setup;
        setup.contentFiles[page] = Damaged(original, damage, 7u);
        RunGame(
            std::string("DamagedAtlasPage.") + NameOf(damage), setup,
            [damage](GameHarness& h) {
                SCOPED_TRACE(NameOf(damage));
                ASSERT_EQ(h.Start(), GE_OK);
                ASSERT_TRUE(ReachMenu(h));
                // Every folder's first page has this file name; the folder tells them apart.
                const std::string named = "artillery/atlas_0.png";
                EXPECT_EQ(h.LogHtml().find(named), std::string::npos) << "the menu read the page";
                ASSERT_TRUE(PlayFirstLevel(h, [&] {
                    EXPECT_EQ(Occurrences(h.LogHtml(), named), 1) << "not one log line names the page";
                }));
                ExpectUsable(h, "level");
            },
            {}, 120);
    }
}

// A file of each type the game reads.
const char* const kTextFiles[] = {
    "td/config.xml",       // configuration
    "td/strings_en.csv",   // texts
    "profiles.xml",        // profiles
    "td/inapp.xml",        // products
    "td/towers_sheet.csv", // sheets
    "td/units_sheet.csv",
    "td/ammo_sheet.csv",
    "td/spells_sheet.csv",
    "td/levels_normal/level_01_01.xml", // levels
    "td/unlocks.csv",                   // tables
    "td/upgrades.xml",
    "td/setup_sheet.csv",
    "td/sounds_sheet.csv",
    "td/tutorial.xml",           // tutorial
    "td/data/ingame/layers.xml", // screen documents
    "td/data/mm/layers.xml",
    "td/ui/layers.xml",                // sprite descriptions
    "td/data/fonts/main_32_1.fnt",     // fonts
    "logo/logo.ini",                   // splash screens
    "td/Shaders/MobShader/DX/PS.hlsl", // shader effects
    "td/Shaders/MobShader/DX/VS.hlsl",
};
const char* const kBinaryFiles[] = {
    "td/data/loading.png", // images
    "td/data/ingame/back.png",
    "td/ui/hud_bar.png",
    "td/data/fonts/main_32_1_0.png",
    "td/data/maps/ep01.psd",              // level art
    "td/fx/fx2.ptc",                      // particle effects
    "td/levels_normal/level_01_02.cache", // path caches
    "td/data/sound/click.ogg",            // sounds
    "td/data/music/main_menu.ogg",        // music
    "td/data/music/ingame1.ogg",
    "logo/studio.png",
};

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const char* file : kTextFiles)
        for (Damage damage : {Damage::Half, Damage::Empty, Damage::Garbage, Damage::BadUtf8})
            cases.push_back({file, damage});
    for (const char* file : kBinaryFiles)
        for (Damage damage : {Damage::Half, Damage::Empty, Damage::Garbage})
            cases.push_back({file, damage});
    for (const char* file : kTextFiles)
        if (std::string(file).find(".hlsl") != std::string::npos)
            cases.push_back({file, Damage::FrontEndFault});
    return cases;
}

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.file << " " << NameOf(c.damage);
}

class DamagedContent : public ::testing::TestWithParam<Case> {};

TEST_P(DamagedContent, GameStartsAndPlaysOrEndsWithALogLine)
{
    const Case& c = GetParam();
    const std::string file = c.file;
    const bool isProfiles = file == "profiles.xml";
    const std::string original = isProfiles ? std::string(kProfiles) : ReadContent(file);
    ASSERT_FALSE(original.empty()) << file << " is not in the generated content";

    GameSetup setup;
    const std::string damaged =
        Damaged(original, c.damage, static_cast<unsigned>(std::hash<std::string>()(file)));
    if (isProfiles)
        setup.profiles = damaged.empty() ? std::string(" ") : damaged; // empty would mean "none"
    else
        setup.contentFiles[file] = damaged;

    const std::string test = std::string("DamagedContent.") + FileName(file) + "." + NameOf(c.damage);
    RunGame(
        test, setup,
        [file, isProfiles, damaged](GameHarness& h) {
            // The damaged file must arrive byte for byte, zeros and all.
            if (!isProfiles) {
                std::ifstream in(h.DataFolder() / file, std::ios::binary);
                ASSERT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
                          damaged);
            }
            const int boxes = Win32_MessageBoxCount();
            const GEResultEnum started = h.Start();
            if (started != GE_OK) {
                EXPECT_NE(h.LogHtml().find(FileName(file)), std::string::npos)
                    << "the start failed without naming " << file;
                EXPECT_EQ(Win32_MessageBoxCount(), boxes + 1) << "the start failed without a message box";
                return;
            }
            EXPECT_TRUE(ReachMenu(h)) << "no main menu";
            ExpectUsable(h, "menu");
            TDMap* map = h.game() && h.game()->mGameWindow ? h.game()->mGameWindow->mMap : nullptr;
            if (map && !h.game()->IsDone()) {
                ResetRandomCounter();
                map->setEpisode(0);
                // The level whose file is damaged, else the first.
                map->setLevel(file.find("level_01_02") != std::string::npos ? 1 : 0);
                if (map->startLevel()) {
                    h.Step(2);
                    if (map->screen() == ScreenId::UnlockMessage) {
                        h.Step(30);
                        map->onScreenCommand(L"ok", 0, 0);
                    }
                    h.Step(120);
                    h.Click(512, 384);
                    h.Step(30);
                }
                ExpectUsable(h, "level");
            }
            EXPECT_NE(h.LogHtml().find(FileName(file)), std::string::npos) << "no log line names " << file;
        },
        {}, 120);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedContent, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& item) {
                             std::string name =
                                 std::string(item.param.file) + "_" + NameOf(item.param.damage);
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// -- particular damage ------------------------------------------------------------------

enum class Reach {
    Menu,      // the main menu shows
    Level,     // the first level of episode 1 (or `level`) starts and plays
    MessageBox // the start ends with a message box
};

using Files = std::vector<std::pair<std::string, std::string>>;

struct Particular {
    const char* name;
    std::function<Files()> files;     // written over the content (made when the case runs)
    std::vector<std::string> removed; // left out of the content
    const char* logged;               // what the log must say
    Reach reach;
    int level = 0;
    std::function<void(GameHarness&)> check = {}; // more to see (from the main menu, or after the box)
    bool textsWritten = false;                    // the case makes the game add a text key
};

std::string Replaced(std::string text, const std::string& from, const std::string& to, bool all = false)
{
    for (size_t at = text.find(from); at != std::string::npos;
         at = all ? text.find(from, at + to.size()) : std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A name in the archive's index: UTF-16LE after its length.
std::string Entry(const std::string& name, u32 size, u32 offset)
{
    return EntryBytes(name, size, offset);
}

std::string Level(int n = 1)
{
    char name[64];
    std::snprintf(name, sizeof name, "td/levels_normal/level_01_%02d.xml", n);
    return ReadContent(name);
}

std::string LevelWithSpots(int count)
{
    const std::string level = Level();
    std::string spots = "<spots>\n";
    spots.reserve(static_cast<size_t>(count) * 120);
    for (int i = 0; i < count; ++i)
        spots +=
            "<spot x=\"" + std::to_string(100 + i % 800) +
            "\" y=\"300\"><param name=\"income_mult\" value=\"2\"/><param name=\"radius_mult\" value=\"1\"/>"
            "<param name=\"damage_mult\" value=\"1\"/></spot>\n";
    const size_t from = level.find("<spots>"), to = level.find("</spots>");
    return level.substr(0, from) + spots + level.substr(to);
}

// The first level with every link's ends swapped.
std::string LevelWithLinksReversed()
{
    std::string level = Level();
    std::string out;
    size_t at = 0;
    for (size_t link; (link = level.find("<link sid=\"", at)) != std::string::npos;) {
        const size_t sidAt = link + 11, sidEnd = level.find('"', sidAt);
        const size_t eidAt = level.find("eid=\"", sidEnd) + 5, eidEnd = level.find('"', eidAt);
        out += level.substr(at, sidAt - at) + level.substr(eidAt, eidEnd - eidAt) +
               level.substr(sidEnd, eidAt - sidEnd) + level.substr(sidAt, sidEnd - sidAt);
        at = eidEnd;
    }
    return out + level.substr(at);
}

std::string WithLinks(const std::string& extra)
{
    return Replaced(Level(), "</links>", extra + "</links>");
}

std::string WithPoints(const std::string& extra)
{
    return Replaced(Level(), "</points>", extra + "</points>");
}

// A sheet with a short row and a row of separators only after its header.
std::string SheetWithHoles(const std::string& path)
{
    std::string sheet = ReadContent(path);
    const size_t header = sheet.find('\n') + 1;
    const size_t second = sheet.find('\n', header) + 1;
    const std::string row = sheet.substr(header, second - header);
    return sheet.substr(0, second) + row.substr(0, row.find(';', row.find(';') + 1)) + "\n;;;;;\n" +
           sheet.substr(second);
}

std::string FontWith(const std::string& from, const std::string& to)
{
    return Replaced(ReadContent("td/data/fonts/main_42_3.fnt"), from, to);
}

std::string Wav()
{
    // 0.1 s of silence, 8-bit mono at 8 kHz.
    std::string data(800, '\x80');
    const auto word = [](unsigned v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    const auto half = [](unsigned v) { return std::string{char(v), char(v >> 8)}; };
    return "RIFF" + word(36 + 800) + "WAVEfmt " + word(16) + half(1) + half(1) + word(8000) + word(8000) +
           half(1) + half(8) + "data" + word(800) + data;
}

// The setup sheet with the row of `episode` replaced by `row`.
std::string SetupSheetWithRow(int episode, const std::string& row)
{
    const std::string sheet = ReadContent("td/setup_sheet.csv");
    const std::string start = "\n" + std::to_string(episode) + ";";
    const size_t at = sheet.find(start) + 1;
    return sheet.substr(0, at) + row + sheet.substr(sheet.find('\n', at));
}

// From the main menu to the episode select, by clicks: it offers the episodes
// `offered`, shows no negative count (and the stars as `stars`, when given), and play
// on the first of them opens its levels when `firstOpen`, else says how many stars
// open it (never a negative number).
std::function<void(GameHarness&)> EpisodeSelectOffers(std::vector<int> offered, bool firstOpen,
                                                      std::wstring stars = {})
{
    return [offered, firstOpen, stars](GameHarness& h) {
        click::At(h, 512, 290); // play
        ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 14 || h.Screen() == 5; }, 60));
        if (h.Screen() == 14)
            click::At(h, 392, 500); // the name entry's OK
        ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 5; }, 60));
        h.StepSeconds(0.6f);
        h.Screenshot("episodes");
        auto* select = dynamic_cast<HUDEpisodeSelectIOS*>(click::TopWindow(h));
        ASSERT_NE(select, nullptr);
        EXPECT_EQ(select->episodes, offered);
        for (const EpisodePage& page : select->pager->pages)
            EXPECT_EQ(page.text.find(L'-'), std::wstring::npos) << "a plate says a negative count";
        if (!stars.empty()) {
            ASSERT_NE(select->findText(L"stars"), nullptr);
            EXPECT_EQ(*select->findText(L"stars"), stars);
        }
        ExpectUsable(h, "episode select");
        click::At(h, 512, 712); // play
        ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 6 || h.Screen() == 16; }, 30));
        if (firstOpen) {
            EXPECT_EQ(h.Screen(), 6) << "the open episode shows no levels";
            return;
        }
        auto* locked = dynamic_cast<HUDModalMessage*>(click::TopWindow(h));
        ASSERT_NE(locked, nullptr);
        ASSERT_NE(locked->findText(L"message"), nullptr);
        const std::wstring& message = *locked->findText(L"message");
        EXPECT_EQ(message.find(L'-'), std::wstring::npos) << std::string(message.begin(), message.end());
    };
}

// A sheet without a readable episode: the episode select shows no plate and no
// episode name, play there does nothing, "back" leads to the main menu; the game says
// so once, however often the select opens.
void EpisodeSelectEmpty(GameHarness& h)
{
    click::At(h, 512, 290); // play
    ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 14; }, 60));
    click::At(h, 392, 500); // the name entry's OK
    for (int visit = 0; visit < 2; ++visit) {
        ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 5; }, 60));
        h.StepSeconds(0.6f);
        h.Screenshot("episodes-none");
        auto* select = dynamic_cast<HUDEpisodeSelectIOS*>(click::TopWindow(h));
        ASSERT_NE(select, nullptr);
        EXPECT_TRUE(select->episodes.empty());
        EXPECT_EQ(select->pager->pageCount(), 0);
        const std::wstring* name = select->findText(L"levelName");
        EXPECT_TRUE(!name || name->empty()) << "a plate name without an episode";
        click::At(h, 512, 712); // play: nothing to open
        h.Step(10);
        EXPECT_EQ(h.Screen(), 5);
        ExpectUsable(h, "episode select");
        ASSERT_TRUE(click::Button(h, L"back"));
        ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == kMainMenu; }, 60));
        click::At(h, 512, 290); // play again, straight to the episodes
    }
    const std::string log = h.LogHtml();
    size_t told = 0;
    for (size_t at = log.find("no readable episode"); at != std::string::npos;
         at = log.find("no readable episode", at + 1))
        ++told;
    EXPECT_EQ(told, 1u);
}

// The name entry cannot be shown (its document is damaged): play takes the default
// name and goes on to the episodes; renaming on the profiles screen keeps the name
// and the screen, which still leads back to the main menu.
void PlayTakesTheDefaultName(GameHarness& h)
{
    click::At(h, 512, 290); // play
    ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 5; }, 60)) << "screen " << h.Screen();
    h.StepSeconds(0.5f);
    h.Screenshot("episodes-default-name");
    ExpectUsable(h, "episodes");
    EXPECT_NE(h.ProfilesXml().find("name=\"Player1\""), std::string::npos) << h.ProfilesXml();
    EXPECT_NE(h.LogHtml().find("takes the name 'Player1'"), std::string::npos);
    ASSERT_TRUE(click::Button(h, L"back"));
    ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == kMainMenu; }, 60));
    click::At(h, 512, 748); // the profile band
    ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 13; }, 60));
    ASSERT_TRUE(click::Button(h, L"rename"));
    h.Step(10);
    EXPECT_EQ(h.Screen(), 13) << "renaming without an entry leaves the profiles screen";
    EXPECT_NE(h.ProfilesXml().find("name=\"Player1\""), std::string::npos);
    ASSERT_TRUE(click::Button(h, L"back"));
    EXPECT_TRUE(h.StepUntil([&] { return h.Screen() == kMainMenu; }, 60)) << "screen " << h.Screen();
    ExpectUsable(h, "main menu");
}

// Play on the main menu opens the name entry (or, with a profile, the episodes):
// the skin of "td/data/mm" is read there.
void PlayOpensTheNextScreen(GameHarness& h)
{
    click::At(h, 512, 290);
    ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 14 || h.Screen() == 5; }, 60));
    h.StepSeconds(0.5f);
    ExpectUsable(h, "after play");
}

// A layered image of `count` layers of one pixel each, and a merged picture of one.
std::string PsdOfDots(int count)
{
    psdtest::Document document;
    document.width = 1024;
    document.height = 768;
    document.channels = 3;
    for (int i = 0; i < count; ++i) {
        psdtest::Layer layer;
        layer.top = (i / 1024) % 768;
        layer.left = i % 1024;
        layer.bottom = layer.top + 1;
        layer.right = layer.left + 1;
        layer.name = "dot" + std::to_string(i);
        for (i16 channel : {i16(-1), i16(0), i16(1), i16(2)})
            layer.channels.emplace_back(channel, std::vector<u8>{0x80});
        document.layers.push_back(std::move(layer));
    }
    document.merged.assign(size_t(1024) * 768 * 3, 0x40);
    document.mergedCompression = 0;
    const std::vector<u8> bytes = psdtest::Write(document);
    return std::string(bytes.begin(), bytes.end());
}

// The splash list naming `missing` pictures that are not there, then the studio's.
std::string SplashListWithMissing(int missing)
{
    std::string list = "slides;";
    for (int i = 0; i < missing; ++i)
        list += "absent_" + std::to_string(i) + ".png,";
    return list + "studio.png\n";
}

// A picture `side` texels square (all black), written a row at a time: far more than
// a font's or an atlas page's frames are laid out on.
std::string ClearPng(int side)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("td-page-" + std::to_string(getpid()) + ".png");
    std::string bytes;
    if (WritePngRows(path.string(), side, side,
                     [side](int, std::uint32_t* row) { std::fill(row, row + side, 0u); })) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove(path);
    return bytes;
}

// The strings with the row of `key` taken out.
std::string StringsWithout(const std::string& key)
{
    const std::string strings = ReadContent("td/strings_en.csv");
    const size_t at = strings.find("\n" + key + ";") + 1;
    return strings.substr(0, at) + strings.substr(strings.find('\n', at) + 1);
}

std::vector<Particular> ParticularCases()
{
    const std::string good = ReadContent("td/config.xml");
    const u32 two = 14 + 2 * (4 + 2 * 10 + 13);
    std::string nested = "<config><features>";
    for (int i = 0; i < 50000; ++i)
        nested += "<a>";
    std::mt19937 random(7);
    std::string garbage(4096, '\0');
    for (char& c : garbage)
        c = static_cast<char>(random());
    std::vector<Particular> cases = {
        // A refused archive is not mounted: the loose folder serves.
        {"archive_garbage",
         [=] {
             return Files{{"data.dat", garbage}};
         },
         {},
         "data.dat' refused",
         Reach::Menu},
        {"archive_huge_count",
         [=] {
             return Files{{"data.dat", HeaderBytes(0xFFFFFFF0u) + std::string(64, 'x')}};
         },
         {},
         "data.dat' refused",
         Reach::Menu},
        {"archive_huge_name",
         [=] {
             return Files{{"data.dat", HeaderBytes(1) + U32Bytes(0x80000000u) + std::string(64, 'n')}};
         },
         {},
         "data.dat' refused",
         Reach::Menu},
        {"archive_offset_beyond",
         [=] {
             return Files{{"data.dat", HeaderBytes(1) + Entry("config.xml", 10, 100000)}};
         },
         {},
         "lies beyond the end",
         Reach::Menu},
        // Well formed, so mounted: the archive stands in for the whole of td/, which then
        // lacks the game's content, and the start ends with its message.
        {"archive_sizes_zero",
         [=] {
             return Files{
                 {"data.dat", HeaderBytes(2) + Entry("config.xml", 0, two) + Entry("tutorial.x", 0, two)}};
         },
         {},
         "td/config.xml could not be read",
         Reach::MessageBox,
         0,
         // The box names the archive that hides the loose folder.
         [](GameHarness&) {
             const std::wstring text = Win32_LastMessageBoxText() ? Win32_LastMessageBoxText() : L"";
             EXPECT_NE(text.find(L"(td/data/fonts in the archive "), std::wstring::npos) << text;
             EXPECT_NE(text.find(L"data.dat)"), std::wstring::npos) << text;
         }},
        {"archive_overlap",
         [=] {
             return Files{{"data.dat", HeaderBytes(2) + Entry("config.xml", 8, two) +
                                           Entry("tutorial.x", 8, two + 4) + std::string(12, 'o')}};
         },
         {},
         "share bytes",
         Reach::Menu},
        {"archive_duplicate",
         [=] {
             return Files{{"data.dat", HeaderBytes(2) + Entry("config.xml", 1, two) +
                                           Entry("config.xml", 1, two + 1) + "ab"}};
         },
         {},
         "names 'config.xml' twice; the first of them is served",
         Reach::MessageBox},
        // Content that cannot make a screen.
        {"no_fonts",
         {},
         {"td/data/fonts/main_32_1.fnt", "td/data/fonts/main_32_2.fnt", "td/data/fonts/main_42_2.fnt",
          "td/data/fonts/main_80.fnt", "td/data/fonts/main_42_3.fnt"},
         "no font could be read",
         Reach::MessageBox},
        {"no_main_menu",
         [=] {
             return Files{{"td/main_menu/layers.xml", "garbage"}};
         },
         {},
         "the main menu (td/main_menu)",
         Reach::MessageBox},
        // Fonts.
        {"font_glyph_geometry",
         [=] {
             return Files{{"td/data/fonts/main_42_3.fnt", FontWith("width=\"17\"", "width=\"-2147483648\"")}};
         },
         {},
         "Font 'td/data/fonts/main_42_3'",
         Reach::Menu},
        {"font_many_pages",
         [=] {
             return Files{{"td/data/fonts/main_42_3.fnt", FontWith("<page id=\"0\"", "<page id=\"99999\"")}};
         },
         {},
         "Font 'td/data/fonts/main_42_3'",
         Reach::Menu},
        // A huge level.
        {"level_600000_spots",
         [=] {
             return Files{{"td/levels_normal/level_01_01.xml", LevelWithSpots(600000)}};
         },
         {},
         "holds 600000 build spots",
         Reach::Level},
        // Path graphs no level should have.
        {"level_two_goals",
         [=] {
             return Files{
                 {"td/levels_normal/level_01_01.xml",
                  Replaced(
                      Level(), "<point id=\"5\" x=\"820\" y=\"520\"></point>",
                      "<point id=\"5\" x=\"820\" y=\"520\"><param name=\"goal\" value=\"1\"/></point>")}};
         },
         {},
         "has 2 goal points",
         Reach::Level},
        {"level_links_reversed",
         [=] {
             return Files{{"td/levels_normal/level_01_01.xml", LevelWithLinksReversed()}};
         },
         {},
         "point from the goal towards a spawn point",
         Reach::Level},
        {"level_zero_length_link",
         [=] {
             return Files{
                 {"td/levels_normal/level_01_01.xml",
                  Replaced(WithPoints("<point id=\"7\" x=\"260\" y=\"384\"></point>"), "</links>",
                           "<link sid=\"2\" eid=\"7\" anchor_x=\"260\" anchor_y=\"384\"/></links>")}};
         },
         {},
         "join two points at one place",
         Reach::Level},
        {"level_self_link",
         [=] {
             return Files{{"td/levels_normal/level_01_01.xml",
                           WithLinks("<link sid=\"3\" eid=\"3\" anchor_x=\"400\" anchor_y=\"200\"/>")}};
         },
         {},
         "join a point to itself",
         Reach::Level},
        {"level_cycle",
         [=] {
             return Files{{"td/levels_normal/level_01_01.xml",
                           WithLinks("<link sid=\"1\" eid=\"3\" anchor_x=\"200\" anchor_y=\"300\"/>")}};
         },
         {},
         "form a loop",
         Reach::Level},
        {"level_island",
         [=] {
             return Files{
                 {"td/levels_normal/level_01_01.xml",
                  Replaced(WithPoints("<point id=\"8\" x=\"100\" y=\"700\"></point><point id=\"9\" x=\"300\" "
                                      "y=\"700\"></point>"),
                           "</links>",
                           "<link sid=\"8\" eid=\"9\" anchor_x=\"200\" anchor_y=\"700\"/></links>")}};
         },
         {},
         "joined to no spawn point",
         Reach::Level},
        {"level_spawn_minus_one",
         [=] {
             return Files{
                 {"td/levels_normal/level_01_01.xml", Replaced(Level(), "spawn=\"1\"", "spawn=\"-1\"")}};
         },
         {},
         "spawn point -1",
         Reach::Level},
        {"level_budget",
         [=] {
             return Files{{"td/levels_normal/level_01_01.xml",
                           Replaced(Level(), "<budget>150</budget>", "<budget>-2147483648</budget>")}};
         },
         {},
         "the budget '-2147483648'",
         Reach::Level},
        {"level_wipe_award",
         [=] {
             return Files{{"td/levels_normal/level_01_01.xml",
                           Replaced(Level(), "wipeAward=\"10\"", "wipeAward=\"-1000000\"")}};
         },
         {},
         "wipe awards",
         Reach::Level},
        {"level_timeout",
         [=] {
             return Files{{"td/levels_normal/level_01_01.xml",
                           Replaced(Level(), "<wave timeout=\"4\"", "<wave timeout=\"-5\"")}};
         },
         {},
         "wave timeouts",
         Reach::Level},
        {"path_cache_of_another_level",
         [=] {
             return Files{
                 {"td/levels_normal/level_01_01.cache", ReadContent("td/levels_normal/level_01_02.cache")}};
         },
         {},
         "Path cache 'td/levels_normal/level_01_01.cache' ignored",
         Reach::Level},
        // Configuration and tables.
        {"config_missing", {}, {"td/config.xml"}, "td/config.xml", Reach::Menu},
        {"config_nested",
         [=] {
             return Files{{"td/config.xml", nested}};
         },
         {},
         "td/config.xml",
         Reach::Menu},
        {"config_nan",
         [=] {
             return Files{{"td/config.xml", Replaced(Replaced(Replaced(good, "\"false\"", "\"nan\"", true),
                                                              "\"true\"", "\"nan\"", true),
                                                     "value=\"1.0\"", "value=\"nan\"", true)}};
         },
         {},
         "td/config.xml",
         Reach::Menu},
        {"upgrades_min_int",
         [=] {
             return Files{{"td/upgrades.xml", Replaced(ReadContent("td/upgrades.xml"), "value=\"10\"",
                                                       "value=\"-2147483648\"", true)}};
         },
         {},
         "td/upgrades.xml",
         Reach::Level},
        {"upgrades_huge",
         [=] {
             return Files{{"td/upgrades.xml", Replaced(ReadContent("td/upgrades.xml"), "cost_g=\"200\"",
                                                       "cost_g=\"1e30\"", true)}};
         },
         {},
         "td/upgrades.xml",
         Reach::Level},
        {"unlocks_garbage",
         [=] {
             return Files{{"td/unlocks.csv", "x;y;z\n\x01\x02;;\n"}};
         },
         {},
         "td/unlocks.csv",
         Reach::Level},
        {"unlocks_negative",
         [=] {
             return Files{{"td/unlocks.csv", Replaced(ReadContent("td/unlocks.csv"), "0;0;", "-3;-7;")}};
         },
         {},
         "td/unlocks.csv",
         Reach::Level},
        {"tutorial_ids",
         [=] {
             return Files{{"td/tutorial.xml", Replaced(ReadContent("td/tutorial.xml"), "<step id=\"0\"",
                                                       "<step id=\"-99999\"")}};
         },
         {},
         "td/tutorial.xml",
         Reach::Level},
        {"layers_negative",
         [=] {
             return Files{{"td/main_menu/layers.xml", Replaced(ReadContent("td/main_menu/layers.xml"),
                                                               "width=\"640\"", "width=\"-640\"")}};
         },
         {},
         "td/main_menu",
         Reach::Menu},
        {"layers_huge",
         [=] {
             return Files{{"td/main_menu/layers.xml", Replaced(ReadContent("td/main_menu/layers.xml"),
                                                               "width=\"640\"", "width=\"2147483647\"")}};
         },
         {},
         "td/main_menu",
         Reach::Menu},
        {"layers_nan",
         [=] {
             return Files{{"td/main_menu/layers.xml", Replaced(ReadContent("td/main_menu/layers.xml"),
                                                               "width=\"640\"", "width=\"nan\"")}};
         },
         {},
         "td/main_menu",
         Reach::Menu},
        {"towers_sheet_holes",
         [=] {
             return Files{{"td/towers_sheet.csv", SheetWithHoles("td/towers_sheet.csv")}};
         },
         {},
         "td/towers_sheet.csv",
         Reach::Level},
        {"units_sheet_holes",
         [=] {
             return Files{{"td/units_sheet.csv", SheetWithHoles("td/units_sheet.csv")}};
         },
         {},
         "td/units_sheet.csv",
         Reach::Level},
        {"ammo_sheet_holes",
         [=] {
             return Files{{"td/ammo_sheet.csv", SheetWithHoles("td/ammo_sheet.csv")}};
         },
         {},
         "td/ammo_sheet.csv",
         Reach::Level},
        {"setup_sheet_holes",
         [=] {
             return Files{{"td/setup_sheet.csv", SheetWithHoles("td/setup_sheet.csv")}};
         },
         {},
         "td/setup_sheet.csv",
         Reach::Level},
        {"sounds_sheet_holes",
         [=] {
             return Files{{"td/sounds_sheet.csv", SheetWithHoles("td/sounds_sheet.csv")}};
         },
         {},
         "td/sounds_sheet.csv",
         Reach::Menu},
        // The episode sheet: what can be read stays playable, what cannot is not offered.
        {"setup_sheet_short_row",
         [=] {
             return Files{{"td/setup_sheet.csv", SetupSheetWithRow(1, "1;5;0;6")}};
         },
         {},
         "fewer than five cells",
         Reach::Menu,
         0,
         EpisodeSelectOffers({0}, true)},
        {"setup_sheet_first_row_short",
         [=] {
             return Files{{"td/setup_sheet.csv", SetupSheetWithRow(0, "0;5;0;0")}};
         },
         {},
         "fewer than five cells",
         Reach::Menu,
         0,
         EpisodeSelectOffers({1}, false)},
        {"setup_sheet_extra_cell",
         [=] {
             return Files{{"td/setup_sheet.csv", SetupSheetWithRow(0, "0;5;0;0;0;7")}};
         },
         {},
         "the extra cells are ignored",
         Reach::Menu,
         0,
         EpisodeSelectOffers({0, 1}, true)},
        {"setup_sheet_not_a_number",
         [=] {
             return Files{{"td/setup_sheet.csv", SetupSheetWithRow(0, "0;5;0;x;0")}};
         },
         {},
         "no number",
         Reach::Menu,
         0,
         EpisodeSelectOffers({1}, false)},
        {"setup_sheet_no_readable_row",
         [=] {
             return Files{
                 {"td/setup_sheet.csv", "episode;levels;reserved;stars;reserved\n0;x;0;0;0\n1;5;0\n"}};
         },
         {},
         "Episode sheet 'td/setup_sheet.csv' names no readable episode; no episode is offered.",
         Reach::Menu,
         0,
         EpisodeSelectEmpty},
        {"setup_sheet_huge_level_count",
         [=] {
             return Files{{"td/setup_sheet.csv", SetupSheetWithRow(0, "0;2147483647;0;0;0")}};
         },
         {},
         "the level count '2147483647' of episode 0): at most 99 levels",
         Reach::Menu,
         0,
         EpisodeSelectOffers({0, 1}, true, L"0/312")},
        {"setup_sheet_stars_minus_one",
         [=] {
             return Files{{"td/setup_sheet.csv", SetupSheetWithRow(1, "1;5;0;-1;0")}};
         },
         {},
         "the stars '-1' of episode 1",
         Reach::Menu,
         0,
         EpisodeSelectOffers({0, 1}, true, L"0/30")},
        // Splash pictures that are not there are no slides.
        {"splash_1000_missing",
         [=] {
             return Files{{"logo/logo.ini", SplashListWithMissing(1000)}};
         },
         {},
         "1000 of 1001 pictures did not load",
         Reach::Menu},
        {"splash_list_empty",
         [=] {
             return Files{{"logo/logo.ini", "slides;\n"}};
         },
         {},
         "names no picture",
         Reach::Menu},
        // Files accepted or mended that say so.
        {"layers_no_layer",
         [=] {
             return Files{{"td/data/mm/layers.xml", "<?xml version=\"1.0\"?>\n<Layers/>\n"}};
         },
         {},
         "Layered image folder 'td/data/mm': layers.xml names no layer",
         Reach::Menu,
         0,
         PlayTakesTheDefaultName},
        {"layers_sizes_negative",
         [=] {
             return Files{{"td/data/mm/layers.xml", Replaced(Replaced(ReadContent("td/data/mm/layers.xml"),
                                                                      "width=\"", "width=\"-", true),
                                                             "height=\"", "height=\"-", true)}};
         },
         {},
         "Name entry: 'td/data/mm' has no field and \"ok\" button a player can use",
         Reach::Menu,
         0,
         PlayTakesTheDefaultName},
        {"layers_size_as_huge_float",
         [=] {
             return Files{{"td/data/mm/layers.xml", Replaced(ReadContent("td/data/mm/layers.xml"),
                                                             "width=\"640\"", "width=\"1e30\"")}};
         },
         {},
         "Layered image folder 'td/data/mm': 1 layers have a place or size no picture can have (the width "
         "'1e30'",
         Reach::Menu,
         0,
         PlayOpensTheNextScreen},
        {"units_sheet_huge",
         [=] {
             return Files{{"td/units_sheet.csv",
                           Replaced(ReadContent("td/units_sheet.csv"), "0;-1;0;0;imp;22;62;2;12;",
                                    "0;-1;0;0;imp;1e30;1e38;1e30;1e30;")}};
         },
         {},
         "Sheet 'td/units_sheet.csv': 4 values are beyond what the game can use (the health '1e30' of id 0)",
         Reach::Level},
        {"sounds_sheet_not_numbers",
         [=] {
             return Files{
                 {"td/sounds_sheet.csv", Replaced(ReadContent("td/sounds_sheet.csv"),
                                                  "simple;click.ogg;0;1;0", "simple;click.ogg;x;y;0")}};
         },
         {},
         "Sound sheet 'td/sounds_sheet.csv': 1 rows have a number or tag that is no number",
         Reach::Menu},
        {"sounds_sheet_extra_cells",
         [=] {
             return Files{
                 {"td/sounds_sheet.csv", Replaced(ReadContent("td/sounds_sheet.csv"),
                                                  "simple;click.ogg;0;1;0", "simple;click.ogg;0;1;0;extra")}};
         },
         {},
         "Sound sheet 'td/sounds_sheet.csv': 1 rows have more than five cells",
         Reach::Menu},
        {"spells_sheet_extra_cells",
         [=] {
             return Files{{"td/spells_sheet.csv", Replaced(ReadContent("td/spells_sheet.csv"),
                                                           "spell_0_off.png;0;5", "spell_0_off.png;0;5;9")}};
         },
         {},
         "Spell sheet 'td/spells_sheet.csv': 1 rows (the first on line 2) have more than 6 cells",
         Reach::Level},
        {"music_cut_to_a_third",
         [=] {
             const std::string music = ReadContent("td/data/music/main_menu.ogg");
             return Files{{"td/data/music/main_menu.ogg", music.substr(0, music.size() / 3)}};
         },
         {},
         "Music 'td/data/music/main_menu.ogg' is cut short",
         Reach::Menu},
        {"level_art_30000_dots",
         [=] {
             return Files{{"td/data/maps/ep01_01.psd", PsdOfDots(30000)}};
         },
         {},
         "Level art 'td/data/maps/ep01_01' has 29999 layers, more than the 1024 a level draws",
         Reach::Level},
        {"level_art_100_dots",
         [=] {
             return Files{{"td/data/maps/ep01_01.psd", PsdOfDots(100)}};
         },
         {},
         "Level art 'td/data/maps/ep01_01': its 99 layers cover at most 0% of the screen; the rest of the "
         "level is "
         "black",
         Reach::Level},
        {"font_page_larger_than_its_layout",
         [=] {
             return Files{{"td/data/fonts/main_42_3_0.png", ClearPng(4096)}};
         },
         {},
         "Font 'td/data/fonts/main_42_3': page 0 is 4096x4096 but scaleW and scaleH lay the glyphs out on "
         "512x512",
         Reach::Menu},
        {"caption_of_a_megabyte",
         [=] {
             return Files{{"td/strings_en.csv",
                           Replaced(ReadContent("td/strings_en.csv"), "game_caption;Zavav Edovari",
                                    "game_caption;" + std::string(1 << 20, 'c'))}};
         },
         {},
         "characters] ... ",
         Reach::Menu},
        {"text_key_missing",
         [=] {
             return Files{{"td/strings_en.csv", StringsWithout("episodes_caption")}};
         },
         {},
         "Text 'episodes_caption' is missing from td/strings_en.csv and is added there",
         Reach::Menu,
         0,
         EpisodeSelectOffers({0, 1}, true),
         true},
        {"wav_as_ogg",
         [=] {
             return Files{{"td/data/sound/click.ogg", Wav()}};
         },
         {},
         "click.ogg",
         Reach::Menu},
    };
    return cases;
}

void PrintTo(const Particular& c, std::ostream* out)
{
    *out << c.name;
}

class ParticularDamage : public ::testing::TestWithParam<Particular> {};

TEST_P(ParticularDamage, IsToldAndLeavesAUsableGame)
{
    const Particular& c = GetParam();
    GameSetup setup;
    if (c.files)
        for (const auto& [path, text] : c.files())
            setup.contentFiles[path] = text;
    setup.removedFiles = c.removed;
    std::string strings = ReadContent("td/strings_en.csv");
    for (const auto& [path, text] : setup.contentFiles)
        if (path == "td/strings_en.csv")
            strings = text;
    RunGame(
        std::string("ParticularDamage.") + c.name, setup,
        [&c, &strings](GameHarness& h) {
            const int boxes = Win32_MessageBoxCount();
            const GEResultEnum started = h.Start();
            const std::string log = h.LogHtml();
            if (c.reach == Reach::MessageBox) {
                EXPECT_NE(started, GE_OK);
                EXPECT_EQ(Win32_MessageBoxCount(), boxes + 1);
                const std::wstring text = Win32_LastMessageBoxText() ? Win32_LastMessageBoxText() : L"";
                EXPECT_NE(text.find(L"log.html"), std::wstring::npos) << "the box says where the log is";
                EXPECT_NE(log.find(c.logged), std::string::npos) << log;
                if (c.check)
                    c.check(h);
                return;
            }
            ASSERT_EQ(started, GE_OK);
            EXPECT_TRUE(ReachMenu(h)) << "no main menu";
            ExpectUsable(h, "menu");
            TDMap* map = click::Level(h);
            if (c.reach == Reach::Level && map) {
                ResetRandomCounter();
                map->setEpisode(0);
                map->setLevel(c.level);
                EXPECT_TRUE(map->startLevel()) << "the level did not start";
                h.Step(2);
                if (map->screen() == ScreenId::UnlockMessage)
                    map->onScreenCommand(L"ok", 0, 0);
                h.Step(120); // two seconds of play
                EXPECT_EQ(map->screen(), ScreenId::Playing) << "the level is not being played";
                ExpectUsable(h, "level");
            }
            if (c.check)
                c.check(h);
            const std::string after = h.LogHtml();
            EXPECT_NE(after.find(c.logged), std::string::npos)
                << "the log does not say \"" << c.logged << "\":\n"
                << after.substr(after.size() > 4000 ? after.size() - 4000 : 0);
            // No line floods the log.
            EXPECT_LT(after.size(), 200000u) << "the log grew to " << after.size() << " bytes";
            std::ifstream in(h.DataFolder() / "td" / "strings_en.csv", std::ios::binary);
            if (!c.textsWritten) {
                EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
                          strings)
                    << "the texts file was written";
            }
        },
        {}, 180);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParticularDamage, ::testing::ValuesIn(ParticularCases()),
                         [](const ::testing::TestParamInfo<Particular>& item) {
                             return std::string(item.param.name);
                         });

// The first tower description's layers, each of them drawn from a page of its own that
// is not there: `pages` pages in all.
std::string ArtilleryOnMissingPages(int pages)
{
    const std::string layers = ReadContent("td/towers/artillery/layers.xml");
    std::string extra;
    for (int i = 0; i < pages; ++i)
        extra += "  <Layer name=\"artillery_0/special/" + std::to_string(1000 + i) +
                 "\" x=\"9\" y=\"57\" width=\"87\" height=\"71\" opacity=\"255\" ind=\"" +
                 std::to_string(1000 + i) + "\" atlas=\"missing_" + std::to_string(i) +
                 ".png\" tu1=\"0.5\" tv1=\"0.8\" tu2=\"0.58\" tv2=\"0.9\"/>\n";
    return Replaced(layers, "</Layers>", extra + "</Layers>");
}

// Atlas pages whose frames cannot be drawn from them: one of a size the frames were not
// laid out on is refused from its header before it is decoded (the peak memory stays
// low), and pages that are not there are counted in one line. A level is played, the
// frames of those pages without art, and no page is named by more than one line.
TEST(AtlasPageUnfitForItsFrames, IsToldOnceAndItsFramesHaveNoArt)
{
    struct Case {
        const char* name;
        std::function<Files()> files;
        const char* description; // whose frames of `list` lose their art
        const char* list;
        std::string named; // a page named by exactly one line
        const char* logged;
    };
    const Case cases[] = {
        {"page_16384_square",
         [] {
             return Files{{"td/towers/artillery/atlas_0.png", ClearPng(16384)}};
         },
         "td/artillery_0", "idle", "td/towers/artillery/atlas_0.png",
         "is 16384x16384, but its frames are laid out on 1024x512"},
        {"page_1x1",
         [] {
             return Files{{"td/units/t1units/atlas_0.png", ClearPng(1)}};
         },
         "td/unit_00", "walk", "td/units/t1units/atlas_0.png", "frames lie outside its 1x1"},
        {"pages_5000_missing",
         [] {
             return Files{{"td/towers/artillery/layers.xml", ArtilleryOnMissingPages(5000)}};
         },
         nullptr, nullptr, "td/towers/artillery/missing_0.png", "5000 atlas pages are missing"},
    };
    for (const Case& c : cases) {
        GameSetup setup;
        for (const auto& [path, bytes] : c.files())
            setup.contentFiles[path] = bytes;
        RunGame(
            std::string("AtlasPageUnfitForItsFrames.") + c.name, setup,
            [&c](GameHarness& h) {
                SCOPED_TRACE(c.name);
                ASSERT_EQ(h.Start(), GE_OK);
                ASSERT_TRUE(ReachMenu(h));
                ASSERT_TRUE(PlayFirstLevel(h));
                ExpectUsable(h, "level");
                EXPECT_LT(ResidentMib("VmHWM:"), 400) << "the page was decoded";
                const std::string log = h.LogHtml();
                EXPECT_EQ(Occurrences(log, c.named), 1)
                    << log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
                EXPECT_NE(log.find(c.logged), std::string::npos)
                    << "the log does not say \"" << c.logged << "\"";
                EXPECT_LT(log.size(), 200000u) << "the log grew to " << log.size() << " bytes";
                if (c.description) {
                    const SpriteDescription* description = TDResources::Instance()->find(
                        std::wstring(c.description, c.description + std::strlen(c.description)));
                    ASSERT_NE(description, nullptr);
                    ASSERT_FALSE(description->frames(c.list).empty());
                    for (const TDFrameEntry* frame : description->frames(c.list))
                        EXPECT_FALSE(frame->mImage) << "a frame of the page has art";
                }
            },
            {}, 180);
    }
}

// The program itself: content that cannot make a screen ends it with a non-zero status
// and the message on stderr (no display to show the box on).
TEST(ParticularDamageProgram, ContentWithoutFontsEndsTheProgramWithStatusOne)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("td-no-fonts-" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* font : {"main_32_1", "main_32_2", "main_42_2", "main_80", "main_42_3"})
        files.emplace_back(std::string("td/data/fonts/") + font + ".fnt", "no font");
    MakeContent(root / "content", files);
    {
        GameProcess run(root, root / "content");
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.Wait(90)) << "the program did not end";
        EXPECT_EQ(run.ExitStatus(), 1);
        EXPECT_NE(run.Stderr().find("The game cannot show a screen"), std::string::npos) << run.Stderr();
    }
    std::filesystem::remove_all(root);
}

} // namespace
