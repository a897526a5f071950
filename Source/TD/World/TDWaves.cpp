/*
 * Runs a level's enemy waves: load builds the waves and their entries from XML, and tick starts
 * one batch at a time. Each running wave's update spawns the entries its clock has reached. Each
 * tick first collects the units that are no longer active, marking their entries killed or
 * through, paying wipe awards and rolling gem drops; a batch ends once all its entries are
 * settled. Live units are owned by mobs and registered in unitSlots, entries point back to their
 * wave, and units point to their entry.
 */
#include "Source/TD/World/TDWaves.h"

#include "Core/Base/Log.h"
#include "Core/Render/Math/Random.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Shell/FeatureConfig.h"
#include "Source/TD/Towers/TDCrystalDrop.h"
#include "Source/TD/Tutorial/TDTutorial.h"
#include "Source/TD/Units/TDMob.h"
#include "Source/TD/World/ParamSet.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "Source/TD/World/TDPoint.h"
#include "Source/TD/World/UnitPrototype.h"
#include "Source/TD/World/WaveHint.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <tinyxml2.h>

namespace {

void FireTutorialEvent(const std::wstring& name)
{
    TDTutorial::Instance()->fireEvent(name);
}

} // namespace

TDWaveEnemy::TDWaveEnemy(const tinyxml2::XMLElement* element, TDWaveProto* owner)
    : id(ReadIntAttribute(element, "id")), upgrade(ReadIntAttribute(element, "upgrade")),
      x(ReadFloatAttribute(element, "x")), y(ReadFloatAttribute(element, "y")), owner(owner)
{
}

TDWaveProto::~TDWaveProto() = default;

float TDWaveProto::dueTime(const TDWaveEnemy& entry) const
{
    // Example: x 90, scale 1 and timeout 5 put the entry at 90 / 45 + 5 = 7 s.
    return scale * (entry.x / 45.0f) + static_cast<float>(timeout);
}

void TDWaveProto::update(float dt)
{
    clock += dt;
    if (state != 1)
        return;
    // Fires on every update of the wave's first second, not once.
    if (clock < 1.0f)
        FireTutorialEvent(L"wave_1_spawned_0");
    // By index: a spawn may append entries (cargo, raised units) to this wave.
    for (size_t i = 0; i < entries.size(); ++i) {
        TDWaveEnemy* entry = entries[i];
        // An already spawned entry is skipped, including one whose spawn failed, since spawnEntry
        // marks it first.
        if (entry->spawned == 1 || clock < dueTime(*entry))
            continue;
        if (map)
            map->setSpawnIndex(spawnedCount);
        spawnEntry(entry);
        ++spawnedCount;
        if (spawnedCount == 2)
            FireTutorialEvent(L"wave_1_spawned_2");
        else if (spawnedCount == 9)
            FireTutorialEvent(L"wave_1_spawned_10");
    }
}

void TDWaveProto::spawnEntry(TDWaveEnemy* entry)
{
    // Set before the attempt, so a failed entry is never tried again on later updates.
    entry->spawned = 1;
    TDPoint* point = nullptr;
    if (map)
        point = spawn == -1 ? map->firstSpawnPoint() : FindPointById(map->points(), spawn);
    // A failed entry also counts as killed for the wipe award, which looks for state 2.
    if (!map || !map->spawnMob(entry, point)) {
        // Not spawned (the reason is logged): counted as gone, so the wave can still end.
        entry->state = 2;
        return;
    }
    entry->state = 7;
}

bool TDWaveProto::isFinished() const
{
    for (const TDWaveEnemy* entry : entries)
        if (entry->state != 2 && entry->state != 3)
            return false;
    return true;
}

void TDWaveProto::loadFromXML(const tinyxml2::XMLElement* element)
{
    timeout = ReadIntAttribute(element, "timeout");
    spawn = ReadIntAttribute(element, "spawn");
    wipeAward = ReadIntAttribute(element, "wipeAward");
    scale = ReadFloatAttribute(element, "scale");
    // Checked for presence because 0 is a valid wave index; a wave without the attribute is a
    // batch head.
    linked = element->Attribute("linked") ? ReadIntAttribute(element, "linked") : -1;
    if (scale == 0.0f)
        scale = 1.0f;
    GE_LOG(L"LOADED ENEMY WAVE=(timeout=%d, spawner=%d)\n") << timeout << spawn;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement())
        entries.push_back(new TDWaveEnemy(child, this));
    spawnedCount = 0;
}

TDWaves::TDWaves(TDMap* map) : mMap(map) {}

TDWaves::~TDWaves()
{
    clear();
}

void TDWaves::clearMobs()
{
    mobs.clear();
}

void TDWaves::clear()
{
    // Units go first, while the entries their mWaveEntry points into still exist; active only
    // borrows pointers from protos.
    clearMobs();
    active.clear();
    protos.clear();
}

void TDWaves::load(const tinyxml2::XMLElement* waves)
{
    active.clear();
    protos.clear();
    nextIndex = 0;
    clock = 0.0f;
    timeout = ReadFloatAttribute(waves, "timeout");
    if (!waves)
        return;
    const tinyxml2::XMLElement* wave = waves->FirstChildElement("wave");
    // From the first wave element on, every following sibling element is read as a wave, whatever
    // its name.
    for (; wave; wave = wave->NextSiblingElement()) {
        auto proto = std::make_unique<TDWaveProto>();
        proto->map = mMap;
        proto->loadFromXML(wave);
        // A level's check reads the timeouts into range first; any other caller still
        // gets a defined sum.
        const double start = std::isfinite(timeout) ? std::floor(timeout) : 0.0;
        // Example: a waves timeout of 3.7 and a wave timeout of 5 give 8; a sum past the int range
        // is clamped to it.
        proto->timeout =
            static_cast<i32>(std::clamp(static_cast<double>(proto->timeout) + start,
                                        static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
        // A wave without entries is deleted with proto here, so the indices in protos, which
        // linked and nextIndex use, count only the kept waves.
        if (!proto->entries.empty())
            protos.push_back(proto.release());
    }
}

void TDWaves::reset()
{
    active.clear();
    finishedBatches = 0;
    for (TDWaveProto* proto : protos) {
        proto->state = 0;
        proto->clock = 0.0f;
        proto->spawnedCount = 0;
        proto->wipePaid = false;
        // Entries added while the wave ran (carried units) go; the written ones start over.
        proto->entries.eraseIf([](TDWaveEnemy* entry) {
            if (entry->x == -1.0f)
                return true;
            entry->spawned = 0;
            entry->state = -1;
            return false;
        });
    }
}

std::vector<TrackRequest> TDWaves::trackRequests() const
{
    std::vector<TrackRequest> requests;
    for (const TDWaveProto* proto : protos)
        for (const TDWaveEnemy* entry : proto->entries)
            requests.push_back({proto->spawn, entry->y});
    return requests;
}

void TDWaves::applyModifiers(float dt)
{
    // By index: an effect may summon a unit.
    for (size_t i = 0; i < mobs.size(); ++i)
        mobs[i]->updateEffects(dt);
}

void TDWaves::tick(float dt)
{
    clock += dt;
    WaveHint* hint = mMap ? mMap->waveHint() : nullptr;
    // The hint is cleared once the batch clock reaches its due time, and only while it still has
    // entries.
    if (hint && clock >= hint->dueTime && !hint->entries.empty())
        hint->clear();

    // Collecting first settles the entries of units that left since the last tick, before the
    // batch is checked for its end.
    collectFinished();

    if (active.empty()) {
        if (nextIndex < static_cast<i32>(protos.size())) {
            startBatch();
        } else {
            // No wave left: the level is won. The result ends play, so this runs once.
            if (mMap)
                mMap->showVictory();
            return;
        }
    }
    // startBatch leaves active empty when only linked waves remain; the next tick then finds no
    // wave left and shows victory.
    if (active.empty())
        return;
    for (TDWaveProto* wave : active)
        wave->update(dt);
    if (!allFinished())
        return;
    // The batch clock restarts at 0, the time base that the next hint's due time is compared with.
    clock = 0.0f;
    active.clear();
    FireTutorialEvent(L"wave_vanish_" + std::to_wstring(nextIndex + 1));
    ++nextIndex;
    ++finishedBatches;
    if (mMap) {
        mMap->hud()->setWavesText();
        mMap->setFinishedBatches(finishedBatches);
    }
}

void TDWaves::collectFinished()
{
    mobs.eraseIf([this](TDMob* mob) {
        if (mob->mActive != 0)
            return false;
        TDWaveEnemy* entry = mob->mWaveEntry;
        if (!mob->mReachedGoal) {
            if (entry) {
                // Set before the wipe check, so this entry already counts as killed in it.
                entry->state = 2;
                if (entry->owner)
                    payWipeAward(*entry->owner);
            }
            dropGem(*mob);
        } else if (entry) {
            entry->state = 3;
        }
        // Out of the world: every handle to it reads as null from here on.
        unitSlots.remove(mob->slotHandle());
        if (mMap)
            mMap->forgetMob(mob);
        return true;
    });
}

void TDWaves::payWipeAward(TDWaveProto& wave)
{
    if (wave.wipePaid)
        return;
    // Any entry not killed blocks the award, whether it is alive, unspawned or through to the
    // goal: with four of five entries killed and one through, the award is never paid.
    for (const TDWaveEnemy* entry : wave.entries)
        if (entry->state != 2)
            return;
    wave.wipePaid = true;
    if (mMap && mMap->stats())
        mMap->stats()->addMoney(wave.wipeAward);
}

void TDWaves::dropGem(const TDMob& mob)
{
    if (!mMap)
        return;
    if (!FeatureConfig::instance()->activeFeatures().premiumPointsOnMobDead)
        return;
    const UnitPrototype* prototype = mMap->prototypes() ? mob.getPrototype(*mMap->prototypes()) : nullptr;
    // A unit with no prototype rolls with chance 0; the override and the random draw are still
    // passed to drops.
    const int chance = prototype ? prototype->dropChance : 0;
    if (!TDCrystallSpecial::drops(chance, mMap->dropChanceOverride(), RandomFloat()))
        return;
    mMap->addSpecial(new TDCrystallSpecial(&mob, mMap->dropChanceOverride()));
    FireTutorialEvent(L"gem_dropped");
}

void TDWaves::startBatch()
{
    TDWaveProto* head = protos[static_cast<size_t>(nextIndex)];
    // Waves linked to another wave start with their head, so they are stepped over, and each skip
    // updates the waves text.
    while (head->linked != -1) {
        ++nextIndex;
        if (mMap)
            mMap->hud()->setWavesText();
        if (nextIndex >= static_cast<i32>(protos.size()))
            return;
        head = protos[static_cast<size_t>(nextIndex)];
    }
    head->state = 1;
    active.push_back(head);
    // Every wave whose linked equals the head's index joins the batch; the head has linked -1, so
    // it is not added twice.
    for (TDWaveProto* proto : protos) {
        if (proto->linked == nextIndex) {
            proto->state = 1;
            active.push_back(proto);
        }
    }
    if (mMap && mMap->waveHint()) {
        mMap->waveHint()->add();
        mMap->waveHint()->dueTime = firstSpawnTime();
    }
}

void TDWaves::unitsInCircle(std::vector<TDMob*>& out, float x, float y, float radius) const
{
    for (TDMob* mob : mobs) {
        const float dx = mob->mX - x;
        const float dy = mob->mY - y;
        if (dx * dx + dy * dy <= radius * radius)
            out.push_back(mob);
    }
}

void TDWaves::mobsInRadius(std::vector<TDMob*>& out, float x, float y, float size) const
{
    unitsInCircle(out, x, y, size * 0.5f);
}

TDMob* TDWaves::mobAt(float x, float y) const
{
    // Truncation goes toward zero: 12.7 becomes 12 and -0.5 becomes 0.
    const float px = static_cast<float>(static_cast<int>(x));
    const float py = static_cast<float>(static_cast<int>(y));
    for (TDMob* mob : mobs) {
        if (std::fabs(px - mob->mX) <= mob->mFrameW * 0.5f && std::fabs(py - mob->mY) <= mob->mFrameH * 0.5f)
            return mob;
    }
    return nullptr;
}

float TDWaves::firstSpawnTime() const
{
    float first = 10000000.0f;
    for (const TDWaveProto* wave : active) {
        // Starting at 0 means only negative x, as on entries added during play, pulls the time
        // below the timeout; timeouts 5 and 3 give 3.
        float least = 0.0f;
        for (const TDWaveEnemy* entry : wave->entries)
            least = std::min(least, entry->x);
        first = std::min(first, static_cast<float>(wave->timeout) + least / 45.0f);
    }
    return first;
}

bool TDWaves::allFinished() const
{
    for (const TDWaveProto* proto : active)
        if (!proto->isFinished())
            return false;
    return true;
}

TDMob* TDWaves::addMob(TDWaveEnemy* entry, TDPoint* point)
{
    auto* mob = new TDMob(entry, mMap ? mMap->prototypes() : nullptr);
    mob->mMap = mMap;
    if (point) {
        // Current, draw and previous position all start at the point; without a point, the unit
        // keeps what its constructor set.
        mob->mX = mob->mDrawX = mob->mPrevX = point->x;
        mob->mY = mob->mDrawY = mob->mPrevY = point->y;
    }
    entry->spawned = 1;
    return adopt(mob);
}

TDMob* TDWaves::adopt(TDMob* mob)
{
    // From here the unit is owned by mobs, and unitSlots makes it reachable through handles until
    // collectFinished removes its slot.
    mobs.push_back(mob);
    unitSlots.insert(mob);
    return mob;
}
