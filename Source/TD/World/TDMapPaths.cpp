// The level's path graph: point and link lists, routes from the spawn points to the
// goal, the sampled curves and the path cache.
#include "Source/TD/World/TDMap.h"

#include "Core/Base/FileStream.h"
#include "Core/Base/Log.h"
#include "Core/File/FileManager.h"
#include "Source/TD/World/LevelCheck.h"
#include "Source/TD/World/PathCache.h"
#include "Source/TD/World/PathFinder.h"
#include "Source/TD/World/TDLink.h"
#include "Source/TD/World/TDPoint.h"
#include "Source/TD/World/TDWaves.h"

#include <cmath>
#include <memory>

namespace {

// Path caches beyond this are no cache of ours.
constexpr u32 kPathCacheMaxSize = 64u << 20;

} // namespace

void TDMap::loadPoints(const tinyxml2::XMLElement* points)
{
    LoadGraphList(points, mCoordinateScale, mPoints);
}

void TDMap::loadLinks(const tinyxml2::XMLElement* links)
{
    LoadGraphList(links, mCoordinateScale, mLinks);
}

// Returns 0 when the cache was accepted and 1 on any failure. Failures after reading clear mPaths,
// so no partial cache survives.
int TDMap::loadPathCache()
{
    const std::wstring name = PathCacheFileName(mEpisode, mLevel);
    // The loose file beside the level, in the content folder.
    base::FileStreamCreator creator(file::FileManager::Instance()->OnDisk(name));
    base::Stream* opened = nullptr;
    if (creator.Create(&opened) != 0 || !opened)
        return 1;
    std::unique_ptr<base::Stream> stream(opened);
    // The size is checked before the buffer is allocated, so an oversized file never reaches the
    // allocation.
    const u32 size = stream->GetSize();
    if (size > kPathCacheMaxSize) {
        GE_LOG(L"Path cache '%s' ignored: %u bytes is no path cache; the paths are computed.\n")
            << name << size;
        return 1;
    }
    std::vector<u8> bytes(size);
    // A zero-size file skips the read and passes an empty buffer to ReadPathCache, which decides
    // what to make of it.
    if (size && stream->Read(bytes.data(), size) != size) {
        GE_LOG(L"Path cache '%s' ignored: it could not be read whole; the paths are computed.\n") << name;
        return 1;
    }
    std::wstring error;
    bool read = ReadPathCache(bytes.data(), bytes.size(), mLinks, mPaths, &error);
    // A cache of no groups would leave every unit without its curves, cutting the
    // corners of every link.
    if (read && mPaths.entries.empty() && !mLinks.empty()) {
        error = L"it holds no curves for the level's " + std::to_wstring(mLinks.size()) + L" links";
        read = false;
    }
    // A cache that reads correctly must still fit the level's current points, or it is dropped.
    if (!read || !PathCacheFits(mPaths, mPoints, error)) {
        GE_LOG(L"Path cache '%s' ignored (%s); the paths are computed.\n") << name << error;
        mPaths.clear();
        return 1;
    }
    return 0;
}

// Paths and routes are cleared and the graph is checked on every build, whether or not the cache
// is then used.
void TDMap::buildPaths()
{
    mPaths.clear();
    mRoutes.clear();
    CheckLevelGraph(mPoints, mLinks, mWaves->trackRequests(), mLevelFile);
    if (loadPathCache() == 0) {
        // The cache holds the curves; the routes themselves are still needed for spawning.
        TDPoint* goal = goalPoint();
        // Only spawn points get a route, each to the single goal point, keyed by the point id.
        for (TDPoint* point : mPoints)
            if (point->isSpawn())
                mRoutes[point->id] = findPath(point, goal);
        return;
    }
    // Without a usable cache, BuildPathSet fills both the curves and the routes.
    BuildPathSet(mPoints, mLinks, mWaves->trackRequests(), mPaths, &mRoutes);
}

std::vector<i32> TDMap::findPath(TDPoint* start, TDPoint* end) const
{
    // A fresh PathFinder is built over the current points and links for each call.
    PathFinder finder(mPoints, mLinks);
    return finder.FindShortestPath(start, end);
}

const std::vector<i32>& TDMap::routeOf(int spawnId) const
{
    // An unknown spawn gets a shared static empty vector, so the returned reference always stays
    // valid.
    static const std::vector<i32> kNone;
    const auto found = mRoutes.find(spawnId);
    return found == mRoutes.end() ? kNone : found->second;
}

std::vector<TDPoint*> TDMap::linkedPoints(const TDPoint& point) const
{
    return LinkedPoints(mPoints, mLinks, point);
}

CurvePoint TDMap::curveNormal(const TDLink& link, float t) const
{
    const std::optional<QuadraticCurve> curve = LinkCurve(mPoints, link);
    // A link with no curve gives a default CurvePoint.
    return curve ? curve->normalAhead(t) : CurvePoint{};
}

// Walks the curve shifted by `offset` along its normal, in steps of 0.001 in t, adding chord
// lengths until `distance` is covered or t passes 1. The result can slightly exceed 1. A missing
// curve, or a distance of 0 or less, returns t unchanged.
float TDMap::advanceOnOffsetCurve(const TDLink& link, float t, float offset, float distance) const
{
    const std::optional<QuadraticCurve> curve = LinkCurve(mPoints, link);
    if (!curve)
        return t;
    const auto shifted = [&](float at) {
        const CurvePoint p = curve->point(at);
        const CurvePoint n = curve->normalAhead(at);
        return CurvePoint{p.x + offset * n.x, p.y + offset * n.y};
    };
    CurvePoint previous = shifted(t);
    float walked = 0.0f;
    // On a straight 200-unit link with offset 0, each step covers about 0.2 units, so a distance
    // of 10 advances t by about 0.05.
    while (t <= 1.0f && walked < distance) {
        t += 0.001f;
        const CurvePoint p = shifted(t);
        walked += std::hypot(p.x - previous.x, p.y - previous.y);
        previous = p;
    }
    return t;
}
