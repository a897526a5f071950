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
#include "Core/Base/Types.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace file {

class FolderIndex {
public:
    using Names = std::unordered_set<std::wstring>;

    // Two seconds, in the file times' 100 ns steps: the coarsest clock of a file
    // system the game may run from.
    static constexpr u64 kSettleTicks = 2ull * 10000000ull;

    // The names of the files (not folders) in `folder` (as the file system takes it,
    // ending in '/'; empty for the current folder), valid until the next call; null
    // when the folder cannot be read or changed lately: the caller then asks the file
    // system for each file itself.
    const Names* FilesIn(const std::wstring& folder);
    // Forgets every listing.
    void Clear() { folders.clear(); }

private:
    struct Listing {
        u64 written = 0; // the folder's last-write time when read
        Names files;
    };

    std::unordered_map<std::wstring, Listing> folders;
};

} // namespace file
