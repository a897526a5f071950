#pragma once
// The registry of sprite descriptions: layered images whose folders hold the frames
// of a tower, unit, drop or interface set, one sub-folder per animation or marker.
#include "Core/Base/OwnedPointers.h"
#include "Core/Base/Singletone.h"
#include "Source/TD/World/TDFrameEntry.h"
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace render {
class Render;
}
namespace tinyxml2 {
class XMLElement;
}

class TDFrameEntry;

struct SpriteDescription {
    SpriteDescription() = default;
    ~SpriteDescription();
    SpriteDescription(const SpriteDescription&) = delete;
    SpriteDescription& operator=(const SpriteDescription&) = delete;

    // The frames of one animation or marker ("" = layers directly in the folder); an
    // empty list when the description has none of that name.
    const std::vector<TDFrameEntry*>& frames(std::string_view animation) const;
    // The largest x + width and y + height over every frame (0, 0 without frames).
    void extent(float* width, float* height) const;

    std::wstring name;       // "td/" + folder name (or + "psd" path)
    std::wstring secondName; // "td/" + "img" path, when the description has one
    // Names ordered by length first, then by their bytes: every unit asks for its lists
    // by name each frame, and a lookup then mostly compares lengths. Found by any string
    // type, a literal without a copy.
    struct ListNameOrder {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const
        {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        }
    };
    std::map<std::string, OwnedPointers<TDFrameEntry>, ListNameOrder> lists;
};

class TDResources : public base::Singletone<TDResources> {
public:
    // The sub-folder names a description reads; others are ignored.
    static const char* const kListNames[];
    static const int kListNameCount;
    // The interface parts' folder, loaded with the level object.
    static const wchar_t* const kInterfacePartsFolder;
    // The units' and each tower family's folders: only a level draws from them, so
    // they are loaded by the first level load rather than at start.
    static std::vector<std::wstring> levelSpriteFolders();
    // Every sprite description folder a level draws from: the level's and the
    // interface parts'.
    static std::vector<std::wstring> spriteFolders();

    ~TDResources() override;

    // Frame `frame` of list `animation` of the loaded description `description`; null
    // when any of the three is missing. Never loads.
    TDFrameEntry* getFrame(const std::wstring& description, const std::string& animation,
                           const std::wstring& frame) const;
    // The loaded description of that name (or second name), else null.
    SpriteDescription* find(const std::wstring& name) const;
    // The description of that name, loading the layered image `name` on a miss; null
    // when the image does not yield it.
    SpriteDescription* findOrLoad(const std::wstring& name);
    // Opens a layered image and registers one description per folder, named "td/" +
    // the folder's name; folders already registered are skipped. Returns the count
    // registered.
    int loadContainer(const std::wstring& path);
    // The description keyed by the element's "psd" and "img" attributes (paths below
    // "td/"), loaded on first request; null for an element with neither.
    SpriteDescription* getDescription(const tinyxml2::XMLElement* element);
    // Loads the level sprite folders unless they are loaded already.
    void loadLevelFolders();
    // Deletes every description (the level object's teardown).
    void clear();

    // Set while the level sprite folders wait for the first level: getDescription then
    // answers from the loaded descriptions only, so that the sheets read before any
    // level neither look for their frames nor load their images.
    bool levelFoldersWait = false;

    // Where textures are loaded; null means the game application's renderer.
    render::Render* renderer = nullptr;
    OwnedPointers<SpriteDescription> mDescriptions; // in load order

private:
    bool mLevelFoldersLoaded = false;

    render::Render* activeRenderer() const;
    SpriteDescription* loadImageDescription(const std::wstring& name);
};
