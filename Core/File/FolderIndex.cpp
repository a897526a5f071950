/*
 * Keeps listings of disk folders and the first bytes of chosen files, each checked against
 * last-write times before use, and fills them ahead of time on worker threads. FilesIn and HeadOf
 * answer from the kept maps, first joining the read ahead when the path lies under its roots.
 * ReadAhead starts a thread running ReadTrees, whose workers share one stack of pending folders
 * under one lock. TakeReadAhead joins that thread and moves what it gathered into the kept maps.
 * Burst numbers let repeated lookups of a folder skip the time check.
 */
#include "Core/File/FolderIndex.h"
#include "Core/Base/Stream.h"
#include "Core/File/FileManagerWin32.h"
#include "Platform/Win32/Windows.h"

#include <algorithm>
#include <memory>

namespace file {

namespace {

// Enough for any content tree; a tree of folders linked back into themselves ends there.
constexpr size_t kMaxFoldersAhead = 4096;
// Threads of the read ahead: past this many, the file system's locks take the gain.
constexpr unsigned kMaxReadAheadThreads = 4;

u64 Ticks(const FILETIME& time)
{
    // The two FILETIME halves are joined into one count of 100 ns steps, the unit kSettleTicks
    // uses.
    return u64(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// The last-write time of the folder `at`; false when it is no folder.
bool FolderWritten(const std::wstring& at, u64& written)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(at.c_str(), GetFileExInfoStandard, &data) ||
        !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    written = Ticks(data.ftLastWriteTime);
    return true;
}

// The size and last-write time of the plain file `at`; false when it is none.
bool FileStamp(const std::wstring& at, u64& size, u64& written)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(at.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    size = u64(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    written = Ticks(data.ftLastWriteTime);
    return true;
}

bool EndsWith(const std::wstring& name, const std::wstring& end)
{
    // The name must be longer than the ending, so a file named just ".png" is not taken.
    return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

} // namespace

FolderIndex::~FolderIndex()
{
    // A joinable std::thread must not be destroyed, so the worker is stopped and joined here.
    TakeReadAhead();
}

bool FolderIndex::Read(const std::wstring& at, u64 written, Listing& listing,
                       std::vector<std::wstring>* subfolders)
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // Written lately: not to be kept, though its subfolders, when asked for, may be.
    const bool settled = Ticks(now) >= written + kSettleTicks;
    if (!settled && !subfolders)
        return false;
    listing.written = written;
    WIN32_FIND_DATAW entry;
    // `at` must end in '/' for this pattern to list the folder's entries.
    HANDLE find = FindFirstFileW((at + L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    do {
        const std::wstring name = entry.cFileName;
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            listing.files.insert(name);
        else if (subfolders && name != L"." && name != L"..")
            subfolders->push_back(at + name + L"/");
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    // Read while the folder changed: the listing may hold a mix of both states.
    u64 after = 0;
    return settled && FolderWritten(at, after) && after == written;
}

bool FolderIndex::ReadHead(const std::wstring& file, Head& head)
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    if (!FileStamp(file, head.size, head.written) || Ticks(now) < head.written + kSettleTicks)
        return false;
    const std::unique_ptr<base::Stream> stream(OpenDiskFile(file));
    if (!stream)
        return false;
    char bytes[kHeadBytes];
    // A file shorter than kHeadBytes keeps only the bytes the stream gave.
    head.bytes.assign(bytes, stream->Read(bytes, kHeadBytes));
    u64 size = 0, written = 0;
    // The size and time are read again after the bytes, so a file changed meanwhile is not kept.
    return FileStamp(file, size, written) && size == head.size && written == head.written;
}

bool FolderIndex::ReadingAhead(const std::wstring& at) const
{
    for (const std::wstring& root : aheadRoots)
        if (at.compare(0, root.size(), root) == 0)
            return true;
    return false;
}

bool FolderIndex::HeadOf(const std::wstring& file, std::string& head)
{
    if (ReadingAhead(file))
        FinishReadAhead();
    const auto kept = heads.find(file);
    if (kept == heads.end())
        return false;
    u64 size = 0, written = 0;
    // A file changed since it was read ahead loses its kept bytes, and the caller reads the file
    // itself.
    if (!FileStamp(file, size, written) || size != kept->second.size || written != kept->second.written) {
        heads.erase(kept);
        return false;
    }
    head = kept->second.bytes;
    return true;
}

const FolderIndex::Names* FolderIndex::FilesIn(const std::wstring& folder)
{
    if (ReadingAhead(folder))
        FinishReadAhead();
    const auto kept = folders.find(folder);
    // burst != 0 keeps a listing whose checkedIn is 0 from passing when no burst is under way.
    if (burst != 0 && kept != folders.end() && kept->second.checkedIn == burst)
        return &kept->second.files;
    // The map key stays `folder` (empty for the current folder), while the disk is asked for "./".
    const std::wstring at = folder.empty() ? L"./" : folder;
    u64 written = 0;
    if (!FolderWritten(at, written)) {
        if (kept != folders.end())
            folders.erase(kept);
        return nullptr;
    }
    if (kept != folders.end() && kept->second.written == written) {
        // An unchanged folder is marked for the current burst and reused without a new listing.
        kept->second.checkedIn = burst;
        return &kept->second.files;
    }
    if (kept != folders.end())
        folders.erase(kept);
    Listing listing;
    if (!Read(at, written, listing, nullptr))
        return nullptr;
    listing.checkedIn = burst;
    const auto stored = folders.insert_or_assign(folder, std::move(listing)).first;
    return &stored->second.files;
}

void FolderIndex::BeginBurst()
{
    // Only the outermost begin takes a new number: after bursts 1 and 2 the next is 3, so listings
    // marked in 2 do not pass.
    if (burstDepth++ == 0)
        burst = ++lastBurst;
}

void FolderIndex::EndBurst()
{
    // An end without a matching begin leaves the depth at 0.
    if (burstDepth > 0 && --burstDepth == 0)
        burst = 0;
}

void FolderIndex::ReadAhead(std::vector<std::wstring> roots, std::wstring headsOf)
{
    // A running worker is stopped and joined, and what it read so far is kept, before the shared
    // fields are reset.
    TakeReadAhead();
    stopAhead = false;
    // The roots are copied before they move into the thread, so lookups know which folders must
    // wait.
    aheadRoots = roots;
    ahead = std::thread([this, roots = std::move(roots), headsOf = std::move(headsOf)]() mutable {
        ReadTrees(std::move(roots), headsOf);
    });
}

void FolderIndex::ReadTrees(std::vector<std::wstring> roots, const std::wstring& headsOf)
{
    // Reversed, so that workers, which take from the back, start with the first root.
    pending.assign(roots.rbegin(), roots.rend());
    busy = 0;
    visited = 0;
    // Each file costs a few system calls that mostly walk its path: they run side by
    // side well, and the game's start waits for all of them.
    std::vector<std::thread> helpers;
    const unsigned cores = std::thread::hardware_concurrency();
    // Eight cores give min(7, 4) = 4 threads: three helpers and this one. Two cores or fewer, or
    // an unknown count (0), give one thread.
    const unsigned threads = cores > 2 ? std::min(cores - 1, kMaxReadAheadThreads) : 1u;
    for (unsigned i = 1; i < threads; ++i)
        helpers.emplace_back([this, &headsOf] { ReadTreesWorker(headsOf); });
    ReadTreesWorker(headsOf);
    for (std::thread& helper : helpers)
        helper.join();
}

void FolderIndex::ReadTreesWorker(const std::wstring& headsOf)
{
    std::unique_lock<std::mutex> lock(aheadLock);
    for (;;) {
        // Another thread may still find folders below the one it reads.
        moreAhead.wait(lock, [this] { return !pending.empty() || busy == 0 || stopAhead; });
        // A thread leaves when nothing is pending and no thread is busy, on stop, or once the
        // folder count reaches kMaxFoldersAhead.
        if (pending.empty() || stopAhead || visited >= kMaxFoldersAhead)
            break;
        const std::wstring at = std::move(pending.back());
        pending.pop_back();
        // A folder reached a second time that is already kept is not read again.
        if (readAhead.count(at))
            continue;
        ++visited;
        ++busy;
        // The file-system work runs unlocked, so the threads read folders side by side.
        lock.unlock();

        // A folder that cannot be kept yet may still hold folders that can.
        u64 written = 0;
        Listing listing;
        std::vector<std::wstring> below;
        Heads found;
        const bool kept = FolderWritten(at, written) && Read(at, written, listing, &below);
        if (kept)
            for (const std::wstring& name : listing.files) {
                // stopAhead is atomic and read here without the lock, so a stop cuts a long folder
                // short.
                if (stopAhead)
                    break;
                Head head;
                if (!headsOf.empty() && EndsWith(name, headsOf) && ReadHead(at + name, head))
                    found.emplace(at + name, std::move(head));
            }

        lock.lock();
        --busy;
        if (kept) {
            readAhead.emplace(at, std::move(listing));
            // merge leaves in `found` any file already in headsAhead, so the bytes kept first
            // stay.
            headsAhead.merge(found);
        }
        // Reversed so that the first subfolder is taken next, by this thread or another.
        pending.insert(pending.end(), below.rbegin(), below.rend());
        // Wakes threads waiting for work and, once busy falls to 0 with nothing pending, lets them
        // leave.
        moreAhead.notify_all();
    }
    // A thread leaving at the folder limit or on stop wakes the others, which then leave as well.
    moreAhead.notify_all();
}

void FolderIndex::TakeReadAhead(bool stop)
{
    // There is nothing to join when no read ahead was started or it was already taken.
    if (!ahead.joinable())
        return;
    stopAhead = stop;
    ahead.join();
    aheadRoots.clear();
    for (auto& [folder, listing] : readAhead)
        folders.try_emplace(folder, std::move(listing));
    readAhead.clear();
    for (auto& [file, head] : headsAhead)
        heads.insert_or_assign(file, std::move(head));
    headsAhead.clear();
}

void FolderIndex::Clear()
{
    // The worker is joined first, so it cannot add listings after the maps are cleared.
    TakeReadAhead();
    folders.clear();
    heads.clear();
}

} // namespace file
