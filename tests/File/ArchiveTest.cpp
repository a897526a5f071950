/*
 * Tests a packed archive file mounted under a path prefix in FileManager. Entries are read through
 * the same route loaders use: a FileInfo, then its container, then a stream. An archive that
 * mounts serves every name under the prefix and hides the loose folder there. A damaged archive is
 * refused with one log line, and loose files serve instead. The file also checks ArchiveIndex's
 * byte layout: a 14-byte header of magic length, magic and entry count, then records of 17 bytes
 * plus two per UTF-16 name unit. Further tests cover listings, extension lookup, entries past 2
 * GiB, and the error returns of the record readers.
 */
#include "Core/File/FileInfo.h"
#include "Core/File/FileUtils.h"
#include "tests/File/FileTestSupport.h"
#include "tests/Support/LogCapture.h"

#include <memory>
#include <optional>

#include "Core/Base/FrameStream.h"

namespace {

using file::FileManager;
using Names = std::vector<std::wstring>;

// The entries cover bytes with a NUL, a 3000-byte file, an empty file, nested folders and a name
// outside the Basic Multilingual Plane. Being a std::map, kFiles iterates in name order.
const std::map<std::wstring, std::string> kFiles = {
    {L"a.xml", "<a>archive</a>"}, {L"images/b.png", std::string("\x89PNG\0\x01\x02", 7)},
    {L"images/icons/c.png", "c"}, {L"sounds/d.ogg", std::string(3000, 'd')},
    {L"empty.txt", ""},           {L"\u0142\U0001F600.txt", "wide"},
};

// Reads a file the way every loader does; nullopt when it is not found.
std::optional<std::string> ReadThroughManager(const std::wstring& path)
{
    // The caller owns the returned FileInfo and the stream; a null from either step means the file
    // was not served.
    std::unique_ptr<file::FileInfo> info(FileManager::Instance()->GetFileInfo(path));
    if (!info)
        return std::nullopt;
    std::unique_ptr<base::Stream> stream(info->container->OpenRead(info->path));
    if (!stream)
        return std::nullopt;
    // The buffer is sized from the stream, and an empty file skips Read, so empty.txt gives "" and
    // not nullopt.
    std::string bytes(stream->GetSize(), '\0');
    if (!bytes.empty() && stream->Read(bytes.data(), static_cast<u32>(bytes.size())) != bytes.size())
        return std::nullopt;
    return bytes;
}

class ArchiveTest : public TempFolderTest {
protected:
    // Every archive test mounts data.dat under the prefix "td/".
    void MountPack(const std::string& bytes)
    {
        Put("data.dat", bytes);
        FileManager::Instance()->Mount(L"td/", L"data.dat");
    }
};

TEST_F(ArchiveTest, MountedArchiveServesEveryEntryExactlyAndBeforeLooseFiles)
{
    MountPack(PackBytes(kFiles));
    // The loose a.xml differs from the archive's copy, so the text that comes back shows which
    // source served it.
    Put("td/a.xml", "<a>loose</a>");
    Put("td/only_loose.xml", "loose");

    for (const auto& [name, bytes] : kFiles) {
        const auto read = ReadThroughManager(L"td/" + name);
        ASSERT_TRUE(read) << std::string(name.begin(), name.end());
        EXPECT_EQ(*read, bytes);
    }
    std::unique_ptr<file::FileInfo> info(FileManager::Instance()->GetFileInfo(L"td/a.xml"));
    ASSERT_TRUE(info);
    // path is relative to the archive, without the mount prefix.
    EXPECT_EQ(info->inArchive, 1);
    EXPECT_EQ(info->path, L"a.xml");
    EXPECT_EQ(info->name, L"a.xml");
    EXPECT_FALSE(ReadThroughManager(L"td/only_loose.xml")) << "the archive hides the loose folder";
    // The text-file reader resolves through the same mount and also gets the archive's copy.
    EXPECT_EQ(file::ReadUtf8TextFile(L"td/a.xml"), "<a>archive</a>");

    // After the archive file is removed and the manager reset, mounting the missing file leaves
    // the loose folder serving.
    std::filesystem::remove("data.dat");
    ResetManager();
    FileManager::Instance()->Mount(L"td/", L"data.dat");
    EXPECT_EQ(ReadThroughManager(L"td/a.xml"), "<a>loose</a>") << "no archive file: loose files serve";
}

TEST_F(ArchiveTest, EntryStreamReadsToItsEndThenNothing)
{
    MountPack(PackBytes(kFiles));
    std::unique_ptr<file::FileInfo> info(FileManager::Instance()->GetFileInfo(L"td/sounds/d.ogg"));
    ASSERT_TRUE(info);
    std::unique_ptr<base::Stream> stream(info->container->OpenRead(info->path));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetSize(), 3000u);
    char buffer[1024];
    u32 total = 0;
    // The 3000 bytes arrive as 1024, 1024 and 952; the loop ends at the first read of 0.
    while (u32 got = stream->Read(buffer, sizeof buffer)) {
        EXPECT_EQ(std::string(buffer, got), std::string(got, 'd'));
        total += got;
    }
    EXPECT_EQ(total, 3000u);
    EXPECT_EQ(stream->Read(buffer, 1), 0u);

    // A stream creator opens a fresh stream over the same entry, and Create returns 0 on success.
    std::unique_ptr<base::StreamCreator> creator(info->container->GetStreamCreator(info->path));
    ASSERT_TRUE(creator);
    base::Stream* raw = nullptr;
    ASSERT_EQ(creator->Create(&raw), 0);
    std::unique_ptr<base::Stream> again(raw);
    EXPECT_EQ(again->GetSize(), 3000u);
    // An unknown name gives no creator.
    EXPECT_FALSE(info->container->GetStreamCreator(L"nothing"));
}

TEST_F(ArchiveTest, EmptyArchiveIsFourteenBytesAndServesNothing)
{
    const std::string bytes = PackBytes({});
    // With a count of 0 the header alone is the whole file.
    EXPECT_EQ(bytes, HeaderBytes(0));
    EXPECT_EQ(bytes.size(), 14u);
    MountPack(bytes);
    Put("td/a.xml", "loose");
    LogCapture log;
    // The empty archive still mounts, so the loose a.xml under its prefix is hidden.
    EXPECT_FALSE(ReadThroughManager(L"td/a.xml"));
    EXPECT_EQ(log.Lines(), 0) << "an empty archive is valid";
}

TEST_F(ArchiveTest, IndexNamesAreUtf16LittleEndian)
{
    file::ArchiveIndex index;
    // The name "é😀" is 3 UTF-16 units: 0x00E9, then the pair 0xD83D 0xDE00.
    index.entries[L"\u00e9\U0001F600"] = {1, 0, 0, 0};
    // Write needs offsets assigned first.
    index.AssignOffsets();
    base::MemoryStream out(nullptr, 0);
    ASSERT_EQ(index.Write(out), 0u);
    const std::string bytes(reinterpret_cast<const char*>(out.Data()), out.GetSize());
    // Right after the 14-byte header come the unit count 3 and the six little-endian bytes of
    // those units.
    EXPECT_EQ(bytes.substr(14, 4 + 6), U32Bytes(3) + std::string("\xE9\x00\x3D\xD8\x00\xDE", 6));
    EXPECT_EQ(out.GetSize(), index.GetWrittenSize());
    // One extra byte past the index, which Read must leave unread.
    ASSERT_EQ(out.Write("x", 1), 1u);

    base::MemoryStream in(out.Data(), out.GetSize());
    file::ArchiveIndex back;
    // Read returns 0 on success and takes back the same wide name.
    EXPECT_EQ(back.Read(in), 0u);
    ASSERT_EQ(back.entries.size(), 1u);
    EXPECT_EQ(back.entries.begin()->first, L"\u00e9\U0001F600");
}

TEST_F(ArchiveTest, NamesAreOrderedByUtf16CodeUnits)
{
    // U+1F600 is a surrogate pair (0xD83D ...) and sorts before U+E000 in UTF-16.
    file::ArchiveIndex index;
    index.entries[L"\uE000"] = {};
    index.entries[L"\U0001F600"] = {};
    index.entries[L"a"] = {};
    Names order;
    for (const auto& [name, entry] : index.entries)
        order.push_back(name);
    // 0x61 < 0xD83D < 0xE000, so the non-BMP name sorts between the other two.
    EXPECT_EQ(order, (Names{L"a", L"\U0001F600", L"\uE000"}));
}

// Of two entries of one name the first is served, and the repeat is told once; an
// archive of empty files is well formed. Neither leaves the archive for the loose folder.
TEST_F(ArchiveTest, RepeatedNamesServeTheFirstAndEmptyFilesAreServed)
{
    // The header plus two "x.txt" records of 4 + 10 + 13 bytes each gives 68, where the data
    // starts.
    const u32 two = 14 + 2 * (4 + 2 * 5 + 13);
    const struct {
        const char* what;
        std::string bytes;
        std::string served; // as td/x.txt
        int repeatLines;
    } cases[] = {
        {"a name twice",
         HeaderBytes(2) + EntryBytes("x.txt", 5, two) + EntryBytes("x.txt", 6, two + 5) + "first" + "second",
         "first", 1},
        {"a name twice, the second first in the file",
         HeaderBytes(2) + EntryBytes("x.txt", 6, two + 5) + EntryBytes("x.txt", 5, two) + "first" + "second",
         "second", 1},
        {"only empty files", HeaderBytes(2) + EntryBytes("x.txt", 0, two) + EntryBytes("y.txt", 0, two), "",
         0},
        {"an empty file repeated", HeaderBytes(2) + EntryBytes("x.txt", 0, two) + EntryBytes("x.txt", 0, 0),
         "", 1},
    };
    for (const auto& c : cases) {
        // Each case mounts afresh, so no earlier archive stays mounted.
        ResetManager();
        MountPack(c.bytes);
        Put("td/x.txt", "loose");
        LogCapture log;
        EXPECT_EQ(ReadThroughManager(L"td/x.txt"), c.served) << c.what;
        EXPECT_EQ(log.Count(L"names 'x.txt' twice; the first of them is served"), c.repeatLines) << c.what;
        EXPECT_EQ(log.Count(L"refused"), 0) << c.what;
        // The repeat line is the only log line, and no case is refused.
        EXPECT_EQ(log.Lines(), c.repeatLines) << c.what;
    }
}

TEST_F(ArchiveTest, MagicOfAnotherLengthIsRefused)
{
    // A well-formed header whose magic is 7 bytes long is still refused, so the loose folder
    // serves.
    const std::string bytes = U32Bytes(7) + "gepackX" + U32Bytes(0);
    MountPack(bytes);
    Put("td/a.xml", "loose");
    LogCapture log;
    EXPECT_EQ(ReadThroughManager(L"td/a.xml"), "loose");
    EXPECT_EQ(log.Count(L"refused"), 1);
}

TEST_F(ArchiveTest, ListingsFollowTheIndex)
{
    MountPack(PackBytes(kFiles));
    FileManager* manager = FileManager::Instance();

    Names root;
    // The last argument chooses bare names (true) or paths under the folder as given (false);
    // non-recursive listing returns only direct files.
    manager->ListFiles(L"td", false, root, true);
    EXPECT_EQ(root, (Names{L"a.xml", L"empty.txt", L"\u0142\U0001F600.txt"}));

    Names all;
    // The trailing backslash is accepted, and results use "td/".
    manager->ListFiles(L"td\\", true, all, false);
    Names expected;
    for (const auto& [name, bytes] : kFiles)
        expected.push_back(L"td/" + name);
    EXPECT_EQ(all, expected) << "recursive: every name, in index order, under the folder as asked";

    Names images;
    manager->ListFiles(L"td/images", false, images, false);
    // icons/c.png is one level deeper and is not listed.
    EXPECT_EQ(images, Names{L"td/images/b.png"});

    Names dirs;
    manager->ListDirs(L"td", dirs, true);
    EXPECT_EQ(dirs, (Names{L"images", L"sounds"}));
    Names nested;
    manager->ListDirs(L"td/images/", nested, false);
    EXPECT_EQ(nested, Names{L"td/images/icons"});

    EXPECT_TRUE(manager->IsDirectory(L"td/images"));
    EXPECT_TRUE(manager->IsDirectory(L"td/images/icons"));
    // "td/image" is only a prefix of a folder name, and a file is no directory.
    EXPECT_FALSE(manager->IsDirectory(L"td/image"));
    EXPECT_FALSE(manager->IsDirectory(L"td/a.xml"));
}

TEST_F(ArchiveTest, ExtensionListsAndWildcardsInsideArchives)
{
    MountPack(PackBytes(kFiles));
    const wchar_t* const extensions[] = {L".dds", L".jpg", L".png"};
    u32 index = 99;
    std::unique_ptr<file::FileInfo> info(
        FileManager::Instance()->GetFileInfo(L"td/images/b", extensions, 3, &index));
    ASSERT_TRUE(info);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(info->path, L"images/b.png");
    EXPECT_EQ(info->name, L"b");
    // Wildcards are not matched inside an archive.
    EXPECT_FALSE(FileManager::Instance()->Exists(L"td/*"));
    EXPECT_FALSE(FileManager::Instance()->Exists(L"td/?.xml"));
}

// The pack screen writes archives up to 4 GiB; entries past 2 GiB (reached only in
// steps, as a seek takes a signed offset) read like any other. The file is sparse.
TEST_F(ArchiveTest, EntriesPastTwoGibibytesAreRead)
{
    // The first entry starts right after the index of 14 + 3 x (17 + 2 x 10) bytes.
    const std::vector<std::pair<std::string, u32>> entries = {
        {"low.txt.10", 125}, {"past2g.txt", 0x80000010u}, {"near4g.txt", 0xFFFFFF00u}};
    std::string index = HeaderBytes(static_cast<u32>(entries.size()));
    for (const auto& [name, offset] : entries)
        index += EntryBytes(name, 5, offset);
    // 14 + 3 × 37 = 125, so the first entry's data starts right where the index ends.
    ASSERT_EQ(index.size(), entries.front().second);
    {
        std::ofstream out("data.dat", std::ios::binary);
        out.write(index.data(), static_cast<std::streamsize>(index.size()));
        for (const auto& [name, offset] : entries) {
            // Seeking past the written bytes leaves a gap that the file system may store sparsely.
            out.seekp(static_cast<std::streamoff>(offset));
            out.write(name.data(), 5);
        }
        ASSERT_TRUE(out.good());
    }
    FileManager::Instance()->Mount(L"td/", L"data.dat");
    LogCapture log;
    // Each entry holds the first five characters of its name, such as "past2".
    for (const auto& [name, offset] : entries)
        EXPECT_EQ(ReadThroughManager(L"td/" + std::wstring(name.begin(), name.end())), name.substr(0, 5))
            << name;
    EXPECT_EQ(log.Lines(), 0);
}

TEST_F(ArchiveTest, ArchiveInsideItselfDoesNotRecurse)
{
    // A mount over every path whose archive holds an entry of its own name.
    std::map<std::wstring, std::string> files = {{L"self.dat", "x"}, {L"a.txt", "inner"}};
    Put("self.dat", PackBytes(files));
    // The mount covers every path, so the archive file's own name resolves into the archive. The
    // lookups below still end.
    FileManager::Instance()->Mount(L"", L"self.dat");
    EXPECT_EQ(ReadThroughManager(L"a.txt"), "inner");
    EXPECT_FALSE(FileManager::Instance()->Exists(L"missing"));
}

// Every damage gives one log line, an archive that serves nothing, and no crash.
TEST_F(ArchiveTest, DamagedArchivesAreRefusedWithOneLine)
{
    const std::string good = PackBytes(kFiles);
    // a.xml is first in name order, so its content begins right where the index ends.
    const u32 indexSize = static_cast<u32>(good.find("<a>archive</a>"));
    struct Damage {
        const char* what;
        std::string bytes;
    };
    std::vector<Damage> damages = {
        {"no bytes", ""},
        {"huge magic length", U32Bytes(0xFFFFFFF0u) + "gepack"},
        {"wrong magic", U32Bytes(6) + "gepacc" + U32Bytes(0)},
        {"count beyond the file", HeaderBytes(0x7FFFFFFFu) + EntryBytes("a", 0, 14)},
        {"count one too many", HeaderBytes(2) + EntryBytes("a", 0, 0)},
        {"huge name length", HeaderBytes(1) + U32Bytes(0x80000000u) + std::string(40, 'n')},
        {"offset past the end", HeaderBytes(1) + EntryBytes("a", 1, 1000)},
        {"size past the end", HeaderBytes(1) + EntryBytes("a", 100, 14)},
        {"range wraps around", HeaderBytes(1) + EntryBytes("a", 0xFFFFFFFFu, 2)},
    };
    // Archives whose every record passes but that make no sense together.
    const u32 two = 14 + 2 * (4 + 2 + 13);
    // Entry a covers bytes 52–55 and entry b covers 54–57, so the two overlap.
    damages.push_back({"entries that share bytes",
                       HeaderBytes(2) + EntryBytes("a", 4, two) + EntryBytes("b", 4, two + 2) + "123456"});
    // This entry's 8 bytes at offset 0 lie over the header.
    damages.push_back({"an entry inside the index", HeaderBytes(1) + EntryBytes("a", 8, 0) + "xy"});
    // A repeated name is read past, but its range must still lie inside the file.
    damages.push_back({"a repeated name beyond the end",
                       HeaderBytes(2) + EntryBytes("a", 1, two) + EntryBytes("a", 1, 5000) + "1"});
    // Every cut through the index, and through the data.
    for (u32 cut = 0; cut < indexSize; ++cut)
        damages.push_back({"cut in the index", good.substr(0, cut)});
    // Dropping the last byte cuts the data of the last entry.
    damages.push_back({"cut in the data", good.substr(0, good.size() - 1)});

    for (const Damage& damage : damages) {
        ResetManager();
        Put("data.dat", damage.bytes);
        // td/a is present only as a loose file, while td/a.xml exists only in an archive that
        // mounts.
        Put("td/a", "loose");
        FileManager::Instance()->Mount(L"td/", L"data.dat");
        LogCapture log;
        // The refused archive is not mounted: the loose folder serves.
        EXPECT_EQ(ReadThroughManager(L"td/a"), "loose")
            << damage.what << " (" << damage.bytes.size() << " bytes)";
        EXPECT_FALSE(ReadThroughManager(L"td/a.xml"))
            << damage.what << " (" << damage.bytes.size() << " bytes)";
        // Exactly one refusal line per damaged archive.
        EXPECT_EQ(log.Count(L"refused"), 1) << damage.what << " (" << damage.bytes.size() << " bytes)";
    }
}

TEST_F(ArchiveTest, ShortReadsOfRecordsAreReported)
{
    // The length says 5 but only 3 bytes follow, so ReadStreamString returns 1.
    base::MemoryStream shortString(std::string(U32Bytes(5) + "abc").data(), 7);
    std::string text;
    EXPECT_EQ(file::ReadStreamString(shortString, text), 1u);
    // Two UTF-16 units need 4 bytes, but only 3 follow.
    base::MemoryStream oddWide(std::string(U32Bytes(2) + "abc").data(), 7);
    std::wstring wide;
    EXPECT_EQ(file::ReadStreamWString(oddWide, wide), 1u);
    // 12 bytes are fewer than the 17 a record with an empty name needs.
    base::MemoryStream shortEntry("123456789012", 12);
    file::ArchiveEntry entry;
    EXPECT_EQ(file::ReadArchiveEntry(entry, shortEntry), 1u);

    base::FrameStream readOnly(new base::MemoryStream(nullptr, 0), true, 0, 0);
    file::ArchiveIndex index;
    // Write returns 1 when its writes to this stream fail.
    EXPECT_EQ(index.Write(readOnly), 1u);
}

} // namespace
