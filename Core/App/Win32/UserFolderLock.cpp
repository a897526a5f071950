#include "Core/App/Win32/UserFolderLock.h"
#include "Platform/Win32/Windows.h"

namespace app {

namespace {

// Held until the process ends: the system lets go of them then, however the process
// ends. The lock file itself stays, so that no copy ever locks a file that another
// copy is about to replace.
HANDLE gHeldFolder = INVALID_HANDLE_VALUE;
HANDLE gHeldFile = INVALID_HANDLE_VALUE;
std::wstring gHeldPath;

std::wstring Describe(DWORD error)
{
    switch (error) {
    case ERROR_FILENAME_EXCED_RANGE:
        return L"its path is longer than the system takes";
    case ERROR_NOT_SUPPORTED:
        return L"its file system cannot lock files";
    default:
        return L"error " + std::to_wstring(error);
    }
}

HANDLE Open(const std::wstring& path, bool write)
{
    return CreateFileW(path.c_str(), write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, write ? OPEN_ALWAYS : OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void Release(HANDLE& handle)
{
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

enum class Locked { Yes, Held, No };

// An exclusive lock on the whole of `handle`'s file, without waiting; the handle is
// closed unless it was locked.
Locked Lock(HANDLE& handle, DWORD& error)
{
    OVERLAPPED whole{};
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                   &whole))
        return Locked::Yes;
    error = GetLastError();
    Release(handle);
    return error == ERROR_LOCK_VIOLATION ? Locked::Held : Locked::No;
}

} // namespace

UserFolderLock::Result UserFolderLock::Take(const std::wstring& folder, std::wstring& why)
{
    if (gHeldPath == folder && (gHeldFolder != INVALID_HANDLE_VALUE || gHeldFile != INVALID_HANDLE_VALUE))
        return Result::Taken;
    Release(gHeldFolder);
    Release(gHeldFile);
    gHeldPath.clear();

    // The folder itself first: its lock needs no file made and no write access, so
    // that whatever stands at the lock file's name (a folder, a dangling link, a file
    // this user cannot open) never leaves the copies unguarded. A file system that
    // cannot lock folders (a network one) has the lock file alone.
    DWORD error = ERROR_SUCCESS;
    HANDLE folderHandle = CreateFileW(folder.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folderHandle != INVALID_HANDLE_VALUE && Lock(folderHandle, error) == Locked::Held) {
        why = Describe(error);
        return Result::Held;
    }

    const std::wstring path = folder + kFileName;
    HANDLE file = Open(path, true);
    // A folder that cannot be written may still hold the file from an earlier run: a
    // lock needs no write access.
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        file = Open(path, false);
    const DWORD openError = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    const Locked fileLocked = file != INVALID_HANDLE_VALUE ? Lock(file, error) : Locked::No;
    if (fileLocked == Locked::Held) {
        Release(folderHandle);
        why = Describe(error);
        return Result::Held;
    }
    if (folderHandle != INVALID_HANDLE_VALUE || fileLocked == Locked::Yes) {
        gHeldFolder = folderHandle;
        gHeldFile = file;
        gHeldPath = folder;
        return Result::Taken;
    }
    if (openError == ERROR_SUCCESS) {
        why = Describe(error);
        return Result::Failed;
    }
    why = std::wstring(kFileName) + L" there cannot be opened (" + Describe(openError) + L")";
    // A lock file that cannot be made where none stands (the folder is missing or
    // refuses new files) is in a folder no copy can save into; anything else, such as
    // a file there that cannot be opened, would leave the copies unguarded.
    if (openError == ERROR_FILE_NOT_FOUND || openError == ERROR_PATH_NOT_FOUND)
        return Result::ReadOnly;
    return Result::Failed;
}

} // namespace app
