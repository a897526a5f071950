/*
 * Holds the table of archive prefixes and routes read-ahead requests, so that only folders no
 * archive serves are listed from disk.
 */
#include "Core/File/FileManager.h"
#include "Core/Base/Log.h"
#include "Core/File/Archiver.h"

#include <algorithm>

namespace file {

FileManager::FileManager() = default;

FileManager::~FileManager()
{
    mounts.clear();
    archives.clear();
    // Another instance may be the registered one; only this object's own registration is cleared.
    if (sInstance == this)
        sInstance = nullptr;
}

void FileManager::Mount(const std::wstring& prefix, const std::wstring& archivePath)
{
    // The archive is a file of the data folder, however the lookups name it later.
    mounts[prefix] = OnDisk(archivePath);
}

void FileManager::ReadFoldersAhead(const std::vector<std::wstring>& folders)
{
    std::vector<std::wstring> loose;
    for (const std::wstring& folder : folders) {
        const bool mounted = std::any_of(mounts.begin(), mounts.end(), [&](const auto& mount) {
            // A folder counts as mounted when it starts with a prefix, as "td/ui" does with "td/".
            return folder.compare(0, mount.first.size(), mount.first) == 0;
        });
        if (!mounted)
            loose.push_back(folder);
    }
    ReadListingsAhead(loose);
}

ImageContainer* FileManager::OpenImageContainer(const std::wstring& name)
{
    return file::OpenImageContainer(this, name);
}

} // namespace file
