#pragma once
// The names in folders on disk, read once a folder and kept while the folder is
// unchanged, so that looking a file up in its several forms is a lookup in memory
// rather than a file-system call for each form.
//
// A folder's listing is kept with the folder's last-write time: adding, removing or
// renaming an entry moves that time, and the next lookup reads the folder again. A
// folder written to lately (within kSettleTicks of now) is not trusted: the file
// system's clock steps coarsely, and a change made in the same step as the reading
// would leave the time as it was. Such a folder is answered by asking for the file.
//
// The folders a program is about to look in can be read ahead on a worker thread
// (while the program waits on something else); the first lookup in those folders
// waits for the worker to end and keeps what it read, each listing checked against
// its folder's time as every kept listing is. Lookups elsewhere go on beside it. The
// worker can also read the first bytes of the files of one form (a picture's header,
// say), each kept with the file's size and last-write time and handed out only while
// the file still has both.
#include "Core/Base/Types.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace file {

class FolderIndex {
public:
    using Names = std::unordered_set<std::wstring>;

    // Two seconds, in the file times' 100 ns steps: the coarsest clock of a file
    // system the game may run from.
    static constexpr u64 kSettleTicks = 2ull * 10000000ull;
    // As many first bytes of a file as the read ahead takes: a PNG's signature and
    // the start of its header chunk, with its size.
    static constexpr u32 kHeadBytes = 24;

    FolderIndex() = default;
    ~FolderIndex();
    FolderIndex(const FolderIndex&) = delete;
    FolderIndex& operator=(const FolderIndex&) = delete;

    // The names of the files (not folders) in `folder` (as the file system takes it,
    // ending in '/'; empty for the current folder), valid until the next call; null
    // when the folder cannot be read or changed lately: the caller then asks the file
    // system for each file itself.
    const Names* FilesIn(const std::wstring& folder);
    // Starts reading the listings of `roots` (folders named from the root, ending in
    // '/') and of every folder below them on a worker thread, with the first bytes
    // of each file there whose name ends in `headsOf` (none when empty). A read ahead
    // still running is stopped first.
    void ReadAhead(std::vector<std::wstring> roots, std::wstring headsOf = {});
    // The first bytes of `file` (named as its folder was given to ReadAhead) read
    // ahead, when the file still has the size and last-write time it had then; false
    // otherwise, and the caller reads the file itself.
    bool HeadOf(const std::wstring& file, std::string& head);
    // Waits for the read ahead to end and keeps what it read.
    void FinishReadAhead() { TakeReadAhead(false); }
    // Within a burst of lookups (a level's sprites loaded in one go, say) a folder's
    // listing is checked against the folder once, at its first lookup, rather than at
    // each: the caller vouches that the folders do not change meanwhile. Bursts nest;
    // the outermost end closes the burst.
    void BeginBurst();
    void EndBurst();
    // Forgets every listing and first bytes, those read ahead too.
    void Clear();

private:
    struct Listing {
        u64 written = 0;   // the folder's last-write time when read
        u64 checkedIn = 0; // the burst it was last checked in (0: none)
        Names files;
    };
    using Listings = std::unordered_map<std::wstring, Listing>;
    struct Head {
        u64 size = 0;
        u64 written = 0;
        std::string bytes;
    };
    using Heads = std::unordered_map<std::wstring, Head>;

    // Reads the folder `at` whose last write was at `written`, adding the names of
    // its subfolders to `subfolders` when given (even when the folder changed lately);
    // false, and the listing not to be kept, when the folder cannot be read, changed
    // lately or changed while it was read.
    static bool Read(const std::wstring& at, u64 written, Listing& listing,
                     std::vector<std::wstring>* subfolders);
    // Reads the first bytes of `file`; false when it cannot be read, changed lately
    // or changed while it was read.
    static bool ReadHead(const std::wstring& file, Head& head);
    // The read ahead: every folder below `roots`, on several threads (each walking
    // the folders the others have not taken yet), until told to stop.
    void ReadTrees(std::vector<std::wstring> roots, const std::wstring& headsOf);
    // One thread of the read ahead, taking folders from `pending` until none is left
    // and no other thread may add more.
    void ReadTreesWorker(const std::wstring& headsOf);
    // Joins the worker, when there is one (stopping it first when `stop`), and keeps
    // what it read.
    void TakeReadAhead(bool stop = true);
    // Whether `at` lies in the folders being read ahead, whose lookups wait for it.
    bool ReadingAhead(const std::wstring& at) const;

    Listings folders;
    Heads heads;
    u64 burst = 0;     // the burst under way, 0 outside one
    u64 lastBurst = 0; // numbers bursts, so that a listing checked in one is not trusted in the next
    int burstDepth = 0;
    std::thread ahead;
    std::vector<std::wstring> aheadRoots; // those of the worker not joined yet
    std::atomic<bool> stopAhead{false};
    // The read ahead's, under aheadLock until it has been joined.
    std::mutex aheadLock;
    std::condition_variable moreAhead; // a folder to take, or the last thread done
    std::vector<std::wstring> pending; // folders not taken by a thread yet
    size_t busy = 0;                   // threads reading a folder, which may add more
    size_t visited = 0;                // folders taken, against a tree linked into itself
    Listings readAhead;
    Heads headsAhead;
};

} // namespace file
