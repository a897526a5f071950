/*
 * The finished-level window. The constructor stops running particle effects and judges the stars
 * from the level's health. It also works out the kill, combo and life scores, awards gems when the
 * feature is on, and writes the result to the profile. After that, update and draw share a phase
 * machine. update fades in and skips phases with a zero score, while draw counts each shown score
 * up over one second and moves on, so most phase changes happen in draw. pressedEarly links
 * onMousePressed and click to drop clicks begun during the fade.
 */
#include "Source/TD/Hud/HUDLevelResultWindow.h"

#include "Core/Render/Graphics.h"
#include "Core/Render/ParticleEmitter.h"
#include "Source/TD/Hud/TDButtonFrame.h"
#include "Source/TD/Shell/FeatureConfig.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/World/ParticleEffect.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPlayerStats.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Completion events of the first six episodes.
constexpr int kEpisodeEvents[] = {1, 2, 3, 4, 5, 6};

bool GemsOnLevelComplete()
{
    return FeatureConfig::instance()->activeFeatures().premiumPointsOnLevelComplete;
}

std::wstring Text(const wchar_t* key)
{
    return LocalStrings::Instance()->get(key);
}

} // namespace

int HUDLevelResultWindow::starsFor(float health, float maxHealth)
{
    // The negated test also returns 0 for a NaN maximum, not only for zero or negative ones.
    if (!(maxHealth > 0.0f))
        return 0;
    const float r = health / maxHealth;
    // Only an exact ratio of 1 gives three stars; e.g. 30 of 100 gives 1, 50 of 100 gives 2, and
    // above full falls through to 0.
    if (r == 1.0f)
        return 3;
    if (r >= 0.5f && r < 1.0f)
        return 2;
    if (r > 0.0f && r < 0.5f)
        return 1;
    return 0;
}

int HUDLevelResultWindow::countUp(int value, float t)
{
    // t is capped at 1 so the count stops at `value`; adding 0.5 before truncating rounds, e.g. 7
    // at t 0.5 gives 3.5 + 0.5 = 4.
    return static_cast<int>(static_cast<float>(value) * std::min(t, 1.0f) + 0.5f);
}

int HUDLevelResultWindow::starGems(int stars, int storedStars)
{
    // e.g. 3 stars now against 1 stored gives 30 gems; no gain gives 0.
    return stars > storedStars ? 15 * (stars - storedStars) : 0;
}

int HUDLevelResultWindow::episodeEventId(int episode)
{
    // Episodes outside the table get -1, which the constructor treats as no bonus.
    return episode >= 0 && episode < static_cast<int>(std::size(kEpisodeEvents)) ? kEpisodeEvents[episode]
                                                                                 : -1;
}

HUDLevelResultWindow::HUDLevelResultWindow() : HUDWindow(L"td/ui_levelresult")
{
    // The window starts transparent; update raises alpha during FadeIn.
    alpha = 0.0f;
    TDMap* map = CurrentLevel();
    if (!map)
        return;
    // Running effects end without new particles.
    for (ParticleEffect* effect : map->effects())
        if (effect && effect->emitter && effect->emitter->GetState() != render::ParticleEmitter::Stopping)
            effect->emitter->Stop();

    stars = starsFor(map->health(), map->maxHealth());
    for (int k = 0; k < 3; ++k)
        setImageVisible(L"star" + std::to_wstring(k), k < stars);

    PlayerProgress* progress = map->progress();
    const LevelResult previous =
        progress ? progress->getLevelResult(map->episode(), map->level()) : LevelResult();
    TDPlayerStats* stats = map->stats();
    killScore = stats ? stats->mKillRewardSum : 0;
    comboBonus = stats ? stats->mComboBonusSum : 0;
    // lifeBonus truncates health times 100, while draw shows the floor of the level's live health.
    lifeBonus = static_cast<int>(map->health() * 100.0f);
    // Stars are stored only when gameResult is 1; otherwise the profile gets 0 stars for this
    // level.
    const int storedStars = map->gameResult() == 1 ? stars : 0;

    if (GemsOnLevelComplete() && progress) {
        const int fromStars = starGems(stars, previous.stars);
        // The episode bonus comes with the result that completes the episode: this
        // level counts with the stars it is about to store.
        int episodeGems = 0;
        const int event = episodeEventId(map->episode());
        if (event != -1 && !progress->isEpisodeEventSeen(event)) {
            bool complete = true;
            const int count = map->episodeLevelCount(map->episode());
            // The current level counts with max(storedStars, previous.stars) because its new
            // result is written only at the end of the constructor; every other level needs at
            // least one stored star.
            for (int level = 0; level < count && complete; ++level) {
                const int levelStars = level == map->level()
                                           ? std::max(storedStars, previous.stars)
                                           : progress->getLevelResult(map->episode(), level).stars;
                complete = levelStars >= 1;
            }
            // Marking the event seen makes the 100 gems a one-time award, and an episode with no
            // levels earns none.
            if (complete && count > 0) {
                episodeGems = 100;
                progress->setEpisodeEventSeen(event);
            }
        }
        gemsAwarded = fromStars + episodeGems;
        if (gemsAwarded > 0 && stats)
            stats->addGems(gemsAwarded);
    }
    setText(L"gems", Text(L"gems") + L": " + std::to_wstring(gemsAwarded));

    // The previous high takes part, so a weaker result never lowers the best score shown.
    bestScore = std::max(killScore + lifeBonus, previous.high);

    if (progress) {
        LevelResult result;
        result.kills = killScore;
        result.combo = comboBonus;
        result.healthBonus = lifeBonus;
        result.stars = storedStars;
        result.gems = 0;
        // The stored result always has 0 gems, whatever was awarded above.
        progress->setLevelResult(map->episode(), map->level(), result);
    }
}

void HUDLevelResultWindow::setPhase(int phase)
{
    state = phase;
    // Resetting time gives each phase its own one-second count from zero.
    time = 0.0f;
}

void HUDLevelResultWindow::setCount(const wchar_t* name, const wchar_t* key, int value)
{
    setText(name, Text(key) + std::to_wstring(value));
}

void HUDLevelResultWindow::update(float dt)
{
    HUDWindow::update(dt);
    switch (state) {
    case FadeIn:
        // Alpha rises at 4 per second, reaching 1 at 0.25 s, when the window moves on to Kills.
        alpha = std::min(alpha + 4.0f * dt, 1.0f);
        if (time > 0.25f)
            setPhase(Kills);
        break;
    case Kills:
        alpha = 1.0f;
        // A phase with nothing to count is skipped here, before draw would count up to zero.
        if (killScore == 0)
            setPhase(Combo);
        break;
    case Combo:
        if (comboBonus == 0)
            setPhase(Life);
        break;
    default:
        break;
    }
    // The buttons fade with the window.
    for (TDButtonFrame* button : buttons)
        button->mColor.w = alpha;
}

void HUDLevelResultWindow::onMousePressed(int x, int y)
{
    HUDWindow::onMousePressed(x, y);
    // The flag remembers a press made while fading, so its later release is dropped by click.
    pressedEarly = state == FadeIn;
}

std::wstring HUDLevelResultWindow::click(int x, int y)
{
    // The flag is cleared on every click, so it drops at most the one click it was set for.
    const bool early = state == FadeIn || pressedEarly;
    pressedEarly = false;
    return early ? std::wstring() : HUDWindow::click(x, y);
}

void HUDLevelResultWindow::draw(render::Graphics* graphics)
{
    const TDMap* map = CurrentLevel();
    // Without a level the count falls back to the life bonus computed at construction.
    const int health = map ? static_cast<int>(std::floor(map->health() * 100.0f)) : lifeBonus;
    const float t = time;
    switch (state) {
    case FadeIn:
        graphics->SetColor(1.0f, 1.0f, 1.0f, std::min(2.0f * t, 1.0f));
        break;
    case Kills:
        setCount(L"killScore", L"game_kill_score", countUp(killScore, t));
        if (t > 1.0f)
            setPhase(Combo);
        break;
    case Combo:
        setText(L"goldBonus", L"");
        if (t > 1.0f)
            setPhase(Life);
        break;
    case Life:
        setCount(L"lifeBonus", L"game_life_bonus", countUp(health, t));
        if (t > 1.0f)
            setPhase(Total);
        break;
    case Total:
        // The total counts up kills plus the live health; e.g. 400 kills and 75 health reach 475.
        setCount(L"totalScore", L"game_total_score", countUp(killScore + health, t));
        if (t > 1.0f) {
            // Only once the total stands: the best it may have become is not shown first.
            setCount(L"bestScore", L"game_best_score", bestScore);
            setPhase(Finished);
        }
        break;
    default:
        break;
    }
    // After the fade-in the rest of the window draws opaque.
    if (state != FadeIn)
        graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    HUDWindow::draw(graphics);
}
