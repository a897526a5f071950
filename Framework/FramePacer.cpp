/*
 * Computes when the main loop's next pass may start, from the refresh period, the current pass's
 * start, and whether and how that pass presented.
 */
#include "Framework/FramePacer.h"

#include <algorithm>

namespace framework {

void FramePacer::SetRefreshRate(int hz)
{
    period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / (hz > 1 ? hz : kDefaultHz);
}

void FramePacer::PassStarted(Clock::time_point now)
{
    passStart = now;
    presented = false;
    presentedSlowly = false;
}

void FramePacer::Presented(bool slowly)
{
    presented = true;
    presentedSlowly = slowly;
    everPresented = true;
    lastPresent = passStart;
}

FramePacer::Wait FramePacer::NextWait(Clock::time_point now) const
{
    Wait wait;
    // At 60 Hz, a slow present in a pass that started at t gives until t + 33.3 ms. A pass already
    // past that time gets now.
    wait.until = std::max(now, passStart + (presentedSlowly ? 2 * period : period));
    wait.wakesForInput = !presented || presentedSlowly;
    wait.notBefore = everPresented ? std::min(lastPresent + period, wait.until) : now;
    return wait;
}

} // namespace framework
