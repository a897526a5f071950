#pragma once
// The tower families the game offers, from the one table in TowerFamilies.def: what the
// build ring, the interface atlas and the sprite loader need to know of each.
#include <array>
#include <cstddef>

struct TowerFamily {
    int id;                   // the first tier
    float ringAngle;          // its place on the build ring, in degrees
    const wchar_t* folder;    // its sprites' folder under "td/towers/"
    const wchar_t* chainIcon; // the atlas icon of the first tier and its chain
    const wchar_t* icon100;   // of the alternative id + 100
    const wchar_t* icon200;   // of the alternative id + 200
};

#define TOWER_FAMILY(id, angle, folder, chainIcon, icon100, icon200)                                         \
    TowerFamily{id, angle, L##folder, L##chainIcon, L##icon100, L##icon200},
inline constexpr std::array kTowerFamilies = {
#include "Source/TD/World/TowerFamilies.def"
};
#undef TOWER_FAMILY

// The index of the family whose first tier is `id` (the level's build switches go by
// it); -1 for any other id.
constexpr int TowerFamilyIndex(int id)
{
    for (std::size_t i = 0; i < kTowerFamilies.size(); ++i)
        if (kTowerFamilies[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// No two families may share a tier id: the atlas and the ring look tiers up by id.
constexpr bool TowerFamiliesDistinct()
{
    constexpr int kOffsets[] = {0, 1, 2, 100, 200};
    for (std::size_t i = 0; i < kTowerFamilies.size(); ++i)
        for (std::size_t j = i + 1; j < kTowerFamilies.size(); ++j)
            for (int a : kOffsets)
                for (int b : kOffsets)
                    if (kTowerFamilies[i].id + a == kTowerFamilies[j].id + b)
                        return false;
    return true;
}
static_assert(TowerFamiliesDistinct(), "two tower families share a tier id");
