// Where a player clicks on the way from the start to level 1, and what the screens
// look like there, read off the game's own objects by a headless run (the harness):
// scripts/bench_window.py then plays the real program at an X display by these places
// and knows each screen by its picture. Writes "point <name> <x> <y>" and
// "shot <name> <png>" lines (design-screen coordinates, 1024 x 768) to the file named
// by its first argument, then leaves without the exit save.
#include "Core/Base/Singletone.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/TDButtonFrame.h"
#include "Source/TD/Hud/TDContextMenu.h"
#include "Source/TD/Screens/HUDLevelSelect.h"
#include "Source/TD/Screens/LevelPlate.h"
#include "Source/TD/Towers/TDSpot.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/WaveHint.h"
#include "tests/Support/ClickPlayer.h"
#include "tests/Support/GameHarness.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

enum Screen { Playing = 0, Levels = 6, NameEntry = 14, Episodes = 5, Unlock = 11 };

class Notes {
public:
    explicit Notes(std::FILE* file) : file(file) {}
    void Place(const char* name, float x, float y) { std::fprintf(file, "point %s %g %g\n", name, x, y); }
    bool Button(GameHarness& h, const char* name, const std::wstring& button)
    {
        float x = 0.0f, y = 0.0f;
        if (!click::ButtonCentre(click::TopWindow(h), button, &x, &y))
            return Fail(name);
        Place(name, x, y);
        return true;
    }
    // The screen settled with the pointer off its buttons, as the player's run sees it.
    bool Shot(GameHarness& h, const char* name)
    {
        h.MouseMove(2, 2);
        h.StepSeconds(0.6f);
        const std::string path = h.Screenshot(name);
        if (path.empty())
            return Fail(name);
        std::fprintf(file, "shot %s %s\n", name, path.c_str());
        return true;
    }
    static bool Fail(const char* what)
    {
        std::fprintf(stderr, "the headless run did not reach %s\n", what);
        return false;
    }

private:
    std::FILE* file;
};

bool Measure(GameHarness& h, Notes& notes)
{
    if (h.Start() != GE_OK || !click::ThroughSplash(h))
        return Notes::Fail("the main menu");
    if (!notes.Shot(h, "menu") || !notes.Button(h, "menu.play", L"play") || !click::Button(h, L"play") ||
        !h.StepUntil([&] { return h.Screen() == NameEntry; }, 60))
        return Notes::Fail("the name entry");
    if (!notes.Shot(h, "entry") || !notes.Button(h, "entry.ok", L"ok") || !click::Button(h, L"ok") ||
        !h.StepUntil([&] { return h.Screen() == Episodes; }, 60))
        return Notes::Fail("the episodes");
    if (!notes.Shot(h, "episodes") || !notes.Button(h, "episodes.play", L"play") ||
        !click::Button(h, L"play") || !h.StepUntil([&] { return h.Screen() == Levels; }, 60))
        return Notes::Fail("the level select");
    const auto* levels = dynamic_cast<const HUDLevelSelect*>(click::TopWindow(h));
    if (!notes.Shot(h, "levels") || !levels || levels->plates.empty())
        return Notes::Fail("the first level's plate");
    const LevelPlate* plate = levels->plates[0];
    notes.Place("levels.plate0", static_cast<float>(plate->x) + static_cast<float>(plate->w) * 0.5f,
                static_cast<float>(plate->y) + static_cast<float>(plate->h) * 0.5f);
    if (!click::LevelPlate(h, 0) || !h.StepUntil([&] { return h.Screen() == Unlock; }, 120))
        return Notes::Fail("the unlock message");
    if (!notes.Shot(h, "unlock") || !notes.Button(h, "unlock.ok", L"ok"))
        return false;
    for (int clicks = 0; h.Screen() == Unlock && clicks < 12; ++clicks)
        click::Button(h, L"ok");
    TDMap* map = click::Level(h);
    if (h.Screen() != Playing || !map || !notes.Shot(h, "level"))
        return Notes::Fail("level 1");
    // The tutorial holds the game paused here: the lit pause button stands where the
    // plain one does.
    const TDButtonFrame* pause = map->hud()->findButton(L"pause_btn");
    if (!pause)
        return Notes::Fail("the pause button");
    notes.Place("hud.pause", pause->centerX(), pause->centerY());
    // The spot the tutorial marks, its menu's first tower and then the tower's upgrade,
    // after which the tutorial lets the level run.
    const std::vector<TDSpot*> spots = click::FreeSpots(map);
    if (spots.empty() || !click::OpenSpot(h, spots[0]) || map->contextMenu()->items.empty())
        return Notes::Fail("the tutorial's spot menu");
    const auto design = [map](float x, float y, const char* name, Notes& out) {
        out.Place(name, x * map->viewScale() + map->viewOffset()[0],
                  y * map->viewScale() + map->viewOffset()[1]);
    };
    design(spots[0]->mEntry->centerX(), spots[0]->mEntry->centerY(), "spot.tutorial", notes);
    float ix = 0.0f, iy = 0.0f;
    map->contextMenu()->itemCenter(*map->contextMenu()->items[0], 1.0f, &ix, &iy);
    design(ix, iy, "ring.build", notes);
    if (!click::MenuItem(h, map->contextMenu()->items[0]->command) || map->towers().empty() ||
        !click::OpenTower(h, map->towers()[0]))
        return Notes::Fail("the tower's menu");
    for (const TDContextMenuItem* item : map->contextMenu()->items)
        if (item->kind == 1) {
            map->contextMenu()->itemCenter(*item, 1.0f, &ix, &iy);
            design(ix, iy, "ring.upgrade", notes);
            // Then the hint of the coming wave, which calls it: units walk the route.
            if (!click::MenuItem(h, item->command) ||
                !h.StepUntil([&] { return !map->waveHint()->entries.empty(); }, 60 * 30))
                return Notes::Fail("the wave hint");
            h.StepSeconds(0.5f);
            const TDFrameEntry* hint = map->waveHint()->entries.front();
            design(hint->centerX(), hint->centerY(), "wave.hint", notes);
            return true;
        }
    return Notes::Fail("the tower's upgrade");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <places file>\n", argv[0]);
        return 1;
    }
    std::FILE* file = std::fopen(argv[1], "w");
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    int result = 0;
    {
        GameHarness h("Bench.WindowPlaces", GameSetup{});
        Notes notes(file);
        result = Measure(h, notes) ? 0 : 2;
    }
    std::fclose(file);
    std::fflush(stderr);
    base::DestroySingletones();
    _exit(result);
}
