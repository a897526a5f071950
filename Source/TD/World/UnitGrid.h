#pragma once
// The level's units filed by position into square cells, so that a tower looks only
// at the units of the cells its reach covers instead of at every unit. It holds the
// positions and visibility of the moment it was built and answers with them, but for
// a hidden unit, which may be shown since: built for the towers' pass of a tick, in
// which no unit moves, hides, starts to die or fade out (stillHolds tells).
#include "Core/Base/Types.h"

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
    // The same by looking at every unit: the answer the grid must give.
    static void Scan(const std::vector<TDMob*>& units, float x, float y, float reach,
                     std::vector<TDMob*>& out);
    // Shown, neither dying nor fading out, and closer than `reach` to (x, y).
    static bool Aimable(const TDMob* unit, float x, float y, float reach, float box);
    static bool Shown(const TDMob& unit);
    // (ux, uy) closer than `reach` to (x, y). `box` (reach x 1.001) rejects a far
    // point before its square root is taken.
    static bool Within(float ux, float uy, float x, float y, float reach, float box);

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

    static constexpr u32 kNoCell = ~u32(0);
    // The cells a coordinate range covers along one axis, clamped to the grid.
    static bool Span(double from, double to, double origin, double side, size_t count, size_t& first,
                     size_t& last);
};
