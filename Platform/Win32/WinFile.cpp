/*
 * Emulates the Win32 file calls over POSIX descriptors and directory streams, where each open file
 * or search becomes a heap record whose address is the HANDLE the caller holds. CreateFileW and
 * FindFirstFileW allocate a record and register it in one of two sets under a shared mutex. Every
 * later call looks the handle up there first and refuses any value it does not find, and
 * CloseHandle or FindClose unregister the record before deleting it. Paths pass through
 * ToSystemPath, which turns '\' into '/' and encodes them as system bytes. System errors are
 * translated by ErrorFromErrno and stored with SetLastError, so a failing call returns FALSE or
 * its invalid sentinel.
 */
#include "Platform/Win32/WinFile.h"
#include "Platform/Win32/WinUtf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

// State behind a file HANDLE: the descriptor plus the access asked for at open. ReadFile and
// WriteFile check these flags, because access 0 still opens the descriptor O_RDONLY.
struct FileRecord {
    int fd = -1;
    bool canRead = false;
    bool canWrite = false;
};

// One search result, captured when the search starts, so FindNextFileW needs no further system
// lookups.
struct FindEntry {
    std::string name;
    DWORD attributes = 0;
    std::uint64_t size = 0;
};

// A finished listing plus the index FindNextFileW hands out next; FindFirstFileW already returns
// entry 0, so next starts at 1.
struct FindRecord {
    std::vector<FindEntry> entries;
    std::size_t next = 0;
};

// Live handles, so that a stale or foreign value is refused instead of dereferenced.
std::mutex gHandlesLock;
// Separate sets make a search handle passed to CloseHandle, or a file handle passed to FindClose,
// come back unknown and be refused.
std::unordered_set<const void*> gFiles;
std::unordered_set<const void*> gFinds;

// The cast happens only after the handle is found in `set`, so an unregistered value yields
// nullptr and is never used as a pointer.
template <class T> T* Lookup(std::unordered_set<const void*>& set, HANDLE handle)
{
    std::lock_guard<std::mutex> guard(gHandlesLock);
    return set.count(handle) ? static_cast<T*>(handle) : nullptr;
}

// The record's own address becomes the handle, so no index table is kept.
template <class T> HANDLE Register(std::unordered_set<const void*>& set, T* record)
{
    std::lock_guard<std::mutex> guard(gHandlesLock);
    set.insert(record);
    return record;
}

// Checking and erasing in one locked step means that of two closes of the same handle only one
// gets the record to delete; the other sees erase return 0 and gets nullptr.
template <class T> T* Unregister(std::unordered_set<const void*>& set, HANDLE handle)
{
    std::lock_guard<std::mutex> guard(gHandlesLock);
    if (!set.erase(handle))
        return nullptr;
    return static_cast<T*>(handle);
}

// Maps errno to the nearest Win32 code; anything unlisted, EIO for example, becomes
// ERROR_GEN_FAILURE. ENOLCK maps to ERROR_NOT_SUPPORTED for file systems without locks.
DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOLCK:
        return ERROR_NOT_SUPPORTED;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Lets a BOOL call set the last error and fail in a single return statement.
BOOL FailWith(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Reads errno immediately, so it must run before any other call that could change errno.
BOOL FailFromErrno()
{
    return FailWith(ErrorFromErrno(errno));
}

// Wide path to the bytes the system takes; '\' separates folders as on Windows.
bool ToSystemPath(LPCWSTR path, std::string& out)
{
    // A null or empty path fails with ERROR_PATH_NOT_FOUND before any system call.
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::wstring separated(path);
    // L"dir\a.txt" becomes L"dir/a.txt"; a '/' already in the path stays as it is.
    std::replace(separated.begin(), separated.end(), L'\\', L'/');
    out = Win32_WideToPath(separated.data(), separated.size());
    return true;
}

// Only '*' and '?' count as wildcards, so '[' in a name stays literal as on Windows.
bool HasWildcards(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}

// A directory reports only FILE_ATTRIBUTE_DIRECTORY. Otherwise any write bit for owner, group or
// others (mask 0222) gives NORMAL: mode 0644 is NORMAL and 0444 is READONLY.
DWORD AttributesOf(const struct stat& info)
{
    if (S_ISDIR(info.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    return (info.st_mode & 0222) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

void FillFindData(const FindEntry& entry, LPWIN32_FIND_DATAW data)
{
    // Zeroing leaves the times, the reserved fields and cAlternateFileName at 0, and provides
    // cFileName's terminator.
    std::memset(data, 0, sizeof(*data));
    data->dwFileAttributes = entry.attributes;
    // A 5 GiB size, 0x140000000, splits into high 1 and low 0x40000000.
    data->nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(entry.size);
    const std::wstring name = Win32_PathToWide(entry.name);
    // At most MAX_PATH - 1 characters are copied, so the zero left by memset still terminates the
    // name.
    const std::size_t n = std::min<std::size_t>(name.size(), MAX_PATH - 1);
    std::copy(name.begin(), name.begin() + n, data->cFileName);
}

// fnmatch pattern for a Windows one: only '*' and '?' are special there.
std::string ToFnmatchPattern(const std::string& pattern)
{
    // On Windows "*.*" matches every name, including names without a dot; passed through
    // literally, fnmatch would require a dot.
    if (pattern == "*.*")
        return "*";
    std::string out;
    for (char c : pattern) {
        // Escaping makes fnmatch take these characters literally, so "a[1]*" becomes "a\[1\]*".
        if (c == '[' || c == ']' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

// Share mode, security attributes and the template handle are ignored.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation,
                   DWORD flagsAndAttributes, HANDLE)
{
    std::string systemPath;
    if (!ToSystemPath(path, systemPath))
        return INVALID_HANDLE_VALUE;
    const bool read = (access & GENERIC_READ) != 0;
    const bool write = (access & GENERIC_WRITE) != 0;
    // O_CLOEXEC keeps the descriptor from being inherited across exec.
    int flags = O_CLOEXEC | (write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY);
    switch (creation) {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        flags |= O_TRUNC;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Truncating needs write access, so CREATE_ALWAYS or TRUNCATE_EXISTING with GENERIC_READ alone
    // fails here; POSIX leaves O_TRUNC with O_RDONLY unspecified.
    if ((flags & O_TRUNC) && !write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    int fd = -1;
    // Without O_NONBLOCK a FIFO would hold the open until a writer comes; the flag is
    // dropped again at once, so reads and writes behave as ever.
    do {
        // The open is retried on EINTR. The 0666 mode only matters on creation and is narrowed
        // further by the umask.
        fd = ::open(systemPath.c_str(), flags | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        FailFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    // Only O_NONBLOCK is cleared; the other status flags are kept.
    const int status = ::fcntl(fd, F_GETFL);
    if (status != -1)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    struct stat info {};
    // A directory opens for reading only, since a write open fails with EISDIR, which maps to
    // access denied. Without the backup flag it is closed again here.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) &&
        !(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // The record owns fd until CloseHandle closes it.
    auto* record = new FileRecord;
    record->fd = fd;
    record->canRead = read;
    record->canWrite = write;
    return Register(gFiles, record);
}

// Loops until `count` bytes are read or end of file is reached. A short count at end of file is
// success: with 60 of 100 bytes left this returns TRUE with 60, and the next call returns TRUE
// with 0.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, DWORD* read, LPOVERLAPPED)
{
    // Cleared first so that every failure path, including an unknown handle, reports 0 unless
    // progress is stored.
    if (read)
        *read = 0;
    FileRecord* record = Lookup<FileRecord>(gFiles, file);
    if (!record)
        return FailWith(ERROR_INVALID_HANDLE);
    if (!record->canRead)
        return FailWith(ERROR_ACCESS_DENIED);
    auto* bytes = static_cast<char*>(buffer);
    DWORD done = 0;
    while (done < count) {
        const ssize_t got = ::read(record->fd, bytes + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Bytes already read before the error are still reported.
            if (read)
                *read = done;
            return FailFromErrno();
        }
        if (got == 0)
            break;
        done += static_cast<DWORD>(got);
    }
    if (read)
        *read = done;
    return TRUE;
}

// Loops until every byte is written or an error stops it; the overlapped argument is ignored.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, DWORD* written, LPOVERLAPPED)
{
    if (written)
        *written = 0;
    FileRecord* record = Lookup<FileRecord>(gFiles, file);
    if (!record)
        return FailWith(ERROR_INVALID_HANDLE);
    if (!record->canWrite)
        return FailWith(ERROR_ACCESS_DENIED);
    const auto* bytes = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < count) {
        const ssize_t put = ::write(record->fd, bytes + done, count - done);
        if (put < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes would repeat forever, so it fails with ERROR_WRITE_FAULT and the
        // count written so far is reported.
        if (put <= 0) {
            if (written)
                *written = done;
            return put < 0 ? FailFromErrno() : FailWith(ERROR_WRITE_FAULT);
        }
        done += static_cast<DWORD>(put);
    }
    if (written)
        *written = done;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method)
{
    FileRecord* record = Lookup<FileRecord>(gFiles, file);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // Without a high part, distance is sign-extended, so -10 stays -10. With one, the two form a
    // signed 64-bit value: high -1 and low 0xFFFFFFF6 give -10, while high 1 and low 0 give 4 GiB.
    std::int64_t move = distance;
    if (distanceHigh)
        move = static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distanceHigh)) << 32) |
            static_cast<std::uint32_t>(distance));
    std::int64_t base = 0;
    if (method == FILE_CURRENT) {
        // lseek returns -1 on failure, and the base < 0 check below then reports errno.
        base = ::lseek(record->fd, 0, SEEK_CUR);
    } else if (method == FILE_END) {
        struct stat info {};
        if (::fstat(record->fd, &info) != 0) {
            FailFromErrno();
            return INVALID_SET_FILE_POINTER;
        }
        base = info.st_size;
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (base < 0) {
        FailFromErrno();
        return INVALID_SET_FILE_POINTER;
    }
    const std::int64_t target = base + move;
    // The seek is refused before any lseek, so the descriptor's position stays where it was.
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    // Without a high part the position must fit in 32 bits.
    if (!distanceHigh && target > 0xFFFFFFFFll) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (::lseek(record->fd, target, SEEK_SET) < 0) {
        FailFromErrno();
        return INVALID_SET_FILE_POINTER;
    }
    // The high half of the new position goes back through the caller's pointer.
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(target) >> 32);
    return static_cast<DWORD>(target);
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh)
{
    FileRecord* record = Lookup<FileRecord>(gFiles, file);
    struct stat info {};
    if (!record || ::fstat(record->fd, &info) != 0) {
        // errno is read only when fstat actually ran, meaning the record exists.
        SetLastError(record ? ErrorFromErrno(errno) : ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size);
}

DWORD GetFileType(HANDLE file)
{
    FileRecord* record = Lookup<FileRecord>(gFiles, file);
    struct stat info {};
    if (!record || ::fstat(record->fd, &info) != 0) {
        SetLastError(record ? ErrorFromErrno(errno) : ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    // FILE_TYPE_UNKNOWN is also a valid answer, for a directory or a block device, so success is
    // set explicitly and the caller can tell it from failure with GetLastError.
    SetLastError(ERROR_SUCCESS);
    if (S_ISREG(info.st_mode))
        return FILE_TYPE_DISK;
    if (S_ISCHR(info.st_mode))
        return FILE_TYPE_CHAR;
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))
        return FILE_TYPE_PIPE;
    return FILE_TYPE_UNKNOWN;
}

BOOL CloseHandle(HANDLE handle)
{
    // Unregistering before close makes a second CloseHandle on the same value fail with
    // ERROR_INVALID_HANDLE instead of closing a reused descriptor number.
    FileRecord* record = Unregister<FileRecord>(gFiles, handle);
    if (!record)
        return FailWith(ERROR_INVALID_HANDLE);
    const int result = ::close(record->fd);
    // The record is freed whatever close returned.
    delete record;
    // The descriptor is released even when close reports a late write error.
    return result == 0 || errno == EINTR ? TRUE : FailFromErrno();
}

BOOL FlushFileBuffers(HANDLE file)
{
    FileRecord* record = Lookup<FileRecord>(gFiles, file);
    if (!record)
        return FailWith(ERROR_INVALID_HANDLE);
    int result;
    do {
        // fsync is retried on EINTR.
        result = ::fsync(record->fd);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? TRUE : FailFromErrno();
}

// The range and the overlapped argument are ignored. flock locks the whole file for this open
// descriptor, which is why another handle to the same file conflicts even in the same process.
BOOL LockFileEx(HANDLE file, DWORD flags, DWORD, DWORD, DWORD, LPOVERLAPPED)
{
    FileRecord* record = Lookup<FileRecord>(gFiles, file);
    if (!record)
        return FailWith(ERROR_INVALID_HANDLE);
    // Without LOCKFILE_EXCLUSIVE_LOCK the lock is shared.
    int operation = (flags & LOCKFILE_EXCLUSIVE_LOCK) ? LOCK_EX : LOCK_SH;
    if (flags & LOCKFILE_FAIL_IMMEDIATELY)
        operation |= LOCK_NB;
    int result;
    do {
        result = ::flock(record->fd, operation);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return TRUE;
    // EWOULDBLOCK arises only with LOCK_NB, meaning the lock is held elsewhere.
    return errno == EWOULDBLOCK ? FailWith(ERROR_LOCK_VIOLATION) : FailFromErrno();
}

BOOL UnlockFileEx(HANDLE file, DWORD, DWORD, DWORD, LPOVERLAPPED)
{
    FileRecord* record = Lookup<FileRecord>(gFiles, file);
    if (!record)
        return FailWith(ERROR_INVALID_HANDLE);
    // Drops whatever lock this descriptor holds, shared or exclusive.
    return ::flock(record->fd, LOCK_UN) == 0 ? TRUE : FailFromErrno();
}

BOOL DeleteFileW(LPCWSTR path)
{
    std::string systemPath;
    if (!ToSystemPath(path, systemPath))
        return FALSE;
    struct stat info {};
    // lstat means a link to a directory is unlinked as a link, while a real directory is refused
    // with ERROR_ACCESS_DENIED.
    if (::lstat(systemPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return FailWith(ERROR_ACCESS_DENIED);
    return ::unlink(systemPath.c_str()) == 0 ? TRUE : FailFromErrno();
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES)
{
    std::string systemPath;
    if (!ToSystemPath(path, systemPath))
        return FALSE;
    // Mode 0777 is narrowed by the umask.
    if (::mkdir(systemPath.c_str(), 0777) == 0)
        return TRUE;
    // EEXIST becomes ERROR_ALREADY_EXISTS here rather than the ERROR_FILE_EXISTS that
    // ErrorFromErrno gives, and a missing parent becomes ERROR_PATH_NOT_FOUND.
    if (errno == EEXIST)
        return FailWith(ERROR_ALREADY_EXISTS);
    return errno == ENOENT ? FailWith(ERROR_PATH_NOT_FOUND) : FailFromErrno();
}

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR replacement, DWORD flags)
{
    std::string from;
    std::string to;
    if (!ToSystemPath(existing, from) || !ToSystemPath(replacement, to))
        return FALSE;
    struct stat info {};
    // Without MOVEFILE_REPLACE_EXISTING, any name at the destination counts, including a dangling
    // link, because lstat does not follow it; other flags are ignored.
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && ::lstat(to.c_str(), &info) == 0)
        return FailWith(ERROR_ALREADY_EXISTS);
    // rename replaces atomically: readers see the old file or the new one, never a mix.
    return ::rename(from.c_str(), to.c_str()) == 0 ? TRUE : FailFromErrno();
}

BOOL CreateHardLinkW(LPCWSTR link, LPCWSTR existing, LPSECURITY_ATTRIBUTES)
{
    std::string from;
    std::string to;
    // Win32 passes the new name first, while link() takes the existing file first, hence the
    // swapped order.
    if (!ToSystemPath(existing, from) || !ToSystemPath(link, to))
        return FALSE;
    if (::link(from.c_str(), to.c_str()) == 0)
        return TRUE;
    return errno == EEXIST ? FailWith(ERROR_ALREADY_EXISTS) : FailFromErrno();
}

BOOL Win32_FinalPath(const std::wstring& path, std::wstring& end)
{
    // As many links as the system itself follows in one path.
    constexpr int kMaxLinks = 40;
    std::string current;
    if (!ToSystemPath(path.c_str(), current))
        return FALSE;
    // A chain of up to 40 links resolves, with the non-link checked on the last pass; a 41st link
    // ends the loop and fails.
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat info {};
        // A failing lstat counts as the end too, so a dangling link yields its missing target.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            // When path is no link, it comes back unchanged, backslashes included; otherwise the
            // result is the followed system path with '/' separators.
            end = links == 0 ? path : Win32_PathToWide(current);
            return TRUE;
        }
        // The size lstat gives is a hint only: read until the target fits.
        std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
        for (;;) {
            const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
            if (length < 0)
                return FailFromErrno();
            if (static_cast<std::size_t>(length) < target.size()) {
                target.resize(static_cast<std::size_t>(length));
                break;
            }
            target.resize(target.size() * 2);
        }
        // A relative target is resolved against its link's folder: "a/b/link" pointing to "rel"
        // becomes "a/b/rel", while a bare "link" leaves "rel" relative to the current directory.
        if (target.empty() || target[0] != '/') {
            const std::size_t slash = current.rfind('/');
            target.insert(0, slash == std::string::npos ? std::string() : current.substr(0, slash + 1));
        }
        current = std::move(target);
    }
    return FailWith(ERROR_CANT_RESOLVE_FILENAME);
}

DWORD GetFileAttributesW(LPCWSTR path)
{
    std::string systemPath;
    if (!ToSystemPath(path, systemPath))
        return INVALID_FILE_ATTRIBUTES;
    struct stat info {};
    // stat follows links, so a dangling link reads as nothing there.
    if (::stat(systemPath.c_str(), &info) != 0) {
        FailFromErrno();
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(info);
}

namespace {

// Counts 100 ns ticks since 1601. The Unix epoch, tv_sec 0 and tv_nsec 0, gives 11644473600 * 10^7
// = 116444736000000000, and nanoseconds below 100 are dropped.
FILETIME ToFileTime(const timespec& time)
{
    // Seconds from 1601-01-01 to 1970-01-01.
    constexpr std::int64_t kEpochShift = 11644473600LL;
    const std::uint64_t ticks = static_cast<std::uint64_t>(time.tv_sec + kEpochShift) * 10000000ULL +
                                static_cast<std::uint64_t>(time.tv_nsec / 100);
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

} // namespace

BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info)
{
    if (level != GetFileExInfoStandard || !info)
        return FailWith(ERROR_INVALID_PARAMETER);
    std::string systemPath;
    if (!ToSystemPath(path, systemPath))
        return FALSE;
    struct stat found {};
    if (::stat(systemPath.c_str(), &found) != 0)
        return FailFromErrno();
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
    data->dwFileAttributes = AttributesOf(found);
    data->ftCreationTime = ToFileTime(found.st_ctim);
    data->ftLastAccessTime = ToFileTime(found.st_atim);
    data->ftLastWriteTime = ToFileTime(found.st_mtim);
    // A directory reports size 0, whatever st_size holds.
    const std::uint64_t size = S_ISDIR(found.st_mode) ? 0 : static_cast<std::uint64_t>(found.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
    return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info)
{
    FileRecord* record = Lookup<FileRecord>(gFiles, file);
    if (!record)
        return FailWith(ERROR_INVALID_HANDLE);
    if (!info)
        return FailWith(ERROR_INVALID_PARAMETER);
    struct stat found {};
    if (::fstat(record->fd, &found) != 0)
        return FailFromErrno();
    const auto device = static_cast<std::uint64_t>(found.st_dev);
    const auto inode = static_cast<std::uint64_t>(found.st_ino);
    const auto size = static_cast<std::uint64_t>(found.st_size);
    info->dwFileAttributes = AttributesOf(found);
    info->ftCreationTime = ToFileTime(found.st_ctim);
    info->ftLastAccessTime = ToFileTime(found.st_atim);
    info->ftLastWriteTime = ToFileTime(found.st_mtim);
    // The device's two 32-bit halves are XORed into the serial number.
    info->dwVolumeSerialNumber = static_cast<DWORD>(device ^ (device >> 32));
    info->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    info->nFileSizeLow = static_cast<DWORD>(size);
    info->nNumberOfLinks = static_cast<DWORD>(found.st_nlink);
    info->nFileIndexHigh = static_cast<DWORD>(inode >> 32);
    info->nFileIndexLow = static_cast<DWORD>(inode);
    return TRUE;
}

void GetSystemTimeAsFileTime(FILETIME* time)
{
    timespec now{};
    // The clock is read even when time is null; nothing is stored then.
    clock_gettime(CLOCK_REALTIME, &now);
    if (time)
        *time = ToFileTime(now);
}

BOOL SetCurrentDirectoryW(LPCWSTR path)
{
    std::string systemPath;
    if (!ToSystemPath(path, systemPath))
        return FALSE;
    return ::chdir(systemPath.c_str()) == 0 ? TRUE : FailFromErrno();
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer)
{
    std::vector<char> bytes(4096);
    // The buffer starts at 4096 bytes and doubles on each ERANGE until the path fits.
    while (!::getcwd(bytes.data(), bytes.size())) {
        if (errno != ERANGE) {
            FailFromErrno();
            return 0;
        }
        bytes.resize(bytes.size() * 2);
    }
    const std::wstring path = Win32_PathToWide(bytes.data());
    // size must exceed the length to fit the terminator. For "/home" (5 characters), size 5
    // returns 6 and writes nothing, while size 6 copies the path and returns 5.
    if (!buffer || size <= path.size())
        return static_cast<DWORD>(path.size() + 1);
    std::copy(path.begin(), path.end(), buffer);
    buffer[path.size()] = 0;
    return static_cast<DWORD>(path.size());
}

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data)
{
    std::string systemPath;
    if (!ToSystemPath(pattern, systemPath))
        return INVALID_HANDLE_VALUE;
    const std::size_t slash = systemPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : systemPath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? systemPath : systemPath.substr(slash + 1);
    if (name.empty()) {
        // Windows refuses a pattern that ends in a separator.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }

    auto* record = new FindRecord;
    // A literal name is one stat, and the entry carries just the last component. A missing path
    // maps errno, so ENOENT gives ERROR_FILE_NOT_FOUND.
    if (!HasWildcards(name)) {
        struct stat info {};
        if (::stat(systemPath.c_str(), &info) != 0) {
            delete record;
            FailFromErrno();
            return INVALID_HANDLE_VALUE;
        }
        record->entries.push_back({name, AttributesOf(info), static_cast<std::uint64_t>(info.st_size)});
    } else {
        // An empty folder means the current directory; any opendir failure becomes
        // ERROR_PATH_NOT_FOUND.
        DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
        if (!dir) {
            delete record;
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        const std::string match = ToFnmatchPattern(name);
        while (dirent* entry = ::readdir(dir)) {
            // With flags 0, wildcards match a leading '.', so "*" also yields "." and "..".
            if (::fnmatch(match.c_str(), entry->d_name, 0) != 0)
                continue;
            struct stat info {};
            const std::string full = folder + entry->d_name;
            // stat describes a link's target; when that fails, as for a dangling link, lstat
            // describes the link itself. An entry neither call can read, such as one removed
            // meanwhile, is skipped.
            if (::stat(full.c_str(), &info) != 0 && ::lstat(full.c_str(), &info) != 0)
                continue;
            record->entries.push_back(
                {entry->d_name, AttributesOf(info), static_cast<std::uint64_t>(info.st_size)});
        }
        ::closedir(dir);
        // std::string compares bytes, so "B" sorts before "a".
        std::sort(record->entries.begin(), record->entries.end(),
                  [](const FindEntry& a, const FindEntry& b) { return a.name < b.name; });
        if (record->entries.empty()) {
            delete record;
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
    }
    FillFindData(record->entries[0], data);
    record->next = 1;
    return Register(gFinds, record);
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data)
{
    FindRecord* record = Lookup<FindRecord>(gFinds, find);
    if (!record)
        return FailWith(ERROR_INVALID_HANDLE);
    // Once past the last entry, every further call keeps failing with ERROR_NO_MORE_FILES.
    if (record->next >= record->entries.size())
        return FailWith(ERROR_NO_MORE_FILES);
    FillFindData(record->entries[record->next++], data);
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    // Only search handles are accepted here; a file handle is not in gFinds and is refused.
    FindRecord* record = Unregister<FindRecord>(gFinds, find);
    if (!record)
        return FailWith(ERROR_INVALID_HANDLE);
    delete record;
    return TRUE;
}
