#include "Source/TD/World/UnitGrid.h"

#include "Source/TD/Units/TDMob.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// A query's square grows by this share before it picks cells: a unit that the float
// test finds inside must never lie in a cell the double arithmetic of the grid leaves
// out. The units of the extra cells are tested like any other.
constexpr double kSlack = 1e-5;

} // namespace

bool UnitGrid::Shown(const TDMob& unit)
{
    return unit.mHideTimer <= 0.0f && unit.mState != TDMob::Dying && unit.mState != TDMob::FadingOut;
}

bool UnitGrid::Aimable(const TDMob* unit, float x, float y, float reach, float box)
{
    return unit && Shown(*unit) && Within(unit->mX, unit->mY, x, y, reach, box);
}

void UnitGrid::Scan(const std::vector<TDMob*>& units, float x, float y, float reach, std::vector<TDMob*>& out)
{
    // The distance is never below either offset (but for rounding, which the margin
    // covers): a unit that far off along one axis is out of reach without its square
    // root.
    const float box = reach * 1.001f;
    for (TDMob* unit : units)
        if (Aimable(unit, x, y, reach, box))
            out.push_back(unit);
}

void UnitGrid::clear()
{
    mBuilt = false;
    mUnitCount = 0;
}

bool UnitGrid::builtFrom(const std::vector<TDMob*>& units) const
{
    return mBuilt && units.size() == mUnitCount;
}

bool UnitGrid::stillHolds(const std::vector<TDMob*>& units) const
{
    if (!builtFrom(units))
        return false;
    for (const Slot& slot : mSlots) {
        const TDMob* unit = units[slot.index];
        if (!unit || unit->mX != slot.x || unit->mY != slot.y)
            return false;
        if (shownWhenFiled(slot.index) && !Shown(*unit))
            return false;
    }
    // A unit left out for its place must still be nowhere a tower reaches.
    for (size_t i = 0; i < units.size(); ++i)
        if (mCellOf[i] == kNoCell && units[i] && std::isfinite(units[i]->mX) && std::isfinite(units[i]->mY))
            return false;
    return true;
}

void UnitGrid::build(const std::vector<TDMob*>& units, float cellSide)
{
    mBuilt = true;
    mUnitCount = units.size();
    mCellOf.assign(units.size(), kNoCell);
    mSlotOf.resize(units.size());
    mPicked.assign((units.size() + 63) / 64, 0);
    mShown.assign(mPicked.size(), 0);
    mUnplaced.clear();

    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    bool any = false;
    for (const TDMob* unit : units) {
        if (!unit || !std::isfinite(unit->mX) || !std::isfinite(unit->mY))
            continue;
        const double ux = unit->mX, uy = unit->mY;
        if (!any) {
            left = right = ux;
            top = bottom = uy;
            any = true;
        }
        left = std::min(left, ux);
        right = std::max(right, ux);
        top = std::min(top, uy);
        bottom = std::max(bottom, uy);
    }
    mLeft = left;
    mTop = top;
    mSide = cellSide > 0.0f && std::isfinite(cellSide) ? cellSide : kCellSide;
    // Units spread wider than kMaxCells cells of that side get larger cells.
    const double spread = std::max(right - left, bottom - top);
    const double fit = spread / std::floor(std::sqrt(static_cast<double>(kMaxCells)) - 1.0);
    mSide = std::max(mSide, fit);
    mColumns = any ? static_cast<size_t>((right - left) / mSide) + 1 : 0;
    mRows = any ? static_cast<size_t>((bottom - top) / mSide) + 1 : 0;

    // Counting sort by cell: walking the units in order keeps each cell's ascending.
    mCellStart.assign(mColumns * mRows + 1, 0);
    for (size_t i = 0; i < units.size(); ++i) {
        const TDMob* unit = units[i];
        if (!unit || !std::isfinite(unit->mX) || !std::isfinite(unit->mY)) {
            if (unit)
                mUnplaced.push_back(static_cast<u32>(i));
            continue;
        }
        const size_t column = std::min(static_cast<size_t>((unit->mX - mLeft) / mSide), mColumns - 1);
        const size_t row = std::min(static_cast<size_t>((unit->mY - mTop) / mSide), mRows - 1);
        const u32 cell = static_cast<u32>(row * mColumns + column);
        mCellOf[i] = cell;
        if (Shown(*unit))
            mShown[i / 64] |= u64(1) << (i % 64);
        ++mCellStart[cell + 1];
    }
    for (size_t c = 1; c < mCellStart.size(); ++c)
        mCellStart[c] += mCellStart[c - 1];
    mSlots.resize(mCellStart.back());
    // Fills each cell from its start; mCellStart[c] ends at the start of c + 1, and a
    // pass shifting it back restores the starts.
    for (size_t i = 0; i < units.size(); ++i)
        if (mCellOf[i] != kNoCell) {
            const u32 k = mCellStart[mCellOf[i]]++;
            mSlots[k] = {units[i]->mX, units[i]->mY, static_cast<u32>(i)};
            mSlotOf[i] = k;
            units[i]->mGridIndex = static_cast<u32>(i);
        }
    for (size_t c = mCellStart.size() - 1; c > 0; --c)
        mCellStart[c] = mCellStart[c - 1];
    mCellStart[0] = 0;
}

bool UnitGrid::Span(double from, double to, double origin, double side, size_t count, size_t& first,
                    size_t& last)
{
    const double lo = (from - origin) / side;
    const double hi = (to - origin) / side;
    if (count == 0 || hi < 0.0 || lo >= static_cast<double>(count))
        return false;
    first = lo <= 0.0 ? 0 : static_cast<size_t>(lo);
    last = hi >= static_cast<double>(count - 1) ? count - 1 : static_cast<size_t>(hi);
    return first <= last;
}

bool UnitGrid::cover(float x, float y, float reach, Cover& cells) const
{
    cells.box = reach * 1.001f;
    // Nothing passes the test of a non-positive or undefined box, or of a tower at no
    // finite place.
    if (!(cells.box > 0.0f) || !std::isfinite(x) || !std::isfinite(y))
        return false;
    const double half = static_cast<double>(cells.box) * (1.0 + kSlack) + kSlack;
    return Span(x - half, x + half, mLeft, mSide, mColumns, cells.c0, cells.c1) &&
           Span(y - half, y + half, mTop, mSide, mRows, cells.r0, cells.r1);
}

bool UnitGrid::whole(size_t row, size_t column, float x, float y, float reach) const
{
    const double px = x, py = y;
    const double top = mTop + static_cast<double>(row) * mSide;
    const double farY = std::max(std::fabs(top - py), std::fabs(top + mSide - py));
    const double magnitudeY = std::max(std::fabs(top), std::fabs(top + mSide));
    const double left = mLeft + static_cast<double>(column) * mSide;
    const double farX = std::max(std::fabs(left - px), std::fabs(left + mSide - px));
    const double magnitude =
        std::max(std::fabs(left), std::fabs(left + mSide)) + magnitudeY + std::fabs(px) + std::fabs(py);
    return std::sqrt(farX * farX + farY * farY) + 1e-5 * (static_cast<double>(reach) + magnitude) <
           static_cast<double>(reach);
}

bool UnitGrid::picks(const std::vector<TDMob*>& units, const TDMob* unit, float x, float y, float reach) const
{
    if (!unit)
        return false;
    if (!builtFrom(units))
        return std::find(units.begin(), units.end(), unit) != units.end() &&
               Aimable(unit, x, y, reach, reach * 1.001f);
    // The index the build wrote on the unit, unless another build has written since.
    size_t i = unit->mGridIndex;
    if (i >= units.size() || units[i] != unit) {
        i = static_cast<size_t>(std::find(units.begin(), units.end(), unit) - units.begin());
        if (i == units.size())
            return false;
    }
    Cover cells;
    if (mCellOf[i] == kNoCell || !cover(x, y, reach, cells))
        return false;
    const size_t row = mCellOf[i] / mColumns;
    const size_t column = mCellOf[i] % mColumns;
    if (row < cells.r0 || row > cells.r1 || column < cells.c0 || column > cells.c1)
        return false;
    const Slot& slot = mSlots[mSlotOf[i]];
    if (!whole(row, column, x, y, reach) && !Within(slot.x, slot.y, x, y, reach, cells.box))
        return false;
    return shownWhenFiled(i) || Shown(*unit);
}

void UnitGrid::collect(const std::vector<TDMob*>& units, float x, float y, float reach,
                       std::vector<TDMob*>& out)
{
    if (!builtFrom(units)) {
        Scan(units, x, y, reach, out);
        return;
    }
    Cover cells;
    if (!cover(x, y, reach, cells))
        return;

    size_t lowWord = mPicked.size(), highWord = 0;
    eachInReach(x, y, reach, cells, [&](u32 i) {
        mPicked[i / 64] |= u64(1) << (i % 64);
        lowWord = std::min<size_t>(lowWord, i / 64);
        highWord = std::max<size_t>(highWord, i / 64);
        return false;
    });
    // The picked units in the list's order; the bits are cleared for the next query.
    for (size_t w = lowWord; w <= highWord && w < mPicked.size(); ++w) {
        u64 bits = mPicked[w];
        const u64 shown = mShown[w];
        mPicked[w] = 0;
        while (bits) {
            const int bit = std::countr_zero(bits);
            const size_t i = w * 64 + static_cast<size_t>(bit);
            bits &= bits - 1;
            if (((shown >> bit) & 1) != 0 || Shown(*units[i]))
                out.push_back(units[i]);
        }
    }
}
