// The particle library's generator: its range draws must stay the floats the plain
// clamp with std::nextafter gave, to the bit, or every effect would change.
#include "Platform/Magic/EmitterSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using Limits = std::numeric_limits<float>;

constexpr float kInf = Limits::infinity();
constexpr float kTiny = Limits::denorm_min();

uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

// The draw as the library made it before: the smaller of the drawn value and the
// float below `high`, from the library call. `held` counts draws that reached `high`.
float LibmRange(magic::Random& random, float low, float high, size_t& held)
{
    const float unit = static_cast<float>(random.Next() >> 8) * (1.0f / 16777216.0f);
    if (!(high > low))
        return low;
    const float drawn = low + (high - low) * unit;
    held += drawn >= high;
    return std::min(drawn, std::nextafter(high, low));
}

TEST(MagicRandom, NextBelowIsTheLibraryStepTowardAnyLowerBound)
{
    const float values[] = {1.0f,          -1.0f,          0.5f,           0.1f,       -0.1f,  16777216.0f,
                            3e38f,         Limits::max(),  -Limits::max(), kInf,       0.0f,   -0.0f,
                            kTiny,         -kTiny,         2 * kTiny,      -2 * kTiny, 1e-40f, -1e-40f,
                            Limits::min(), -Limits::min(), 1e-20f,         -1e-20f};
    for (const float value : values) {
        const float below = magic::NextBelow(value);
        // Any lower bound gives the same step: the next float down, the lowest one and
        // minus infinity.
        for (const float low : {std::nextafter(value, -kInf), -Limits::max(), -kInf}) {
            if (!(low < value))
                continue;
            EXPECT_EQ(Bits(below), Bits(std::nextafter(value, low))) << value << " toward " << low;
        }
    }
}

TEST(MagicRandom, RangeDrawsTheSameFloatsAsTheLibraryClamp)
{
    const float nan = Limits::quiet_NaN();
    struct Case {
        float low, high;
    };
    const Case cases[] = {
        {0.0f, 1.0f},
        {-0.5f, 0.5f},
        {-3.0f, -1.0f},
        {100.0f, 100.5f},
        // One float wide: about half the draws round up to `high` and are held below it.
        {1.0f, std::nextafter(1.0f, 2.0f)},
        {-1.0f, std::nextafter(-1.0f, 0.0f)},
        {std::nextafter(0.0f, -1.0f), 0.0f},
        {-kTiny, kTiny},
        {0.0f, kTiny},
        {-kTiny, -0.0f},
        {-0.0f, kTiny},
        {1e-40f, 2e-40f},
        {-Limits::max(), Limits::max()},
        {0.0f, kInf},
        {-kInf, 0.0f},
        {-kInf, kInf},
        {1e30f, Limits::max()},
        // Empty or undefined ranges give `low`.
        {0.0f, 0.0f},
        {-0.0f, 0.0f},
        {0.0f, -0.0f},
        {2.0f, 1.0f},
        {-1.0f, -2.0f},
        {nan, 1.0f},
        {1.0f, nan},
    };
    size_t held = 0;
    for (const Case& c : cases) {
        magic::Random random(17), twin(17);
        for (int i = 0; i < 2000; ++i) {
            const float expected = LibmRange(twin, c.low, c.high, held);
            const float got = random.Range(c.low, c.high);
            ASSERT_EQ(Bits(expected), Bits(got)) << "[" << c.low << ", " << c.high << ") draw " << i;
        }
    }
    // The narrow ranges did reach the hold.
    EXPECT_GT(held, 1000u);
}

} // namespace
