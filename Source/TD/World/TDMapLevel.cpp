// Level start and the level file: naming the file, resetting one attempt, reading
// points, links, spots and waves, start money, spot layout and music.
#include "Source/TD/World/TDMap.h"

#include "Core/Base/Log.h"
#include "Core/Base/StringEncoding.h"
#include "Core/Base/WideFormat.h"
#include "Core/File/FileUtils.h"
#include "Core/Render/DX9/RenderDX9.h"
#include "Core/Render/Image.h"
#include "Source/TD/Audio/PlayMusicTrack.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDSpellButton.h"
#include "Source/TD/Hud/TDContextMenu.h"
#include "Source/TD/Shell/Game.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/Towers/TDBulletList.h"
#include "Source/TD/Towers/TDSpot.h"
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/Towers/TDTowerDrop.h"
#include "Source/TD/Tutorial/TDTutorial.h"
#include "Source/TD/Units/TDModifier.h"
#include "Source/TD/World/AmbientEffect.h"
#include "Source/TD/World/LevelArt.h"
#include "Source/TD/World/LevelCheck.h"
#include "Source/TD/World/ParamSet.h"
#include "Source/TD/World/ParticleEffect.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/SheetToXml.h"
#include "Source/TD/World/TDParticle.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "Source/TD/World/TDResources.h"
#include "Source/TD/World/TDSprite.h"
#include "Source/TD/World/TDWaves.h"
#include "Source/TD/World/UnitPrototype.h"
#include "Source/TD/World/UpgradesTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tinyxml2.h>

namespace {

// The level file's document with its `map` root, or null (and one log line) when the
// file is missing or is no level.
const tinyxml2::XMLElement* ReadLevelDocument(const std::wstring& path, tinyxml2::XMLDocument& document)
{
    // ReadTextFile's result is the only check here, so a missing file and an empty one are refused
    // alike.
    const std::string text = file::ReadTextFile(path);
    if (text.empty()) {
        GE_LOG(L"Level file '%s' is missing or empty: the level does not start.\n") << path;
        return nullptr;
    }
    // The text is parsed with its explicit size, and the reason for a failure comes from the
    // document's own error state.
    if (document.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) {
        GE_LOG(L"Level file '%s' is damaged (%s): the level does not start.\n")
            << path << XmlErrorText(document);
        return nullptr;
    }
    // Only a root named `map` counts; a well-formed file with any other root is refused.
    const tinyxml2::XMLElement* map = document.FirstChildElement("map");
    if (!map) {
        GE_LOG(L"Level file '%s' has no map: the level does not start.\n") << path;
        return nullptr;
    }
    // The `li` text names the art folder; checked here so a damaged one stops the level
    // before any running state is touched.
    const tinyxml2::XMLElement* li = map->FirstChildElement("li");
    // A missing `li`, or one with no text, passes. Only text that fails wide conversion stops the
    // level. The converted folder is thrown away: this is purely a check.
    const char* liText = li ? li->GetText() : nullptr;
    std::wstring folder;
    const std::wstring what = L"Level file '" + path + L"' li text (the level does not start)";
    if (liText && !TryConvertToWide(liText, folder, what.c_str()))
        return nullptr;
    return map;
}

// Indexed by the zero-based episode; episodes past the seventh fall back to the first track in
// loadLevel.
const wchar_t* const kIngameMusic[] = {
    L"td/data/music/ingame1.ogg", L"td/data/music/ingame2.ogg", L"td/data/music/ingame3.ogg",
    L"td/data/music/ingame4.ogg", L"td/data/music/ingame5.ogg", L"td/data/music/ingame6.ogg",
    L"td/data/music/ingame7.ogg",
};

// Gives an empty string for a null element or one with no text, so callers can atoi or compare
// without null checks.
std::string ElementText(const tinyxml2::XMLElement* element)
{
    const char* text = element ? element->GetText() : nullptr;
    return text ? text : "";
}

// The last two path components of the `li` text ("/td/data/" and before dropped).
std::string LevelFolderOf(std::string text)
{
    // Worked example: "./td/data/levels/forest" loses "./", keeps from the second-to-last slash
    // ("/levels/forest"), then drops that slash, giving "levels/forest". Text with fewer than two
    // slashes keeps its whole path.
    if (text.size() > 2 && text.compare(0, 2, "./") == 0)
        text.erase(0, 2);
    if (std::count(text.begin(), text.end(), '/') >= 2) {
        const size_t last = text.rfind('/');
        // With at least two slashes, `last` is at least 1, so `last - 1` cannot wrap and
        // `previous` is always found.
        const size_t previous = text.rfind('/', last - 1);
        text.erase(0, previous);
    }
    if (text.size() > 1 && text[0] == '/')
        text.erase(0, 1);
    return text;
}

} // namespace

// Episode and level are zero-based but printed one-based and two-digit: episode 0, level 4 gives
// "level_01_05.xml".
std::wstring LevelFileName(int episode, int level)
{
    WideFormat name(L"td/levels_normal/level_%02d_%02d.xml");
    name % (episode + 1) % (level + 1);
    name.Finish();
    return name.Output();
}

// The previous file name is restored when loadLevel reports failure.
bool TDMap::startLevel()
{
    const std::wstring previous = mLevelFile;
    mLevelFile = LevelFileName(mEpisode, mLevel);
    if (!loadLevel()) {
        mLevelFile = previous;
        return false;
    }
    mHud->fadeState = 0;
    // The tutorial parameter is stored as a float drop chance override for this attempt.
    mDropChanceOverride = static_cast<float>(mProgress->getTutorialParam(L"dropChanceOverride"));
    // The event uses one-based numbers, matching the file name: episode 0, level 4 fires
    // "level_1_5_start".
    WideFormat event(L"level_%d_%d_start");
    event % (mEpisode + 1) % (mLevel + 1);
    event.Finish();
    TDTutorial::Instance()->fireEvent(event.Output());
    return true;
}

void TDMap::refuseLevel()
{
    LocalStrings* texts = LocalStrings::Instance();
    mHud->showModalMessage(ScreenId::LevelSelect, texts->get(L"level_refused_caption"),
                           texts->get(L"level_refused_text"));
}

// The probe document is discarded. The file is parsed again in loadLevelData, so a good file is
// read twice per start.
bool TDMap::loadLevel()
{
    // Checked first: a level that cannot be read leaves the running state as it is.
    {
        tinyxml2::XMLDocument probe;
        if (!ReadLevelDocument(mLevelFile, probe))
            return false;
    }
    // Held at 1 while the level is being built and set back to 0 only at the end of this method.
    mState = 1;
    mHud->fadeState = 0;
    mViewScale = 1.0f;
    mViewOffset[0] = mViewOffset[1] = 0.0f;
    if (Game::sInstance)
        Game::sInstance->drawLoadingScreen();
    // The towers' and units' frames are read behind the first level's loading screen
    // (the sheets below then find them), and what the menus never drew is decoded
    // there too, not in the level's first frames.
    TDResources::Instance()->loadLevelFolders();
    if (Game::sInstance && Game::sInstance->render)
        Game::sInstance->render->DecodePendingTextures();

    mStats->resetLevel();
    // The factors and extra health are zeroed before the upgrades add to them, so repeated
    // attempts do not stack bonuses.
    mEnemyCostFactor = 0.0f;
    mBudgetFactor = 0.0f;
    mExtraHealth = 0;
    mUpgrades->applyToPlayer(mEnemyCostFactor, mBudgetFactor, mExtraHealth);
    // The sheets load after the level folders, so the frames they refer to already exist.
    loadSheets();
    mSpecials.clear();

    mActiveShown = 0;
    setScreen(ScreenId::LevelStarting);
    // Speed stays 0 during the load; it is raised to 1 once the data is in.
    mSpeed = 0.0f;
    mHud->fadeState = 0;
    for (HUDSpellButton* button : mHud->spellButtons)
        button->resetRecharge();
    mWaves->reset();
    mWaves->clearMobs();
    mTowers.clear();
    mAreaModifiers.clear();
    mBullets->clear();
    // Base health is 25 plus the upgrades' extra; an extra of 5 gives 30 for both current and
    // maximum.
    mHealth = mMaxHealth = 25.0f + static_cast<float>(mExtraHealth);
    // These are the spot sprites of the art still loaded; loadLevelData replaces that art.
    if (mLevelArt)
        for (TDFrameEntry* entry : mLevelArt->mSpotSprites)
            entry->mVisible = true;
    mHud->clearWindows();

    // A failed data load does not stop the steps below: the screen, music, paths and HUD texts are
    // still set, and the failure is only returned.
    const bool loaded = loadLevelData(mLevelFile);

    mSpeed = 1.0f;
    setScreen(ScreenId::Playing);
    updateSpeedButtons();
    // A negative episode becomes a huge size_t, so it also takes the first track.
    const size_t music = static_cast<size_t>(mEpisode);
    PlayMusicTrack(music < std::size(kIngameMusic) ? kIngameMusic[music] : kIngameMusic[0]);
    // Paths need the points, links and waves that loadLevelData has just read.
    buildPaths();
    ResetTutorialSteps();
    showLevelIntro();
    mHud->setWavesText();
    mHud->setCrystalsText();
    mHud->setCoinsText();
    mHud->setManaText();
    mState = 0;
    return loaded;
}

void TDMap::deleteWorldObjects()
{
    mWaves->clearMobs();
    mAreaModifiers.clear();
    mTowers.clear();
    mSpotList.clear();
    mFloatingSprites.clear();
    mAmbient.clear();
    mEffects.clear();
    mHudEffects.clear();
    mParticles.clear();
}

// Clears the old level first, so a failure after this point leaves an empty world rather than the
// previous one.
bool TDMap::loadLevelData(const std::wstring& path)
{
    if (mContextMenu) {
        mContextMenu->close();
        mContextMenu.reset();
    }
    // A spell picked in the level before was one of the buttons that go now.
    mSelectedSpell = nullptr;
    mHud->clearSpellButtons();
    mFloatingSprites.clear();
    // Five spell buttons, indices 0 to 4, are rebuilt for every level.
    for (int i = 0; i < 5; ++i)
        mHud->addSpellButton(i);
    mActiveShown = 0;
    mSelectedMob = nullptr;
    mLevelFile = path;
    deleteWorldObjects();

    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* map = ReadLevelDocument(path, document);
    if (!map)
        return false;
    // `map` is non-null here, so this root is the same element as `map`.
    BoundLevel(*document.FirstChildElement("map"), path);
    CheckLevelValues(*document.FirstChildElement("map"), path);
    const tinyxml2::XMLElement* li = map->FirstChildElement("li");
    const tinyxml2::XMLElement* spots = map->FirstChildElement("spots");
    // A missing or empty `budget` gives atoi("") and so a budget of 0.
    mBudget = std::atoi(ElementText(map->FirstChildElement("budget")).c_str());

    // Points come before links, spots and waves, which are read in that order against them.
    loadPoints(map->FirstChildElement("points"));
    loadLinks(map->FirstChildElement("links"));
    loadSpots(spots);
    mWaves->load(map->FirstChildElement("waves"));

    // The budget factor adds a truncated share: a budget of 100 with a factor of 0.25 funds 125.
    const int add = mBudget + static_cast<int>(static_cast<float>(mBudget) * mBudgetFactor);
    mStats->fundLevel(add);

    std::string dataFolder;
    const std::string liText = ElementText(li);
    if (!liText.empty()) {
        // The art folder is the text after "/td/data/" (9 characters), or the whole text when that
        // marker is absent. With no `li` text, the folder stays empty, the art loads from
        // "td/data/", and mLevelFolder keeps its old value.
        const size_t at = liText.rfind("/td/data/");
        dataFolder = at == std::string::npos ? liText : liText.substr(at + 9);
        mLevelFolder = LevelFolderOf(liText);
    }

    std::wstring wideFolder;
    // A failed conversion returns false after the world has already been cleared.
    if (!TryConvertToWide(dataFolder, wideFolder, L"Level art folder"))
        return false;
    mLevelArt.reset(); // the old art goes before the new one loads
    mLevelArt = std::make_unique<LevelArt>(L"td/data/" + wideFolder);
    // The ambient effects are built from the new art.
    BuildAmbientEffects(*mLevelArt, mEpisode, &mEffects, mAmbient);
    // The spots need both the spot list and the new art's spot images.
    layOutSpots();

    setScreen(ScreenId::Playing);
    paintPathPicture();
    return true;
}

// Each spot gets a frame entry named "#" plus its index, with order -1, and is linked to it both
// ways. A spot the player already owns uses the art's mSpotImageS and is marked owned.
void TDMap::layOutSpots()
{
    TDResources* resources = TDResources::Instance();
    for (size_t i = 0; i < mSpotList.size(); ++i) {
        TDSpot* spot = mSpotList[i];
        auto* entry = new TDFrameEntry;
        entry->mName = L"#" + std::to_wstring(i);
        entry->mOrder = -1;
        if (mProgress->isSpotOwned(entry->mName, mEpisode, mLevel)) {
            entry->mImage = mLevelArt->mSpotImageS;
            spot->mOwned = true;
        } else {
            entry->mImage = mLevelArt->spotImage(spot->mType);
        }
        // A spot with no image gets a zero-size entry placed at the spot's own position.
        const float width = entry->mImage ? static_cast<float>(entry->mImage->GetWidth()) : 0.0f;
        const float height = entry->mImage ? static_cast<float>(entry->mImage->GetHeight()) : 0.0f;
        // The centre becomes a truncated top-left corner: a spot at (100.5, 50) with a 64×32 image
        // gives (68, 34).
        entry->mX = static_cast<float>(static_cast<int>(spot->mX - width * 0.5f));
        entry->mY = static_cast<float>(static_cast<int>(spot->mY - height * 0.5f));
        entry->mWidth = width;
        entry->mHeight = height;
        entry->mSpot = spot;
        spot->mEntry = entry;
        mLevelArt->mSpotSprites.push_back(entry);

        ParamSet& params = *spot->mParams;
        std::vector<TDFrameEntry*> icons;
        // Each icon is its own copy of the atlas frame. A missing frame still adds an empty entry,
        // so the icon count and spacing stay the same.
        auto atlasIcon = [&](const wchar_t* frame) {
            const TDFrameEntry* source = resources->getFrame(L"td/ui", "", frame);
            icons.push_back(source ? new TDFrameEntry(*source) : new TDFrameEntry);
        };
        const float radius = params.number("radius_mult");
        // A multiplier of exactly 1 adds no radius icon; only values below or above it do.
        if (radius < 1.0f)
            atlasIcon(L"ui/radius_unboost");
        else if (radius > 1.0f)
            atlasIcon(L"ui/radius_boost");
        const float damage = params.number("damage_mult");
        if (damage < 1.0f)
            atlasIcon(L"ui/power_unboost");
        else if (damage > 1.0f)
            atlasIcon(L"ui/power_boost");
        // The income icon is shown for any multiplier other than 1.
        if (params.number("income_mult") != 1.0f) {
            auto* income = new TDFrameEntry;
            income->mName = L"##";
            income->mImage = LoadImageHandle(GameRenderer(), L"td/data/context/small_icons/income", nullptr);
            icons.push_back(income);
        }
        const float cx = entry->mX + entry->mWidth * 0.5f;
        const float cy = entry->mY + entry->mHeight * 0.5f;
        // The icons are spread evenly 40 units from the spot centre at (k+1)·180/(n+1)+270
        // degrees. Two icons sit near 330 and 390 degrees, at about (cx−20, cy+35) and (cx+20,
        // cy+35).
        for (size_t k = 0; k < icons.size(); ++k) {
            const float degrees =
                static_cast<float>(k + 1) * 180.0f / static_cast<float>(icons.size() + 1) + 270.0f;
            const float angle = degrees * 3.14f / 180.0f;
            icons[k]->mX = cx + std::sin(angle) * 40.0f;
            icons[k]->mY = cy + std::cos(angle) * 40.0f;
            mLevelArt->mIcons.push_back(icons[k]);
            spot->mIcons.push_back(icons[k]);
        }

        // A `tower_id` of 0 means no preset tower. An id with no prototype is skipped silently.
        const int towerId = static_cast<int>(params.number("tower_id"));
        if (towerId != 0) {
            const UnitPrototype* prototype = mPrototypes ? mPrototypes->find(towerId) : nullptr;
            if (prototype) {
                // The level's own tower is free: the money grows by what the building
                // then spends, the price with the bought upgrades (a cost upgrade that
                // raised it would otherwise leave the tower unbuilt).
                mStats->addMoney(static_cast<int>(towerPrice(*prototype)));
                buildTower(prototype, entry);
            }
        }
    }
    // The stable sort keeps the insertion order among icons with equal mOrder.
    mLevelArt->mIcons.stableSort(
        [](const TDFrameEntry* a, const TDFrameEntry* b) { return a->mOrder < b->mOrder; });
}

void TDMap::loadSpots(const tinyxml2::XMLElement* spots)
{
    TDSpot::loadAll(spots, mSpotList);
}

void TDMap::loadSheets()
{
    LoadPrototypeSheets(mPrototypes);
    mEpisodeTable.load();
    // The sell factor is reset to 0.5 on every load.
    mSellFactor = 0.5f;
}
