/*
 * Keeps a tree of layers that each hold a position, rotation, scale and opacity, draws the tree
 * depth first and routes mouse hit tests through it. Update works bottom-up: each layer's local
 * bounds and children's boxes make its subtree box, which is mapped into parent space as
 * parentBounds. Walk uses those boxes to skip whole subtrees, tests children from last to first,
 * and reports a hit through a per-event hook. The hook is told about the accepting layer, or about
 * the nearest ancestor with a listener, and then about every ancestor whose listener asked for
 * that event kind from its descendants. World transforms are rebuilt lazily during drawing,
 * parents before children.
 */
#include "Framework/Layer/Layer.h"
#include <algorithm>
#include <cmath>

namespace layer {

namespace {

// Angles within kBoundsTolerance of zero count as no rotation.
bool Rotated(float angle)
{
    return std::fabs(angle) > kBoundsTolerance;
}

// Which child-event bit each event kind answers to.
template <typename Event> constexpr u32 ChildBit();
template <> constexpr u32 ChildBit<OnMouseDown>()
{
    return kChildMouseDown;
}
template <> constexpr u32 ChildBit<OnMouseUp>()
{
    return kChildMouseUp;
}
template <> constexpr u32 ChildBit<OnMouseMove>()
{
    return kChildMouseMove;
}
template <> constexpr u32 ChildBit<OnMouseDrag>()
{
    return kChildMouseDrag;
}
template <> constexpr u32 ChildBit<OnMouseWheel>()
{
    return kChildMouseWheel;
}

// Fills the parameters for one hook call and copies back the state the hook leaves. A hook that
// sets kHitClaimed makes the notified layer the claimer, and Walk then unwinds up to that layer. A
// non-GE_OK return aborts the whole test.
template <typename Event>
GEResultEnum NotifyOne(HitTestContext<Event>& context, Layer* layer, const HitTestLevel& level,
                       bool childEvent, bool takenBelow)
{
    HitTestParam param;
    param.acceptingLayer = context.acceptingLayer;
    param.acceptingPoint = context.hitPoint;
    param.notifiedLayer = layer;
    // A level without a point reports the origin.
    param.notifiedPoint = level.point ? *level.point : math::Point3{};
    param.listener = level.listener;
    param.state = context.state;
    param.childEvent = childEvent;
    param.takenBelow = takenBelow;
    if (GEResultEnum result = (*context.hook)(param, *context.event))
        return result;
    context.state = param.state;
    if (context.state == kHitClaimed)
        context.claimingLayer = layer;
    return GE_OK;
}

template <typename Event>
GEResultEnum Notify(HitTestContext<Event>& context, Layer* layer, const HitTestLevel& level, bool childEvent,
                    bool takenBelow)
{
    if (GEResultEnum result = NotifyOne(context, layer, level, childEvent, takenBelow))
        return result;
    // Ancestors that asked for their descendants' events of this kind, nearest first.
    bool takenSeen = false;
    // Once the state is kHitTaken at an ancestor's turn, that ancestor and all further ones are
    // told takenBelow, even if a later hook changes the state.
    for (HitTestLevel* above = level.enclosing; above; above = above->enclosing) {
        if (!above->listener || !(above->listener->childEvents & ChildBit<Event>()))
            continue;
        takenSeen = takenSeen || context.state == kHitTaken;
        if (GEResultEnum result =
                NotifyOne(context, above->layer, *above, true, takenSeen ? true : takenBelow))
            return result;
    }
    return GE_OK;
}

// The point is in the parent's space. x and y are tested half-open, [min, max), and z only against
// its minimum.
bool InsideParentBounds(const math::BoundingBox& box, const math::Point3& p)
{
    return !(p.x < box.min.x || p.x >= box.max.x || p.y < box.min.y || p.y >= box.max.y || p.z < box.min.z);
}

// x and y are tested half-open as well, but z must lie at or below min.z, so for a flat image box
// with z 0 only points with z at most 0 pass.
bool InsideLocalBounds(const math::BoundingBox& box, const math::Point3& p)
{
    return box.min.x <= p.x && p.x < box.max.x && box.min.y <= p.y && p.y < box.max.y && p.z <= box.min.z;
}

// Skips a layer that is hidden, or one where neither the layer nor its children take hits.
template <typename Event> GEResultEnum Walk(Layer* layer, HitTestLevel& in, HitTestContext<Event>& context)
{
    if (!layer->visible || (!layer->hitEnabled && !layer->childrenHitTestable))
        return GE_OK;
    const math::Point3 point = in.point ? *in.point : math::Point3{};
    if (!InsideParentBounds(layer->parentBounds, point))
        return GE_OK;

    math::Point3 local;
    HitTestLevel level;
    level.point = &local;
    level.layer = layer;
    level.listener = layer->hitListener;
    // enclosing skips levels without a listener, so it always points at the nearest ancestor level
    // that has one, or is null. Each level lives on its caller's stack for the whole recursion.
    level.enclosing = in.listener ? &in : in.enclosing;

    // Layers rotated about X or Y are not descended into, and no local point is computed for them.
    if (!layer->IsRotatedXY()) {
        local = layer->ToLocal(point);
        // Index walk: a listener may not change the tree, but a stale index must not
        // read past the end if one does.
        for (size_t i = layer->children.size(); i-- > 0;) {
            if (i >= layer->children.size())
                continue;
            if (GEResultEnum result = Walk(layer->children[i], level, context))
                return result;
            // A descendant took the hit, so nothing else is tested.
            if (context.state == kHitTaken)
                return GE_OK;
            // A claim made for a deeper layer keeps unwinding. When the claiming layer's own loop
            // is reached, the claim is cleared, the remaining children are skipped and the layer
            // itself is still tested below.
            if (context.state == kHitClaimed) {
                if (context.claimingLayer != layer)
                    return GE_OK;
                context.state = kHitNotTaken;
                context.claimingLayer = nullptr;
                break;
            }
        }
        // No claim survives past this layer's children.
        if (context.state == kHitClaimed)
            context.state = kHitNotTaken;
    }

    // Neither this layer nor any ancestor has a listener to tell, so testing this layer would have
    // no effect.
    if (!layer->hitListener && !level.enclosing)
        return GE_OK;
    // The point must lie in the local bounds, hits must be enabled and the pixel test must pass.
    // The base Layer pixel test always fails, so only subclasses can accept a hit.
    if (!layer->hasLocalBounds || !InsideLocalBounds(layer->localBounds, local) || !layer->hitEnabled ||
        !layer->HitTestPoint(local))
        return GE_OK;

    // The hit is recorded first, and then the layer's own listener is told, or otherwise the
    // nearest enclosing level's layer and listener.
    context.state = kHitTaken;
    context.hitPoint = local;
    context.acceptingLayer = layer;
    context.claimingLayer = nullptr;
    if (layer->hitListener)
        return Notify(context, layer, level, false, false);
    return Notify(context, level.enclosing->layer, *level.enclosing, false, false);
}

// Update runs first so the cached boxes match the current tree. The top level has no listener, so
// the root sees no enclosing level. taken ends true only if the state is still kHitTaken after
// every hook, and a claim leaves it false.
template <typename Event>
GEResultEnum TestSubtree(Layer* layer, const math::Point3& point, bool* taken,
                         const HitTestHookHandle<Event>& hook)
{
    if (taken)
        *taken = false;
    if (!layer || !hook)
        return GE_OK;
    layer->Update();
    Event event;
    event.x = point.x;
    event.y = point.y;
    event.z = point.z;
    math::Point3 p = point;
    HitTestLevel top;
    top.point = &p;
    top.layer = layer;
    HitTestContext<Event> context;
    context.event = &event;
    context.hook = hook.get();
    GEResultEnum result = Walk(layer, top, context);
    if (taken)
        *taken = context.state == kHitTaken;
    return result;
}

// Grows box to the component-wise union of both boxes.
void Widen(math::BoundingBox& box, const math::BoundingBox& other)
{
    box.min.x = std::min(box.min.x, other.min.x);
    box.min.y = std::min(box.min.y, other.min.y);
    box.min.z = std::min(box.min.z, other.min.z);
    box.max.x = std::max(box.max.x, other.max.x);
    box.max.y = std::max(box.max.y, other.max.y);
    box.max.z = std::max(box.max.z, other.max.z);
}

} // namespace

// Children are orphaned, not deleted, so their owner must free them. The layer also removes itself
// from its parent.
Layer::~Layer()
{
    for (Layer* child : children)
        child->parent = nullptr;
    if (parent)
        parent->RemoveChild(this);
}

void Layer::UpdateBounds() {}

bool Layer::HitTestPoint(const math::Point3&)
{
    return false;
}

void Layer::GetChildrenEnd(ChildList::const_iterator* out) const
{
    *out = children.end();
}

void Layer::GetChildren(ChildList::const_iterator* out) const
{
    *out = children.begin();
}

// A child moved from another parent is detached there first. If this layer's transform is marked
// changed, the child is told to rebuild its own. childrenChanged makes the next Update recompute
// this subtree's box.
void Layer::Adopt(Layer* child)
{
    if (child->parent)
        child->parent->RemoveChild(child);
    if (transformChanged)
        child->parentChanged = true;
    child->parent = this;
    childrenChanged = true;
}

// A null child, or the layer itself, is ignored.
void Layer::AddChild(Layer* child)
{
    if (!child || child == this)
        return;
    Adopt(child);
    children.push_back(child);
}

// Front of the list: drawn first and hit-tested last.
void Layer::InsertChild(Layer* child)
{
    if (!child || child == this)
        return;
    Adopt(child);
    children.insert(children.begin(), child);
}

// A layer that is not a child is ignored.
void Layer::RemoveChild(Layer* child)
{
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end())
        return;
    children.erase(it);
    child->parent = nullptr;
    childrenChanged = true;
}

// Builds the local transform as scale, then rotation, then translation, and appends the parent's
// transform to get the world transform. DrawTree draws parents before children, so the parent's
// transform is current here.
void Layer::RebuildTransform()
{
    if (!transformChanged && !parentChanged)
        return;
    transform.Reset();
    if (scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f)
        transform.Scale(scale.x, scale.y, scale.z);
    if (rotation.x != 0.0f || rotation.y != 0.0f || rotation.z != 0.0f)
        transform.Rotate(rotation.x, rotation.y, rotation.z);
    if (position.x != 0.0f || position.y != 0.0f || position.z != 0.0f)
        transform.Translate(position.x, position.y, position.z);
    if (parent)
        transform.Append(parent->transform);
    transformChanged = true;
    // Every child's world transform includes this one, so each child is marked for a rebuild.
    for (Layer* child : children)
        child->parentChanged = true;
    parentChanged = false;
}

// Chained layers multiply their opacity by the parent's effective opacity; unchained ones multiply
// by the parent's baseOpacity only. Example: a chained root at 0.5 has effective 0.5, a chained
// child at 0.8 gets 0.4, and an unchained grandchild at 1 gets the child's base 0.8, not 0.4.
GEResultEnum Layer::DrawSelf(render::Graphics* g)
{
    RebuildTransform();
    if (opacityChain) {
        baseOpacity = opacity;
        effectiveOpacity = opacity * (parent ? parent->effectiveOpacity : 1.0f);
    } else {
        baseOpacity = parent ? parent->baseOpacity : 1.0f;
        effectiveOpacity = opacity * baseOpacity;
    }
    return Draw(g);
}

// A hidden layer hides its whole subtree. Children are drawn in index order, so later ones cover
// earlier ones. Any non-GE_OK result from a hook or a draw stops the rest of the tree.
GEResultEnum Layer::DrawTree(render::Graphics* g)
{
    if (!visible)
        return GE_OK;
    if (preDraw) {
        if (GEResultEnum result = (*preDraw)(g, this))
            return result;
    }
    if (GEResultEnum result = DrawSelf(g))
        return result;
    for (size_t i = 0; i < children.size(); ++i) {
        if (GEResultEnum result = children[i]->DrawTree(g))
            return result;
    }
    if (postDraw)
        return (*postDraw)(g, this);
    return GE_OK;
}

// Returns true when this layer's parentBounds was recomputed. Children update first so that their
// parentBounds are current before they are merged here.
bool Layer::Update()
{
    bool changed = false;
    if (hasLocalBounds && !localBoundsValid) {
        UpdateBounds();
        localBoundsValid = true;
        changed = true;
    }
    for (Layer* child : children) {
        if (child->Update())
            changed = true;
    }
    if (childrenChanged) {
        childrenChanged = false;
        changed = true;
    }
    // With nothing changed but the box marked invalid, only the parent-space box is rederived from
    // the cached subtree box.
    if (!changed) {
        if (subtreeBoundsValid)
            return false;
        ComputeParentBounds();
        return true;
    }
    // The subtree box is in this layer's local space: the children's parent-space boxes joined
    // with its own local bounds.
    subtreeBounds.Reset();
    for (Layer* child : children)
        Widen(subtreeBounds, child->parentBounds);
    if (hasLocalBounds)
        Widen(subtreeBounds, localBounds);
    ComputeParentBounds();
    return true;
}

// Maps the subtree box into the parent's space by scale, then rotation, then translation, in the
// same order as the draw transform. A box equal to an empty default box is passed through as it
// is, so translation cannot turn it into a real region.
void Layer::ComputeParentBounds()
{
    subtreeBoundsValid = true;
    parentBounds = subtreeBounds;
    math::BoundingBox empty;
    if (BoxesEqual(parentBounds, empty))
        return;
    math::Point3& mn = parentBounds.min;
    math::Point3& mx = parentBounds.max;
    // Example: scale.x -2 turns x 0..10 into 0..-20, and the swap below makes it -20..0.
    if (scale.x != 1.0f) {
        mn.x *= scale.x;
        mx.x *= scale.x;
    }
    if (scale.y != 1.0f) {
        mn.y *= scale.y;
        mx.y *= scale.y;
    }
    if (scale.z != 1.0f) {
        mn.z *= scale.z;
        mx.z *= scale.z;
    }
    // A negative (mirroring) scale swaps the ends of an axis; keep the box ordered.
    if (mn.x > mx.x)
        std::swap(mn.x, mx.x);
    if (mn.y > mx.y)
        std::swap(mn.y, mx.y);
    if (mn.z > mx.z)
        std::swap(mn.z, mx.z);

    // With X or Y rotation all eight corners go through the Euler matrix and the box around them
    // is kept.
    if (Rotated(rotation.x) || Rotated(rotation.y)) {
        const math::Matrix4 e = math::Transform3D::EulerMatrix(rotation.x, rotation.y, rotation.z);
        math::BoundingBox rotatedBox;
        for (int i = 0; i < 8; ++i) {
            math::Point3 c;
            parentBounds.GetCorner(i, &c);
            const double x = double(c.x) * e.m[0][0] + double(c.y) * e.m[1][0] + double(c.z) * e.m[2][0];
            const double y = double(c.x) * e.m[0][1] + double(c.y) * e.m[1][1] + double(c.z) * e.m[2][1];
            const double z = double(c.x) * e.m[0][2] + double(c.y) * e.m[1][2] + double(c.z) * e.m[2][2];
            rotatedBox.AddPoint(math::Point3{float(x), float(y), float(z)});
        }
        parentBounds = rotatedBox;
    } else if (Rotated(rotation.z)) {
        const double c = std::cos(double(rotation.z)), s = std::sin(double(rotation.z));
        math::BoundingBox rotatedBox;
        const float xs[2] = {mn.x, mx.x}, ys[2] = {mn.y, mx.y};
        for (float cx : xs) {
            for (float cy : ys) {
                // Row-vector rotation, the same as the draw transform's.
                const double x = cx * c - cy * s;
                const double y = cx * s + cy * c;
                rotatedBox.AddPoint(math::Point3{float(x), float(y), mn.z});
            }
        }
        rotatedBox.max.z = mx.z;
        parentBounds = rotatedBox;
    }
    if (position.x != 0.0f) {
        parentBounds.min.x += position.x;
        parentBounds.max.x += position.x;
    }
    if (position.y != 0.0f) {
        parentBounds.min.y += position.y;
        parentBounds.max.y += position.y;
    }
    if (position.z != 0.0f) {
        parentBounds.min.z += position.z;
        parentBounds.max.z += position.z;
    }
}

bool Layer::IsRotatedXY() const
{
    return Rotated(rotation.x) || Rotated(rotation.y);
}

// Inverts the draw transform: subtracts the position, rotates by minus the Z angle and divides by
// the scale. X and Y rotation are ignored. Example: position (10, 0), rotation.z 90 degrees, point
// (10, 5) gives (5, 0), and drawing (5, 0) lands on (10, 5).
math::Point3 Layer::ToLocal(const math::Point3& p) const
{
    math::Point3 q{p.x - position.x, p.y - position.y, p.z - position.z};
    if (Rotated(rotation.z)) {
        const float c = std::cos(rotation.z), s = std::sin(rotation.z);
        q = math::Point3{q.x * c + q.y * s, q.y * c - q.x * s, q.z};
    }
    if (scale.x != 1.0f)
        q.x /= scale.x;
    if (scale.y != 1.0f)
        q.y /= scale.y;
    if (scale.z != 1.0f)
        q.z /= scale.z;
    return q;
}

// Converts from the root down. A layer rotated about X or Y returns its parent's local point
// unchanged.
math::Point3 Layer::GlobalToLocal(const math::Point3& p) const
{
    math::Point3 q = parent ? parent->GlobalToLocal(p) : p;
    if (IsRotatedXY())
        return q;
    return ToLocal(q);
}

// Without a hook nothing is walked and the result is GE_OK.
GEResultEnum Layer::HitTestWalk(HitTestLevel& in, HitTestContext<OnMouseDown>& context)
{
    return context.hook ? Walk(this, in, context) : GE_OK;
}

GEResultEnum Layer::HitTestWalk(HitTestLevel& in, HitTestContext<OnMouseUp>& context)
{
    return context.hook ? Walk(this, in, context) : GE_OK;
}

GEResultEnum Layer::HitTestWalk(HitTestLevel& in, HitTestContext<OnMouseMove>& context)
{
    return context.hook ? Walk(this, in, context) : GE_OK;
}

GEResultEnum Layer::HitTestWalk(HitTestLevel& in, HitTestContext<OnMouseDrag>& context)
{
    return context.hook ? Walk(this, in, context) : GE_OK;
}

GEResultEnum Layer::HitTestWalk(HitTestLevel& in, HitTestContext<OnMouseWheel>& context)
{
    return context.hook ? Walk(this, in, context) : GE_OK;
}

// Uses the mouse-move hook.
GEResultEnum TestMove(Layer* layer, const math::Point3& point, bool* taken)
{
    return TestSubtree<OnMouseMove>(layer, point, taken, MouseMoveHook());
}

// Uses the mouse-drag hook.
GEResultEnum TestDrag(Layer* layer, const math::Point3& point, bool* taken)
{
    return TestSubtree<OnMouseDrag>(layer, point, taken, MouseDragHook());
}

} // namespace layer
