// Drawing the level: the painter's list and its layer order, the screens that show
// the world, the wave countdown, the tower menu's end, and the link length the units
// walk by. Observed through the draw list itself and through what a recording back
// end receives when the frame is replayed.
#include "Core/Render/BMFont.h"
#include "Core/Render/BufferDoubleCache.h"
#include "Core/Render/Image.h"
#include "Core/Render/Vertex.h"
#include "Core/Resource/ResourceManager.h"
#include "Source/TD/Hud/TDContextMenu.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Units/TDMob.h"
#include "Source/TD/World/LevelArt.h"
#include "Source/TD/World/TDFloatingLabels.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDLink.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPoint.h"
#include "Source/TD/World/TDResources.h"
#include "Source/TD/World/TDWaves.h"
#include "Source/TD/World/WaveHint.h"
#include "tests/Render/MemoryTexture.h"
#include "tests/Support/LevelAccess.h"
#include "tests/Support/ReplayedQuads.h"
#include "tests/Support/SheetStore.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test gets a map with empty level art, drawn through the built-in graphics onto a recording
// back end. A scene is open throughout the test, and QuadsDrawn closes and replays it whenever a
// count is needed.
class LevelDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This call fills the back end, the three shaders and the graphics object. A fatal failure
        // inside it returns from SetUp before any map is made.
        ASSERT_NO_FATAL_FAILURE(test::StartBuiltinGraphics(render, geom, mult, tint, graphics));
        // The scene is opened here so a test can queue draws at once. QuadsDrawn ends it and opens
        // the next one.
        ASSERT_EQ(render.BeginScene(), GE_OK);
        map = std::make_unique<TDMap>();
        // The tests fill this art's layer and spot lists by hand.
        LevelAccess::levelArt(*map) = std::make_unique<LevelArt>(L"none", &render);
    }
    void TearDown() override
    {
        // The map is released before the graphics object, the reverse of the order they were made
        // in.
        map.reset();
        graphics.reset();
    }

    // The image is shared, so the use count of an entry's picture shows how many holders are left.
    std::shared_ptr<render::Image> Picture(u32 width = 8, u32 height = 8)
    {
        auto* texture = new test::MemoryTexture(&render);
        texture->SetSize(width, height);
        return std::make_shared<render::Image>(texture);
    }
    // An entry with a picture, named and placed with its depth key.
    TDFrameEntry* Entry(const std::wstring& name, float depth = 0.0f, bool visible = true)
    {
        // The entry is returned raw, so whoever receives it decides its lifetime: the level art's
        // lists, a label, a sprite list or a test's unique_ptr.
        auto* entry = new TDFrameEntry;
        entry->mName = name;
        entry->mImage = Picture();
        // Every entry is 8 x 8, the size of the default picture, unless the test resizes it.
        entry->mWidth = entry->mHeight = 8.0f;
        entry->mDepth = depth;
        entry->mVisible = visible;
        return entry;
    }
    // An entry of the level's frame pool, as a unit or a tower queues it.
    TDFrameEntry* Queued(const std::wstring& name, float depth = 0.0f)
    {
        // The temporary only serves as a pattern. The returned address points into the map's frame
        // pool, which still holds the entry after the temporary is freed, and clearDrawList
        // empties that pool.
        const std::unique_ptr<TDFrameEntry> entry(Entry(name, depth));
        return &map->frameEntries().take(*entry);
    }
    std::vector<std::wstring> DrawListNames() const
    {
        std::vector<std::wstring> names;
        // The names are read in paint order, which is the order the tests' expected lists spell
        // out.
        for (const TDFrameEntry* entry : LevelAccess::drawList(*map))
            names.push_back(entry->mName);
        return names;
    }
    // The number of quads the replayed frame drew.
    size_t QuadsDrawn()
    {
        // The open scene must end before its commands can be replayed. The log is cleared first so
        // only this frame's lines are counted.
        EXPECT_EQ(render.EndScene(), GE_OK);
        render.log.clear();
        EXPECT_EQ(render.ExecuteCommands(), GE_OK);
        size_t quads = 0;
        // For a line such as "drawindexed 0 6", the search for a space from index 12 finds the one
        // at 13. The 6 after it is read and halved to give 3 quads.
        for (const std::string& line : render.log)
            if (line.rfind("drawindexed", 0) == 0)
                quads += std::stoul(line.substr(line.find(' ', 12) + 1)) / 2;
        // A new scene is begun so the test can keep drawing after it counts.
        EXPECT_EQ(render.BeginScene(), GE_OK);
        return quads;
    }

    test::TextureRender render;
    std::unique_ptr<render::Shader> geom;
    std::unique_ptr<render::ShaderTextured> mult;
    std::unique_ptr<render::ShaderTextured> tint;
    std::unique_ptr<render::Graphics> graphics;
    std::unique_ptr<TDMap> map;
};

} // namespace

TEST_F(LevelDraw, LayersJoinInTheirFixedOrderUnitsAndTowersByDepth)
{
    LevelArt& art = *map->levelArt();
    // Level picture layers in their file order; the first character files them.
    for (const wchar_t* name : {L"ground", L"%top", L"^over", L"##", L"##x", L"$over", L"hidden"})
        art.mLayerSprites.push_back(Entry(name, 0.0f, std::wstring(name) != L"hidden"));
    art.mSpotSprites.push_back(Entry(L"spot"));
    // The sold spot is invisible, and it also stays out of the list.
    art.mSpotSprites.push_back(Entry(L"sold spot", 0.0f, false));
    // What units and towers queue during a frame.
    LevelAccess::groundShadows(*map).push_back(Queued(L"shadow"));
    // The units are queued in the order 30 then 10, so the expected order shows that the list
    // sorts them by depth.
    LevelAccess::groundUnits(*map) = {Queued(L"unit y30", 30.0f), Queued(L"unit y10", 10.0f)};
    LevelAccess::upperShadows(*map).push_back(Queued(L"upper shadow"));
    LevelAccess::upperUnits(*map) = {Queued(L"flyer y50", 50.0f), Queued(L"flyer y20", 20.0f)};
    // The towers are queued in the order 90 then 40, so they too must come out by rising depth.
    LevelAccess::towerSprites(*map) = {Queued(L"tower y90", 90.0f), Queued(L"tower y40", 40.0f)};
    map->waveHint()->entries.push_back(Entry(L"hint"));

    map->collectDrawList(nullptr);
    // The expected order is: "ground" and "##x", ground shadows and units, the "^" and "$" layers,
    // upper shadows and flyers, spots, towers, then "##" and "%top". The wave hint's entry comes
    // last, after the top layers.
    const std::vector<std::wstring> expected = {L"ground",    L"##x",       L"shadow", L"unit y10",
                                                L"unit y30",  L"^over",     L"$over",  L"upper shadow",
                                                L"flyer y20", L"flyer y50", L"spot",   L"tower y40",
                                                L"tower y90", L"##",        L"%top",   L"hint"};
    EXPECT_EQ(DrawListNames(), expected);
    map->clearDrawList();
    EXPECT_TRUE(LevelAccess::drawList(*map).empty());
    EXPECT_TRUE(LevelAccess::groundUnits(*map).empty());
    EXPECT_TRUE(LevelAccess::hashLayers(*map).empty());
    EXPECT_EQ(map->frameEntries().size(), 0u) << "the frame's entries are free for the next";
    // The art's entry is the only remaining owner of the ground picture, so no copy in the draw
    // list still holds it.
    EXPECT_EQ(art.mLayerSprites[0]->mImage.use_count(), 1) << "and hold the level's pictures no more";
    EXPECT_EQ(art.mLayerSprites.size(), 7u) << "the level keeps its own entries";
}

TEST_F(LevelDraw, OnlyWorldScreensDrawTheWorldOverlaysDrawOnEveryScreen)
{
    map->levelArt()->mLayerSprites.push_back(Entry(L"ground"));
    map->levelArt()->mLayerSprites.push_back(Entry(L"##"));
    // The label is placed at (10, 10); it is drawn on every screen, unlike the level.
    TDFloatingLabels::Label* label = map->floatingLabels()->add(3, 10.0f, 10.0f);
    label->icon = Entry(L"coin"); // a label with an icon and no text: one quad
    // The label keeps only the raw icon pointer, so this unique_ptr frees the icon when the test
    // ends.
    const std::unique_ptr<TDFrameEntry> icon(label->icon);

    struct Case {
        int screen;
        size_t quads;
    };
    // Screens 0, 1, 2, 4, 9, 10, 11, 19, 21, 22, 23 show the level behind them.
    for (const Case& c :
         std::vector<Case>{{0, 3}, {1, 3}, {4, 3}, {21, 3}, {23, 3}, {3, 1}, {5, 1}, {8, 1}, {-1, 1}}) {
        // Each pass draws one frame and counts it at once, so one screen's quads do not carry into
        // the next count.
        LevelAccess::setScreen(*map, static_cast<ScreenId>(c.screen));
        map->draw(graphics.get());
        EXPECT_EQ(QuadsDrawn(), c.quads) << "screen " << c.screen;
        EXPECT_TRUE(LevelAccess::drawList(*map).empty()) << "emptied every frame";
    }
    // With the level not running, even the playing screen draws no quad at all, not even the
    // label.
    LevelAccess::running(*map) = false;
    LevelAccess::setScreen(*map, ScreenId::Playing);
    map->draw(graphics.get());
    EXPECT_EQ(QuadsDrawn(), 0u) << "a level that does not run draws nothing";
}

TEST_F(LevelDraw, AMoneyLabelWritesItsSumSmallerBesideItsCoin)
{
    const std::string path = GE_BINARY_DIR "/content/td/data/fonts/main_32_1";
    auto font = resource::ResourceManager::Get<render::BMFont>(std::wstring(path.begin(), path.end()));
    // The font draws through the recording back end, so its glyph quads appear in the replay next
    // to the coin.
    font->renderer = &render;
    ASSERT_EQ(font->Load(), GE_OK);
    TDFloatingLabels& labels = *map->floatingLabels();
    labels.font = font;
    const std::unique_ptr<TDFrameEntry> coin(Entry(L"coin"));
    // The glyphs' extent: left, top, bottom.
    struct Extent {
        float left = 1e9f, top = 1e9f, bottom = -1e9f;
    };
    // This lambda takes the bounds of the quads from index first onward; index 1 skips the coin.
    // The start values of 1e9 and -1e9 let the first quad set every bound.
    const auto extent = [](const std::vector<test::ReplayedQuad>& quads, size_t first) {
        Extent e;
        for (size_t i = first; i < quads.size(); ++i) {
            e.left = std::min(e.left, quads[i].x);
            e.top = std::min(e.top, quads[i].y);
            e.bottom = std::max(e.bottom, quads[i].bottom);
        }
        return e;
    };

    // A centred label (a gift, a refusal) keeps its full size: the measure of the other.
    TDFloatingLabels::Label* centred = labels.add(TDFloatingLabels::kTextKind, 100.0f, 200.0f);
    centred->text = L"+25";
    centred->align = 2;
    labels.draw(graphics.get());
    // The glyph height of the centred label is the full size that the money label is measured
    // against.
    const Extent full = extent(test::ReplayQuads(render), 0);
    labels.clear();

    TDFloatingLabels::Label* money = labels.add(TDFloatingLabels::kMoneyKind, 100.0f, 200.0f);
    money->icon = coin.get();
    money->text = L"+25";
    labels.draw(graphics.get());
    const std::vector<test::ReplayedQuad> quads = test::ReplayQuads(render);
    ASSERT_EQ(quads.size(), 4u) << "the coin and three glyphs";
    // The 8-wide coin is centred on x 100, so its left edge is at 96. Replayed quads sit half a
    // pixel left of where they were placed.
    EXPECT_FLOAT_EQ(quads[0].x + 0.5f, 96.0f) << "the coin stays centred on the label's point";
    const Extent text = extent(quads, 1);
    EXPECT_GE(text.left, 100.0f + 14.0f - 1.0f) << "the sum starts right of the coin's centre";
    // If the centred glyphs span 40 pixels, the sum's glyphs must span 30, give or take 1.
    EXPECT_NEAR(text.bottom - text.top, 0.75f * (full.bottom - full.top), 1.0f)
        << "three quarters of the size";
    // The glyphs' vertical middle must stay within 3 pixels of the label's y of 200.
    EXPECT_NEAR((text.top + text.bottom) * 0.5f, 200.0f, 3.0f) << "centred on the coin's height";
    labels.clear();
}

TEST_F(LevelDraw, CountdownReadsWholeSecondsAndIncomingInTheLastOne)
{
    // Both strings are set here, so the texts compared do not depend on the shipped string tables.
    LocalStrings::Instance()->table[L"game_nextwave"] = L"Next wave in";
    LocalStrings::Instance()->table[L"game_incoming"] = L"Incoming!";
    struct Case {
        float left;
        const wchar_t* text;
    };
    // 10.4 reads 10, so part seconds are dropped. Exactly 1.0 still counts down, while anything
    // under one second, past due included, reads the incoming text.
    for (const Case& c : std::vector<Case>{{10.4f, L"Next wave in 10"},
                                           {1.0f, L"Next wave in 1"},
                                           {0.99f, L"Incoming!"},
                                           {0.0f, L"Incoming!"},
                                           {-0.5f, L"Incoming!"}}) {
        // The due time is the clock plus the case's value, so that value is the time left.
        map->waves()->clock = 20.0f;
        map->waveHint()->dueTime = 20.0f + c.left;
        EXPECT_EQ(map->waveCountdownText(), c.text) << c.left;
    }
}

TEST_F(LevelDraw, ClosedMenuIsDeletedByTheNextDrawAndAnEmptyOneDies)
{
    LevelAccess::setScreen(*map, ScreenId::Playing);
    map->setContextMenu(std::make_unique<TDContextMenu>(map.get()));
    // One item keeps this from being the empty menu that dies at its first draw.
    map->contextMenu()->addItem(0, 0);
    map->contextMenu()->close();
    map->draw(graphics.get());
    // Closing starts the menu's close, so the draw after it keeps the menu and draws it.
    ASSERT_NE(map->contextMenu(), nullptr) << "a closing menu is still drawn";
    // After 0.25 s of update the close has finished and alive is 0, so the next draw deletes the
    // menu.
    map->contextMenu()->update(0.25f);
    EXPECT_EQ(map->contextMenu()->alive, 0);
    map->draw(graphics.get());
    EXPECT_EQ(map->contextMenu(), nullptr);

    // A build menu whose towers are all locked offers nothing and dies at its first draw.
    map->setContextMenu(std::make_unique<TDContextMenu>(map.get()));
    // With no spot and no unlocked towers, setupBuild adds no item.
    map->contextMenu()->setupBuild(nullptr);
    EXPECT_TRUE(map->contextMenu()->items.empty());
    // The first draw only marks the empty menu dead; as with the closed menu, a second draw
    // deletes it.
    map->draw(graphics.get());
    EXPECT_EQ(map->contextMenu()->alive, 0);
    map->draw(graphics.get());
    EXPECT_EQ(map->contextMenu(), nullptr);
}

TEST_F(LevelDraw, LinkLengthCoversTheWholeLink)
{
    for (TDPoint* point :
         {new TDPoint(1, 0.0f, 0.0f), new TDPoint(2, 100.0f, 0.0f), new TDPoint(3, 100.0f, 100.0f)})
        LevelAccess::points(*map).push_back(point);
    // The link runs from point 1 at (0, 0) to point 2 at (100, 0), and its length is the 100
    // between them.
    const TDLink straight(1, 2, 50.0f, 0.0f);
    EXPECT_NEAR(map->linkLength(straight), 100.0f, 1e-3f);
    // A quarter bend through (100, 0): longer than the chord, shorter than the two legs.
    const TDLink bend(1, 3, 100.0f, 0.0f);
    const float length = map->linkLength(bend);
    // The chord from (0, 0) to (100, 100) is about 141, and the two legs through (100, 0) add up
    // to 200. The bounds 150 and 200 lie between those two.
    EXPECT_GT(length, 150.0f);
    EXPECT_LT(length, 200.0f);
    const TDLink dangling(1, 9, 0.0f, 0.0f);
    // Point 9 is not among the three points pushed above.
    EXPECT_EQ(map->linkLength(dangling), 0.0f) << "a link to a missing point has no length";
}

TEST_F(LevelDraw, FlyersAndWalkersAreDrawnWithTheUnitsBeforeTheSpotsAndTowers)
{
    // Unit 1 walks, unit 2 flies; both stand on a spot with a tower lower on the screen.
    // A flyer is a unit like any other to the painter: under the spot and the tower.
    tinyxml2::XMLDocument sheets;
    // The sheet gives two prototypes that differ only in the air column: 0 for id 1 and 1 for id
    // 2.
    LevelAccess::prototypes(*map) = std::make_unique<PrototypeStore>(
        SheetsInto(sheets, {{"units", "id;health;fps;air\n1;10;1;0\n2;10;1;1\n"}}));
    SpriteDescription sprite;
    sprite.lists["walk"].push_back(Entry(L"unit"));
    for (int id : {1, 2})
        map->prototypes()->find(id)->sprite = &sprite;
    map->levelArt()->mSpotSprites.push_back(Entry(L"spot"));

    const std::vector<std::wstring> order = {L"unit", L"spot", L"tower"};
    for (int prototype : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "unit " << prototype);
        TDMob unit;
        unit.mPrototypeId = prototype;
        unit.mFade = 1.0f;
        unit.mDrawX = 100.0f;
        unit.mDrawY = 200.0f;
        // drawBody queues the unit at its draw point. The tower is then queued at depth 250, lower
        // on the screen.
        unit.drawBody(graphics.get(), *map);
        LevelAccess::towerSprites(*map).push_back(Queued(L"tower", 250.0f));
        map->collectDrawList(nullptr);
        EXPECT_EQ(DrawListNames(), order);
        map->clearDrawList();
    }
    // The sprite lives on this test's stack, so the prototypes drop their pointer to it before it
    // goes.
    for (int id : {1, 2})
        map->prototypes()->find(id)->sprite = nullptr;
}

TEST_F(LevelDraw, ACrowdOfMixedKindsShowsEachUnitItsOwnKindsFrame)
{
    // Kind 2 has a walk of its own and one up; kind 1 walks up on its plain walk; kind 3
    // has no sprite. The kinds alternate in the crowd, so what is looked up for one run
    // of a kind must not carry over into the next.
    tinyxml2::XMLDocument sheets;
    LevelAccess::prototypes(*map) = std::make_unique<PrototypeStore>(
        SheetsInto(sheets, {{"units", "id;health;fps\n1;10;1\n2;10;1\n3;10;1\n"}}));
    SpriteDescription one, two;
    one.lists["walk"].push_back(Entry(L"one"));
    two.lists["walk"].push_back(Entry(L"two"));
    two.lists["walk_up"].push_back(Entry(L"two up"));
    map->prototypes()->find(1)->sprite = &one;
    map->prototypes()->find(2)->sprite = &two;

    struct Unit {
        int kind;
        bool up;
        const wchar_t* shown; // null: nothing
    } crowd[] = {{1, true, L"one"},  {1, false, L"one"},   {2, true, L"two up"}, {2, false, L"two"},
                 {3, true, nullptr}, {2, true, L"two up"}, {1, true, L"one"}};
    std::vector<std::wstring> expected;
    for (size_t i = 0; i < std::size(crowd); ++i) {
        auto* unit = new TDMob;
        unit->mPrototypeId = crowd[i].kind;
        unit->mFacingUp = crowd[i].up;
        unit->mFade = 1.0f;
        unit->mDrawY = 100.0f + static_cast<float>(i); // drawn in crowd order
        // The wave list takes each unit, and waves()->clear() at the end empties it.
        map->waves()->adopt(unit);
        // A unit of kind 3 gets no frame and adds nothing to the expected draw list.
        if (crowd[i].shown)
            expected.push_back(crowd[i].shown);
    }
    map->collectDrawList(nullptr);
    EXPECT_EQ(DrawListNames(), expected);
    for (size_t i = 0; i < std::size(crowd); ++i) {
        // mCurrentFrame is the frame the draw chose for each unit. Kind 3, which has no sprite,
        // has none.
        const TDFrameEntry* frame = map->waves()->mobs[i]->mCurrentFrame;
        EXPECT_EQ(frame ? frame->mName : L"", crowd[i].shown ? crowd[i].shown : L"") << "unit " << i;
    }
    map->clearDrawList();
    map->waves()->clear();
    for (int id : {1, 2})
        map->prototypes()->find(id)->sprite = nullptr;
}

TEST_F(LevelDraw, UnitsStandOnTheirPointWithTheirShadowUnder)
{
    // Unit 1's set spans 30 x 40; its walk frame is 20 x 30 at (4, 2) in it.
    tinyxml2::XMLDocument sheets;
    LevelAccess::prototypes(*map) =
        std::make_unique<PrototypeStore>(SheetsInto(sheets, {{"units", "id;health;fps\n1;10;1\n"}}));
    SpriteDescription sprite;
    auto* walk = Entry(L"walk");
    walk->mX = 4.0f;
    walk->mY = 2.0f;
    walk->mWidth = 20.0f;
    walk->mHeight = 30.0f;
    walk->mImage = Picture(20, 30);
    sprite.lists["walk"].push_back(walk);
    auto* death = Entry(L"death");
    death->mWidth = 30.0f;
    death->mHeight = 40.0f;
    sprite.lists["death"].push_back(death);
    map->prototypes()->find(1)->sprite = &sprite;

    struct Case {
        bool facingLeft, upper, shadow;
        float left; // of the body, which stands with the set's foot at (100, 200)
    } cases[] = {{false, false, true, 89.0f},
                 {true, false, true, 91.0f},
                 {false, true, true, 89.0f},
                 {false, false, false, 89.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "left " << c.facingLeft << " upper " << c.upper << " shadow " << c.shadow);
        TDMob unit;
        unit.mPrototypeId = 1;
        unit.mFade = 1.0f;
        // The set's 30 x 40 size places the 20 x 30 walk frame inside it.
        unit.mFrameW = 30.0f;
        unit.mFrameH = 40.0f;
        unit.mDrawX = 100.0f;
        unit.mDrawY = 200.0f;
        unit.mFacingLeft = c.facingLeft;
        unit.mUpper = c.upper ? 1.0f : 0.0f;
        if (c.shadow)
            unit.mShadow = Picture(); // 8 wide: drawn 20 wide, as the frame
        unit.drawBody(graphics.get(), *map);
        // Upper units and their shadows go to the upper lists, and the rest to the ground lists.
        auto& shadows = c.upper ? LevelAccess::upperShadows(*map) : LevelAccess::groundShadows(*map);
        auto& bodies = c.upper ? LevelAccess::upperUnits(*map) : LevelAccess::groundUnits(*map);
        ASSERT_EQ(bodies.size(), 1u);
        ASSERT_EQ(shadows.size(), c.shadow ? 1u : 0u);
        EXPECT_TRUE((c.upper ? LevelAccess::groundUnits(*map) : LevelAccess::upperUnits(*map)).empty());
        EXPECT_EQ(bodies[0]->mMirrored, c.facingLeft);
        // The depth of the body, and of its shadow, is the draw y of 200.
        EXPECT_FLOAT_EQ(bodies[0]->mDepth, 200.0f);
        if (c.shadow) {
            EXPECT_FLOAT_EQ(shadows[0]->mDepth, 200.0f);
            EXPECT_EQ(shadows[0]->mColor.w, bodies[0]->mColor.w) << "as opaque as the unit";
        }

        // Passing the graphics and then drawing and clearing sends this frame to the back end,
        // where the shadow is replayed before the body.
        map->collectDrawList(graphics.get());
        map->drawDrawList(graphics.get());
        map->clearDrawList();
        const std::vector<test::ReplayedQuad> quads = test::ReplayQuads(render);
        ASSERT_EQ(quads.size(), c.shadow ? 2u : 1u);
        if (c.shadow) {
            // Centred on the unit's point, under the body.
            EXPECT_FLOAT_EQ(quads[0].x, 100.0f - 10.0f - 0.5f);
            // A top-left of (90, 190) puts a 20-wide shadow centred on x 100.
            EXPECT_FLOAT_EQ(quads[0].y, 200.0f - 10.0f - 0.5f);
        }
        const test::ReplayedQuad& body = quads.back();
        // Facing right, the set's left edge is 100 - 15 = 85, and the frame's offset of 4 gives
        // 89. Facing left, the frame is mirrored within the set: 85 + 30 - 4 - 20 = 91.
        EXPECT_FLOAT_EQ(body.x, c.left - 0.5f);
        // The set's top is 200 - 40 = 160, and the frame sits 2 below it, at 162.
        EXPECT_FLOAT_EQ(body.y, 200.0f - 40.0f + 2.0f - 0.5f) << "the set's foot on the unit's point";
    }
    // The stack sprite must not stay reachable from the prototype after this test.
    map->prototypes()->find(1)->sprite = nullptr;
}

TEST_F(LevelDraw, AUnitCaughtByABeamFlickersUnlessIceOrStone)
{
    // Units 2 and 3 are of ice and stone; unit 4's "rotate" list lacks frame 2.
    tinyxml2::XMLDocument sheets;
    // At 10 frames a second, an anim time of 0.35 falls in walk frame 3, since 0.35 x 10 = 3.5.
    LevelAccess::prototypes(*map) = std::make_unique<PrototypeStore>(SheetsInto(
        sheets,
        {{"units", "id;health;fps;ice;stone\n1;10;10;0;0\n2;10;10;1;0\n3;10;10;0;1\n4;10;10;0;0\n"}}));
    SpriteDescription full, shortList;
    for (SpriteDescription* sprite : {&full, &shortList})
        for (int i = 0; i < 4; ++i)
            sprite->lists["walk"].push_back(Entry(L"walk" + std::to_wstring(i)));
    for (int i = 0; i < 3; ++i)
        full.lists["rotate"].push_back(Entry(L"rotate" + std::to_wstring(i)));
    for (int i = 0; i < 2; ++i)
        shortList.lists["rotate"].push_back(Entry(L"rotate" + std::to_wstring(i)));
    for (int id : {1, 2, 3})
        map->prototypes()->find(id)->sprite = &full;
    // Unit 4 shares the four walk frames, but its rotate list holds only rotate0 and rotate1.
    map->prototypes()->find(4)->sprite = &shortList;

    struct Case {
        int prototype;
        int state;
        std::vector<std::wstring> shown; // every frame seen over the draws
        float animTime;                  // after the draws
    } cases[] = {
        {1, TDMob::Effect, {L"rotate1", L"rotate2"}, 0.0f},
        {2, TDMob::Effect, {L"walk3"}, 0.35f},
        {3, TDMob::Effect, {L"walk3"}, 0.35f},
        {4, TDMob::Effect, {L"walk3"}, 0.35f},
        {1, TDMob::Walking, {L"walk3"}, 0.35f},
    };
    // Only unit 1 in the Effect state flickers, between rotate1 and rotate2. The ice unit, the
    // stone unit, unit 4 with its short rotate list and a walking unit all stay on walk3.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.prototype << " state " << c.state);
        TDMob unit;
        unit.mPrototypeId = c.prototype;
        unit.mState = c.state;
        unit.mFade = 1.0f;
        unit.mAnimTime = 0.35f; // walk frame 3
        std::vector<std::wstring> shown;
        // Forty draws are enough to see each frame the flicker alternates between. Collecting and
        // clearing after each draw keeps the queued entries from piling up.
        for (int draw = 0; draw < 40; ++draw) {
            unit.drawBody(graphics.get(), *map);
            ASSERT_NE(unit.mCurrentFrame, nullptr);
            if (std::find(shown.begin(), shown.end(), unit.mCurrentFrame->mName) == shown.end())
                shown.push_back(unit.mCurrentFrame->mName);
            map->collectDrawList(nullptr);
            map->clearDrawList();
        }
        // The frames are sorted because only which frames appear is checked, not the order they
        // appear in.
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.shown);
        // The flickering unit ends with an anim time of 0. The others keep 0.35, so drawing does
        // not advance their walk.
        EXPECT_FLOAT_EQ(unit.mAnimTime, c.animTime);
    }
    // The stack sprites must not stay reachable from the prototypes.
    for (int id : {1, 2, 3, 4})
        map->prototypes()->find(id)->sprite = nullptr;
}
