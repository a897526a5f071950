/*
 * Builds the in-game overlay from the "td/ui" document: plain images, named buttons from
 * "button/", spell places from "spell/" and text anchors from "text/". Drawing, updates and
 * pointer input go first to the stack of windows, whose top takes presses and releases; the own
 * and spell buttons answer only while the stack is empty. Windows enter through queued and join
 * the stack at the end of update; those taken off move to retired and are deleted at the start of
 * the following update. Spell buttons fill the spell places in order, and the counter setters
 * write texts read from the current level.
 */
#include "Source/TD/Hud/HUD.h"

#include "Core/Base/ImageInfo.h"
#include "Core/Base/Log.h"
#include "Core/Base/WideFormat.h"
#include "Core/File/ImageContainer.h"
#include "Core/File/Path.h"
#include "Core/Render/Graphics.h"
#include "Source/TD/Hud/HUDSpellButton.h"
#include "Source/TD/Hud/TDButtonFrame.h"
#include "Source/TD/Shell/Game.h"
#include "Source/TD/Shell/GameWindow.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Towers/SpellTable.h"
#include "Source/TD/World/TDAnimationSet.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "Source/TD/World/TDWaves.h"
#include "Source/TD/World/UnlocksTable.h"

#include <algorithm>

HUD::HUD()
{
    std::unique_ptr<file::ImageContainer> document = OpenScreenDocument(L"td/ui", L"HUD");
    if (document) {
        std::vector<std::wstring> layers;
        document->ListLayers(L"", false, layers, true);
        // Listing order is drawing order here.
        for (const std::wstring& layer : layers)
            if (TDFrameEntry* image = frameOf<TDFrameEntry>(document.get(), layer, true))
                images.push_back(image);
        layers.clear();
        document->ListLayers(L"button/", false, layers, false);
        for (const std::wstring& layer : layers)
            if (TDButtonFrame* button = frameOf<TDButtonFrame>(document.get(), layer, true)) {
                // The layer's file name without extension names the button; setButtonVisible finds
                // buttons by that name.
                button->mName = file::GetFileNameWithoutExtension(layer);
                buttons.push_back(button);
            }
        layers.clear();
        document->ListLayers(L"spell/", false, layers, false);
        for (const std::wstring& layer : layers)
            if (TDFrameEntry* slot = frameOf<TDFrameEntry>(document.get(), layer, false)) {
                // Slots keep listing order; placeSpellButton fills them front to back and gives
                // each button its slot's name.
                slot->mName = file::GetFileNameWithoutExtension(layer);
                spellSlots.push_back(slot);
            }
        layers.clear();
        document->ListLayers(L"text/", false, layers, false);
        for (const std::wstring& layer : layers)
            addTextAnchor(document.get(), layer);
    }
    // The aiming animation is made even when the document did not open.
    spellCastEffect = std::make_unique<TDAnimationSet>(L"td/spell_cast");
}

HUD::~HUD()
{
    // In the order the HUD has always been taken down in, not the members' order.
    spellButtons.clear();
    spellSlots.clear();
    windows.clear();
    queued.clear();
    retired.clear();
}

void HUD::draw(render::Graphics* graphics)
{
    TDMap* map = CurrentLevel();
    // With no level, the Playing row decides what is drawn.
    const ScreenId screen = map ? map->screen() : ScreenId::Playing;
    const ScreenRow& row = ScreenRowOf(screen);
    if (row.hudOver) {
        // The aiming animation follows the root board's pointer only while the level has a spell
        // selected.
        if (map && map->selectedSpell() && spellCastEffect) {
            const GameWindow* root = RootBoard();
            if (root)
                spellCastEffect->draw(graphics, static_cast<float>(root->mPointerX),
                                      static_cast<float>(root->mPointerY), 0.0f);
        }
        // Spell buttons go under the window's own frames, which are drawn next.
        for (HUDSpellButton* button : spellButtons)
            button->draw(graphics);
        HUDWindow::draw(graphics);
    }
    if (row.sidePanels && Game::sInstance)
        Game::sInstance->drawSidePanels(*graphics);
    (void)graphics->SetBlendMode(1); // stores only
    graphics->dirty = 1;
    // Leaves white, opaque colour for whatever draws after the HUD.
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void HUD::deleteRetired()
{
    // Taken out first: a destructor may retire or open windows of its own.
    OwnedPointers<HUDWindow> going = std::move(retired);
    going.clear();
}

void HUD::update(float dt)
{
    // Windows retired during the last frame, even by their own handlers, are deleted before
    // anything else of this frame runs.
    deleteRetired();
    time += dt;
    fadeTime += dt;
    for (TDButtonFrame* button : buttons)
        button->update(dt);
    if (spellCastEffect)
        spellCastEffect->advance(dt);
    // Example dt 0.04: the first update brings fadeTime to 0.08, the second to 0.16, past 0.1, so
    // the fade is open; the cap at 1 applies only while opening.
    if (fadeState == 1) {
        fadeTime += dt; // the opening runs at double speed
        if (fadeTime > 0.1f)
            fadeState = 2;
        if (fadeTime > 1.0f)
            fadeTime = 1.0f;
    }
    for (HUDSpellButton* button : spellButtons)
        button->update(dt);
    // By index: an update may open windows (queued) or retire others.
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i]->update(dt);

    // Closed windows are gathered first so that onClosed runs on every one of them before any
    // leaves the stack.
    std::vector<HUDWindow*> closed;
    for (HUDWindow* window : windows)
        if (!window->alive)
            closed.push_back(window);
    for (HUDWindow* window : closed)
        window->onClosed();
    for (HUDWindow* window : closed)
        if (const auto removed = windows.release(window))
            removed->onRemoved();
    // Queued windows join on top only after the closed ones are gone, so a window opened during
    // this update is first updated in the next.
    windows.append(std::move(queued));
}

void HUD::drawLayer(render::Graphics* graphics, int layer)
{
    for (HUDWindow* window : windows)
        if (window->drawLayer == layer)
            window->draw(graphics);
}

void HUD::onMouseMove(int x, int y)
{
    pointerX = static_cast<float>(x);
    pointerY = static_cast<float>(y);
    // Own buttons get every move, even under a window; press and release reach only the top
    // window.
    for (TDButtonFrame* button : buttons)
        button->onMouseMove(x, y);
    if (HUDWindow* top = topWindow())
        top->onMouseMove(x, y);
    for (HUDSpellButton* button : spellButtons)
        button->onHover(x, y);
}

void HUD::onMouseReleased(int x, int y)
{
    if (HUDWindow* top = topWindow())
        top->onMouseReleased(x, y);
}

void HUD::onMousePressed(int x, int y)
{
    if (HUDWindow* top = topWindow())
        top->onMousePressed(x, y);
}

void HUD::onWheel(int delta)
{
    // The wheel goes to every stacked window bottom to top, not only the top one.
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i]->onWheel(delta);
}

int HUD::hitTest(int x, int y)
{
    // From the top down: the first window answering anything but -1 decides.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const int hit = (*it)->hitTest(x, y);
        if (hit != -1)
            return hit;
    }
    // Any stacked window blocks the own and spell buttons, even when it was not hit.
    if (!windows.empty())
        return -1;
    const int own = HUDWindow::hitTest(x, y);
    if (own != -1)
        return own;
    for (HUDSpellButton* button : spellButtons) {
        // onClick may run the button's action; a button that holds the point without accepting it
        // still ends the search with -2.
        if (button->onClick(x, y))
            return button->index;
        if (button->hitTest(x, y))
            return -2;
    }
    return -1;
}

std::wstring HUD::click(int x, int y)
{
    if (HUDWindow* top = topWindow())
        return top->click(x, y);
    // Only the name: the level's release asks hitTest next, which runs the button's
    // click (a bought recharge, a gem dialog) once.
    for (HUDSpellButton* button : spellButtons)
        if (button->accepts(x, y))
            return button->name;
    // With no top window and no spell button accepting the point, the own buttons answer.
    return HUDWindow::click(x, y);
}

void HUD::pushWindow(HUDWindow* window)
{
    // A window already queued is not queued twice; the stack itself is not checked.
    if (window && !queued.contains(window))
        queued.push_back(window);
}

void HUD::open(HUDWindow* window, std::optional<ScreenId> screen)
{
    if (!window)
        return;
    if (screen)
        if (TDMap* map = CurrentLevel())
            map->setScreen(*screen, TDMap::ScreenKey());
    // Only the stack is checked, so a second window opened in the same frame as the first still
    // finds it empty and restarts the fade.
    if (windows.empty()) {
        fadeState = 1;
        fadeTime = 0.0f;
    }
    pushWindow(window);
}

void HUD::popWindow()
{
    if (windows.empty())
        return;
    auto top = windows.release(windows.back());
    // onRemoved runs before the window moves to retired; onClosed is not called.
    top->onRemoved();
    retired.push_back(std::move(top));
}

bool HUD::retireWindow(HUDWindow* window)
{
    // The stack is searched before the queue; the first list that releases the window ends the
    // search.
    for (OwnedPointers<HUDWindow>* list : {&windows, &queued}) {
        if (auto taken = list->release(window)) {
            taken->onRemoved();
            retired.push_back(std::move(taken));
            return true;
        }
    }
    return false;
}

void HUD::clearWindows()
{
    // Popping from the top gives each stacked window onRemoved from top to bottom.
    while (!windows.empty())
        popWindow();
    // Queued windows were never stacked, yet they also get onRemoved before being retired.
    for (HUDWindow* window : queued)
        window->onRemoved();
    retired.append(std::move(queued));
}

void HUD::addSpellButton(int spellId)
{
    TDMap* map = CurrentLevel();
    const SpellDefinition* definition = map && map->spells() ? map->spells()->find(spellId) : nullptr;
    // A level, its spell table, the definition and the unlocks table are all needed, and the
    // definition's prototype must be unlocked; otherwise no button is made.
    if (!definition || !map->unlocks() || !map->unlocks()->isUnlocked(definition->prototypeId))
        return;
    placeSpellButton(new HUDSpellButton(spellId));
}

bool HUD::placeSpellButton(HUDSpellButton* button)
{
    const size_t n = spellButtons.size();
    if (n >= spellSlots.size()) {
        GE_LOG(L"HUD: no 'spell/' place is left for spell %d ('td/ui' has %d).\n")
            << button->spellId << static_cast<int>(spellSlots.size());
        delete button; // never listed
        return false;
    }
    // The n-th button takes the n-th slot: with three slots, the fourth call logs and deletes its
    // button.
    const TDFrameEntry* slot = spellSlots[n];
    button->x = slot->centerX();
    button->y = slot->centerY();
    button->index = static_cast<int>(n);
    button->name = slot->mName;
    spellButtons.push_back(button);
    return true;
}

void HUD::clearSpellButtons()
{
    // The slots stay; the next placed button takes slot 0 again.
    spellButtons.clear();
}

void HUD::resetSpellButtons()
{
    for (HUDSpellButton* button : spellButtons)
        button->resetRecharge();
}

void HUD::setManaText()
{
    const TDMap* map = CurrentLevel();
    if (!map)
        return;
    WideFormatBase health;
    // Current and maximum health, each written by WriteFloat, form the "mana" text.
    health.WriteFloat(map->health());
    WideFormatBase maximum;
    maximum.WriteFloat(map->maxHealth());
    setText(L"mana", health.Output() + L"/" + maximum.Output());
}

void HUD::setWavesText()
{
    const TDMap* map = CurrentLevel();
    if (!map || !map->waves())
        return;
    int total = 0;
    // Only protos with linked == -1 count as waves. Example: ten such waves and three finished
    // batches show "4/10"; after all ten, min keeps it at "10/10".
    for (const TDWaveProto* wave : map->waves()->protos)
        if (wave->linked == -1)
            ++total;
    WideFormatBase shown;
    shown.WriteFloat(static_cast<float>(std::min(map->waves()->finishedBatches + 1, total)));
    setText(L"waves", LocalStrings::Instance()->get(L"game_wave") + L" " + shown.Output() + L"/" +
                          std::to_wstring(total));
}

void HUD::setCoinsText()
{
    if (const TDMap* map = CurrentLevel())
        if (map->stats())
            setText(L"coins", std::to_wstring(map->stats()->mShownMoney));
}

void HUD::setCrystalsText()
{
    if (const TDMap* map = CurrentLevel())
        if (map->stats())
            setText(L"crystals", std::to_wstring(map->stats()->gems()));
}

void HUD::setButtonVisible(const std::wstring& name, bool visible)
{
    if (TDButtonFrame* button = findButton(name))
        button->mVisible = visible;
}
