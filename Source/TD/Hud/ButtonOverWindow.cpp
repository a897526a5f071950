/*
 * Hands a HUDWindow's drawing, timing and pointer events to an owned list of HUDButtonOver, and
 * lets that list alone answer clicks. draw and update run the window first and then each button;
 * hover, press and release reach only the buttons. addButtonsFromDocument fills the list from an
 * image document, one button per folder.
 */
#include "Source/TD/Hud/ButtonOverWindow.h"

#include "Core/File/ImageContainer.h"
#include "Source/TD/Audio/SoundTags.h"
#include "Source/TD/Hud/TDButtonFrame.h"
#include "Source/TD/Shell/LocalStrings.h"

#include <algorithm>

ButtonOverWindow::~ButtonOverWindow()
{
    // Front first, each off the list before it goes.
    while (!overButtons.empty())
        overButtons.erase(overButtons.front());
}

void ButtonOverWindow::draw(render::Graphics* graphics)
{
    HUDWindow::draw(graphics);
    for (HUDButtonOver* button : overButtons)
        button->draw(graphics);
}

void ButtonOverWindow::update(float dt)
{
    HUDWindow::update(dt);
    for (HUDButtonOver* button : overButtons)
        button->update(dt);
}

void ButtonOverWindow::onMouseMove(int x, int y)
{
    // HUDWindow::onMouseMove is not called here, unlike in moveFramesAndButtons, so the plain
    // frames do not follow the pointer.
    for (HUDButtonOver* button : overButtons)
        button->onHover(x, y);
}

void ButtonOverWindow::moveFramesAndButtons(int x, int y)
{
    HUDWindow::onMouseMove(x, y);
    for (HUDButtonOver* button : overButtons)
        button->onHover(x, y);
}

void ButtonOverWindow::onMousePressed(int x, int y)
{
    for (HUDButtonOver* button : overButtons)
        button->onPress(x, y);
}

void ButtonOverWindow::onMouseReleased(int x, int y)
{
    for (HUDButtonOver* button : overButtons)
        button->onRelease(x, y);
}

std::wstring ButtonOverWindow::click(int x, int y)
{
    // List order decides overlaps: the earliest listed button wins, and the sound plays only on a
    // hit.
    for (HUDButtonOver* button : overButtons)
        if (button->hitTest(x, y)) {
            k2::SoundTags::Instance()->play(L"simple");
            return button->name;
        }
    return std::wstring();
}

void ButtonOverWindow::addButtonsFromDocument(file::ImageContainer* document, const FontHandle& labelFont)
{
    if (!document)
        return;
    // Folders in the order the document lists their first layer.
    std::vector<std::wstring> layers;
    document->ListLayers(L"button/", true, layers, true);
    std::vector<std::wstring> folders;
    for (const std::wstring& layer : layers) {
        // Each listed name is cut at its first slash, so "play/normal" and "play/over" give the
        // folder "play" once; names without a slash give no button.
        const size_t slash = layer.find(L'/');
        if (slash == std::wstring::npos)
            continue;
        std::wstring folder = layer.substr(0, slash);
        // A linear search keeps the first-seen order that a sorted set would lose.
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    }
    for (const std::wstring& folder : folders) {
        // The button reads its own frames from the document by folder; the list owns it from here
        // on.
        auto* button = new HUDButtonOver(document, folder);
        button->label = LocalStrings::Instance()->get(folder);
        button->font = labelFont;
        overButtons.push_back(button);
    }
}
