#pragma once
// The campaign's scripted player, shared by the campaign test and the benchmark of the
// shipped levels: the way through the menus with clicks only, as a person goes, and in
// a level the next tower of its build order (the cheapest the build menu offers when it
// has none) on the free spot nearest the road whenever the money reaches it, else the
// first upgrade whose price the money reaches.
// The game objects are read only to decide where to click. Each way returns false, with
// `error` saying where it stopped, when the game does not get there.
#include <functional>
#include <map>
#include <string>
#include <vector>

class GameHarness;
class TDContextMenuItem;
class TDMap;
class TDSpot;
class TDTower;

namespace campaign {

constexpr int kEpisodes = 2;
constexpr int kLevels = 5;
// Screens of the level object met on the way.
constexpr int kPlaying = 0, kWon = 1, kLost = 2, kEpisodeSelect = 5, kLevelSelect = 6, kMainMenu = 7,
              kUnlock = 11, kSplash = 12, kNameEntry = 14;
// The player looks at the level every quarter second, at the harness's own step.
constexpr int kWaitFrames = 15;
// Longest level: 400 s of play at the doubled speed, well past the longest wave list.
constexpr int kLevelFrames = 60 * 200;

// Takes a picture named `step` at that moment of the way (the test's screenshots).
using Shot = std::function<void(const std::string& step)>;

bool WaitScreen(GameHarness& h, int screen, int frames = 240);

// Splash slides clicked through into the main menu, then "Play"; a fresh profile names
// itself in the entry first. Ends on the episode select, settled.
bool MainMenuToEpisodes(GameHarness& h, std::string& error);

// From the episode select to the level select of `episode`, turning the row with its
// arrow as far as needed; `shot` sees the episode before its "play" is clicked.
bool OpenEpisode(GameHarness& h, int episode, const Shot& shot, std::string& error);

// From the level select into play of `level`: its plate, each unlock message's "ok"
// and the tutorial's skip; `shot` sees the unlock message and the tutorial.
bool StartLevel(GameHarness& h, int episode, int level, const Shot& shot, std::string& error);

// The player of one level. `order` lists the towers it builds in turn (empty: the
// cheapest). A tower that boosts others goes among as many towers as it reaches; of two
// alternative tiers the player takes the first that still fights, since a tier that
// only earns gold would leave its place on the road empty.
class LevelPlayer {
public:
    explicit LevelPlayer(GameHarness& h, std::vector<int> order = {});

    // One look at the level: a build or an upgrade when the money reaches.
    void act();

    int built = 0;
    int upgraded = 0;

private:
    int money() const;
    int nextTower() const;
    TDSpot* placeFor(int id, const std::vector<TDSpot*>& spots) const;
    void readBuildMenu(TDSpot* spot);
    const TDContextMenuItem* choice(const TDTower* tower) const;
    void upgrade(TDTower* tower);

    GameHarness& h;
    TDMap* map;
    std::vector<int> order;
    std::map<int, float> prices; // the build menu's towers and their prices
    int cheapest = -1;
    std::map<const TDTower*, float> nextPrice; // the price last seen, while short of it
};

// Plays the started level until it ends or kLevelFrames passed, the speed button kept
// on and `player` (when given) looking every kWaitFrames frames; `afterFrame` runs after
// every frame with the frames played. Returns the frames played.
int PlayOn(GameHarness& h, LevelPlayer* player, const std::function<void(int frames)>& afterFrame = {});

// The result window, once it opens and has finished its count, left by its "Menu" for
// the level select; the window's stars go to `stars`.
bool LeaveResult(GameHarness& h, int& stars, std::string& error);

// A profile with the levels before `index` (counted over the whole game from 0) won,
// two stars each and the tutorial done, as the campaign before them leaves it;
// `fullScreen` is its display choice.
std::string ProfileWonUpTo(int index, bool fullScreen = false);

} // namespace campaign
