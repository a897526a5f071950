/*
 * Records each frame's draws as hashes plus pixel boxes and compares them with the last frame the
 * device showed. It decides whether the new frame repeats that one, or which rectangles of the
 * back buffer and of each render target must be replayed. Calls come in order: BeginFrame; then
 * AddGroup, AddWholeTarget and AddRead for each draw, closed by EndDraw; then EndFrame. Afterwards
 * FrameReplayed moves the frame into `last`, or Forget drops what is known. EndFrame compares hash
 * lists, and ComputeDamage joins ChangedBoxes (common prefix and suffix of draws), AddReadBoxes
 * (back-buffer samples of targets) and ToRects (clip, merge and cap).
 */
#include "Core/Render/FrameDamage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace render {

namespace {

// A draw of more boxes than this is kept as one box around them all.
constexpr u32 kMaxBoxesPerDraw = 32;
// Pixels added around every box: the half-pixel shift of the vertices, filtering and
// rounding reach that far past the vertices.
constexpr float kMargin = 2.0f;
// More boxes than this are not paired up one by one: they make one rectangle.
constexpr size_t kMaxBoxesToMerge = 64;

// Used as a box reaching past any surface, which ToRects clamps, and as the empty start of a
// union.
constexpr float kHuge = 1e30f;

using Box = FrameDamage::Box;
using Rect = FrameDamage::Rect;

Box Union(const Box& a, const Box& b)
{
    return Box{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Computed in long long so that summing the areas of large rectangles cannot overflow int.
long long Area(const Rect& r)
{
    return static_cast<long long>(r.w) * r.h;
}

Rect Union(const Rect& a, const Rect& b)
{
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

// Strict comparisons: rectangles that only share an edge do not overlap and stay apart.
bool Overlap(const Rect& a, const Rect& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

} // namespace

u64 FrameDamage::Hash(u64 seed, const void* bytes, size_t count)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    // Up to 8 bytes are hashed as one word. The count is mixed in first, so inputs whose words are
    // equal but whose lengths differ start from different seeds.
    if (count <= 8) {
        u64 h = Mix(seed, count);
        // A value of the state: one word.
        if (count) {
            u64 word = 0;
            // The bytes fill the low end of a zeroed word; the unused bytes stay zero.
            std::memcpy(&word, p, count);
            h = Mix(h, word);
        }
        return h;
    }
    // A run (a draw's vertices).
    RunHash run(seed, count);
    // With 150 bytes, two full blocks are hashed here, then 22 bytes padded to a third block,
    // matching (150 + 63) / 64 = 3 calls of Block.
    for (; count >= 64; p += 64, count -= 64)
        run.Block(p);
    if (count) {
        // The last bytes as a block padded with zeros: the count is mixed in already.
        unsigned char last[64] = {};
        std::memcpy(last, p, count);
        run.Block(last);
    }
    return run.Finish();
}

void FrameDamage::BeginFrame(u64 startHash, u64 epoch, int width, int height)
{
    current.startHash = startHash;
    current.epoch = epoch;
    current.surfaces.clear();
    // Surface 0 is always the back buffer (id null). Each draw's surface index points into this
    // list.
    current.surfaces.push_back(SurfaceUse{Surface{nullptr, width, height}});
    current.draws.clear();
    current.boxes.clear();
    current.reads.clear();
    current.readBeforeDrawn = false;
    // The cursors mark where the open draw's boxes and reads begin.
    drawFirstBox = 0;
    drawFirstRead = 0;
    wholeDraw = false;
    repeats = false;
    onlySlow = false;
    damage.clear();
    places.clear();
}

void FrameDamage::AddFarGroup(const Box& group)
{
    std::vector<Box>& boxes = current.boxes;
    // When the open draw already holds 32 boxes, all of them and the new group collapse into its
    // first box. For example, a 33rd far group leaves one box around all 33. Later groups start
    // filling again from there.
    if (boxes.size() - drawFirstBox >= kMaxBoxesPerDraw) {
        for (size_t i = drawFirstBox + 1; i < boxes.size(); ++i)
            boxes[drawFirstBox] = Union(boxes[drawFirstBox], boxes[i]);
        boxes.resize(drawFirstBox + 1);
        boxes.back() = Union(boxes.back(), group);
        return;
    }
    boxes.push_back(group);
}

void FrameDamage::AddWholeTarget()
{
    wholeDraw = true;
}

int FrameDamage::FindSurface(const Frame& frame, const Surface& surface)
{
    for (size_t i = 0; i < frame.surfaces.size(); ++i) {
        const Surface& s = frame.surfaces[i].surface;
        // Matching the size as well means a target resized since the last frame is not found, and
        // is then drawn whole.
        if (s.id == surface.id && s.width == surface.width && s.height == surface.height)
            return static_cast<int>(i);
    }
    return -1;
}

u32 FrameDamage::SurfaceIndex(Frame& frame, const Surface& surface)
{
    // Matching is by id only; an unknown surface is appended, so targets follow the order the
    // frame first drew into them.
    for (size_t i = 0; i < frame.surfaces.size(); ++i)
        if (frame.surfaces[i].surface.id == surface.id)
            return static_cast<u32>(i);
    frame.surfaces.push_back(SurfaceUse{surface});
    return static_cast<u32>(frame.surfaces.size() - 1);
}

bool FrameDamage::DrawnThisFrame(const void* surface) const
{
    // Null is the back buffer's id, which sits at index 0; without this check the back buffer
    // would always count as drawn.
    if (!surface)
        return false;
    for (const SurfaceUse& use : current.surfaces)
        if (use.surface.id == surface)
            return true;
    return false;
}

void FrameDamage::AddRead(const void* surface, const Box& box, const float* map)
{
    u32 index = 0;
    while (index < current.surfaces.size() && current.surfaces[index].surface.id != surface)
        ++index;
    // The null check keeps reads from being recorded against the back buffer at index 0.
    if (!surface || index == current.surfaces.size())
        return; // not drawn this frame: it shows what it showed
    // Marked so that a later draw into this target sets readBeforeDrawn.
    current.surfaces[index].read = true;
    std::vector<Read>& reads = current.reads;
    // With 8 reads already in this draw, they and the new one become one unmapped read. Any change
    // of the target then counts anywhere in their union.
    if (reads.size() - drawFirstRead >= kMaxReadsPerDraw) {
        // Too many to follow one by one: any change of the target shows anywhere here.
        Read& all = reads[drawFirstRead];
        for (size_t i = drawFirstRead + 1; i < reads.size(); ++i)
            all.box = Union(all.box, reads[i].box);
        all.box = Union(all.box, box);
        all.mapped = false;
        reads.resize(drawFirstRead + 1);
        return;
    }
    // The owning draw index is filled in by EndDraw.
    Read read;
    read.surface = index;
    read.box = box;
    read.mapped = map != nullptr;
    if (map)
        std::copy(map, map + 6, read.map);
    reads.push_back(read);
}

void FrameDamage::EndDraw(u64 hash, const Surface& into, bool clear, bool slow)
{
    const u32 surface = SurfaceIndex(current, into);
    SurfaceUse& use = current.surfaces[surface];
    // Only the surface's first draw of the frame decides whether it is cleared first.
    if (!use.drawn)
        use.clearsFirst = clear;
    use.drawn = true;
    // A draw into a surface that was already sampled this frame, including by this draw's own
    // reads, sets readBeforeDrawn. That stops EndFrame from drawing the frame in part.
    if (use.read)
        current.readBeforeDrawn = true;
    std::vector<Box>& boxes = current.boxes;
    // A whole draw's boxes are replaced by one huge box, which ToRects clamps to the surface.
    if (wholeDraw) {
        boxes.resize(drawFirstBox);
        boxes.push_back(Box{-kHuge, -kHuge, kHuge, kHuge});
    }
    // Reads added since the last EndDraw belong to this draw, whose index is the count of draws
    // before the push.
    for (size_t i = drawFirstRead; i < current.reads.size(); ++i)
        current.reads[i].draw = static_cast<u32>(current.draws.size());
    current.draws.push_back(
        Draw{hash, drawFirstBox, static_cast<u32>(boxes.size() - drawFirstBox), surface, slow});
    // The next draw's boxes and reads start after this one's.
    drawFirstBox = static_cast<u32>(boxes.size());
    drawFirstRead = current.reads.size();
    wholeDraw = false;
}

void FrameDamage::EndFrame()
{
    damage.clear();
    places.clear();
    onlySlow = false;
    const Surface& now = current.surfaces.front().surface;
    const Surface& before = last.surfaces.empty() ? Surface{} : last.surfaces.front().surface;
    // A partial replay needs all of these: a known last frame, both back buffers cleared by their
    // first draw, no target sampled before being drawn in either frame, equal startHash and epoch,
    // and the same back-buffer size.
    const bool sameSetting = lastKnown && current.surfaces.front().clearsFirst && !last.surfaces.empty() &&
                             last.surfaces.front().clearsFirst && !current.readBeforeDrawn &&
                             !last.readBeforeDrawn && current.startHash == last.startHash &&
                             current.epoch == last.epoch && now.width == before.width &&
                             now.height == before.height;
    // Only the hash sequence is compared, so equal hashes in equal order make the frame a repeat.
    repeats = sameSetting && current.draws.size() == last.draws.size() &&
              std::equal(current.draws.begin(), current.draws.end(), last.draws.begin(),
                         [](const Draw& a, const Draw& b) { return a.hash == b.hash; });
    // Otherwise damage stays empty, which means the whole frame is drawn.
    if (!repeats && sameSetting && now.width > 0 && now.height > 0)
        ComputeDamage();
}

bool FrameDamage::ChangedBoxes(u32 index, std::vector<Box>& out, bool* allSlow) const
{
    const SurfaceUse& use = current.surfaces[index];
    const int lastIndex = FindSurface(last, use.surface);
    // Partial replay of a surface needs it in the last frame at the same size, and cleared first
    // in both frames.
    if (lastIndex < 0 || !use.clearsFirst || !last.surfaces[static_cast<size_t>(lastIndex)].clearsFirst)
        return false;
    // The draws of the surface alone, in both frames.
    std::vector<u32> now, before;
    for (size_t i = 0; i < current.draws.size(); ++i)
        if (current.draws[i].surface == index)
            now.push_back(static_cast<u32>(i));
    for (size_t i = 0; i < last.draws.size(); ++i)
        if (last.draws[i].surface == static_cast<u32>(lastIndex))
            before.push_back(static_cast<u32>(i));
    const auto same = [&](size_t a, size_t b) {
        return current.draws[now[a]].hash == last.draws[before[b]].hash;
    };
    // Example: before A B C D, now A X D. The prefix is 1 and the suffix is 1, so the boxes of B,
    // C and X are collected. The suffix stops at shorter - prefix so that no draw counts in both
    // the prefix and the suffix.
    const size_t shorter = std::min(now.size(), before.size());
    size_t prefix = 0;
    while (prefix < shorter && same(prefix, prefix))
        ++prefix;
    size_t suffix = 0;
    while (suffix < shorter - prefix && same(now.size() - 1 - suffix, before.size() - 1 - suffix))
        ++suffix;
    // Stays true when no draw differs; it becomes false as soon as any differing draw, old or new,
    // is not slow.
    bool slow = true;
    const auto collect = [&](const Frame& frame, const std::vector<u32>& draws, size_t to) {
        for (size_t i = prefix; i < to; ++i) {
            const Draw& draw = frame.draws[draws[i]];
            slow = slow && draw.slow;
            for (u32 b = 0; b < draw.boxCount; ++b)
                out.push_back(frame.boxes[draw.firstBox + b]);
        }
    };
    // The old draws' boxes cover the pixels to erase; the new draws' boxes cover the pixels to
    // paint.
    collect(last, before, before.size() - suffix);
    collect(current, now, now.size() - suffix);
    *allSlow = slow;
    return true;
}

void FrameDamage::AddReadBoxes(std::vector<Box>& out) const
{
    // Needs places filled for every target first, which ComputeDamage does before calling this.
    for (const Read& read : current.reads) {
        const Places& target = places[read.surface];
        // For a target drawn whole, or a read without a map, the whole read box counts if the
        // target has any non-empty rectangle. A target whose only rectangle is the empty one from
        // ToRects adds nothing.
        if (target.whole || !read.mapped) {
            for (const Rect& r : target.rects)
                if (r.w > 0 && r.h > 0) {
                    out.push_back(read.box);
                    break;
                }
            continue;
        }
        const Surface& surface = current.surfaces[read.surface].surface;
        // The surface size turns texel pixels into u, v from 0 to 1.
        const float w = static_cast<float>(surface.width), h = static_cast<float>(surface.height);
        if (w <= 0.0f || h <= 0.0f) {
            out.push_back(read.box);
            continue;
        }
        const float* m = read.map;
        for (const Rect& r : target.rects) {
            if (r.w <= 0 || r.h <= 0)
                continue;
            // A texel shows in the pixels a filtered sample of it reaches: one texel more
            // each way.
            const float u0 = (static_cast<float>(r.x) - 1.0f) / w,
                        u1 = (static_cast<float>(r.x + r.w) + 1.0f) / w;
            const float v0 = (static_cast<float>(r.y) - 1.0f) / h,
                        v1 = (static_cast<float>(r.y + r.h) + 1.0f) / h;
            Box shown{kHuge, kHuge, -kHuge, -kHuge};
            // The affine map is applied to the four corners, and their bounding box is taken.
            for (const auto& [u, v] :
                 {std::pair{u0, v0}, std::pair{u1, v0}, std::pair{u0, v1}, std::pair{u1, v1}}) {
                const float x = m[0] * u + m[1] * v + m[2], y = m[3] * u + m[4] * v + m[5];
                shown = Union(shown, Box{x, y, x, y});
            }
            // Only where the draw draws.
            shown = Box{std::max(shown.x0, read.box.x0), std::max(shown.y0, read.box.y0),
                        std::min(shown.x1, read.box.x1), std::min(shown.y1, read.box.y1)};
            // An empty intersection adds nothing, unless the read box itself fails the
            // comparisons. In that case the whole read box is passed on, and ToRects then returns
            // false for it.
            if (!(shown.x0 <= shown.x1 && shown.y0 <= shown.y1)) {
                if (!(read.box.x0 <= read.box.x1 && read.box.y0 <= read.box.y1))
                    out.push_back(read.box); // not a number: anywhere
                continue;
            }
            out.push_back(shown);
        }
    }
}

bool FrameDamage::ToRects(const std::vector<Box>& boxes, int width, int height, std::vector<Rect>& out)
{
    out.clear();
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    std::vector<Rect> rects;
    for (const Box& b : boxes) {
        // Each box grows by the margin and snaps outward to whole pixels, clamped to the surface.
        // A box from 10.3 to 20.6 in x becomes floor(8.3) = 8 to ceil(22.6) = 23, a rectangle at 8
        // of width 15.
        const float x0 = std::max(0.0f, std::floor(b.x0 - kMargin)),
                    y0 = std::max(0.0f, std::floor(b.y0 - kMargin));
        const float x1 = std::min(w, std::ceil(b.x1 + kMargin)), y1 = std::min(h, std::ceil(b.y1 + kMargin));
        // Not a number compares false both ways: such a box takes the whole surface.
        if (!(x1 > x0 && y1 > y0)) {
            if (!(b.x0 <= b.x1 && b.y0 <= b.y1))
                return false;
            continue; // off the surface
        }
        rects.push_back(Rect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                             static_cast<int>(y1 - y0)});
    }
    // One empty rectangle is returned rather than none, because an empty Damage means the whole
    // frame.
    if (rects.empty()) {
        // Nothing visible changed; the draws are still replayed, cut to nothing.
        out.push_back(Rect{0, 0, 0, 0});
        return true;
    }
    // Past 64 boxes, the pairwise search below would cost too much, so everything becomes one
    // rectangle.
    if (rects.size() > kMaxBoxesToMerge) {
        for (size_t i = 1; i < rects.size(); ++i)
            rects[0] = Union(rects[0], rects[i]);
        rects.erase(rects.begin() + 1, rects.end());
    }
    // Pairs merge while there are too many, the pair that adds the least area first.
    while (rects.size() > kMaxRects) {
        size_t bestI = 0, bestJ = 1;
        long long bestCost = std::numeric_limits<long long>::max();
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                // The cost is the area the union adds; it is negative for rectangles that overlap,
                // so those pair first.
                const long long cost = Area(Union(rects[i], rects[j])) - Area(rects[i]) - Area(rects[j]);
                if (cost < bestCost) {
                    bestCost = cost;
                    bestI = i;
                    bestJ = j;
                }
            }
        rects[bestI] = Union(rects[bestI], rects[bestJ]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestJ));
    }
    // Each draw is replayed once in every rectangle it reaches: rectangles that overlap
    // would blend the pixels they share twice, so they become one.
    for (bool merged = true; merged;) {
        // A union can reach rectangles it did not overlap before, so the scan restarts after each
        // merge. The count only falls, so it stays within kMaxRects.
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i)
            for (size_t j = i + 1; j < rects.size() && !merged; ++j)
                if (Overlap(rects[i], rects[j])) {
                    rects[i] = Union(rects[i], rects[j]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
    }
    long long total = 0;
    for (const Rect& r : rects)
        total += Area(r);
    // On a 1920 x 1080 surface, more than 1,036,800 pixels of rectangles returns false, and the
    // surface is drawn whole.
    if (static_cast<float>(total) > kMostDamage * w * h)
        return false;
    out = std::move(rects);
    return true;
}

void FrameDamage::ComputeDamage()
{
    places.assign(current.surfaces.size(), Places{});
    bool slow = true, anyWhole = false;
    std::vector<Box> boxes;
    // The targets first: the back buffer shows their changes where it samples them.
    for (u32 s = 1; s < current.surfaces.size(); ++s) {
        const Surface& surface = current.surfaces[s].surface;
        Places& p = places[s];
        bool targetSlow = true;
        boxes.clear();
        if (ChangedBoxes(s, boxes, &targetSlow) && ToRects(boxes, surface.width, surface.height, p.rects)) {
            p.whole = false;
            slow = slow && targetSlow;
        } else {
            p.rects.assign(1, Rect{0, 0, surface.width, surface.height});
            anyWhole = true;
        }
    }
    const Surface& screen = current.surfaces.front().surface;
    bool screenSlow = true;
    boxes.clear();
    // When the back buffer cannot be narrowed, damage stays empty and the whole frame is drawn.
    if (!ChangedBoxes(0, boxes, &screenSlow))
        return;
    AddReadBoxes(boxes);
    std::vector<Rect> rects;
    if (!ToRects(boxes, screen.width, screen.height, rects)) {
        // Clearing places as well keeps both vectors empty together.
        places.clear();
        return;
    }
    // The back buffer's rectangles are both the damage and the places of the draws into it.
    damage = rects;
    places.front().whole = false;
    places.front().rects = std::move(rects);
    // The draws that differ, before and now, are all slow ones: nothing else moved.
    onlySlow = slow && screenSlow && !anyWhole;
}

const std::vector<FrameDamage::Rect>& FrameDamage::PlacesOf(size_t index) const
{
    // A draw index out of range, or places not filled, gives the back buffer's damage.
    if (index >= current.draws.size() || current.draws[index].surface >= places.size())
        return damage;
    return places[current.draws[index].surface].rects;
}

bool FrameDamage::Touches(size_t index, const Rect& rect) const
{
    // An empty rectangle is reached by nothing; an unknown draw index is taken to reach
    // everything.
    if (rect.w <= 0 || rect.h <= 0)
        return false;
    if (index >= current.draws.size())
        return true;
    const Draw& draw = current.draws[index];
    const float x0 = static_cast<float>(rect.x), y0 = static_cast<float>(rect.y);
    const float x1 = x0 + static_cast<float>(rect.w), y1 = y0 + static_cast<float>(rect.h);
    for (u32 b = 0; b < draw.boxCount; ++b) {
        const Box& box = current.boxes[draw.firstBox + b];
        // Boxes are kept without the margin: it is added here as it was to the damage.
        if (box.x0 - kMargin < x1 && box.x1 + kMargin > x0 && box.y0 - kMargin < y1 && box.y1 + kMargin > y0)
            return true;
        // A box that fails these comparisons holds a NaN and is taken to reach everywhere.
        if (!(box.x0 <= box.x1 && box.y0 <= box.y1))
            return true; // not a number: anywhere
    }
    return false;
}

void FrameDamage::FrameReplayed()
{
    // Swapping reuses the vectors' storage; BeginFrame clears the stale contents left in
    // `current`.
    std::swap(last, current);
    lastKnown = true;
    repeats = false;
    onlySlow = false;
    damage.clear();
    places.clear();
}

void FrameDamage::Forget()
{
    // With lastKnown false, the next EndFrame's sameSetting is false, so that frame neither
    // repeats nor is drawn in part.
    lastKnown = false;
    repeats = false;
    onlySlow = false;
    damage.clear();
    places.clear();
}

} // namespace render
