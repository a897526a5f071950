#include "Core/File/FolderIndex.h"
#include "Platform/Win32/Windows.h"

namespace file {

namespace {

u64 Ticks(const FILETIME& time)
{
    return u64(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

} // namespace

const FolderIndex::Names* FolderIndex::FilesIn(const std::wstring& folder)
{
    const std::wstring at = folder.empty() ? L"./" : folder;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(at.c_str(), GetFileExInfoStandard, &data) ||
        !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        folders.erase(folder);
        return nullptr;
    }
    const u64 written = Ticks(data.ftLastWriteTime);
    const auto kept = folders.find(folder);
    if (kept != folders.end() && kept->second.written == written)
        return &kept->second.files;
    if (kept != folders.end())
        folders.erase(kept);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    if (Ticks(now) < written + kSettleTicks)
        return nullptr;

    Listing listing;
    listing.written = written;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((at + L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return nullptr;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            listing.files.insert(entry.cFileName);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    // Read while the folder changed: the listing may hold a mix of both states.
    WIN32_FILE_ATTRIBUTE_DATA after{};
    if (!GetFileAttributesExW(at.c_str(), GetFileExInfoStandard, &after) ||
        Ticks(after.ftLastWriteTime) != written)
        return nullptr;
    const auto stored = folders.insert_or_assign(folder, std::move(listing)).first;
    return &stored->second.files;
}

} // namespace file
