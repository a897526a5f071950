/*
 * Builds the episode select screen and drives its pager. The constructor reads the screen document
 * and the level's episode table. It gives the pager one page per episode, with a lock, a hint text
 * or a new badge, and points the pager's callbacks at this window. Mouse press, move and release
 * turn into pager drags. update runs the pager, shows only the arrows that have a page to go to,
 * and fades the play button while the row moves. hitTest turns a click into an episode to open or
 * a page turn, and draw puts the clipped row between the window's pictures and its buttons.
 */
#include "Source/TD/Screens/HUDEpisodeSelectIOS.h"

#include "Core/Base/Log.h"
#include "Core/Base/WideFormat.h"
#include "Core/File/ImageContainer.h"
#include "Core/Render/Graphics.h"
#include "Source/TD/Hud/TDButtonFrame.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/World/TDMap.h"

#include <tinyxml2.h>

#include <algorithm>

namespace {

// A drag starts only inside this vertical band; the plate rectangle is where a click picks the
// centred episode.
constexpr int kDragTop = 176, kDragBottom = 574;
constexpr int kPlateLeft = 323, kPlateRight = 701, kPlateTop = 201, kPlateBottom = 569;
// Alpha per second: the play button fades fully in or out in a quarter second.
constexpr float kFadeSpeed = 4.0f;

std::wstring Text(const std::wstring& key)
{
    return LocalStrings::Instance()->get(key);
}

// The pattern's first directive filled with the count; the rest of the pattern stays.
std::wstring FormatCount(const std::wstring& pattern, int count)
{
    WideFormat text(pattern);
    text % count;
    text.Finish();
    return text.Output();
}

std::wstring Decimal(int value)
{
    return std::to_wstring(value);
}

// The localised name of an episode; none past the plates, where there is no episode.
std::wstring EpisodeName(int episode)
{
    // Episode 2, for example, reads the key episode2.
    return episode < 0 ? std::wstring() : Text(L"episode" + Decimal(episode));
}

} // namespace

bool HUDEpisodeSelectIOS::isEpisodeUnlocked(TDMap* map, int episode)
{
    if (!map || !map->progress() || map->episodeLevelCount(episode) <= 0)
        return false;
    // Measured against getEpisodeStars(-1), the same count the screen shows as the player's stars.
    return map->episodeStarsRequired(episode) <= map->progress()->getEpisodeStars(-1);
}

HUDEpisodeSelectIOS::HUDEpisodeSelectIOS()
{
    std::unique_ptr<file::ImageContainer> document =
        OpenScreenDocument(L"td/episode_select", L"Episode select");
    if (document)
        build(document.get());
    TDMap* map = CurrentLevel();
    PlayerProgress* progress = map ? map->progress() : nullptr;

    // One plate per episode the sheet could read: a damaged row offers no episode.
    if (map)
        for (const auto& row : map->episodeTable().rows)
            episodes.push_back(row.first);
    // The pager opens on the plate of the profile's lastEpisode. With episodes {0, 1, 3} and
    // lastEpisode 3 it starts on page 2; a value not in the list starts on page 0.
    const int last = progress && progress->profile ? progress->profile->IntAttribute("lastEpisode", 0) : 0;
    const auto lastAt = std::find(episodes.begin(), episodes.end(), last);
    pager = std::make_unique<EpisodePager>(
        lastAt == episodes.end() ? 0 : static_cast<int>(lastAt - episodes.begin()));
    if (document) {
        lockImage = LoadLayerImage(document.get(), L"plates/lock");
        newImage = LoadLayerImage(document.get(), L"plates/new");
    }

    for (const int e : episodes) {
        // Plate pictures are numbered from one: episode 0 uses plates/chapter_01.
        const int n = e + 1;
        const int required = map->episodeStarsRequired(e);
        const bool open = isEpisodeUnlocked(map, e);
        const int count = map->episodeLevelCount(e);
        EpisodePage page;
        if (document)
            page.image = LoadLayerImage(document.get(), L"plates/chapter_0" + Decimal(n));
        if (!page.image)
            GE_LOG(
                L"Episode select: the plate 'plates/chapter_0%d' is missing; the episode shows no picture.\n")
                << n;
        // A closed episode with levels says how many stars open it. A level count of -1 shows the
        // coming-soon text, and any other count shows no text.
        if (!open) {
            page.overlay = lockImage;
            if (count > 0)
                page.text = FormatCount(Text(L"unlockEpisodeText"), required);
            else if (count == -1)
                page.text = Text(L"comingSoon");
        }
        // An open episode gets the new badge while its visited count is below its level count.
        if (open && progress && progress->getEpisodeVisited(e) < count)
            page.badge = newImage;
        pager->addPage(page);
    }
    // The stored episode may lie past the pages the table has now.
    pager->clampCurrent();

    pager->onPageChanged = std::make_shared<base::MemberDelegate1<HUDEpisodeSelectIOS, int>>(
        this, &HUDEpisodeSelectIOS::onPageChanged);
    pager->onMotionStarted = std::make_shared<base::MemberDelegate0<HUDEpisodeSelectIOS>>(
        this, &HUDEpisodeSelectIOS::onMotionStarted);
    pager->onMotionEnded = std::make_shared<base::MemberDelegate0<HUDEpisodeSelectIOS>>(
        this, &HUDEpisodeSelectIOS::onMotionEnded);

    font = GameFont(L"td/data/fonts/main_42_3");
    // The name follows the page the pager starts on; onPageChanged keeps it current afterwards.
    setText(L"levelName", EpisodeName(episodeAt(pager->current)));
    setText(L"caption", Text(L"episodes_caption"));
    const int stars = progress ? progress->getEpisodeStars(-1) : 0;
    // Counted wide: the sheet bounds each episode, not how many there are.
    const long long total = map ? 3LL * map->totalLevelCount() : 0;
    setText(L"stars", Decimal(stars) + L"/" + std::to_wstring(total));
    pressed = false;
    playFade = 0;
}

HUDEpisodeSelectIOS::~HUDEpisodeSelectIOS() = default;

int HUDEpisodeSelectIOS::episodeAt(int page) const
{
    return page >= 0 && page < static_cast<int>(episodes.size()) ? episodes[static_cast<size_t>(page)] : -1;
}

void HUDEpisodeSelectIOS::onPageChanged(int page)
{
    setText(L"levelName", EpisodeName(episodeAt(page)));
}

void HUDEpisodeSelectIOS::onMotionStarted()
{
    // A button already hidden stays hidden rather than restarting a fade.
    if (playFade != 2)
        playFade = 1;
}

void HUDEpisodeSelectIOS::onMotionEnded()
{
    playFade = 3;
}

void HUDEpisodeSelectIOS::update(float dt)
{
    HUDWindow::update(dt);
    pager->update(dt);
    if (TDButtonFrame* left = findButton(L"arrow_left"))
        left->mVisible = pager->current > 0;
    if (TDButtonFrame* right = findButton(L"arrow_right"))
        right->mVisible = pager->current < pager->pageCount() - 1;
    TDButtonFrame* play = findButton(L"play");
    if (!play)
        return;
    float& a = play->mColor.w;
    // State 0 holds the button fully opaque. State 1 fades it down to state 2, hidden, and state 3
    // fades it back up to 0; state 2 leaves the alpha at zero.
    switch (playFade) {
    case 0:
        play->mColor = {1.0f, 1.0f, 1.0f, 1.0f};
        break;
    case 1:
        a -= kFadeSpeed * dt;
        if (a < 0.0f) {
            a = 0.0f;
            playFade = 2;
        }
        break;
    case 3:
        a += kFadeSpeed * dt;
        if (a > 1.0f) {
            a = 1.0f;
            playFade = 0;
        }
        break;
    default:
        break;
    }
    // The button is made invisible only when its alpha is exactly zero.
    play->mVisible = a != 0.0f;
}

void HUDEpisodeSelectIOS::onMousePressed(int x, int y)
{
    // A press counts for dragging only when it lands on no named element, so a press on a button
    // never moves the row.
    pressed = HUDWindow::click(x, y).empty();
}

void HUDEpisodeSelectIOS::onMouseMove(int x, int y)
{
    HUDWindow::onMouseMove(x, y);
    if (!pressed)
        return;
    if (pager->state == EpisodePager::Idle) {
        if (y >= kDragTop && y <= kDragBottom) {
            pager->state = EpisodePager::Dragging;
            // elapsed restarts here, so release measures a flick from the start of this drag.
            pager->elapsed = 0.0f;
            pager->dragX = static_cast<float>(x);
            pager->dragY = static_cast<float>(y);
            onMotionStarted();
        }
    } else {
        pager->drag(x, y);
    }
}

void HUDEpisodeSelectIOS::onMouseReleased(int, int)
{
    // A press that hit no named element always ends in release. If no drag began, offset is 0, so
    // the pager only reports that the motion ended, and the play button fades back in.
    if (pressed)
        pager->release();
    pressed = false;
}

int HUDEpisodeSelectIOS::hitTest(int x, int y)
{
    const std::wstring name = HUDWindow::click(x, y);
    const bool idle = pager->state == EpisodePager::Idle;
    int candidate = -1;
    refused = -1;
    // play picks the centred episode even while the row moves; a click on the plate counts only
    // when the row rests.
    if (name == L"play") {
        candidate = episodeAt(pager->current);
    } else if (x >= kPlateLeft && x <= kPlateRight && y >= kPlateTop && y <= kPlateBottom && idle) {
        candidate = episodeAt(pager->current);
    } else if (name == L"arrow_left" && idle) {
        // An arrow turns the page at once and sets offset a full spacing back, so the row glides
        // from the old plate to the new one.
        onMotionStarted();
        pager->current -= 1;
        pager->offset = EpisodePager::kSpacing;
        pager->state = EpisodePager::GlidingBack;
        onPageChanged(pager->current);
        return -1;
    } else if (name == L"arrow_right" && idle) {
        onMotionStarted();
        pager->current += 1;
        pager->offset = -EpisodePager::kSpacing;
        pager->state = EpisodePager::GlidingForward;
        onPageChanged(pager->current);
        return -1;
    }
    // Neither play nor the plate was hit, or the page stands for no episode.
    if (candidate < 0)
        return -1;
    if (!isEpisodeUnlocked(CurrentLevel(), candidate)) {
        // Only stars hold an episode of levels shut; one without levels has nothing to say.
        TDMap* map = CurrentLevel();
        refused = map && map->episodeLevelCount(candidate) > 0 ? candidate : -1;
        return -1;
    }
    return candidate;
}

void HUDEpisodeSelectIOS::draw(render::Graphics* graphics)
{
    for (TDFrameEntry* image : images)
        if (image->mVisible)
            drawImageFrame(graphics, image);
    // The row is clipped to the band between the screen's side edges.
    const u8 wasClipped = graphics->state.scissorEnabled;
    float previous[4];
    std::copy(graphics->state.scissorRect, graphics->state.scissorRect + 4, previous);
    const float clip[4] = {40.0f, 0.0f, 940.0f, 768.0f};
    graphics->state.scissorEnabled = 1;
    std::copy(clip, clip + 4, graphics->state.scissorRect);
    // dirty marks the graphics state as changed, both when the clip is set and when it is put
    // back.
    graphics->dirty = 1;
    pager->draw(graphics);
    graphics->state.scissorEnabled = wasClipped;
    std::copy(previous, previous + 4, graphics->state.scissorRect);
    graphics->dirty = 1;
    for (TDButtonFrame* button : buttons)
        if (button->mVisible)
            button->draw(graphics, scale);
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The texts only: pictures and buttons are drawn above.
    OwnedPointers<TDFrameEntry> keptImages = std::move(images);
    OwnedPointers<TDButtonFrame> keptButtons = std::move(buttons);
    // With images and buttons moved out, the base draw has only the texts left; both lists are
    // moved back straight after.
    HUDWindow::draw(graphics);
    images = std::move(keptImages);
    buttons = std::move(keptButtons);
}
