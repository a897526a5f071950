/*
 * Shows a window that steps through newly unlocked items, one per click. The constructor looks up,
 * for each id, the layer named "icons/id<N>" among the screen document's "icons/" layers and turns
 * it into a hidden frame. It adds the frame to images and icons and adds the id to items, so those
 * lists grow in step. showItem makes the matching icon visible and sets the localized message.
 * click moves current through items on each "ok" from the base window and returns "ok" once it
 * passes the last one.
 */
#include "Source/TD/Screens/HUDUnlockMessage.h"

#include "Core/Base/Log.h"
#include "Core/File/ImageContainer.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/World/TDMap.h"

#include <algorithm>

namespace {

std::wstring IconKey(int id)
{
    // The key must equal a layer name exactly, e.g. id 7 gives "icons/id7".
    return L"icons/id" + std::to_wstring(id);
}

} // namespace

HUDUnlockMessage::HUDUnlockMessage(const std::vector<int>& ids)
{
    (void)load(kDocument); // a document that cannot be opened is logged and leaves the window empty
    document = OpenScreenDocument(kDocument, L"unlock message");
    std::vector<std::wstring> layers;
    // Without a document, layers stays empty, so no icon is made and items ends up empty.
    if (document)
        document->ListLayers(L"icons/", true, layers, false);
    for (int id : ids) {
        const std::wstring key = IconKey(id);
        // An id that appears twice in ids matches again and adds a second frame and item, so it is
        // shown twice.
        for (const std::wstring& layer : layers) {
            if (layer != key)
                continue;
            TDFrameEntry* frame = MakeFrameFromLayer(document.get(), layer);
            if (!frame)
                continue;
            // Frames start hidden; showItem later makes only the current one visible.
            frame->mVisible = false;
            images.push_back(frame);
            icons.push_back(frame);
            // An id is added only when its frame was made, so ids without an icon layer are
            // skipped entirely.
            items.push_back(id);
        }
    }
    if (items.empty())
        GE_LOG(L"Unlock message: none of the %d items has an icon in '%s'; nothing is shown.\n")
            << static_cast<int>(ids.size()) << kDocument;
    sortImages();
    font = GameFont(L"td/data/fonts/main_32_2");
    setText(L"caption", LocalStrings::Instance()->get(L"unlock_caption"));
    setText(L"button", LocalStrings::Instance()->get(L"unlock_button"));
    // current is an index into items, starting at the first one shown below.
    current = 0;
    if (TDMap* level = CurrentLevel()) {
        level->hud()->fadeState = 0;
        level->hud()->fadeTime = 0.0f;
    }
    if (!items.empty())
        showItem(items.front());
}

HUDUnlockMessage::~HUDUnlockMessage() = default;

void HUDUnlockMessage::showItem(int id)
{
    const std::wstring key = IconKey(id);
    for (TDFrameEntry* icon : icons) {
        // Every icon is assigned on each call, so only an icon whose name equals the key stays
        // visible; its text comes from the key "unlock_<id>", e.g. "unlock_7".
        icon->mVisible = icon->mName == key;
        if (icon->mVisible)
            setText(L"message", LocalStrings::Instance()->get(L"unlock_" + std::to_wstring(id)));
    }
}

std::wstring HUDUnlockMessage::click(int x, int y)
{
    // Nothing to step through: the first click closes the message.
    if (items.empty())
        return L"ok";
    // Only an "ok" from the base window advances; any other result keeps the current item and the
    // window.
    if (HUDWindow::click(x, y) != L"ok")
        return std::wstring();
    ++current;
    // With 3 items, clicks move current to 1, then 2, and the third click reaches 3 and closes.
    if (current >= items.size())
        return L"ok";
    showItem(items[current]);
    return std::wstring();
}

FontHandle HUDUnlockMessage::textFont(const std::wstring& name) const
{
    if (name == L"caption")
        return HUDWindow::textFont(name);
    // Only the caption keeps the window's own font; the button uses the 42 font and every other
    // text the 32 font.
    return GameFont(name == L"button" ? L"td/data/fonts/main_42_2" : L"td/data/fonts/main_32_2");
}
