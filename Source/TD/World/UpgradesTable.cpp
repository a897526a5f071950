/*
 * Loads the upgrade shop's definitions from an XML file into a list of upgrades, each with its
 * target ids and an ordered list of priced steps whose attributes hold percentage bonuses. Prices
 * and bonuses outside their ranges are pulled into them and counted in one log line. Two callable
 * members, boughtLevel and unlocked, tell which step of an upgrade was bought and whether a target
 * id is open. stepsFor combines them, and the apply methods turn the chosen steps' percentages
 * into changes of a tower's working stats, a prototype or the player's starting values.
 */
#include "Source/TD/World/UpgradesTable.h"

#include "Core/Base/Log.h"
#include "Core/Base/StringEncoding.h"
#include "Core/File/FileUtils.h"
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/World/UnitPrototype.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tinyxml2.h>

float UpgradeStep::number(const std::string& name) const
{
    // A step without attributes, or without the named one, adds 0 and so changes nothing.
    if (!params)
        return 0.0f;
    const auto found = params->numbers.find(name);
    return found == params->numbers.end() ? 0.0f : found->second;
}

UpgradesTable::UpgradesTable(const std::wstring& path)
{
    (void)load(path); // a missing or damaged file is logged and leaves the table empty
}

bool UpgradesTable::load(const std::wstring& path)
{
    const std::string text = file::ReadTextFile(path);
    // The table is cleared here as parse does, so after a failed load no upgrade from an earlier
    // file remains.
    if (text.empty()) {
        mUpgrades.clear();
        GE_LOG(L"Upgrades file '%s' is missing or empty: no upgrade applies.\n") << path;
        return false;
    }
    return parse(text, path);
}

namespace {

// Prices a shop can show and bonuses (percentages) a tower can take.
constexpr double kMaxCost = 1000000.0;
constexpr float kLeastBonus = -100.0f, kMostBonus = 1000.0f;

// A cost read whatever its notation, inside [0, kMaxCost]; counts what it mends.
int ReadCost(const tinyxml2::XMLElement* e, const char* name, int& mended)
{
    const char* text = e->Attribute(name);
    // A missing cost is free and is not counted as mended.
    if (!text)
        return 0;
    char* end = nullptr;
    // strtod accepts any notation: '1.5e3' costs 1500, and '12.9' is cut to 12.
    const double value = std::strtod(text, &end);
    if (end != text && value >= 0.0 && value <= kMaxCost)
        return static_cast<int>(value);
    // NaN, negatives and unreadable text become 0, and values above the cap become kMaxCost: '-5'
    // and 'abc' give 0, '2e7' gives 1000000, and each adds one to mended.
    ++mended;
    return end != text && value > kMaxCost ? static_cast<int>(kMaxCost) : 0;
}

} // namespace

bool UpgradesTable::parse(const std::string& text, const std::wstring& path)
{
    // Cleared before parsing, so a damaged or rootless document also leaves the table empty.
    mUpgrades.clear();
    int mended = 0;
    tinyxml2::XMLDocument document;
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        GE_LOG(L"Upgrades file '%s' is damaged (%s): no upgrade applies.\n")
            << path << XmlErrorText(document);
        return false;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement("upgrades");
    if (!root) {
        GE_LOG(L"Upgrades file '%s' has no upgrades: no upgrade applies.\n") << path;
        return false;
    }
    // Only elements named upgrade are read; other children of the root are ignored.
    for (const tinyxml2::XMLElement* e = root->FirstChildElement("upgrade"); e;
         e = e->NextSiblingElement("upgrade")) {
        UpgradeDef upgrade;
        upgrade.id = ReadIntAttribute(e, "id");
        upgrade.section = ReadIntAttribute(e, "section");
        // An icon name that is not UTF-8 is logged and left empty: the upgrade still counts.
        if (const char* icon = e->Attribute("icon");
            icon && !TryConvertToWide(icon, upgrade.icon, L"upgrade icon"))
            upgrade.icon.clear();
        // Without an unlock element, the episode and level keep the values UpgradeDef starts them
        // with.
        if (const tinyxml2::XMLElement* unlock = e->FirstChildElement("unlock")) {
            upgrade.unlockEpisode = ReadIntAttribute(unlock, "episode");
            upgrade.unlockLevel = ReadIntAttribute(unlock, "level");
        }
        if (const tinyxml2::XMLElement* targets = e->FirstChildElement("targets"))
            for (const tinyxml2::XMLElement* t = targets->FirstChildElement("target"); t;
                 t = t->NextSiblingElement("target"))
                upgrade.targets.push_back(ReadIntAttribute(t, "id"));
        // Steps keep the file's order, which is the order boughtStep indexes.
        if (const tinyxml2::XMLElement* steps = e->FirstChildElement("steps"))
            for (const tinyxml2::XMLElement* s = steps->FirstChildElement("step"); s;
                 s = s->NextSiblingElement("step")) {
                UpgradeStep step;
                step.costGold = ReadCost(s, "cost_g", mended);
                step.costGems = ReadCost(s, "cost_r", mended);
                if (const tinyxml2::XMLElement* attributes = s->FirstChildElement("attributes")) {
                    step.params = std::make_unique<ParamSet>(attributes);
                    for (auto& [name, value] : step.params->numbers)
                        if (!(value >= kLeastBonus && value <= kMostBonus)) {
                            value = std::isnan(value) ? 0.0f : std::clamp(value, kLeastBonus, kMostBonus);
                            ++mended;
                        }
                }
                upgrade.steps.push_back(std::move(step));
            }
        mUpgrades.push_back(std::move(upgrade));
    }
    // One line covers the whole file, counting prices and bonuses together.
    if (mended)
        GE_LOG(L"Upgrades file '%s': %d prices or bonuses lay outside their ranges (prices 0 to %d, bonuses "
               L"%d to "
               L"%d %%) and were read into them.\n")
            << path << mended << static_cast<int>(kMaxCost) << static_cast<int>(kLeastBonus)
            << static_cast<int>(kMostBonus);
    return true;
}

// The pointers point into mUpgrades and stay valid only until the next load or parse clears it.
void UpgradesTable::collectSection(int section, std::vector<const UpgradeDef*>& out) const
{
    for (const UpgradeDef& upgrade : mUpgrades)
        if (upgrade.section == section)
            out.push_back(&upgrade);
}

std::vector<int> UpgradesTable::ids() const
{
    std::vector<int> result;
    for (const UpgradeDef& upgrade : mUpgrades)
        result.push_back(upgrade.id);
    return result;
}

const UpgradeStep* UpgradesTable::boughtStep(const UpgradeDef& upgrade) const
{
    // Without a boughtLevel callable, or for a negative level, nothing is bought; level 0 is the
    // first step, and a level at or beyond the step count gives no step.
    const int level = boughtLevel ? boughtLevel(upgrade.id) : -1;
    if (level < 0 || static_cast<size_t>(level) >= upgrade.steps.size())
        return nullptr;
    return &upgrade.steps[static_cast<size_t>(level)];
}

std::vector<const UpgradeStep*> UpgradesTable::stepsFor(int id) const
{
    std::vector<const UpgradeStep*> steps;
    for (const UpgradeDef& upgrade : mUpgrades) {
        const std::vector<int>& targets = upgrade.targets;
        if (std::find(targets.begin(), targets.end(), id) == targets.end())
            continue;
        // An upgrade applies to id only when one of its targets is -1 or an open id, and then only
        // through its bought step; steps come out in the file's order of upgrades.
        const bool open = std::any_of(targets.begin(), targets.end(), [this](int target) {
            return target == -1 || (unlocked && unlocked(target));
        });
        if (!open)
            continue;
        if (const UpgradeStep* step = boughtStep(upgrade))
            steps.push_back(step);
    }
    return steps;
}

void UpgradesTable::applyToTower(TDTower* tower) const
{
    if (!tower || !tower->currentPrototype())
        return;
    // Percentages are taken of the current prototype, not of the working stats, so steps add
    // linearly: a base radius of 100 with two 10% steps gains 10 twice, 120 in all.
    const UnitPrototype& base = *tower->currentPrototype();
    UnitPrototype& work = tower->workingStats();
    for (const UpgradeStep* step : stepsFor(base.id)) {
        work.r += step->number("radius") / 100.0f * base.r;
        // Strength rounds each gain up: 10% of 7 is 0.7, which adds 1.
        work.strength += static_cast<float>(
            std::ceil(static_cast<double>(step->number("strength")) / 100.0 * base.strength));
        work.cost += step->number("cost") / 100.0f * base.cost;
        // A positive cooldown percentage shortens the cooldown.
        work.cooldown -= step->number("cooldown") / 100.0f * base.cooldown;
        // The gold gain is truncated toward zero, so 10% of 5 adds nothing.
        work.goldIncome +=
            static_cast<int>(step->number("goldIncome") / 100.0f * static_cast<float>(base.goldIncome));
    }
}

void UpgradesTable::applyToPrototype(UnitPrototype& p) const
{
    // Each step here reads the values already changed, so percentages compound: a radius of 100
    // with two 10% steps gives 110, then 121. Unlike applyToTower, speed changes too, and the cost
    // and speed gains are rounded down.
    for (const UpgradeStep* step : stepsFor(p.id)) {
        p.r += step->number("radius") / 100.0f * p.r;
        p.strength +=
            static_cast<float>(std::ceil(static_cast<double>(step->number("strength")) / 100.0 * p.strength));
        p.cost += std::floor(step->number("cost") / 100.0f * p.cost);
        p.cooldown -= step->number("cooldown") / 100.0f * p.cooldown;
        p.goldIncome +=
            static_cast<int>(step->number("goldIncome") / 100.0f * static_cast<float>(p.goldIncome));
        p.speed += std::floor(step->number("speed") / 100.0f * p.speed);
    }
}

void UpgradesTable::applyToPlayer(float& enemyCostFactor, float& budgetFactor, int& extraHealth) const
{
    for (const UpgradeDef& upgrade : mUpgrades) {
        // Only upgrades whose first target is -1 count for the player.
        if (upgrade.targets.empty() || upgrade.targets.front() != -1)
            continue;
        const UpgradeStep* step = boughtStep(upgrade);
        if (!step)
            continue;
        // Zero or negative values leave the argument as it was; among several bought steps, the
        // last upgrade in the list with a positive value wins, since each assignment overwrites
        // the one before.
        if (const float maxHP = step->number("maxHP"); maxHP > 0.0f)
            extraHealth = static_cast<int>(maxHP);
        // A step with enemyCost 80 sets the factor to 0.8.
        if (const float enemyCost = step->number("enemyCost"); enemyCost > 0.0f)
            enemyCostFactor = enemyCost / 100.0f;
        if (const float startBudget = step->number("startBudget"); startBudget > 0.0f)
            budgetFactor = startBudget / 100.0f;
    }
}
