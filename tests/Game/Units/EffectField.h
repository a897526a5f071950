#pragma once
// The level's lists that timed effects read and add to, owned here, with the units in
// them: the fixture of the effect tests. The prototypes are the test's own.
#include "Source/TD/Units/TDMob.h"
#include "Source/TD/Units/TDModifier.h"
#include "Source/TD/World/ParticleEffect.h"
#include "Source/TD/World/TDPoint.h"
#include "Source/TD/World/TDSprite.h"

#include <vector>

struct EffectField {
    EffectField()
    {
        world.units = &units;
        world.floatingSprites = &sprites;
        world.areaModifiers = &areas;
        world.effects = &effects;
        world.points = &points.items();
    }
    ~EffectField()
    {
        // Area effects first: they may still look at the units.
        areas.clear();
        units.clear();
        sprites.clear();
        effects.clear();
        points.clear();
    }
    EffectField(const EffectField&) = delete;
    EffectField& operator=(const EffectField&) = delete;

    // A unit of prototype `id` standing (and drawn and aimed at) at (x, y).
    TDMob* add(int id, float x, float y, float health)
    {
        auto* unit = new TDMob;
        unit->mPrototypeId = id;
        unit->mX = unit->mDrawX = unit->mAimX = x;
        unit->mY = unit->mDrawY = unit->mAimY = y;
        unit->mHealth = health;
        units.push_back(unit);
        unitSlots.insert(unit);
        return unit;
    }

    // The level's unit table: towers and bullets refer to units by their handles.
    SlotTable<TDMob> unitSlots;
    OwnedPointers<TDMob> units;
    OwnedPointers<TDSprite> sprites;
    OwnedPointers<TDModifier> areas;
    OwnedPointers<ParticleEffect, EffectRecordDeleter> effects;
    OwnedPointers<TDPoint> points;
    EffectWorld world;
};
