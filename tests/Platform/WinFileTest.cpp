/*
 * Checks the Win32-style file calls on a POSIX host by building real files, folders, links and
 * FIFOs with std::filesystem and POSIX calls, then looking at them through the wide-string API and
 * its GetLastError codes. The fixture gives every test a fresh temporary folder and removes it
 * afterwards, so tests share no files. Paths go in as wide strings built from that folder, and
 * results come back as names, sizes, attributes, times, identities and lock outcomes. Where an
 * open might hang or a second process must take part, the test forks and judges the child only by
 * its exit status.
 */
#include "Platform/Win32/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// Fixture for every test below: SetUp makes a unique folder under /tmp, At turns a name inside it
// into a wide path, Put writes a file there, and Find lists what a search pattern matches.
class WinFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array
        // rather than a string literal.
        char pattern[] = "/tmp/ge-winfile-XXXXXX";
        // ASSERT in SetUp ends the test at once when no folder could be made, so no test runs
        // without its own folder.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    // remove_all deletes links themselves rather than their targets, so the link tests leave
    // nothing behind outside the folder.
    void TearDown() override { std::filesystem::remove_all(root); }

    // The name is joined with '/' and passed through unchanged, so wildcards, backslashes and
    // subfolders in it reach the call under test as written.
    std::wstring At(const std::string& name) const { return (root / name).wstring(); }

    void Put(const std::string& name, const std::string& bytes)
    {
        const auto path = root / name;
        // Parent folders are made first so names such as "sub/c.txt" work; for a bare name the
        // parent is the root, which already exists.
        std::filesystem::create_directories(path.parent_path());
        // The unnamed stream closes at the end of the statement, so the bytes are on disk before
        // the call under test looks; an empty string gives an empty file.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Gathers every name a search yields, with a trailing '/' on folders so the expected lists can
    // tell them apart; `error` receives the last error after a failed first call or after the loop
    // ends.
    std::vector<std::wstring> Find(const std::wstring& pattern, DWORD* error = nullptr)
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW(pattern.c_str(), &data);
        // A failed first call returns no handle, so there is nothing to close and the list stays
        // empty.
        if (find == INVALID_HANDLE_VALUE) {
            if (error)
                *error = GetLastError();
            return names;
        }
        // do-while because FindFirstFileW has already filled `data` with the first match.
        do {
            names.push_back(std::wstring(data.cFileName) +
                            ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? L"/" : L""));
        } while (FindNextFileW(find, &data));
        // Read straight after FindNextFileW returns false, before FindClose can change the last
        // error.
        if (error)
            *error = GetLastError();
        // EXPECT rather than ASSERT, since gtest's fatal assertions only compile in functions that
        // return void.
        EXPECT_TRUE(FindClose(find));
        return names;
    }

    // Set once in SetUp and used by every helper and test.
    std::filesystem::path root;
};

using Names = std::vector<std::wstring>;

TEST_F(WinFileTest, FolderSearchListsSortedEntriesWithDotsAndMatchesOnlyTheLastComponent)
{
    Put("b.txt", "bb");
    Put("a.txt", "a");
    Put("ab.dat", "");
    Put("[x].txt", "");
    Put("sub/c.txt", "");
    Put("w*d/inner.txt", "");

    DWORD error = 0;
    // Entries come sorted by their bytes with the two dot entries first: '[' sorts before 'a', so
    // "[x].txt" precedes "a.txt".
    EXPECT_EQ(Find(At("*"), &error),
              (Names{L"./", L"../", L"[x].txt", L"a.txt", L"ab.dat", L"b.txt", L"sub/", L"w*d/"}));
    // A full listing ends with ERROR_NO_MORE_FILES, which tells the end of a listing apart from a
    // failed search.
    EXPECT_EQ(error, ERROR_NO_MORE_FILES);
    // '?' stands for exactly one character, so "ab.dat" and "[x].txt" are left out.
    EXPECT_EQ(Find(At("?.txt")), (Names{L"a.txt", L"b.txt"}));
    EXPECT_EQ(Find(At("*.*")).size(), 8u) << "*.* matches every name, as on Windows";
    EXPECT_EQ(Find(At("[x]*")), Names{L"[x].txt"}) << "brackets are plain characters";
    // The backslash separates folders and the '*' in "w*d" is a plain character, because only the
    // last component is matched as a pattern.
    EXPECT_EQ(Find(At("w*d\\*.txt")), Names{L"inner.txt"}) << "the folder part is literal";
    EXPECT_EQ(Find(At("sub")), Names{L"sub/"}) << "no wildcard: the entry itself";

    // A pattern that matches nothing in an existing folder and one in a folder that does not exist
    // give different errors.
    Find(At("*.none"), &error);
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    Find(At("missing/*"), &error);
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(Find(At("sub/")).empty()) << "a trailing separator finds nothing";
}

// A search on a name without wildcards fills the find data for that one entry.
TEST_F(WinFileTest, FindDataCarriesSizes)
{
    Put("five.bin", "12345");
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(At("five.bin").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // "12345" is five bytes, so the low half of the size is 5.
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_TRUE(FindClose(find));
    // A find handle closes only once; the second close fails and sets ERROR_INVALID_HANDLE.
    EXPECT_FALSE(FindClose(find));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(WinFileTest, OpenReadWriteSeekAndClose)
{
    // CREATE_NEW succeeds only because the name is fresh in the test's own folder.
    HANDLE file = CreateFileW(At("f.bin").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(file, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(done, 10u);
    EXPECT_EQ(GetFileSize(file, nullptr), 10u);

    // Seeking 4 back from the end of 10 bytes lands at 6, which the call returns.
    EXPECT_EQ(SetFilePointer(file, -4, nullptr, FILE_END), 6u);
    char buffer[16] = {};
    // Asking for 16 bytes at offset 6 yields the 4 that remain, as the done count shows.
    EXPECT_TRUE(ReadFile(file, buffer, 16, &done, nullptr));
    EXPECT_EQ(std::string(buffer, done), "6789");
    EXPECT_TRUE(ReadFile(file, buffer, 16, &done, nullptr));
    EXPECT_EQ(done, 0u) << "end of file is a successful read of nothing";

    // Cleared first so the error checked next can only come from the refused seek.
    SetLastError(0);
    // From position 10 a move of -20 would land at -10, so the seek is refused with
    // ERROR_NEGATIVE_SEEK.
    EXPECT_EQ(SetFilePointer(file, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 10u) << "a refused seek does not move";

    EXPECT_TRUE(CloseHandle(file));
    // After the first close the handle is dead for every call: close, read and size all fail.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReadFile(file, buffer, 1, &done, nullptr));
    EXPECT_EQ(GetFileSize(file, nullptr), INVALID_FILE_SIZE);
    // The invalid-handle value itself is never closeable.
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

TEST_F(WinFileTest, OpenFailuresSetTheLastError)
{
    Put("exists.txt", "x");
    std::filesystem::create_directories(root / "dir");
    struct OpenCase {
        std::string name;
        DWORD access;
        DWORD creation;
        DWORD error;
    };
    // Each case must fail with its own error: a folder opened as a file is denied, a creation mode
    // of 0 is an invalid parameter, and a missing parent folder reports the file, not the path, as
    // missing.
    const OpenCase cases[] = {
        {"missing.txt", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"exists.txt", GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS},
        {"dir", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"exists.txt", GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
        {"missing/inner.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_FILE_NOT_FOUND},
    };
    for (const OpenCase& c : cases) {
        // Cleared each round so a stale error from the previous case cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(CreateFileW(At(c.name).c_str(), c.access, 0, nullptr, c.creation, 0, nullptr),
                  INVALID_HANDLE_VALUE)
            << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }

    // Backslashes separate folders; a handle opened without read access reads nothing.
    Put("deep/file.txt", "deep");
    // The tail uses backslashes only, yet it must reach the file Put made through '/'.
    const std::wstring backslashed = root.wstring() + L"\\deep\\file.txt";
    // Access 0 opens the file for queries only: reading fails but its size, 4 bytes for "deep",
    // can still be read.
    HANDLE file = CreateFileW(backslashed.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char c = 0;
    DWORD done = 0;
    EXPECT_FALSE(ReadFile(file, &c, 1, &done, nullptr));
    EXPECT_EQ(GetFileSize(file, nullptr), 4u);
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(WinFileTest, FoldersDeletionMovesAndAttributes)
{
    EXPECT_TRUE(CreateDirectoryW(At("made").c_str(), nullptr));
    // Making an existing folder again fails with ERROR_ALREADY_EXISTS, and a missing parent gives
    // ERROR_PATH_NOT_FOUND.
    EXPECT_FALSE(CreateDirectoryW(At("made").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryW(At("no/parent").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A folder reports exactly the directory bit and no other attribute.
    EXPECT_EQ(GetFileAttributesW(At("made").c_str()), FILE_ATTRIBUTE_DIRECTORY);

    Put("old.txt", "old");
    Put("new.txt", "new");
    EXPECT_EQ(GetFileAttributesW(At("old.txt").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // Attributes take the path literally: "*.txt" names no file, so the call fails instead of
    // matching.
    EXPECT_EQ(GetFileAttributesW(At("*.txt").c_str()), INVALID_FILE_ATTRIBUTES) << "attributes are literal";
    // Without MOVEFILE_REPLACE_EXISTING a move onto an existing file is refused; with it the
    // target is replaced.
    EXPECT_FALSE(MoveFileExW(At("new.txt").c_str(), At("old.txt").c_str(), 0));
    EXPECT_TRUE(MoveFileExW(At("new.txt").c_str(), At("old.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    // Read back with a plain stream to prove old.txt now holds the moved file's contents.
    std::ifstream in(root / "old.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");

    // DeleteFileW refuses folders, and deleting a file a second time reports ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(DeleteFileW(At("made").c_str())) << "folders are not files";
    EXPECT_TRUE(DeleteFileW(At("old.txt").c_str()));
    EXPECT_FALSE(DeleteFileW(At("old.txt").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Where a chain of symbolic links ends, whether or not anything is there; a file that
// is no link is its own end, and a loop has none.
TEST_F(WinFileTest, TheFinalPathFollowsAChainOfLinksToItsEnd)
{
    namespace fs = std::filesystem;
    // Three chains: an absolute link, a relative link to a relative link one folder down, and a
    // dangling link, plus a two-link loop.
    Put("sync/real.xml", "real");
    fs::create_directories(root / "links");
    fs::create_symlink(root / "sync/real.xml", root / "absolute");
    fs::create_symlink("links/middle", root / "relative");
    fs::create_symlink("../sync/real.xml", root / "links/middle");
    fs::create_symlink("sync/gone.xml", root / "dangling");
    fs::create_symlink("loop-b", root / "loop-a");
    fs::create_symlink("loop-a", root / "loop-b");
    const struct {
        const char* start;
        std::string end; // empty: there is none
    } cases[] = {
        {"sync/real.xml", "sync/real.xml"},     {"absolute", "sync/real.xml"},
        {"relative", "links/../sync/real.xml"}, {"dangling", "sync/gone.xml"},
        {"nothing/here", "nothing/here"},       {"loop-a", ""},
    };
    // A relative target is joined to the folder of the link that holds it and ".." is kept, so
    // "relative" ends at "links/../sync/real.xml".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        // Only read when a path is found; the loop case checks the result and the error instead.
        std::wstring end = L"unchanged";
        // Reset so ERROR_CANT_RESOLVE_FILENAME in the loop case can only come from this call.
        SetLastError(ERROR_SUCCESS);
        const BOOL found = Win32_FinalPath(At(c.start), end);
        if (c.end.empty()) {
            EXPECT_FALSE(found);
            EXPECT_EQ(GetLastError(), ERROR_CANT_RESOLVE_FILENAME);
        } else {
            EXPECT_TRUE(found);
            EXPECT_EQ(end, At(c.end));
        }
    }
}

TEST_F(WinFileTest, AttributeDataCarriesTheLastWriteTimeInFileTimeSteps)
{
    Put("dated.txt", "12345");
    // 2001-09-09 01:46:40.1234567 UTC: 10^9 s after 1970, 11644473600 s after 1601.
    timespec times[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
    // Flags 0 follow links and set both the access and the modification time.
    ASSERT_EQ(utimensat(AT_FDCWD, (root / "dated.txt").c_str(), times, 0), 0);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(At("dated.txt").c_str(), GetFileExInfoStandard, &data));
    // Joins the high and low halves into one 64-bit count of steps.
    const auto ticks = [](const FILETIME& t) { return uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
    EXPECT_EQ(ticks(data.ftLastWriteTime), (11644473600ull + 1000000000ull) * 10000000ull + 1234567ull);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

    std::filesystem::create_directory(root / "folder");
    ASSERT_TRUE(GetFileAttributesExW(At("folder").c_str(), GetFileExInfoStandard, &data));
    // A folder's attributes are exactly the directory bit.
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // The folder was just made, so its write time must lie at or before now and within 600 s (600
    // * 10^7 steps) of it, which holds only if both use the same 1601 scale.
    EXPECT_LE(ticks(data.ftLastWriteTime), ticks(now)) << "the clock and the file times share one scale";
    EXPECT_GT(ticks(data.ftLastWriteTime) + 600ull * 10000000ull, ticks(now));

    EXPECT_FALSE(GetFileAttributesExW(At("missing").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(WinFileTest, CurrentDirectoryRoundTrips)
{
    // The process's current folder is saved so the test can put it back, since later tests resolve
    // relative paths against it.
    const auto previous = std::filesystem::current_path();
    ASSERT_TRUE(SetCurrentDirectoryW(root.wstring().c_str()));
    wchar_t tiny[2];
    // A 2-character buffer is too small, so the call returns the size needed, terminator included.
    const DWORD needed = GetCurrentDirectoryW(2, tiny);
    std::vector<wchar_t> buffer(needed);
    // With a buffer of that size the call returns the length without the terminator, one less.
    EXPECT_EQ(GetCurrentDirectoryW(needed, buffer.data()), needed - 1);
    // Compared with the canonical root, since the reported folder has its links resolved.
    EXPECT_EQ(std::wstring(buffer.data()), std::filesystem::canonical(root).wstring());
    EXPECT_FALSE(SetCurrentDirectoryW(At("nowhere").c_str()));
    // Restored even though the test only changes it through the call under test.
    std::filesystem::current_path(previous);
}

// A file that is no plain file is told apart, and opening one never waits: a FIFO
// without a writer would hold a blocking open for ever.
TEST_F(WinFileTest, OpeningNeverWaitsAndTheFileTypeTellsWhatWasOpened)
{
    Put("plain", "x");
    // A FIFO with no writer, which a blocking open would wait on for ever.
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0644), 0);
    const struct {
        std::wstring path;
        DWORD access;
        DWORD type;
    } cases[] = {
        {At("plain"), GENERIC_READ, FILE_TYPE_DISK},
        {At("fifo"), GENERIC_READ, FILE_TYPE_PIPE},
        {L"/dev/zero", GENERIC_READ, FILE_TYPE_CHAR},
        {L"/dev/null", GENERIC_READ | GENERIC_WRITE, FILE_TYPE_CHAR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        // In a child, so that an open that waits fails the test instead of hanging it.
        std::fflush(stdout);
        // The child leaves only through _exit, which skips stdio flushing and atexit handlers, so
        // the child never runs gtest's own teardown or output.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            HANDLE file = CreateFileW(c.path.c_str(), c.access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            // Exit code 10 marks a failed open; it is compared against the expected type like any
            // other status.
            if (file == INVALID_HANDLE_VALUE)
                _exit(10);
            const DWORD type = GetFileType(file);
            CloseHandle(file);
            // The file type travels back as the exit status, whose low 8 bits are enough for these
            // small type values.
            _exit(static_cast<int>(type));
        }
        int status = 0;
        pid_t done = 0;
        // Polls without blocking for up to 500 rounds of 10 ms, 5 s in all, before judging the
        // child stuck.
        for (int i = 0; i < 500 && (done = waitpid(child, &status, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A child that is still running is killed and reaped so no zombie remains, and the loop
        // goes on with the next case.
        if (done == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the open waited";
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(c.type));
    }
    // A handle that is no file has no type.
    EXPECT_EQ(GetFileType(INVALID_HANDLE_VALUE), FILE_TYPE_UNKNOWN);
}

// A path is bytes: a name that is no UTF-8, or that holds a '\\', comes out of a listing
// as a wide name that reaches the same file when it goes back in.
TEST_F(WinFileTest, NamesThatAreNoTextRoundTripAsTheirBytes)
{
    // Two names that are not UTF-8, one with a backslash, and one that is valid UTF-8; each file
    // holds its own name as its contents.
    const std::string names[] = {"caf\xE9", "a\\b", "\xFF\xFE", "ok-\xC3\xA9"};
    for (const std::string& name : names)
        Put(name, name);
    const Names listed = Find((root.wstring() + L"/*"));
    // Four names plus "." and "..", each name listed exactly once.
    ASSERT_EQ(listed.size(), std::size(names) + 2) << "the dots and each name once";
    size_t opened = 0;
    for (const std::wstring& name : listed) {
        if (name == L"./" || name == L"../")
            continue;
        // The listed wide name is put back into a path, which must reach the same bytes on disk.
        const std::wstring path = root.wstring() + L"/" + name;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        char bytes[16] = {};
        DWORD read = 0;
        // 16 bytes hold the longest name here, five bytes, so one read takes the whole contents.
        EXPECT_TRUE(ReadFile(file, bytes, sizeof bytes, &read, nullptr));
        CloseHandle(file);
        // The file holds its own name: the wide name led to the very file.
        EXPECT_TRUE(std::filesystem::exists(root / std::string(bytes, read)));
        ++opened;
    }
    // All four names were opened, none skipped or lost.
    EXPECT_EQ(opened, std::size(names));
    // Valid text is plain text, not escaped.
    EXPECT_NE(std::find(listed.begin(), listed.end(), L"ok-\u00E9"), listed.end());
}

// Which file stands at a path: the same file keeps its identity through a rename, and a
// file put in its place, or the same file written again, does not.
TEST_F(WinFileTest, FileInformationTellsFilesAndWritesApart)
{
    // Opens with access 0, queries only, and returns volume, file index, size, write time and link
    // count; equal tuples mean the same file, unwritten.
    const auto identity = [&](const std::string& name) {
        HANDLE file = CreateFileW(At(name).c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        BY_HANDLE_FILE_INFORMATION info{};
        // EXPECT rather than ASSERT, because the lambda returns a value.
        EXPECT_TRUE(GetFileInformationByHandle(file, &info));
        CloseHandle(file);
        return std::tuple(info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow,
                          info.nFileSizeLow, info.ftLastWriteTime.dwLowDateTime,
                          info.ftLastWriteTime.dwHighDateTime, info.nNumberOfLinks);
    };
    Put("a", "first");
    const auto first = identity("a");
    EXPECT_EQ(std::get<3>(first), 5u);
    // A freshly written file has one link.
    EXPECT_EQ(std::get<6>(first), 1u);
    ASSERT_TRUE(MoveFileExW(At("a").c_str(), At("b").c_str(), 0));
    // A rename keeps every part of the tuple.
    EXPECT_EQ(identity("b"), first);
    // Same name, same five bytes, yet a different file, so the tuple differs.
    Put("a", "first");
    EXPECT_NE(identity("a"), first) << "another file of the same size and text";
    // UTIME_OMIT leaves the access time alone; only the write time moves, to 2000000000 s, and
    // that alone changes the tuple.
    timespec later[2] = {{UTIME_OMIT, 0}, {2000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root / "b").c_str(), later, 0), 0);
    EXPECT_NE(identity("b"), first) << "the same file written again";
    BY_HANDLE_FILE_INFORMATION info{};
    EXPECT_FALSE(GetFileInformationByHandle(INVALID_HANDLE_VALUE, &info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// A whole-file lock holds against every other handle, in this process and in another,
// and goes with its handle.
TEST_F(WinFileTest, AFileLockExcludesEveryOtherHandleUntilItsHandleCloses)
{
    const auto open = [&] {
        // OPEN_ALWAYS makes the file on the first call, and the shared read and write access lets
        // every later open succeed alongside it.
        return CreateFileW(At("lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    };
    // FAIL_IMMEDIATELY makes a held lock fail with an error instead of waiting for it.
    const DWORD exclusive = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
    // Offset 0 in the zeroed OVERLAPPED with a length of MAXDWORD in both halves covers the whole
    // file.
    OVERLAPPED whole{};
    HANDLE first = open();
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(LockFileEx(first, exclusive, 0, MAXDWORD, MAXDWORD, &whole));
    EXPECT_TRUE(LockFileEx(first, exclusive, 0, MAXDWORD, MAXDWORD, &whole)) << "its own handle again";

    HANDLE second = open();
    // A second handle in the same process is refused, so the lock belongs to the handle, not the
    // process.
    EXPECT_FALSE(LockFileEx(second, exclusive, 0, MAXDWORD, MAXDWORD, &whole));
    EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
    std::fflush(stdout);
    // Output is flushed first so the child inherits no pending stdout buffer.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child's own handle: its inherited descriptor of `first` shares the lock.
        HANDLE mine = open();
        const bool refused = !LockFileEx(mine, exclusive, 0, MAXDWORD, MAXDWORD, &whole) &&
                             GetLastError() == ERROR_LOCK_VIOLATION;
        // Exit status 0 means the lock was refused for the right reason.
        _exit(refused ? 0 : 1);
    }
    int status = -1;
    // A blocking wait is sound here because the child's lock attempt fails at once instead of
    // waiting.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process took the lock";

    // Closing the holder's handle releases its lock, so the second handle can now take it.
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(LockFileEx(second, exclusive, 0, MAXDWORD, MAXDWORD, &whole))
        << "the lock went with its handle";
    EXPECT_TRUE(UnlockFileEx(second, 0, MAXDWORD, MAXDWORD, &whole));
    CloseHandle(second);
    // After UnlockFileEx and CloseHandle, a lock on the closed handle fails with
    // ERROR_INVALID_HANDLE.
    EXPECT_FALSE(LockFileEx(second, exclusive, 0, MAXDWORD, MAXDWORD, &whole));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// A folder opens for reading when asked with FILE_FLAG_BACKUP_SEMANTICS, never otherwise,
// and its handle locks the folder as a file's locks the file.
TEST_F(WinFileTest, AFolderOpensForItsLockOnlyWhenAskedTo)
{
    std::filesystem::create_directory(root / "folder");
    const auto open = [&](DWORD access, DWORD flags) {
        return CreateFileW(At("folder").c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, flags, nullptr);
    };
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder never opens, and the error is
    // ERROR_ACCESS_DENIED.
    EXPECT_EQ(open(GENERIC_READ, FILE_ATTRIBUTE_NORMAL), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // With the flag, asking for write access is still refused; only read access opens a folder.
    EXPECT_EQ(open(GENERIC_READ | GENERIC_WRITE, FILE_FLAG_BACKUP_SEMANTICS), INVALID_HANDLE_VALUE);

    const DWORD exclusive = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
    OVERLAPPED whole{};
    HANDLE first = open(GENERIC_READ, FILE_FLAG_BACKUP_SEMANTICS);
    HANDLE second = open(GENERIC_READ, FILE_FLAG_BACKUP_SEMANTICS);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    // Two folder handles exclude each other just as two file handles do, until the holder closes.
    EXPECT_TRUE(LockFileEx(first, exclusive, 0, MAXDWORD, MAXDWORD, &whole));
    EXPECT_FALSE(LockFileEx(second, exclusive, 0, MAXDWORD, MAXDWORD, &whole));
    EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
    CloseHandle(first);
    EXPECT_TRUE(LockFileEx(second, exclusive, 0, MAXDWORD, MAXDWORD, &whole));
    CloseHandle(second);
}

} // namespace
