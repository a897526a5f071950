/*
 * Test doubles for the widget framework that append one "<name>:<event>" string per callback to a
 * caller-owned Log, so a test can compare the exact order of events. Recorder is the listener.
 * TestWidget owns a RectHitLayer with the given rectangle, installs its own Recorder as listener
 * and itself as the layer's hit listener, so presses and releases land in the same log under the
 * widget's name. TestBoard writes the same format itself, and its attachResult lets a test choose
 * what OnAttachedToManager returns. The log is not owned, so it must outlive every object writing
 * to it.
 */
#pragma once
// Widgets and boards that write what they are told into a shared log.
#include "Framework/Layer/RectHitLayer.h"
#include "Framework/Widget/BaseBoard.h"
#include "Framework/Widget/FrameManager.h"
#include <string>
#include <vector>

namespace uitest {

using Log = std::vector<std::string>;

// Listener calls as "<name>:<event>".
class Recorder : public widget::WidgetListener {
public:
    Recorder(std::string name, Log* log) : name(std::move(name)), log(log) {}
    // For name "ok" and event "hover1" the entry reads "ok:hover1".
    void Write(const std::string& what) { log->push_back(name + ":" + what); }
    // Each flag callback maps true/false to a "1"/"0" suffix and returns GE_OK; for example,
    // OnDisabledChange(false) logs "disabled0".
    GEResultEnum OnHoverChange(bool on) override { return Put(on ? "hover1" : "hover0"); }
    GEResultEnum OnChildHoverChange(bool on) override { return Put(on ? "within1" : "within0"); }
    GEResultEnum OnDisabledChange(bool on) override { return Put(on ? "disabled1" : "disabled0"); }
    GEResultEnum OnInheritedDisabledChange(bool on) override { return Put(on ? "inherited1" : "inherited0"); }
    // Only the event is logged; the capture info, point and button are ignored.
    GEResultEnum OnCapturedMouseDown(const widget::CaptureInfo&, const math::Point3&, int) override
    {
        return Put("captured-down");
    }
    // Keeps the last move point so a test can check coordinates, then hands on to the base
    // implementation and returns its result.
    GEResultEnum OnCapturedMouseMove(const widget::CaptureInfo& c, const math::Point3& p) override
    {
        lastCaptured = p;
        Write("captured-move");
        return WidgetListener::OnCapturedMouseMove(c, p);
    }
    // Logs first, then returns whatever the base implementation returns rather than GE_OK.
    GEResultEnum OnCapturedMouseUp(const widget::CaptureInfo& c, const math::Point3& p, int b) override
    {
        Write("captured-up");
        return WidgetListener::OnCapturedMouseUp(c, p, b);
    }

    // Shared by the callbacks that have nothing else to do: log the event and report success.
    GEResultEnum Put(const std::string& what)
    {
        Write(what);
        return GE_OK;
    }

    std::string name;
    Log* log;
    // Default-constructed until the first captured move.
    math::Point3 lastCaptured;
};

// A widget with a hit rectangle of its own.
class TestWidget : public widget::Widget, public widget::WidgetHitTestListener {
public:
    TestWidget(const std::string& name, Log* log, const layer::Rect& rect)
        : widget::Widget(new layer::RectHitLayer(rect), true), widget::WidgetHitTestListener(this),
          recorder(name, log)
    {
        // The listener is the member recorder, so it is destroyed together with the widget.
        SetListener(&recorder, false);
        // The static_cast selects the WidgetHitTestListener subobject, whose address can differ
        // from the Widget's under multiple inheritance.
        layer->hitListener = static_cast<widget::WidgetHitTestListener*>(this);
    }
    // Presses and releases go through the recorder, so they carry the same "<name>:" prefix as the
    // listener events.
    GEResultEnum OnWidgetMouseDown(const math::Point3&, const layer::OnMouseDown&) override
    {
        return recorder.Put("press");
    }
    GEResultEnum OnWidgetMouseUp(const math::Point3&, const layer::OnMouseUp&) override
    {
        return recorder.Put("release");
    }

    Recorder recorder;
};

// A board that logs its own lifecycle, hover and press callbacks in Recorder's format, without a
// separate listener.
class TestBoard : public widget::BaseBoard {
public:
    TestBoard(std::string name, Log* log, const layer::Rect& rect) : name(std::move(name)), log(log)
    {
        // hitLayer belongs to BaseBoard, so the rectangle can only be set in the body, once the
        // base is built.
        hitLayer->SetRect(rect);
    }
    // The result of Clear is discarded because a destructor cannot return it.
    ~TestBoard() override { (void)Clear(true, true, false); } // clean-up only
    GEResultEnum OnActivated() override { return Put("activated"); }
    GEResultEnum OnDeactivated() override { return Put("deactivated"); }
    GEResultEnum OnAttachedToManager() override
    {
        (void)Put("attached"); // journaled only: the result under test is attachResult
        // The "attached" entry is written even when attachResult is a failure code.
        return attachResult;
    }
    GEResultEnum OnDetachedFromManager() override { return Put("detached"); }
    GEResultEnum OnHoverChange(bool on) override { return Put(on ? "hover1" : "hover0"); }
    GEResultEnum OnChildHoverChange(bool on) override { return Put(on ? "within1" : "within0"); }
    GEResultEnum OnWidgetMouseDown(const math::Point3&, const layer::OnMouseDown&) override
    {
        return Put("press");
    }

    GEResultEnum Put(const std::string& what)
    {
        log->push_back(name + ":" + what);
        return GE_OK;
    }

    std::string name;
    Log* log;
    // GE_OK by default, so boards attach normally unless a test changes this before attaching.
    GEResultEnum attachResult = GE_OK;
};

// Builds an input::point from two floats, keeping event coordinates short in tests.
inline input::point At(float x, float y)
{
    return input::point{x, y};
}

} // namespace uitest
