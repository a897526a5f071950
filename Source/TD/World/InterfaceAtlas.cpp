/*
 * Resolves the level's interface images from the "td/ui" description through TDResources. Each
 * named frame is stored as a pointer, along with maps of tower icons keyed by prototype id and of
 * ability icons keyed by name. The maps are cleared before they are filled, so calling load again
 * replaces them. Lookups use find, so an unknown key gives null and adds nothing.
 */
#include "Source/TD/World/InterfaceAtlas.h"

#include "Source/TD/World/TDResources.h"
#include "Source/TD/World/TowerFamily.h"

namespace {

const std::pair<const char*, const wchar_t*> kAbilityIcons[] = {
    {"dot", L"ui/acid_01"},
    {"aimed", L"ui/beam_01"},
    {"splash", L"ui/aoe_01"},
    {"firesplash", L"ui/burn_01"},
    {"stun", L"ui/dazed_01"},
    {"towerBoost", L"ui/hammer_01"},
    {"showInvisible", L"ui/showInvisible_01"},
    {"goldIncome", L"ui/money_01"},
    {"teleportEnemy", L"ui/portal_01"},
    {"air", L"ui/wing_01"},
    {"stars1", L"ui/might_01"},
    {"stars2", L"ui/might_02"},
};

} // namespace

void InterfaceAtlas::load()
{
    TDResources* resources = TDResources::Instance();
    resources->findOrLoad(kDescription);
    auto frame = [resources](const wchar_t* name) { return resources->getFrame(kDescription, "", name); };
    brush = frame(L"ui/brush");
    powerBuff = frame(L"ui/power_buff");
    lvl2 = frame(L"ui/lvl2");
    lvl3 = frame(L"ui/lvl3");
    sell = frame(L"ui/sell");
    buy = frame(L"ui/buy");
    contextGem = frame(L"ui/context_gem");
    priceTag = frame(L"ui/price_tag");
    bar = frame(L"ui/bar");
    radius = frame(L"ui/radius");
    levelMarks[1] = frame(L"ui/l1");
    levelMarks[2] = frame(L"ui/l2");
    levelMarks[3] = frame(L"ui/l3");
    towerIcons.clear();
    // Each family's first tier and its upgrade chain share one icon; the two
    // alternatives have their own.
    for (const TowerFamily& family : kTowerFamilies) {
        // For a family whose id is 10, ids 10, 11 and 12 share the chain icon, and ids 110 and 210
        // get icon100 and icon200.
        for (int id : {family.id, family.id + 1, family.id + 2})
            towerIcons[id] = frame(family.chainIcon);
        towerIcons[family.id + 100] = frame(family.icon100);
        towerIcons[family.id + 200] = frame(family.icon200);
    }
    abilityIcons.clear();
    // One entry per row of the table above; a name missing from the description stores null.
    for (const auto& [key, name] : kAbilityIcons)
        abilityIcons[key] = frame(name);
}

const TDFrameEntry* InterfaceAtlas::towerIcon(int prototypeId) const
{
    // find rather than operator[], so asking about an unknown id leaves the map unchanged.
    auto found = towerIcons.find(prototypeId);
    return found == towerIcons.end() ? nullptr : found->second;
}

const TDFrameEntry* InterfaceAtlas::abilityIcon(const std::string& key) const
{
    auto found = abilityIcons.find(key);
    return found == abilityIcons.end() ? nullptr : found->second;
}
