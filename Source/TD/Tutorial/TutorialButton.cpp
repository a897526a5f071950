/*
 * The tutorial's skip button, built from the "button/b4_normal" and "button/b4_over" frames of a
 * screen document and labelled with a local string. contains tests a point against the normal
 * image's rectangle at the button's position. onClick, when the button is visible and hit, stops
 * the overlay from taking input, marks the skip as pending on the tutorial, and opens the skip
 * confirmation.
 */
#include "Source/TD/Tutorial/TutorialButton.h"

#include "Core/Base/Log.h"
#include "Core/File/ImageContainer.h"
#include "Core/Render/Image.h"
#include "Framework/Layer/ImageLayer.h"
#include "Source/TD/Hud/HUDDocument.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Tutorial/TDTutorial.h"

#include <cmath>

TutorialButton::TutorialButton(TDTutorial* tutorial, const TDFrameEntry* normal, const TDFrameEntry* over,
                               const std::wstring& label)
    : HUDLayerButton(normal, over, label), tutorial(tutorial)
{
}

TutorialButton* TutorialButton::create(TDTutorial* tutorial)
{
    // Both frames are required: a document that did not open, or one that lacks either frame, logs
    // one line and gives no button.
    std::unique_ptr<file::ImageContainer> document = OpenScreenDocument(kDocument, L"tutorial skip button");
    std::unique_ptr<TDFrameEntry> over(document ? MakeFrameFromLayer(document.get(), L"button/b4_over")
                                                : nullptr);
    std::unique_ptr<TDFrameEntry> normal(document ? MakeFrameFromLayer(document.get(), L"button/b4_normal")
                                                  : nullptr);
    if (!over || !normal) {
        GE_LOG(L"Tutorial skip button '%s' lacks 'button/b4_over' or 'button/b4_normal': no skip button.\n")
            << kDocument;
        return nullptr;
    }
    auto* button = new TutorialButton(tutorial, normal.get(), over.get(),
                                      LocalStrings::Instance()->get(L"tutorial_skip_label"));
    const float cx = over->centerX();
    const float cy = over->centerY();
    // The button is moved onto the over frame's centre only when its position differs from it by
    // more than 0.0002 on either axis.
    if (std::fabs(button->position.x - cx) > 0.0002f || std::fabs(button->position.y - cy) > 0.0002f)
        button->SetPosition(cx, cy, 0.0f);
    // The document moves into the button, so it lives as long as the button does.
    button->document = std::move(document);
    return button;
}

bool TutorialButton::contains(float x, float y) const
{
    // Without a normal layer or image, no point hits.
    if (!normalLayer || !normalImage)
        return false;
    const float left = position.x + normalLayer->position.x;
    const float top = position.y + normalLayer->position.y;
    const float width = static_cast<float>(normalImage->GetWidth());
    const float height = static_cast<float>(normalImage->GetHeight());
    // The edges are excluded: for left 100 and width 40, x = 100 and x = 140 miss, while x = 101
    // hits.
    return left < x && x < left + width && top < y && y < top + height;
}

void TutorialButton::onClick(int x, int y)
{
    if (!visible || !contains(static_cast<float>(x), static_cast<float>(y)))
        return;
    // The overlay stops taking input and the skip is marked pending before the confirmation opens,
    // so the confirmation finds that state already set.
    tutorial->visible = 0;
    tutorial->skipPending = 1;
    tutorial->openSkipConfirmation();
}
