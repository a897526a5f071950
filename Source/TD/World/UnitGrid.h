#pragma once
// The level's units filed by position into square cells, so that a tower looks only
// at the units of the cells its reach covers instead of at every unit. It holds the
// positions and visibility of the moment it was built and answers with them, but for
// a hidden unit, which may be shown since: built for the towers' pass of a tick, in
// which no unit moves, hides, starts to die or fade out (stillHolds tells).
#include "Core/Base/Types.h"

#include <cmath>
#include <cstddef>
#include <vector>

class TDMob;

class UnitGrid {
public:
    // The side of a cell in map units, when the units' spread allows it: past
    // kMaxCells cells the side grows.
    static constexpr float kCellSide = 64.0f;
    static constexpr size_t kMaxCells = 64 * 1024;

    // Files every unit of `units` (null ones and those at no finite position, which no
    // tower can reach, left out) under the cell of its position.
    void build(const std::vector<TDMob*>& units, float cellSide = kCellSide);
    void clear();
    // True while built and `units` still holds as many units as it was built from.
    bool builtFrom(const std::vector<TDMob*>& units) const;
    // True when built from `units` and every unit still stands where it was filed, and
    // every one shown then still is: the answers are still those of the plain scan.
    bool stillHolds(const std::vector<TDMob*>& units) const;

    // Appends to `out` the units a tower at (x, y) may aim at within `reach` (see
    // Aimable), in the order of `units`, the list the grid was built from (scanned
    // whole when the grid is not built from it).
    void collect(const std::vector<TDMob*>& units, float x, float y, float reach, std::vector<TDMob*>& out);
    // Whether collect(units, x, y, reach, out) would put `unit` in `out`: its answer for
    // one unit, without the others (a tower asking after its target).
    bool picks(const std::vector<TDMob*>& units, const TDMob* unit, float x, float y, float reach) const;
    // Whether collect's answer holds a unit for which keep(unit) is true; it stops at
    // the first (a tower that only needs to know whether anything is in reach).
    template <class Keep>
    bool any(const std::vector<TDMob*>& units, float x, float y, float reach, Keep&& keep) const;
    // Calls visit(index) for every unit that a test of distance within `reach` of
    // (x, y) may pass, whatever it reads of the unit: those filed in the cells the reach
    // covers (others besides) and those at no finite place, in no set order. False, with
    // no call, when the grid cannot tell (not built from `units`, no positive reach,
    // (x, y) at no finite place): every unit is a candidate then.
    template <class Visit>
    bool eachCandidate(const std::vector<TDMob*>& units, float x, float y, float reach, Visit&& visit) const;
    // The same by looking at every unit: the answer the grid must give.
    static void Scan(const std::vector<TDMob*>& units, float x, float y, float reach,
                     std::vector<TDMob*>& out);
    // Shown, neither dying nor fading out, and closer than `reach` to (x, y).
    static bool Aimable(const TDMob* unit, float x, float y, float reach, float box);
    static bool Shown(const TDMob& unit);
    // (ux, uy) closer than `reach` to (x, y). `box` (reach x 1.001) rejects a far
    // point before its square root is taken.
    static bool Within(float ux, float uy, float x, float y, float reach, float box)
    {
        if (!(std::fabs(ux - x) < box && std::fabs(uy - y) < box))
            return false;
        const float dx = x - ux;
        const float dy = y - uy;
        return std::sqrt(dx * dx + dy * dy) < reach;
    }

    size_t columns() const { return mColumns; }
    size_t rows() const { return mRows; }
    float cellSide() const { return static_cast<float>(mSide); }

private:
    bool mBuilt = false;
    size_t mUnitCount = 0; // the size of the list it was built from
    double mLeft = 0.0;    // the corner of cell (0, 0)
    double mTop = 0.0;
    double mSide = kCellSide;
    size_t mColumns = 0;
    size_t mRows = 0;
    // A unit's position as filed, beside its index in the list: a query reads the
    // positions of the cells it covers in a row instead of every unit's record.
    struct Slot {
        float x;
        float y;
        u32 index;
    };
    // One bit per unit: shown when filed (a unit can only be shown during the pass,
    // so these need no second look).
    std::vector<u64> mShown;
    // The units cell by cell (row-major), each cell's in ascending order of index;
    // cell c holds mSlots[mCellStart[c], mCellStart[c + 1]).
    std::vector<u32> mCellStart;
    std::vector<Slot> mSlots;
    // Kept between builds and queries: no allocation once the level has grown.
    std::vector<u32> mCellOf; // per unit, its cell, or kNoCell
    // One bit per unit, set for the units of the cells a query covers and read in
    // order: the answer comes out in the units' order without a sort.
    std::vector<u64> mPicked;

    std::vector<u32> mSlotOf;   // per unit, its place in mSlots (when filed)
    std::vector<u32> mUnplaced; // the units at no finite place, by index

    static constexpr u32 kNoCell = ~u32(0);
    // The cells a query covers, and its box (see Within).
    struct Cover {
        float box = 0.0f;
        size_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    };
    // False when the query can pick no unit: no box, a tower at no finite place, or
    // no cell within the box.
    bool cover(float x, float y, float reach, Cover& cells) const;
    // A cell whose farthest corner is well inside the reach holds only units that pass
    // the float test: the margin is far above its rounding, even at coordinates much
    // larger than the reach.
    bool whole(size_t row, size_t column, float x, float y, float reach) const;
    // Calls visit(index) for each filed unit of the covered cells within the reach, in
    // the cells' order, until a call returns true; true when one did.
    template <class Visit>
    bool eachInReach(float x, float y, float reach, const Cover& cells, Visit&& visit) const;
    bool shownWhenFiled(size_t index) const { return ((mShown[index / 64] >> (index % 64)) & 1) != 0; }
    // The cells a coordinate range covers along one axis, clamped to the grid.
    static bool Span(double from, double to, double origin, double side, size_t count, size_t& first,
                     size_t& last);
};

template <class Keep>
bool UnitGrid::any(const std::vector<TDMob*>& units, float x, float y, float reach, Keep&& keep) const
{
    if (!builtFrom(units)) {
        const float box = reach * 1.001f;
        for (TDMob* unit : units)
            if (Aimable(unit, x, y, reach, box) && keep(static_cast<const TDMob*>(unit)))
                return true;
        return false;
    }
    Cover cells;
    if (!cover(x, y, reach, cells))
        return false;
    return eachInReach(x, y, reach, cells, [&](u32 i) {
        const TDMob* unit = units[i];
        return (shownWhenFiled(i) || Shown(*unit)) && keep(unit);
    });
}

template <class Visit>
bool UnitGrid::eachCandidate(const std::vector<TDMob*>& units, float x, float y, float reach,
                             Visit&& visit) const
{
    if (!builtFrom(units) || !(reach > 0.0f) || !std::isfinite(x) || !std::isfinite(y))
        return false;
    for (const u32 i : mUnplaced)
        visit(i);
    Cover cells;
    if (!cover(x, y, reach, cells))
        return true;
    for (size_t row = cells.r0; row <= cells.r1; ++row) {
        const size_t first = row * mColumns + cells.c0;
        for (size_t k = mCellStart[first]; k < mCellStart[first + cells.c1 - cells.c0 + 1]; ++k)
            visit(mSlots[k].index);
    }
    return true;
}

template <class Visit>
bool UnitGrid::eachInReach(float x, float y, float reach, const Cover& cells, Visit&& visit) const
{
    for (size_t row = cells.r0; row <= cells.r1; ++row)
        for (size_t column = cells.c0; column <= cells.c1; ++column) {
            const size_t cell = row * mColumns + column;
            const size_t begin = mCellStart[cell];
            const size_t end = mCellStart[cell + 1];
            if (begin == end)
                continue;
            const bool all = whole(row, column, x, y, reach);
            for (size_t k = begin; k < end; ++k) {
                const Slot& slot = mSlots[k];
                if ((all || Within(slot.x, slot.y, x, y, reach, cells.box)) && visit(slot.index))
                    return true;
            }
        }
    return false;
}
