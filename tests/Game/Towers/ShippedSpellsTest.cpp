// The generated spell sheet, shots and spell sprites: every spell names a prototype the
// store has, with the pictures and effects the spell and its button use; every tower
// fires ammunition the store has, drawn by a picture or the shell's animation.
#include "Core/Render/Image.h"
#include "Source/TD/Towers/SpellTable.h"
#include "Source/TD/Towers/TDBullet.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/SheetToXml.h"
#include "Source/TD/World/TDAnimationSet.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDResources.h"
#include "Source/TD/World/UnitPrototype.h"
#include "tests/Render/MemoryTexture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace {

// Suite-wide fixture: the content directory, memory renderer and prototype store are set up once
// and shared by every test, so no test may change or free them.
class ShippedSpells : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Relative paths read later (the spell sheet, spell images, the shell animation) resolve
        // against this directory, and the change holds for the whole process.
        std::filesystem::current_path(GE_BINARY_DIR "/content");
        // Pictures load into memory textures: still shots are descriptions of one
        // picture, which exist only when it loads.
        render = new test::TextureRender;
        render::RenderInitParam param;
        param.width = 1024;
        param.height = 768;
        ASSERT_EQ(render->InitRender(nullptr, param), GE_OK);
        // The renderer is attached before the sheets load, so loading pictures for the sprites
        // goes through the memory textures.
        TDResources::Instance()->renderer = render;
        LoadPrototypeSheets(store);
    }
    // Teardown mirrors setup: the store goes first, then resources are cleared and detached, and
    // the renderer is deleted last, once nothing in TDResources refers to it.
    static void TearDownTestSuite()
    {
        delete store;
        store = nullptr;
        TDResources::Instance()->clear();
        TDResources::Instance()->renderer = nullptr;
        delete render;
        render = nullptr;
    }
    static inline PrototypeStore* store = nullptr;
    static inline test::TextureRender* render = nullptr;
};

} // namespace

TEST_F(ShippedSpells, EverySpellKindHasARowAPrototypeAndPictures)
{
    // Guards against a setup that failed before the store was loaded.
    ASSERT_NE(store, nullptr);
    SpellTable table(L"td/spells_sheet.csv");
    ASSERT_FALSE(table.definitions.empty());
    // The set gathers the names of every flag set on any spell, so the count of 6 below means each
    // of the six flags appears on at least one spell.
    std::set<std::string> kinds;
    for (const SpellDefinition* spell : table.definitions) {
        SCOPED_TRACE(spell->spellId);
        EXPECT_EQ(table.find(spell->spellId), spell) << "one row a spell id";
        EXPECT_TRUE(std::filesystem::is_regular_file(spell->image));
        EXPECT_TRUE(std::filesystem::is_regular_file(spell->image2));
        const UnitPrototype* p = store->find(spell->prototypeId);
        ASSERT_NE(p, nullptr);
        EXPECT_GE(p->speed, 1.0f) << "lasts";
        EXPECT_GT(p->cooldown, 0.0f) << "the button recharges";
        for (auto [flag, name] : {std::pair{p->firesplash, "firesplash"},
                                  {p->splash, "splash"},
                                  {p->hold, "hold"},
                                  {p->dot, "dot"},
                                  {p->boostTower, "boostTower"},
                                  {p->stun, "stun"}})
            if (flag)
                kinds.insert(name);
        // Only spells that name a psd must have a sprite, and it must be animated, with more than
        // one frame in its default sequence.
        if (!p->psd.empty()) {
            ASSERT_NE(p->sprite, nullptr) << p->psd;
            EXPECT_FALSE(IsStillDescription(*p->sprite));
            EXPECT_GT(p->sprite->frames("").size(), 1u) << "its landing plays";
        }
    }
    EXPECT_EQ(kinds.size(), 6u) << "every kind a spell can be";
    const SpellDefinition* boost = table.find(4);
    ASSERT_NE(boost, nullptr);
    EXPECT_TRUE(store->find(boost->prototypeId)->boostTower) << "spell 4 is the one that needs a tower";
}

TEST_F(ShippedSpells, EveryTowerFiresKnownAmmunitionThatDraws)
{
    std::set<int> kinds; // 0 straight, 1 homing, 2 instant, 3 lobbed
    for (const UnitPrototype* base : store->records()) {
        // Only records of type 1 are checked, each together with its children as further tiers.
        if (base->type != 1)
            continue;
        std::vector<const UnitPrototype*> tiers{base};
        tiers.insert(tiers.end(), base->children.begin(), base->children.end());
        for (const UnitPrototype* tier : tiers) {
            SCOPED_TRACE(tier->id);
            // A strength of -1 marks a tier with no ammunition to check.
            if (tier->strength == -1.0f)
                continue; // never takes a target
            const UnitPrototype* ammo = store->find(tier->ammoid);
            ASSERT_NE(ammo, nullptr);
            ASSERT_NE(ammo->sprite, nullptr);
            EXPECT_NE(tier->speed, 0.0f) << "its shots move";
            // The lobbed shell is recognised by its ammunition id and is drawn by an animation;
            // every other flight kind is drawn by a still picture.
            if (tier->ammoid == TDBullet::kLobAmmo) {
                kinds.insert(3);
                EXPECT_FALSE(IsStillDescription(*ammo->sprite));
            } else {
                // Speed -1 means instant (2); otherwise aimed means homing (1) and anything else
                // is straight (0). For example, speed 100 with aimed 1 gives 1.
                kinds.insert(tier->speed == -1.0f ? 2 : tier->aimed ? 1 : 0);
                EXPECT_TRUE(IsStillDescription(*ammo->sprite));
                ASSERT_FALSE(ammo->sprite->frames("").empty());
                EXPECT_NE(ammo->sprite->frames("")[0]->mImage, nullptr);
            }
        }
    }
    EXPECT_EQ(kinds.size(), 4u) << "each flight kind is in the game";
    // The shell's animation is loaded directly by name, and its fire sequence must have more than
    // one frame.
    TDAnimationSet shell(L"td/tower3_1b", L"fire");
    EXPECT_GT(shell.frameCount(), 1);
}
