// The units' grid must answer every question exactly as the plain scan of every unit
// does: the same units in the same order, since towers break ties by that order.
#include "Source/TD/World/UnitGrid.h"
#include "Source/TD/Units/TDMob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Field {
    std::vector<std::unique_ptr<TDMob>> owned;
    std::vector<TDMob*> units;

    TDMob* add(float x, float y)
    {
        owned.push_back(std::make_unique<TDMob>());
        TDMob* unit = owned.back().get();
        unit->mX = x;
        unit->mY = y;
        units.push_back(unit);
        return unit;
    }
};

struct Query {
    float x, y, reach;
};

// The questions for one unit or for any unit against the scan's list: every unit of
// the field asked after, and any unit, or any on the right of the query.
void ExpectSameAnswersForOne(const UnitGrid& grid, const Field& field, const Query& q,
                             const std::vector<TDMob*>& scanned, const std::string& what)
{
    size_t wrong = 0;
    const TDMob* first = nullptr;
    for (const TDMob* unit : field.units)
        if (grid.picks(field.units, unit, q.x, q.y, q.reach) !=
            (unit && std::find(scanned.begin(), scanned.end(), unit) != scanned.end())) {
            first = first ? first : unit;
            ++wrong;
        }
    EXPECT_EQ(wrong, 0u) << what << ": picks at (" << q.x << ", " << q.y << ") within " << q.reach
                         << ", first at (" << (first ? first->mX : 0.0f) << ", " << (first ? first->mY : 0.0f)
                         << ")";
    EXPECT_EQ(grid.any(field.units, q.x, q.y, q.reach, [](const TDMob*) { return true; }), !scanned.empty())
        << what;
    const auto right = [&q](const TDMob* unit) { return unit->mX > q.x; };
    EXPECT_EQ(grid.any(field.units, q.x, q.y, q.reach, right),
              std::any_of(scanned.begin(), scanned.end(), right))
        << what;
}

// Every query against the scan, on a grid built with the given cell side, and on one
// not built, which must answer as the scan too.
void ExpectSameAsScan(Field& field, const std::vector<Query>& queries, float side, const std::string& what)
{
    UnitGrid grid;
    grid.build(field.units, side);
    ASSERT_TRUE(grid.builtFrom(field.units)) << what;
    const UnitGrid unbuilt;
    std::vector<TDMob*> scanned, gridded;
    for (const Query& q : queries) {
        scanned.clear();
        gridded.clear();
        UnitGrid::Scan(field.units, q.x, q.y, q.reach, scanned);
        grid.collect(field.units, q.x, q.y, q.reach, gridded);
        EXPECT_EQ(gridded, scanned) << what << ": at (" << q.x << ", " << q.y << ") within " << q.reach;
        ExpectSameAnswersForOne(grid, field, q, scanned, what);
        ExpectSameAnswersForOne(unbuilt, field, q, scanned, what + ", unbuilt");
    }
}

TEST(UnitGrid, AnswersAsTheScanOnATableOfCases)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::string what;
        std::vector<std::pair<float, float>> units;
        std::vector<Query> queries;
    };
    const std::vector<Case> cases = {
        {"an empty level", {}, {{0, 0, 100}, {5, 5, 1e30f}}},
        {"units on cell edges and corners",
         {{0, 0}, {64, 0}, {128, 0}, {64, 64}, {63.99999f, 64}, {64, 128}, {128, 128}, {0, 128}},
         {{64, 64, 64},
          {64, 64, 64.0001f},
          {0, 0, 64},
          {128, 128, 90.51f},
          {64, 0, 0.001f},
          {32, 32, 45.255f}}},
        {"reach larger than the grid",
         {{10, 10}, {20, 30}, {-5, 7}},
         {{15, 15, 1e6f}, {1e5f, -1e5f, 1e6f}, {0, 0, kInf}}},
        {"negative coordinates",
         {{-500, -500}, {-436, -500}, {-64, -64}, {-0.0f, 0}, {-1e-7f, -1e-7f}, {300, -700}},
         {{-470, -480, 40}, {-64, -64, 64}, {0, 0, 1e-6f}, {0, 0, 100}, {200, -600, 200}}},
        {"a unit in the far corner of a cell that the reach all but covers",
         {{0, 0}, {2.999999f, 3.999999f}},
         {{0, 0, 4.99996f}, {0, 0, 4.9999995f}, {0, 0, 5.0f}}},
        {"a tower far outside the units", {{0, 0}, {50, 50}}, {{5000, 5000, 100}, {-5000, 25, 5100}}},
        {"units at no finite place",
         {{kNaN, 0}, {kInf, 0}, {0, -kInf}, {10, 10}},
         {{0, 0, 50}, {0, 0, kInf}}},
        {"a reach of nothing, below nothing, or undefined",
         {{0, 0}, {1, 1}},
         {{0, 0, 0}, {0, 0, -5}, {0, 0, kNaN}}},
        {"a tower at no finite place", {{0, 0}}, {{kNaN, 0, 100}, {kInf, 0, kInf}}},
    };
    for (const Case& c : cases) {
        Field field;
        for (const auto& [x, y] : c.units)
            field.add(x, y);
        for (float side : {64.0f, 1.0f, 1000.0f})
            ExpectSameAsScan(field, c.queries, side, c.what + ", cells of " + std::to_string(side));
    }
}

TEST(UnitGrid, KeepsTheListOrderAndFiltersAsTheScan)
{
    // A crowd in a few cells, listed against their cells' order, with hidden, dying,
    // fading and missing units among them.
    Field field;
    for (int i = 0; i < 400; ++i) {
        const float x = static_cast<float>((i * 37) % 300) - 150.0f + static_cast<float>(i % 7) * 0.25f;
        const float y = static_cast<float>((i * 91) % 260) - 40.0f;
        TDMob* unit = field.add(x, y);
        if (i % 11 == 0)
            unit->mHideTimer = 1.0f;
        if (i % 13 == 0)
            unit->mState = TDMob::Dying;
        if (i % 17 == 0)
            unit->mState = TDMob::FadingOut;
        if (i % 19 == 0)
            unit->mState = TDMob::Effect; // caught by a beam: still a target
    }
    field.units.insert(field.units.begin() + 50, nullptr);
    std::vector<Query> queries;
    for (int i = 0; i < 60; ++i)
        queries.push_back({static_cast<float>(i * 13 % 400) - 200.0f,
                           static_cast<float>(i * 29 % 300) - 60.0f, static_cast<float>(10 + i * 7)});
    ExpectSameAsScan(field, queries, 64.0f, "a crowd");

    UnitGrid grid;
    grid.build(field.units);
    std::vector<TDMob*> found;
    grid.collect(field.units, 0, 0, 1e6f, found);
    ASSERT_FALSE(found.empty());
    for (size_t k = 1; k < found.size(); ++k)
        EXPECT_LT(std::find(field.units.begin(), field.units.end(), found[k - 1]),
                  std::find(field.units.begin(), field.units.end(), found[k]));
}

TEST(UnitGrid, ReadsVisibilityWhenAskedAndScansAListItWasNotBuiltFrom)
{
    Field field;
    TDMob* hidden = field.add(10, 0);
    hidden->mHideTimer = 2.0f;
    TDMob* shown = field.add(20, 0);
    UnitGrid grid;
    grid.build(field.units);
    std::vector<TDMob*> found;

    // A hit shows a hidden unit during the towers' pass: the next tower sees it.
    hidden->mHideTimer = 0.0f;
    grid.collect(field.units, 0, 0, 50, found);
    EXPECT_EQ(found, (std::vector<TDMob*>{hidden, shown}));

    // A unit added since the build is not filed: the list is scanned whole instead.
    TDMob* added = field.add(-30, 0);
    EXPECT_FALSE(grid.builtFrom(field.units));
    found.clear();
    grid.collect(field.units, 0, 0, 50, found);
    EXPECT_EQ(found, (std::vector<TDMob*>{hidden, shown, added}));

    grid.clear();
    EXPECT_FALSE(grid.builtFrom(field.units));
}

TEST(UnitGrid, FindsAUnitFiledByAnotherGridSinceOrInNoList)
{
    // The same units filed by two grids from lists in other orders: each unit keeps the
    // place the last build found it at, which the first grid must not trust.
    Field field;
    for (int i = 0; i < 130; ++i)
        field.add(static_cast<float>(i % 13) * 9.0f, static_cast<float>(i / 13) * 11.0f);
    std::vector<TDMob*> reversed(field.units.rbegin(), field.units.rend());
    UnitGrid first, second;
    first.build(field.units);
    second.build(reversed);
    const Query q{50.0f, 40.0f, 33.0f};
    std::vector<TDMob*> scanned;
    UnitGrid::Scan(field.units, q.x, q.y, q.reach, scanned);
    ASSERT_FALSE(scanned.empty());
    ExpectSameAnswersForOne(first, field, q, scanned, "filed since by another grid");

    TDMob stranger;
    stranger.mX = q.x;
    stranger.mY = q.y;
    EXPECT_FALSE(first.picks(field.units, &stranger, q.x, q.y, q.reach)) << "a unit of no list";
    stranger.mGridIndex = 3;
    EXPECT_FALSE(first.picks(field.units, &stranger, q.x, q.y, q.reach)) << "with another unit's place";
    EXPECT_FALSE(first.picks(field.units, nullptr, q.x, q.y, q.reach));
}

TEST(UnitGrid, TellsWhenTheUnitsNoLongerStandAsFiled)
{
    struct Case {
        const char* what;
        void (*change)(TDMob& hidden, TDMob& shown, TDMob& nowhere);
        bool holds;
    };
    const Case cases[] = {
        {"nothing changed", [](TDMob&, TDMob&, TDMob&) {}, true},
        {"a hidden unit shown", [](TDMob& hidden, TDMob&, TDMob&) { hidden.mHideTimer = 0.0f; }, true},
        {"a unit caught by a beam", [](TDMob&, TDMob& shown, TDMob&) { shown.mState = TDMob::Effect; }, true},
        {"a unit moved", [](TDMob&, TDMob& shown, TDMob&) { shown.mX += 0.5f; }, false},
        {"a shown unit hidden", [](TDMob&, TDMob& shown, TDMob&) { shown.mHideTimer = 1.0f; }, false},
        {"a unit dying", [](TDMob&, TDMob& shown, TDMob&) { shown.mState = TDMob::Dying; }, false},
        {"a unit put somewhere", [](TDMob&, TDMob&, TDMob& nowhere) { nowhere.mX = 0.0f; }, false},
    };
    for (const Case& c : cases) {
        Field field;
        TDMob* hidden = field.add(10, 0);
        hidden->mHideTimer = 2.0f;
        TDMob* shown = field.add(20, 0);
        TDMob* nowhere = field.add(std::numeric_limits<float>::quiet_NaN(), 0);
        UnitGrid grid;
        grid.build(field.units);
        c.change(*hidden, *shown, *nowhere);
        EXPECT_EQ(grid.stillHolds(field.units), c.holds) << c.what;
    }
}

TEST(UnitGrid, CountsWholeCellsInsideTheReachAsTheScan)
{
    // A dense crowd, so that most cells a query covers lie wholly inside its reach and
    // many units sit within a rounding of its edge; near the origin and far from it,
    // where a float's step is a sizeable share of the reach.
    for (const float origin : {0.0f, 1.5e5f, -4e6f}) {
        Field field;
        for (int i = 0; i < 60; ++i)
            for (int j = 0; j < 60; ++j)
                field.add(origin + static_cast<float>(i) * 1.7f, origin - static_cast<float>(j) * 1.3f);
        std::vector<Query> queries;
        for (const float reach : {1.0f, 7.3f, 24.0f, 40.0f, 1e3f})
            for (const auto& [dx, dy] :
                 {std::pair{0.0f, 0.0f}, {51.0f, -39.0f}, {17.0f, -20.8f}, {-3.0f, 2.0f}})
                queries.push_back({origin + dx, origin + dy, reach});
        for (const float side : {1.0f, 4.0f, 64.0f})
            ExpectSameAsScan(field, queries, side, "a crowd about " + std::to_string(origin));
    }
}

TEST(UnitGrid, GrowsItsCellsForAWideSpread)
{
    Field field;
    field.add(-3e7f, 0);
    field.add(3e7f, 5e6f);
    field.add(0, 0);
    UnitGrid grid;
    grid.build(field.units);
    EXPECT_LE(grid.columns() * grid.rows(), UnitGrid::kMaxCells);
    EXPECT_GT(grid.cellSide(), UnitGrid::kCellSide);
    ExpectSameAsScan(field, {{0, 0, 1}, {3e7f, 5e6f, 10}, {-3e7f, 0, 6e7f}}, UnitGrid::kCellSide,
                     "a wide spread");
}

} // namespace
