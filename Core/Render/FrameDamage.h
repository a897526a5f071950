#pragma once
// What changed between the last frame the device drew and the frame just recorded, on
// the back buffer and on each render target the frame draws into (a surface). Each
// draw of a frame is kept as a hash of everything that decides its pixels (state,
// shader values, vertices, indices) and a few boxes in its surface's pixels around its
// vertices. A frame whose draws all hash as the last one's repeats it; else, surface
// by surface, the draws before the first difference and after the last one are the
// same in both frames, so only the boxes of the draws in between, old and new, can
// hold changed pixels: replaying the frame cut to those boxes over the last picture
// gives the new picture. That holds for surfaces whose first draw of the frame clears
// them (a frame that draws over the last one would blend twice). A draw that samples
// a render target drawn into earlier in the frame (a picture drawn at the design size
// and scaled onto the screen) changes where it shows the target's changed texels.
#include "Core/Base/Types.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <vector>

namespace render {

class FrameDamage {
public:
    struct Box {
        float x0, y0, x1, y1;
    };
    struct Rect {
        int x, y, w, h;
    };
    // What a draw draws into: the back buffer (id null) or a render target's texture.
    struct Surface {
        const void* id = nullptr;
        int width = 0, height = 0;
    };
    // Damage is drawn as at most this many rectangles a surface, each a replay of its draws.
    static constexpr size_t kMaxRects = 4;
    // Above this share of a surface it is drawn whole.
    static constexpr float kMostDamage = 0.5f;
    // A draw that samples a target keeps the texel maps of this many of its groups; one
    // of more groups shows a change of the target anywhere it draws.
    static constexpr size_t kMaxReadsPerDraw = 8;

    // A hash of `count` bytes: a change of any one 8-byte word of them always changes it.
    static u64 Hash(u64 seed, const void* bytes, size_t count);
    // Hash of a run of more than 8 bytes fed 64 at a time (the last block padded with
    // zeros), for a caller that reads the run for more than its hash: the same value.
    class RunHash;
    // One to one in `value` for a given seed, and in the seed for a given value. Inline:
    // every draw mixes its state and counts through here.
    static u64 Mix(u64 seed, u64 value)
    {
        value *= 0x9E3779B97F4A7C15ull;
        value ^= value >> 32;
        seed ^= value;
        seed *= 0xBF58476D1CE4E5B9ull;
        return seed ^ (seed >> 31);
    }

    // A frame of a back buffer of width x height device pixels begins; `startHash`
    // and `epoch` must match the last frame's for it to repeat or be drawn in part.
    void BeginFrame(u64 startHash, u64 epoch, int width, int height);
    // The boxes of one draw, in the pixels of its surface: vertex groups (a quad, a
    // triangle) are added one by one and near ones merge; EndDraw keeps the draw.
    // Inline: every quad drawn adds one, most of them near the one before.
    void AddGroup(float x0, float y0, float x1, float y1)
    {
        if (wholeDraw)
            return;
        if (current.boxes.size() > drawFirstBox) {
            Box& last = current.boxes.back();
            if (x0 <= last.x1 + kNear && last.x0 <= x1 + kNear && y0 <= last.y1 + kNear &&
                last.y0 <= y1 + kNear) {
                last = Box{std::min(last.x0, x0), std::min(last.y0, y0), std::max(last.x1, x1),
                           std::max(last.y1, y1)};
                return;
            }
        }
        AddFarGroup(Box{x0, y0, x1, y1});
    }
    // A draw that covers all it draws into, or whose vertices are not known.
    void AddWholeTarget();
    // Whether `surface` was drawn into earlier in this frame: a draw sampling it shows
    // what changed there.
    bool DrawnThisFrame(const void* surface) const;
    // The open draw samples the target `surface` in its group `box`. `map` takes the
    // target's texel coordinates (u, v from 0 to 1 across it) to the group's pixels:
    // x = map[0] u + map[1] v + map[2], y = map[3] u + map[4] v + map[5]; null when they
    // cannot be told (the whole box shows any change of the target).
    void AddRead(const void* surface, const Box& box, const float* map);
    // `clear`: the draw is a clear of the whole surface. `slow`: it animates slowly
    // enough to be shown at a lower rate than the display's (a menu's glints).
    void EndDraw(u64 hash, const Surface& into, bool clear = false, bool slow = false);
    // Compares the frame with the last one replayed.
    void EndFrame();

    bool Repeats() const { return repeats; }
    // The frame differs from the last one only in slow draws, in places.
    bool ChangedOnlySlowly() const { return onlySlow; }
    // The rectangles of the back buffer to replay the frame in, no two overlapping;
    // empty: the whole frame.
    const std::vector<Rect>& Damage() const { return damage; }
    // While Damage is not empty: the rectangles of its own surface that draw `index` is
    // replayed in (the whole surface for one drawn whole), no two overlapping.
    const std::vector<Rect>& PlacesOf(size_t index) const;
    size_t DrawCount() const { return current.draws.size(); }
    // Whether draw `index` of the frame reaches into `rect` of its surface.
    bool Touches(size_t index, const Rect& rect) const;

    // The frame was replayed: the device shows it now.
    void FrameReplayed();
    // What the device shows is not known any more (a dropped or failed frame).
    void Forget();

private:
    // Vertex groups closer than this merge into one box: a line of text or a cloud of
    // particles is one box, sprites far apart are boxes of their own.
    static constexpr float kNear = 24.0f;

    // A group not near the draw's last box.
    void AddFarGroup(const Box& group);

    struct Draw {
        u64 hash = 0;
        u32 firstBox = 0;
        u32 boxCount = 0;
        u32 surface = 0; // index in the frame's surfaces
        bool slow = false;
    };
    struct SurfaceUse {
        Surface surface;
        bool drawn = false;
        bool clearsFirst = false; // its first draw of the frame clears it
        bool read = false;        // a draw sampled it
    };
    struct Read {
        u32 draw = 0;
        u32 surface = 0;
        Box box{};
        float map[6] = {};
        bool mapped = false;
    };
    struct Frame {
        u64 startHash = 0;
        u64 epoch = 0;
        // The back buffer first, then every target in the order the frame first drew into it.
        std::vector<SurfaceUse> surfaces;
        std::vector<Draw> draws;
        std::vector<Box> boxes;
        std::vector<Read> reads;
        // A target was drawn into after a draw sampled it: which of its pictures a
        // sample showed is not told by the draws.
        bool readBeforeDrawn = false;
    };
    // The places of one surface of the current frame against the last one.
    struct Places {
        bool whole = true;
        bool onlySlow = false;
        std::vector<Rect> rects;
    };
    u32 SurfaceIndex(Frame& frame, const Surface& surface);
    static int FindSurface(const Frame& frame, const Surface& surface);
    void ComputeDamage();
    // The changed boxes of surface `index` of the current frame, old and new; false
    // when it must be drawn whole.
    bool ChangedBoxes(u32 index, std::vector<Box>& out, bool* allSlow) const;
    // Where the back buffer shows the changes of the targets it samples.
    void AddReadBoxes(std::vector<Box>& out) const;
    // The boxes as at most kMaxRects rectangles of a width x height surface, no two
    // overlapping; false above kMostDamage of it or for a box that is not a number.
    static bool ToRects(const std::vector<Box>& boxes, int width, int height, std::vector<Rect>& out);

    Frame current, last;
    bool lastKnown = false;
    bool repeats = false;
    bool onlySlow = false;
    bool wholeDraw = false; // the open draw covers its whole target
    u32 drawFirstBox = 0;
    size_t drawFirstRead = 0;
    std::vector<Rect> damage;
    std::vector<Places> places; // per surface of the current frame, while damage is not empty
};

class FrameDamage::RunHash {
public:
    // The run holds `count` bytes; Block is called (count + 63) / 64 times.
    RunHash(u64 seed, size_t count)
        : h(Mix(seed, count)), a(h), b(h + 0x632BE59BD9B4E019ull), c(h + 0x8CB92BA72F3D8DD7ull),
          d(h + 0xD6E8FEB86659FD93ull)
    {
    }
    // Four independent lanes of 16 bytes a step, so that the multiply of one step does
    // not wait on that of the one before. A step is one to one in the lane and in each
    // of its two words, so that a change of any one word reaches the result; each word
    // goes through a multiply by an odd constant before it meets another one (the second
    // word's multiply waits on nothing), so that changes of several words cancel only
    // when they differ by such a product, which moved vertices, colours or texture
    // coordinates do not make. Words are read one by one: copied into an array they
    // would go through the stack.
    void Block(const unsigned char* at)
    {
        a = Step(a, at);
        b = Step(b, at + 16);
        c = Step(c, at + 32);
        d = Step(d, at + 48);
    }
    // Each lane times its own odd constant: the sum stays one to one in every lane.
    u64 Finish() const
    {
        return Mix(h, a + b * 0xC2B2AE3D27D4EB4Full + c * 0x165667B19E3779F9ull + d * 0xFF51AFD7ED558CCDull);
    }

private:
    static u64 Word(const unsigned char* at)
    {
        u64 w;
        std::memcpy(&w, at, 8);
        return w;
    }
    static u64 Step(u64 lane, const unsigned char* at)
    {
        constexpr u64 kOdd = 0x9E3779B97F4A7C15ull, kOdd2 = 0xC4CEB9FE1A85EC53ull;
        return (std::rotl(lane ^ Word(at), 29) + Word(at + 8) * kOdd2) * kOdd;
    }

    u64 h, a, b, c, d;
};

} // namespace render
