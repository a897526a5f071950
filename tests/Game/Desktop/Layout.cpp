/*
 * Measures the game's screens for the desktop tests by driving one headless run through the menus
 * and, depending on the reach, level 1. Each place or area is written as a line of layout.txt, and
 * each screen is saved as a screenshot. Menus must run before FirstLevel, which starts on the
 * levels screen and ends by calling RingsAtTheEdges while the tutorial is still active. Measure
 * then reads the lines back into `points` and `areas` and loads every PNG as a reference picture
 * keyed by its file stem. Shared measures once per process. At, Area, Series and Reference report
 * a missing name as a test failure and return a fallback value.
 */
#include "tests/Game/Desktop/Layout.h"

#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDSpellButton.h"
#include "Source/TD/Hud/TDButtonFrame.h"
#include "Source/TD/Hud/TDContextMenu.h"
#include "Source/TD/Screens/EpisodePager.h"
#include "Source/TD/Screens/HUDLevelSelect.h"
#include "Source/TD/Screens/LevelPlate.h"
#include "Source/TD/Screens/SorvanButton.h"
#include "Source/TD/Screens/TMessageBox.h"
#include "Source/TD/Shell/Game.h"
#include "Source/TD/Shell/GameWindow.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/Towers/TDSpot.h"
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/Tutorial/TDTutorial.h"
#include "Source/TD/Tutorial/TutorialButton.h"
#include "Source/TD/Units/TDMob.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "Source/TD/World/TDPoint.h"
#include "Source/TD/World/TDWaves.h"
#include "Source/TD/World/WaveHint.h"
#include "tests/Support/ClickPlayer.h"
#include "tests/Support/GameHarness.h"
#include "tests/Support/PngFile.h"
#include "tests/Support/WalletAccess.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace desktop {

namespace {

namespace fs = std::filesystem;

// The harness's own screenshots of the run are the reference pictures, in a folder of
// each test program and shard: they measure at the same time.
const std::string& RunName()
{
    // The name is worked out once per process from the executable's file name, plus the shard
    // index when sharding is on. For example, shard 2 of "desktop_tests" gives
    // "Desktop.Layout.desktop_tests.2", so shards never overwrite each other's folder.
    static const std::string name = [] {
        std::string n = "Desktop.Layout." + fs::read_symlink("/proc/self/exe").filename().string();
        if (const char* shard = std::getenv("GTEST_SHARD_INDEX"))
            n += std::string(".") + shard;
        return n;
    }();
    return name;
}

fs::path Shots()
{
    return fs::path(GE_BINARY_DIR) / "test-shots" / RunName();
}
const fs::path kContent = fs::path(GE_BINARY_DIR) / "content";

// These are compared only for equality with h.Screen(), so each value must match what the harness
// reports for that screen.
enum Screen {
    Playing = 0,
    IngameMenu = 4,
    Episodes = 5,
    Levels = 6,
    MainMenu = 7,
    Shop = 8,
    Unlock = 11,
    NameEntry = 14
};

// What the headless run writes: one place or area a line.
class Notes {
public:
    void Place(const std::string& name, float x, float y)
    {
        // Measure reads the name with >>, so names must contain no spaces.
        text << "point " << name << ' ' << x << ' ' << y << '\n';
    }
    void Area(const std::string& name, float x, float y, float w, float h)
    {
        text << "rect " << name << ' ' << x << ' ' << y << ' ' << w << ' ' << h << '\n';
    }
    // The whole text is written in one go when the run finishes. A run that never reaches Save
    // leaves no layout.txt, and Measure then finds no places.
    void Save() const { std::ofstream(Shots() / "layout.txt") << text.str(); }

private:
    std::ostringstream text;
};

// The design screen's point of a point of the level's own space.
Point Design(const TDMap* map, float x, float y)
{
    // Scales first, then offsets. For example, with scale 0.5 and offset (100, 50), the level
    // point (200, 300) becomes (200, 200).
    return Point{x * map->viewScale() + map->viewOffset()[0], y * map->viewScale() + map->viewOffset()[1]};
}

// The pointer leaves the screen's buttons (no hover zoom in the picture), then the
// screen settles and its picture is taken.
void Snapshot(GameHarness& h, const std::string& name)
{
    h.MouseMove(2, 2);
    h.StepSeconds(0.6f);
    h.Screenshot(name);
}

// The rectangle of a layer of a layered folder of the content, on the design screen.
bool LayerRect(const std::string& folder, const std::string& layer, DesignRect* out)
{
    tinyxml2::XMLDocument document;
    // Returns false when the layers document is missing or does not parse, and leaves `out`
    // untouched.
    if (document.LoadFile((kContent / folder / "layers.xml").string().c_str()) != tinyxml2::XML_SUCCESS)
        return false;
    for (const tinyxml2::XMLElement* e = document.RootElement()->FirstChildElement("Layer"); e;
         e = e->NextSiblingElement("Layer"))
        if (layer == e->Attribute("name")) {
            *out = DesignRect{e->FloatAttribute("x"), e->FloatAttribute("y"), e->FloatAttribute("width"),
                              e->FloatAttribute("height")};
            return true;
        }
    return false;
}

bool LayerCentre(const std::string& folder, const std::string& layer, float* x, float* y)
{
    DesignRect r;
    if (!LayerRect(folder, layer, &r))
        return false;
    *x = r.x + r.width * 0.5f;
    *y = r.y + r.height * 0.5f;
    return true;
}

void NoteButton(GameHarness& h, Notes& notes, const std::string& name, const std::wstring& button,
                const HUDWindow* window = nullptr)
{
    float x = 0.0f, y = 0.0f;
    const HUDWindow* in = window ? window : click::TopWindow(h);
    // A missing button adds a failure without stopping the run, and the place is still noted, as
    // (0, 0).
    EXPECT_TRUE(click::ButtonCentre(in, button, &x, &y)) << name;
    notes.Place(name, x, y);
}

void NoteHudButton(GameHarness& h, Notes& notes, const std::string& name, const std::wstring& button)
{
    NoteButton(h, notes, name, button, click::Level(h)->hud());
}

// Splash, main menu, options dialog, name entry, episodes, levels.
void Menus(GameHarness& h, Notes& notes)
{
    ASSERT_EQ(h.Start(), GE_OK);
    ASSERT_TRUE(click::ThroughSplash(h));
    Snapshot(h, "menu");
    NoteButton(h, notes, "menu.play", L"play");
    NoteButton(h, notes, "menu.options", L"options");

    // The options dialog in each mode; its places are its document's.
    float x = 0.0f, y = 0.0f;
    // These places come from the options document itself, so they are known before the dialog is
    // ever opened.
    for (const auto& [name, layer] :
         {std::pair{"options.window", "main_options/window/window_nonselected"},
          std::pair{"options.full", "main_options/fullscreen/fullscreen_nonselected"},
          std::pair{"options.ok", "buttons/close/ok_in"}}) {
        ASSERT_TRUE(LayerCentre("td/options", layer, &x, &y)) << layer;
        notes.Place(name, x, y);
    }
    {
        DesignRect window, full;
        ASSERT_TRUE(LayerRect("td/options", "main_options/window/window_nonselected", &window));
        ASSERT_TRUE(LayerRect("td/options", "main_options/fullscreen/fullscreen_nonselected", &full));
        // Both switches, where the lit one shows the mode.
        const float left = std::min(window.x, full.x), top = std::min(window.y, full.y);
        notes.Area("options.switches", left, top,
                   std::max(window.x + window.width, full.x + full.width) - left,
                   std::max(window.y + window.height, full.y + full.height) - top);
    }
    ASSERT_TRUE(click::Button(h, L"options"));
    Snapshot(h, "options-window");
    ASSERT_TRUE(LayerCentre("td/options", "main_options/fullscreen/fullscreen_nonselected", &x, &y));
    click::At(h, x, y);
    Snapshot(h, "options-full");
    ASSERT_TRUE(LayerCentre("td/options", "buttons/close/ok_in", &x, &y));
    click::At(h, x, y);
    h.StepSeconds(0.6f);

    // The message that no window fits on the screen, as the options' window switch gives
    // it (Alt+Enter must not): its text down to its OK button.
    {
        // The message box is built and shown directly, so its picture does not depend on the
        // screen's real size.
        auto* message = new TMessageBox(L"IllegalResolutionMessage", L"");
        ASSERT_EQ(SorvanDialog::ShowModal(message), GE_OK);
        Snapshot(h, "too-large");
        ASSERT_NE(message->firstButton, nullptr);
        const float okX = message->firstButton->gui::GameControl::position.x;
        const float okY = message->firstButton->gui::GameControl::position.y;
        DesignRect text;
        ASSERT_TRUE(LayerRect("td/data/mm", "text/message", &text));
        // The height runs from the top of the text to 30 below the OK button's centre. For
        // example, text.y 200 and okY 400 give a height of 230.
        notes.Area("too-large.message", text.x, text.y, text.width, okY + 30.0f - text.y);
        click::At(h, okX, okY);
        h.StepSeconds(0.6f);
    }

    ASSERT_TRUE(click::Button(h, L"play"));
    ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == NameEntry; }, 60));
    Snapshot(h, "entry");
    NoteButton(h, notes, "entry.ok", L"ok");
    click::Type(h, L"Kai");
    ASSERT_TRUE(click::Button(h, L"ok"));
    ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == Episodes; }, 60));
    Snapshot(h, "episodes");
    NoteButton(h, notes, "episodes.play", L"play");
    // The card right of the centred one, where the row is clipped.
    notes.Area("episodes.second", 512.0f + EpisodePager::kSpacing - 150.0f, 180.0f, 300.0f, 420.0f);

    ASSERT_TRUE(click::Button(h, L"play"));
    ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == Levels; }, 60));
    Snapshot(h, "levels");
    const auto* levels = dynamic_cast<const HUDLevelSelect*>(click::TopWindow(h));
    ASSERT_TRUE(levels && !levels->plates.empty());
    const LevelPlate* plate = levels->plates[0];
    // The plate stores whole numbers, so they are converted before halving to get its centre.
    notes.Place("levels.plate0", static_cast<float>(plate->x) + static_cast<float>(plate->w) * 0.5f,
                static_cast<float>(plate->y) + static_cast<float>(plate->h) * 0.5f);

    // The upgrade shop, and back to the levels.
    NoteButton(h, notes, "levels.upgrade", L"upgrade");
    ASSERT_TRUE(click::Button(h, L"upgrade"));
    ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == Shop; }, 60));
    Snapshot(h, "shop");
    NoteButton(h, notes, "shop.back", L"back_ac");
    ASSERT_TRUE(click::Button(h, L"back_ac"));
    ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == Levels; }, 60));
    h.StepSeconds(0.6f);
}

void RingsAtTheEdges(GameHarness& h, Notes& notes, TDMap* map, const std::vector<TDSpot*>& spots);

// The unlock message, then level 1 with its tutorial: the spots, the tower menu's items,
// the HUD's buttons, the wave hint, the spell button, the route, the in-game menu, a
// tower the gold does not reach.
void FirstLevel(GameHarness& h, Notes& notes)
{
    ASSERT_TRUE(click::LevelPlate(h, 0));
    ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == Unlock; }, 120));
    Snapshot(h, "unlock");
    NoteButton(h, notes, "unlock.ok", L"ok");
    // OK is clicked at most 12 times while the unlock screen remains, and the level must be
    // playing afterwards.
    for (int clicks = 0; h.Screen() == Unlock && clicks < 12; ++clicks)
        ASSERT_TRUE(click::Button(h, L"ok"));
    ASSERT_EQ(h.Screen(), Playing);
    TDMap* map = click::Level(h);
    Snapshot(h, "level-build");
    NoteHudButton(h, notes, "hud.speed", L"speed_btn");
    NoteHudButton(h, notes, "hud.options", L"options_btn");
    // The tutorial holds the game paused here, so the lit pause button stands in place
    // of the plain one.
    const TDButtonFrame* pause = map->hud()->findButton(L"pause_btn");
    const TDButtonFrame* fast = map->hud()->findButton(L"speed_btn");
    ASSERT_TRUE(pause && fast);
    notes.Place("hud.pause", pause->centerX(), pause->centerY());
    // The three speed buttons, the lit one showing the game's speed.
    notes.Area("hud.speeds", pause->centerX() - 30.0f, pause->centerY() - 28.0f,
               fast->centerX() - pause->centerX() + 60.0f, 56.0f);

    const std::vector<TDSpot*> allowed = click::FreeSpots(map);
    ASSERT_EQ(allowed.size(), 1u) << "the tutorial marks one spot";
    TDSpot* marked = allowed[0];
    const Point spot = Design(map, marked->mEntry->centerX(), marked->mEntry->centerY());
    notes.Place("spot.tutorial", spot.x, spot.y);
    // Every other spot, nearest to the route first.
    std::vector<TDSpot*> others;
    // Only standard, visible spots that have an entry are measured, and the tutorial's spot is
    // left out.
    for (TDSpot* s : map->spotList())
        if (s != marked && s->mType == TDSpot::Standard && s->mEntry && s->mEntry->mVisible)
            others.push_back(s);
    // Each spot's key is its distance to the nearest route point in level space. The stable sort
    // keeps spotList order among spots that are equally far.
    std::stable_sort(others.begin(), others.end(), [map](const TDSpot* a, const TDSpot* b) {
        const auto route = [map](const TDSpot* s) {
            float best = FLT_MAX;
            for (const TDPoint* p : map->points())
                best = std::min(best, std::hypot(p->x - s->mEntry->centerX(), p->y - s->mEntry->centerY()));
            return best;
        };
        return route(a) < route(b);
    });
    // "spot.i" follows the sorted order. RingsAtTheEdges gets the same vector, so "ring.build.i"
    // belongs to the same spot.
    for (size_t i = 0; i < others.size(); ++i) {
        const Point p = Design(map, others[i]->mEntry->centerX(), others[i]->mEntry->centerY());
        notes.Place("spot." + std::to_string(i), p.x, p.y);
    }
    for (size_t i = 0; i < map->points().size(); ++i) {
        const Point p = Design(map, map->points()[i]->x, map->points()[i]->y);
        notes.Place("route." + std::to_string(i), p.x, p.y);
    }

    // The build menu's first tower, as an offset from the spot it opens on.
    ASSERT_TRUE(click::OpenSpot(h, marked));
    Snapshot(h, "level-spot-menu");
    TDContextMenu* menu = map->contextMenu();
    ASSERT_FALSE(menu->items.empty());
    float ix = 0.0f, iy = 0.0f;
    menu->itemCenter(*menu->items[0], 1.0f, &ix, &iy);
    const Point item = Design(map, ix, iy);
    // The offset is in design units from the spot's centre, so it applies to whichever spot the
    // menu opens on.
    notes.Place("ring.build", item.x - spot.x, item.y - spot.y);
    ASSERT_TRUE(click::MenuItem(h, menu->items[0]->command));
    ASSERT_EQ(map->towers().size(), 1u);
    TDTower* tower = map->towers()[0];
    Snapshot(h, "level-built");

    // The upgrade arrow, as an offset from the tower's spot.
    ASSERT_TRUE(click::OpenTower(h, tower));
    Snapshot(h, "level-tower-menu");
    menu = map->contextMenu();
    for (const TDContextMenuItem* entry : menu->items)
        if (entry->kind == 1) {
            menu->itemCenter(*entry, 1.0f, &ix, &iy);
            const Point arrow = Design(map, ix, iy);
            notes.Place("ring.upgrade", arrow.x - spot.x, arrow.y - spot.y);
        }
    ASSERT_TRUE(click::CloseMenu(h));
    PlayerProgress* progress = map->progress();
    // The action is retried at most 6 times, stopping early once the tutorial step state reaches
    // the value waited for.
    for (int tries = 0; tries < 6 && progress->getTutorialStepState(1) != 2; ++tries)
        ASSERT_TRUE(click::TowerAction(h, tower, 1));
    ASSERT_TRUE(h.StepUntil([&] { return !map->waveHint()->entries.empty(); }, 60 * 30)) << "no wave hint";
    h.StepSeconds(0.5f);
    const TDFrameEntry* hint = map->waveHint()->entries.front();
    const Point hintAt = Design(map, hint->centerX(), hint->centerY());
    notes.Place("wave.hint", hintAt.x, hintAt.y);
    const Point corner = Design(map, hint->mX, hint->mY);
    // The hint's size is in level units, so it is scaled by the view scale. Its corner has already
    // gone through Design.
    notes.Area("wave.hint", corner.x, corner.y, hint->mWidth * map->viewScale(),
               hint->mHeight * map->viewScale());
    Snapshot(h, "level-wave-hint");
    ASSERT_FALSE(map->hud()->spellButtons.empty());
    notes.Place("spell.0", map->hud()->spellButtons[0]->x, map->hud()->spellButtons[0]->y);

    // The in-game menu over the level.
    ASSERT_TRUE(click::Button(h, L"options_btn"));
    ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == IngameMenu; }, 60));
    Snapshot(h, "ingame");
    NoteButton(h, notes, "ingame.resume", L"resume");

    // A tower the gold does not reach, and the offer to pay gems for it.
    ASSERT_TRUE(click::Button(h, L"resume"));
    ASSERT_FALSE(others.empty());
    // No gold and a few gems make the first tower cost more than is held, which brings up the gem
    // offer instead of building.
    WalletAccess::money(*map->stats()) = 0;
    WalletAccess::gems(*map->stats()) = 5;
    ASSERT_TRUE(click::OpenSpot(h, others[0]));
    ASSERT_TRUE(click::MenuItem(h, map->contextMenu()->items[0]->command));
    ASSERT_TRUE(h.StepUntil([&] { return map->screen() == ScreenId::PayWithGems; }, 60))
        << "no offer to pay gems";
    h.StepSeconds(0.6f);
    const HUDWindow* offer = click::TopWindow(h);
    Snapshot(h, "level-gem-offer");
    float okX = 0.0f, okY = 0.0f, cancelX = 0.0f, cancelY = 0.0f;
    ASSERT_TRUE(click::ButtonCentre(offer, L"ok", &okX, &okY));
    ASSERT_TRUE(click::ButtonCentre(offer, L"cancel", &cancelX, &cancelY));
    notes.Place("offer.cancel", cancelX, cancelY);
    // The area reaches 60 beyond each button's centre and is 40 tall around okY. For example, OK
    // at 400 and cancel at 600 give x 340 and width 320.
    notes.Area("offer.buttons", std::min(okX, cancelX) - 60.0f, okY - 20.0f,
               std::fabs(cancelX - okX) + 120.0f, 40.0f);
    ASSERT_TRUE(click::Button(h, L"cancel"));
    // The level running again, its play button lit.
    h.StepSeconds(0.6f);
    ASSERT_EQ(map->speed(), 1.0f);
    Snapshot(h, "level-running");

    // The HUD's top bar: its pictures and its buttons.
    {
        // The bounds start inverted so the first qualifying entry sets them. Only entries whose
        // top is within 100 of the screen's top count. If none qualifies, the area ends with a
        // negative width and height.
        float left = 1024.0f, top = 768.0f, right = 0.0f, bottom = 0.0f;
        const auto cover = [&](const TDFrameEntry* e) {
            if (e->mY > 100.0f)
                return;
            left = std::min(left, e->mX);
            top = std::min(top, e->mY);
            right = std::max(right, e->mX + e->mWidth);
            bottom = std::max(bottom, e->mY + e->mHeight);
        };
        for (const TDFrameEntry* image : map->hud()->images)
            cover(image);
        for (const TDButtonFrame* button : map->hud()->buttons)
            cover(button);
        notes.Area("hud.top", left, top, right - left, bottom - top);
    }
    RingsAtTheEdges(h, notes, map, others);
}

// The tutorial skipped (its button, then OK to its question), after which every spot
// opens: where the first option of each spot's build menu stands from the spot
// ("ring.build.0", ... in the order of "spot.0", ...: a ring near the screen's edges
// keeps clear of them), then the build menus of the spots nearest the top, the right and
// the bottom of the screen: the spot, and each option's place with its price
// ("ring.top.0", ...) and its icon alone ("ring.top.icon.0", ...).
void RingsAtTheEdges(GameHarness& h, Notes& notes, TDMap* map, const std::vector<TDSpot*>& spots)
{
    TDTutorial* tutorial = TDTutorial::Instance();
    const TutorialButton* skip = tutorial->skipButton.get();
    // The skip button exists only while the tutorial is active, so this must run before anything
    // ends the tutorial.
    ASSERT_TRUE(tutorial->active && skip && skip->visible) << "the tutorial's skip button shows";
    notes.Place("tutorial.skip", skip->position.x, skip->position.y);
    click::At(h, skip->position.x, skip->position.y);
    // Waits for the modal question to appear, then steps 20 more frames before noting its OK
    // button.
    ASSERT_TRUE(h.StepUntil([&h] { return h.game()->mGameWindow->mModal != nullptr; }, 60));
    h.Step(20);
    NoteButton(h, notes, "skip.ok", L"ok", h.game()->mGameWindow->mModal);
    ASSERT_TRUE(click::ModalButton(h, L"ok"));
    ASSERT_TRUE(h.StepUntil([tutorial] { return !tutorial->active; }, 60));

    ASSERT_FALSE(spots.empty());
    // Each spot's menu is opened and closed in turn. Only its first option's offset is noted, in
    // the order of "spot.i".
    for (size_t i = 0; i < spots.size(); ++i) {
        ASSERT_TRUE(click::OpenSpot(h, spots[i])) << "spot " << i;
        TDContextMenu* menu = map->contextMenu();
        float x = 0.0f, y = 0.0f;
        menu->itemCenter(*menu->items[0], 1.0f, &x, &y);
        const Point item = Design(map, x, y);
        const Point spot = Design(map, spots[i]->mEntry->centerX(), spots[i]->mEntry->centerY());
        notes.Place("ring.build." + std::to_string(i), item.x - spot.x, item.y - spot.y);
        ASSERT_TRUE(click::CloseMenu(h)) << "spot " << i;
    }
    // The search starts from the first spot and switches only when a spot is strictly better, so
    // ties keep the earlier spot in `spots`.
    const auto most = [&](auto better) {
        TDSpot* found = spots.front();
        for (TDSpot* s : spots)
            if (better(s->mEntry, found->mEntry))
                found = s;
        return found;
    };
    // Top takes the smallest centre y, right the largest centre x, and bottom the largest centre
    // y. One spot can fill more than one edge.
    const std::pair<const char*, TDSpot*> edges[] = {
        {"top",
         most([](const TDFrameEntry* a, const TDFrameEntry* b) { return a->centerY() < b->centerY(); })},
        {"right",
         most([](const TDFrameEntry* a, const TDFrameEntry* b) { return a->centerX() > b->centerX(); })},
        {"bottom",
         most([](const TDFrameEntry* a, const TDFrameEntry* b) { return a->centerY() > b->centerY(); })},
    };
    for (const auto& [edge, spot] : edges) {
        const std::string name = std::string("ring.") + edge;
        const Point centre = Design(map, spot->mEntry->centerX(), spot->mEntry->centerY());
        notes.Place(name, centre.x, centre.y);
        ASSERT_TRUE(click::OpenSpot(h, spot)) << name;
        TDContextMenu* menu = map->contextMenu();
        for (size_t i = 0; i < menu->items.size(); ++i) {
            TDContextMenuItem* item = menu->items[i];
            float x = 0.0f, y = 0.0f;
            menu->itemCenter(*item, 1.0f, &x, &y);
            const TDContextMenu::Box box = menu->itemExtent(*item);
            // The item's extent is relative to its centre. The corner is the centre plus (x0, y0),
            // taken through Design, and the size is scaled by the view scale.
            const Point corner = Design(map, x + box.x0, y + box.y0);
            notes.Area(name + "." + std::to_string(i), corner.x, corner.y,
                       (box.x1 - box.x0) * map->viewScale(), (box.y1 - box.y0) * map->viewScale());
            // The icon is round: the square inside it.
            const Point middle = Design(map, x, y);
            // The icon square is 32 by 32 in design units, centred on the item and not scaled.
            notes.Area(name + ".icon." + std::to_string(i), middle.x - 16.0f, middle.y - 16.0f, 32.0f, 32.0f);
        }
        ASSERT_TRUE(click::CloseMenu(h)) << name;
    }
}

} // namespace

bool Layout::Measure(Reach reach)
{
    // Old screenshots are cleared so that a picture from an earlier run never counts as a
    // reference.
    fs::remove_all(Shots());
    RunGame(
        RunName(), {},
        [reach](GameHarness& h) {
            Notes notes;
            Menus(h, notes);
            // An ASSERT inside Menus returns only from Menus. FirstLevel is then skipped, but Save
            // still writes whatever was noted before the failure.
            if (reach == Reach::FirstLevel && !::testing::Test::HasFatalFailure())
                FirstLevel(h, notes);
            notes.Save();
        },
        {}, 300);
    std::ifstream in(Shots() / "layout.txt");
    std::string line;
    // Lines of any other kind are ignored. A name noted twice keeps its last value.
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, name;
        fields >> kind >> name;
        if (kind == "point") {
            Point p;
            fields >> p.x >> p.y;
            points[name] = p;
        } else if (kind == "rect") {
            DesignRect r;
            fields >> r.x >> r.y >> r.width >> r.height;
            areas[name] = r;
        }
    }
    // Each picture is keyed by its file stem, so "level-running.png" becomes "level-running". A
    // file that ReadPng cannot read is skipped.
    for (const auto& entry : fs::directory_iterator(Shots())) {
        if (entry.path().extension() != ".png")
            continue;
        desktop::Picture picture;
        if (ReadPng(entry.path().string(), picture.argb, picture.width, picture.height))
            references[entry.path().stem().string()] = std::move(picture);
    }
    // Completeness requires no failure so far and the last screenshot of the chosen reach:
    // "levels" for Menus, "level-running" for FirstLevel.
    complete = !::testing::Test::HasFailure() &&
               references.count(reach == Reach::Menus ? "levels" : "level-running");
    EXPECT_TRUE(complete) << "the headless run that measures the screens failed";
    return complete;
}

const Layout& Layout::Shared(Reach reach)
{
    static Layout layout;
    // The static is initialised on the first call only. Later calls, even with another reach, get
    // that first measurement.
    static const bool measured = layout.Measure(reach);
    (void)measured;
    return layout;
}

Point Layout::At(const std::string& name) const
{
    const auto found = points.find(name);
    if (found == points.end()) {
        ADD_FAILURE() << "no place " << name << " was measured";
        // The fallback is the middle of the 1024 by 768 design screen.
        return Point{512.0f, 384.0f};
    }
    return found->second;
}

DesignRect Layout::Area(const std::string& name) const
{
    const auto found = areas.find(name);
    if (found == areas.end()) {
        ADD_FAILURE() << "no area " << name << " was measured";
        return DesignRect{0.0f, 0.0f, 1024.0f, 768.0f};
    }
    return found->second;
}

std::vector<Point> Layout::Series(const std::string& prefix) const
{
    std::vector<Point> series;
    // The series stops at the first missing index. For example, "spot.0", "spot.1" and "spot.3"
    // yield only two points.
    for (int i = 0; points.count(prefix + std::to_string(i)); ++i)
        series.push_back(points.at(prefix + std::to_string(i)));
    return series;
}

const Picture& Layout::Reference(const std::string& name) const
{
    // The empty picture is static, so the reference returned for a missing name stays valid.
    static const desktop::Picture none;
    const auto found = references.find(name);
    if (found == references.end()) {
        ADD_FAILURE() << "no reference picture " << name;
        return none;
    }
    return found->second;
}

} // namespace desktop
