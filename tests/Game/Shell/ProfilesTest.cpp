// The profile file: first start, selection and removal, damaged files kept aside,
// saves that never leave a partial file (also when the process is killed mid-save),
// the exit save and its no-save flag.
#include "Source/TD/Shell/Profiles.h"
#include "Core/App/Application.h"
#include "Core/Base/StringEncoding.h"
#include "Core/File/UserDataFileContainer.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <tinyxml2.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using file::Profiles;

const char* const kDefaultProfile = "<Profiles currentProfile=\"Player01234567890123456789\">\n"
                                    "    <Profile name=\"Player01234567890123456789\"/>\n"
                                    "</Profiles>\n";

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ProfilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = fs::temp_directory_path() / ("profiles-" + std::to_string(getpid()));
        UseFolder(base / "user");
        Profiles::loadError = false;
    }
    void TearDown() override
    {
        fs::permissions(base, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(base);
        Profiles::Instance()->document.reset();
        Profiles::Instance()->root = nullptr;
        Profiles::Instance()->current = nullptr;
        Profiles::loadError = false;
    }
    void UseFolder(const fs::path& path)
    {
        folder = path;
        fs::create_directories(folder);
        file::UserDataFileContainer::Instance()->SetRoot(ConvertToWide(folder.string()));
    }
    void Put(const std::string& text, const char* name = "profiles.xml")
    {
        std::ofstream(folder / name, std::ios::binary) << text;
    }
    Profiles* Load()
    {
        Profiles* profiles = Profiles::Instance();
        profiles->load();
        return profiles;
    }
    fs::path base;
    fs::path folder;
};

using Names = std::vector<std::wstring>;

TEST_F(ProfilesTest, FirstStartHoldsTheDefaultProfileAndSavesExactlyIt)
{
    Profiles* profiles = Load();
    EXPECT_EQ(profiles->getProfileNames(), Names{Profiles::kDefaultName});
    EXPECT_EQ(profiles->currentName(), Profiles::kDefaultName);
    EXPECT_FALSE(Profiles::loadError);
    EXPECT_FALSE(fs::exists(folder / "profiles.xml")); // nothing written before the first save
    ASSERT_TRUE(profiles->save());
    EXPECT_EQ(ReadAll(folder / "profiles.xml"), kDefaultProfile);
    EXPECT_FALSE(fs::exists(folder / "profiles.xml.tmp"));
    // Saved again: the earlier file is the backup.
    profiles->selectProfile(L"Second");
    ASSERT_TRUE(profiles->save());
    EXPECT_EQ(ReadAll(folder / "profiles.xml.bak"), kDefaultProfile);
    EXPECT_NE(ReadAll(folder / "profiles.xml").find("currentProfile=\"Second\""), std::string::npos);
}

TEST_F(ProfilesTest, SelectRenameAndRemove)
{
    Put(R"(<?xml version="1.0"?>
<Profiles currentProfile="Nobody">
    <Profile name="Ann" lastEpisode="1"/>
    <Profile name="Bob"/>
    <Profile name="Ann" marker="second"/>
</Profiles>
)");
    Profiles* profiles = Load();
    // An unknown current name is appended and made current.
    EXPECT_EQ(profiles->getProfileNames(), (Names{L"Ann", L"Bob", L"Ann", L"Nobody"}));
    EXPECT_EQ(profiles->currentName(), L"Nobody");
    // The first of two with one name is the one found, selected and removed.
    EXPECT_EQ(profiles->findProfile(L"Ann")->Attribute("lastEpisode"), std::string("1"));
    profiles->selectProfile(L"Ann");
    EXPECT_EQ(profiles->current->Attribute("lastEpisode"), std::string("1"));
    EXPECT_EQ(profiles->findProfile(L"ann"), nullptr);
    profiles->removeProfile(L"Bob"); // not current: the current one stays
    EXPECT_EQ(profiles->currentName(), L"Ann");
    profiles->removeProfile(L"Ann"); // current: the first remaining one takes over
    EXPECT_EQ(profiles->getProfileNames(), (Names{L"Ann", L"Nobody"}));
    EXPECT_STREQ(profiles->current->Attribute("marker"), "second");
    EXPECT_STREQ(profiles->root->Attribute("currentProfile"), "Ann");
    profiles->renameCurrent(L"Ännchen ✓");
    EXPECT_EQ(profiles->currentName(), L"Ännchen ✓");
    EXPECT_STREQ(profiles->root->Attribute("currentProfile"), "Ännchen ✓");
    profiles->removeProfile(L"Ännchen ✓");
    profiles->removeProfile(L"Nobody");
    // The only one removed: a fresh default profile.
    EXPECT_EQ(profiles->getProfileNames(), Names{Profiles::kDefaultName});
    EXPECT_EQ(profiles->currentName(), Profiles::kDefaultName);
    EXPECT_FALSE(Profiles::loadError);
    // The declaration of the loaded file is kept.
    EXPECT_EQ(profiles->printDocument().rfind("<?xml", 0), 0u);
}

// A name no longer than the name entry takes is all a screen ever lays out; the
// default name, which the game gives itself, is the one longer name.
TEST_F(ProfilesTest, StoredNamesAreCutToTheLengthTheNameEntryAllowsWithOneLine)
{
    const std::string longName(40, 'L');
    std::string secondLong = "Ann";
    for (int i = 0; i < 30; ++i)
        secondLong += "\xC3\xA9"; // é
    Put("<Profiles currentProfile=\"" + longName + "\">\n<Profile name=\"" + longName +
        "\"/>\n<Profile name=\"Player01234567890123456789\"/>\n<Profile name=\"" + secondLong +
        "\"/>\n<Profile name=\"Sixteen_letters_\"/>\n</Profiles>\n");
    LogCapture log;
    Profiles* profiles = Load();
    const std::wstring cut(Profiles::kMaxNameLength, L'L');
    EXPECT_EQ(profiles->getProfileNames(),
              (Names{cut, Profiles::kDefaultName, L"Ann" + std::wstring(Profiles::kMaxNameLength - 3, L'é'),
                     L"Sixteen_letters_"}));
    EXPECT_EQ(profiles->currentName(), cut);
    EXPECT_FALSE(Profiles::loadError);
    EXPECT_EQ(log.Count(L"2 profile names were longer than the 16 characters a name can have"), 1)
        << std::string(log.text.begin(), log.text.end());
    EXPECT_EQ(log.Count(L"'" + cut + L"'"), 1);
    EXPECT_EQ(log.Lines(), 1);
    ASSERT_TRUE(profiles->save());
    const std::string saved = ReadAll(folder / "profiles.xml");
    EXPECT_NE(saved.find("currentProfile=\"" + longName.substr(0, 16) + "\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find(longName.substr(0, 17)), std::string::npos) << saved;
}

TEST_F(ProfilesTest, DamagedFilesAreKeptAsideUnderNamesThatSaySoAndReported)
{
    const std::vector<std::string> damaged = {
        "",
        "<Profiles currentProfile=\"a\"><Profile name=\"a\">",
        "not xml",
        "<Other currentProfile=\"a\"/>",
        "<Profiles><Profile name=\"a\"/></Profiles>",
        "<Profiles currentProfile=\"a\"><Profile name=\"a\"/><Profile/></Profiles>",
        std::string("<Profiles currentProfile=\"a\">\0<Profile name=\"a\"/></Profiles>", 60),
    };
    std::vector<std::string> kept;
    int n = 0;
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        Put(text);
        Profiles::loadError = false;
        LogCapture log;
        Profiles* profiles = Load();
        EXPECT_TRUE(Profiles::loadError);
        EXPECT_EQ(profiles->getProfileNames(), Names{Profiles::kDefaultName});
        ++n;
        const std::string aside = "profiles.xml.damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
        EXPECT_EQ(profiles->damagedCopy, ConvertToWide((folder / aside).string()));
        EXPECT_EQ(ReadAll(folder / aside), text);
        EXPECT_EQ(log.Count(L"could not be read as profiles; it was kept as"), 1);
        EXPECT_EQ(log.Count(std::wstring(aside.begin(), aside.end())), 1);
        EXPECT_FALSE(fs::exists(folder / "profiles.xml"));
        kept.push_back(text);
        // The next save writes a fresh file and leaves every damaged copy alone.
        ASSERT_TRUE(profiles->save());
        EXPECT_EQ(ReadAll(folder / "profiles.xml"), kDefaultProfile);
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        const std::string aside =
            "profiles.xml.damaged" + (i == 0 ? std::string() : "-" + std::to_string(i + 1));
        EXPECT_EQ(ReadAll(folder / aside), kept[i]);
    }
}

TEST_F(ProfilesTest, AFailedSaveLeavesTheOldFileAndLogsOneLine)
{
    Profiles* profiles = Load();
    ASSERT_TRUE(profiles->save());
    const std::string before = ReadAll(folder / "profiles.xml");
    profiles->selectProfile(L"Changed");
    // The temporary name is taken by a folder: the file cannot be created.
    fs::create_directory(folder / "profiles.xml.tmp");
    LogCapture log;
    EXPECT_FALSE(profiles->save());
    EXPECT_EQ(log.Count(L"Cannot save"), 1);
    EXPECT_EQ(log.Lines(), 1);
    EXPECT_EQ(ReadAll(folder / "profiles.xml"), before);
    // The next save tries again.
    fs::remove(folder / "profiles.xml.tmp");
    EXPECT_TRUE(profiles->save());
    EXPECT_NE(ReadAll(folder / "profiles.xml").find("Changed"), std::string::npos);
}

// Another program replaces the file between two saves (a restored backup, a sync
// client): the next save keeps that file beside it with one line, and it never becomes
// the backup that a later save would replace.
TEST_F(ProfilesTest, AFileReplacedFromOutsideIsKeptBesideTheNextSave)
{
    const std::string outside = "<Profiles currentProfile=\"Restored\">\n"
                                "    <Profile name=\"Restored\" lastEpisode=\"3\"/>\n"
                                "</Profiles>\n";
    const struct {
        const char* what;
        bool savedBefore; // else the file appears where the game found none
        void (*replace)(const fs::path& file, const std::string& text);
    } cases[] = {
        {"renamed over it", true,
         [](const fs::path& file, const std::string& text) {
             std::ofstream(file.string() + ".new", std::ios::binary) << text;
             fs::rename(file.string() + ".new", file);
         }},
        {"written in place", true,
         [](const fs::path& file, const std::string& text) {
             std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
         }},
        {"put where there was none", false,
         [](const fs::path& file, const std::string& text) {
             std::ofstream(file, std::ios::binary) << text;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"profiles.xml", "profiles.xml.bak", "profiles.xml.outside"})
            fs::remove(folder / name);
        Profiles* profiles = Load();
        if (c.savedBefore) {
            ASSERT_TRUE(profiles->save());
            profiles->selectProfile(L"Mine");
            ASSERT_TRUE(profiles->save());
        }
        const std::string backup = ReadAll(folder / "profiles.xml.bak");
        c.replace(folder / "profiles.xml", outside);

        profiles->selectProfile(L"Later");
        LogCapture log;
        ASSERT_TRUE(profiles->save());
        EXPECT_EQ(ReadAll(folder / "profiles.xml.outside"), outside);
        EXPECT_EQ(log.Count(L"was replaced by another program"), 1)
            << std::string(log.text.begin(), log.text.end());
        EXPECT_EQ(log.Lines(), 1);
        EXPECT_NE(ReadAll(folder / "profiles.xml").find("currentProfile=\"Later\""), std::string::npos);
        EXPECT_EQ(ReadAll(folder / "profiles.xml.bak"), backup) << "the backup stays the game's own";
        // From then on the file is the game's again: saves keep their backups as ever.
        const std::string saved = ReadAll(folder / "profiles.xml");
        profiles->selectProfile(L"Again");
        ASSERT_TRUE(profiles->save());
        EXPECT_EQ(ReadAll(folder / "profiles.xml.bak"), saved);
        EXPECT_EQ(ReadAll(folder / "profiles.xml.outside"), outside);
        EXPECT_EQ(log.Lines(), 1);
    }
}

// A damaged file that could not be moved aside at the start is never moved or written
// over later, whatever stands there by then (another program's good file, say).
TEST_F(ProfilesTest, ADamagedFileThatCouldNotBeMovedAsideIsLeftAlone)
{
    // The folder becomes the unprivileged user's, who can then take its write access away.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    }
    fs::permissions(base, fs::perms::all);
    RunUnprivileged([&] {
        const std::string good =
            "<Profiles currentProfile=\"Good\">\n    <Profile name=\"Good\"/>\n</Profiles>\n";
        Put("not xml");
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        LogCapture log;
        Profiles* profiles = Load();
        EXPECT_TRUE(Profiles::loadError);
        EXPECT_EQ(log.Count(L"cannot be moved aside"), 1);
        fs::permissions(folder, fs::perms::owner_all);
        Put(good);
        profiles->selectProfile(L"Played");
        for (int save = 0; save < 2; ++save)
            EXPECT_FALSE(profiles->save());
        EXPECT_EQ(ReadAll(folder / "profiles.xml"), good);
        EXPECT_FALSE(fs::exists(folder / "profiles.xml.damaged"));
        EXPECT_EQ(log.Count(L"could not be moved aside; progress will not be kept"), 1);
    });
}

// The same in a folder that stays read-only, with a good backup beside the damaged
// file: the progress is read from the backup all the same, and nothing is written.
TEST_F(ProfilesTest, ABackupServesWhereTheDamagedFileCannotBeMovedAside)
{
    if (geteuid() == 0) {
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    }
    fs::permissions(base, fs::perms::all);
    RunUnprivileged([&] {
        const std::string backup = "<Profiles currentProfile=\"Keeper\">\n    <Profile name=\"Keeper\" "
                                   "lastEpisode=\"2\"/>\n</Profiles>\n";
        Put("not xml");
        Put(backup, "profiles.xml.bak");
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        LogCapture log;
        Profiles* profiles = Load();
        EXPECT_EQ(profiles->currentName(), L"Keeper");
        EXPECT_STREQ(profiles->current->Attribute("lastEpisode"), "2");
        EXPECT_FALSE(Profiles::loadError) << "nothing was lost: no message";
        EXPECT_EQ(log.Count(L"cannot be moved aside"), 1);
        EXPECT_EQ(log.Count(L"the progress was read from its backup"), 1);
        profiles->selectProfile(L"Played");
        EXPECT_FALSE(profiles->save());
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_FALSE(profiles->save()) << "the damaged file is never written over";
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"profiles.xml", "profiles.xml.bak"}));
        EXPECT_EQ(ReadAll(folder / "profiles.xml"), "not xml");
        EXPECT_EQ(ReadAll(folder / "profiles.xml.bak"), backup);
    });
}

// "profiles.xml" as a symbolic link to a file kept in a synced folder: saves write the
// file the link names, through a temporary file beside it and with the backup beside
// it, and every link stays a link.
TEST_F(ProfilesTest, SavesWriteThroughALinkToTheFileItNames)
{
    const fs::path synced = base / "synced";
    const std::string before =
        "<Profiles currentProfile=\"Synced\">\n    <Profile name=\"Synced\"/>\n</Profiles>\n";
    const struct {
        const char* what;
        std::vector<std::pair<fs::path, fs::path>> links; // link, its target as stored
        fs::path file;                                    // the file the chain names
        bool exists;
    } cases[] = {
        {"absolute link",
         {{folder / "profiles.xml", synced / "profiles.xml"}},
         synced / "profiles.xml",
         true},
        {"chain of relative links",
         {{folder / "profiles.xml", "../chain/next.xml"},
          {base / "chain" / "next.xml", "../synced/game.xml"}},
         synced / "game.xml",
         true},
        {"link to a file not made yet",
         {{folder / "profiles.xml", synced / "new.xml"}},
         synced / "new.xml",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& made : {synced, base / "chain"}) {
            fs::remove_all(made);
            fs::create_directories(made);
        }
        fs::remove(folder / "profiles.xml");
        for (const auto& [link, target] : c.links)
            fs::create_symlink(target, link);
        if (c.exists)
            std::ofstream(c.file, std::ios::binary) << before;

        LogCapture log;
        Profiles* profiles = Load();
        EXPECT_EQ(profiles->currentName(), c.exists ? L"Synced" : Profiles::kDefaultName);
        profiles->selectProfile(L"Mine");
        ASSERT_TRUE(profiles->save());
        const std::string mine = ReadAll(c.file);
        EXPECT_NE(mine.find("currentProfile=\"Mine\""), std::string::npos) << mine;
        if (c.exists) {
            EXPECT_EQ(ReadAll(c.file.string() + ".bak"), before);
        }
        profiles->selectProfile(L"Again");
        ASSERT_TRUE(profiles->save());
        EXPECT_NE(ReadAll(c.file).find("currentProfile=\"Again\""), std::string::npos);
        EXPECT_EQ(ReadAll(c.file.string() + ".bak"), mine);
        for (const auto& [link, target] : c.links) {
            ASSERT_TRUE(fs::is_symlink(link)) << link;
            EXPECT_EQ(fs::read_symlink(link), target);
        }
        for (const char* name : {"profiles.xml.bak", "profiles.xml.tmp", "profiles.xml.outside"})
            EXPECT_FALSE(fs::exists(fs::symlink_status(folder / name))) << name;
        EXPECT_FALSE(fs::exists(c.file.string() + ".tmp"));
        EXPECT_EQ(log.Lines(), 0) << std::string(log.text.begin(), log.text.end());
    }
}

// A link that leads where no file can be made gives way to the file itself at the
// first save, with one line.
TEST_F(ProfilesTest, ALinkThatLeadsNowhereGivesWayToTheFileWithOneLine)
{
    const struct {
        const char* what;
        fs::path target;
    } cases[] = {
        {"loop", folder / "profiles.xml"},
        {"missing folder", base / "unmounted" / "profiles.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(folder / "profiles.xml");
        fs::create_symlink(c.target, folder / "profiles.xml");
        LogCapture log;
        Profiles* profiles = Load();
        EXPECT_EQ(profiles->currentName(), Profiles::kDefaultName);
        profiles->selectProfile(L"Mine");
        for (int save = 0; save < 2; ++save)
            EXPECT_TRUE(profiles->save());
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "profiles.xml")));
        EXPECT_NE(ReadAll(folder / "profiles.xml").find("currentProfile=\"Mine\""), std::string::npos);
        EXPECT_EQ(log.Count(L"is a symbolic link that leads nowhere a file can be saved"), 1)
            << std::string(log.text.begin(), log.text.end());
        EXPECT_EQ(log.Lines(), 1);
    }
}

// A damaged file behind the link is kept aside beside it and its backup there is read,
// as they would be in the per-user folder; the link stays for the next save.
TEST_F(ProfilesTest, ADamagedFileBehindALinkIsKeptAsideBesideIt)
{
    const fs::path synced = base / "synced";
    fs::create_directories(synced);
    const std::string backup =
        "<Profiles currentProfile=\"Synced\">\n    <Profile name=\"Synced\"/>\n</Profiles>\n";
    std::ofstream(synced / "profiles.xml", std::ios::binary) << "not xml";
    std::ofstream(synced / "profiles.xml.bak", std::ios::binary) << backup;
    fs::create_symlink(synced / "profiles.xml", folder / "profiles.xml");
    LogCapture log;
    Profiles* profiles = Load();
    EXPECT_EQ(profiles->currentName(), L"Synced");
    EXPECT_FALSE(Profiles::loadError);
    EXPECT_EQ(profiles->damagedCopy, ConvertToWide((synced / "profiles.xml.damaged").string()));
    EXPECT_EQ(ReadAll(synced / "profiles.xml.damaged"), "not xml");
    EXPECT_EQ(log.Count(L"the progress was read from its backup"), 1);
    profiles->selectProfile(L"Mine");
    ASSERT_TRUE(profiles->save());
    EXPECT_TRUE(fs::is_symlink(folder / "profiles.xml"));
    EXPECT_NE(ReadAll(synced / "profiles.xml").find("currentProfile=\"Mine\""), std::string::npos);
    EXPECT_EQ(ReadAll(synced / "profiles.xml.bak"), backup);
    EXPECT_FALSE(fs::exists(folder / "profiles.xml.damaged"));
}

TEST_F(ProfilesTest, APerUserFolderWithAnyNameWorks)
{
    UseFolder(base / "Ünïcødé ✓ папка" / "ZavavEdovari");
    Profiles* profiles = Load();
    profiles->selectProfile(L"Zoë");
    ASSERT_TRUE(profiles->save());
    ASSERT_TRUE(fs::exists(folder / "profiles.xml"));
    profiles->document.reset();
    Load();
    EXPECT_EQ(profiles->currentName(), L"Zoë");
    EXPECT_FALSE(Profiles::loadError);
}

// A level made outside the game (a tool, a test) has no per-user folder: a
// "profiles.xml" in the working folder is neither read nor written over.
TEST_F(ProfilesTest, WithoutAPerUserFolderTheWorkingFolderIsLeftAlone)
{
    const fs::path work = base / "work";
    fs::create_directories(work);
    const fs::path before = fs::current_path();
    fs::current_path(work);
    std::ofstream(work / "profiles.xml", std::ios::binary)
        << "<Profiles currentProfile=\"Stranger\"><Profile name=\"Stranger\"/></Profiles>";
    file::UserDataFileContainer::Instance()->SetRoot(L"");
    Profiles* profiles = Load();
    EXPECT_EQ(profiles->currentName(), Profiles::kDefaultName);
    EXPECT_FALSE(Profiles::loadError);
    profiles->selectProfile(L"Kept");
    EXPECT_TRUE(profiles->save());
    EXPECT_EQ(profiles->currentName(), L"Kept");
    fs::current_path(before);
    EXPECT_EQ(ReadAll(work / "profiles.xml"),
              "<Profiles currentProfile=\"Stranger\"><Profile name=\"Stranger\"/></Profiles>");
    EXPECT_FALSE(fs::exists(work / "profiles.xml.tmp"));
    EXPECT_FALSE(fs::exists(work / "profiles.xml.bak"));
}

// A child saves in a loop while the parent kills it at random moments: the file is
// always whole and holds one of the states the child saved.
TEST_F(ProfilesTest, KilledMidSaveTheFileIsAlwaysCompleteAndParseable)
{
    std::mt19937 random(12345);
    int checked = 0;
    for (int round = 0; round < 20; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        std::fflush(stdout);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            Profiles* profiles = Load();
            // Big enough that a write takes a while.
            for (int i = 0; i < 300; ++i)
                profiles->selectProfile(L"Filler " + std::to_wstring(i));
            for (int i = 0;; ++i) {
                profiles->root->SetAttribute("state", i);
                profiles->save();
                if (i == 0) { // the parent starts its clock once a whole file exists
                    const char byte = 1;
                    if (write(ready[1], &byte, 1) != 1)
                        _exit(2);
                    close(ready[1]);
                }
            }
        }
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 200000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        const std::string text = ReadAll(folder / "profiles.xml");
        tinyxml2::XMLDocument document;
        ASSERT_EQ(document.Parse(text.c_str(), text.size()), tinyxml2::XML_SUCCESS) << "round " << round;
        const tinyxml2::XMLElement* root = document.FirstChildElement("Profiles");
        ASSERT_NE(root, nullptr);
        EXPECT_GE(root->IntAttribute("state", -1), 0);
        int count = 0;
        for (const tinyxml2::XMLElement* e = root->FirstChildElement("Profile"); e;
             e = e->NextSiblingElement())
            ++count;
        EXPECT_EQ(count, 301);
        ++checked;
    }
    EXPECT_EQ(checked, 20);
}

// The exit save runs when the singletons go, unless the application says not to, or is
// a second copy of the program (the first one owns the file).
TEST_F(ProfilesTest, ExitSaveAndTheNoSaveFlag)
{
    const struct {
        bool noSave, second;
        bool pending; // a held save waits for the exit
        bool saved;
    } cases[] = {{false, false, false, true},
                 {true, false, false, false},
                 {true, false, true, true},
                 {false, true, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "no save " << c.noSave << ", second copy " << c.second);
        fs::remove(folder / "profiles.xml");
        std::fflush(stdout);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            GetApplication()->noSave = c.noSave ? 1 : 0;
            GetApplication()->secondInstance = c.second ? 1 : 0;
            Profiles* profiles = Load();
            profiles->holdSaves(true);
            profiles->selectProfile(L"AtExit");
            if (c.pending)
                profiles->save();
            std::exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(fs::exists(folder / "profiles.xml"), c.saved);
        if (c.saved) {
            EXPECT_NE(ReadAll(folder / "profiles.xml").find("AtExit"), std::string::npos);
        }
    }
}

} // namespace
