#include "Core/File/FileInfo.h"
#include "Core/File/FileUtils.h"
#include "Core/File/FolderIndex.h"
#include "Core/File/ImageContainer.h"
#include "Core/File/UserDataFileContainer.h"
#include "tests/File/FileTestSupport.h"
#include "tests/Support/LogCapture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using file::FileManager;
using Names = std::vector<std::wstring>;

Names Sorted(Names names)
{
    std::sort(names.begin(), names.end());
    return names;
}

class FileManagerTest : public TempFolderTest {};

TEST_F(FileManagerTest, ExtensionListFindsTheFirstExistingVariantAndItsIndex)
{
    Put("img/a.png", "png");
    Put("img/a.jpg", "jpg");
    const wchar_t* const extensions[] = {L".dds", L".png", L".jpg"};
    u32 index = 99;
    std::unique_ptr<file::FileInfo> info(
        FileManager::Instance()->GetFileInfo(L"img/a", extensions, 3, &index));
    ASSERT_TRUE(info);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(info->path, L"img/a.png");
    EXPECT_EQ(info->name, L"a");
    EXPECT_EQ(info->container, FileManager::Instance());
    EXPECT_EQ(info->inArchive, 0);

    index = 99;
    EXPECT_FALSE(FileManager::Instance()->GetFileInfo(L"img/b", extensions, 3, &index));
    EXPECT_EQ(index, 99u) << "nothing found: the index is not written";
    EXPECT_TRUE(FileManager::Instance()->Exists(L"img/a", extensions + 2, 1, &index));
    EXPECT_EQ(index, 0u);
}

TEST_F(FileManagerTest, ExistenceIsLiteralAndTellsFilesFromFolders)
{
    Put("td/a.xml", "x");
    FileManager* manager = FileManager::Instance();
    EXPECT_TRUE(manager->Exists(L"td/a.xml"));
    EXPECT_FALSE(manager->Exists(L"td")) << "a folder is not a file";
    EXPECT_TRUE(manager->IsDirectory(L"td"));
    EXPECT_FALSE(manager->IsDirectory(L"td/a.xml"));
    EXPECT_FALSE(manager->Exists(L"TD/a.xml")) << "paths are case-sensitive";
    for (const wchar_t* pattern : {L"td/*", L"td/?.xml", L"td/*.xml", L"t?"}) {
        EXPECT_FALSE(manager->Exists(pattern)) << "wildcards match nothing: " << pattern;
        EXPECT_FALSE(manager->IsDirectory(pattern));
        EXPECT_FALSE(manager->GetFileInfo(pattern));
    }
}

TEST_F(FileManagerTest, ReadsAFileTheWayEveryLoaderDoes)
{
    Put("data/blob.bin", std::string("\x00\x01\x02zz", 5));
    std::unique_ptr<file::FileInfo> info(FileManager::Instance()->GetFileInfo(L"data/blob.bin"));
    ASSERT_TRUE(info);
    std::unique_ptr<base::Stream> stream(info->container->OpenRead(info->path));
    ASSERT_TRUE(stream);
    ASSERT_EQ(stream->GetSize(), 5u);
    char buffer[5];
    EXPECT_EQ(stream->Read(buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), std::string("\x00\x01\x02zz", 5));
    EXPECT_FALSE(FileManager::Instance()->OpenRead(L"data/none.bin"));
}

TEST_F(FileManagerTest, ListingsOfLooseFolders)
{
    Put("root/a.txt", "");
    Put("root/b.txt", "");
    Put("root/sub/c.txt", "");
    Put("root/sub/deeper/d.txt", "");
    std::filesystem::create_directories("root/empty");
    FileManager* manager = FileManager::Instance();

    Names flat;
    EXPECT_EQ(manager->ListFiles(L"root", false, flat, true), 0u);
    EXPECT_EQ(Sorted(flat), (Names{L"a.txt", L"b.txt"}));

    Names deep;
    manager->ListFiles(L"root\\", true, deep, false);
    EXPECT_EQ(Sorted(deep),
              (Names{L"root/a.txt", L"root/b.txt", L"root/sub/c.txt", L"root/sub/deeper/d.txt"}));

    Names dirs;
    manager->ListDirs(L"root//", dirs, true);
    EXPECT_EQ(Sorted(dirs), (Names{L"empty", L"sub"}));

    Names kept{L"earlier"};
    EXPECT_EQ(manager->ListFiles(L"nowhere", true, kept, true), 0u);
    manager->ListDirs(L"nowhere", kept, false);
    EXPECT_EQ(kept, Names{L"earlier"}) << "a missing folder leaves the list unchanged";
}

// The content is read from its data folder wherever the process's working folder is:
// loose files, listings and mounted archives alike; absolute paths stay as they are.
TEST_F(FileManagerTest, ADataFolderServesRelativePathsWhereverTheProcessRuns)
{
    Put("content/td/a.txt", "content");
    Put("content/td/sub/b.txt", "");
    Put("content/pack.dat", PackBytes({{L"x.txt", "packed"}}));
    Put("td/a.txt", "working folder");
    FileManager* manager = FileManager::Instance();
    manager->SetDataFolder((folder / "content").wstring());

    EXPECT_TRUE(manager->Exists(L"td/a.txt"));
    EXPECT_TRUE(manager->IsDirectory(L"td/sub"));
    EXPECT_FALSE(manager->Exists(L"td/b.txt"));
    EXPECT_EQ(file::ReadUtf8TextFile(L"td/a.txt"), "content");
    Names listed;
    manager->ListFiles(L"td", true, listed, true);
    EXPECT_EQ(Sorted(listed), (Names{L"a.txt", L"sub/b.txt"}));
    Names dirs;
    manager->ListDirs(L"td", dirs, true);
    EXPECT_EQ(dirs, Names{L"sub"});

    manager->Mount(L"arc/", L"pack.dat");
    EXPECT_EQ(file::ReadUtf8TextFile(L"arc/x.txt"), "packed");

    EXPECT_EQ(file::ReadUtf8TextFile((folder / "td/a.txt").wstring()), "working folder");
}

// A folder's last write moved to `age` before now: how it stands when it was
// written long ago, or, for a small age, within the file system's clock step.
void SetFolderAge(const std::filesystem::path& path, std::chrono::milliseconds age)
{
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
}

// The forms of a name are looked up in the listing of their folder, kept while the
// folder is unchanged: a file added or removed since is seen all the same.
TEST_F(FileManagerTest, LookupsInAFolderWrittenLongAgoSeeFilesAddedAndRemovedSince)
{
    Put("content/img/a.png", "png");
    Put("content/img/b.dds", "dds");
    std::filesystem::create_directories("content/img/c.png"); // a folder is no file
    SetFolderAge("content/img", std::chrono::hours(1));
    FileManager* manager = FileManager::Instance();
    manager->SetDataFolder((folder / "content").wstring());
    const wchar_t* const extensions[] = {L"", L".dds", L".jpg", L".gif", L".png", L".tga"};
    const auto find = [&](const wchar_t* name) {
        u32 index = 99;
        return manager->Exists(name, extensions, 6, &index) ? static_cast<int>(index) : -1;
    };
    EXPECT_EQ(find(L"img/a"), 4);
    EXPECT_EQ(find(L"img/b"), 1);
    EXPECT_EQ(find(L"img/c"), -1);
    EXPECT_EQ(find(L"img/a.png"), 0);
    EXPECT_TRUE(manager->Exists(L"img/b.dds"));
    EXPECT_FALSE(manager->Exists(L"img/c.png"));

    Put("content/img/c.jpg", "jpg");
    std::filesystem::remove("content/img/a.png");
    EXPECT_EQ(find(L"img/c"), 2) << "added after the folder was read";
    EXPECT_EQ(find(L"img/a"), -1) << "removed after the folder was read";
    // The same once the folder has settled again.
    SetFolderAge("content/img", std::chrono::minutes(30));
    EXPECT_EQ(find(L"img/c"), 2);
    EXPECT_EQ(find(L"img/a"), -1);
    std::filesystem::remove("content/img/c.jpg");
    Put("content/img/a.tga", "tga");
    SetFolderAge("content/img", std::chrono::minutes(20));
    EXPECT_EQ(find(L"img/c"), -1);
    EXPECT_EQ(find(L"img/a"), 5);
}

// A folder written within the file system's clock step can change again without its
// time moving: it is never answered from a listing, so no change goes unseen.
TEST_F(FileManagerTest, AFolderWrittenJustNowIsAskedFileByFile)
{
    Put("content/saves/one.xml", "1");
    const auto stepStart = std::filesystem::file_time_type::clock::now() - std::chrono::milliseconds(500);
    std::filesystem::last_write_time("content/saves", stepStart);
    FileManager* manager = FileManager::Instance();
    manager->SetDataFolder((folder / "content").wstring());
    EXPECT_TRUE(manager->Exists(L"saves/one.xml"));
    EXPECT_FALSE(manager->Exists(L"saves/two.xml"));
    Put("content/saves/two.xml", "2");
    std::filesystem::remove("content/saves/one.xml");
    std::filesystem::last_write_time("content/saves", stepStart); // the clock did not step
    EXPECT_TRUE(manager->Exists(L"saves/two.xml"));
    EXPECT_FALSE(manager->Exists(L"saves/one.xml"));
}

// Listings read ahead on a worker are kept as the index's own are: what the worker
// read answers the lookups (a file added without the folder's time moving is not
// seen), and a folder changed since is read again.
TEST_F(FileManagerTest, ListingsReadAheadAnswerLookupsUntilTheirFolderChanges)
{
    Put("content/units/a/walk/1.png", "png");
    Put("content/units/a/2.dds", "dds");
    Put("content/units/b.png", "png");
    for (const char* path : {"content/units/a/walk", "content/units/a", "content/units"})
        SetFolderAge(path, std::chrono::hours(1));
    const std::wstring root = (folder / "content/units/").wstring();
    file::FolderIndex index;
    index.ReadAhead({root, (folder / "content/missing/").wstring()});
    index.FinishReadAhead();

    // Added behind the listings' backs: each folder keeps the time it was read at.
    for (const char* path : {"content/units/a/walk", "content/units/a", "content/units"}) {
        const auto written = std::filesystem::last_write_time(path);
        Put(std::string(path) + "/late.png", "png");
        std::filesystem::last_write_time(path, written);
    }
    using Names = file::FolderIndex::Names;
    const struct {
        const wchar_t* folder;
        Names files;
    } cases[] = {
        {L"", Names{L"b.png"}},
        {L"a/", Names{L"2.dds"}},
        {L"a/walk/", Names{L"1.png"}},
    };
    for (const auto& c : cases) {
        const Names* files = index.FilesIn(root + c.folder);
        ASSERT_TRUE(files) << "folder " << testing::PrintToString(c.folder);
        EXPECT_EQ(*files, c.files) << "folder " << testing::PrintToString(c.folder);
    }
    EXPECT_FALSE(index.FilesIn((folder / "content/missing/").wstring()));

    std::filesystem::remove("content/units/a/2.dds");
    SetFolderAge("content/units/a", std::chrono::minutes(30));
    const Names* changed = index.FilesIn(root + L"a/");
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed, (Names{L"late.png"})) << "the folder's time moved: read again";
}

// The read ahead walks a tree on several threads, each taking the folders the others
// found: every folder of a wide, deep tree is read, with the heads of its pictures, and
// none twice or left out when one thread runs dry while another still finds more. A
// root written just now is not kept, but the folders below it still are.
TEST_F(FileManagerTest, EveryFolderOfAWideTreeIsReadAhead)
{
    std::vector<std::string> folders{"content/tree"};
    for (size_t at = 0; at < folders.size() && folders.size() < 85; ++at)
        for (int i = 0; i < 4; ++i)
            folders.push_back(folders[at] + "/" + std::to_string(i));
    for (const std::string& path : folders)
        Put(path + "/f.png", std::string(30, 'p'));
    for (const std::string& path : folders)
        SetFolderAge(path + "/f.png", std::chrono::hours(2));
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        SetFolderAge(*it, std::chrono::hours(1));
    SetFolderAge(folders.front(), std::chrono::milliseconds(500));
    file::FolderIndex index;
    index.ReadAhead({(folder / "content/tree/").wstring()}, L".png");
    index.FinishReadAhead();

    for (const std::string& path : folders) {
        // Added behind the listing's back: only a listing read ahead leaves it out.
        const auto written = std::filesystem::last_write_time(path);
        Put(path + "/late.png", "png");
        std::filesystem::last_write_time(path, written);
        const std::wstring at = (folder / path).wstring() + L"/";
        const file::FolderIndex::Names* files = index.FilesIn(at);
        if (path == folders.front()) {
            EXPECT_FALSE(files) << "written lately: asked file by file";
            continue;
        }
        ASSERT_TRUE(files) << path;
        EXPECT_EQ(*files, (file::FolderIndex::Names{L"f.png"})) << path;
        std::string head;
        EXPECT_TRUE(index.HeadOf(at + L"f.png", head)) << path;
    }
}

// Within a burst of lookups a folder's listing is checked once, at its first lookup,
// and answers the rest: the caller vouches that its folders stay as they were. A burst
// inside another is part of it; lookups after the burst, and the next burst, check again.
TEST_F(FileManagerTest, ABurstOfLookupsChecksEachFolderOnce)
{
    Put("content/art/a.png", "png");
    SetFolderAge("content/art", std::chrono::hours(1));
    FileManager* manager = FileManager::Instance();
    manager->SetDataFolder((folder / "content").wstring());
    {
        const FileManager::LookupBurst burst(*manager);
        EXPECT_TRUE(manager->Exists(L"art/a.png"));
        Put("content/art/b.png", "png");
        SetFolderAge("content/art", std::chrono::minutes(30));
        EXPECT_FALSE(manager->Exists(L"art/b.png")) << "checked at the burst's first lookup only";
        {
            const FileManager::LookupBurst inner(*manager);
            EXPECT_FALSE(manager->Exists(L"art/b.png"));
        }
        EXPECT_FALSE(manager->Exists(L"art/b.png")) << "the inner burst's end does not end the outer";
    }
    EXPECT_TRUE(manager->Exists(L"art/b.png")) << "checked again after the burst";
    {
        const FileManager::LookupBurst next(*manager);
        std::filesystem::remove("content/art/a.png");
        SetFolderAge("content/art", std::chrono::minutes(20));
        EXPECT_FALSE(manager->Exists(L"art/a.png")) << "the next burst checks at its first lookup";
        EXPECT_TRUE(manager->Exists(L"art/b.png"));
    }
}

// Folders linked back into themselves make a tree without end: the read ahead still
// ends, whether waited for or cut short by the index going away.
TEST_F(FileManagerTest, AReadAheadOfFoldersLinkedIntoThemselvesEnds)
{
    Put("content/loop/a.png", "png");
    std::filesystem::create_directory_symlink(".", "content/loop/here");
    std::filesystem::create_directory_symlink("..", "content/loop/up");
    SetFolderAge("content/loop", std::chrono::hours(1));
    SetFolderAge("content", std::chrono::hours(1));
    const std::wstring loop = (folder / "content/loop/").wstring();
    {
        file::FolderIndex leftEarly;
        leftEarly.ReadAhead({loop});
    }
    file::FolderIndex index;
    index.ReadAhead({loop});
    index.FinishReadAhead();
    const file::FolderIndex::Names* files = index.FilesIn(loop + L"here/up/loop/");
    ASSERT_TRUE(files);
    EXPECT_EQ(files->count(L"a.png"), 1u);
}

// The first bytes of the files of one form are read ahead with their folders' listings
// and handed out only while the file keeps the size and time it had then: a file
// changed, removed or written too lately to trust is left for the caller to read.
TEST_F(FileManagerTest, HeadsReadAheadServeOnlyFilesUnchangedSince)
{
    const std::string long30(30, 'x');
    for (const char* name : {"kept", "resized", "retimed", "removed", "folderlike"})
        Put(std::string("content/art/") + name + ".png", long30);
    Put("content/art/short.png", "abc");
    Put("content/art/other.dds", long30);
    Put("content/art/deep/low.png", long30);
    Put("content/art/fresh.png", long30);
    for (const char* name : {"kept", "resized", "retimed", "removed", "folderlike", "short", "deep/low"})
        SetFolderAge(std::string("content/art/") + name + ".png", std::chrono::hours(2));
    SetFolderAge("content/art/other.dds", std::chrono::hours(2));
    SetFolderAge("content/art/deep", std::chrono::hours(1));
    SetFolderAge("content/art", std::chrono::hours(1));
    const std::wstring art = (folder / "content/art/").wstring();
    file::FolderIndex index;
    index.ReadAhead({art}, L".png");
    index.FinishReadAhead();

    Put("content/art/resized.png", long30 + "more");
    SetFolderAge("content/art/resized.png", std::chrono::hours(2));
    SetFolderAge("content/art/retimed.png", std::chrono::hours(3));
    std::filesystem::remove("content/art/removed.png");
    std::filesystem::remove("content/art/folderlike.png");
    std::filesystem::create_directory("content/art/folderlike.png");
    SetFolderAge("content/art/folderlike.png", std::chrono::hours(2));
    const struct {
        const wchar_t* file;
        const char* head; // null: none handed out
    } cases[] = {
        {L"kept.png", "xxxxxxxxxxxxxxxxxxxxxxxx"},
        {L"deep/low.png", "xxxxxxxxxxxxxxxxxxxxxxxx"},
        {L"short.png", "abc"},
        {L"resized.png", nullptr},
        {L"retimed.png", nullptr},
        {L"removed.png", nullptr},
        {L"folderlike.png", nullptr},
        {L"other.dds", nullptr},
        {L"fresh.png", nullptr},
        {L"missing.png", nullptr},
    };
    for (const auto& c : cases) {
        std::string head = "left as it was";
        const bool found = index.HeadOf(art + c.file, head);
        EXPECT_EQ(found, c.head != nullptr) << testing::PrintToString(c.file);
        if (found && c.head) {
            EXPECT_EQ(head, c.head) << testing::PrintToString(c.file);
        }
    }
    std::string head;
    EXPECT_FALSE(index.HeadOf(art + L"resized.png", head)) << "a refused head is forgotten";
    index.Clear();
    EXPECT_FALSE(index.HeadOf(art + L"kept.png", head));
}

TEST_F(FileManagerTest, Utf8TextDropsTheByteOrderMarkAndStopsAtNul)
{
    struct TextCase {
        const char* name;
        std::string bytes;
        std::string utf8;
        std::string raw;
    };
    const TextCase cases[] = {
        {"bom.txt", "\xEF\xBB\xBFhello", "hello", "\xEF\xBB\xBFhello"},
        {"bomonly.txt", "\xEF\xBB\xBF", "", "\xEF\xBB\xBF"},
        {"nul.txt", std::string("ab\0cd", 5), "ab", "ab"},
        {"plain.txt", "plain", "plain", "plain"},
        {"short.txt", "hi", "hi", "hi"},
        {"empty.txt", "", "", ""},
        {"almost.txt", "\xEF\xBBx", "\xEF\xBBx", "\xEF\xBBx"},
    };
    for (const TextCase& c : cases)
        Put(c.name, c.bytes);
    for (const TextCase& c : cases) {
        const std::wstring path(c.name, c.name + std::strlen(c.name));
        EXPECT_EQ(file::ReadUtf8TextFile(path), c.utf8) << c.name;
        EXPECT_EQ(file::ReadTextFile(path), c.raw) << c.name;
    }
    EXPECT_EQ(file::ReadUtf8TextFile(L"missing.txt"), "");
    EXPECT_EQ(file::ReadTextFile(L"missing.txt"), "");
}

TEST_F(FileManagerTest, FoldersAreCreatedParentsFirst)
{
    EXPECT_EQ(file::CreateFolderRecursive(L"x/y/z"), 0u);
    EXPECT_TRUE(std::filesystem::is_directory("x/y/z"));
    EXPECT_EQ(file::CreateFolderRecursive(L"x/y/z"), 0u) << "an existing folder is fine";
    EXPECT_EQ(file::EnsureFolderExists(L"p\\q\\r\\\\"), 0u);
    EXPECT_TRUE(std::filesystem::is_directory("p/q/r"));

    const std::string absolute = (folder / "abs/one").string();
    EXPECT_EQ(file::CreateFolderRecursive(std::wstring(absolute.begin(), absolute.end())), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(absolute));

    Put("blocker", "file");
    EXPECT_EQ(file::CreateFolderRecursive(L"blocker/inner"), 1u) << "a file stands where a folder should";
}

TEST_F(FileManagerTest, UserDataContainerServesItsRoot)
{
    Put("user/profiles.xml", "<profiles/>");
    Put("user/saves/one.sav", "1");
    file::UserDataFileContainer* user = file::UserDataFileContainer::Instance();
    const std::wstring savedRoot = user->root;
    user->SetRoot(L"user");
    EXPECT_EQ(user->GetRootPath(), L"user/");
    EXPECT_TRUE(user->Exists(L"profiles.xml"));
    EXPECT_FALSE(user->Exists(L"user/profiles.xml"));
    EXPECT_TRUE(user->IsDirectory(L"saves"));

    std::unique_ptr<file::FileInfo> info(user->GetFileInfo(L"profiles.xml"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->container, user);
    std::unique_ptr<base::Stream> stream(info->container->OpenRead(info->path));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetSize(), 11u);

    Names files;
    user->ListFiles(L"saves", false, files, true);
    EXPECT_EQ(files, Names{L"one.sav"});
    user->root = savedRoot;
}

TEST_F(FileManagerTest, LayeredImagesOpenFromFoldersAndNothingGivesNull)
{
    std::filesystem::create_directories("ui/menu");
    std::unique_ptr<file::ImageContainer> folder(FileManager::Instance()->OpenImageContainer(L"ui/menu"));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->GetLayerCount(), 0); // no "layers.xml" yet: an empty folder container
    EXPECT_EQ(FileManager::Instance()->OpenImageContainer(L"ui/missing"), nullptr);
}

} // namespace
