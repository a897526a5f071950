#include "Source/TD/Hud/TDContextMenu.h"

#include "Core/Base/StringEncoding.h"
#include "Core/Render/Graphics.h"
#include "Core/Render/Image.h"
#include "Framework/GameApplication.h"
#include "Source/TD/Audio/SoundTags.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDDocument.h"
#include "Source/TD/Hud/TDButtonFrame.h"
#include "Source/TD/Hud/TextFit.h"
#include "Source/TD/Shell/AttributedString.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Towers/TDSpot.h"
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/Tutorial/TDTutorial.h"
#include "Source/TD/World/InterfaceAtlas.h"
#include "Source/TD/World/ParamSet.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "Source/TD/World/TDResources.h"
#include "Source/TD/World/TowerFamily.h"
#include "Source/TD/World/UnitPrototype.h"
#include "Source/TD/World/UnlocksTable.h"
#include "Source/TD/World/UpgradesTable.h"
#include "Source/TD/World/WaveHint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// The ring's interface angles convert with this value of pi, as the rest of the
// level's interface drawing does.
constexpr float kDegrees = 3.14f / 180.0f;
// The radius disc is this many units across at scale 1.
constexpr float kRadiusImageSize = 336.0f;

// The first-tier towers keep fixed places on a full ring.
float FixedAngle(int prototypeId)
{
    const int family = TowerFamilyIndex(prototypeId);
    return family < 0 ? -1.0f : kTowerFamilies[static_cast<size_t>(family)].ringAngle;
}

// "radius_mult" of a spot; a spot that does not set it draws at scale 1, as towers
// measure their reach.
float RadiusFactor(TDSpot* spot)
{
    if (!spot || !spot->mParams)
        return 1.0f;
    const float m = spot->mParams->number("radius_mult");
    return m == 0.0f ? 1.0f : m;
}

void SpotCentre(TDSpot* spot, float* x, float* y)
{
    *x = *y = 0.0f;
    if (!spot)
        return;
    if (const TDFrameEntry* entry = spot->mEntry) {
        *x = entry->centerX();
        *y = entry->centerY();
    } else {
        *x = spot->mX;
        *y = spot->mY;
    }
}

// The ability badges of an offered prototype, by its addon names.
const char* AbilityKey(const std::string& addon)
{
    static const std::pair<const char*, const char*> kKeys[] = {
        {"dot", "dot"},
        {"aim", "aimed"},
        {"splash", "splash"},
        {"fsplash", "firesplash"},
        {"stun", "stun"},
        {"boost", "towerBoost"},
        {"show_invisible", "showInvisible"},
        {"gold", "goldIncome"},
        {"tele", "teleportEnemy"},
        {"air", "air"},
        {"star1", "stars1"},
        {"star2", "stars2"},
    };
    for (const auto& [name, key] : kKeys)
        if (addon == name)
            return key;
    return nullptr;
}

// The ability badges of an offered prototype, spread over the lower half circle 40 units
// around the item's centre: `place` (badge, x, y) for each, from that centre.
template <class Place> void ForEachBadge(const InterfaceAtlas& ui, const UnitPrototype& offered, Place place)
{
    std::vector<const TDFrameEntry*> badges;
    for (const std::string& addon : offered.addonList)
        if (const char* key = AbilityKey(addon))
            badges.push_back(ui.abilityIcon(key));
    const float n = static_cast<float>(badges.size());
    for (size_t j = 0; j < badges.size(); ++j) {
        const float b = (static_cast<float>(j + 1) * 180.0f / (n + 1.0f) + 270.0f) * kDegrees;
        place(badges[j], std::sin(b) * 40.0f, std::cos(b) * 40.0f);
    }
}

// The label shows `text`, cut into its runs again when it changed.
void SetLabel(AttributedString& label, const std::wstring& text)
{
    if (label.text != text) {
        label.text = text;
        label.build();
    }
}

void DrawCentred(render::Graphics* g, const TDFrameEntry* frame, float x, float y, float scale = 1.0f)
{
    if (!frame || !frame->mImage)
        return;
    auto request = g->DrawImage(frame->mImage.get());
    request.SetAlign(2, 2);
    if (scale == 1.0f) {
        request.Translate(x, y);
        return;
    }
    math::Transform2D t;
    t.Scale(scale, scale);
    t.Translate(x, y);
    render::DrawTransform2DParam<render::DrawImageParam> placed(std::move(request), t);
}

// What the menu reads of a tower, in one place.
const UnitPrototype* CurrentTier(const TDTower* tower)
{
    return tower->currentPrototype();
}
int TierSteps(const TDTower* tower)
{
    return tower->tierSteps();
}
int TierLevel(const TDTower* tower)
{
    return tower->tierLevel();
}
int StoredGold(const TDTower* tower)
{
    return tower->storedGold();
}
TDFrameEntry* SpotEntry(const TDTower* tower)
{
    return tower->spot();
}

} // namespace

TDContextMenuItem::TDContextMenuItem()
{
    TDResources* resources = TDResources::Instance();
    coinImage = resources->getFrame(L"td/ui", "", L"ui/context_money");
    gemImage = resources->getFrame(L"td/ui", "", L"ui/context_gem");
    label = new AttributedString;
    label->font = GameFont(L"td/data/fonts/main_42_3");
    if (coinImage && coinImage->mImage)
        label->images[L'$'] = coinImage->mImage.get();
    if (gemImage && gemImage->mImage)
        label->images[L'#'] = gemImage->mImage.get();
}

TDContextMenuItem::~TDContextMenuItem()
{
    delete label;
    if (ownsPrototype)
        delete prototype;
}

TDContextMenu::TDContextMenu(TDMap* map) : map(map)
{
    k2::SoundTags::Instance()->play(L"context_in");
    TDTutorial::Instance()->fireEvent(L"tower_select");
}

TDContextMenu::~TDContextMenu() = default;

TDContextMenuItem* TDContextMenu::addItem(int kind, int command)
{
    bool enabled = true;
    if (type == BuildMenu) {
        if (const int family = TowerFamilyIndex(command); family >= 0)
            enabled = map->buildEnabled(family);
    } else if (type == TowerMenu || type == TowerUpgradeMenu) {
        if (kind >= 0 && kind < 5)
            enabled = map->itemEnabled(kind);
    }
    if (!enabled)
        return nullptr;
    auto* item = new TDContextMenuItem;
    item->kind = kind;
    item->command = command;
    items.push_back(item);
    layOut();
    return item;
}

void TDContextMenu::setupBuild(TDSpot* buildSpot)
{
    type = BuildMenu;
    spot = buildSpot;
    startAngle = 90.0f;
    endAngle = 270.0f;
    radius = 80.0f;
    if (!map->prototypes())
        return;
    int index = 1;
    for (const UnitPrototype* prototype : map->prototypes()->records()) {
        if (prototype->type != 1 || !map->unlocks() || !map->unlocks()->isUnlocked(prototype->id))
            continue;
        TDContextMenuItem* item = addItem(index++, prototype->id);
        if (!item)
            continue;
        auto* copy = new UnitPrototype;
        *copy = *prototype;
        if (map->upgrades())
            map->upgrades()->applyToPrototype(*copy);
        item->prototypeRef = prototype->id;
        item->prototype = copy;
        item->ownsPrototype = true;
        item->price = copy->cost;
    }
    layOut();
}

void TDContextMenu::setupTower(TDTower* owner)
{
    type = TowerMenu;
    tower = owner;
    startAngle = 0.0f;
    endAngle = 360.0f;
    if (!tower)
        return;
    if (StoredGold(tower) >= 1) {
        // A click on a tower holding collected gold takes the gold; no menu opens.
        state = Closing;
        elapsed = 0.0f;
        const UnitPrototype* current = CurrentTier(tower);
        const int gold = tower->takeStoredGold();
        if (map->stats() && current)
            map->stats()->addMoney(gold * current->goldIncome);
        return;
    }
    spot = SpotEntry(tower) ? SpotEntry(tower)->mSpot : nullptr;
    addItem(0, 0);
    const UnitPrototype* current = CurrentTier(tower);
    if (!current)
        return;
    if (TierSteps(tower) < current->tierUpdates) {
        type = TowerUpgradeMenu;
        if (TDContextMenuItem* item = addItem(1, 1)) {
            // The store's own record: the label reads its step price.
            item->prototype = map->prototypes() ? map->prototypes()->find(current->id) : nullptr;
            item->ownsPrototype = false;
            item->price = current->tierCost;
        }
        layOut();
        return;
    }
    if (!map->prototypes())
        return;
    // The alternatives that the tower may still take, upgraded, in list order.
    std::vector<std::unique_ptr<UnitPrototype>> offered;
    for (const std::string& name : current->addonList) {
        char* end = nullptr;
        const long id = std::strtol(name.c_str(), &end, 10);
        if (end == name.c_str() || *end)
            continue;
        const int alternative = static_cast<int>(id);
        const UnitPrototype* record = map->prototypes()->find(alternative);
        if (!record || record->require < TierLevel(tower))
            continue;
        if (map->unlocks() && !map->unlocks()->isUnlocked(alternative))
            continue;
        auto copy = std::make_unique<UnitPrototype>();
        *copy = *record;
        if (map->upgrades())
            map->upgrades()->applyToPrototype(*copy);
        offered.push_back(std::move(copy));
    }
    // The price of an alternative beyond the next tier includes the tiers before it.
    auto chainCost = [&](const UnitPrototype* p) {
        float sum = 0.0f;
        // Each step moves to a different tier; the bound ends a cycle in the data.
        for (size_t guard = 0; p && guard <= offered.size(); ++guard) {
            sum += p->cost;
            if (p->require == TierLevel(tower))
                break;
            const UnitPrototype* before = nullptr;
            for (const auto& other : offered)
                if (other->levelid == p->require)
                    before = other.get();
            p = before;
        }
        return sum;
    };
    // Prices first: each chain reads the other offered records.
    std::vector<float> prices;
    for (const auto& alternative : offered)
        prices.push_back(chainCost(alternative.get()));
    for (size_t i = 0; i < offered.size(); ++i) {
        TDContextMenuItem* item = addItem(static_cast<int>(i) + 1, offered[i]->levelid);
        if (!item)
            continue;
        item->price = prices[i];
        item->prototypeRef = offered[i]->id;
        item->prototype = offered[i].release();
        item->ownsPrototype = true;
    }
    layOut();
}

void TDContextMenu::setupSpot(TDSpot* purchaseSpot)
{
    type = SpotMenu;
    spot = purchaseSpot;
    TDContextMenuItem* item = addItem(1, 1);
    if (!item || !spot)
        return;
    std::wstring text;
    if (spot->mCostGold != 0)
        text = L"$" + std::to_wstring(spot->mCostGold);
    if (spot->mCostReal != 0) {
        if (!text.empty())
            text += L"; ";
        text += L"#" + std::to_wstring(spot->mCostReal);
    }
    item->text = ConvertToNarrow(text);
    layOut();
}

namespace {

// A margin kept between the items and what they keep clear of.
constexpr float kClearance = 4.0f;
// The ring grows at most to this many times its radius to keep its options apart.
constexpr float kMostWidening = 2.5f;

bool Overlap(const TDContextMenu::Box& a, const TDContextMenu::Box& b)
{
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

TDContextMenu::Box Moved(const TDContextMenu::Box& b, float dx, float dy)
{
    return TDContextMenu::Box{b.x0 + dx, b.y0 + dy, b.x1 + dx, b.y1 + dy};
}

} // namespace

TDContextMenu::Edges TDContextMenu::nearEdge() const
{
    Edges edges;
    edges.top = centerY < 120.0f;
    edges.bottom = centerY > 648.0f;
    edges.left = centerX < 70.0f;
    edges.right = centerX > 954.0f;
    return edges;
}

void TDContextMenu::placeOnArc(const Edges& edges, const std::vector<Box>& extents)
{
    float start = startAngle;
    float end = endAngle;
    const bool edge = edges.any();
    // Near the edge the items run the other way round, unless the menu sits in the
    // top-left corner; computed from the centre, so every layout agrees.
    const bool reversed = edge && centerY > 150.0f && centerX > 150.0f;
    if (edge) {
        if (edges.top) {
            start = 270.0f;
            end = 450.0f;
        }
        if (edges.bottom) {
            start = 90.0f;
            end = 270.0f;
        }
        if (edges.left) {
            start = 0.0f;
            end = 180.0f;
        }
        if (edges.right) {
            start = 180.0f;
            end = 360.0f;
        }
        // In a corner the items open away from both sides, a quarter of the ring.
        if ((edges.top || edges.bottom) && (edges.left || edges.right)) {
            start = edges.top ? (edges.left ? 0.0f : 270.0f) : (edges.left ? 90.0f : 180.0f);
            end = start + 90.0f;
        }
    }
    ringRadius = radius;
    if (type == SpotMenu) {
        for (TDContextMenuItem* item : items)
            item->angle = 90.0f;
        return;
    }
    const size_t count = items.size();
    const size_t divisor = edge ? (count > 0 ? count - 1 : 0) : count;
    const float step = divisor ? (end - start) / static_cast<float>(divisor) : 0.0f;
    for (size_t i = 0; i < count; ++i) {
        TDContextMenuItem* item = items[reversed ? count - 1 - i : i];
        item->angle = start + static_cast<float>(i) * step;
        // The first tiers keep their places in the build menu only: a tower's own menu
        // shows its record on the step item, which would land on the sell item.
        if (!edge && type == BuildMenu && item->prototype) {
            const float fixed = FixedAngle(item->prototype->id);
            if (fixed >= 0.0f)
                item->angle = fixed;
        }
    }
    // The ring widens until no option lies over another (a short arc crowds them).
    const auto crowded = [&] {
        for (size_t i = 0; i < count && i < extents.size(); ++i)
            for (size_t j = i + 1; j < count && j < extents.size(); ++j)
                if (Overlap(onRing(i, extents[i]), onRing(j, extents[j])))
                    return true;
        return false;
    };
    while (ringRadius < radius * kMostWidening && crowded())
        ringRadius += 4.0f;
}

void TDContextMenu::safeArea(Box* picture, std::vector<Box>* hud) const
{
    // The part of the design screen the player sees, in the level's space.
    Box screen{0.0f, 0.0f, 1024.0f, 768.0f};
    if (const framework::GameApplication* application = framework::GetGameApplication();
        application && application->visibleRect.width > 0.0f && application->visibleRect.height > 0.0f) {
        const framework::FloatRect& v = application->visibleRect;
        screen = Box{v.x, v.y, v.x + v.width, v.y + v.height};
    }
    const float scale = map->viewScale() > 0.0f ? map->viewScale() : 1.0f;
    const float* offset = map->viewOffset();
    const auto toLevel = [&](float x0, float y0, float x1, float y1) {
        return Box{(x0 - offset[0]) / scale, (y0 - offset[1]) / scale, (x1 - offset[0]) / scale,
                   (y1 - offset[1]) / scale};
    };
    *picture = toLevel(screen.x0, screen.y0, screen.x1, screen.y1);
    hud->clear();
    const auto add = [&](const TDFrameEntry* e) {
        if (e && e->mVisible && e->mWidth > 0.0f && e->mHeight > 0.0f)
            hud->push_back(toLevel(e->mX, e->mY, e->mX + e->mWidth, e->mY + e->mHeight));
    };
    if (const HUD* overlay = map->hud()) {
        // Its bar, its buttons and the places of its spells: drawn over the ring.
        for (const TDFrameEntry* image : overlay->images)
            add(image);
        for (const TDButtonFrame* button : overlay->buttons)
            add(button);
        for (const TDFrameEntry* slot : overlay->spellSlots)
            add(slot);
    }
    // The wave hint and its countdown standing on it, at their longest.
    if (const WaveHint* hint = map->waveHint(); hint && hint->image) {
        const float w = hint->image->mWidth, h = hint->image->mHeight;
        const float top = WaveHint::kY - h * 0.5f;
        hud->push_back(toLevel(WaveHint::kX - w * 0.5f, top, WaveHint::kX + w * 0.5f, top + h));
        FontHandle font = GameFont(L"td/data/fonts/main_42_3");
        const TextBlock line =
            LayOutText(font.Get(), LocalStrings::Instance()->get(L"game_nextwave") + L" 99", 0.0f);
        if (line.width > 0.0f)
            hud->push_back(toLevel(WaveHint::kX - line.width * 0.5f, top - line.height,
                                   WaveHint::kX + line.width * 0.5f, top));
    }
}

TDContextMenu::Box TDContextMenu::onRing(size_t index, const Box& extent) const
{
    const float a = items[index]->angle * kDegrees;
    return Moved(extent, centerX + std::sin(a) * ringRadius, centerY + std::cos(a) * ringRadius);
}

TDContextMenu::Edges TDContextMenu::crossed(const std::vector<Box>& extents, const Box& picture,
                                            const std::vector<Box>& hud) const
{
    Edges edges;
    const float middle = (picture.y0 + picture.y1) * 0.5f;
    for (size_t i = 0; i < items.size() && i < extents.size(); ++i) {
        const Box b = onRing(i, extents[i]);
        edges.left = edges.left || b.x0 < picture.x0;
        edges.right = edges.right || b.x1 > picture.x1;
        edges.top = edges.top || b.y0 < picture.y0;
        edges.bottom = edges.bottom || b.y1 > picture.y1;
        for (const Box& place : hud)
            if (Overlap(b, place)) {
                if ((place.y0 + place.y1) * 0.5f < middle)
                    edges.top = true;
                else
                    edges.bottom = true;
            }
    }
    return edges;
}

void TDContextMenu::fit(const std::vector<Box>& extents, const Box& picture, const std::vector<Box>& hud)
{
    std::vector<Box> boxes;
    for (size_t i = 0; i < items.size() && i < extents.size(); ++i)
        boxes.push_back(onRing(i, extents[i]));
    if (boxes.empty())
        return;
    const float middle = (picture.y0 + picture.y1) * 0.5f;
    float dx = 0.0f, dy = 0.0f;
    // Off the HUD's places up or down, then into the picture; twice, as a move sideways
    // may bring an item over another place.
    for (int pass = 0; pass < 2; ++pass) {
        float down = 0.0f, up = 0.0f;
        for (const Box& place : hud)
            for (const Box& box : boxes) {
                const Box b = Moved(box, dx, dy);
                if (!Overlap(Box{b.x0, b.y0 - kClearance, b.x1, b.y1 + kClearance}, place))
                    continue;
                if ((place.y0 + place.y1) * 0.5f < middle)
                    down = std::max(down, place.y1 + kClearance - b.y0);
                else
                    up = std::min(up, place.y0 - kClearance - b.y1);
            }
        // A place above wins over one below: the top bar hides what lies under it.
        dy += down > 0.0f ? down : up;
        Box all = Moved(boxes.front(), dx, dy);
        for (const Box& box : boxes) {
            const Box b = Moved(box, dx, dy);
            all = Box{std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1),
                      std::max(all.y1, b.y1)};
        }
        if (all.x0 < picture.x0)
            dx += picture.x0 - all.x0;
        else if (all.x1 > picture.x1)
            dx -= all.x1 - picture.x1;
        if (all.y0 < picture.y0)
            dy += picture.y0 - all.y0;
        else if (all.y1 > picture.y1)
            dy -= all.y1 - picture.y1;
    }
    shiftX = dx;
    shiftY = dy;
}

TDContextMenu::Box TDContextMenu::itemExtent(TDContextMenuItem& item)
{
    const InterfaceAtlas* ui = map->interfaceAtlas();
    Box box{0.0f, 0.0f, 0.0f, 0.0f};
    const auto cover = [&box](float x0, float y0, float x1, float y1) {
        box = Box{std::min(box.x0, x0), std::min(box.y0, y0), std::max(box.x1, x1), std::max(box.y1, y1)};
    };
    const auto centred = [&cover](const TDFrameEntry* frame, float x, float y) {
        if (frame)
            cover(x - frame->mWidth * 0.5f, y - frame->mHeight * 0.5f, x + frame->mWidth * 0.5f,
                  y + frame->mHeight * 0.5f);
    };
    if (ui) {
        centred(itemIcon(*ui, item), 0.0f, 0.0f);
        if (item.prototype)
            ForEachBadge(*ui, *item.prototype, centred);
    }
    float r = 1.0f, g = 1.0f, b = 1.0f;
    const std::wstring shown = priceText(item, &r, &g, &b);
    if (!shown.empty() && item.label) {
        SetLabel(*item.label, shown);
        // The line is centred on its place, as tall as its font or its tallest image.
        float height = item.label->font.Get() ? item.label->font->GetSize() : 0.0f;
        for (const auto& [character, image] : item.label->images)
            if (image && shown.find(character) != std::wstring::npos)
                height = std::max(height, static_cast<float>(image->GetHeight()));
        const float half = item.label->totalWidth() * 0.5f;
        cover(-half, -40.0f - height * 0.5f, half, -40.0f + height * 0.5f);
    }
    return box;
}

void TDContextMenu::layOut()
{
    Box picture{};
    std::vector<Box> hud;
    safeArea(&picture, &hud);
    std::vector<Box> extents;
    for (TDContextMenuItem* item : items)
        extents.push_back(itemExtent(*item));
    shiftX = shiftY = 0.0f;
    // The edge arcs where the centre is near the picture's edge, and where the items
    // would leave the picture or pass under the HUD.
    Edges edges = nearEdge();
    placeOnArc(edges, extents);
    for (int pass = 0; pass < 2 && type != SpotMenu; ++pass) {
        const Edges more = crossed(extents, picture, hud);
        const Edges both{edges.top || more.top, edges.bottom || more.bottom, edges.left || more.left,
                         edges.right || more.right};
        if (both.top == edges.top && both.bottom == edges.bottom && both.left == edges.left &&
            both.right == edges.right)
            break;
        edges = both;
        placeOnArc(edges, extents);
    }
    fit(extents, picture, hud);
}

void TDContextMenu::setCenter(float x, float y)
{
    centerX = x;
    centerY = y;
    layOut();
}

float TDContextMenu::progress() const
{
    if (state == Opening)
        return elapsed / kFadeTime;
    if (state == Closing)
        return 1.0f - elapsed / kFadeTime;
    return 1.0f;
}

void TDContextMenu::itemCenter(const TDContextMenuItem& item, float p, float* x, float* y) const
{
    // The items move out of the centre as the ring opens, and off it where it must.
    const float a = item.angle * kDegrees;
    *x = centerX + (shiftX + std::sin(a) * ringRadius) * p;
    *y = centerY + (shiftY + std::cos(a) * ringRadius) * p;
}

int TDContextMenu::hitTest(int x, int y)
{
    if (state != Open || alive == 0 || items.empty())
        return -1;
    // Items answer where they are drawn: on the ring of the open menu.
    layOut();
    for (TDContextMenuItem* item : items) {
        float ix = 0.0f, iy = 0.0f;
        itemCenter(*item, 1.0f, &ix, &iy);
        const float dx = ix - static_cast<float>(x);
        const float dy = iy - static_cast<float>(y);
        if (std::sqrt(dx * dx + dy * dy) < kHitDistance) {
            hovered = item;
            return item->command;
        }
    }
    hovered = nullptr;
    return -1;
}

void TDContextMenu::update(float dt)
{
    elapsed += dt;
    if (state == Opening && elapsed > kFadeTime) {
        state = Open;
        elapsed = 0.0f;
    } else if (state == Closing && elapsed > kFadeTime) {
        alive = 0;
        state = Open;
    }
}

void TDContextMenu::close()
{
    if (state == Closing)
        return;
    k2::SoundTags::Instance()->play(L"context_out");
    state = Closing;
    elapsed = 0.0f;
}

float TDContextMenu::shownPrice(const TDContextMenuItem& item) const
{
    if (isTierStep(item) && item.prototype)
        return item.prototype->tierCost;
    return item.price;
}

bool TDContextMenu::isTierStep(const TDContextMenuItem& item) const
{
    return type == TowerUpgradeMenu && item.kind == 1;
}

void TDContextMenu::drawRangePreview(render::Graphics* g)
{
    if (state == Closing || !map->interfaceAtlas())
        return;
    const TDFrameEntry* disc = map->interfaceAtlas()->radius;
    if (type == BuildMenu) {
        if (hoverCommand <= 0 || !map->prototypes())
            return;
        std::unique_ptr<UnitPrototype> previewed(
            MakeUpgradedPrototype(*map->prototypes(), map->upgrades(), hoverCommand));
        if (!previewed)
            return;
        const float m = RadiusFactor(spot);
        float cx = 0.0f, cy = 0.0f;
        SpotCentre(spot, &cx, &cy);
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        DrawCentred(g, disc, cx, cy, previewed->r * m / kRadiusImageSize);
        const float ring = previewed->r * 0.5f * m;
        g->SetColor(0.71f, 0.63f, 0.31f, 1.0f);
        map->drawCircle(g, cx, cy, ring);
        const float f = elapsed - std::floor(elapsed);
        g->SetColor(0.0f, 0.36f, 0.125f, 1.0f - f);
        map->drawCircle(g, cx, cy, ring * 1.125f * f);
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        return;
    }
    if (type != TowerMenu || !tower)
        return;
    const UnitPrototype* current = CurrentTier(tower);
    std::unique_ptr<UnitPrototype> upgraded;
    const UnitPrototype* previewed = hovered ? hovered->prototype : nullptr;
    if (!previewed && current && map->prototypes()) {
        upgraded.reset(MakeUpgradedPrototype(*map->prototypes(), map->upgrades(), current->id));
        previewed = upgraded.get();
    }
    if (!previewed)
        return;
    const TDFrameEntry* entry = SpotEntry(tower);
    const float m = RadiusFactor(entry ? entry->mSpot : nullptr);
    float cx = tower->x(), cy = tower->y();
    if (entry) {
        cx = entry->centerX();
        cy = entry->centerY();
    }
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    DrawCentred(g, disc, cx, cy, previewed->r * m / kRadiusImageSize);
    const float ring = previewed->r * m * 0.5f;
    g->SetColor(0.71f, 0.63f, 0.31f, 1.0f);
    map->drawCircle(g, cx, cy, ring);
    // The pulse grows from the tower's reach toward the previewed one.
    const float f = elapsed - std::floor(elapsed);
    const float pulse = ((current ? current->r : previewed->r) + previewed->r) * 0.5f * m;
    g->SetColor(0.0f, 0.36f, 0.125f, 1.0f - f);
    map->drawCircle(g, cx, cy, pulse * 1.125f * f);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

const TDFrameEntry* TDContextMenu::itemIcon(const InterfaceAtlas& ui, const TDContextMenuItem& item) const
{
    // The upgrade icons stand for the tier step of a tower; towers offered to be built
    // or switched to show themselves.
    const UnitPrototype* offered = item.prototype;
    const bool step = type == TowerUpgradeMenu && item.kind == 1;
    if (step && offered && offered->level == 1)
        return ui.lvl2;
    if (step && offered && offered->level == 2)
        return ui.lvl3;
    if (offered)
        return ui.towerIcon(offered->id);
    return type == SpotMenu ? ui.buy : ui.sell;
}

std::wstring TDContextMenu::priceText(const TDContextMenuItem& item, float* r, float* g, float* b) const
{
    *r = *g = *b = 1.0f;
    const int money = map->stats() ? map->stats()->money() : 0;
    const int gems = map->stats() ? map->stats()->gems() : 0;
    const auto shortOf = [&](float red, float green, float blue) {
        *r = red;
        *g = green;
        *b = blue;
    };
    if (item.prototype && isTierStep(item)) {
        // A tier step costs the player neither gold nor gems: no coin on its label, which
        // says whether the level's budget still pays for one.
        const bool paid = static_cast<float>(map->budget()) >= shownPrice(item);
        if (!paid)
            shortOf(0.94f, 0.44f, 0.44f);
        return LocalStrings::Instance()->get(paid ? L"tierStepFree" : L"tierBudgetSpent");
    }
    if (item.prototype) {
        const float price = shownPrice(item);
        if (static_cast<float>(money) < price)
            shortOf(0.94f, 0.44f, 0.44f);
        return L"$" + std::to_wstring(static_cast<int>(price));
    }
    if (!item.text.empty()) {
        if (spot && (spot->mCostGold > money || spot->mCostReal > gems))
            shortOf(1.0f, 0.0f, 0.0f);
        return ConvertToWide(item.text);
    }
    return std::wstring();
}

void TDContextMenu::drawItem(render::Graphics* g, TDContextMenuItem& item, float p)
{
    const InterfaceAtlas* ui = map->interfaceAtlas();
    float x = 0.0f, y = 0.0f;
    itemCenter(item, p, &x, &y);
    const UnitPrototype* offered = item.prototype;
    const TDFrameEntry* icon = ui ? itemIcon(*ui, item) : nullptr;
    g->SetColor(1.0f, 1.0f, 1.0f, p);
    DrawCentred(g, icon, x, y);

    if (offered && ui)
        ForEachBadge(*ui, *offered, [&](const TDFrameEntry* badge, float bx, float by) {
            DrawCentred(g, badge, x + bx, y + by);
        });

    float red = 1.0f, green = 1.0f, blue = 1.0f;
    const std::wstring shown = priceText(item, &red, &green, &blue);
    g->SetColor(red, green, blue, p);
    if (!shown.empty() && item.label) {
        SetLabel(*item.label, shown);
        math::Transform2D t;
        t.Translate(x, y - 40.0f);
        item.label->draw(*g, t);
    }
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void TDContextMenu::draw(render::Graphics* g)
{
    if (alive == 0 || !g)
        return;
    drawRangePreview(g);
    const float p = progress();
    if (items.empty()) {
        alive = 0;
        return;
    }
    FontHandle font = GameFont(L"td/data/fonts/main_32_2");
    if (font.Get())
        (void)g->SetFont(font); // the handle holds a font: it cannot fail
    layOut();
    edgeAdjusted = edgeAdjusted || nearEdge().any();
    for (TDContextMenuItem* item : items)
        drawItem(g, *item, p);
}
