#include "Core/App/Win32/UserFolderLock.h"
#include "Platform/Win32/Windows.h"

namespace app {

namespace {

// Held until the process ends: the system lets go of it then, however the process ends.
// The file itself stays, so that no copy ever locks a file that another copy is about
// to replace.
HANDLE gHeld = INVALID_HANDLE_VALUE;
std::wstring gHeldFolder;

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

} // namespace

UserFolderLock::Result UserFolderLock::Take(const std::wstring& folder, std::wstring& why)
{
    if (gHeld != INVALID_HANDLE_VALUE && gHeldFolder == folder)
        return Result::Taken;
    if (gHeld != INVALID_HANDLE_VALUE) {
        CloseHandle(gHeld);
        gHeld = INVALID_HANDLE_VALUE;
        gHeldFolder.clear();
    }
    const std::wstring path = folder + kFileName;
    HANDLE file = Open(path, true);
    // A folder that cannot be written may still hold the file from an earlier run: a
    // lock needs no write access.
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        file = Open(path, false);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        why = Describe(error);
        // A folder that is missing (it could not be made) or that refuses us is one no
        // copy can save into; anything else would leave the copies unguarded.
        if (error == ERROR_ACCESS_DENIED || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return Result::ReadOnly;
        return Result::Failed;
    }
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                    &whole)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        why = Describe(error);
        return error == ERROR_LOCK_VIOLATION ? Result::Held : Result::Failed;
    }
    gHeld = file;
    gHeldFolder = folder;
    return Result::Taken;
}

} // namespace app
