/*
 * Tests base::SortSingletones, which reorders a list of registry entries in place so that each
 * entry comes before the entries it depends on and the first of each DestroyOrderPair comes before
 * the second. It returns false when the rules form a cycle. A fixture builds one-letter Fake
 * entries from a string given in creation order. Table cases, random acyclic rule sets and a
 * logging check call the sort directly. The exit tests run a separate probe program through a
 * shell and compare the names it prints after "destroyed:" against the expected destruction order.
 */
#include "Core/Base/Singletone.h"
#include "Core/Base/Log.h"

#include "tests/Support/LogCapture.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// A registry entry with a name and a settable dependency list. Each one stays in the
// process-wide registry (it is deleted at exit), so its rules are cleared after the
// test to leave no cycle behind.
class Fake : public base::SingletoneBase {
public:
    // The name is the only identity a test reads back; Names() turns a sorted list into a string
    // of these letters.
    explicit Fake(std::string name) : name(std::move(name)) {}
    // Returns the vector by value, so the sort sees whatever a test pushed into dependencies
    // before the call.
    std::vector<base::SingletoneBase*> GetDependencies() override { return dependencies; }

    std::string name;
    std::vector<base::SingletoneBase*> dependencies;
};

class SingletoneSortTest : public ::testing::Test {
protected:
    // Runs after every test body, including one whose expectations failed, so even a case that
    // built a cycle leaves none among these long-lived entries.
    ~SingletoneSortTest() override
    {
        for (Fake* fake : fakes)
            fake->dependencies.clear();
    }

    // Each character becomes one Fake, and string order is creation order: "BA" gives the list [B,
    // A]. byName is reset on each call, so one table case never finds another case's entries,
    // while fakes keeps them all for the destructor.
    std::vector<base::SingletoneBase*> MakeList(const std::string& names)
    {
        std::vector<base::SingletoneBase*> list;
        byName.clear();
        for (char c : names) {
            auto* fake = new Fake(std::string(1, c));
            fakes.push_back(fake);
            byName[c] = fake;
            list.push_back(fake);
        }
        return list;
    }

    // Every entry is cast to Fake, so this works only on lists built by MakeList.
    static std::string Names(const std::vector<base::SingletoneBase*>& list)
    {
        std::string names;
        for (base::SingletoneBase* entry : list)
            names += static_cast<Fake*>(entry)->name;
        return names;
    }

    // Holds every Fake the fixture has made, including outsiders that never enter a list, so the
    // destructor can reach all of them.
    std::vector<Fake*> fakes;
    // Maps letters to the current case's entries only; find() adds outsiders to it.
    std::map<char, Fake*> byName;
};

// One rule per string: "AB" = A depends on B; pairs: "AB" = A is destroyed before B.
struct SortCase {
    const char* what;
    const char* creationOrder;
    // Each string is read as rule[0] depending on rule[1].
    std::vector<std::string> dependencies;
    std::vector<std::string> pairs;
    const char* expected;
    // The value SortSingletones must return: true when the rules hold no cycle.
    bool acyclic;
};

TEST_F(SingletoneSortTest, OrdersByDependenciesAndPairs)
{
    // The resource-manager case traces as follows. R must follow both S (a dependency) and P (a
    // pair). Creation order RSP therefore becomes SPR, with S and P keeping their relative order.
    // In the cycle case, "DE" still moves D ahead of E (ABCED gives ABCDE), while the A–B cycle
    // leaves those two where they were.
    const SortCase cases[] = {
        {"no rules: creation order", "ABC", {}, {}, "ABC", true},
        {"A then B, A needs B: already in order", "AB", {"AB"}, {}, "AB", true},
        {"B then A, A needs B: A moves first", "BA", {"AB"}, {}, "AB", true},
        {"chain created bottom-up", "ABC", {"BA", "CB"}, {}, "CBA", true},
        // R = resource manager, S = sound system (needs R), P = application (pair P
        // before R); R was created first.
        {"sound and application before the resource manager", "RSP", {"SR"}, {"PR"}, "SPR", true},
        {"same rules, resource manager created in the middle", "PRS", {"SR"}, {"PR"}, "PSR", true},
        {"same rules, resource manager created last", "SPR", {"SR"}, {"PR"}, "SPR", true},
        {"pair alone", "RXP", {}, {"PR"}, "PXR", true},
        {"dependency outside the list is ignored", "AB", {"AZ"}, {}, "AB", true},
        {"self-dependency is no rule", "AB", {"AA"}, {}, "AB", true},
        {"two-way dependency cycle; other rules still hold", "ABCED", {"AB", "BA", "DE"}, {}, "ABCDE", false},
        {"cycle through a pair", "AB", {"AB"}, {"BA"}, "AB", false},
        {"three-cycle keeps creation order", "CAB", {"AB", "BC", "CA"}, {}, "CAB", false},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<base::SingletoneBase*> list = MakeList(c.creationOrder);
        // A letter missing from the creation list gets a Fake that is known by name but never
        // placed in the list. A rule such as "AZ" therefore points at an entry the sort must skip.
        auto find = [&](char name) -> base::SingletoneBase* {
            if (!byName.count(name)) {
                // Not in the list: a singleton made elsewhere.
                auto* outsider = new Fake(std::string(1, name));
                fakes.push_back(outsider);
                byName[name] = outsider;
            }
            return byName[name];
        };
        // A rule pushes its second letter onto the first letter's dependency list.
        for (const std::string& rule : c.dependencies)
            static_cast<Fake*>(find(rule[0]))->dependencies.push_back(find(rule[1]));
        std::vector<base::DestroyOrderPair> pairs;
        for (const std::string& rule : c.pairs)
            pairs.emplace_back(find(rule[0]), find(rule[1]));

        // The list is sorted in place, so Names() must be read after this call.
        EXPECT_EQ(base::SortSingletones(list, pairs), c.acyclic);
        EXPECT_EQ(Names(list), c.expected);
    }
}

// Random acyclic rule sets: the sort always ends and honours every rule.
TEST_F(SingletoneSortTest, RandomAcyclicRulesAreAllHonoured)
{
    // A fixed seed makes a failing round reproducible from the round number printed with it.
    std::mt19937 random(20240611u);
    for (int round = 0; round < 300; ++round) {
        // Gives between 2 and 12 entries per round.
        const int count = 2 + static_cast<int>(random() % 11);
        std::string names;
        for (int i = 0; i < count; ++i)
            names.push_back(static_cast<char>('a' + i));
        std::vector<base::SingletoneBase*> list = MakeList(names);
        // A hidden destruction order; rules only ever point forward in it.
        std::vector<base::SingletoneBase*> hidden = list;
        std::shuffle(hidden.begin(), hidden.end(), random);
        // Shuffling the real list separately means the sort starts from an order that usually
        // breaks some rules.
        std::shuffle(list.begin(), list.end(), random);
        std::vector<base::DestroyOrderPair> pairs;
        std::vector<std::pair<base::SingletoneBase*, base::SingletoneBase*>> rules;
        for (int i = 0; i < count; ++i) {
            for (int j = i + 1; j < count; ++j) {
                // Each ordered pair gets a dependency with a roll of 0 or 1 (20%) and a
                // destroy-order pair with a roll of 2 (10%); otherwise it gets no rule.
                const unsigned roll = static_cast<unsigned>(random() % 10);
                if (roll < 2)
                    static_cast<Fake*>(hidden[i])->dependencies.push_back(hidden[j]);
                else if (roll < 3)
                    pairs.emplace_back(hidden[i], hidden[j]);
                else
                    continue;
                // Both kinds of rule are recorded the same way, as (must come first, must come
                // later).
                rules.emplace_back(hidden[i], hidden[j]);
            }
        }
        ASSERT_TRUE(base::SortSingletones(list, pairs)) << "round " << round;
        for (const auto& [before, after] : rules) {
            // Comparing the two iterators checks list positions, so each rule demands a strictly
            // earlier place.
            const auto a = std::find(list.begin(), list.end(), before);
            const auto b = std::find(list.begin(), list.end(), after);
            ASSERT_LT(a, b) << "round " << round << ": " << static_cast<Fake*>(before)->name
                            << " must go before " << static_cast<Fake*>(after)->name << " in " << Names(list);
        }
        // The fixture destructor does this only once, but fakes grows every round; clearing here
        // keeps old rounds' dependencies out of later ones.
        for (Fake* fake : fakes)
            fake->dependencies.clear();
    }
}

// A three-entry cycle with no pairs must give false and exactly one log line that mentions the
// cycle, not one line per entry on it.
TEST_F(SingletoneSortTest, CycleIsLoggedOnce)
{
    LogCapture log;
    std::vector<base::SingletoneBase*> list = MakeList("ABC");
    byName['A']->dependencies = {byName['B']};
    byName['B']->dependencies = {byName['C']};
    byName['C']->dependencies = {byName['A']};
    EXPECT_FALSE(base::SortSingletones(list, {}));

    // On failure the captured wide text is narrowed character by character so it can be printed.
    EXPECT_EQ(log.Lines(), 1) << std::string(log.text.begin(), log.text.end());
    EXPECT_NE(log.text.find(L"cycle"), std::wstring::npos);
}

// The real exit path: a separate program creates singletons and lets the runtime's
// exit processing destroy them; it prints each name as it goes.
std::string RunProbe(const char* mode, int& status)
{
    // A probe that never ends is ended by `timeout` with status 124.
    const std::string command = "timeout 30 " + std::string(SINGLETONE_EXIT_PROBE) + " " + mode + " 2>&1";
    // The trailing 2>&1 in the command sends the probe's error output into the same pipe, so
    // assertion and diagnostic messages land in the returned text.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        // A status of -1 makes every status-equals-zero expectation fail when the shell cannot be
        // started.
        status = -1;
        return {};
    }
    std::string output;
    char buffer[512];
    // Reads until fread returns 0 at the end of the pipe.
    while (std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, read);
    // pclose gives the wait status, which is 0 only for a normal exit with code 0; the timeout's
    // 124 therefore also counts as a failure.
    status = pclose(pipe);
    return output;
}

// Collects the text after each "destroyed:" up to its line end and joins the pieces with spaces.
// For example, "destroyed:Res\ndestroyed:Res\n" gives "Res Res". A last marker without a newline
// takes the rest of the output.
std::string DestroyedNames(const std::string& output)
{
    std::string names;
    const std::string marker = "destroyed:";
    for (std::size_t at = output.find(marker); at != std::string::npos; at = output.find(marker, at + 1)) {
        const std::size_t start = at + marker.size();
        names += names.empty() ? "" : " ";
        names += output.substr(start, output.find('\n', start) - start);
    }
    return names;
}

TEST(SingletoneExitTest, RegistryDestroysDependentsFirstAtExit)
{
    int status = 0;
    const std::string output = RunProbe("order", status);
    // A zero status shows the exit processing ran to its end.
    EXPECT_EQ(status, 0) << output;
    // Sound needs Res, App goes before Res by a pair, Profiles asks for UserData only
    // at exit, and Sound's destructor first touches Late.
    EXPECT_EQ(DestroyedNames(output), "Sound Early App Res Profiles UserData Late") << output;
}

TEST(SingletoneExitTest, DestroyingByHandBeforeExitEndsAndLeavesLaterOnesToTheHook)
{
    int status = 0;
    const std::string output = RunProbe("explicit", status);
    EXPECT_EQ(status, 0) << output;
    // Sound and Res appear first because they are destroyed by hand before exit; Late and Early
    // come afterwards from the exit hook.
    EXPECT_EQ(DestroyedNames(output), "Sound Res Late Early") << output;
}

TEST(SingletoneExitTest, CycleAtExitEndsAndDestroysEverything)
{
    int status = 0;
    const std::string output = RunProbe("cycle", status);
    EXPECT_EQ(status, 0) << output;
    // All five entries are destroyed despite the cycle, and the probe's output still contains the
    // cycle report.
    EXPECT_EQ(DestroyedNames(output), "A B C D E") << output;
    EXPECT_NE(output.find("cycle"), std::string::npos) << output;
}

TEST(SingletoneExitTest, UseAfterDestructionIsReportedAndStopsBuildsWithAssertions)
{
    int status = 0;
    const std::string output = RunProbe("revive", status);
    EXPECT_NE(output.find("used after its destruction"), std::string::npos) << output;
    EXPECT_NE(output.find("Res"), std::string::npos) << output;
#ifdef NDEBUG
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(DestroyedNames(output), "Res Res") << output;
#else
    EXPECT_NE(status, 0) << output;
    EXPECT_EQ(DestroyedNames(output), "Res") << output;
#endif
}

} // namespace
