/*
 * Plays the startup logo slides. The constructors turn picture names, by default those listed in
 * "logo/logo.ini", into slides whose pictures loaded. update takes the current slide through
 * fade-in, hold and fade-out and then advances, and draw centres its picture on the visible area
 * under a fading black veil. update, advance and click share current and the alive flag, which
 * drops to 0 once current passes the last slide.
 */
#include "Source/TD/Screens/TDSplashScreens.h"
#include "Core/Base/CsvLineTokenizer.h"
#include "Core/Base/Log.h"
#include "Core/Base/StringEncoding.h"
#include "Core/File/FileUtils.h"
#include "Core/Render/Graphics.h"
#include "Framework/GameApplication.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/World/TDMap.h"

TDSplashScreens::TDSplashScreens()
{
    const std::string text = file::ReadUtf8TextFile(L"logo/logo.ini");
    const std::vector<std::wstring> names = ParseList(text);
    // Both cases still reach loadSlides with an empty list, so there are no slides and the first
    // update clears alive.
    if (text.empty())
        GE_LOG(L"No splash slides: \"logo/logo.ini\" is missing or empty.\n");
    else if (names.empty())
        GE_LOG(L"No splash slides: \"logo/logo.ini\" names no picture.\n");
    loadSlides(names);
}

TDSplashScreens::TDSplashScreens(const std::vector<std::wstring>& names)
{
    loadSlides(names);
}

std::vector<std::wstring> TDSplashScreens::ParseList(const std::string& text)
{
    std::vector<std::wstring> names;
    CsvLineTokenizer lines(text, '\n', true);
    std::string line;
    while (lines.NextToken(&line)) {
        std::string packed;
        RemoveSpaces(line, packed);
        CsvLineTokenizer cells(packed, ';', false);
        std::string list;
        // Cell 0 names the group and is not used; a line without cell 1 lists nothing.
        if (!cells.NextToken(nullptr) || !cells.NextToken(&list))
            continue;
        // E.g. the line "main;a.png,b.png\r" gives cell 1 "a.png,b.png\r" and, after the trimming
        // below, the names a.png and b.png; any cell after 1 is ignored.
        CsvLineTokenizer items(list, ',', false);
        std::string name;
        while (items.NextToken(&name)) {
            // The split on '\n' leaves the carriage return of a Windows line end on the last name
            // of the line.
            while (!name.empty() && (name.back() == '\r' || name.back() == '\n'))
                name.pop_back();
            // A damaged name is skipped (the log line names the file); the other slides still show.
            std::wstring wide;
            if (!name.empty() && TryConvertToWide(name, wide, L"\"logo/logo.ini\" slide name"))
                names.push_back(std::move(wide));
        }
    }
    return names;
}

void TDSplashScreens::loadSlides(const std::vector<std::wstring>& names)
{
    render::Render* renderer = GameRenderer();
    int missing = 0;
    std::wstring firstMissing;
    for (const std::wstring& name : names) {
        Slide slide;
        // Without a renderer nothing is loaded and every name becomes a slide with an empty image,
        // drawn as the fade alone.
        if (renderer) {
            slide.image = LoadImageHandle(renderer, L"logo/" + name, nullptr);
            // A slide without its picture would only hold the screen black.
            if (!slide.image) {
                // Only the first failing name is kept for the single log line after the loop.
                if (missing++ == 0)
                    firstMissing = name;
                continue;
            }
        }
        slides.push_back(std::move(slide));
    }
    if (missing)
        GE_LOG(L"Splash list \"logo/logo.ini\": %d of %d pictures did not load (the first 'logo/%s'); their "
               L"slides are skipped.\n")
            << missing << static_cast<int>(names.size()) << firstMissing;
}

void TDSplashScreens::advance()
{
    ++current;
    if (current >= static_cast<int>(slides.size()))
        alive = 0;
}

void TDSplashScreens::update(float dt)
{
    if (!alive)
        return;
    if (current >= static_cast<int>(slides.size())) {
        alive = 0;
        return;
    }
    Slide& slide = slides[static_cast<size_t>(current)];
    const float lengths[3] = {kFadeIn, kHold, kFadeOut};
    slide.clock += dt;
    // One phase step per call: the clock restarts at 0 and any overshoot is dropped, so a slide
    // lasts at least 0.5 + 1.5 + 0.5 = 2.5 seconds.
    if (slide.phase < 3 && slide.clock > lengths[slide.phase]) {
        ++slide.phase;
        slide.clock = 0.0f;
    }
    if (slide.phase == 3)
        advance();
}

void TDSplashScreens::draw(render::Graphics* graphics)
{
    if (current < 0 || current >= static_cast<int>(slides.size()))
        return;
    const Slide& slide = slides[static_cast<size_t>(current)];
    // The centre of a 1024 by 768 area, kept when there is no application or its visible rect is
    // empty.
    float cx = 512.0f;
    float cy = 384.0f;
    if (framework::GameApplication* application = framework::GetGameApplication()) {
        const framework::FloatRect& visible = application->visibleRect;
        if (visible.width > 0.0f && visible.height > 0.0f) {
            cx = visible.x + visible.width * 0.5f;
            cy = visible.y + visible.height * 0.5f;
        }
    }
    if (slide.image)
        graphics->DrawImage(slide.image.get()).SetAlign(2, 2).Translate(cx, cy);
    if (slide.phase == 0 || slide.phase == 2) {
        // Phase 0 takes the veil from 1 at clock 0 to 0 at clock 0.5 (0.25 gives 0.5), and phase 2
        // takes it back up. The factor 2 is 1 / 0.5, matching kFadeIn and kFadeOut.
        const float alpha = slide.phase == 0 ? 1.0f - 2.0f * slide.clock : 2.0f * slide.clock;
        graphics->SetColor(0.0f, 0.0f, 0.0f, alpha);
        const float black[4] = {-512.0f, -512.0f, 2048.0f, 2048.0f};
        graphics->FillRect(black);
    }
    // Restores opaque white so the black tint does not carry into later drawing.
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

std::wstring TDSplashScreens::click(int, int)
{
    // Past the last slide the window only closes here; the HUD deletes it after this
    // click and onClosed, never inside it.
    if (alive)
        advance();
    return std::wstring();
}

void TDSplashScreens::onClosed()
{
    // With no current level, no main menu is shown.
    if (TDMap* map = CurrentLevel())
        map->hud()->showMainMenu();
}
