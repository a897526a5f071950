/*
 * Reads and writes one player's progress inside the current profile element held by
 * file::Profiles: level results, gems, upgrades, episode flags, volumes, screen mode, owned build
 * spots and tutorial state. profile is bound on first need by bind(), and section() finds or
 * appends the child element each group lives in. Reads pass stored values through PlayInt and its
 * kin, which read them into the ranges play uses without rewriting the file; most setters write
 * and then save at once. Switching, renaming, deleting and resetting a profile rebind it and call
 * the gemsReloaded, tutorialReload and tutorialEnabled callbacks so other parts refresh.
 */
#include "Source/TD/Shell/PlayerProgress.h"
#include "Core/App/Win32/WindowWin32.h"
#include "Core/Base/Log.h"
#include "Core/Base/StringEncoding.h"
#include "Framework/GameApplication.h"
#include "Framework/GameWindow.h"
#include "Source/TD/Shell/FeatureConfig.h"
#include "Source/TD/Shell/Profiles.h"
#include "Source/TD/World/EpisodeTable.h"
#include "Source/TD/World/ParamSet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <tinyxml2.h>

namespace {

file::Profiles* Store()
{
    return file::Profiles::Instance();
}

std::string FloatText(float value)
{
    char text[64];
    // "%f" gives six decimals, so 1.0 is stored as "1.000000".
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

bool ReadBoolAttribute(const tinyxml2::XMLElement* element, const char* name)
{
    bool value = false;
    // value stays false when the element or attribute is missing or the text is not a boolean,
    // since a failed query leaves it untouched.
    if (element)
        element->QueryBoolAttribute(name, &value);
    return value;
}

// Whether the game currently shows a window rather than the full screen.
bool Windowed()
{
    framework::GameApplication* application = framework::GetGameApplication();
    // Without an application, the game counts as windowed.
    if (!application)
        return true;
    // Once the window is created its own flag decides; before that, the application's requested
    // mode is used.
    if (application->window && application->window->created)
        return application->window->windowed != 0;
    return application->windowed != 0;
}

} // namespace

PlayerProgress::PlayerProgress(const std::wstring&)
{
    // Binding comes first, because the other two steps read the store's current profile.
    bind();
    refreshProfileNames();
    ensureSections();
    // refreshProfileNames clears profileName when there are fewer than two profiles;
    // single-profile play puts the name back here.
    if (gSingleProfile)
        profileName = Store()->currentName();
}

void PlayerProgress::bind()
{
    file::Profiles* store = Store();
    if (!store->document)
        store->load();
    if (!store->current)
        store->selectProfile(file::Profiles::kDefaultName);
    profile = store->current;
}

namespace {

// What checkProfile found outside the ranges, for its one line.
struct Mended {
    int count = 0;
    std::wstring first; // the first few, by name and value
    void note(const char* what, const char* stored)
    {
        // Every value is counted, but only the first four are described, which keeps the log line
        // short; checkProfile adds ", ..." beyond that.
        if (++count <= 4)
            first += (first.empty() ? L"" : L", ") + ConvertToWide(what, StringEncoding::Ansi) + L" " +
                     ConvertToWide(stored ? stored : "", StringEncoding::Ansi);
    }
};

// The stored number of `name`, read as a number whatever its notation ("1e30" too);
// NaN when there is none.
double StoredNumber(const tinyxml2::XMLElement* e, const char* name)
{
    const char* text = e ? e->Attribute(name) : nullptr;
    if (!text)
        return std::nan("");
    char* end = nullptr;
    // strtod skips leading blanks and ignores text after the number, so "12abc" reads 12. end
    // equal to text means there were no digits at all.
    const double value = std::strtod(text, &end);
    return end == text ? std::nan("") : value;
}

// The value play uses for an integer attribute: the stored one read into [low, high];
// a missing one or one that is no number reads as 0 would. The file keeps what it
// holds: `mended` (when given) notes a stored value play reads otherwise.
int PlayInt(const tinyxml2::XMLElement* e, const char* name, int low, int high, Mended* mended = nullptr)
{
    const char* text = e ? e->Attribute(name) : nullptr;
    const double value = StoredNumber(e, name);
    // A missing or non-numeric value reads as 0 held within [low, high]. A number is cut toward
    // zero, then clamped: stored 7.9 against [0, 3] reads 3.
    const int wanted = std::isnan(value)
                           ? std::clamp(0, low, high)
                           : static_cast<int>(std::clamp(std::trunc(value), static_cast<double>(low),
                                                         static_cast<double>(high)));
    int exact = 0;
    // A value is noted when its text does not parse as an int, or parses to something other than
    // what play reads. Stored 7 against [0, 3] is noted; a missing attribute never is.
    if (mended && text && !(e->QueryIntAttribute(name, &exact) == tinyxml2::XML_SUCCESS && exact == wanted))
        mended->note(name, text);
    return wanted;
}

// A level index or an upgrade id play can use: a whole number in [0, high].
bool ReadIndex(const tinyxml2::XMLElement* e, const char* name, int high, int& index)
{
    const double value = StoredNumber(e, name);
    // NaN fails every comparison, so a missing or non-numeric value is refused, along with
    // negatives, values above high and fractions such as 2.5.
    if (!(value >= 0 && value <= high && value == std::trunc(value)))
        return false;
    index = static_cast<int>(value);
    return true;
}

// Whether a stored level is the given one. Only indices a level file can have count:
// a table that failed to load must not cost the player the results of its levels, and
// a level no episode can hold is never played.
bool IsLevel(const tinyxml2::XMLElement* e, int episode, int level)
{
    int storedEpisode = 0, storedLevel = 0;
    // An episode or level of -1 matches any stored value, as getEpisodeStars(-1) uses it.
    return ReadIndex(e, "episode", PlayerProgress::kMaxIndex, storedEpisode) &&
           ReadIndex(e, "n", PlayerProgress::kMaxIndex, storedLevel) &&
           (episode < 0 || storedEpisode == episode) && (level < 0 || storedLevel == level);
}

bool IsUpgrade(const tinyxml2::XMLElement* e, int id)
{
    int stored = 0;
    return e->QueryIntAttribute("id", &stored) == tinyxml2::XML_SUCCESS && stored == id;
}

// A volume as play uses it: in [0, 1], 1 for one that is no number.
float PlayVolume(const tinyxml2::XMLElement* e, Mended* mended = nullptr)
{
    // An element without v reads as volume 0 and is not noted.
    if (!e->Attribute("v"))
        return 0.0f;
    const double value = StoredNumber(e, "v");
    // Values in range pass unnoted. Stored 1.5 reads 1 and -0.2 reads 0, both noted; text that is
    // no number reads full volume.
    if (value >= 0.0 && value <= 1.0)
        return static_cast<float>(value);
    if (mended)
        mended->note(e->Name(), e->Attribute("v"));
    return std::isnan(value) ? 1.0f : static_cast<float>(std::clamp(value, 0.0, 1.0));
}

} // namespace

int PlayerProgress::upgradeTop(int id) const
{
    // The floor of -1 keeps the range [-1, top] used for upgrade levels from being empty when the
    // callback answers less, since std::clamp needs low not above high. Without a callback, any
    // level up to kMaxIndex is accepted.
    return std::max(-1, upgradeTopLevel ? upgradeTopLevel(id) : kMaxIndex);
}

void PlayerProgress::checkProfile()
{
    if (!profile)
        bind();
    Mended mended;
    // The values read here are discarded. This pass only counts and logs stored values that play
    // reads otherwise, and it writes nothing.
    PlayInt(profile->FirstChildElement("gems"), "amount", 0, kMaxGems, &mended);
    if (const tinyxml2::XMLElement* levels = profile->FirstChildElement("levels")) {
        for (const tinyxml2::XMLElement* e = levels->FirstChildElement("level"); e;
             e = e->NextSiblingElement("level")) {
            // A level without a usable episode or number is noted, and its counts are not checked.
            if (!IsLevel(e, -1, -1)) {
                mended.note("level", e->Attribute("n"));
                continue;
            }
            PlayInt(e, "stars", 0, kMaxStars, &mended);
            for (const char* count : {"kills", "combo", "healthBonus", "gems", "high"})
                PlayInt(e, count, 0, kMaxCount, &mended);
        }
    }
    if (const tinyxml2::XMLElement* upgrades = profile->FirstChildElement("upgrades"))
        for (const tinyxml2::XMLElement* e = upgrades->FirstChildElement("upgrade"); e;
             e = e->NextSiblingElement("upgrade"))
            if (int id = 0; e->QueryIntAttribute("id", &id) == tinyxml2::XML_SUCCESS)
                PlayInt(e, "level", -1, upgradeTop(id), &mended);
    // Cleared because the profile checked here may differ from the one the cache was filled from.
    upgradeCache.clear();
    for (const char* volume : {"sound", "music"})
        if (const tinyxml2::XMLElement* e = profile->FirstChildElement(volume))
            PlayVolume(e, &mended);
    if (mended.count)
        GE_LOG(L"Profile '%s': %d stored values lie outside what this game can use; play reads them into "
               L"range and the file keeps them (%s%s)\n")
            << Store()->currentName() << mended.count << mended.first << (mended.count > 4 ? L", ..." : L"");
}

void PlayerProgress::save()
{
    Store()->save();
}

tinyxml2::XMLElement* PlayerProgress::section(const char* name, bool create)
{
    if (!profile)
        bind();
    tinyxml2::XMLElement* found = profile->FirstChildElement(name);
    // New sections are appended after the profile's existing children.
    if (!found && create)
        found = profile->InsertNewChildElement(name);
    return found;
}

void PlayerProgress::ensureSections()
{
    section("levels", true);
    section("towers", true);
    // The version attribute is overwritten on every call, whatever the profile held before.
    profile->SetAttribute("version", kVersion);
}

// -- level results ---------------------------------------------------------------------

tinyxml2::XMLElement* PlayerProgress::levelElement(int episode, int level)
{
    tinyxml2::XMLElement* levels = section("levels", true);
    // The first matching entry is used; a duplicate stored after it is never reached.
    for (tinyxml2::XMLElement* e = levels->FirstChildElement("level"); e; e = e->NextSiblingElement("level"))
        if (IsLevel(e, episode, level))
            return e;
    tinyxml2::XMLElement* created = levels->InsertNewChildElement("level");
    created->SetAttribute("n", level);
    created->SetAttribute("episode", episode);
    return created;
}

const tinyxml2::XMLElement* PlayerProgress::findLevelElement(int episode, int level)
{
    const tinyxml2::XMLElement* levels = section("levels", false);
    for (const tinyxml2::XMLElement* e = levels ? levels->FirstChildElement("level") : nullptr; e;
         e = e->NextSiblingElement("level"))
        if (IsLevel(e, episode, level))
            return e;
    return nullptr;
}

LevelResult PlayerProgress::getLevelResult(int episode, int level)
{
    // A read leaves the save data as it is: a level never played reads all zeros.
    const tinyxml2::XMLElement* e = findLevelElement(episode, level);
    LevelResult result;
    result.kills = PlayInt(e, "kills", 0, kMaxCount);
    result.combo = PlayInt(e, "combo", 0, kMaxCount);
    result.healthBonus = PlayInt(e, "healthBonus", 0, kMaxCount);
    result.stars = PlayInt(e, "stars", 0, kMaxStars);
    result.gems = PlayInt(e, "gems", 0, kMaxCount);
    result.high = PlayInt(e, "high", 0, kMaxCount);
    result.mode = ReadIntAttribute(e, "mode");
    return result;
}

void PlayerProgress::setLevelResult(int episode, int level, const LevelResult& result)
{
    tinyxml2::XMLElement* e = levelElement(episode, level);
    // These four are replaced by the latest result, win or loss. high and stars below only ever
    // rise.
    e->SetAttribute("combo", result.combo);
    e->SetAttribute("kills", result.kills);
    e->SetAttribute("healthBonus", result.healthBonus);
    e->SetAttribute("gems", result.gems);
    // The best score is the best total of any result, won or lost.
    const int score = result.kills + result.healthBonus;
    // The best kept: a stored value that play reads into range stays as it is.
    const auto keepBest = [e](const char* name, int value, int high) {
        // Stored stars "2" with a new 1 stays 2, and a new 3 writes 3. Text that reads 0 stays as
        // stored unless the new value is above 0.
        const int stored = PlayInt(e, name, 0, high);
        if (!e->Attribute(name) || value > stored)
            e->SetAttribute(name, std::max(value, stored));
    };
    keepBest("high", score, kMaxCount);
    keepBest("stars", result.stars, kMaxStars);
    profile->SetAttribute("lastEpisode", episode);
    addGems(result.gems);
    save();
}

int PlayerProgress::getFirstUnfinishedLevel(int episode)
{
    // With no episode table there are no levels, and the answer is 0.
    const int count = episodes ? episodes->levelCount(episode) : 0;
    // Five levels with stars on 0 to 2 answer 3; with all five starred, the answer is 4, the last
    // level.
    for (int i = 0; i < count; ++i)
        if (getLevelResult(episode, i).stars == 0)
            return i;
    // An episode without levels answers its first level rather than an index before it.
    return count > 0 ? count - 1 : 0;
}

void PlayerProgress::getFurthestLevel(int& episode, int& level)
{
    episode = 0;
    level = 0;
    if (!episodes || episodes->rows.empty())
        return;
    // Stars are summed over every episode and then compared with each episode's requirement.
    const int stars = getEpisodeStars(-1);
    // The walk runs downward from the last row's episode; the first episode that has levels and
    // whose requirement the total meets is the answer.
    for (int e = episodes->rows.rbegin()->first; e >= 0 && e >= episode; --e) {
        const int count = episodes->levelCount(e);
        if (count <= 0 || stars < episodes->starsRequired(e))
            continue;
        episode = e;
        level = 0;
        const tinyxml2::XMLElement* levels = section("levels", false);
        for (const tinyxml2::XMLElement* l = levels ? levels->FirstChildElement("level") : nullptr; l;
             l = l->NextSiblingElement("level"))
            if (int n = 0; IsLevel(l, e, -1) && PlayInt(l, "stars", 0, kMaxStars) >= 1 &&
                           ReadIndex(l, "n", kMaxIndex, n) && n > level)
                level = n;
        return;
    }
}

int PlayerProgress::getEpisodeStars(int episode)
{
    const tinyxml2::XMLElement* levels = section("levels", false);
    int sum = 0;
    for (const tinyxml2::XMLElement* l = levels ? levels->FirstChildElement("level") : nullptr; l;
         l = l->NextSiblingElement("level"))
        if (IsLevel(l, episode, -1))
            sum += PlayInt(l, "stars", 0, kMaxStars);
    return sum;
}

// -- gems, upgrades --------------------------------------------------------------------

int PlayerProgress::getGems()
{
    tinyxml2::XMLElement* gems = section("gems", false);
    // A missing gems section is created holding 0 but is not saved here; the next save writes it.
    if (!gems) {
        gems = section("gems", true);
        gems->SetAttribute("amount", 0);
    }
    return PlayInt(gems, "amount", 0, kMaxGems);
}

void PlayerProgress::addGems(int delta)
{
    tinyxml2::XMLElement* gems = section("gems", true);
    // Summed wide, so that no balance wraps round.
    const long long sum = static_cast<long long>(PlayInt(gems, "amount", 0, kMaxGems)) + delta;
    gems->SetAttribute("amount", static_cast<int>(std::clamp<long long>(sum, 0, kMaxGems)));
    save();
}

void PlayerProgress::setGems(int amount)
{
    // The amount is written as given; reads still pass it through [0, kMaxGems].
    section("gems", true)->SetAttribute("amount", amount);
    save();
}

int PlayerProgress::getUpgradeLevel(int id)
{
    const auto cached = upgradeCache.find(id);
    if (cached != upgradeCache.end())
        return cached->second;
    // Cached as -1 before the lookup, so an id that turns out to be unlisted answers -1 from the
    // cache next time.
    upgradeCache[id] = -1;
    tinyxml2::XMLElement* upgrades = section("upgrades", false);
    // A profile with no upgrades section gets one entry per id from upgradeIds, each at level -1,
    // and is saved.
    if (!upgrades) {
        upgrades = section("upgrades", true);
        for (int tableId : upgradeIds ? upgradeIds() : std::vector<int>()) {
            tinyxml2::XMLElement* e = upgrades->InsertNewChildElement("upgrade");
            e->SetAttribute("id", tableId);
            e->SetAttribute("level", -1);
        }
        save();
        return -1;
    }
    for (const tinyxml2::XMLElement* e = upgrades->FirstChildElement("upgrade"); e;
         e = e->NextSiblingElement("upgrade"))
        if (IsUpgrade(e, id))
            return upgradeCache[id] = PlayInt(e, "level", -1, upgradeTop(id));
    // Not listed: -2 this once; the cache answers -1, not bought, from now on.
    return -2;
}

void PlayerProgress::setUpgradeLevel(int id, int level)
{
    // The cache holds the level as passed; reads from the file go through PlayInt.
    upgradeCache[id] = level;
    tinyxml2::XMLElement* upgrades = section("upgrades", true);
    tinyxml2::XMLElement* found = nullptr;
    // Only the first entry with this id is updated; a new one is appended when none exists.
    for (tinyxml2::XMLElement* e = upgrades->FirstChildElement("upgrade"); e && !found;
         e = e->NextSiblingElement("upgrade"))
        if (IsUpgrade(e, id))
            found = e;
    if (!found) {
        found = upgrades->InsertNewChildElement("upgrade");
        found->SetAttribute("id", id);
    }
    found->SetAttribute("level", level);
    save();
}

// -- episodes --------------------------------------------------------------------------

bool PlayerProgress::isEpisodeEventSeen(int n)
{
    // Event flags are attributes named event<n> on episodeVisited, so event 3 is "event3"; a
    // missing one reads false.
    return ReadBoolAttribute(section("episodeVisited", false), ("event" + std::to_string(n)).c_str());
}

void PlayerProgress::setEpisodeEventSeen(int n)
{
    section("episodeVisited", true)->SetAttribute(("event" + std::to_string(n)).c_str(), 1);
    save();
}

int PlayerProgress::getEpisodeVisited(int n)
{
    // Visits are kept as attributes named episode<n>, next to the event flags.
    return ReadIntAttribute(section("episodeVisited", false), ("episode" + std::to_string(n)).c_str());
}

void PlayerProgress::setEpisodeVisited(int n, int value)
{
    section("episodeVisited", true)->SetAttribute(("episode" + std::to_string(n)).c_str(), value);
    save();
}

// -- settings --------------------------------------------------------------------------

namespace {

float ReadVolume(tinyxml2::XMLElement* profile, const char* name)
{
    tinyxml2::XMLElement* e = profile->FirstChildElement(name);
    // A missing volume element is created at full volume and is not saved until the next save.
    if (!e) {
        e = profile->InsertNewChildElement(name);
        e->SetAttribute("v", FloatText(1.0f).c_str());
        return 1.0f;
    }
    return PlayVolume(e);
}

} // namespace

float PlayerProgress::getSoundVolume()
{
    section("levels", false); // binds
    return ReadVolume(profile, "sound");
}

float PlayerProgress::getMusicVolume()
{
    // Binds profile in the same way as getSoundVolume; the section itself is not used.
    section("levels", false);
    return ReadVolume(profile, "music");
}

void PlayerProgress::setSoundVolume(float volume)
{
    // The volume is stored as given; PlayVolume reads it into [0, 1].
    section("sound", true)->SetAttribute("v", FloatText(volume).c_str());
    save();
}

void PlayerProgress::setMusicVolume(float volume)
{
    section("music", true)->SetAttribute("v", FloatText(volume).c_str());
    save();
}

bool PlayerProgress::getFullScreen()
{
    // The first read seeds the setting from the mode the game is in: windowed stores 0.
    tinyxml2::XMLElement* fs = section("fs", false);
    if (!fs) {
        fs = section("fs", true);
        fs->SetAttribute("v", Windowed() ? 0 : 1);
    }
    return ReadBoolAttribute(fs, "v");
}

void PlayerProgress::setFullScreen(bool fullScreen)
{
    section("fs", true)->SetAttribute("v", fullScreen ? 1 : 0);
    save();
}

// -- build spots, tutorial, counters -----------------------------------------------------

bool PlayerProgress::isSpotOwned(const std::wstring& name, int episode, int level)
{
    const tinyxml2::XMLElement* owned = section("owned", false);
    // Names are compared in narrow form, as stored. A spot matches only when episode and level
    // match too.
    const std::string narrow = ConvertToNarrow(name);
    for (const tinyxml2::XMLElement* s = owned ? owned->FirstChildElement("spot") : nullptr; s;
         s = s->NextSiblingElement("spot")) {
        const char* own = s->Attribute("name");
        if (own && narrow == own && ReadIntAttribute(s, "episode") == episode &&
            ReadIntAttribute(s, "level") == level)
            return true;
    }
    return false;
}

void PlayerProgress::setSpotOwned(const std::wstring& name, int episode, int level)
{
    // A spot already owned is left as it is, so each spot appears once and no save is made.
    if (isSpotOwned(name, episode, level))
        return;
    tinyxml2::XMLElement* spot = section("owned", true)->InsertNewChildElement("spot");
    spot->SetAttribute("name", ConvertToNarrow(name).c_str());
    spot->SetAttribute("episode", episode);
    spot->SetAttribute("level", level);
    save();
}

tinyxml2::XMLElement* PlayerProgress::tutorialChild(const char* tag, const char* key, const char* value,
                                                    bool& created)
{
    created = false;
    tinyxml2::XMLElement* tutorial = section("tutorial", false);
    // The first use of the tutorial creates its section marked available.
    if (!tutorial) {
        tutorial = section("tutorial", true);
        tutorial->SetAttribute("avail", 1);
    }
    for (tinyxml2::XMLElement* e = tutorial->FirstChildElement(tag); e; e = e->NextSiblingElement(tag)) {
        const char* own = e->Attribute(key);
        if (own && std::strcmp(own, value) == 0)
            return e;
    }
    tinyxml2::XMLElement* e = tutorial->InsertNewChildElement(tag);
    e->SetAttribute(key, value);
    // A new step starts at state 0 and a new param at v 0; created tells the caller to save.
    e->SetAttribute(std::strcmp(tag, "step") == 0 ? "state" : "v", 0);
    created = true;
    return e;
}

int PlayerProgress::getTutorialStepState(int id)
{
    bool created = false;
    const tinyxml2::XMLElement* step = tutorialChild("step", "id", std::to_string(id).c_str(), created);
    // Saved only when an entry was created; a plain read writes nothing.
    if (created)
        save();
    return ReadIntAttribute(step, "state");
}

void PlayerProgress::setTutorialStepState(int id, int state)
{
    bool created = false;
    // Only the first step with this id is set.
    tutorialChild("step", "id", std::to_string(id).c_str(), created)->SetAttribute("state", state);
    save();
}

int PlayerProgress::getTutorialParam(const std::wstring& name)
{
    bool created = false;
    const tinyxml2::XMLElement* param =
        tutorialChild("param", "name", ConvertToNarrow(name).c_str(), created);
    if (created)
        save();
    return ReadIntAttribute(param, "v");
}

void PlayerProgress::setTutorialParam(int value, const std::wstring& name)
{
    const std::string narrow = ConvertToNarrow(name);
    bool created = false;
    // Called only to make sure a param with this name exists. The loop below then sets v on every
    // param of that name.
    tutorialChild("param", "name", narrow.c_str(), created);
    tinyxml2::XMLElement* tutorial = section("tutorial", true);
    for (tinyxml2::XMLElement* e = tutorial->FirstChildElement("param"); e;
         e = e->NextSiblingElement("param")) {
        const char* own = e->Attribute("name");
        if (own && narrow == own)
            e->SetAttribute("v", value);
    }
    save();
}

void PlayerProgress::setTutorialAvailable()
{
    // avail 0 makes isTutorialAvailable answer false.
    section("tutorial", true)->SetAttribute("avail", 0);
    save();
}

bool PlayerProgress::isTutorialAvailable()
{
    const tinyxml2::XMLElement* tutorial = section("tutorial", false);
    // With no tutorial section yet, the tutorial counts as available; an existing section without
    // avail counts as not available.
    return !tutorial || ReadBoolAttribute(tutorial, "avail");
}

int PlayerProgress::getIntAttribute(const std::string& name)
{
    if (!profile)
        bind();
    int value = 0;
    // A missing or non-integer attribute reads 0.
    if (profile->QueryIntAttribute(name.c_str(), &value) != tinyxml2::XML_SUCCESS)
        return 0;
    return value;
}

// -- profiles --------------------------------------------------------------------------

void PlayerProgress::refreshProfileNames()
{
    const std::vector<std::wstring> names = Store()->getProfileNames();
    otherProfileNames.clear();
    // With fewer than two profiles, there are no others and no name is held. Otherwise, every name
    // after the first is listed among the others.
    if (names.size() < 2) {
        profileName.clear();
        return;
    }
    otherProfileNames.assign(names.begin() + 1, names.end());
    profileName = Store()->currentName();
}

void PlayerProgress::selectProfile(const std::wstring& name)
{
    profileName = name;
    // The store switches first and profile is rebound before checkProfile, so the check, the gem
    // callback and the screen-mode read all see the new profile.
    Store()->selectProfile(name);
    profile = Store()->current;
    checkProfile();
    save();
    if (gemsReloaded)
        gemsReloaded(getGems());
    upgradeCache.clear();
    if (tutorialReload)
        tutorialReload();
    // Equality means the stored preference and the running mode disagree: full screen wanted while
    // windowed, or the reverse.
    if (getFullScreen() == Windowed()) {
        if (framework::GameApplication* application = framework::GetGameApplication())
            (void)application->SwitchScreenMode(); // each failed step is logged; the mode stays
    }
    refreshProfileNames();
}

void PlayerProgress::renameProfile(const std::wstring& name)
{
    Store()->renameCurrent(name);
    // Reselecting by the new name keeps current pointing at the renamed entry.
    Store()->selectProfile(name);
    profile = Store()->current;
    save();
    refreshProfileNames();
}

void PlayerProgress::deleteProfile()
{
    file::Profiles* store = Store();
    // profileName names the profile removed; profile is then rebound to whatever the store made
    // current.
    store->removeProfile(profileName);
    profile = store->current;
    const std::vector<std::wstring> names = store->getProfileNames();
    // With fewer than two profiles left, the current one is selected and no name is kept.
    // Otherwise, the second listed name is selected.
    if (names.size() < 2) {
        selectProfile(store->currentName());
        profileName.clear();
    } else {
        selectProfile(names[1]);
    }
    refreshProfileNames();
}

bool PlayerProgress::resetProfile()
{
    // The player starts over under the same name and in the same slot; the volumes
    // and the screen mode are settings, not progress, and stay.
    if (!profile)
        bind();
    // The next attribute is taken before deleting, since DeleteAttribute frees the one in hand;
    // only name survives.
    for (const tinyxml2::XMLAttribute* a = profile->FirstAttribute(); a;) {
        const tinyxml2::XMLAttribute* next = a->Next();
        if (std::strcmp(a->Name(), "name") != 0)
            profile->DeleteAttribute(a->Name());
        a = next;
    }
    // Each child except the sound, music and fs settings is removed in the same way, with the next
    // one taken first.
    for (tinyxml2::XMLElement* e = profile->FirstChildElement(); e;) {
        tinyxml2::XMLElement* next = e->NextSiblingElement();
        const char* kept[] = {"sound", "music", "fs"};
        if (std::none_of(std::begin(kept), std::end(kept),
                         [e](const char* n) { return std::strcmp(e->Name(), n) == 0; }))
            profile->DeleteChild(e);
        e = next;
    }
    // ensureSections puts back the levels and towers sections and the version.
    ensureSections();
    checkProfile();
    upgradeCache.clear();
    if (gemsReloaded)
        gemsReloaded(getGems());
    if (tutorialEnabled)
        tutorialEnabled(isTutorialAvailable());
    // Written at once, not at the frame's end: a reset the player confirmed must not
    // come back with the next start, and when it would, the player is told.
    return Store()->save() && Store()->flush();
}
