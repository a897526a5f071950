/*
 * Holds the game's feature switches: file-scope globals with start values, and a FeatureConfig
 * singleton that reads "td/config.xml" once. parse keeps the tinyxml2 document and a pointer to
 * its features element. findFeature and the getters look up named feature children through that
 * pointer, and applyFlags copies their answers into the globals. A lookup answers false, 0 or an
 * empty string whenever the file, the element or the attribute is missing, and each unreadable
 * value is logged once.
 */
#include "Source/TD/Shell/FeatureConfig.h"
#include "Core/Base/Log.h"
#include "Core/Base/StringEncoding.h"
#include "Core/File/FileManager.h"
#include "Core/File/FileUtils.h"
#include "Source/TD/World/ParamSet.h"

#include <cmath>
#include <cstdio>
#include <tinyxml2.h>

namespace {

constexpr const wchar_t* kConfigPath = L"td/config.xml";

// Used only to put config text into log lines.
std::wstring Wide(const std::string& text)
{
    return ConvertToWide(text, StringEncoding::Ansi);
}

} // namespace

// Start values; ResetFeatureFlags writes the same ones back, so the two lists must change
// together.
bool gCopyrightsActive = false;
float gDifficulty = 1.0f;
std::string gGameName = "ZavavEdovari";
bool gEditionHd = false;
bool gEffectImmunityActive = true;
float gEffectImmunityDelay = 2.0f;
bool gInAppPurchases = true;
bool gPremiumPointsTowerBuy = true;
bool gPremiumPointsTowerUpgrade = true;
bool gPublisherExeActive = false;
bool gPublisherExeCheck = false;
std::string gPublisherExeFileName;
bool gPublisherUrlActive = false;
bool gPublisherUrlCheck = false;
bool gPublisherUrlOpenOnStart = false;
bool gPublisherUrlOpenOnClose = false;
bool gResetUpgradesActive = true;
bool gResetUpgradesFree = true;
bool gSingleProfile = false;
bool gSpellReload = true;
bool gWideScreenMode = true;

void ResetFeatureFlags()
{
    gCopyrightsActive = false;
    gDifficulty = 1.0f;
    gGameName = "ZavavEdovari";
    gEditionHd = false;
    gEffectImmunityActive = true;
    gEffectImmunityDelay = 2.0f;
    gInAppPurchases = true;
    gPremiumPointsTowerBuy = true;
    gPremiumPointsTowerUpgrade = true;
    gPublisherExeActive = false;
    gPublisherExeCheck = false;
    gPublisherExeFileName.clear();
    gPublisherUrlActive = false;
    gPublisherUrlCheck = false;
    gPublisherUrlOpenOnStart = false;
    gPublisherUrlOpenOnClose = false;
    gResetUpgradesActive = true;
    gResetUpgradesFree = true;
    gSingleProfile = false;
    gSpellReload = true;
    gWideScreenMode = true;
}

FeatureConfig* FeatureConfig::instance()
{
    static FeatureConfig config;
    // The comma expression runs load exactly once, on the first call, under the thread-safe
    // initialisation of function-local statics.
    static const bool loadedOnce = (config.load(), true);
    (void)loadedOnce;
    return &config;
}

FeatureConfig::FeatureConfig() = default;
FeatureConfig::~FeatureConfig() = default;

void FeatureConfig::load()
{
    // parse sets loaded only on success, so after a missing or broken file a later load call tries
    // again.
    if (loaded)
        return;
    if (!file::FileManager::Instance()->Exists(kConfigPath)) {
        GE_LOG(L"%s is missing: every feature keeps its default, and a missing one is off\n") << kConfigPath;
        // The empty parse still resets the document and featureSet, so every later lookup answers
        // not found.
        parse(std::string());
        return;
    }
    parse(file::ReadUtf8TextFile(kConfigPath));
    if (!loaded)
        GE_LOG(L"%s could not be read (%s): every feature keeps its default, and a missing one is off\n")
            << kConfigPath << why;
    else if (!features)
        GE_LOG(L"%s has no features element: every feature keeps its default, and a missing one is off\n")
            << kConfigPath;
}

void FeatureConfig::parse(const std::string& text)
{
    loaded = false;
    features = nullptr;
    why.clear();
    told.clear();
    featureSet = FeatureSet();
    // features points into this document, and it is cleared above before the document it points
    // into is replaced.
    document = std::make_unique<tinyxml2::XMLDocument>();
    if (text.empty()) {
        why = L"it is empty";
        return;
    }
    if (document->Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        why = XmlErrorText(*document);
        return;
    }
    const tinyxml2::XMLElement* root = document->RootElement();
    if (!root || std::string(root->Name()) != "config") {
        why = L"its root element is not config";
        return;
    }
    // May be null while loaded is true; every lookup then answers not found, and load logs it.
    features = root->FirstChildElement("features");
    loaded = true;
    // Each flag is true only when its feature exists and its is_active attribute reads true;
    // anything missing leaves it false.
    const auto active = [this](const char* name) { return getBool(name, "is_active"); };
    featureSet.boostShopPremiumMode = active("boost_shop_premium_mode");
    featureSet.lowLifeDialog = active("low_life_dialog");
    featureSet.lowPremiumPointsDialog = active("low_premium_points_dialog");
    featureSet.premiumPointsOnLevelComplete = active("premium_points_on_level_complete");
    featureSet.premiumPointsOnMobDead = active("premium_points_on_mob_dead");
    featureSet.shadowMobAir = active("shadow_mob_air");
    featureSet.shadowMobGround = active("shadow_mob_ground");
    featureSet.tapjoy = active("tapjoy");
    featureSet.towerFireParticlesDirection = active("tower_fire_particles_direction");
    featureSet.copyrightsStringKey = getString("copyrights", "string_key");
}

void FeatureConfig::tellUnreadable(const std::string& feature, const std::string& attribute, const char* text,
                                   const wchar_t* reads) const
{
    // The key is feature/attribute, e.g. "difficulty/value"; a second bad read of the same pair
    // logs nothing.
    if (!told.insert(feature + "/" + attribute).second)
        return;
    GE_LOG(L"%s: the %s of feature '%s' is '%s', which is no %s; %s\n")
        << kConfigPath << Wide(attribute) << Wide(feature) << Wide(text) << reads;
}

const tinyxml2::XMLElement* FeatureConfig::findFeature(const std::string& name) const
{
    if (!loaded || !features)
        return nullptr;
    for (const tinyxml2::XMLElement* feature = features->FirstChildElement("feature"); feature;
         feature = feature->NextSiblingElement("feature")) {
        const char* own = feature->Attribute("name");
        // The first feature with a matching name wins; one without a name attribute compares as an
        // empty name.
        if (name == (own ? own : ""))
            return feature;
    }
    return nullptr;
}

bool FeatureConfig::getBool(const std::string& feature, const std::string& attribute) const
{
    const tinyxml2::XMLElement* element = findFeature(feature);
    bool value = false;
    // A missing attribute reads false without a log; only a present value that tinyxml2 cannot
    // read as a boolean, such as "yes", is logged.
    if (element && element->Attribute(attribute.c_str()) &&
        element->QueryBoolAttribute(attribute.c_str(), &value) != tinyxml2::XML_SUCCESS)
        tellUnreadable(feature, attribute, element->Attribute(attribute.c_str()),
                       L"yes or no: it reads as no");
    return value;
}

float FeatureConfig::getFloat(const std::string& feature, const std::string& attribute) const
{
    const tinyxml2::XMLElement* element = findFeature(feature);
    const char* text = element ? element->Attribute(attribute.c_str()) : nullptr;
    float value = 0.0f;
    if (!text)
        return 0.0f;
    // sscanf reads a leading number and ignores the rest: "1.5x" gives 1.5 with no log, while
    // "abc", an empty value, "inf" or "nan" are logged and read 0.
    if (std::sscanf(text, "%f", &value) != 1 || !std::isfinite(value)) {
        tellUnreadable(feature, attribute, text, L"number: it reads as 0");
        return 0.0f;
    }
    return value;
}

std::string FeatureConfig::getString(const std::string& feature, const std::string& attribute) const
{
    const tinyxml2::XMLElement* element = findFeature(feature);
    const char* text = element ? element->Attribute(attribute.c_str()) : nullptr;
    // A missing feature or attribute gives an empty string, the same as an empty attribute.
    return text ? text : "";
}

void FeatureConfig::applyFlags()
{
    // Some settings keep their start value unless their feature is present; the
    // others follow getBool, so a missing feature switches them off.
    const auto present = [this](const char* name) { return findFeature(name) != nullptr; };
    if (present("copyrights"))
        gCopyrightsActive = getBool("copyrights", "is_active");
    if (present("difficulty")) {
        gDifficulty = getFloat("difficulty", "value");
        // Unit strength is scaled by it: none, or thousands of times, is no game. A feature
        // that names no value reads 0 as every feature does.
        const tinyxml2::XMLElement* difficulty = findFeature("difficulty");
        // E.g. 0.05 or 50 are logged and replaced by 1, while 0.1 and 10 stand.
        if (difficulty->Attribute("value") && !(gDifficulty >= 0.1f && gDifficulty <= 10.0f)) {
            GE_LOG(L"%s: the difficulty %f lies outside 0.1 to 10; it is 1\n")
                << kConfigPath << static_cast<double>(gDifficulty);
            gDifficulty = 1.0f;
        }
    }
    if (present("game_name"))
        gGameName = getString("game_name", "value");
    if (present("edition_hd"))
        gEditionHd = getBool("edition_hd", "is_active");
    if (present("effect_immunity")) {
        gEffectImmunityActive = getBool("effect_immunity", "is_active");
        // A missing delay reads 0, which is in range and kept without a log; NaN cannot arrive,
        // since getFloat turns non-finite values into 0.
        gEffectImmunityDelay = getFloat("effect_immunity", "delay");
        if (!(gEffectImmunityDelay >= 0.0f && gEffectImmunityDelay <= 3600.0f)) {
            GE_LOG(L"%s: the effect immunity delay %f lies outside 0 to 3600 seconds; it is 2\n")
                << kConfigPath << static_cast<double>(gEffectImmunityDelay);
            gEffectImmunityDelay = 2.0f;
        }
    }
    // No presence test: a config without in_app_purchases, or one that failed to load, turns these
    // off although they start true.
    gInAppPurchases = getBool("in_app_purchases", "is_active");
    gPremiumPointsTowerBuy = getBool("premium_points_tower_buy", "is_active");
    gPremiumPointsTowerUpgrade = getBool("premium_points_tower_upgrade", "is_active");
    if (present("publisher_exe_on_close")) {
        gPublisherExeActive = getBool("publisher_exe_on_close", "is_active");
        // check is read as a number, not a boolean: "1" or "0.5" turn it on, "0" or a missing
        // attribute turn it off, and "true" is logged and reads off.
        gPublisherExeCheck = getFloat("publisher_exe_on_close", "check") != 0.0f;
        gPublisherExeFileName = getString("publisher_exe_on_close", "file_name");
    }
    // All four read the one publisher_url feature, so leaving it out clears them all.
    gPublisherUrlActive = getBool("publisher_url", "is_active");
    gPublisherUrlCheck = getBool("publisher_url", "check");
    gPublisherUrlOpenOnStart = getBool("publisher_url", "open_on_start");
    gPublisherUrlOpenOnClose = getBool("publisher_url", "open_on_close");
    // reset_upgrades and spell_reload also start true, so leaving them out of the file switches
    // them off.
    gResetUpgradesActive = getBool("reset_upgrades", "is_active");
    gResetUpgradesFree = getBool("reset_upgrades", "is_free");
    gSingleProfile = getBool("single_profile", "is_active");
    gSpellReload = getBool("spell_reload", "is_active");
    gWideScreenMode = getBool("wide_screen_mode", "is_active");
}
