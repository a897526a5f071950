/*
 * Maps content paths onto the data folder and answers opening, listing and existence questions
 * with Win32 calls. Existence checks use the cached listing FolderIndex holds for a folder named
 * from the root, and otherwise make one attribute call per form of the name. Listings read one
 * level per ForEachEntry call and recurse for nested folders.
 */
#include "Core/File/FileManagerWin32.h"
#include "Core/Base/FileStream.h"

namespace file {

namespace {

// Literal lookups: a name holding '*' or '?' must not match whatever the pattern
// would, so existence is asked with the attribute call, never with a folder search.
DWORD AttributesOf(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str());
}

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Walks one folder level: calls `visit(name, isDirectory)` for every entry but "."
// and "..". A folder that cannot be read is skipped silently.
template <class Visit> void ForEachEntry(const std::wstring& folder, Visit visit)
{
    WIN32_FIND_DATAW data;
    // The folder is joined to "*" directly, so it must already end in its separator.
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = data.cFileName;
        if (name.empty() || name == L"." || name == L"..")
            continue;
        visit(name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

} // namespace

base::Stream* OpenDiskFile(const std::wstring& path)
{
    auto* stream = new base::FileStream;
    // Other handles may keep the file open for reading or writing meanwhile; the returned stream
    // belongs to the caller, and it is deleted here when opening fails.
    stream->file.handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (stream->file.handle == INVALID_HANDLE_VALUE) {
        delete stream;
        return nullptr;
    }
    stream->file.path = path;
    return stream;
}

void FileManagerWin32::SetDataFolder(const std::wstring& folder)
{
    dataFolder = folder;
    // An empty folder stays empty, so paths then resolve against the current directory.
    if (!dataFolder.empty() && dataFolder.back() != L'/' && dataFolder.back() != L'\\')
        dataFolder += L'/';
}

std::wstring FileManagerWin32::OnDisk(const std::wstring& path) const
{
    // Only a leading slash or backslash marks a path as absolute; anything else is joined to the
    // data folder.
    const bool absolute = !path.empty() && (path[0] == L'/' || path[0] == L'\\');
    return absolute ? path : dataFolder + path;
}

base::Stream* FileManagerWin32::OpenRead(const std::wstring& path)
{
    return OpenDiskFile(OnDisk(path));
}

bool FileManagerWin32::HeadReadAhead(const std::wstring& path, std::string& head)
{
    // A file an archive serves is read from the archive, never from the folder.
    std::wstring inner;
    // When ResolveArchivePath places the path inside an archive, no head is given and the caller
    // reads the file from there.
    return !ResolveArchivePath(this, path, inner) && folderIndex.HeadOf(OnDisk(path), head);
}

base::StreamCreator* FileManagerWin32::GetStreamCreator(const std::wstring& path)
{
    return new base::FileStreamCreator(OnDisk(path));
}

std::wstring FileManagerWin32::GetRootPath()
{
    return L"";
}

u32 FileManagerWin32::ListFilesLocal(const std::wstring& prefix, const std::wstring& folder,
                                     const std::wstring& sub, bool recursive, std::vector<std::wstring>& out,
                                     bool relative)
{
    // sub grows by one folder name and '/' per level. With prefix "p/" and a file "a.png" found at
    // sub "ui/", relative output is "ui/a.png" and otherwise "p/ui/a.png". The call always returns
    // 0.
    ForEachEntry(OnDisk(folder + sub), [&](const std::wstring& name, bool isDirectory) {
        if (isDirectory) {
            if (recursive)
                ListFilesLocal(prefix, folder, sub + name + L"/", recursive, out, relative);
        } else {
            out.push_back(relative ? sub + name : prefix + sub + name);
        }
    });
    return 0;
}

u32 FileManagerWin32::ListDirsLocal(const std::wstring& prefix, const std::wstring& folder,
                                    const std::wstring& sub, std::vector<std::wstring>& out, bool relative)
{
    // Only one level is read; nested folders are not entered.
    ForEachEntry(OnDisk(folder + sub), [&](const std::wstring& name, bool isDirectory) {
        if (isDirectory)
            out.push_back(relative ? sub + name : prefix + sub + name);
    });
    return 0;
}

bool FileManagerWin32::ExistsLocal(const std::wstring& path, const wchar_t* const* extensions, u32 count,
                                   u32* outIndex)
{
    const std::wstring file = OnDisk(path);
    // No extensions means one try with the path itself, and outIndex is then left untouched.
    const bool asGiven = count == 0 || !extensions;
    if (asGiven) {
        static const wchar_t* const kAsGiven[] = {L""};
        extensions = kAsGiven;
        count = 1;
    }
    // Every form lies in the same folder: one listing answers them all. Only a folder
    // named from the root is kept: a relative one means another folder once the
    // process's working folder moves.
    const size_t slash = file.find_last_of(L'/');
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : file.substr(0, slash + 1);
    const std::wstring name = file.substr(folder.size());
    // Example: "/data/td/a" splits into folder "/data/td/" and name "a" and is answered from the
    // listing. A relative folder, a name holding '\', or "." or ".." falls back to IsFile for each
    // form.
    const bool plainName = !folder.empty() && folder[0] == L'/' && !name.empty() &&
                           name.find(L'\\') == std::wstring::npos && name != L"." && name != L"..";
    const FolderIndex::Names* files = plainName ? folderIndex.FilesIn(folder) : nullptr;
    for (u32 i = 0; i < count; ++i) {
        if (files ? files->count(name + extensions[i]) != 0 : IsFile(file + extensions[i])) {
            if (outIndex && !asGiven)
                *outIndex = i;
            return true;
        }
    }
    return false;
}

void FileManagerWin32::ReadListingsAhead(const std::vector<std::wstring>& folders)
{
    std::vector<std::wstring> roots;
    for (const std::wstring& folder : folders) {
        std::wstring at = OnDisk(folder);
        // Only paths named from the root and free of backslashes go to the worker, matching the
        // folders ExistsLocal looks up in the listing.
        if (at.empty() || at[0] != L'/' || at.find(L'\\') != std::wstring::npos)
            continue;
        if (at.back() != L'/')
            at += L'/';
        roots.push_back(at);
    }
    if (!roots.empty())
        folderIndex.ReadAhead(std::move(roots), L".png");
}

bool FileManagerWin32::IsDirectoryLocal(const std::wstring& path)
{
    const DWORD attributes = AttributesOf(OnDisk(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace file
