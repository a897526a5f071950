/*
 * Reads whole files through the file manager's lookup, which yields the container and path to
 * open, and creates folders along with their missing parents. The three readers share one opening
 * helper. The two UTF-8 readers also share the step that drops a leading byte-order mark, and they
 * differ only in how they report a NUL inside the text.
 */
#include "Core/File/FileUtils.h"
#include "Core/File/FileInfo.h"
#include "Core/File/FileManager.h"
#include "Core/File/Path.h"
#include "Platform/Win32/Windows.h"

#include <cstring>
#include <memory>

namespace file {

namespace {

std::unique_ptr<base::Stream> OpenThroughManager(const std::wstring& path)
{
    // The looked-up record is owned here and freed on return; only the stream opened from it is
    // handed out.
    std::unique_ptr<FileInfo> info(FileManager::Instance()->GetFileInfo(path));
    if (!info)
        return nullptr;
    return std::unique_ptr<base::Stream>(info->container->OpenRead(info->path));
}

// The text up to the first NUL.
std::string CutAtNul(const std::string& bytes)
{
    // c_str stops at the first NUL, so "ab\0cd" gives "ab", while a text without a NUL comes back
    // whole.
    return std::string(bytes.c_str());
}

} // namespace

namespace {

// The file's bytes without a leading byte-order mark; false when it is missing or
// cannot be read whole.
[[nodiscard]] bool ReadWithoutMark(const std::wstring& path, std::string& buffer)
{
    buffer.clear();
    std::unique_ptr<base::Stream> stream = OpenThroughManager(path);
    if (!stream)
        return false;
    const u32 size = stream->GetSize();
    buffer.assign(size, '\0');
    u32 remaining = size;
    char* into = buffer.data();
    // Only a file of three bytes or more can begin with a mark. For ten bytes starting with the
    // mark, three are read, the buffer shrinks to seven, and the other seven are read over its
    // start.
    if (size >= 3) {
        if (stream->Read(into, 3) != 3)
            return false;
        remaining -= 3;
        if (std::memcmp(into, "\xEF\xBB\xBF", 3) == 0) {
            buffer.resize(size - 3);
            into = buffer.data();
        } else {
            into += 3;
        }
    }
    return !remaining || stream->Read(into, remaining) == remaining;
}

} // namespace

std::string ReadUtf8TextFile(const std::wstring& path)
{
    std::string buffer;
    if (!ReadWithoutMark(path, buffer))
        return "";
    return CutAtNul(buffer);
}

bool ReadWholeUtf8TextFile(const std::wstring& path, std::string& text)
{
    if (!ReadWithoutMark(path, text)) {
        text.clear();
        return false;
    }
    const size_t nul = text.find('\0');
    if (nul == std::string::npos)
        return true;
    text.resize(nul);
    return false;
}

std::string ReadTextFile(const std::wstring& path)
{
    std::unique_ptr<base::Stream> stream = OpenThroughManager(path);
    if (!stream)
        return "";
    const u32 size = stream->GetSize();
    std::string buffer(size, '\0');
    // An empty file skips the read and gives "".
    if (size && stream->Read(buffer.data(), size) != size)
        return "";
    return CutAtNul(buffer);
}

u32 CreateFolderRecursive(const std::wstring& path)
{
    // An existing folder ends the recursion and counts as success.
    if (FileManager::Instance()->IsDirectory(path))
        return 0;
    // Parents are made first, from the top down; the first failure among them is returned, and
    // this folder is then not tried.
    const std::wstring parent = RemoveTrailingSeparators(GetFolderPath(path));
    if (!parent.empty()) {
        if (const u32 result = CreateFolderRecursive(parent))
            return result;
    }
    return CreateDirectoryW(path.c_str(), nullptr) ? 0 : 1;
}

u32 EnsureFolderExists(const std::wstring& path)
{
    // The path is normalized and its trailing separators removed before the recursion, which steps
    // up through GetFolderPath.
    return CreateFolderRecursive(RemoveTrailingSeparators(NormalizePath(path)));
}

} // namespace file
