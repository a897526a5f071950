/*
 * Finds where things are on the screen by reading the game's own objects, clicks there through the
 * harness, then steps frames until the expected change shows. Points in level space pass through
 * AtLevelPoint, which applies the level's view scale and offset; HUD and window positions are
 * already screen points. The menu actions build on one another: OpenSpot and OpenTower wait for
 * the context menu to reach Open, MenuItem clicks an item and waits until the menu object has
 * gone, and Build and TowerAction combine these. Every wait is bounded by a frame count, and a
 * helper returns false when the bound runs out.
 */
#include "tests/Support/ClickPlayer.h"

#include "Core/Base/ImageInfo.h"
#include "Source/TD/Hud/ButtonOverWindow.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDButtonOver.h"
#include "Source/TD/Hud/HUDSpellButton.h"
#include "Source/TD/Hud/TDButtonFrame.h"
#include "Source/TD/Hud/TDContextMenu.h"
#include "Source/TD/Screens/HUDBuyGemScreen.h"
#include "Source/TD/Screens/HUDItemPlate.h"
#include "Source/TD/Screens/HUDLevelSelect.h"
#include "Source/TD/Screens/HUDOfferPlate.h"
#include "Source/TD/Screens/HUDShopWindow.h"
#include "Source/TD/Screens/LevelPlate.h"
#include "Source/TD/Shell/Game.h"
#include "Source/TD/Shell/GameWindow.h"
#include "Source/TD/Towers/TDGoldDrop.h"
#include "Source/TD/Towers/TDSpot.h"
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/Tutorial/TDTutorial.h"
#include "Source/TD/Tutorial/TutorialButton.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPoint.h"
#include "Source/TD/World/WaveHint.h"
#include "tests/Support/GameHarness.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>

namespace click {

namespace {

// Long enough for a menu's fade (0.2 s) or its closing, at the harness's time step.
constexpr int kMenuFrames = 60;

// Only the Open state counts, so a menu that is still opening or already closing does not.
bool MenuOpen(TDMap* map)
{
    return map->contextMenu() && map->contextMenu()->state == TDContextMenu::Open;
}

// The level's own space is the screen's, shifted and scaled by the level's view.
void AtLevelPoint(GameHarness& h, TDMap* map, float x, float y)
{
    // With a scale of 0.5 and an offset of (100, 50), the level point (200, 300) is clicked at
    // (200, 200).
    At(h, x * map->viewScale() + map->viewOffset()[0], y * map->viewScale() + map->viewOffset()[1]);
}

// The distance to the nearest route point itself, not to the lines between points; FLT_MAX when
// the level has no points.
float RouteDistance(const TDMap* map, float x, float y)
{
    float best = FLT_MAX;
    for (const TDPoint* point : map->points())
        best = std::min(best, std::hypot(point->x - x, point->y - y));
    return best;
}

} // namespace

TDMap* Level(GameHarness& h)
{
    return h.game() && h.game()->mGameWindow ? h.game()->mGameWindow->mMap : nullptr;
}

TDMap* StartLevelDirectly(GameHarness& h, int episode, int level)
{
    EXPECT_EQ(h.Start(), GE_OK);
    // The two frames let the game window and its level object come into being before the level is
    // read.
    h.Step(2);
    TDMap* map = Level(h);
    if (!map)
        return nullptr;
    map->setEpisode(episode);
    map->setLevel(level);
    EXPECT_TRUE(map->startLevel());
    h.Step(2);
    return map;
}

HUDWindow* TopWindow(GameHarness& h)
{
    TDMap* map = Level(h);
    return map && map->hud() ? map->hud()->topWindow() : nullptr;
}

void At(GameHarness& h, float x, float y, int settle)
{
    // The pointer moves first, and two frames pass before the click, so hover state is set as it
    // is for a person.
    h.MouseMove(x, y);
    h.Step(2);
    h.Click(x, y);
    h.Step(settle);
}

bool ThroughSplash(GameHarness& h, const std::string& shots)
{
    constexpr int kSplash = 12, kMainMenu = 7;
    // Each wait is bounded at 120 frames.
    if (!h.StepUntil([&] { return h.Screen() == kSplash; }, 120))
        return false;
    // At most two slides are clicked, and the loop stops early once the splash screen is left;
    // each slide shows for 0.8 s before its picture and click.
    for (int slide = 1; slide <= 2 && h.Screen() == kSplash; ++slide) {
        h.StepSeconds(0.8f);
        if (!shots.empty())
            h.Screenshot(shots + std::to_string(slide));
        h.Click(500, 400);
    }
    if (!h.StepUntil([&] { return h.Screen() == kMainMenu; }, 120))
        return false;
    // The extra 0.6 s lets the main menu finish appearing.
    h.StepSeconds(0.6f);
    return true;
}

bool ButtonCentre(const HUDWindow* window, const std::wstring& name, float* x, float* y)
{
    if (!window)
        return false;
    // Plain buttons are checked first. Listed buttons are centred on their current frame, moved
    // sideways by xOffset only.
    if (const TDButtonFrame* button = window->findButton(name); button && button->mVisible) {
        *x = button->centerX();
        *y = button->centerY();
        return true;
    }
    if (const auto* list = dynamic_cast<const ButtonOverWindow*>(window))
        for (const HUDButtonOver* button : list->overButtons)
            if (button->visible && button->name == name && button->currentFrame()) {
                const TDFrameEntry* frame = button->currentFrame();
                *x = frame->centerX() + button->xOffset;
                *y = frame->centerY();
                return true;
            }
    return false;
}

bool Button(GameHarness& h, const std::wstring& name, int settle)
{
    TDMap* map = Level(h);
    if (!map || !map->hud())
        return false;
    const HUDWindow* top = map->hud()->topWindow();
    float x = 0.0f, y = 0.0f;
    // With no window open, the HUD's own buttons are searched.
    if (!ButtonCentre(top ? top : map->hud(), name, &x, &y))
        return false;
    At(h, x, y, settle);
    return true;
}

std::vector<TDSpot*> FreeSpots(TDMap* map)
{
    std::vector<TDSpot*> spots;
    for (TDSpot* spot : map->spotList())
        if (spot->mType == TDSpot::Standard && spot->mEntry && spot->mEntry->mVisible &&
            map->spotAllowed(spot->mEntry->mName))
            spots.push_back(spot);
    // A stable sort keeps spots at equal distance in the level's own list order, so the same spot
    // is picked on every run.
    std::stable_sort(spots.begin(), spots.end(), [map](const TDSpot* a, const TDSpot* b) {
        return RouteDistance(map, a->mEntry->centerX(), a->mEntry->centerY()) <
               RouteDistance(map, b->mEntry->centerX(), b->mEntry->centerY());
    });
    return spots;
}

bool OpenSpot(GameHarness& h, TDSpot* spot)
{
    TDMap* map = Level(h);
    if (!map || !spot || !spot->mEntry)
        return false;
    AtLevelPoint(h, map, spot->mEntry->centerX(), spot->mEntry->centerY());
    return h.StepUntil([map] { return MenuOpen(map); }, kMenuFrames);
}

bool OpenTower(GameHarness& h, TDTower* tower)
{
    TDMap* map = Level(h);
    if (!map || !tower)
        return false;
    // The spot's centre when the tower has one, else the tower's own position.
    AtLevelPoint(h, map, tower->spot() ? tower->spot()->centerX() : tower->x(),
                 tower->spot() ? tower->spot()->centerY() : tower->y());
    return h.StepUntil([map] { return MenuOpen(map); }, kMenuFrames);
}

bool MenuItem(GameHarness& h, int command)
{
    TDMap* map = Level(h);
    if (!map || !MenuOpen(map))
        return false;
    TDContextMenu* menu = map->contextMenu();
    for (const TDContextMenuItem* item : menu->items) {
        if (item->command != command)
            continue;
        float x = 0.0f, y = 0.0f;
        // The item's centre is in level space, so it is converted before the click.
        menu->itemCenter(*item, 1.0f, &x, &y);
        AtLevelPoint(h, map, x, y);
        // Waits for the menu object to be gone, not just closing, so the next OpenSpot starts
        // clean.
        return h.StepUntil([map] { return !map->contextMenu(); }, kMenuFrames);
    }
    return false;
}

int MenuCommand(TDMap* map, int kind)
{
    if (!map || !map->contextMenu())
        return -1;
    for (const TDContextMenuItem* item : map->contextMenu()->items)
        if (item->kind == kind)
            return item->command;
    return -1;
}

TDTower* Build(GameHarness& h, TDSpot* spot, int prototypeId)
{
    TDMap* map = Level(h);
    if (!OpenSpot(h, spot))
        return nullptr;
    // A closed menu alone does not prove a build, since the click can fail, for example for lack
    // of money; the tower count has to grow, and the new tower is then found by its spot.
    const size_t before = map->towers().size();
    if (!MenuItem(h, prototypeId) || map->towers().size() == before)
        return nullptr;
    for (TDTower* tower : map->towers())
        if (tower->spot() == spot->mEntry)
            return tower;
    return nullptr;
}

bool TowerAction(GameHarness& h, TDTower* tower, int kind)
{
    if (!OpenTower(h, tower))
        return false;
    const int command = MenuCommand(Level(h), kind);
    return command >= 0 && MenuItem(h, command);
}

bool CastSpell(GameHarness& h, size_t index, float x, float y)
{
    TDMap* map = Level(h);
    if (!map || !map->hud() || index >= map->hud()->spellButtons.size())
        return false;
    const HUDSpellButton* button = map->hud()->spellButtons[index];
    At(h, button->x, button->y);
    // The spell button is clicked at its screen position, and the aim point goes through the
    // level's view.
    AtLevelPoint(h, map, x, y);
    return true;
}

void Type(GameHarness& h, const std::wstring& text)
{
    for (wchar_t ch : text)
        h.Key(ch >= L'a' && ch <= L'z' ? ch - 32 : ch, ch);
}

bool WaveHint(GameHarness& h)
{
    TDMap* map = Level(h);
    if (!map || !map->waveHint() || map->waveHint()->entries.empty())
        return false;
    const TDFrameEntry* hint = map->waveHint()->entries.front();
    // Only the first entry of the hint is clicked.
    AtLevelPoint(h, map, hint->centerX(), hint->centerY());
    return true;
}

bool CollectDrop(GameHarness& h)
{
    TDMap* map = Level(h);
    if (!map)
        return false;
    for (const TDTowerSpecial* drop : map->specials())
        if (const auto* lying = dynamic_cast<const TDGoldSpecial*>(drop);
            lying && lying->state == TDGoldSpecial::Lying) {
            // The gold is clicked at the point it has landed on, `to`.
            AtLevelPoint(h, map, lying->to.x, lying->to.y);
            return true;
        }
    return false;
}

bool LevelPlate(GameHarness& h, size_t index)
{
    const auto* levels = dynamic_cast<const HUDLevelSelect*>(TopWindow(h));
    if (!levels || index >= levels->plates.size())
        return false;
    const ::LevelPlate* plate = levels->plates[index];
    // The plate's centre: x plus half its width, y plus half its height.
    At(h, static_cast<float>(plate->x) + static_cast<float>(plate->w) * 0.5f,
       static_cast<float>(plate->y) + static_cast<float>(plate->h) * 0.5f);
    return true;
}

bool UpgradeBuy(GameHarness& h, size_t index)
{
    const auto* shop = dynamic_cast<const HUDShopWindow*>(TopWindow(h));
    if (!shop || index >= shop->plates.size())
        return false;
    // The plate knows its button only as a hit test: the box of the screen points it
    // takes, whose centre is then clicked.
    const HUDItemPlate* plate = shop->plates[index];
    // The box starts inverted, so a right edge still below 0 means no point was hit. Every second
    // pixel of the 1024x768 screen is tested; hits spanning x 100 to 140 and y 200 to 220 give a
    // click at (120, 210).
    int left = 1024, top = 768, right = -1, bottom = -1;
    for (int y = 0; y < 768; y += 2)
        for (int x = 0; x < 1024; x += 2)
            if (plate->overBuyButton(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return false;
    At(h, static_cast<float>(left + right) * 0.5f, static_cast<float>(top + bottom) * 0.5f);
    return true;
}

bool GemOffer(GameHarness& h, size_t index)
{
    const auto* shop = dynamic_cast<const HUDBuyGemScreen*>(TopWindow(h));
    if (!shop || index >= shop->plates.size() || !shop->plates[index]->textAnchor)
        return false;
    const base::ImageInfo* bar = shop->plates[index]->textAnchor;
    // The centre of the offer's text bar image.
    At(h, bar->x + bar->width * 0.5f, bar->y + bar->height * 0.5f);
    return true;
}

bool ModalButton(GameHarness& h, const std::wstring& name)
{
    // The modal sits in the game window's own slot, not in the HUD's window stack.
    const HUDWindow* modal = h.game() && h.game()->mGameWindow ? h.game()->mGameWindow->mModal : nullptr;
    float x = 0.0f, y = 0.0f;
    if (!ButtonCentre(modal, name, &x, &y))
        return false;
    At(h, x, y);
    return true;
}

bool SkipTutorial(GameHarness& h)
{
    TDTutorial* tutorial = TDTutorial::Instance();
    const TutorialButton* skip = tutorial->skipButton.get();
    if (!tutorial->active || !skip || !skip->visible)
        return false;
    // The button's pictures are centred on its origin.
    At(h, skip->position.x, skip->position.y);
    // The skip button opens a confirmation dialog in the modal slot, which must appear before it
    // can be answered.
    if (!h.StepUntil([&h] { return h.game()->mGameWindow->mModal != nullptr; }, kMenuFrames))
        return false;
    h.Step(20); // the dialog shows in full before its button is pressed
    // Success requires that the tutorial has actually ended after "ok", not only that the button
    // was clicked.
    return ModalButton(h, L"ok") && h.StepUntil([tutorial] { return !tutorial->active; }, kMenuFrames);
}

bool CloseMenu(GameHarness& h)
{
    TDMap* map = Level(h);
    if (!map || !MenuOpen(map))
        return false;
    // No item lies at the ring's centre: a click there closes the menu.
    AtLevelPoint(h, map, map->contextMenu()->centerX, map->contextMenu()->centerY);
    // Waits for the menu object to be gone, as MenuItem does.
    return h.StepUntil([map] { return !map->contextMenu(); }, kMenuFrames);
}

} // namespace click
