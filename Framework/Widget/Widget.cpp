/*
 * Keeps a widget tree in step with its frame, frame manager, layer tree and inherited disabled
 * state. AddChild links a child in by list, parent pointer, frame, manager, layer and disabled
 * state. Remove undoes these, telling listeners of each detachment before clearing the pointers.
 * The tree walks (frame, manager, update, hover and focus, disabled state) visit the parent first,
 * go depth first, and return at the first listener result that is not GE_OK, leaving later
 * siblings untouched. The layer's draw hooks follow the listener and are rebound whenever either
 * changes.
 */
#include "Framework/Widget/Widget.h"
#include "Core/Base/Log.h"
#include "Framework/Layer/Layer.h"
#include "Framework/Widget/Frame.h"
#include "Framework/Widget/FrameManager.h"
#include "Framework/Widget/WidgetListener.h"
#include <algorithm>

namespace widget {

Widget::Widget(layer::Layer* layer, bool ownsLayer) : layer(layer), ownsLayer(ownsLayer) {}

Widget::~Widget()
{
    // A frame clears its own field before this runs, so `frame` is another object.
    // A widget being destroyed leaves its frame and parent whatever they answer.
    if (frame) {
        (void)frame->ForgetWidget(this);
        if (frame->manager)
            frame->manager->DropCapture(this);
    }
    if (ownsLayer)
        delete layer;
    // Only children still pointing back here are released. Each loses its parent and its subtree's
    // frame, so its own later destruction calls back into neither this widget nor the frame.
    for (Widget* child : children) {
        if (child->parent == this) {
            child->parent = nullptr;
            child->ForgetFrame();
        }
    }
    // The container's Remove is called directly, so the parent only drops the list entry and runs
    // none of its listener or frame handling for this half-destroyed widget.
    if (parent)
        (void)parent->WidgetContainer::Remove(this, false);
}

void Widget::ForgetFrame()
{
    // Unlike SetFrame(nullptr), no listener hears of this.
    frame = nullptr;
    for (Widget* child : children)
        child->ForgetFrame();
}

bool Widget::IsWithin(const Widget* root) const
{
    // The walk starts at this widget, so a widget is within itself. With A the parent of B,
    // B->IsWithin(A) is true and A->IsWithin(B) is false.
    for (const Widget* w = this; w; w = w->parent) {
        if (w == root)
            return true;
    }
    return false;
}

const TypeId& Widget::GetTypeId() const
{
    return RootTypeId();
}

TypeId& Widget::RootTypeId()
{
    static TypeId root;
    return root;
}

GEResultEnum Widget::NotifyDisabled(bool value)
{
    if (!listener)
        return GE_OK;
    return notifyMode ? listener->OnInheritedDisabledChange(value) : listener->OnDisabledChange(value);
}

GEResultEnum Widget::AddChild(Widget* child, layer::Layer* parentLayer)
{
    if (!child || child == this)
        return GE_FAIL;
    // A second entry would be deleted twice, and an ancestor would make a loop.
    if (child->parent || std::find(children.begin(), children.end(), child) != children.end() ||
        IsWithin(child)) {
        GE_LOG(L"A widget cannot be added where it already has a parent or above itself; remove it first.\n");
        return GE_FAIL;
    }
    // The child is listed and parented before any listener hears of the frame; a failure further
    // on returns at once and leaves it listed.
    if (GEResultEnum result = Add(child))
        return result;
    child->parent = this;
    if (frame) {
        if (GEResultEnum result = child->SetFrame(frame))
            return result;
        if (frame->manager) {
            if (GEResultEnum result = child->SetFrameManager(frame->manager))
                return result;
        }
    }
    // A child's layer goes under parentLayer when one is given, else under this widget's layer,
    // and stays unattached if there is neither.
    layer::Layer* target = parentLayer ? parentLayer : layer;
    if (child->layer && target)
        target->AddChild(child->layer);
    // Only a change is announced: a child already marked inherited-disabled is not told again.
    if (CountsDisabled() && !child->inheritedDisabled) {
        child->inheritedDisabled = true;
        if (GEResultEnum result = child->NotifyDisabled(true))
            return result;
        return child->PropagateDisabled();
    }
    return GE_OK;
}

GEResultEnum Widget::Remove(Widget* child, bool clearHover)
{
    // Nothing is undone for a widget that is not ours.
    if (std::find(children.begin(), children.end(), child) == children.end())
        return GE_FAIL;
    if (CountsDisabled() && child->inheritedDisabled) {
        child->inheritedDisabled = false;
        if (GEResultEnum result = child->NotifyDisabled(false))
            return result;
        if (GEResultEnum result = child->PropagateDisabled())
            return result;
    }
    if (frame) {
        if (clearHover) {
            if (GEResultEnum result = child->ClearHoverAndFocus())
                return result;
        }
        // The frame must not keep pointing into a subtree that leaves it.
        if (GEResultEnum result = frame->ForgetWidget(child))
            return result;
        // The manager is dropped before the frame, the reverse of AddChild. The child's own
        // listener is called directly, and its children go through SetFrameManager(nullptr).
        if (frame->manager) {
            frame->manager->DropCapture(child);
            if (child->listener) {
                if (GEResultEnum result = child->listener->OnDetachedFromManager())
                    return result;
            }
            for (size_t i = 0; i < child->children.size(); ++i) {
                if (GEResultEnum result = child->children[i]->SetFrameManager(nullptr))
                    return result;
            }
        }
        GEResultEnum detached = child->listener ? child->listener->OnDetachedFromFrame() : GE_OK;
        // A child whose listener does not answer GE_OK keeps its frame pointers, but it still
        // leaves the list below.
        if (detached == GE_OK) {
            child->frame = nullptr;
            for (size_t i = 0; i < child->children.size(); ++i) {
                if (GEResultEnum result = child->children[i]->SetFrame(nullptr))
                    return result;
            }
        }
    }
    if (GEResultEnum result = WidgetContainer::Remove(child, clearHover))
        return result;
    child->parent = nullptr;
    // The layer is taken from whatever layer holds it, which may be a parentLayer given to
    // AddChild rather than this widget's layer.
    if (child->layer && child->layer->parent)
        child->layer->parent->RemoveChild(child->layer);
    return GE_OK;
}

GEResultEnum Widget::PropagateDisabled()
{
    // A child already matching is skipped, and its subtree is not visited.
    const bool value = CountsDisabled();
    for (size_t i = 0; i < children.size(); ++i) {
        Widget* child = children[i];
        if (child->inheritedDisabled == value)
            continue;
        child->inheritedDisabled = value;
        if (GEResultEnum result = child->NotifyDisabled(value))
            return result;
        if (GEResultEnum result = child->PropagateDisabled())
            return result;
    }
    return GE_OK;
}

GEResultEnum Widget::SetFrame(Frame* newFrame)
{
    // The frame is set before OnAttachedToFrame. On detach it is cleared only after
    // OnDetachedFromFrame answers GE_OK.
    if (newFrame) {
        frame = newFrame;
        if (listener) {
            if (GEResultEnum result = listener->OnAttachedToFrame())
                return result;
        }
    } else {
        if (listener) {
            if (GEResultEnum result = listener->OnDetachedFromFrame())
                return result;
        }
        frame = nullptr;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        if (GEResultEnum result = children[i]->SetFrame(newFrame))
            return result;
    }
    return GE_OK;
}

GEResultEnum Widget::SetFrameManager(FrameManager* manager)
{
    if (listener) {
        GEResultEnum result = manager ? listener->OnAttachedToManager() : listener->OnDetachedFromManager();
        if (result)
            return result;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        if (GEResultEnum result = children[i]->SetFrameManager(manager))
            return result;
    }
    return GE_OK;
}

GEResultEnum Widget::UpdateTree(float dt)
{
    if (listener) {
        if (GEResultEnum result = listener->OnUpdate(dt))
            return result;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        if (GEResultEnum result = children[i]->UpdateTree(dt))
            return result;
    }
    return GE_OK;
}

GEResultEnum Widget::ClearHoverAndFocus()
{
    if (frame) {
        // Hover is cleared through the frame so the frame's own handling runs; focus is simply
        // reset.
        if (frame->hoveredWidget == this) {
            if (GEResultEnum result = frame->SetHoverWidget(nullptr))
                return result;
        }
        if (frame->focusedWidget == this)
            frame->focusedWidget = nullptr;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        if (GEResultEnum result = children[i]->ClearHoverAndFocus())
            return result;
    }
    return GE_OK;
}

void Widget::BindDrawHooks()
{
    if (!layer)
        return;
    // Hooks need both the request and a listener. Otherwise the old hooks are removed, so the
    // layer stops calling an earlier listener.
    if (bindsDrawHooks && listener) {
        using Hook = base::MemberDelegate2<WidgetListener, render::Graphics*, layer::Layer*, GEResultEnum>;
        layer->SetPreDrawCallback(std::make_shared<Hook>(listener, &WidgetListener::OnDrawBegin));
        layer->SetPostDrawCallback(std::make_shared<Hook>(listener, &WidgetListener::OnDrawEnd));
    } else {
        layer->SetPreDrawCallback(nullptr);
        layer->SetPostDrawCallback(nullptr);
    }
}

void Widget::SetListener(WidgetListener* newListener, bool bindDrawHooks)
{
    listener = newListener;
    bindsDrawHooks = bindDrawHooks;
    BindDrawHooks();
}

void Widget::SetLayer(layer::Layer* newLayer, bool owns)
{
    // Setting the current layer again only changes ownership, so a layer is not deleted while it
    // is still set.
    if (newLayer == layer) {
        ownsLayer = owns;
        return;
    }
    if (ownsLayer)
        delete layer;
    layer = newLayer;
    ownsLayer = owns;
    BindDrawHooks();
}

} // namespace widget
