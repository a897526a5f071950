#pragma once

// A fade in or out on its way: `fade` moves by `rate` per second and stops, its rate
// cleared, once it reaches fully shown (1) or gone (0). Towers and units fade alike.
inline void StepFade(float& fade, float& rate, float dt)
{
    if (rate == 0.0f)
        return;
    fade += rate * dt;
    if (fade > 1.0f) {
        fade = 1.0f;
        rate = 0.0f;
    } else if (fade < 0.0f) {
        fade = 0.0f;
        rate = 0.0f;
    }
}
