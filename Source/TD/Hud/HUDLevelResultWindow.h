#pragma once
// The window over a finished level ("td/ui_levelresult"): judges the stars, awards
// gems, stores the level's result in the profile (all at construction), then counts
// the scores up one after the other and shows the best score once the total stands.
// The level object sets the caption, the level name and the first texts, and acts on
// the buttons.
#include "Source/TD/Hud/HUDWindow.h"

class HUDLevelResultWindow : public HUDWindow {
public:
    // Phases (the window's state): fade-in, kill score, combo bonus, life bonus, total,
    // finished.
    enum Phase { FadeIn = 0, Kills = 1, Combo = 2, Life = 3, Total = 4, Finished = 5 };

    HUDLevelResultWindow();

    void update(float dt) override;
    void draw(render::Graphics* graphics) override;
    void onMousePressed(int x, int y) override;
    // No button takes a press before the window is in full view: while it fades in, a
    // click meant for the level it opened over finds nothing, and so does the release
    // of a press made then.
    std::wstring click(int x, int y) override;

    // 3 at full health exactly, 2 from half, 1 above none, else 0 (also above full).
    static int starsFor(float health, float maxHealth);
    // The count shown t seconds into a one-second count-up to `value`.
    static int countUp(int value, float t);
    // Gems for stars beyond the stored ones: 15 a star.
    static int starGems(int stars, int storedStars);
    // The completion event of an episode; -1 when the episode has none.
    static int episodeEventId(int episode);

    int stars = 0;
    int killScore = 0;
    int comboBonus = 0;
    int lifeBonus = 0;
    int gemsAwarded = 0;
    int bestScore = 0; // the best total of the level, won or lost, this result's included

private:
    void setPhase(int phase);
    bool pressedEarly = false; // the press being held began during the fade-in
    // The text `key` (localised) followed by the count.
    void setCount(const wchar_t* name, const wchar_t* key, int value);
};
