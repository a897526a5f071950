// Pointer commands while a level is played (screen 0): calling a wave early, the
// context menu's entries, the HUD's buttons, spells, and the map's objects (spots,
// towers, enemy units, drops), asked in that order.
#include "Source/TD/World/TDMap.h"

#include "Core/Base/Log.h"
#include "Core/Render/Image.h"
#include "Core/Render/ParticleEmitter.h"
#include "Source/TD/Audio/SoundTags.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDSpellButton.h"
#include "Source/TD/Hud/TDContextMenu.h"
#include "Source/TD/Purchase/PurchaseSystem.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/Towers/SpellTable.h"
#include "Source/TD/Towers/TDBulletList.h"
#include "Source/TD/Towers/TDDropList.h"
#include "Source/TD/Towers/TDGoldDrop.h"
#include "Source/TD/Towers/TDSpell.h"
#include "Source/TD/Towers/TDSpot.h"
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/Towers/TDTowerDrop.h"
#include "Source/TD/Tutorial/TDTutorial.h"
#include "Source/TD/World/LevelArt.h"
#include "Source/TD/World/Payment.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/TDFloatingLabels.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "Source/TD/World/TDWaves.h"
#include "Source/TD/World/UnitPrototype.h"
#include "Source/TD/World/WaveHint.h"

#include <cmath>
#include <string>

namespace {

void Event(const std::wstring& name)
{
    TDTutorial::Instance()->fireEvent(name);
}

void PlaySound(const wchar_t* name)
{
    k2::SoundTags::Instance()->play(name);
}

} // namespace

void TDMap::onMouseMove(float x, float y)
{
    // The float point is truncated toward zero, so 12.9 becomes 12, and the menu, the HUD and the
    // tutorial all test the same integer point.
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    // The tower menu's hovered item shows its range preview.
    if (mContextMenu)
        mContextMenu->hoverCommand = mContextMenu->hitTest(ix, iy);
    mHud->onMouseMove(ix, iy);
    TDTutorial::Instance()->onMouseMove(ix, iy);
}

// With mAllowedSpot set (not -1) only the spot named "#" plus that number passes, so 3 accepts
// "#3" and nothing else. Otherwise "#0" to "#99" are checked against mBlockedSpots, where 1
// blocks, and any other name is allowed.
bool TDMap::spotAllowed(const std::wstring& name) const
{
    if (mAllowedSpot != -1)
        return name == L"#" + std::to_wstring(mAllowedSpot);
    // Names are compared whole, so "#07" matches no candidate and falls through to the final true.
    for (int i = 0; i < 100; ++i)
        if (name == L"#" + std::to_wstring(i))
            return mBlockedSpots[i] != 1;
    return true;
}

void TDMap::callWaveEarly(int x, int y)
{
    // The early call is taken only while the HUD's uiBlock is 0 or 3.
    const int block = mHud->uiBlock;
    if (block != 0 && block != 3)
        return;
    Event(L"wave_forced");
    PlaySound(L"simple");
    const float due = mWaveHint->dueTime;
    // The bonus is twice the seconds left before the wave is due, truncated: due 20 with the clock
    // at 12.3 gives 7.7 × 2 = 15.4, so 15 gold.
    const int bonus = static_cast<int>((due - mWaves->clock) * 2.0f);
    mStats->addMoney(bonus);
    // The shared clock and every wave's own clock jump to leadTime before the due time, so they
    // stay in step. Due 20 with lead 5 gives 15.
    const float clock = due - mWaveHint->leadTime;
    mWaves->clock = clock;
    for (TDWaveProto* wave : mWaves->protos)
        wave->clock = clock;
    // The label is placed at x,y, not at the map point. It reads "+ 15", lives 0.75 and rises.
    // When add gives null, the money is still paid but no label shows.
    if (TDFloatingLabels::Label* label = mFloatingLabels->add(TDFloatingLabels::kMoneyKind,
                                                              static_cast<float>(x), static_cast<float>(y))) {
        label->text = L"+ " + std::to_wstring(bonus);
        label->lifetime = 0.75f;
        label->speedX = 0.0f;
        label->speedY = -1.0f;
    }
    // The hint is cleared only after its dueTime and leadTime have been read above.
    mWaveHint->clear();
}

void TDMap::onContextMenuItem(int ix, int iy)
{
    TDContextMenu* menu = mContextMenu.get();
    // In the tower menus, item 0 is the sale and a positive item is a command. Any other result
    // changes nothing, but the menu still closes below.
    const int item = menu->hitTest(ix, iy);
    switch (menu->type) {
    case TDContextMenu::TowerMenu:
    case TDContextMenu::TowerUpgradeMenu:
        if (item > 0 && menu->tower) {
            TDTower* tower = menu->tower;
            const UnitPrototype* base = tower->basePrototype();
            // While tier steps remain, any positive item buys the next step and the chosen command
            // is not used. Only when the steps are used up does the item go to upgrade.
            if (base && tower->tierSteps() < base->tierUpdates) {
                stepTowerTier(tower);
            } else {
                // The price stays 0 when no menu entry carries the chosen command.
                float price = 0.0f;
                for (const TDContextMenuItem* entry : menu->items)
                    if (entry->command == item) {
                        price = entry->price;
                        break;
                    }
                tower->upgrade(item, price);
            }
        } else if (item == 0 && menu->tower) {
            // The spot shows again once its tower is gone.
            if (menu->tower->spot())
                menu->tower->spot()->mVisible = true;
            sellTower(menu->tower);
            Event(L"tower_sell");
        }
        break;
    case TDContextMenu::BuildMenu:
        if (item > 0 && menu->spot && menu->spot->mEntry) {
            const UnitPrototype* prototype = mPrototypes ? mPrototypes->find(item) : nullptr;
            // buildTower gives null when the gold is short and it opens a payment dialog instead,
            // so the tutorial hears of a build only when a tower was made.
            if (prototype && buildTower(prototype, menu->spot->mEntry))
                Event(L"tower_built");
        }
        break;
    case TDContextMenu::SpotMenu:
        if (item > 0 && menu->spot)
            buySpot(menu->spot);
        break;
    default:
        break;
    }
    // Every click on a live menu ends with it closed, whether an entry was hit or not.
    menu->close();
}

void TDMap::buySpot(TDSpot* spot)
{
    // Payment::Choose weighs the spot's gold and gem costs against the player's money and gems.
    // Every answer except Pay returns before anything is spent. The gem-shop answer first opens
    // its dialog.
    const Payment payment = Payment::Choose({static_cast<float>(spot->mCostGold), spot->mCostReal},
                                            mStats->money(), mStats->gems());
    if (payment.way == Payment::OfferGemShop)
        offerGemShop(LocalStrings::Instance()->get(L"gemShopDialogTitle"));
    if (payment.way != Payment::Pay)
        return;
    Event(L"buildspot_bought");
    mStats->spendMoney(spot->mCostGold);
    mStats->spendGems(spot->mCostReal);
    TDFrameEntry* entry = spot->mEntry;
    // The owned image may differ in size, so the entry is resized around its old centre. A centre
    // at (400, 300) with a 64×48 image gives x 368, y 276. With no image the size is zero at that
    // centre.
    if (entry && mLevelArt) {
        const float cx = entry->centerX();
        const float cy = entry->centerY();
        entry->mImage = mLevelArt->mSpotImageS;
        const float width = entry->mImage ? static_cast<float>(entry->mImage->GetWidth()) : 0.0f;
        const float height = entry->mImage ? static_cast<float>(entry->mImage->GetHeight()) : 0.0f;
        entry->mX = cx - width * 0.5f;
        entry->mY = cy - height * 0.5f;
        entry->mWidth = width;
        entry->mHeight = height;
    }
    spot->mOwned = true;
    // The purchase is stored in player progress under the spot's name, the episode and the level.
    if (entry)
        mProgress->setSpotOwned(entry->mName, mEpisode, mLevel);
    PlaySound(L"buySpot");
}

bool TDMap::onHudButton(const std::wstring& name)
{
    // The click sound plays for every name, even one that is then refused.
    PlaySound(L"simple");
    const int block = mHud->uiBlock;
    if (name == L"ok") {
        mHud->popWindow();
    } else if (name == L"options_btn") {
        pause();
    } else if (name == L"pause_btn") {
        mSpeed = 0.0f;
        updateSpeedButtons();
    } else if (name == L"play_btn") {
        // Play is accepted while uiBlock is 0 or 1, double speed only at 0, and pause at any
        // block.
        if (block <= 1) {
            mSpeed = 1.0f;
            updateSpeedButtons();
            Event(L"game_play");
        }
    } else if (name == L"speed_btn") {
        if (block == 0) {
            mSpeed = 2.0f;
            updateSpeedButtons();
        }
    } else if (name != L"pause_btn_ac" && name != L"play_btn_ac" && name != L"options_btn_ac" &&
               name != L"speed_btn_ac") {
        // The "_ac" names are swallowed with no action. Any other unknown name returns false, so
        // the release goes on to the spell buttons and the map.
        return false;
    }
    return true;
}

bool TDMap::castSpell(int spellId, float mx, float my)
{
    const SpellDefinition* definition = mSpells ? mSpells->find(spellId) : nullptr;
    // The sound "spell" plus the id plays before the lookup, so an id missing from the sheet still
    // plays it.
    k2::SoundTags::Instance()->play(L"spell" + std::to_wstring(spellId));
    if (!definition) {
        GE_LOG(L"Spell %d is not in the spell sheet: it is not cast.\n") << spellId;
        return false;
    }
    auto* spell = new TDSpell(definition->spellId, definition->prototypeId);
    spell->position.x = mx;
    spell->position.y = my;
    // The spell joins the bullet list before cast() runs, and cast()'s answer is returned either
    // way.
    mBullets->add(spell);
    return spell->cast();
}

void TDMap::castSelectedSpell(float mx, float my, bool announce)
{
    HUDSpellButton* button = mSelectedSpell;
    if (!button)
        return;
    if (announce)
        Event(L"spell_casting_start_" + std::to_wstring(button->spellId));
    // The button recharges only after a cast that succeeded. The selection is dropped whatever the
    // result.
    if (castSpell(button->spellId, mx, my))
        button->startRecharge();
    mSelectedSpell = nullptr;
}

// Steps 4 and 5: true when the release was taken by the spell buttons or a cast.
bool TDMap::onSpellButtons(int x, int y, float mx, float my)
{
    // With a spell selected, a tap on the same button deselects it and a tap off the HUD (-1)
    // casts at mx,my. Tapping another button falls through and selects it instead. With nothing
    // selected, -1 leaves the release to the map.
    const int index = mHud->hitTest(x, y);
    if (mSelectedSpell) {
        if (index == mSelectedSpell->index) {
            mSelectedSpell = nullptr;
            return true;
        }
        if (index == -1) {
            castSelectedSpell(mx, my, true);
            return true;
        }
    } else if (index == -1) {
        return false;
    }
    // A blocked HUD, -2, any other negative index or an index past the buttons swallows the
    // release without a selection.
    if (mHud->uiBlock != 0 || index == -2 || index < 0 ||
        index >= static_cast<int>(mHud->spellButtons.size()))
        return true;
    HUDSpellButton* button = mHud->spellButtons[static_cast<size_t>(index)];
    mSelectedSpell = button;
    Event(L"spell_selected_" + std::to_wstring(button->spellId));
    PlaySound(L"simple");
    if (mActiveEmitter) {
        const float at[2] = {button->x, button->y};
        mActiveEmitter->SetPosition(at, 1);
    }
    // Button 4 casts at once at the release point unless mAllowedSpell names another spell, in
    // which case it stays selected. Other buttons return false, so the same release still reaches
    // the map objects.
    if (index == 4) {
        if (mAllowedSpell == -1 || mAllowedSpell == button->spellId)
            castSelectedSpell(mx, my, false);
        return true;
    }
    return false;
}

// Step 6: spots, towers, units and drops; false when nothing was there.
bool TDMap::onMapObject(int ix, int iy)
{
    if (TDFrameEntry* entry = mLevelArt ? mLevelArt->spotAt(ix, iy) : nullptr) {
        // With any menu present, a spot tap only closes. The live menu of this same spot gets
        // close() and is kept, while any other menu is closed and destroyed. No new menu opens on
        // that tap.
        if (mContextMenu) {
            if (mContextMenu->spot && mContextMenu->spot->mEntry == entry && mContextMenu->alive)
                mContextMenu->close();
            else
                closeContextMenu();
            return true;
        }
        // A blocked spot, or an entry with no spot, swallows the tap without a menu.
        if (!spotAllowed(entry->mName) || !entry->mSpot)
            return true;
        mContextMenu = std::make_unique<TDContextMenu>(this);
        // A spot without any price needs no purchase: it is built on at once.
        if (entry->mSpot->mOwned || entry->mSpot->mFree)
            mContextMenu->setupBuild(entry->mSpot);
        else
            mContextMenu->setupSpot(entry->mSpot);
        mContextMenu->setCenter(entry->centerX(), entry->centerY());
        return true;
    }
    if (TDTower* tower = towerAt(ix, iy)) {
        // The tap on a tower closes menus by the same rule as the one on spots.
        if (mContextMenu) {
            if (mContextMenu->tower == tower && mContextMenu->alive)
                mContextMenu->close();
            else
                closeContextMenu();
            return true;
        }
        const std::wstring spotName = tower->spot() ? tower->spot()->mName : std::wstring();
        if (!spotAllowed(spotName))
            return true;
        mContextMenu = std::make_unique<TDContextMenu>(this);
        mContextMenu->setupTower(tower);
        mContextMenu->setCenter(tower->anchorX(), tower->anchorY());
        // The floats are compared exactly, so the tutorial event fires only for a spot centred at
        // exactly that point. After a tower menu opens there is no return, and units and drops are
        // still tested at the point.
        if (tower->spot() && tower->spot()->centerX() == 896.0f && tower->spot()->centerY() == 563.0f)
            Event(L"tower_select_3");
    }
    if (TDMob* mob = mWaves->mobAt(static_cast<float>(ix), static_cast<float>(iy))) {
        mSelectedMob = mob;
        return true;
    }
    // Collecting gives 5 gems. State 2 is the one settleDrops skips, so the drop is not counted
    // again when the level ends.
    if (TDTowerSpecial* drop =
            TDSpecialList::findCollectible(mSpecials, static_cast<float>(ix), static_cast<float>(iy))) {
        mStats->addGems(5);
        drop->setState(2);
        return true;
    }
    return false;
}

TDTower* TDMap::towerAt(int x, int y) const
{
    // A round reach about the tower's foot takes the body standing above its spot;
    // the gold a tower holds answers for it where it lies.
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    for (TDTower* tower : mTowers) {
        const float dx = fx - tower->x();
        const float dy = fy - tower->y();
        // The test is strict: a point 30,40 from the foot (distance 50) misses, while 30,39 hits.
        // The first tower in list order wins.
        if (std::sqrt(dx * dx + dy * dy) < 50.0f)
            return tower;
        for (const TDTowerSpecial* drop : tower->drops()) {
            const auto* gold = dynamic_cast<const TDGoldSpecial*>(drop);
            if (!gold || gold->state != TDGoldSpecial::Lying)
                continue;
            const float gx = fx - gold->position.x;
            const float gy = fy - gold->position.y;
            // The squared distance must stay under 1200, a radius of about 34.6.
            if (gx * gx + gy * gy < 1200.0f)
                return tower;
        }
    }
    return nullptr;
}

void TDMap::setContextMenu(std::unique_ptr<TDContextMenu> menu)
{
    // The old menu is destroyed without close() being called on it.
    mContextMenu = std::move(menu);
}

void TDMap::closeContextMenu()
{
    if (!mContextMenu)
        return;
    mContextMenu->close();
    // close() runs before the reset, and with no menu nothing happens.
    mContextMenu.reset();
}

void TDMap::onLevelCommand(int x, int y, float mx, float my)
{
    const int ix = static_cast<int>(mx);
    const int iy = static_cast<int>(my);
    // The hint, the menu and the map objects use the truncated mx,my. The HUD, the spell buttons
    // and the money label use x,y. The first handler that takes the release ends it.
    if (mWaveHint && mWaveHint->hitTest(ix, iy)) {
        callWaveEarly(x, y);
        return;
    }
    // A live menu swallows the release, and onContextMenuItem closes it even on a miss.
    if (mContextMenu && mContextMenu->alive) {
        onContextMenuItem(ix, iy);
        return;
    }
    const std::wstring name = mHud->click(x, y);
    // An empty name means no HUD button was hit.
    if (!name.empty() && onHudButton(name))
        return;
    if (onSpellButtons(x, y, mx, my))
        return;
    if (onMapObject(ix, iy))
        return;
    // A release nobody took goes to the HUD, and the hover is then cleared with (-1, -1).
    mHud->onMouseReleased(x, y);
    mHud->onMouseMove(-1, -1);
}
