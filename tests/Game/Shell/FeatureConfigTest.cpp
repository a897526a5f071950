// Feature switches of "td/config.xml": queries by name, the start-up settings with
// their two ways of reading (kept when absent, or off when absent), and the premium
// products.
#include "Source/TD/Shell/FeatureConfig.h"
#include "Source/TD/Shell/GameConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <tinyxml2.h>

// What the switches are made from, asked by name as only the configuration asks.
struct FeatureQueries {
    // Each helper forwards to the matching FeatureConfig query, so the tests can ask for any
    // feature by name and attribute. Each query looks at the first feature element with that name,
    // as the "a" cases below show.
    static bool getBool(const FeatureConfig& c, const char* f, const char* a) { return c.getBool(f, a); }
    static float getFloat(const FeatureConfig& c, const char* f, const char* a) { return c.getFloat(f, a); }
    static std::string getString(const FeatureConfig& c, const char* f, const char* a)
    {
        return c.getString(f, a);
    }
    static const tinyxml2::XMLElement* findFeature(const FeatureConfig& c, const char* name)
    {
        return c.findFeature(name);
    }
};

namespace {

// Wraps the given feature elements in the config and features elements that parse looks for. With
// an empty argument the file loads but has no features, which the play-switch test uses to turn
// every switch off.
std::string Config(const std::string& features)
{
    return "<config><features>" + features + "</features></config>";
}

// The settings after applyFlags, in the table's order.
struct Settings {
    // Apply fills these fields by aggregate initialisation, which is positional. The field order
    // must therefore match the order of the globals listed there, or values land in the wrong
    // fields.
    bool copyrights;
    float difficulty;
    std::string gameName;
    bool editionHd;
    bool immunity;
    float immunityDelay;
    bool purchases;
    bool towerBuy;
    bool towerUpgrade;
    bool exeActive;
    bool exeCheck;
    std::string exeName;
    bool urlActive, urlCheck, urlOnStart, urlOnClose;
    bool resetActive, resetFree;
    bool singleProfile, spellReload, wideScreen;
};

// Parses the text and applies its start-up settings to the globals, then returns a copy of them.
// An empty text gives a file that does not load.
Settings Apply(const std::string& text)
{
    // Resetting first puts every global back to its start value, so a previous Apply cannot leak
    // into this result.
    ResetFeatureFlags();
    FeatureConfig config;
    config.parse(text);
    // Only applyFlags writes the globals; parse alone leaves them unchanged (see the play-switch
    // test).
    config.applyFlags();
    return Settings{gCopyrightsActive,
                    gDifficulty,
                    gGameName,
                    gEditionHd,
                    gEffectImmunityActive,
                    gEffectImmunityDelay,
                    gInAppPurchases,
                    gPremiumPointsTowerBuy,
                    gPremiumPointsTowerUpgrade,
                    gPublisherExeActive,
                    gPublisherExeCheck,
                    gPublisherExeFileName,
                    gPublisherUrlActive,
                    gPublisherUrlCheck,
                    gPublisherUrlOpenOnStart,
                    gPublisherUrlOpenOnClose,
                    gResetUpgradesActive,
                    gResetUpgradesFree,
                    gSingleProfile,
                    gSpellReload,
                    gWideScreenMode};
}

// Each case reads one attribute three ways: as a boolean, as a float and as a string.
TEST(FeatureConfig, QueriesByNameAndAttribute)
{
    FeatureConfig config;
    config.parse(Config(R"(<feature name="a" is_active="true" value="2.5" text="héllo" n="7"/>
                          <feature name="a" is_active="false"/>
                          <feature is_active="1"/>
                          <feature name="b" is_active="1" value="x"/>
                          <feature name="c" is_active="0" value="3"/>
                          <feature name="d" is_active="maybe"/>)"));
    // The cases below only mean anything for a file that loaded.
    ASSERT_TRUE(config.isLoaded());
    const struct {
        const char* feature;
        const char* attribute;
        bool b;
        float f;
        const char* s;
    } cases[] = {
        {"a", "is_active", true, 0.0f, "true"}, // the first of two with one name counts
        {"a", "value", true, 2.5f, "2.5"},      // a number reads as a boolean too
        {"a", "text", false, 0.0f, "héllo"},
        {"a", "missing", false, 0.0f, ""},
        {"", "is_active", true, 1.0f, "1"}, // a feature without a name is the empty name
        {"b", "is_active", true, 1.0f, "1"},
        {"b", "value", false, 0.0f, "x"}, // not a number: 0.0
        {"c", "is_active", false, 0.0f, "0"},
        {"c", "value", true, 3.0f, "3"},
        {"d", "is_active", false, 0.0f, "maybe"},
        {"A", "is_active", false, 0.0f, ""}, // names compare exactly
        {"zz", "is_active", false, 0.0f, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.feature) + "/" + c.attribute);
        // As the table shows, a boolean is true for "true" or a non-zero number ("1", "2.5", "3").
        // It is false for "0", "maybe", "héllo", "x" and for a missing attribute or feature.
        EXPECT_EQ(FeatureQueries::getBool(config, c.feature, c.attribute), c.b);
        // A float is the numeric value, or 0.0 when the text is not a number ("true", "x") or is
        // missing.
        EXPECT_FLOAT_EQ(FeatureQueries::getFloat(config, c.feature, c.attribute), c.f);
        EXPECT_EQ(FeatureQueries::getString(config, c.feature, c.attribute), c.s);
    }
    // findFeature hands back the element itself, or null when no feature has that name.
    EXPECT_NE(FeatureQueries::findFeature(config, "a"), nullptr);
    EXPECT_EQ(FeatureQueries::findFeature(config, "zz"), nullptr);
}

// Only "<config/>" loads: it is well formed with the config root, even without a features element.
// Empty, truncated, wrong-root and non-XML texts do not load. Either way, the queries answer false
// or null.
TEST(FeatureConfig, FilesThatDoNotLoadAnswerEmptyValues)
{
    const char* texts[] = {"", "<config><features><feature name='a' is_active='1'/>", "<other/>",
                           "not xml at all", "<config/>"};
    for (const char* text : texts) {
        FeatureConfig config;
        config.parse(text);
        EXPECT_EQ(config.isLoaded(), std::string(text) == "<config/>") << text;
        EXPECT_FALSE(FeatureQueries::getBool(config, "a", "is_active")) << text;
        EXPECT_EQ(FeatureQueries::findFeature(config, "a"), nullptr) << text;
    }
}

TEST(FeatureConfig, StartUpSettings)
{
    // No file: the "always" settings go off, the others keep their start values.
    const Settings none = Apply("");
    EXPECT_FALSE(none.purchases);
    EXPECT_FALSE(none.wideScreen);
    EXPECT_FALSE(none.spellReload);
    EXPECT_FALSE(none.towerBuy);
    EXPECT_FALSE(none.towerUpgrade);
    EXPECT_FALSE(none.resetActive);
    EXPECT_FALSE(none.resetFree);
    // These are the start values that ResetFeatureFlags sets: difficulty 1.0, the game name, and
    // immunity on with a 2.0 delay.
    EXPECT_FLOAT_EQ(none.difficulty, 1.0f);
    EXPECT_EQ(none.gameName, "ZavavEdovari");
    EXPECT_TRUE(none.immunity);
    EXPECT_FLOAT_EQ(none.immunityDelay, 2.0f);
    EXPECT_FALSE(none.copyrights);
    EXPECT_FALSE(none.editionHd);

    // A present feature without attributes: off, 0.0 and empty.
    const Settings bare = Apply(Config(R"(<feature name="effect_immunity"/><feature name="difficulty"/>
                                          <feature name="game_name"/><feature name="publisher_exe_on_close"/>)"));
    // A present feature overrides the start value even when it has no attributes. Immunity goes
    // from on to off, its delay from 2.0 to 0.0, difficulty from 1.0 to 0.0, and the name to
    // empty.
    EXPECT_FALSE(bare.immunity);
    EXPECT_FLOAT_EQ(bare.immunityDelay, 0.0f);
    EXPECT_FLOAT_EQ(bare.difficulty, 0.0f);
    EXPECT_EQ(bare.gameName, "");
    // publisher_exe_on_close is present here but has neither is_active nor check, so both read as
    // off.
    EXPECT_FALSE(bare.exeActive);
    EXPECT_FALSE(bare.exeCheck);

    // The publisher program's check is a float: any value but 0 is on.
    const struct {
        const char* check;
        bool on;
    } checks[] = {{"0.5", true}, {"0", false}, {"0.0", false}, {"1", true}, {"-2", true}, {"x", false}};
    for (const auto& c : checks) {
        // The check value is spliced between the attribute's quotes. is_active and file_name stay
        // fixed, so only exeCheck varies between cases.
        const Settings s =
            Apply(Config(std::string(R"(<feature name="publisher_exe_on_close" is_active="true" check=")") +
                         c.check + R"(" file_name="pub.exe"/>)"));
        EXPECT_EQ(s.exeCheck, c.on) << c.check;
        EXPECT_TRUE(s.exeActive);
        EXPECT_EQ(s.exeName, "pub.exe");
    }

    // Each setting gets a value differing from its start value where the type allows. towerUpgrade
    // "false", open_on_close "0" and is_free "false" exercise the off paths of present features.
    const Settings all = Apply(Config(R"(
        <feature name="copyrights" is_active="true"/>
        <feature name="difficulty" value="1.5"/>
        <feature name="game_name" value="Other"/>
        <feature name="edition_hd" is_active="1"/>
        <feature name="effect_immunity" is_active="true" delay="3.25"/>
        <feature name="in_app_purchases" is_active="true"/>
        <feature name="premium_points_tower_buy" is_active="true"/>
        <feature name="premium_points_tower_upgrade" is_active="false"/>
        <feature name="publisher_url" is_active="true" check="true" open_on_start="1" open_on_close="0"/>
        <feature name="reset_upgrades" is_active="true" is_free="false"/>
        <feature name="single_profile" is_active="true"/>
        <feature name="spell_reload" is_active="true"/>
        <feature name="wide_screen_mode" is_active="true"/>)"));
    EXPECT_TRUE(all.copyrights);
    EXPECT_FLOAT_EQ(all.difficulty, 1.5f);
    EXPECT_EQ(all.gameName, "Other");
    EXPECT_TRUE(all.editionHd);
    EXPECT_FLOAT_EQ(all.immunityDelay, 3.25f);
    EXPECT_TRUE(all.purchases);
    EXPECT_TRUE(all.towerBuy);
    EXPECT_FALSE(all.towerUpgrade);
    EXPECT_TRUE(all.urlActive);
    EXPECT_TRUE(all.urlCheck);
    EXPECT_TRUE(all.urlOnStart);
    EXPECT_FALSE(all.urlOnClose);
    EXPECT_TRUE(all.resetActive);
    EXPECT_FALSE(all.resetFree);
    EXPECT_TRUE(all.singleProfile);
    EXPECT_TRUE(all.spellReload);
    EXPECT_TRUE(all.wideScreen);
    // Restores the start values so the globals changed here do not reach later tests in the same
    // process.
    ResetFeatureFlags();
}

// Play switches live in the FeatureSet that activeFeatures returns and follow every parse. The
// start-up globals change only when applyFlags runs.
TEST(FeatureConfig, PlaySwitchesFollowEachParseAndStartUpSettingsApplyFlags)
{
    // After the reset, gInAppPurchases starts on, which the check before applyFlags relies on.
    ResetFeatureFlags();
    FeatureConfig config;
    config.parse(Config(R"(
        <feature name="boost_shop_premium_mode" is_active="true"/>
        <feature name="low_life_dialog" is_active="true"/>
        <feature name="low_premium_points_dialog" is_active="true"/>
        <feature name="premium_points_on_level_complete" is_active="true"/>
        <feature name="premium_points_on_mob_dead" is_active="true"/>
        <feature name="shadow_mob_air" is_active="true"/>
        <feature name="shadow_mob_ground" is_active="true"/>
        <feature name="tapjoy" is_active="true"/>
        <feature name="tower_fire_particles_direction" is_active="true"/>
        <feature name="copyrights" is_active="true" string_key="notice"/>
        <feature name="in_app_purchases" is_active="false"/>)"));
    // A reference into the config; it is fetched again after the second parse rather than reused.
    const FeatureSet& on = config.activeFeatures();
    EXPECT_TRUE(on.boostShopPremiumMode && on.lowLifeDialog && on.lowPremiumPointsDialog &&
                on.premiumPointsOnLevelComplete && on.premiumPointsOnMobDead && on.shadowMobAir &&
                on.shadowMobGround && on.tapjoy && on.towerFireParticlesDirection);
    EXPECT_EQ(on.copyrightsStringKey, "notice");
    // A start-up setting changes only when the settings are applied, not by a parse.
    EXPECT_TRUE(gInAppPurchases);
    config.applyFlags();
    EXPECT_FALSE(gInAppPurchases);

    // A file with no features turns every play switch off and empties the string key. So a parse
    // replaces the previous set; it does not merge into it.
    config.parse(Config(""));
    const FeatureSet& off = config.activeFeatures();
    EXPECT_FALSE(off.boostShopPremiumMode || off.lowLifeDialog || off.lowPremiumPointsDialog ||
                 off.premiumPointsOnLevelComplete || off.premiumPointsOnMobDead || off.shadowMobAir ||
                 off.shadowMobGround || off.tapjoy || off.towerFireParticlesDirection);
    EXPECT_EQ(off.copyrightsStringKey, "");
    ResetFeatureFlags();
}

// ReadIntAttribute takes the leading integer of the text: "12" gives 12, "-3" gives -3, "7x" gives
// 7. No leading digits ("x7", ""), a missing attribute or a null element all give 0.
TEST(FeatureConfig, ReadIntAttribute)
{
    tinyxml2::XMLDocument document;
    // Without a parsed root element the attribute checks below would test nothing.
    ASSERT_EQ(document.Parse(R"(<e a="12" b="-3" c="7x" d="x7" e=""/>)"), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* e = document.RootElement();
    EXPECT_EQ(ReadIntAttribute(e, "a"), 12);
    EXPECT_EQ(ReadIntAttribute(e, "b"), -3);
    EXPECT_EQ(ReadIntAttribute(e, "c"), 7);
    EXPECT_EQ(ReadIntAttribute(e, "d"), 0);
    EXPECT_EQ(ReadIntAttribute(e, "e"), 0);
    EXPECT_EQ(ReadIntAttribute(e, "missing"), 0);
    EXPECT_EQ(ReadIntAttribute(nullptr, "a"), 0);
}

TEST(GameConfig, PremiumProducts)
{
    GameConfig config;
    // Seven elements yield five products. The second "Refill" replaces the first (cost 30, not
    // 25). A product without cost has 0. The element without a name attribute is skipped, so ""
    // keeps cost 4 rather than 99. Lookups compare names exactly, so "xRefill" with a different
    // first character is not found.
    config.parse(R"(<config><premium_products>
        <premium_product name="+5Lives" cost="10"/>
        <premium_product name="хRefill" cost="15"/>
        <premium_product name="Refill" cost="25"/>
        <premium_product name="Refill" cost="30"/>
        <premium_product name="" cost="4"/>
        <premium_product name="free"/>
        <premium_product cost="99"/>
    </premium_products></config>)");
    const struct {
        const char* name;
        bool has;
        int cost;
    } cases[] = {{"+5Lives", true, 10}, {"хRefill", true, 15}, {"Refill", true, 30}, // a later one replaces
                 {"", true, 4},         {"free", true, 0},     {"xRefill", false, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(config.hasProduct(c.name), c.has) << c.name;
        if (c.has) {
            EXPECT_EQ(config.cost(c.name), c.cost) << c.name;
        }
    }
    // 5 = 7 elements, minus the duplicate "Refill", minus the nameless element.
    EXPECT_EQ(config.costs.size(), 5u);
    // The cost lookup adds a missing name with 0.
    EXPECT_EQ(config.cost("new"), 0);
    EXPECT_TRUE(config.hasProduct("new"));

    // costs holds six entries here (five plus "new"). Each text below leaves it empty, so parse
    // clears the products before reading, even when the file fails to load or has no
    // premium_products under config.
    for (const char* text : {"", "<config/>",
                             "<other><premium_products><premium_product name='a'/>"
                             "</premium_products></other>",
                             "<config><premium_products>"}) {
        config.parse(text);
        EXPECT_TRUE(config.costs.empty()) << text;
    }
}

} // namespace
