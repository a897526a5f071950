/*
 * Caches path node lists per link and track key, with separate tables for forward and reversed
 * travel. TrackKeyForY turns a y coordinate into the integer key. Entries are found by a linear
 * search on the link pointer and created on the first store. findAlongRoute picks the direction
 * from the end the route enters by, and reverses a forward curve when no reversed one is stored.
 */
#include "Source/TD/World/TDPathSet.h"

#include "Source/TD/World/TDLink.h"

#include <algorithm>
#include <cmath>

int TrackKeyForY(float y)
{
    // y = -130 gives (130 - 65) / 65 * 20 = 20; y = -65 gives 0. The cast truncates toward zero,
    // so 19.7 becomes 19.
    const float key = ((-y - 65.0f) / 65.0f) * 20.0f;
    // A damaged level file can give any y: keep the key where an int can hold it.
    if (std::isnan(key))
        return 0;
    // The clamp comes before the cast because converting a float beyond the int range is
    // undefined.
    return static_cast<int>(std::clamp(key, -1.0e9f, 1.0e9f));
}

TDLinkPaths* TDPathSet::firstEntry(const TDLink* link) const
{
    for (const auto& entry : entries)
        if (entry->link == link)
            return entry.get();
    return nullptr;
}

TDLinkPaths& TDPathSet::entryFor(const TDLink* link)
{
    if (TDLinkPaths* entry = firstEntry(link))
        return *entry;
    // Each entry is its own heap object, so references handed out earlier stay valid as the vector
    // grows.
    entries.push_back(std::make_unique<TDLinkPaths>(link));
    return *entries.back();
}

void TDPathSet::store(const TDLink* link, i32 trackKey, const TDPathNodeList& nodes, bool reversed)
{
    TDLinkPaths& entry = entryFor(link);
    (reversed ? entry.reverseCurves : entry.curves)[trackKey] = nodes;
}

void TDPathSet::find(const TDLink* link, i32 trackKey, TDPathNodeList& out, bool reversed) const
{
    const TDLinkPaths* entry = firstEntry(link);
    // On an unknown link or track key, out is left exactly as the caller passed it.
    if (!entry)
        return;
    const auto& curves = reversed ? entry->reverseCurves : entry->curves;
    const auto found = curves.find(trackKey);
    if (found != curves.end())
        out = found->second;
}

void TDPathSet::findAlongRoute(const TDLink* link, i32 trackKey, int fromId, TDPathNodeList& out) const
{
    // Reversed only when the route arrives at the link's end id. A null link, a link whose start
    // id equals fromId, or a fromId matching neither end reads forward.
    const bool reversed = link && link->sid != fromId && link->eid == fromId;
    if (!reversed) {
        find(link, trackKey, out);
        return;
    }
    TDPathNodeList nodes;
    find(link, trackKey, nodes, true);
    // With no reversed curve stored, the forward one is read and flipped; if both are missing, out
    // is left untouched.
    if (nodes.empty()) {
        find(link, trackKey, nodes);
        std::reverse(nodes.begin(), nodes.end());
    }
    if (!nodes.empty())
        out = nodes;
}
