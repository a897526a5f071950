/*
 * Loads and looks up sprite descriptions. loadContainer opens a layered image and turns each of
 * its folders into a SpriteDescription, whose lists hold one TDFrameEntry per layer found under
 * each name in kListNames; loadImageDescription instead wraps a single plain image as a one-frame
 * description. getDescription resolves an element's psd and img attributes, loading on a miss
 * unless levelFoldersWait is set. find, getFrame and findOrLoad search mDescriptions linearly.
 * clear empties the registry and lets loadLevelFolders load again.
 */
#include "Source/TD/World/TDResources.h"

#include "Core/Base/ImageInfo.h"
#include "Core/Base/Log.h"
#include "Core/Base/StringEncoding.h"
#include "Core/File/FileManager.h"
#include "Core/File/ImageContainer.h"
#include "Core/Render/Image.h"
#include "Core/Render/ResourceTexture.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TowerFamily.h"

#include <algorithm>
#include <memory>
#include <tinyxml2.h>

// Entry 0, the empty name, reads the layers lying directly in a folder; every other name is read
// as a sub-folder, one list each.
const char* const TDResources::kListNames[] = {
    "",     "rotate", "f_00",    "f_01",  "f_02",    "f_03",  "f_04", "f_05",    "f_06",      "f_07",
    "f_08", "f_09",   "f_10",    "f_11",  "f_12",    "f_13",  "f_14", "f_15",    "blast",     "idle",
    "shot", "walk",   "walk_up", "death", "special", "pivot", "fire", "s_point", "base_point"};
// Derived from the array itself, so it stays 29 as long as the table above has 29 names.
const int TDResources::kListNameCount = static_cast<int>(sizeof(kListNames) / sizeof(kListNames[0]));

const wchar_t* const TDResources::kInterfacePartsFolder = L"td/data/ui_parts";

std::vector<std::wstring> TDResources::levelSpriteFolders()
{
    std::vector<std::wstring> folders = {L"td/units/t1units", L"td/units/t2units", L"td/units/t3units"};
    for (const TowerFamily& family : kTowerFamilies)
        folders.push_back(std::wstring(L"td/towers/") + family.folder);
    return folders;
}

std::vector<std::wstring> TDResources::spriteFolders()
{
    std::vector<std::wstring> folders = levelSpriteFolders();
    folders.push_back(kInterfacePartsFolder);
    return folders;
}

namespace {

// A shared empty list lets frames() return a reference for an unknown animation.
const std::vector<TDFrameEntry*> kNoFrames;

} // namespace

SpriteDescription::~SpriteDescription() = default;

const std::vector<TDFrameEntry*>& SpriteDescription::frames(std::string_view animation) const
{
    const auto it = lists.find(animation);
    return it == lists.end() ? kNoFrames : it->second.items();
}

void SpriteDescription::extent(float* width, float* height) const
{
    float w = 0.0f, h = 0.0f;
    for (const auto& [list, frames] : lists)
        for (const TDFrameEntry* frame : frames) {
            // Measured from the origin, not from the smallest x: a frame at x 10 with width 30
            // gives a width of 40.
            w = std::max(w, frame->mX + frame->mWidth);
            h = std::max(h, frame->mY + frame->mHeight);
        }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

TDResources::~TDResources()
{
    clear();
}

void TDResources::clear()
{
    mDescriptions.clear();
    // Clearing the flag lets the next loadLevelFolders reload the folders whose descriptions were
    // just deleted.
    mLevelFoldersLoaded = false;
    levelFoldersWait = false;
}

void TDResources::loadLevelFolders()
{
    if (mLevelFoldersLoaded)
        return;
    // A folder that fails to open is only logged by loadContainer; the set still counts as loaded
    // afterwards.
    for (const std::wstring& folder : levelSpriteFolders())
        loadContainer(folder);
    mLevelFoldersLoaded = true;
    // Ending the wait lets getDescription load on a miss again.
    levelFoldersWait = false;
}

render::Render* TDResources::activeRenderer() const
{
    return renderer ? renderer : GameRenderer();
}

SpriteDescription* TDResources::find(const std::wstring& name) const
{
    // The first match in load order wins. An empty secondName is never compared, so an empty name
    // can match only through name itself.
    for (SpriteDescription* description : mDescriptions)
        if (description->name == name ||
            (!description->secondName.empty() && description->secondName == name))
            return description;
    return nullptr;
}

TDFrameEntry* TDResources::getFrame(const std::wstring& description, const std::string& animation,
                                    const std::wstring& frame) const
{
    // Unlike find, only the primary name is checked. The first description with that name decides:
    // a missing list or frame there returns null without trying later descriptions.
    for (SpriteDescription* candidate : mDescriptions) {
        if (candidate->name != description)
            continue;
        const auto list = candidate->lists.find(animation);
        if (list == candidate->lists.end())
            return nullptr;
        for (TDFrameEntry* entry : list->second)
            if (entry->mName == frame)
                return entry;
        return nullptr;
    }
    return nullptr;
}

SpriteDescription* TDResources::findOrLoad(const std::wstring& name)
{
    if (SpriteDescription* found = find(name))
        return found;
    // The container at path name registers "td/" plus each of its folder names, so this second
    // lookup succeeds only when one of those equals name.
    loadContainer(name);
    return find(name);
}

int TDResources::loadContainer(const std::wstring& path)
{
    // Hundreds of frames are looked up in a few folders that do not change meanwhile.
    file::FileManager* files = file::FileManager::Instance();
    const file::FileManager::LookupBurst burst(*files);
    // The unique_ptr closes the container on every return below, including the early one.
    std::unique_ptr<file::ImageContainer> container(files->OpenImageContainer(path));
    if (!container) {
        GE_LOG(L"Sprite description '%s' could not be opened.\n") << path;
        return 0;
    }
    render::Render* target = activeRenderer();
    // Pages that cannot be used: the first is told, the others counted below.
    const resource::ResourceTexture::PageTally pages;
    std::vector<std::wstring> folders;
    container->ListFolders(L"", folders, true);
    int registered = 0;
    for (const std::wstring& folder : folders) {
        const std::wstring name = L"td/" + folder;
        // A folder already registered, by this container or an earlier one, keeps its first
        // description, and no new one is built.
        if (find(name))
            continue;
        auto* description = new SpriteDescription;
        description->name = name;
        for (int i = 0; i < kListNameCount; ++i) {
            const std::string list = kListNames[i];
            // operator[] creates every list even when no layers exist, so a loaded description
            // holds all 29 names, and frames() returns that empty list rather than kNoFrames.
            OwnedPointers<TDFrameEntry>& frames = description->lists[list];
            // Folder "tower" with list "idle" gives the prefix "tower/idle/"; the empty list gives
            // "tower/".
            const std::wstring prefix = folder + L"/" + (list.empty() ? L"" : ConvertToWide(list) + L"/");
            std::vector<std::wstring> layers;
            container->ListLayers(prefix, false, layers, false);
            for (const std::wstring& layer : layers) {
                auto* entry = new TDFrameEntry;
                entry->mName = layer;
                entry->mImage = LoadImageHandle(target, layer, container.get(), nullptr);
                // Without layer info, the frame keeps TDFrameEntry's default position, size and
                // alpha.
                if (const base::ImageInfo* info = container->FindLayer(layer)) {
                    entry->mX = info->x;
                    entry->mY = info->y;
                    entry->mWidth = info->width;
                    entry->mHeight = info->height;
                    // An opacity of 255 gives alpha 1.0, and 128 gives about 0.5.
                    entry->mColor.w = static_cast<float>(info->opacity) / 255.0f;
                }
                frames.push_back(entry);
            }
        }
        mDescriptions.push_back(description);
        ++registered;
    }
    // A single bad page is covered by the tally's own message; from two pages on, this one summary
    // line carries the total.
    if (pages.Count() > 1)
        GE_LOG(L"Sprite description '%s': %d atlas pages are missing, damaged or of another size than their "
               L"frames (the first is told above); their frames are drawn without art.\n")
            << path << pages.Count();
    return registered;
}

SpriteDescription* TDResources::loadImageDescription(const std::wstring& name)
{
    base::ImageInfo info;
    ImageHandle image = LoadImageHandle(activeRenderer(), name, nullptr, &info);
    if (!image) {
        GE_LOG(L"Sprite image '%s' could not be loaded.\n") << name;
        return nullptr;
    }
    auto* entry = new TDFrameEntry;
    entry->mName = name;
    entry->mImage = image;
    // Position stays at the default, so the frame's extent equals the image size.
    entry->mWidth = static_cast<float>(image->GetWidth());
    entry->mHeight = static_cast<float>(image->GetHeight());
    auto* description = new SpriteDescription;
    description->name = name;
    // Both names are the path, so find matches it either way. The frame goes into the "" list, the
    // one that frames("") reads.
    description->secondName = name;
    description->lists[""].push_back(entry);
    mDescriptions.push_back(description);
    return description;
}

SpriteDescription* TDResources::getDescription(const tinyxml2::XMLElement* element)
{
    if (!element)
        return nullptr;
    const char* psd = element->Attribute("psd");
    const char* img = element->Attribute("img");
    std::wstring psdName, imgName;
    // A name that fails conversion is cleared and then treated as if the attribute were absent.
    if (psd && *psd && !TryConvertToWide(psd, psdName, L"sprite description name"))
        psdName.clear();
    if (img && *img && !TryConvertToWide(img, imgName, L"sprite image name"))
        imgName.clear();
    SpriteDescription* description = nullptr;
    if (!psdName.empty())
        description = levelFoldersWait ? find(L"td/" + psdName) : findOrLoad(L"td/" + psdName);
    if (!imgName.empty()) {
        const std::wstring key = L"td/" + imgName;
        if (description) {
            // With both attributes, the img key becomes the psd description's second name if it
            // has none, so later lookups by that key reach it; a second name already set is kept.
            if (description->secondName.empty())
                description->secondName = key;
        } else if (!(description = find(key)) && !levelFoldersWait) {
            description = loadImageDescription(key);
        }
    }
    return description;
}
