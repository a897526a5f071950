/*
 * A screen button read from a layered document. The constructor splits the folder name at '_' into
 * a style and the button's name. It takes the click rectangle from the layer "button/<folder>/pos"
 * and an optional label rectangle from "button/<folder>/label". It fills a normal and an over
 * frame from the pictures "button/<style>_normal" and "button/<style>_over", which every button of
 * that style shares. update grows the scale while hovered. draw applies that scale to both picture
 * and label, and onHover and onPress test the frame rectangle through hitTest.
 */
#include "Source/TD/Hud/HUDButtonOver.h"

#include "Core/Base/CsvLineTokenizer.h"
#include "Core/Base/ImageInfo.h"
#include "Core/Base/Log.h"
#include "Core/File/ImageContainer.h"
#include "Core/File/Path.h"
#include "Core/Render/Graphics.h"
#include "Core/Render/Image.h"
#include "Source/TD/Hud/TextFit.h"

#include <algorithm>

HUDButtonOver::HUDButtonOver(file::ImageContainer* document, const std::wstring& folder)
    : normalFrame(std::make_unique<TDFrameEntry>()), overFrame(std::make_unique<TDFrameEntry>())
{
    // The first piece picks the shared picture pair and the second becomes `name`, so buttons of
    // one style differ only by folder.
    WideTokenizer tokens(folder, L'_', true);
    std::wstring style;
    tokens.NextToken(&style);
    tokens.NextToken(&name);

    const std::wstring base = L"button/" + folder + L"/";
    const base::ImageInfo* place = document ? document->FindLayer(base + L"pos") : nullptr;
    // Without a placement layer the frames keep the rectangle they were created with; only this
    // log line marks the problem.
    if (!place)
        GE_LOG(L"Screen button '%s' has no placement layer '%spos'.\n") << folder << base;
    // The label rectangle is optional; hasLabel stays false without it, and draw then writes no
    // label even when `label` is set.
    if (const base::ImageInfo* labelPlace = document ? document->FindLayer(base + L"label") : nullptr) {
        hasLabel = true;
        labelRect[0] = labelPlace->x;
        labelRect[1] = labelPlace->y;
        labelRect[2] = labelPlace->width;
        labelRect[3] = labelPlace->height;
    }
    // Both frames get the same rectangle and differ only in picture; a missing picture leaves
    // mImage empty, and draw then skips the picture but still writes the label.
    auto fill = [&](TDFrameEntry& frame, const std::wstring& picture) {
        if (place) {
            frame.mX = place->x;
            frame.mY = place->y;
            frame.mWidth = place->width;
            frame.mHeight = place->height;
        }
        frame.mName = file::GetFileNameWithoutExtension(picture);
        frame.mImage = LoadLayerImage(document, picture);
        if (document && !document->FindLayer(picture))
            GE_LOG(L"Screen button '%s': the picture '%s' is missing.\n") << folder << picture;
    };
    fill(*normalFrame, L"button/" + style + L"_normal");
    fill(*overFrame, L"button/" + style + L"_over");
}

HUDButtonOver::~HUDButtonOver() = default;

void HUDButtonOver::draw(render::Graphics* graphics)
{
    if (!visible)
        return;
    const TDFrameEntry* frame = currentFrame();
    if (frame->mImage) {
        auto draw = graphics->DrawImage(frame->mImage.get());
        draw.SetAlign(2, 2);
        // ScaledAt scales before it translates, so the hover growth happens about the anchor at
        // the rectangle's centre shifted by xOffset; e.g. a 200×80 frame at (100, 40) with xOffset
        // 0 is anchored at (200, 80).
        MakeTransformedImageDraw(std::move(draw), ScaledAt(scale, frame->mX + frame->mWidth * 0.5f + xOffset,
                                                           frame->mY + frame->mHeight * 0.5f));
    }
    // The label is written in opaque white, whatever colour an earlier draw left set.
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (font)
        (void)graphics->SetFont(font); // the handle holds a font: it cannot fail
    if (hasLabel && !label.empty()) {
        auto draw = graphics->DrawText(label);
        draw.SetAlign(2, 2);
        // The label's scale is the hover scale times the fit scale, so a long label shrinks to its
        // box and still grows with the button.
        MakeTransformedImageDraw(std::move(draw),
                                 ScaledAt(scale * labelScale(), labelRect[0] + labelRect[2] * 0.5f + xOffset,
                                          labelRect[1] + labelRect[3] * 0.5f));
    }
}

float HUDButtonOver::labelScale() const
{
    return font ? OneLineScale(font.Get(), label, labelRect[2], labelRect[3]) : 1.0f;
}

// Growth runs at 0.5 per second up to 1.1, and the shrink runs at 1 per second down to 1.0; e.g.
// 0.1 s of hover from 1.0 gives 1.05.
void HUDButtonOver::update(float dt)
{
    time += dt;
    if (hovered)
        scale = std::min(scale + dt * 0.5f, 1.1f);
    else
        scale = std::max(scale - dt, 1.0f);
}

// All four edges are inclusive, and only x is shifted by xOffset; an invisible button never hits,
// so it can be neither hovered nor pressed.
bool HUDButtonOver::hitTest(int x, int y)
{
    if (!visible)
        return false;
    const TDFrameEntry* frame = currentFrame();
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    return fx >= frame->mX + xOffset && fx <= frame->mX + frame->mWidth + xOffset && fy >= frame->mY &&
           fy <= frame->mY + frame->mHeight;
}

bool HUDButtonOver::onPress(int x, int y)
{
    // Every press overwrites the flag, so a press outside the button clears an earlier one.
    pressed = hitTest(x, y) ? 1 : 0;
    return pressed != 0;
}

bool HUDButtonOver::onHover(int x, int y)
{
    hovered = hitTest(x, y) ? 1 : 0;
    return hovered != 0;
}
