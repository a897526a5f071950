// The damage between two frames, from their draws alone: which draws differ, where
// they were and are, and when the frame must be drawn whole.
#include "Core/Render/FrameDamage.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <utility>

#include <vector>

namespace {

using render::FrameDamage;

// A group of a draw that samples the target: where it draws, and how the target's texels
// (0 to 1 across) map to its pixels (none: not known).
struct TestRead {
    FrameDamage::Box box;
    std::vector<float> map;
};

// The back buffer is 100 x 100 pixels; surface 1 is a target of 50 x 50.
const int kTargetId = 0;
constexpr int kTargetSize = 50;

struct TestDraw {
    TestDraw(u64 hash, std::vector<FrameDamage::Box> groups, bool clear = false, int surface = 0,
             bool slow = false, std::vector<TestRead> reads = {})
        : hash(hash), groups(std::move(groups)), clear(clear), surface(surface), slow(slow),
          reads(std::move(reads))
    {
    }
    u64 hash;
    std::vector<FrameDamage::Box> groups; // empty: the whole surface
    bool clear;
    int surface; // 0: the back buffer, 1: the target
    bool slow;
    std::vector<TestRead> reads; // of the target
};

void Frame(FrameDamage& damage, const std::vector<TestDraw>& draws, u64 epoch = 1)
{
    damage.BeginFrame(0, epoch, 100, 100);
    for (const TestDraw& d : draws) {
        if (d.groups.empty())
            damage.AddWholeTarget();
        for (const FrameDamage::Box& b : d.groups)
            damage.AddGroup(b.x0, b.y0, b.x1, b.y1);
        for (const TestRead& r : d.reads)
            damage.AddRead(&kTargetId, r.box, r.map.empty() ? nullptr : r.map.data());
        const FrameDamage::Surface into = d.surface
                                              ? FrameDamage::Surface{&kTargetId, kTargetSize, kTargetSize}
                                              : FrameDamage::Surface{nullptr, 100, 100};
        damage.EndDraw(d.hash, into, d.clear, d.slow);
    }
    damage.EndFrame();
}

bool Covers(const std::vector<FrameDamage::Rect>& rects, float x, float y)
{
    for (const FrameDamage::Rect& r : rects)
        if (x >= float(r.x) && x < float(r.x + r.w) && y >= float(r.y) && y < float(r.y + r.h))
            return true;
    return false;
}

const TestDraw kClear{1, {}, true};

TEST(FrameDamage, OnlyDrawsBetweenTheSameStartAndEndAreDamage)
{
    FrameDamage damage;
    const TestDraw a{10, {{10, 10, 20, 20}}}, b{11, {{60, 60, 70, 70}}}, c{12, {{80, 10, 90, 20}}};
    Frame(damage, {kClear, a, b, c});
    damage.FrameReplayed();
    // b moved: its old and its new place, with a margin; not a or c.
    const TestDraw moved{13, {{62, 64, 72, 74}}};
    Frame(damage, {kClear, a, moved, c});
    EXPECT_FALSE(damage.Repeats());
    ASSERT_FALSE(damage.Damage().empty());
    for (const auto& [x, y] : {std::pair{60.0f, 60.0f}, std::pair{71.5f, 73.5f}, std::pair{58.5f, 58.5f}})
        EXPECT_TRUE(Covers(damage.Damage(), x, y)) << x << "," << y;
    for (const auto& [x, y] : {std::pair{15.0f, 15.0f}, std::pair{85.0f, 15.0f}})
        EXPECT_FALSE(Covers(damage.Damage(), x, y)) << x << "," << y;
    EXPECT_FALSE(damage.Touches(1, damage.Damage()[0]));
    EXPECT_TRUE(damage.Touches(2, damage.Damage()[0]));
    damage.FrameReplayed();

    Frame(damage, {kClear, a, moved, c});
    EXPECT_TRUE(damage.Repeats());
}

TEST(FrameDamage, ManyScatteredChangesBecomeAFewRectanglesCoveringThemAll)
{
    FrameDamage damage;
    std::vector<TestDraw> before{kClear}, after{kClear};
    for (int i = 0; i < 9; ++i) {
        const float x = float(i % 3) * 35.0f, y = float(i / 3) * 35.0f;
        before.push_back({u64(100 + i), {{x, y, x + 3, y + 3}}});
        after.push_back({u64(200 + i), {{x + 1, y, x + 4, y + 3}}});
    }
    Frame(damage, before);
    damage.FrameReplayed();
    Frame(damage, after);
    ASSERT_FALSE(damage.Damage().empty());
    EXPECT_LE(damage.Damage().size(), FrameDamage::kMaxRects);
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(Covers(damage.Damage(), float(i % 3) * 35.0f + 2, float(i / 3) * 35.0f + 1)) << i;
}

// The replay draws each draw once in every place it reaches: places that overlapped
// would blend their shared pixels twice.
TEST(FrameDamage, PlacesNeverOverlapAndCoverEveryChange)
{
    const struct {
        const char* what;
        std::vector<FrameDamage::Box> before, after; // one draw each
    } cases[] = {
        {"moved by a pixel", {{20, 20, 23, 23}}, {{21, 21, 24, 24}}},
        {"a chain, each place reaching the next",
         {{10, 10, 14, 14}, {17, 17, 21, 21}, {24, 24, 28, 28}},
         {{11, 10, 15, 14}, {18, 17, 22, 21}, {25, 24, 29, 28}}},
        {"one box inside another's place",
         {{30, 30, 40, 40}, {5, 5, 8, 8}},
         {{32, 32, 34, 34}, {5, 6, 8, 9}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TestDraw> first{kClear}, second{kClear};
        for (size_t i = 0; i < c.before.size(); ++i) {
            first.push_back({u64(100 + i), {c.before[i]}});
            second.push_back({u64(200 + i), {c.after[i]}});
        }
        FrameDamage damage;
        Frame(damage, first);
        damage.FrameReplayed();
        Frame(damage, second);
        const std::vector<FrameDamage::Rect>& places = damage.Damage();
        ASSERT_FALSE(places.empty());
        for (size_t i = 0; i < places.size(); ++i)
            for (size_t j = i + 1; j < places.size(); ++j) {
                const FrameDamage::Rect &a = places[i], &b = places[j];
                EXPECT_FALSE(a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h)
                    << i << "," << j;
            }
        for (const auto* boxes : {&c.before, &c.after})
            for (const FrameDamage::Box& b : *boxes)
                for (const auto& [x, y] : {std::pair{b.x0, b.y0}, std::pair{b.x1 - 0.5f, b.y1 - 0.5f}})
                    EXPECT_TRUE(Covers(places, x, y)) << x << "," << y;
    }
}

TEST(FrameDamage, FramesThatCannotBeDrawnInPlacesAreDrawnWhole)
{
    const TestDraw a{10, {{10, 10, 20, 20}}}, b{11, {{10, 10, 20, 22}}};
    const struct {
        const char* what;
        std::vector<TestDraw> first, second;
        u64 secondEpoch;
        bool repeats;
    } cases[] = {
        {"most of the screen changes", {kClear, a}, {kClear, a, TestDraw{12, {{0, 0, 90, 90}}}}, 1, false},
        {"no clear first: a replay would blend twice", {a}, {b}, 1, false},
        {"no clear first, nothing changed", {a}, {a}, 1, false},
        {"a device object changed between them", {kClear, a}, {kClear, b}, 2, false},
        {"the same draws after a device change", {kClear, a}, {kClear, a}, 2, false},
        {"the clear colour changed", {kClear, a}, {TestDraw{2, {}, true}, a}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrameDamage damage;
        Frame(damage, c.first);
        damage.FrameReplayed();
        Frame(damage, c.second, c.secondEpoch);
        EXPECT_EQ(damage.Repeats(), c.repeats);
        EXPECT_TRUE(damage.Damage().empty());
    }
}

TEST(FrameDamage, AFrameChangedOnlySlowlyWhenEveryDrawThatDiffersIsSlow)
{
    const TestDraw still{10, {{10, 10, 20, 20}}}, moved{11, {{12, 10, 22, 20}}};
    const TestDraw glint{20, {{60, 60, 64, 64}}, false, 0, true},
        glint2{21, {{60, 61, 64, 65}}, false, 0, true};
    const TestDraw glintB{30, {{80, 10, 84, 14}}, false, 0, true},
        glintB2{31, {{80, 11, 84, 15}}, false, 0, true};
    const struct {
        const char* what;
        std::vector<TestDraw> first, second;
        bool onlySlow;
    } cases[] = {
        {"a slow draw changed", {kClear, still, glint}, {kClear, still, glint2}, true},
        {"two slow draws side by side changed",
         {kClear, glint, glintB, still},
         {kClear, glint2, glintB2, still},
         true},
        {"a slow draw appeared", {kClear, still, glint}, {kClear, still, glint, glintB}, true},
        {"a slow draw went", {kClear, still, glint, glintB}, {kClear, still, glintB}, true},
        {"a slow and a plain draw changed", {kClear, still, glint}, {kClear, moved, glint2}, false},
        {"a plain draw between slow ones changed",
         {kClear, glint, still, glintB},
         {kClear, glint2, moved, glintB2},
         false},
        {"only a plain draw changed", {kClear, still, glint}, {kClear, moved, glint}, false},
        {"a slow draw took a plain draw's place", {kClear, still, moved}, {kClear, still, glint}, false},
        {"nothing changed", {kClear, still, glint}, {kClear, still, glint}, false},
        {"a slow draw changed on a frame drawn whole",
         {kClear, still, glint},
         {kClear, still, TestDraw{22, {{0, 0, 90, 90}}, false, 0, true}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrameDamage damage;
        Frame(damage, c.first);
        damage.FrameReplayed();
        Frame(damage, c.second);
        EXPECT_EQ(damage.ChangedOnlySlowly(), c.onlySlow);
        // Once replayed, the next frame is judged afresh.
        damage.FrameReplayed();
        EXPECT_FALSE(damage.ChangedOnlySlowly());
    }
}

// The picture drawn into a target of half the screen's size and drawn on it twice as large
// (as a scaled screen shows the design screen), with a spark moving on it: the target is
// drawn where the spark was and is, and the screen where those texels show.
TEST(FrameDamage, ATargetScaledOntoTheScreenChangesWhereItsTexelsShow)
{
    const TestDraw clearTarget{5, {}, true, 1};
    const auto scene = [&](const TestDraw& spark, std::vector<float> map) {
        return std::vector<TestDraw>{
            kClear, clearTarget, spark,
            TestDraw{50, {{0, 0, 100, 100}}, false, 0, false, {{{0, 0, 100, 100}, map}}},
            TestDraw{60, {{80, 80, 90, 90}}}};
    };
    const std::vector<float> twice{100, 0, 0, 0, 100, 0};
    for (bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "a slow spark" : "a spark");
        const TestDraw spark{40, {{10, 10, 14, 14}}, false, 1, slow},
            moved{41, {{12, 10, 16, 14}}, false, 1, slow};
        FrameDamage damage;
        Frame(damage, scene(spark, twice));
        damage.FrameReplayed();
        Frame(damage, scene(moved, twice));
        EXPECT_FALSE(damage.Repeats());
        ASSERT_FALSE(damage.Damage().empty());
        EXPECT_EQ(damage.ChangedOnlySlowly(), slow);
        const std::vector<FrameDamage::Rect>& inTarget = damage.PlacesOf(2);
        for (const auto& [x, y] : {std::pair{10.0f, 10.0f}, std::pair{15.5f, 13.5f}})
            EXPECT_TRUE(Covers(inTarget, x, y)) << x << "," << y;
        EXPECT_FALSE(Covers(inTarget, 40.0f, 40.0f));
        for (const auto& [x, y] : {std::pair{20.0f, 20.0f}, std::pair{31.5f, 27.5f}})
            EXPECT_TRUE(Covers(damage.Damage(), x, y)) << x << "," << y;
        for (const auto& [x, y] : {std::pair{85.0f, 85.0f}, std::pair{5.0f, 90.0f}, std::pair{60.0f, 20.0f}})
            EXPECT_FALSE(Covers(damage.Damage(), x, y)) << x << "," << y;
        // The screen's draws are replayed in the screen's places.
        const std::vector<FrameDamage::Rect>& onScreen = damage.PlacesOf(3);
        ASSERT_EQ(onScreen.size(), damage.Damage().size());
        for (size_t i = 0; i < onScreen.size(); ++i)
            EXPECT_TRUE(onScreen[i].x == damage.Damage()[i].x && onScreen[i].w == damage.Damage()[i].w &&
                        onScreen[i].y == damage.Damage()[i].y && onScreen[i].h == damage.Damage()[i].h);
        EXPECT_TRUE(damage.Touches(3, damage.Damage()[0]));
        EXPECT_FALSE(damage.Touches(4, damage.Damage()[0]));
    }

    // A draw whose texels cannot be told shows a change of the target all over itself.
    FrameDamage damage;
    const TestDraw spark{40, {{10, 10, 14, 14}}, false, 1}, moved{41, {{12, 10, 16, 14}}, false, 1};
    const auto unmapped = [&](const TestDraw& s) {
        return std::vector<TestDraw>{kClear, clearTarget, s,
                                     TestDraw{50, {{0, 0, 30, 30}}, false, 0, false, {{{0, 0, 30, 30}, {}}}}};
    };
    Frame(damage, unmapped(spark));
    damage.FrameReplayed();
    Frame(damage, unmapped(moved));
    ASSERT_FALSE(damage.Damage().empty());
    for (const auto& [x, y] : {std::pair{1.0f, 1.0f}, std::pair{29.5f, 29.5f}})
        EXPECT_TRUE(Covers(damage.Damage(), x, y)) << x << "," << y;
    EXPECT_FALSE(Covers(damage.Damage(), 50.0f, 50.0f));
}

TEST(FrameDamage, ATargetThatCannotBeDrawnInPlacesShowsEverywhereItIsDrawn)
{
    const TestDraw clearTarget{5, {}, true, 1};
    const TestDraw spark{40, {{10, 10, 14, 14}}, false, 1}, moved{41, {{12, 10, 16, 14}}, false, 1};
    const TestDraw shown{
        50, {{0, 0, 100, 100}}, false, 0, false, {{{0, 0, 100, 100}, {100, 0, 0, 0, 100, 0}}}};
    const struct {
        const char* what;
        std::vector<TestDraw> first, second;
    } cases[] = {
        {"the target is not cleared first", {kClear, spark, shown}, {kClear, moved, shown}},
        {"the target is sampled before it is drawn into",
         {kClear, clearTarget, shown, spark},
         {kClear, clearTarget, shown, moved}},
        {"the target is drawn into for the first time", {kClear, shown}, {kClear, clearTarget, moved, shown}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrameDamage damage;
        Frame(damage, c.first);
        damage.FrameReplayed();
        Frame(damage, c.second);
        EXPECT_FALSE(damage.Repeats());
        EXPECT_TRUE(damage.Damage().empty());
    }
}

TEST(FrameDamage, NothingRepeatsOnceTheDeviceMayShowSomethingElse)
{
    FrameDamage damage;
    const TestDraw a{10, {{10, 10, 20, 20}}};
    Frame(damage, {kClear, a});
    damage.FrameReplayed();
    damage.Forget();
    Frame(damage, {kClear, a});
    EXPECT_FALSE(damage.Repeats());
    EXPECT_TRUE(damage.Damage().empty());
}

} // namespace

// A draw repeats when its bytes hash as before: any one byte changed, wherever it lies
// in a run short or long (the long ones are hashed in lanes), must change the hash, and
// so must the same bytes at another length.
TEST(FrameDamage, AHashChangesWithEveryByteOfTheRun)
{
    for (size_t length : {1u, 7u, 8u, 9u, 16u, 63u, 64u, 65u, 96u, 100u, 128u, 257u}) {
        std::vector<unsigned char> bytes(length);
        for (size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<unsigned char>(i * 37 + 11);
        const u64 original = FrameDamage::Hash(5, bytes.data(), length);
        EXPECT_EQ(original, FrameDamage::Hash(5, bytes.data(), length)) << length;
        EXPECT_NE(original, FrameDamage::Hash(6, bytes.data(), length)) << length;
        EXPECT_NE(original, FrameDamage::Hash(5, bytes.data(), length - 1)) << length;
        for (size_t at = 0; at < length; ++at) {
            bytes[at] ^= 0x40;
            EXPECT_NE(original, FrameDamage::Hash(5, bytes.data(), length)) << length << " " << at;
            bytes[at] ^= 0x40;
        }
    }
    // The last bytes of a run are hashed as a block padded with zeros: the run with zeros
    // added at its end still differs.
    for (size_t length : {9u, 60u, 100u}) {
        std::vector<unsigned char> bytes(length + 4, 0);
        for (size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<unsigned char>(i * 37 + 11);
        EXPECT_NE(FrameDamage::Hash(5, bytes.data(), length), FrameDamage::Hash(5, bytes.data(), length + 4))
            << length;
    }
    // The same quads drawn in another order blend to another picture: two words of a
    // lane swapped, and two lanes' words swapped, change the hash.
    std::vector<unsigned char> bytes(256);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 37 + 11);
    const u64 original = FrameDamage::Hash(5, bytes.data(), bytes.size());
    for (auto [a, b] : {std::pair<size_t, size_t>{0, 64}, {8, 200}, {0, 8}, {64, 120}}) {
        std::swap_ranges(bytes.begin() + a, bytes.begin() + a + 8, bytes.begin() + b);
        EXPECT_NE(original, FrameDamage::Hash(5, bytes.data(), bytes.size())) << a << " " << b;
        std::swap_ranges(bytes.begin() + a, bytes.begin() + a + 8, bytes.begin() + b);
    }
}
