/*
 * Build spots are read from the level file: each `spot` element keeps its parameter set, with
 * prices and type truncated to int and the position taken from its attributes. A spot costing
 * neither gold nor gems is marked free.
 */
#include "Source/TD/Towers/TDSpot.h"

#include "Source/TD/World/ParamSet.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <tinyxml2.h>

namespace {

// A price or type parameter: the float truncated toward zero, kept inside int.
int TruncatedParam(ParamSet& params, const char* name)
{
    const float value = params.number(name);
    if (!std::isfinite(value))
        return 0;
    // 2147483520 is the largest float below 2^31; any value at or above it becomes INT_MAX,
    // because casting a float beyond int's range is undefined.
    if (value >= 2147483520.0f)
        return std::numeric_limits<int>::max();
    // -2147483648 is exactly INT_MIN as a float, so anything at or below it clamps there.
    if (value <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace

TDSpot::TDSpot(const tinyxml2::XMLElement* element) : mParams(new ParamSet(element))
{
    mCostGold = TruncatedParam(*mParams, "cost_gold");
    mCostReal = TruncatedParam(*mParams, "cost_real");
    mType = TruncatedParam(*mParams, "type");
    mX = ReadFloatAttribute(element, "x");
    mY = ReadFloatAttribute(element, "y");
    // Free is derived only from the truncated prices, so a price of 0.4 counts as 0 here.
    mFree = (mCostGold == 0 && mCostReal == 0) ? 1 : 0;
}

TDSpot::~TDSpot()
{
    // The spot owns its parameter set.
    delete mParams;
}

void TDSpot::loadAll(const tinyxml2::XMLElement* spots, OwnedPointers<TDSpot>& out)
{
    if (!spots)
        return;
    for (const tinyxml2::XMLElement* spot = spots->FirstChildElement("spot"); spot;
         spot = spot->NextSiblingElement("spot"))
        out.push_back(new TDSpot(spot));
}
