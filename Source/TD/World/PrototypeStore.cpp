/*
 * Loads unit, tower and ammunition prototypes from the sheets' XML and indexes them by id. load
 * appends the top-level records to the owned list. It also stores each id's first record,
 * top-level or nested tier, in a hash map that find answers from.
 */
#include "Source/TD/World/PrototypeStore.h"

#include "Core/Base/Log.h"
#include "Core/Base/StringEncoding.h"

#include "Source/TD/World/UnitPrototype.h"
#include "Source/TD/World/UpgradesTable.h"

#include <tinyxml2.h>

PrototypeStore::PrototypeStore(const tinyxml2::XMLElement* data)
{
    load(data);
}

PrototypeStore::~PrototypeStore()
{
    clear();
}

void PrototypeStore::load(const tinyxml2::XMLElement* data)
{
    if (!data)
        return;
    // The three sheets load in this fixed order, so on a shared id units win over towers and
    // towers over ammo.
    for (const char* kind : {"units", "towers", "ammo"}) {
        const tinyxml2::XMLElement* sheet = data->FirstChildElement(kind);
        if (!sheet)
            continue;
        // One report per sheet, so each sheet logs its own count of clamped values.
        UnitPrototype::RangeReport report;
        for (const tinyxml2::XMLElement* row = sheet->FirstChildElement("unit"); row;
             row = row->NextSiblingElement("unit")) {
            auto* record = new UnitPrototype(row, true, &report);
            mPrototypes.push_back(record);
            // Appended after every record before it: an id already known keeps its record.
            mById.try_emplace(record->id, record);
            // A record's tiers are indexed right after it, before any later top-level record.
            for (UnitPrototype* child : record->children)
                mById.try_emplace(child->id, child);
        }
        // Logged once per sheet, only when at least one value of that sheet was clamped.
        if (report.clamped)
            GE_LOG(
                L"Sheet 'td/%s_sheet.csv': %d values are beyond what the game can use (%s); they are clamped "
                L"to %d either way, or read 0.\n")
                << ConvertToWide(kind) << report.clamped << ConvertToWide(report.first, StringEncoding::Ansi)
                << static_cast<int>(UnitPrototype::kLargestValue);
    }
}

void PrototypeStore::clear()
{
    mById.clear();
    mPrototypes.clear();
}

UnitPrototype* PrototypeStore::find(int id) const
{
    const auto found = mById.find(id);
    return found == mById.end() ? nullptr : found->second;
}

UnitPrototype* MakeUpgradedPrototype(const PrototypeStore& store, const UpgradesTable* upgrades, int id)
{
    const UnitPrototype* found = store.find(id);
    if (!found)
        return nullptr;
    auto* copy = new UnitPrototype;
    *copy = *found;
    if (upgrades)
        upgrades->applyToPrototype(*copy);
    return copy;
}
