// Every text of every shipped screen, laid out in the font and the box it is drawn
// in, with the longest values the counters can hold and the widest names a player can
// type: none may leave its box or wrap where its box has room for one line. Every
// text of "td/strings_en.csv" must have been laid out by one of the screens, or be
// named below with the reason it has no box.
#include "tests/Game/Screens/TextFit.h"
#include "Core/Base/ImageInfo.h"
#include "Core/Base/WideFormat.h"
#include "Core/File/ImageContainer.h"
#include "Framework/Widget/FrameManager.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDIngameMenu.h"
#include "Source/TD/Hud/HUDLevelName.h"
#include "Source/TD/Hud/HUDModalMessage.h"
#include "Source/TD/Screens/EpisodePager.h"
#include "Source/TD/Screens/HUDBoostShop.h"
#include "Source/TD/Screens/HUDBuyGemScreen.h"
#include "Source/TD/Screens/HUDEpisodeSelectIOS.h"
#include "Source/TD/Screens/HUDItemPlate.h"
#include "Source/TD/Screens/HUDLevelSelect.h"
#include "Source/TD/Screens/HUDMainMenu.h"
#include "Source/TD/Screens/HUDModalInput.h"
#include "Source/TD/Screens/HUDOfferPlate.h"
#include "Source/TD/Screens/HUDProfiles.h"
#include "Source/TD/Screens/HUDShopWindow.h"
#include "Source/TD/Screens/HUDTabBar.h"
#include "Source/TD/Screens/HUDUnlockMessage.h"
#include "Source/TD/Screens/LevelPlate.h"
#include "Source/TD/Screens/OptionsDialog.h"
#include "Source/TD/Screens/SorvanSwitchButton.h"
#include "Source/TD/Screens/TMessageBox.h"
#include "Source/TD/Shell/Game.h"
#include "Source/TD/Shell/GameWindow.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/Tutorial/TDTutorial.h"
#include "Source/TD/Tutorial/TDTutorialStep.h"
#include "Source/TD/Tutorial/TutorialButton.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "Source/TD/World/UpgradesTable.h"
#include "tests/Support/ClickPlayer.h"
#include "tests/Support/GameHarness.h"
#include "tests/Support/LevelAccess.h"
#include "tests/Support/WalletAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

using textfit::Box;
using textfit::Narrow;

// The widest name the name entry takes. The counters that play can raise without
// bound (gems, gold, scores) hold the largest value of their type.
const std::wstring kLongName(HUDModalInput::kMaxLength, L'W');

// The share of an episode card above its padlock, where a closed card's text stands.
constexpr float kCardTextShare = 0.7f;

// Keys of the strings file that no screen lays out in a box, and why.
const std::map<std::wstring, const char*> kNoBox = {
    {L"game_caption", "the window's title"},
    {L"copyrights_txt", "shown only with the \"copyrights\" feature, which the demo edition turns off"},
    {L"loading", "drawn into the loading picture"},
    {L"game_nextwave", "drawn over the wave hint in the level, beside the road"},
    {L"game_incoming", "drawn over the wave hint in the level, beside the road"},
    {L"towerUpgradeInfoRange", "a floating label over the tower"},
    {L"towerUpgradeInfoDamage", "a floating label over the tower"},
    {L"towerUpgradeInfoRof", "a floating label over the tower"},
    {L"towerUpgradeInfoIncome", "a floating label over the tower"},
    {L"tierStepFree", "a tier step's price in the tower menu: the demo's towers have no tier steps"},
    {L"tierBudgetSpent", "a tier step's price in the tower menu: the demo's towers have no tier steps"},
};

// Builds the profiles document the game starts with. The current profile carries the widest name.
// Five more names end in 'A' to 'E' in place of the last 'W', and a sixth carries the full name.
// Every profile holds INT_MAX gems. All six names share the long name without its last letter,
// which is the one long value the test registers. So every name in any of these forms counts as
// long wherever it shows.
GameSetup LongValues()
{
    GameSetup setup;
    // Each wide character is converted to a char one by one, which keeps the text only because
    // kLongName holds nothing but L'W'.
    std::string name(kLongName.begin(), kLongName.end());
    std::ostringstream profiles;
    profiles << "<Profiles currentProfile=\"" << name << "\">";
    // The five names differ only in their last letter, so none of them repeats another or the
    // current profile's name.
    for (int n = 0; n < 5; ++n)
        profiles << "<Profile name=\"" << name.substr(0, name.size() - 1) << static_cast<char>('A' + n)
                 << "\"><gems amount=\"" << INT_MAX << "\"/></Profile>";
    profiles << "<Profile name=\"" << name << "\"><gems amount=\"" << INT_MAX << "\"/></Profile></Profiles>";
    setup.profiles = profiles.str();
    return setup;
}

// Valid only once the harness has started the game, since it reads through the game's window.
TDMap* Map(GameHarness& h)
{
    return h.game()->mGameWindow->mMap;
}

// Counts episodes by asking for each one's level count from 0 upward until one reports none. For
// example, counts of 10, 10 and 0 give 2. Counting stops at the first episode with no levels.
int Episodes(const TDMap* map)
{
    int count = 0;
    while (map->episodeLevelCount(count) > 0)
        ++count;
    return count;
}

// The localised text of a key, as the game itself would show it.
std::wstring Text(const wchar_t* key)
{
    return LocalStrings::Instance()->get(key);
}

// A button window: its texts and the labels of its listed buttons.
void Buttons(textfit::Check& check, const std::string& where, const ButtonOverWindow& window)
{
    // The window's anchored texts come first, then each listed button's label. Check::label itself
    // passes over buttons with no label.
    check.window(where, window);
    for (const HUDButtonOver* button : window.overButtons)
        check.label(where, *button);
}

// The picture of a skinned control, in the dialog's space: the rectangle of its
// states, centred where the control stands.
Box ControlBox(const gui::GameControl& control)
{
    // Only the width and height of the union rectangle are used; its position comes from the
    // control. For example, a control at (100, 50) with an 80 by 40 rectangle gives a box from x
    // 60 to 140 and y 30 to 70.
    const i32* r = control.unionRect;
    const float w = static_cast<float>(r[2]), h = static_cast<float>(r[3]);
    return Box{control.position.x - w * 0.5f, control.position.y - h * 0.5f, w, h};
}

// The texts of a skinned dialog: each in the document entry it was centred on, or on
// the picture of the control it stands on; the texts a control carries inside its
// picture, clear of each other.
void Skin(textfit::Check& check, const std::string& where, SorvanDialog& dialog)
{
    // The controls are gathered first because a dialog-level text with no matching skin entry
    // falls back on the picture of the control it stands on.
    std::vector<const gui::GameControl*> controls;
    for (widget::Widget* child : dialog.children)
        if (auto* control = dynamic_cast<gui::GameControl*>(child))
            controls.push_back(control);
    // The dialog may have no skin container; the search below then finds nothing and falls through
    // to the controls.
    file::ImageContainer* skin = dialog.GetContainer();
    for (layer::Layer* adopted : dialog.adoptedLayers) {
        auto* text = dynamic_cast<layer::TextLayer*>(adopted);
        if (!text)
            continue;
        const float x = text->position.x, y = text->position.y;
        Box box;
        bool found = false;
        // The first skin entry whose centre lies within 1.5 units of the text's position on both
        // axes gives the box. An entry at x 100 and 200 wide has its centre at 200, so a text at x
        // 201 matches and one at 202 does not.
        for (i32 i = 0; skin && i < skin->GetLayerCount() && !found; ++i) {
            const base::ImageInfo* entry = skin->GetLayer(i);
            if (entry && std::fabs(entry->x + entry->width * 0.5f - x) <= 1.5f &&
                std::fabs(entry->y + entry->height * 0.5f - y) <= 1.5f) {
                box = Box{static_cast<float>(entry->x), static_cast<float>(entry->y),
                          static_cast<float>(entry->width), static_cast<float>(entry->height)};
                found = true;
            }
        }
        // The fallback takes the first control whose picture contains the text's position, edges
        // included; later matches are ignored through `found`.
        for (const gui::GameControl* control : controls) {
            const Box picture = ControlBox(*control);
            if (!found && x >= picture.x && x <= picture.x + picture.w && y >= picture.y &&
                y <= picture.y + picture.h) {
                box = picture;
                found = true;
            }
        }
        // A text with neither kind of box is reported and not measured, since there is nothing to
        // measure it against.
        if (!found) {
            check.problems.push_back(where + " \"" + Narrow(text->text) +
                                     "\": stands in no box of the dialog");
            continue;
        }
        check.layer(where, *text, box);
    }
    // The second pass covers texts a control adopts itself. Their positions are in the control's
    // own space, where the picture is centred on the origin.
    for (const gui::GameControl* control : controls) {
        const Box picture = ControlBox(*control);
        // An 80 by 40 picture becomes the box from -40 to 40 in x and -20 to 20 in y.
        const Box local{picture.x - control->position.x, picture.y - control->position.y, picture.w,
                        picture.h};
        std::vector<const layer::TextLayer*> texts;
        for (layer::Layer* adopted : control->adoptedLayers)
            if (auto* text = dynamic_cast<layer::TextLayer*>(adopted)) {
                check.layer(where + " control", *text, local);
                // rect gives a zero box for an empty, hidden or fontless text, so the width test
                // skips the edge check for those.
                const Box r = textfit::Check::rect(*text);
                if (r.w > 0.0f)
                    check.clearOfEdges(where + " control \"" + Narrow(text->text) + "\": ", r.x, r.x + r.w,
                                       local);
                texts.push_back(text);
            }
        // All of one control's texts are checked pairwise after each has been measured alone.
        check.apart(where + " control", texts);
    }
}

// The greeting's line stands on its plate, and the plate keeps clear of the bottom
// edge of the screen.
void Greeting(textfit::Check& check, const HUDMainMenu& menu)
{
    // The plate's bottom must stay more than this above y 768, the value the check takes as the
    // bottom edge of the screen.
    constexpr float kEdgeMargin = 10.0f;
    const TDFrameEntry* plate = nullptr;
    // There is no break, so if several images bear the name, the last one is taken.
    for (const TDFrameEntry* image : menu.images)
        if (image->mName == L"profile_plate")
            plate = image;
    const auto anchor = menu.textAnchors.find(L"greet");
    // The texts are searched in order as name and value pairs, while the anchors are looked up by
    // name.
    const auto text = std::find_if(menu.texts.begin(), menu.texts.end(),
                                   [](const auto& entry) { return entry.first == L"greet"; });
    if (!plate || anchor == menu.textAnchors.end() || text == menu.texts.end()) {
        check.problems.push_back("main menu: no greeting plate, place or text");
        return;
    }
    // A plate at y 700 and 60 high ends at 760, past 758, and is reported.
    if (plate->mY + plate->mHeight > 768.0f - kEdgeMargin)
        check.problems.push_back("main menu: the greeting's plate ends at y " +
                                 textfit::Describe(plate->mY + plate->mHeight) + ", against the bottom edge");
    // The menu's own placement gives the same font, wrap and scale the menu draws the greeting
    // with.
    const HUDWindow::TextPlacement placed = menu.placeText(L"greet", text->second, *anchor->second);
    const TextBlock line = LayOutText(placed.font.Get(), text->second, placed.wrap);
    // The line is centred on the anchor's middle. An anchor at y 700 and 40 high gives cy 720, so
    // a 30-high line runs from 705 to 735 and must lie within the plate, give or take one pixel of
    // slack.
    const float h = line.height * placed.scale, cy = anchor->second->mY + anchor->second->mHeight * 0.5f;
    if (cy - h * 0.5f < plate->mY - textfit::Check::kSlack ||
        cy + h * 0.5f > plate->mY + plate->mHeight + textfit::Check::kSlack)
        check.problems.push_back("main menu: the greeting runs from y " + textfit::Describe(cy - h * 0.5f) +
                                 " to " + textfit::Describe(cy + h * 0.5f) + ", off its plate from " +
                                 textfit::Describe(plate->mY) + " to " +
                                 textfit::Describe(plate->mY + plate->mHeight));
}

// Finds the first frame on the frame manager's stack that is a Dialog, or returns null when none
// is shown.
template <class Dialog> Dialog* Shown(GameHarness& h)
{
    for (const widget::FrameEntry& entry : h.game()->frameManager->stack)
        if (auto* dialog = dynamic_cast<Dialog*>(entry.frame))
            return dialog;
    return nullptr;
}

void Menus(GameHarness& h, textfit::Check& check)
{
    // Right after the splash the HUD's top window must be the main menu; otherwise this step ends
    // here.
    HUD* hud = Map(h)->hud();
    auto* menu = dynamic_cast<HUDMainMenu*>(hud->topWindow());
    ASSERT_NE(menu, nullptr);
    Buttons(check, "main menu", *menu);
    Greeting(check, *menu);

    // A profiles screen built here, outside the HUD, is checked as it stands when constructed.
    HUDProfiles profiles;
    Buttons(check, "profiles", profiles);
    // The slot buttons' labels are the names; every slot once the current one.
    for (HUDButtonOver* slot : profiles.overButtons)
        if (slot->name.size() == 2 && slot->name[0] == L'p') {
            slot->visible = true;
            check.label("profiles", *slot);
        }

    // With a slot left empty, and a player without a name in the menu.
    PlayerProgress* progress = Map(h)->progress();
    // The names are copied so they can be restored at 486 after one is dropped. Later screens see
    // the full list again. pop_back needs the list to be non-empty.
    const std::vector<std::wstring> names = progress->otherProfileNames;
    progress->otherProfileNames.pop_back();
    {
        HUDProfiles fewer;
        Buttons(check, "profiles", fewer);
    }
    progress->otherProfileNames = names;
    // The current name is cleared only for the menu built in the block below, then restored so
    // later screens greet the long name again.
    const std::wstring current = progress->profileName;
    progress->profileName.clear();
    {
        HUDMainMenu unnamed;
        Buttons(check, "main menu", unnamed);
        Greeting(check, unnamed);
    }
    progress->profileName = current;

    // The name entry as the profiles screen's "new" opens it (with a name made up),
    // then with the widest name typed.
    LevelAccess::setScreen(*Map(h), ScreenId::NewProfileName);
    HUDModalInput entry;
    Buttons(check, "name entry", entry);
    ASSERT_NE(entry.inputFrame, nullptr);
    const TDFrameEntry* field = entry.inputFrame;
    // The field's inset is taken off both sides. A field 400 wide with an inset of 20 leaves 360
    // units, starting 20 in from its left edge.
    const Box typed{field->mX + HUDModalInput::kFieldInset, field->mY,
                    field->mWidth - 2.0f * HUDModalInput::kFieldInset, field->mHeight};
    const FontHandle typing = GameFont(L"td/data/fonts/main_42_3");
    // The field's text is checked first as the entry made it up, then with the widest name.
    // fieldScale is read again after the text changes.
    check.text("name entry field", entry.fieldText(), typing.Get(), 0.0f, entry.fieldScale(), typed);
    entry.text = kLongName;
    check.text("name entry field", entry.fieldText(), typing.Get(), 0.0f, entry.fieldScale(), typed);

    // Each message box is shown modally, stepped three frames so it lands on the frame stack,
    // found there, measured, then hidden and stepped again. This leaves no box open when the next
    // one is shown.
    for (const auto& [key, command] :
         std::vector<std::pair<const wchar_t*, const wchar_t*>>{{L"profile_corrupt", L""},
                                                                {L"progress_confirm_text", L"restart"},
                                                                {L"IllegalResolutionMessage", L""},
                                                                {L"profile_reset_unsaved", L""}}) {
        ASSERT_EQ(SorvanDialog::ShowModal(new TMessageBox(key, command)), GE_OK);
        h.Step(3);
        TMessageBox* box = Shown<TMessageBox>(h);
        // The key is streamed into the failure so a missing box names which message failed.
        ASSERT_NE(box, nullptr) << Narrow(key);
        Skin(check, "message box " + Narrow(key), *box);
        EXPECT_EQ(box->Hide(true), GE_OK);
        h.Step(3);
    }

    // The options dialog goes through the same show, find, measure and hide cycle as the message
    // boxes.
    ASSERT_EQ(SorvanDialog::ShowModal(new OptionsDialog), GE_OK);
    h.Step(3);
    OptionsDialog* options = Shown<OptionsDialog>(h);
    ASSERT_NE(options, nullptr);
    Skin(check, "options", *options);
    EXPECT_EQ(options->Hide(true), GE_OK);
    h.Step(3);
}

void Dialogs(textfit::Check& check)
{
    // Each caption and message pair is laid out twice: in a two-button dialog and in a one-button
    // message, whose buttons may leave different room for the text.
    const std::vector<std::pair<const wchar_t*, const wchar_t*>> pairs = {
        {L"gemShopDialogTitle", L"gemShopDialogText"},
        {L"reset_upgrades_title", L"reset_upgrades_message"},
        {L"tutorial_skip_caption", L"tutorial_skip_message"},
        {L"profiles_error", L"profiles_maxcount"},
        {L"profile_delete_caption", L"profile_delete_message"},
        {L"profile_reset_caption", L"profile_reset_message"},
    };
    for (const auto& [caption, message] : pairs) {
        HUDModalDialog dialog(Text(caption), Text(message));
        Buttons(check, "dialog " + Narrow(caption), dialog);
        HUDModalMessage one(Text(caption), Text(message), ScreenId::None);
        Buttons(check, "message " + Narrow(caption), one);
    }
    // The patterns with their longest values: a gem price and a store price.
    WideFormat pay(Text(L"convertCristallToMoneyDialogText"));
    pay % INT_MAX;
    pay.Finish();
    HUDModalDialog payment(Text(L"convertCristallToMoneyDialogTitle"), pay.Output());
    Buttons(check, "payment dialog", payment);
    WideFormat reset(Text(L"reset_upgrades_message_inapp"));
    // A store price of six characters stands in for the longest price text the paid reset can
    // show.
    reset % std::wstring(L"$99.99");
    reset.Finish();
    HUDModalDialog paidReset(Text(L"reset_upgrades_title"), reset.Output());
    Buttons(check, "paid reset dialog", paidReset);
    WideFormat health(Text(L"buyHealthDialogText"));
    health % std::wstring(L"$99.99");
    health.Finish();
    HUDModalDialog buyHealth(Text(L"buyHealthDialogTitle"), health.Output());
    Buttons(check, "buy-health dialog", buyHealth);
}

void Selects(GameHarness& h, textfit::Check& check)
{
    TDMap* map = Map(h);
    {
        // The select is checked once as built and again after each page change below, because the
        // name anchor's text follows the page.
        HUDEpisodeSelectIOS select;
        check.window("episode select", select);
        // Every episode's name in the name place, and the lock texts on their cards
        // both in the centre and beside it.
        const auto anchor = select.textAnchors.find(L"levelName");
        ASSERT_NE(anchor, select.textAnchors.end());
        const FontHandle big = GameFont(L"td/data/fonts/main_80");
        for (int page = 0; page < select.pager->pageCount(); ++page) {
            select.onPageChanged(page);
            check.window("episode select", select);
            // Cards without an image have no size to measure against, so they are skipped.
            const EpisodePage& card = select.pager->pages[static_cast<size_t>(page)];
            if (!card.image)
                continue;
            // A closed card's text, and the text of a card that is still to come: in
            // the card's upper part, which the padlock of the lower part leaves free,
            // on the centred card and on the smaller one beside it.
            for (const std::wstring& text : {card.text, Text(L"comingSoon")})
                for (float s : {1.0f, 1.0f - select.pager->shrink}) {
                    const float w = static_cast<float>(card.image->GetWidth()) * s;
                    const float hh = static_cast<float>(card.image->GetHeight()) * s;
                    // The text stands centred 20 units (scaled) above the card's centre.
                    const float top = -hh * 0.5f, free = top + hh * kCardTextShare, at = -20.0f * s;
                    const float room = 2.0f * std::min(at - top, free - at);
                    // Scale and designed scale are both 0.8 * s * s, so the side card's smaller
                    // text never counts as shrunk to fit. The wrap width stays at 400 font units.
                    check.text("episode card " + std::to_string(page), text, big.Get(), 400.0f, 0.8f * s * s,
                               Box{0.0f, 0.0f, w, room}, 0.8f * s * s);
                }
        }
    }
    // What a closed episode says when asked to open.
    for (int episode = 1; episode < Episodes(map); ++episode) {
        map->showEpisodeLocked(episode);
        h.Step(2);
        HUDWindow* message = map->hud()->topWindow();
        ASSERT_NE(message, nullptr);
        check.window("closed episode " + std::to_string(episode), *message);
        map->hud()->popWindow();
        h.Step(2);
    }
    // What a level that cannot be read says on the level select.
    map->refuseLevel();
    h.Step(2);
    // A missing message is a non-fatal failure, so the level selects below are still checked.
    if (HUDWindow* message = map->hud()->topWindow()) {
        check.window("refused level", *message);
        map->hud()->popWindow();
        h.Step(2);
    } else {
        ADD_FAILURE() << "a refused level shows no message";
    }
    // A level select is built for each episode after setting it, so the title and plates reflect
    // that episode. Episode 0 is set again at the end so later steps start from it.
    for (int episode = 0; episode < Episodes(map); ++episode) {
        map->setEpisode(episode);
        HUDLevelSelect select;
        check.window("level select", select);
        const auto anchor = select.textAnchors.find(L"episode");
        if (select.episodeTitle && anchor != select.textAnchors.end()) {
            const TDFrameEntry* a = anchor->second.get();
            // The episode title layer is measured against the "episode" anchor's rectangle, in the
            // window's space.
            check.layer("level select title", *select.episodeTitle, Box{a->mX, a->mY, a->mWidth, a->mHeight});
        }
        for (const LevelPlate* plate : select.plates)
            if (plate->numberText && plate->plateLayer)
                check.layer("level plate", *plate->numberText,
                            Box{0.0f, 0.0f, static_cast<float>(plate->w), static_cast<float>(plate->h)});
        // The episode title is dropped here before the select is destroyed.
        select.dropEpisodeTitle();
    }
    map->setEpisode(0);
}

void Plate(textfit::Check& check, const HUDItemPlate& plate)
{
    const std::string where = "shop plate " + std::to_string(plate.upgradeId);
    // The plate image gives only the size. The plate's texts are in the plate's own space, so the
    // box starts at the origin.
    const Box back = textfit::Check::picture(*plate.plateImage);
    const Box inside{0.0f, 0.0f, back.w, back.h};
    check.layer(where + " name", *plate.nameText, inside);
    check.layer(where + " description", *plate.descriptionText, inside);
    // The cost stands on the buy button, so the inactive picture's box is shifted by the button's
    // position into the plate's space.
    Box buy = textfit::Check::picture(*plate.buyInactive);
    buy.x += plate.buyButton->position.x;
    buy.y += plate.buyButton->position.y;
    check.layer(where + " cost", *plate.costText, buy);
}

void Shops(GameHarness& h, textfit::Check& check)
{
    TDMap* map = Map(h);
    // Every level won: every upgrade on offer.
    for (int episode = 0; episode < Episodes(map); ++episode)
        for (int level = 0; level < map->episodeLevelCount(episode); ++level) {
            LevelResult won;
            won.stars = 3;
            map->progress()->setLevelResult(episode, level, won);
        }
    {
        // Each layer text is checked against the anchor of the same name. A missing anchor ends
        // this step of the test.
        HUDShopWindow shop(0);
        check.window("shop", shop);
        for (auto [layerText, place] :
             {std::pair{shop.captionText.get(), L"caption"}, std::pair{shop.gemsText.get(), L"gems"}}) {
            const auto anchor = shop.textAnchors.find(place);
            ASSERT_NE(anchor, shop.textAnchors.end());
            const TDFrameEntry* a = anchor->second.get();
            check.layer("shop " + Narrow(place), *layerText, Box{a->mX, a->mY, a->mWidth, a->mHeight});
        }
        // The balance keeps clear of its plate's frame, however many digits it has.
        constexpr float kPlateMargin = 8.0f;
        const auto gemsPlate =
            std::find_if(shop.images.begin(), shop.images.end(),
                         [](const TDFrameEntry* image) { return image->mName == L"gems_plate"; });
        ASSERT_NE(gemsPlate, shop.images.end());
        // One, three and ten digits: the balance must keep clear of the frame whether short or at
        // the largest int. shop.update(0.0f) rewrites the text from the wallet before each check.
        for (const int gems : {7, 345, INT_MAX}) {
            WalletAccess::gems(*map->stats()) = gems;
            shop.update(0.0f);
            // The box is the gems plate shrunk by 8 on every side. A 200 by 60 plate leaves 184 by
            // 44.
            check.layer("shop gems on its plate", *shop.gemsText,
                        Box{(*gemsPlate)->mX + kPlateMargin, (*gemsPlate)->mY + kPlateMargin,
                            (*gemsPlate)->mWidth - 2.0f * kPlateMargin,
                            (*gemsPlate)->mHeight - 2.0f * kPlateMargin});
        }
        // Each tab's label is checked against its active image's rectangle.
        for (const HUDTabButton* tab : shop.tabBar->tabs)
            check.layer("shop tab", *tab->label, textfit::Check::picture(*tab->activeImage));
        // Every upgrade's plate at every step it can stand at.
        for (int tab = 0; tab < 3; ++tab) {
            // The plates are rebuilt for each of the three tabs. A plate's step count comes from
            // the upgrade with the same id across all three sections. If several match, the last
            // one wins.
            shop.buildItems(tab);
            for (HUDItemPlate* plate : shop.plates) {
                std::vector<const UpgradeDef*> list;
                for (int section = 0; section < 3; ++section)
                    map->upgrades()->collectSection(section, list);
                int steps = 0;
                for (const UpgradeDef* def : list)
                    if (def->id == plate->upgradeId)
                        steps = static_cast<int>(def->steps.size());
                // Levels run from -1 through the last step index. After the run, -1 is set again
                // and the plate refreshed, so the next plate starts from the same state.
                for (int level = -1; level < steps; ++level) {
                    map->progress()->setUpgradeLevel(plate->upgradeId, level);
                    plate->refresh();
                    Plate(check, *plate);
                }
                map->progress()->setUpgradeLevel(plate->upgradeId, -1);
                plate->refresh();
            }
        }
    }
    // Both offer windows are allocated here and deleted at the end of their pass.
    for (HUDOfferWindow* window : std::vector<HUDOfferWindow*>{new HUDBuyGemScreen, new HUDBoostShop}) {
        check.window("offers", *window);
        for (const HUDOfferPlate* plate : window->plates) {
            if (!plate->textAnchor)
                continue;
            // The plate's text anchor gives the box, in the window's space.
            const base::ImageInfo* a = plate->textAnchor;
            const Box box{static_cast<float>(a->x), static_cast<float>(a->y), static_cast<float>(a->width),
                          static_cast<float>(a->height)};
            std::wstring offer;
            math::Point4 colour;
            plate->offerText(&offer, &colour);
            const FontHandle font = window->textFont(L"");
            // Each plate's box must hold the offer text and both status texts, wrapped at the box
            // width at scale 1.
            for (const std::wstring& text :
                 {offer, Text(L"gemShopBuy_progress"), Text(L"boostShopBuy_already_purchased")})
                check.text("offer plate " + std::to_string(plate->index), text, font.Get(), box.w, 1.0f, box);
        }
        delete window;
    }
}

void Level(GameHarness& h, textfit::Check& check)
{
    TDMap* map = Map(h);
    map->setEpisode(0);
    map->setLevel(0);
    ASSERT_TRUE(map->startLevel());
    // Thirty frames let the level start before the bar's texts are rewritten.
    h.Step(30);
    HUD* hud = map->hud();
    // Money and the shown money both get INT_MAX, and gems too. Health is set just under its
    // maximum. The set*Text calls then rewrite the top bar's texts from these values before the
    // bar is measured.
    WalletAccess::money(*map->stats()) = map->stats()->mShownMoney = INT_MAX;
    WalletAccess::gems(*map->stats()) = INT_MAX;
    LevelAccess::health(*map) = map->maxHealth() - 0.5f;
    hud->setManaText();
    hud->setCoinsText();
    hud->setCrystalsText();
    hud->setWavesText();
    check.window("level top bar", *hud);

    HUDIngameMenu menu;
    Buttons(check, "in-game menu", menu);

    // Each title is measured alone, the episode name in an 80-high line and the level text in a
    // 42-high line, both 1024 wide and unwrapped.
    for (int episode = 0; episode < Episodes(map); ++episode)
        for (int level = 0; level < map->episodeLevelCount(episode); ++level) {
            map->setEpisode(episode);
            map->setLevel(level);
            HUDLevelName title;
            const FontHandle big = GameFont(L"td/data/fonts/main_80");
            const FontHandle small = GameFont(L"td/data/fonts/main_42_3");
            check.text("level title", title.episodeName, big.Get(), 0.0f, 1.0f,
                       Box{0.0f, 0.0f, 1024.0f, 80.0f});
            check.text("level title", title.levelText, small.Get(), 0.0f, 1.0f,
                       Box{0.0f, 0.0f, 1024.0f, 42.0f});
        }
    map->setEpisode(0);
    map->setLevel(0);

    // Every unlock message, one item at a time.
    std::ifstream strings(h.DataFolder() / "td" / "strings_en.csv");
    for (std::string line; std::getline(strings, line);)
        if (line.rfind("unlock_", 0) == 0 && std::isdigit(static_cast<unsigned char>(line[7]))) {
            const int id = std::stoi(line.substr(7));
            HUDUnlockMessage message({id});
            check.window("unlock message", message);
        }

    // Every step of the tutorial in its overlay places, and the skip button.
    TDTutorial* tutorial = TDTutorial::Instance();
    const FontHandle overlay = GameFont(L"td/data/fonts/main_32_1");
    for (TDTutorialStep* step : tutorial->steps) {
        for (const auto& [place, text] : step->texts) {
            // A tutorial text whose place has no layer in the overlay images, or when there are no
            // images, has no box and is skipped. Each other text wraps at its layer's width.
            const base::ImageInfo* info = tutorial->images ? tutorial->images->FindLayer(place) : nullptr;
            if (!info)
                continue;
            check.text("tutorial " + Narrow(place), text, overlay.Get(), static_cast<float>(info->width),
                       1.0f,
                       Box{static_cast<float>(info->x), static_cast<float>(info->y),
                           static_cast<float>(info->width), static_cast<float>(info->height)});
        }
    }
    // The skip label is measured only when the button and both of its layers exist.
    if (TutorialButton* skip = tutorial->skipButton.get(); skip && skip->labelLayer && skip->normalLayer)
        check.layer("tutorial skip", *skip->labelLayer, textfit::Check::picture(*skip->normalLayer));

    // The results, with the longest scores.
    map->stats()->mKillRewardSum = INT_MAX / 2;
    map->stats()->mGemsGained = INT_MAX;
    LevelAccess::health(*map) = map->maxHealth();
    map->showVictory();
    // After forty steps the result window is expected on top of the HUD. clearWindows and two more
    // steps leave the HUD empty before defeat is shown.
    h.Step(40, 0.2f);
    HUDWindow* result = hud->topWindow();
    ASSERT_NE(result, nullptr);
    check.window("victory", *result);
    h.Screenshot("victory");
    hud->clearWindows();
    h.Step(2);
    // Health is set to 1 before showing defeat.
    LevelAccess::health(*map) = 1.0f;
    map->showDefeat();
    h.Step(40, 0.2f);
    result = hud->topWindow();
    ASSERT_NE(result, nullptr);
    check.window("defeat", *result);
    h.Screenshot("defeat");
    hud->clearWindows();
    h.Step(2);
}

// A key's text found in a laid-out text: its pieces between the format directives in
// order.
bool LaidOut(const std::vector<std::wstring>& laidOut, const std::wstring& pattern)
{
    // Splits the pattern at its directives. "%%" stays a literal '%', and any other '%' ends a
    // piece and skips the character after it. A '%' at the very end is kept as text. So "Buy %d
    // gems for %s" gives the pieces "Buy ", " gems for " and "".
    std::vector<std::wstring> pieces(1);
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == L'%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == L'%') {
                pieces.back() += L'%';
            } else {
                pieces.emplace_back();
            }
            ++i;
            continue;
        }
        pieces.back() += pattern[i];
    }
    // A laid-out text matches when every piece is found in order, each after the end of the
    // previous one. "Buy 5 gems for $1" matches the pattern above, and empty pieces always match.
    // A pattern with no directives must appear whole.
    for (const std::wstring& text : laidOut) {
        size_t at = 0;
        bool all = true;
        for (const std::wstring& piece : pieces) {
            const size_t found = text.find(piece, at);
            if (found == std::wstring::npos) {
                all = false;
                break;
            }
            at = found + piece.size();
        }
        if (all)
            return true;
    }
    return false;
}

void EveryString(GameHarness& h, textfit::Check& check)
{
    std::ifstream strings(h.DataFolder() / "td" / "strings_en.csv");
    // Lines with no ';' are skipped. The key's bytes are widened one by one into wide characters.
    for (std::string line; std::getline(strings, line);) {
        const size_t split = line.find(';');
        if (split == std::string::npos)
            continue;
        const std::wstring key(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(split));
        // A line the game appended for a key it asked for and did not find.
        if (line.compare(split, std::string::npos, ";???\r") == 0 ||
            line.compare(split, std::string::npos, ";???") == 0) {
            check.problems.push_back("the game asked for \"" + Narrow(key) +
                                     "\", which the strings file lacks");
            continue;
        }
        const std::wstring text = LocalStrings::Instance()->get(key);
        // Empty texts and keys listed in kNoBox have no box to be laid out in, so they are not
        // required.
        if (text.empty() || kNoBox.count(key))
            continue;
        if (!LaidOut(check.laidOut, text))
            check.problems.push_back("\"" + Narrow(key) + "\" is laid out by no screen the check opens");
    }
}

} // namespace

TEST(TextFit, EveryShippedTextStaysInItsBox)
{
    // Each step is a separate function. An ASSERT that fails inside one ends only that step, and
    // the steps after it still run. EveryString runs last because it reads what every earlier step
    // laid out.
    RunGame(
        "TextFit.EveryShippedTextStaysInItsBox", LongValues(),
        [](GameHarness& h) {
            ASSERT_EQ(h.Start(), GE_OK);
            ASSERT_TRUE(click::ThroughSplash(h));
            textfit::Check check;
            // The long name without its last letter is a substring of all six profile names the
            // setup writes, so texts holding any of them may shrink.
            check.longValues = {kLongName.substr(0, kLongName.size() - 1)};
            Menus(h, check);
            Dialogs(check);
            Selects(h, check);
            Shops(h, check);
            Level(h, check);
            EveryString(h, check);
            // Each problem collected becomes its own non-fatal failure, so one run reports them
            // all.
            for (const std::string& problem : check.problems)
                ADD_FAILURE() << problem;
        },
        {}, 300);
}

TEST(TextFit, TheWindowSwitchLabelStandsCentredOnItsSwitch)
{
    RunGame("TextFit.WindowSwitchLabel", {}, [](GameHarness& h) {
        ASSERT_EQ(h.Start(), GE_OK);
        // This test runs with the default setup, not the long values.
        ASSERT_EQ(SorvanDialog::ShowModal(new OptionsDialog), GE_OK);
        h.Step(3);
        OptionsDialog* options = Shown<OptionsDialog>(h);
        ASSERT_NE(options, nullptr);
        ASSERT_NE(options->windowSwitch, nullptr);
        // The switch's first line of label: top-aligned half a line above the switch's
        // centre, so that its line stands centred on it.
        const layer::TextLayer* first = nullptr;
        // The first text layer the switch adopts is its first line of label. Later ones are
        // ignored.
        for (layer::Layer* adopted : options->windowSwitch->adoptedLayers)
            if (auto* text = dynamic_cast<layer::TextLayer*>(adopted); text && !first)
                first = text;
        ASSERT_NE(first, nullptr);
        const Box line = textfit::Check::rect(*first);
        EXPECT_NEAR(line.y + line.h * 0.5f, 0.0f, 1.5f)
            << "the line runs from y " << line.y << " to " << line.y + line.h;
    });
}
