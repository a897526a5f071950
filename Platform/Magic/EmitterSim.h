#pragma once
// The simulation of one emitter: a timeline in milliseconds advanced in fixed steps,
// particle types that emit from a seeded generator, and the quads they are drawn as.
#include "Platform/Magic/Magic.h"
#include "Platform/Magic/PtcDocument.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace magic {

// The largest float below `value`: std::nextafter(value, low) for any low < value,
// without its library call. `value` is neither NaN nor minus infinity.
inline float NextBelow(float value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    // Down from a positive number is one step less magnitude; from a zero or a
    // negative number one step more, below zero.
    return std::bit_cast<float>(value > 0.0f ? bits - 1 : (bits | 0x80000000u) + 1);
}

// Small deterministic generator (splitmix64); the only randomness of the library.
// Inline: every new particle draws six numbers.
class Random {
public:
    explicit Random(uint32_t seed = 1) : mState(seed) {}
    uint32_t Next()
    {
        mState += 0x9E3779B97F4A7C15ull;
        uint64_t z = mState;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
    }
    // Uniform in [low, high); returns low when the range is empty. Always draws one
    // number, so the sequence does not depend on the ranges.
    float Range(float low, float high)
    {
        // 24 bits give every float in [0, 1) the same spacing.
        const float unit = static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f);
        if (!(high > low))
            return low;
        // A draw that rounds up to `high` is held just below it. The same as taking the
        // smaller of the draw and NextBelow(high), a NaN draw included.
        const float drawn = low + (high - low) * unit;
        return drawn >= high ? NextBelow(high) : drawn;
    }

private:
    uint64_t mState;
};

// A particle type with its atlas frame resolved to texture coordinates.
struct ResolvedType {
    PtcParticleType params;
    int textureId = -1;
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
};

// What all copies of one emitter share; never changes once made.
struct EmitterDesc {
    PtcEmitter params; // its types are in the resolved list instead
    std::vector<ResolvedType> types;
    bool hasTextures = false;

    // Resolves the emitter's frames against the document's atlases (already validated).
    static std::shared_ptr<const EmitterDesc> Make(const PtcDocument& document, const PtcEmitter& emitter);
};

class EmitterSim {
public:
    // At most this many steps per update; the rest of a longer time is dropped, so a
    // stalled frame cannot make the library loop for long.
    static constexpr int kMaxStepsPerUpdate = 1000;

    explicit EmitterSim(std::shared_ptr<const EmitterDesc> desc);

    const EmitterDesc& Desc() const { return *mDesc; }

    bool Update(double time);
    void Stop();
    void Restart();
    bool ToInterval1(float speed);
    bool InInterval() const { return !mEnded && mTime >= mDesc->params.interval1; }
    bool IsInterval1() const { return mDesc->params.interval1 > 0.0f; }
    bool Ended() const { return mEnded; }
    double Position() const { return mTime; }

    bool SetLoopMode(int mode);
    int LoopMode() const { return mLoopMode; }
    void SetInterpolation(bool on) { mInterpolation = on; }
    bool Interpolation() const { return mInterpolation; }
    double UpdateTime() const { return mDesc->params.updateTime; }
    // On: the current cycle plays to the end of the timeline, then nothing more is
    // emitted and the emitter ends with its last particle. Off cancels that; an
    // emitter whose cycle already ran out goes on with its next one.
    void SetInterrupt(bool on);
    bool Interrupt() const { return mInterrupt; }

    bool SetPositionMode(int mode);
    int PositionMode() const { return mPositionMode; }
    void SetPosition(float x, float y);
    MagicPoint Position2D() const { return {mX, mY}; }
    void SetDirection(float degrees) { mDirection = degrees; }
    float Direction() const { return mDirection; }

    int ParticleCount() const;
    int TypeCount() const { return static_cast<int>(mParticles.size()); }
    int TypeParticleCount(int type) const { return static_cast<int>(mParticles[type].size()); }
    // Asks the cache for the particles of one type ahead of their quads: drawn long
    // after the update left them, a short list's particles otherwise miss one by one.
    void PrefetchType(int type) const;
    // How far drawn positions are from the last step to the current one (1 without
    // interpolation): the same for every particle until the emitter changes.
    float DrawBlend() const;
    // The quad of one live particle; false when the indices name none.
    bool Quad(int type, int index, MagicParticleQuad& quad) const
    {
        return Quad(type, index, DrawBlend(), quad);
    }
    // The same with the blend given, as DrawBlend gives it.
    bool Quad(int type, int index, float blend, MagicParticleQuad& quad) const;
    // The quads of up to `count` live particles of one type from `first` on, with the
    // blend given; returns how many were filled (0 when the indices name none).
    int Quads(int type, int first, int count, float blend, MagicParticleQuad* quads) const;

private:
    // Laid out in rows of four for a step to move them a row at a time: what a step
    // advances, what it advances them by (life rides along unchanged), and the first
    // row as the step before left it (prevAge is not read).
    struct alignas(16) Particle {
        float x, y, rotation, age;
        float vx, vy, spin, life;
        float prevX, prevY, prevRotation, prevAge;
    };

    // What the quads of one type share, made once for all the particles read of it.
    struct QuadForm;
    static QuadForm FormOf(const ResolvedType& resolved);
    // One particle's quad; inline, so that the loop over a list keeps what its quads
    // share in registers.
    static inline void BuildQuad(const QuadForm& form, const Particle& p, float blend,
                                 MagicParticleQuad& quad);

    // One entry per particle type, held inside the simulation for the few types an
    // emitter has: a step begins there, and a separate block would be one more miss
    // before the particles themselves can be asked for.
    template <typename T, size_t N> class PerType {
    public:
        explicit PerType(size_t count) : mCount(count), mMore(count > N ? count : 0) {}
        size_t size() const { return mCount; }
        T* begin() { return mCount > N ? mMore.data() : mInline.data(); }
        T* end() { return begin() + mCount; }
        const T* begin() const { return mCount > N ? mMore.data() : mInline.data(); }
        const T* end() const { return begin() + mCount; }
        T& operator[](size_t i) { return begin()[i]; }
        const T& operator[](size_t i) const { return begin()[i]; }

    private:
        size_t mCount;
        std::array<T, N> mInline{};
        std::vector<T> mMore; // past N types
    };
    static constexpr size_t kInlineTypes = 4;

    void Step(double dt);
    void Spawn(const ResolvedType& type, std::vector<Particle>& into);
    void Clear();

    std::shared_ptr<const EmitterDesc> mDesc;
    PerType<std::vector<Particle>, kInlineTypes> mParticles; // per type, oldest first
    PerType<double, kInlineTypes> mEmitDebt;                 // per type: particles owed, below 1
    Random mRandom;
    double mTime = 0.0;  // timeline position, ms
    double mCarry = 0.0; // time not yet stepped, ms
    bool mTimelineDone = false;
    bool mDoneByInterrupt = false; // the timeline ran out because of an interrupt
    bool mEnded = false;
    bool mInterrupt = false;
    bool mInterpolation;
    int mLoopMode;
    int mPositionMode = MAGIC_POSITION_EMITTER;
    float mX = 0.0f, mY = 0.0f;
    float mDirection = 0.0f;
};

} // namespace magic
