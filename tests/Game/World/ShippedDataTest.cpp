// Every sheet, table and sprite folder that the build generates loads, and holds the
// ids and animations the game relies on.
#include "Core/Base/MemoryStream.h"
#include "Core/Base/StringEncoding.h"
#include "Core/File/FileManager.h"
#include "Core/File/ImageContainer.h"
#include "Core/Render/ImageData.h"
#include "Core/Render/ImageLoader.h"
#include "Source/TD/World/EpisodeTable.h"
#include "Source/TD/World/LevelArt.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/SheetToXml.h"
#include "Source/TD/World/TDAnimationSet.h"
#include "Source/TD/World/TDResources.h"
#include "Source/TD/World/TowerFamily.h"
#include "Source/TD/World/UnitPrototype.h"
#include "Source/TD/World/UnlocksTable.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/SheetStore.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <tinyxml2.h>

namespace {

class ShippedData : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Every later path, such as "td/upgrades.xml" or "td/data/maps/ep01/", is relative, so the
        // working folder must be set before anything loads. GE_BINARY_DIR is joined to "/content"
        // by literal concatenation.
        std::filesystem::current_path(GE_BINARY_DIR "/content");
        for (const std::wstring& folder : TDResources::spriteFolders())
            TDResources::Instance()->loadContainer(folder);
        // This call is what makes store non-null; PrototypesTheGameNamesExist asserts that before
        // using it.
        LoadPrototypeSheets(store);
    }
    // Clearing the singleton stops these registrations from leaking into other suites in the same
    // test binary.
    static void TearDownTestSuite()
    {
        delete store;
        store = nullptr;
        TDResources::Instance()->clear();
    }
    // One store for the whole suite; inline static needs no definition outside the class.
    static inline PrototypeStore* store = nullptr;
};

} // namespace

TEST_F(ShippedData, PrototypesTheGameNamesExist)
{
    ASSERT_NE(store, nullptr);
    // Tower families with their tiers: base ids offered by the build menu, the same in
    // the sheet as in the game's table.
    const std::vector<int> families = ShippedTowerFamilies();
    std::vector<int> table;
    for (const TowerFamily& family : kTowerFamilies)
        table.push_back(family.id);
    std::sort(table.begin(), table.end());
    EXPECT_EQ(families, table);
    for (int base : families) {
        const UnitPrototype* tower = store->find(base);
        ASSERT_NE(tower, nullptr) << base;
        EXPECT_EQ(tower->type, 1) << base;
        // Each family has four tiers at fixed offsets from its base, e.g. base 10000 gives 10001,
        // 10002, 10100 and 10200. A tier must name its base as parent, and tier(levelid) must
        // return that same record pointer, so the tiers hang under the base.
        for (int offset : {1, 2, 100, 200}) {
            const UnitPrototype* tier = store->find(base + offset);
            ASSERT_NE(tier, nullptr) << base + offset;
            EXPECT_EQ(tier->parent, base);
            EXPECT_EQ(tower->tier(tier->levelid), tier) << "tier " << base + offset << " is nested";
        }
    }
    // These are per-record flags and links the game reads; each id named here must be in the
    // sheets.
    EXPECT_TRUE(store->find(30000)->rotating);
    EXPECT_TRUE(store->find(20000)->air) << "darts shoot flying units";
    EXPECT_TRUE(store->find(40000)->boostTower);
    EXPECT_GT(store->find(40100)->goldIncome, 0);
    EXPECT_EQ(store->find(10000)->ammoid, 2003) << "the lobbed shell";
    for (int id : {0, 11, 39, 2001, 2002, 2003, 2004, 3004})
        EXPECT_NE(store->find(id), nullptr) << id;
    EXPECT_GT(store->find(3004)->speed, 0.0f);
    for (int id : {3, 10, 30})
        EXPECT_TRUE(store->find(id)->air) << "air unit " << id;
    EXPECT_FALSE(store->find(1)->air);
    EXPECT_TRUE(store->find(4)->summon);
    EXPECT_TRUE(store->find(5)->raiseDead);
    EXPECT_TRUE(store->find(6)->carrier);
}

TEST_F(ShippedData, EverySpriteTheSheetsNameIsThere)
{
    // Each record that has a psd falls into exactly one class: "unit_" prefix, then "spell_"
    // prefix or being some record's ammoid, else tower. The totals at the end pin each class's
    // count.
    int units = 0, towers = 0, shots = 0;
    std::set<int> ammunition; // the shots the towers fire
    // All ammoids, tiers' included, are gathered before the second pass, so a shot record is known
    // as such however the records are ordered.
    for (const UnitPrototype* prototype : store->records()) {
        ammunition.insert(prototype->ammoid);
        for (const UnitPrototype* child : prototype->children)
            ammunition.insert(child->ammoid);
    }
    for (const UnitPrototype* prototype : store->records()) {
        std::vector<const UnitPrototype*> records = {prototype};
        for (const UnitPrototype* child : prototype->children)
            records.push_back(child);
        for (const UnitPrototype* record : records) {
            // A record without a psd has no sprite and is counted in no class.
            if (record->psd.empty())
                continue;
            ASSERT_NE(record->sprite, nullptr) << record->psd;
            // rfind with position 0 matches only at the start, so this is a starts-with test.
            if (record->psd.rfind("unit_", 0) == 0) {
                ++units;
                for (const char* animation : {"walk", "walk_up", "special", "death"})
                    EXPECT_FALSE(record->sprite->frames(animation).empty())
                        << record->psd << " " << animation;
            } else if (const bool spell = record->psd.rfind("spell_", 0) == 0;
                       spell || ammunition.count(record->id)) {
                // Ammunition: a spell's sprite plays its frames once where it lands and
                // the lobbed shell flies its "fire" frames; neither idles nor blasts.
                ++shots;
                // Spells play their unnamed list and other ammunition its "fire" list.
                EXPECT_FALSE(record->sprite->frames(spell ? "" : "fire").empty()) << record->psd;
            } else {
                ++towers;
                // A tower sprite carries exactly one base_point frame.
                EXPECT_EQ(record->sprite->frames("base_point").size(), 1u) << record->psd;
                if (record->rotating) {
                    // 32 directions of 4 frames makes 128.
                    EXPECT_EQ(record->sprite->frames("").size(), 128u) << "32 directions of 4 frames";
                } else {
                    EXPECT_FALSE(record->sprite->frames("idle").empty()) << record->psd;
                    EXPECT_FALSE(record->sprite->frames("blast").empty()) << record->psd;
                    EXPECT_FALSE(record->sprite->frames("").empty()) << record->psd;
                }
            }
        }
    }
    // The counts include tiers, since each record's children were visited too.
    EXPECT_EQ(units, 16) << "with the two unit tiers";
    EXPECT_EQ(towers, 20);
    EXPECT_EQ(shots, 5) << "the shell and four spell sprites";
    EXPECT_NE(TDResources::Instance()->getFrame(L"td/shadows", "", L"shadows/money_shadow"), nullptr);
    for (const char* shadow : {"dragon_shadow", "wywern_shadow"})
        EXPECT_TRUE(std::filesystem::exists(std::string("td/data/ui_parts/shadows/") + shadow + ".png"))
            << shadow;
    // Built from only a description name, a set plays its unnamed list, so each overlay folder
    // needs frames directly inside it.
    for (const wchar_t* overlay : {L"td/enemy_spot", L"td/mob_dot", L"td/mob_heal"}) {
        TDAnimationSet set(overlay);
        EXPECT_GT(set.frameCount(), 0) << overlay;
    }
}

TEST_F(ShippedData, TablesCoverBothEpisodes)
{
    EpisodeTable episodes;
    episodes.load();
    EXPECT_EQ(episodes.levelCount(0), 5);
    EXPECT_EQ(episodes.levelCount(1), 5);
    EXPECT_EQ(episodes.totalLevelCount(), 10);
    // The first episode needs no stars.
    EXPECT_EQ(episodes.starsRequired(0), 0);

    // Each level lists only what it adds (its unlock message shows the whole list), and
    // what the levels before it opened stays open.
    int episode = 0, level = 0;
    // The table reads the current episode and level through these pointers, so the loops below use
    // these same variables, and isUnlocked at 169 is judged at the level the loop has reached.
    UnlocksTable unlocks(&episode, &level);
    std::set<int> listed;
    for (episode = 0; episode < 2; ++episode)
        for (level = 0; level < 5; ++level) {
            const std::vector<int> ids = unlocks.idsAt(episode, level);
            // An empty list is allowed, but a list must not start with -1.
            EXPECT_TRUE(ids.empty() || ids.front() != -1) << episode << "/" << level;
            for (int id : ids) {
                EXPECT_NE(store->find(id), nullptr) << "unlocked id " << id;
                // insert's second field is false for an id already listed, so each id may appear
                // once across all ten levels.
                EXPECT_TRUE(listed.insert(id).second)
                    << "id " << id << " listed again at " << episode << "/" << level;
            }
            // Every id listed so far, this level's included, must still read unlocked.
            for (int id : listed)
                EXPECT_TRUE(unlocks.isUnlocked(id))
                    << "id " << id << " closed again at " << episode << "/" << level;
        }
    EXPECT_TRUE(unlocks.isUnlockedAt(0, 0, 10000)) << "the first level opens the first tower";

    // The file is read directly here and only its target ids are checked; -1 is accepted, as the
    // upgrades test treats a first target of -1 as the player.
    tinyxml2::XMLDocument upgrades;
    ASSERT_EQ(upgrades.LoadFile("td/upgrades.xml"), tinyxml2::XML_SUCCESS);
    int count = 0;
    // count grows in the loop step, once per upgrade element, even if its target list is empty.
    for (const tinyxml2::XMLElement* upgrade = upgrades.RootElement()->FirstChildElement("upgrade"); upgrade;
         upgrade = upgrade->NextSiblingElement("upgrade"), ++count)
        for (const tinyxml2::XMLElement* target =
                 upgrade->FirstChildElement("targets")->FirstChildElement("target");
             target; target = target->NextSiblingElement("target")) {
            const int id = target->IntAttribute("id");
            EXPECT_TRUE(id == -1 || store->find(id) != nullptr) << "upgrade target " << id;
        }
    EXPECT_GT(count, 0);
}

TEST_F(ShippedData, LevelArtAndSpotImagesOpen)
{
    // Any LevelArt failure to open a layer or folder would show up as a logged message and fail
    // the test.
    LogCapture log;
    for (const wchar_t* folder : {L"td/data/maps/ep01/", L"td/data/maps/ep02/"}) {
        LevelArt art(folder);
        ASSERT_GE(art.mLayerSprites.size(), 10u) << "ImageMagick's document reads back";
        // LevelArt orders layers by stacking index, so the front one must be the bottom layer.
        EXPECT_EQ(art.mLayerSprites.front()->mName, L"ground") << "the ground lies at the bottom";
        EXPECT_EQ(art.mLayerSprites.front()->mWidth, 1024.0f);
    }
    EXPECT_EQ(log.Count(L"could not be opened"), 0) << log.text;
    // The spot images are looked up by layer name inside their own container.
    std::unique_ptr<file::ImageContainer> spots(
        file::FileManager::Instance()->OpenImageContainer(L"td/spots"));
    ASSERT_NE(spots, nullptr);
    for (const wchar_t* name : {L"spots/s", L"spots/g", L"spots/p"})
        EXPECT_NE(spots->FindLayer(name), nullptr) << name;
}

namespace {

// An atlas page's texels, decoded from its file; empty when it does not decode.
struct Page {
    // Page size in texels; texels holds one u32 per texel, row by row.
    int width = 0, height = 0;
    std::vector<u32> texels;
    // The index is computed in size_t so large pages cannot overflow int. It has no bounds check:
    // callers first assert that the frame and its ring lie on the page.
    u32 At(int x, int y) const { return texels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Reads the whole file into memory, decodes it as PNG and copies the pixels out with a row pitch
// of width × 4 bytes. If decoding or copying fails, texels is empty, which is the failure signal
// callers test.
Page ReadPage(const std::wstring& path)
{
    Page page;
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    base::MemoryStream stream(bytes.data(), u32(bytes.size()));
    std::unique_ptr<render::ImageData> image(
        render::ImageLoader::Instance()->CreateImageData(&stream, L".png", nullptr));
    if (!image)
        return page;
    page.width = image->GetWidth();
    page.height = image->GetHeight();
    page.texels.resize(size_t(page.width) * size_t(page.height));
    if (image->CopyPixels(page.width * 4, 0, page.texels.data(), nullptr, 0) != GE_OK)
        page.texels.clear();
    return page;
}

} // namespace

// Unit and tower frames are places on atlas pages. Each lies whole on its page, ringed
// by copies of its edge texels, so that filtering at its border reads what clamping at
// the edge of a texture of its own would. A frame is cut only where it has no ink, and
// keeps one clear row (and column) there. No cut moves an edge that places a sprite:
// every frame keeps the right and bottom edges of its sprite, and a unit's frame its
// sprite's width, for its shadow is drawn as wide as the frame.
TEST_F(ShippedData, UnitAndTowerFramesArePlacesOnRingedAtlasPages)
{
    // Pages are cached by atlas path, so each page file is decoded once, however many frames share
    // it. An empty page means it has not been read yet.
    std::map<std::wstring, Page> pages;
    int frames = 0;
    for (const std::wstring& path : TDResources::spriteFolders()) {
        if (path == L"td/data/ui_parts")
            continue;
        // Only frames under td/units/ get the full-width check below.
        const bool unit = path.rfind(L"td/units/", 0) == 0;
        std::unique_ptr<file::ImageContainer> container(
            file::FileManager::Instance()->OpenImageContainer(path));
        ASSERT_NE(container, nullptr) << ConvertToNarrow(path);
        // First pass: per sprite (layer name up to its first '/'), the largest x + width and y +
        // height over all its layers, points included. E.g. walk frames at x 0 width 50 and x 10
        // width 30 give right 50.
        std::map<std::wstring, std::pair<float, float>> edges; // sprite: right, bottom
        for (i32 i = 0; i < container->GetLayerCount(); ++i) {
            const base::ImageInfo& layer = *container->GetLayer(i);
            const std::wstring sprite = layer.name.substr(0, layer.name.find(L'/'));
            // operator[] value-initialises a new pair to 0, 0, so the first layer always raises
            // it.
            auto& [right, bottom] = edges[sprite];
            right = std::max(right, layer.x + layer.width);
            bottom = std::max(bottom, layer.y + layer.height);
        }
        for (i32 i = 0; i < container->GetLayerCount(); ++i) {
            const base::ImageInfo& layer = *container->GetLayer(i);
            const std::string name = ConvertToNarrow(layer.name);
            ASSERT_TRUE(layer.inAtlas) << name;
            Page& page = pages[layer.atlasPath];
            if (page.texels.empty())
                page = ReadPage(layer.atlasPath);
            ASSERT_FALSE(page.texels.empty()) << ConvertToNarrow(layer.atlasPath);
            // u and v are fractions of the page, so u 0.25 on a 1024-texel page places the frame
            // at texel 256. Exact float equality then demands a whole-texel start.
            const float fx = layer.u * float(page.width), fy = layer.v * float(page.height);
            const int x0 = int(fx), y0 = int(fy), w = int(layer.width), h = int(layer.height);
            ASSERT_EQ(float(x0), fx) << name << ": a place starts on a whole texel";
            ASSERT_EQ(float(y0), fy) << name;
            // The drawn size, du times page width, must equal the layer's width exactly, so the
            // frame is drawn at one texel per pixel.
            ASSERT_EQ(layer.du * float(page.width), layer.width) << name << ": drawn at its own size";
            ASSERT_EQ(layer.dv * float(page.height), layer.height) << name;
            // A one-texel ring on every side needs at least one texel before the frame and one
            // after it.
            ASSERT_TRUE(x0 >= 1 && y0 >= 1 && x0 + w + 1 <= page.width && y0 + h + 1 <= page.height)
                << name << " with its ring lies on the page";
            // Left and right ring columns, corners included. Each ring texel must equal the
            // nearest inner texel found by clamping, e.g. corner (x0-1, y0-1) equals (x0, y0).
            for (int y = y0 - 1; y <= y0 + h; ++y) {
                const int inY = std::clamp(y, y0, y0 + h - 1);
                for (int x : {x0 - 1, x0 + w}) {
                    const int inX = std::clamp(x, x0, x0 + w - 1);
                    ASSERT_EQ(page.At(x, y), page.At(inX, inY)) << name << " ring at " << x << "," << y;
                }
            }
            // Top and bottom ring rows over the inner columns only; the corners were checked
            // above.
            for (int x = x0; x < x0 + w; ++x) {
                for (int y : {y0 - 1, y0 + h}) {
                    ASSERT_EQ(page.At(x, y), page.At(x, std::clamp(y, y0, y0 + h - 1)))
                        << name << " ring at " << x << "," << y;
                }
            }
            if (layer.name.find(L"_point/") != std::wstring::npos)
                continue; // a point is a place, not a picture
            ++frames;
            // Second pass: each frame must reach its sprite's right and bottom found in the first
            // pass, so cutting never shifts where a sprite is placed.
            const auto [right, bottom] = edges[layer.name.substr(0, layer.name.find(L'/'))];
            EXPECT_EQ(layer.x + layer.width, right) << name;
            EXPECT_EQ(layer.y + layer.height, bottom) << name;
            if (unit) {
                // Starting at 0 and reaching the sprite's right edge, a unit frame spans the whole
                // sprite width.
                EXPECT_EQ(layer.x, 0.0f) << name << " keeps its width";
            }
            // A cut side's outer row or column is clear: no ink lies at the quad's edge.
            for (int x = x0; layer.y > 0 && x < x0 + w; ++x) {
                ASSERT_EQ(page.At(x, y0) >> 24, 0u) << name << " top row at " << x;
            }
            for (int y = y0; layer.x > 0 && y < y0 + h; ++y) {
                ASSERT_EQ(page.At(x0, y) >> 24, 0u) << name << " left column at " << y;
            }
        }
    }
    EXPECT_GT(frames, 1000);
    // On average a page must hold more than 25 frames.
    EXPECT_LT(pages.size() * 25, size_t(frames)) << "a page holds dozens of frames";
}
