/*
 * Drives the game through a GameHarness as a player would. It goes from splash or main menu to the
 * episode select, pages to an episode, starts a level past unlock and tutorial windows, plays it,
 * and leaves the result window. The calls must follow the screen order: MainMenuToEpisodes,
 * OpenEpisode, StartLevel, PlayOn, LeaveResult. Each step returns false with an error naming what
 * it did not find, often with the current screen number. LevelPlayer reads tower prices from the
 * build menu, and it remembers the last upgrade price seen for each tower to skip ones it cannot
 * afford. ProfileWonUpTo writes profile XML with the first levels already won.
 */
#include "tests/Support/CampaignPlayer.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDLevelResultWindow.h"
#include "Source/TD/Hud/TDContextMenu.h"
#include "Source/TD/Screens/HUDEpisodeSelectIOS.h"
#include "Source/TD/Towers/TDSpot.h"
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/Tutorial/TDTutorial.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "Source/TD/World/UnitPrototype.h"
#include "tests/Support/ClickPlayer.h"
#include "tests/Support/GameHarness.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace campaign {

namespace {

// This sets the error and returns false, so callers can write `return Fail(...)`.
bool Fail(std::string& error, const std::string& why)
{
    error = why;
    return false;
}

std::string ScreenText(GameHarness& h)
{
    return "; screen " + std::to_string(h.Screen());
}

} // namespace

// The result comes from StepUntil, which steps up to `frames` frames waiting for the screen.
bool WaitScreen(GameHarness& h, int screen, int frames)
{
    return h.StepUntil([&] { return h.Screen() == screen; }, frames);
}

bool MainMenuToEpisodes(GameHarness& h, std::string& error)
{
    if (!h.StepUntil([&] { return h.Screen() == kSplash || h.Screen() == kMainMenu; }, 120))
        return Fail(error, "no splash or main menu" + ScreenText(h));
    // The splash is clicked repeatedly until the screen leaves it.
    while (h.Screen() == kSplash) {
        h.StepSeconds(0.8f);
        h.Click(500, 400);
        h.Step(5);
    }
    if (!WaitScreen(h, kMainMenu, 120))
        return Fail(error, "no main menu after the splash" + ScreenText(h));
    h.StepSeconds(0.6f);
    click::At(h, 512, 290); // "Play", where the generated main menu has it
    if (!h.StepUntil([&] { return h.Screen() == kNameEntry || h.Screen() == kEpisodeSelect; }, 60))
        return Fail(error, "\"Play\" opened neither the name entry nor the episodes" + ScreenText(h));
    // Name entry appears only on some runs, so either screen is accepted.
    if (h.Screen() == kNameEntry) {
        h.StepSeconds(0.3f);
        click::At(h, 392, 500); // the entry's OK keeps the offered name
    }
    if (!WaitScreen(h, kEpisodeSelect, 60))
        return Fail(error, "no episode select" + ScreenText(h));
    h.StepSeconds(0.6f);
    return true;
}

bool OpenEpisode(GameHarness& h, int episode, const Shot& shot, std::string& error)
{
    auto* episodes = dynamic_cast<HUDEpisodeSelectIOS*>(click::TopWindow(h));
    if (!episodes)
        return Fail(error, "the top window is no episode select");
    // The right arrow is clicked until the pager's current episode reaches `episode`, with at most
    // kEpisodes turns. Each turn waits for the pager to be Idle so `current` has settled before
    // the next comparison. An episode below the current one never enters the loop and fails below.
    for (int turns = 0; episodes->pager->current < episode && turns < kEpisodes; ++turns) {
        if (!click::Button(h, L"arrow_right"))
            return Fail(error, "no arrow to the next episode");
        if (!h.StepUntil([&] { return episodes->pager->state == EpisodePager::Idle; }, 120))
            return Fail(error, "the episode row does not come to rest");
        h.StepSeconds(0.3f);
    }
    if (episodes->pager->current != episode)
        return Fail(error, "episode " + std::to_string(episode + 1) + " is not shown");
    // Shot names are one-based, such as "episode-2" for index 1.
    if (shot)
        shot("episode-" + std::to_string(episode + 1));
    if (!click::Button(h, L"play"))
        return Fail(error, "the episode select has no \"play\"");
    if (!WaitScreen(h, kLevelSelect, 60))
        return Fail(error, "episode " + std::to_string(episode + 1) + " did not open" + ScreenText(h));
    h.StepSeconds(0.5f);
    return true;
}

bool StartLevel(GameHarness& h, int episode, int level, const Shot& shot, std::string& error)
{
    TDMap* map = click::Level(h);
    const std::string name = "episode " + std::to_string(episode + 1) + " level " + std::to_string(level + 1);
    // The level plate is picked by its zero-based index.
    if (!map || !click::LevelPlate(h, static_cast<size_t>(level)))
        return Fail(error, "no plate for " + name);
    if (!h.StepUntil([&] { return h.Screen() == kPlaying || h.Screen() == kUnlock; }, 120))
        return Fail(error, name + " did not start" + ScreenText(h));
    // This catches a plate click that started a different level than the one asked for.
    if (map->episode() != episode || map->level() != level)
        return Fail(error, "another level started in place of " + name);
    auto shotOf = [&](const char* what) {
        if (shot)
            shot("e" + std::to_string(episode + 1) + "-l" + std::to_string(level + 1) + "-" + what);
    };
    if (h.Screen() == kUnlock) {
        h.StepSeconds(1.0f);
        shotOf("unlock");
        // One "ok" per item announced.
        for (int item = 0; item < 10 && h.Screen() == kUnlock; ++item) {
            if (!click::Button(h, L"ok"))
                return Fail(error, "the unlock message has no \"ok\"");
            h.StepSeconds(0.3f);
        }
        if (!WaitScreen(h, kPlaying, 60))
            return Fail(error, "the unlock message stayed" + ScreenText(h));
    }
    if (TDTutorial::Instance()->active) {
        h.StepSeconds(0.5f);
        shotOf("tutorial");
        if (!click::SkipTutorial(h))
            return Fail(error, "the tutorial was not skipped");
    }
    return true;
}

// The map is taken from the level loaded at construction, so the player is bound to that level.
LevelPlayer::LevelPlayer(GameHarness& harness, std::vector<int> buildOrder)
    : h(harness), map(click::Level(harness)), order(std::move(buildOrder))
{
}

int LevelPlayer::money() const
{
    return map->stats()->money();
}

// Each call does at most one thing. Prices are read first, once a free spot exists. Then the next
// tower is built if it is affordable. Otherwise the first tower whose remembered price is unknown
// or affordable gets an upgrade attempt, even if that attempt fails.
void LevelPlayer::act()
{
    if (map->screen() != ScreenId::Playing)
        return;
    std::vector<TDSpot*> spots = click::FreeSpots(map);
    if (!spots.empty() && prices.empty())
        readBuildMenu(spots.front());
    const int next = nextTower();
    // `next` is a positive build command taken from the menu. nextTower returns -1 when there is
    // none and only returns ids present in `prices`, so `prices[next]` adds no entry.
    if (!spots.empty() && next > 0 && static_cast<float>(money()) >= prices[next]) {
        if (click::Build(h, placeFor(next, spots), next))
            ++built;
        return;
    }
    for (TDTower* tower : map->towers()) {
        auto known = nextPrice.find(tower);
        if (known != nextPrice.end() && static_cast<float>(money()) < known->second)
            continue;
        upgrade(tower);
        return;
    }
}

// The build order is cycled by the number of towers built. With order {3, 5} and 3 built, this
// picks order[1] = 5. An id the build menu did not offer gives -1, so nothing is built.
int LevelPlayer::nextTower() const
{
    if (prices.empty())
        return -1;
    if (order.empty())
        return cheapest;
    const int id = order[static_cast<size_t>(built) % order.size()];
    return prices.count(id) ? id : -1;
}

// A boost tower goes on the free spot with the most existing towers within half its radius. Only a
// strictly larger count replaces the best, so ties keep the earlier spot. Other towers take the
// first free spot.
TDSpot* LevelPlayer::placeFor(int id, const std::vector<TDSpot*>& spots) const
{
    const UnitPrototype* kind = map->prototypes() ? map->prototypes()->find(id) : nullptr;
    if (!kind || !kind->boostTower)
        return spots.front();
    TDSpot* best = spots.front();
    int most = -1;
    for (TDSpot* spot : spots) {
        int reached = 0;
        for (const TDTower* tower : map->towers())
            reached += std::hypot(tower->x() - spot->mEntry->centerX(),
                                  tower->y() - spot->mEntry->centerY()) < kind->r * 0.5f;
        if (reached > most) {
            most = reached;
            best = spot;
        }
    }
    return best;
}

// If the spot does not open, `prices` stays empty and the next act tries again. Ties for cheapest
// keep the first item because the comparison is strict.
void LevelPlayer::readBuildMenu(TDSpot* spot)
{
    if (!click::OpenSpot(h, spot))
        return;
    float lowest = FLT_MAX;
    for (const TDContextMenuItem* item : map->contextMenu()->items)
        if (item->command > 0) {
            prices[item->command] = item->price;
            if (item->price < lowest) {
                lowest = item->price;
                cheapest = item->command;
            }
        }
    click::CloseMenu(h);
}

// Only items of kind 1 are considered. The first one whose tier is unknown, has no gold income or
// is a boost tower wins. Otherwise the first kind-1 item is returned, or null when there is none.
const TDContextMenuItem* LevelPlayer::choice(const TDTower* tower) const
{
    const TDContextMenuItem* first = nullptr;
    for (const TDContextMenuItem* item : map->contextMenu()->items) {
        if (item->kind != 1)
            continue;
        if (!first)
            first = item;
        const UnitPrototype* tier = tower->getPrototype(item->command);
        if (!tier || tier->goldIncome == 0 || tier->boostTower)
            return item;
    }
    return first;
}

// An unaffordable choice stores its shown price, so act skips this tower until money reaches it. A
// failed click stores FLT_MAX, so the tower is never tried again. A success clears the entry.
void LevelPlayer::upgrade(TDTower* tower)
{
    if (!click::OpenTower(h, tower))
        return;
    const TDContextMenuItem* item = choice(tower);
    const float price = item ? map->contextMenu()->shownPrice(*item) : FLT_MAX; // FLT_MAX: nothing left
    const int command = item ? item->command : -1;
    if (!item || static_cast<float>(money()) < price) {
        nextPrice[tower] = price;
        click::CloseMenu(h);
        return;
    }
    if (click::MenuItem(h, command)) {
        ++upgraded;
        nextPrice.erase(tower);
    } else {
        nextPrice[tower] = FLT_MAX;
    }
}

// Each round raises the speed while it is under 2 and no context menu is open, lets the player
// act, then steps kWaitFrames frames. The inner loop always completes, so the returned count can
// pass kLevelFrames by up to kWaitFrames - 1.
int PlayOn(GameHarness& h, LevelPlayer* player, const std::function<void(int frames)>& afterFrame)
{
    TDMap* map = click::Level(h);
    int frame = 0;
    while (frame < kLevelFrames && h.Screen() == kPlaying) {
        if (map->speed() < 2.0f && !map->contextMenu())
            click::Button(h, L"speed_btn");
        if (player)
            player->act();
        for (int i = 0; i < kWaitFrames; ++i) {
            h.Step(1);
            ++frame;
            if (afterFrame)
                afterFrame(frame);
        }
    }
    return frame;
}

// The first wait's result is ignored; the null check below reports a missing window. The star
// count is read before the count-up finishes, and the window is then given up to 600 frames to
// finish.
bool LeaveResult(GameHarness& h, int& stars, std::string& error)
{
    // The window opens at the next update of the HUD.
    h.StepUntil([&] { return dynamic_cast<HUDLevelResultWindow*>(click::TopWindow(h)) != nullptr; }, 120);
    auto* window = dynamic_cast<HUDLevelResultWindow*>(click::TopWindow(h));
    if (!window)
        return Fail(error, "no result window" + ScreenText(h));
    stars = window->stars;
    if (!h.StepUntil([&] { return window->state == HUDLevelResultWindow::Finished; }, 600))
        return Fail(error, "the result window does not finish its count");
    if (!click::Button(h, L"menu"))
        return Fail(error, "the result window has no \"menu\"");
    if (!WaitScreen(h, kLevelSelect, 60))
        return Fail(error, "the result window stayed" + ScreenText(h));
    h.StepSeconds(0.5f);
    return true;
}

// The won level `before` is written as level `before % kLevels` of episode `before / kLevels`,
// each with 2 stars. If kLevels were 5, index 7 would list levels 0 to 4 of episode 0 and levels 0
// to 1 of episode 1.
std::string ProfileWonUpTo(int index, bool fullScreen)
{
    std::string levels;
    for (int before = 0; before < index; ++before)
        levels += "<level n=\"" + std::to_string(before % kLevels) + "\" episode=\"" +
                  std::to_string(before / kLevels) +
                  "\" combo=\"0\" kills=\"40\" healthBonus=\"0\" gems=\"0\" high=\"40\" stars=\"2\"/>";
    // The built-in default profile comes first; the player's own follow it.
    return std::string("<Profiles currentProfile=\"Ann\"><Profile name=\"Player01234567890123456789\"/>"
                       "<Profile name=\"Ann\" version=\"4\"><fs v=\"") +
           (fullScreen ? "1" : "0") + "\"/><tutorial/><levels>" + levels + "</levels></Profile></Profiles>";
}

} // namespace campaign
