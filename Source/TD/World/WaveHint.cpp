/*
 * Creates, hit-tests and clears the wave hint sprites. Each added hint copies the shared image's
 * frame and is centred on (kX, kY). A point counts as a hit when it lies strictly inside any
 * hint's rectangle.
 */
#include "Source/TD/World/WaveHint.h"

#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDResources.h"

WaveHint::WaveHint()
{
    image = TDResources::Instance()->getFrame(L"td/ui", "", L"ui/wave_hint");
}

WaveHint::~WaveHint()
{
    clear();
}

TDFrameEntry* WaveHint::add()
{
    auto* entry = image ? new TDFrameEntry(*image) : new TDFrameEntry;
    // Centring: an image 40 wide gives mX = 400 - 20 = 380, so the hit test rejects x = 380 and
    // accepts x = 381.
    entry->mX = kX - entry->mWidth * 0.5f;
    entry->mY = kY - entry->mHeight * 0.5f;
    entry->mVisible = true;
    entries.push_back(entry);
    return entry;
}

bool WaveHint::hitTest(int x, int y) const
{
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    for (const TDFrameEntry* entry : entries) {
        const float halfW = entry->mWidth * 0.5f;
        const float halfH = entry->mHeight * 0.5f;
        const float cx = entry->mX + halfW;
        const float cy = entry->mY + halfH;
        if (px > cx - halfW && px < cx + halfW && py > cy - halfH && py < cy + halfH)
            return true;
    }
    return false;
}

void WaveHint::clear()
{
    entries.clear();
}
