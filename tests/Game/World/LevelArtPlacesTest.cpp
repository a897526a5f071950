// Every shipped level's art against the places the HUD draws over it: no decoration
// (tree, rock, flowers) under the counter bar, a button, a spell place, the wave hint
// or the tutorial's skip button, none over a build spot, and no build spot under the HUD either, where the
// HUD would take the click meant for it, nor under the level's title, which hides it while it shows;
// every item of a spot's build menu on the screen and clear of the HUD; and the units enter the map
// in sight, not under the HUD. And the ring menus of every spot and tower: each option with its price
// inside the picture, clear of the HUD (which is drawn over the ring) and of the other options.
#include "Core/Render/Image.h"
#include "Framework/Layer/ImageLayer.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDDocument.h"
#include "Source/TD/Hud/HUDLevelName.h"
#include "Source/TD/Hud/TDButtonFrame.h"
#include "Source/TD/Hud/TDContextMenu.h"
#include "Source/TD/Hud/TextFit.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Towers/TDSpot.h"
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/Tutorial/TDTutorial.h"
#include "Source/TD/Tutorial/TutorialButton.h"
#include "Source/TD/World/LevelArt.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "Source/TD/World/TDPoint.h"
#include "Source/TD/World/UnitPrototype.h"
#include "Source/TD/World/UnlocksTable.h"
#include "Source/TD/World/WaveHint.h"
#include "tests/Game/World/FirstLevel.h"
#include "tests/Support/ClickPlayer.h"
#include "tests/Support/TowerAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Place {
    std::string name;
    float x, y, w, h;
};

Place Of(const TDFrameEntry& entry, const std::string& name)
{
    return Place{name, entry.mX, entry.mY, entry.mWidth, entry.mHeight};
}

bool Overlap(const Place& a, const Place& b)
{
    return a.w > 0.0f && b.w > 0.0f && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
           b.y < a.y + a.h;
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The HUD's own pictures, its buttons, its spell places and the wave hint, in the
// units of the design screen, and the tutorial's skip button of the first level.
std::vector<Place> HudPlaces(const TDMap& map, bool withSkipButton = true)
{
    std::vector<Place> places;
    for (const TDFrameEntry* image : map.hud()->images)
        places.push_back(Of(*image, "picture '" + Narrow(image->mName) + "'"));
    for (const TDButtonFrame* button : map.hud()->buttons)
        places.push_back(Of(*button, "button " + Narrow(button->mName)));
    for (const TDFrameEntry* slot : map.hud()->spellSlots)
        places.push_back(Of(*slot, "spell place " + Narrow(slot->mName)));
    // The tutorial's skip button, where the first level shows it.
    if (const TutorialButton* skip = TDTutorial::Instance()->skipButton.get();
        withSkipButton && skip && skip->normalLayer) {
        const render::Image* picture = skip->normalLayer->GetImage();
        places.push_back(Place{"tutorial skip button", skip->position.x + skip->normalLayer->position.x,
                               skip->position.y + skip->normalLayer->position.y,
                               picture ? static_cast<float>(picture->GetWidth()) : 0.0f,
                               picture ? static_cast<float>(picture->GetHeight()) : 0.0f});
    }
    WaveHint hint;
    if (const TDFrameEntry* entry = hint.add()) {
        places.push_back(Of(*entry, "wave hint"));
        // Its countdown, centred on it and standing on its top edge, at its longest.
        const FontHandle font = GameFont(L"td/data/fonts/main_42_3");
        const std::wstring countdown = LocalStrings::Instance()->get(L"game_nextwave") + L" 99";
        const TextBlock line = LayOutText(font.Get(), countdown, 0.0f);
        places.push_back(Place{"wave countdown", WaveHint::kX - line.width * 0.5f, entry->mY - line.height,
                               line.width, line.height});
    }
    return places;
}

// A layer of the level's art that stands on the ground: not the ground or the road
// (which cover the screen) and not an effect point.
bool IsDecoration(const TDFrameEntry& layer)
{
    return layer.mWidth < 1024.0f && layer.mName.rfind(L"fx_", 0) != 0 && layer.mWidth > 1.0f;
}

// Where the level's title stands while it shows at the start: its two lines centred
// on the view's centre, each as wide as its text.
std::vector<Place> TitlePlaces()
{
    const HUDLevelName title;
    const FontHandle big = GameFont(L"td/data/fonts/main_80");
    const FontHandle small = GameFont(L"td/data/fonts/main_42_3");
    float cx = 0.0f, cy = 0.0f;
    ViewCentre(&cx, &cy);
    const TextBlock name = LayOutText(big.Get(), title.episodeName, 0.0f);
    const TextBlock number = LayOutText(small.Get(), title.levelText, 0.0f);
    float nameY = 0.0f, levelY = 0.0f;
    HUDLevelName::lineCentres(cy, big.Get() ? big->GetSize() : 80.0f, small.Get() ? small->GetSize() : 42.0f,
                              &nameY, &levelY);
    return {Place{"level title", cx - name.width * 0.5f, nameY - name.height * 0.5f, name.width, name.height},
            Place{"level number", cx - number.width * 0.5f, levelY - number.height * 0.5f, number.width,
                  number.height}};
}

} // namespace

TEST(ShippedLevels, DecorationsAndSpotsKeepClearOfTheHudAndEachOther)
{
    RunGame("ShippedLevels.ArtClearOfTheHud", {}, [](GameHarness& h) {
        TDMap* map = StartFirstLevel(h);
        ASSERT_NE(map, nullptr);
        const std::vector<Place> hud = HudPlaces(*map);
        ASSERT_GE(hud.size(), 10u) << "the bar, four buttons, five spell places and the hint";
        int levels = 0;
        for (int episode = 0; map->episodeLevelCount(episode) > 0; ++episode)
            for (int level = 0; level < map->episodeLevelCount(episode); ++level) {
                map->setEpisode(episode);
                map->setLevel(level);
                ASSERT_TRUE(map->startLevel());
                ASSERT_NE(map->levelArt(), nullptr);
                ++levels;
                const std::string at =
                    "level " + std::to_string(episode + 1) + "-" + std::to_string(level + 1) + ": ";
                std::vector<Place> spots;
                for (const TDFrameEntry* spot : map->levelArt()->mSpotSprites)
                    spots.push_back(Of(*spot, "spot " + Narrow(spot->mName)));
                ASSERT_FALSE(spots.empty()) << at;
                int decorations = 0;
                for (const TDFrameEntry* layer : map->levelArt()->mLayerSprites) {
                    if (!IsDecoration(*layer))
                        continue;
                    ++decorations;
                    const Place d = Of(*layer, Narrow(layer->mName));
                    for (const std::vector<Place>* others :
                         {&hud, static_cast<const std::vector<Place>*>(&spots)})
                        for (const Place& other : *others)
                            EXPECT_FALSE(Overlap(d, other)) << at << d.name << " lies under " << other.name;
                }
                EXPECT_GT(decorations, 0) << at;
                std::vector<Place> over = hud;
                for (const Place& title : TitlePlaces())
                    over.push_back(title);
                for (const Place& spot : spots)
                    for (const Place& place : over)
                        EXPECT_FALSE(Overlap(spot, place)) << at << spot.name << " lies under " << place.name;
                // The build menu with all four towers offered: each item where a click
                // reaches it.
                map->unlocks()->mTable[{episode, level}] = {10000, 20000, 30000, 40000};
                for (TDSpot* spot : map->spotList()) {
                    TDContextMenu menu(map);
                    menu.setupBuild(spot);
                    if (spot->mEntry)
                        menu.setCenter(spot->mEntry->centerX(), spot->mEntry->centerY());
                    EXPECT_EQ(menu.items.size(), 4u) << at;
                    for (const TDContextMenuItem* item : menu.items) {
                        float x = 0.0f, y = 0.0f;
                        menu.itemCenter(*item, 1.0f, &x, &y);
                        const std::string what = "the build menu's item " + std::to_string(item->command) +
                                                 " at (" + std::to_string(static_cast<int>(x)) + ", " +
                                                 std::to_string(static_cast<int>(y)) + ")";
                        EXPECT_TRUE(x >= 0.0f && x < 1024.0f && y >= 0.0f && y < 768.0f) << at << what;
                        const Place point{what, x, y, 1.0f, 1.0f};
                        for (const Place& place : hud)
                            EXPECT_FALSE(Overlap(point, place)) << at << what << " lies under " << place.name;
                    }
                }
                // A unit at its spawn point: about as wide and as tall as the biggest
                // walker, standing on the point.
                for (TDPoint* point : map->points())
                    if (point && point->isSpawn()) {
                        const Place unit{"a unit at spawn point " + std::to_string(point->id),
                                         point->x - 40.0f, point->y - 80.0f, 80.0f, 90.0f};
                        for (const Place& place : hud)
                            EXPECT_FALSE(Overlap(unit, place))
                                << at << unit.name << " stands under " << place.name;
                    }
            }
        EXPECT_EQ(levels, 10);
    });
}

namespace {

// Where the options of a ring stand on the design screen, with their prices: one
// failure for each that leaves the picture, lies under the HUD or over another option.
void ExpectOptionsInPlace(const TDMap& map, TDContextMenu& menu, const std::vector<Place>& hud,
                          const std::string& menuName)
{
    ASSERT_FALSE(menu.items.empty()) << menuName;
    std::vector<Place> options;
    for (TDContextMenuItem* item : menu.items) {
        float x = 0.0f, y = 0.0f;
        menu.itemCenter(*item, 1.0f, &x, &y);
        const TDContextMenu::Box box = menu.itemExtent(*item);
        const float s = map.viewScale();
        const Place option{menuName + " option " + std::to_string(item->command),
                           (x + box.x0) * s + map.viewOffset()[0], (y + box.y0) * s + map.viewOffset()[1],
                           (box.x1 - box.x0) * s, (box.y1 - box.y0) * s};
        EXPECT_GT(option.w, 20.0f) << option.name << ": an icon and a price";
        EXPECT_TRUE(option.x >= 0.0f && option.y >= 0.0f && option.x + option.w <= 1024.0f &&
                    option.y + option.h <= 768.0f)
            << option.name << " leaves the picture: " << option.x << ", " << option.y << " " << option.w
            << " x " << option.h;
        for (const Place& place : hud)
            EXPECT_FALSE(Overlap(option, place)) << option.name << " lies under " << place.name;
        for (const Place& other : options)
            EXPECT_FALSE(Overlap(option, other)) << option.name << " lies over " << other.name;
        options.push_back(option);
    }
}

} // namespace

// The menus a click on each spot of every map opens (the build menu, or the purchase of a
// locked spot), and those of a tower on it: its tier step, then its alternatives.
TEST(ShippedLevels, EveryRingOptionWithItsPriceLiesInThePictureClearOfTheHud)
{
    RunGame("ShippedLevels.RingsInThePicture", {}, [](GameHarness& h) {
        TDMap* map = StartFirstLevel(h);
        ASSERT_NE(map, nullptr);
        // Without the tutorial, which shows its skip button in the first level only.
        const std::vector<Place> hud = HudPlaces(*map, false);
        int menus = 0;
        for (int episode = 0; map->episodeLevelCount(episode) > 0; ++episode)
            for (int level = 0; level < map->episodeLevelCount(episode); ++level) {
                map->setEpisode(episode);
                map->setLevel(level);
                ASSERT_TRUE(map->startLevel());
                const std::string at =
                    "level " + std::to_string(episode + 1) + "-" + std::to_string(level + 1);
                for (TDSpot* spot : map->spotList()) {
                    if (!spot->mEntry || !spot->mEntry->mVisible || spot->mType != TDSpot::Standard)
                        continue;
                    const float cx = spot->mEntry->centerX(), cy = spot->mEntry->centerY();
                    const std::string name = at + " spot at " + std::to_string(static_cast<int>(cx)) + ", " +
                                             std::to_string(static_cast<int>(cy));
                    TDContextMenu menu(map);
                    if (spot->mOwned || spot->mFree)
                        menu.setupBuild(spot);
                    else
                        menu.setupSpot(spot);
                    menu.setCenter(cx, cy);
                    ++menus;
                    ExpectOptionsInPlace(*map, menu, hud, name);
                    if (menu.type != TDContextMenu::BuildMenu || menu.items.empty())
                        continue;
                    // A tower of the first offer, built where the player builds it.
                    TDTower tower(map->prototypes()->find(menu.items.front()->prototypeRef), spot->mEntry, cx,
                                  cy, map);
                    for (int round = 0; round < 2; ++round) {
                        TDContextMenu own(map);
                        own.setupTower(&tower);
                        own.setCenter(cx, cy);
                        ++menus;
                        ExpectOptionsInPlace(*map, own, hud, name + (round ? " alternatives" : " tower"));
                        if (const UnitPrototype* tier = tower.currentPrototype())
                            TowerAccess::tierSteps(tower) = tier->tierUpdates;
                    }
                }
            }
        EXPECT_GT(menus, 200);
    });
}

// What the ring draws lies within the places the layout gives its options: the first
// level held still, its picture before and after a spot's menu opens differ only there
// (and on the spot itself, which shows it is chosen).
TEST(ShippedLevels, TheRingDrawsItsOptionsWithinTheirPlaces)
{
    RunGame("ShippedLevels.RingDrawnInItsPlaces", {}, [](GameHarness& h) {
        TDMap* map = StartFirstLevel(h);
        ASSERT_NE(map, nullptr);
        map->setSpeed(0.0f);
        h.StepSeconds(4.0f); // the level's title fades out
        int checked = 0;
        for (TDSpot* spot : map->spotList()) {
            if (!spot->mEntry || !spot->mEntry->mVisible || spot->mType != TDSpot::Standard)
                continue;
            h.MouseMove(2, 2);
            h.Step(3);
            std::vector<std::uint32_t> before, after;
            int width = 0, height = 0;
            ASSERT_TRUE(h.ReadPixels(before, width, height));
            ASSERT_TRUE(click::OpenSpot(h, spot));
            h.StepSeconds(0.3f); // fully open
            ASSERT_TRUE(h.ReadPixels(after, width, height));
            ASSERT_EQ(width, 1024);
            const TDContextMenu* menu = map->contextMenu();
            std::vector<Place> drawn;
            for (TDContextMenuItem* item : menu->items) {
                float x = 0.0f, y = 0.0f;
                menu->itemCenter(*item, 1.0f, &x, &y);
                const TDContextMenu::Box box = map->contextMenu()->itemExtent(*item);
                drawn.push_back(Place{"option", x + box.x0 - 2.0f, y + box.y0 - 2.0f, box.x1 - box.x0 + 4.0f,
                                      box.y1 - box.y0 + 4.0f});
            }
            const TDFrameEntry& plate = *spot->mEntry;
            drawn.push_back(
                Place{"spot", plate.mX - 2.0f, plate.mY - 2.0f, plate.mWidth + 4.0f, plate.mHeight + 4.0f});
            long outside = 0, changed = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const size_t i =
                        static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
                    if ((before[i] & 0xFFFFFF) == (after[i] & 0xFFFFFF))
                        continue;
                    ++changed;
                    const Place pixel{"", static_cast<float>(x), static_cast<float>(y), 1.0f, 1.0f};
                    bool inside = false;
                    for (const Place& place : drawn)
                        inside = inside || Overlap(pixel, place);
                    outside += !inside;
                }
            EXPECT_GT(changed, 1000) << "the ring at " << plate.centerX() << ", " << plate.centerY()
                                     << " shows";
            EXPECT_EQ(outside, 0) << "the ring at " << plate.centerX() << ", " << plate.centerY()
                                  << " draws outside its options' places";
            if (outside != 0)
                h.Screenshot("ring-at-" + std::to_string(static_cast<int>(plate.centerX())));
            ASSERT_TRUE(click::CloseMenu(h));
            ++checked;
        }
        EXPECT_GE(checked, 8);
    });
}
