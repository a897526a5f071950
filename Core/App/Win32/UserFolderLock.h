#pragma once
// One copy of the program per per-user folder: a copy takes an exclusive lock on the
// folder itself and on "instance.lock" in it (on a file system that cannot lock
// folders, the file alone) before it reads or writes anything there, and holds them
// until the process ends, so that two copies never load, move aside or save the same
// files. Taking a lock is one atomic step: there is no moment at which two copies can
// both believe the folder is theirs.
#include <string>

namespace app {

class UserFolderLock {
public:
    static constexpr const wchar_t* kFileName = L"instance.lock";

    enum class Result {
        Taken,    // this process holds the folder
        Held,     // another process holds it
        ReadOnly, // the folder cannot be written: no copy can change anything there
        Failed,   // the folder cannot be used at all, or cannot be locked (`why` says why)
    };

    // Takes the lock of `folder` (ending in '/'). A folder this process already holds
    // is taken at once; the lock of another folder it held is let go first.
    static Result Take(const std::wstring& folder, std::wstring& why);
};

} // namespace app
