/*
 * Carries a subset of Win32 process calls over Linux, SDL and POSIX threads: the command line, the
 * module's own path, a per-thread last error, debug output, message boxes, monotonic time,
 * per-user folders, critical sections, threads and the opening of documents or links. The command
 * line is built into shared wide strings, either by Win32_SetCommandLine or, if that has not run,
 * lazily from /proc/self/cmdline in GetCommandLineW; CommandLineToArgvW splits such a line back by
 * the quoting that AppendQuoted writes. MessageBoxW shows an SDL box whose forked process is
 * watched through fork hooks and temporary SIGTERM/SIGINT handlers, and writes to stderr when no
 * box is shown. A thread HANDLE is a heap ThreadRecord shared by the thread and its creator, freed
 * by CloseThreadHandle or, when the handle closes first, by the thread itself as it ends.
 */
#include "Platform/Win32/WinProcess.h"
#include "Platform/Win32/WinBoxText.h"
#include "Platform/Win32/WinUtf8.h"
#include "Platform/Win32/WinX11.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Handed to execve in ShellExecuteA so that the shell and xdg-open see this process's environment.
extern char** environ;

// ---------------------------------------------------------------------------
// COM

HRESULT CoInitialize(LPVOID)
{
    // COM needs no setup here; returning S_OK lets callers go on as if it had started.
    return S_OK;
}

void CoUninitialize() {}

// ---------------------------------------------------------------------------
// Command line

namespace {

// Guards the three values below; once gCommandLineSet is true, GetCommandLineW no longer reads
// /proc.
std::mutex gCommandLineMutex;
bool gCommandLineSet = false;
std::vector<std::wstring> gArguments;
std::wstring gCommandLine;

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

// Quotes one argument so that the splitting rules give it back unchanged.
void AppendQuoted(std::wstring& line, const std::wstring& argument)
{
    // An argument with no blank, newline, vertical tab or quote is written bare; an empty one must
    // be quoted, since "" is the only way the splitter yields an empty argument.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line.push_back(L'"');
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        while (i < argument.size() && argument[i] == L'\\') {
            ++i;
            ++backslashes;
        }
        if (i == argument.size()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (argument[i] == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
            line.push_back(L'"');
        } else {
            line.append(backslashes, L'\\');
            line.push_back(argument[i]);
        }
    }
    line.push_back(L'"');
}

std::vector<std::string> ReadProcCommandLine()
{
    std::vector<std::string> result;
    // The file holds each argument followed by a NUL; the final NUL leaves start equal to the
    // size, so no empty trailing argument is added, while an empty argument in the middle gives an
    // empty string. An unreadable file gives no arguments.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        result.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// Callers hold gCommandLineMutex; both the argument list and the joined line are rebuilt from
// scratch.
void BuildCommandLine(const std::vector<std::string>& arguments)
{
    gArguments.clear();
    gCommandLine.clear();
    for (const std::string& argument : arguments) {
        gArguments.push_back(Win32_Utf8ToWide(argument));
        if (!gCommandLine.empty())
            gCommandLine.push_back(L' ');
        AppendQuoted(gCommandLine, gArguments.back());
    }
    gCommandLineSet = true;
}

} // namespace

void Win32_SetCommandLine(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    // A null argv yields no arguments and a null entry becomes an empty one, so every slot below
    // argc still counts.
    for (int i = 0; argv && i < argc; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "");
    std::lock_guard<std::mutex> guard(gCommandLineMutex);
    BuildCommandLine(arguments);
}

LPWSTR GetCommandLineW()
{
    std::lock_guard<std::mutex> guard(gCommandLineMutex);
    if (!gCommandLineSet)
        BuildCommandLine(ReadProcCommandLine());
    // The pointer is into the shared string, not a copy.
    return gCommandLine.data();
}

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* argc)
{
    if (!argc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::wstring> arguments;
    // A null or empty line takes the executable's path as its sole argument; a failed lookup
    // leaves path zero-filled, so the argument is empty.
    if (!commandLine || !*commandLine) {
        // As on Windows: an empty line yields the executable's path.
        wchar_t path[4096] = {};
        GetModuleFileNameW(nullptr, path, 4096);
        arguments.emplace_back(path);
    } else {
        const std::wstring line(commandLine);
        std::size_t i = 0;
        // The program name: up to the next blank, or a quoted run; no escapes.
        std::wstring first;
        // Example: "C:\a b\x.exe" -v gives C:\a b\x.exe as the first argument; an unclosed quote
        // runs to the end of the line.
        if (line[0] == L'"') {
            i = 1;
            while (i < line.size() && line[i] != L'"')
                first.push_back(line[i++]);
            if (i < line.size())
                ++i;
        } else {
            while (i < line.size() && !IsBlank(line[i]))
                first.push_back(line[i++]);
        }
        arguments.push_back(first);
        for (;;) {
            while (i < line.size() && IsBlank(line[i]))
                ++i;
            if (i >= line.size())
                break;
            std::wstring argument;
            bool quoted = false;
            // Inside an argument, 2n backslashes before a quote give n backslashes and the quote
            // toggles quoting; 2n+1 give n backslashes and a literal quote. Example: a\\"b c"
            // gives a\b c, the blank kept because it is quoted.
            while (i < line.size() && (quoted || !IsBlank(line[i]))) {
                std::size_t backslashes = 0;
                while (i < line.size() && line[i] == L'\\') {
                    ++backslashes;
                    ++i;
                }
                if (i < line.size() && line[i] == L'"') {
                    argument.append(backslashes / 2, L'\\');
                    if (backslashes % 2 == 1) {
                        argument.push_back(L'"');
                        ++i;
                    } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                        // "" inside quotes is one literal quote.
                        argument.push_back(L'"');
                        i += 2;
                    } else {
                        quoted = !quoted;
                        ++i;
                    }
                } else {
                    argument.append(backslashes, L'\\');
                    // Backslashes not before a quote stay literal; the recheck stops at a blank
                    // outside quotes, which ends the argument.
                    if (i < line.size() && (quoted || !IsBlank(line[i])))
                        argument.push_back(line[i++]);
                }
            }
            arguments.push_back(argument);
        }
    }

    // One block: the pointer array (null-terminated) followed by the strings.
    std::size_t characters = 0;
    for (const std::wstring& argument : arguments)
        characters += argument.size() + 1;
    const std::size_t pointerBytes = (arguments.size() + 1) * sizeof(LPWSTR);
    void* block = std::malloc(pointerBytes + characters * sizeof(wchar_t));
    if (!block) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nullptr;
    }
    auto** table = static_cast<LPWSTR*>(block);
    auto* text = reinterpret_cast<wchar_t*>(static_cast<char*>(block) + pointerBytes);
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        table[k] = text;
        std::wmemcpy(text, arguments[k].c_str(), arguments[k].size() + 1);
        text += arguments[k].size() + 1;
    }
    table[arguments.size()] = nullptr;
    *argc = static_cast<int>(arguments.size());
    return table;
}

// Pairs with the malloc in CommandLineToArgvW; null is Windows' success result.
HLOCAL LocalFree(HLOCAL memory)
{
    std::free(memory);
    return nullptr;
}

// ---------------------------------------------------------------------------
// Modules

namespace {
// Stands for the process's own image; never dereferenced.
char gModuleToken;
} // namespace

// Only a null name, the process's own image, is known; its handle is the address of gModuleToken,
// which GetModuleFileNameW recognizes.
HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    if (moduleName) {
        SetLastError(126); // ERROR_MOD_NOT_FOUND: only the process's own module exists
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(&gModuleToken);
}

HMODULE GetModuleHandleW(LPCWSTR moduleName)
{
    if (moduleName) {
        SetLastError(126);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(&gModuleToken);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    if (module && module != reinterpret_cast<HMODULE>(&gModuleToken)) {
        SetLastError(126);
        return 0;
    }
    // readlink neither terminates nor reports truncation, so a result that fills the whole buffer
    // may be cut: the buffer doubles, 4096 to 8192 and on, until the path fits with room to spare.
    std::vector<char> raw(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", raw.data(), raw.size());
        if (length < 0) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return 0;
        }
        if (static_cast<std::size_t>(length) < raw.size()) {
            raw.resize(static_cast<std::size_t>(length));
            break;
        }
        raw.resize(raw.size() * 2);
    }
    const std::wstring path = Win32_PathToWide(std::string(raw.begin(), raw.end()));
    // The path is resolved before the buffer is checked, so a missing /proc/self/exe reports
    // ERROR_FILE_NOT_FOUND even with no buffer.
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Truncation as GetModuleFileNameW reports it: size - 1 characters plus a NUL, and size
    // returned. Example: size 5 and /usr/bin/x give /usr and 5.
    if (path.size() >= size) {
        std::wmemcpy(buffer, path.c_str(), size - 1);
        buffer[size - 1] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::wmemcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

// ---------------------------------------------------------------------------
// Signals

namespace {

// Sent on to the process as a SIGTERM, so that it reaches whatever handles that: the
// quit request of the video layer, or the end of a message box's process.
void HangUp(int)
{
    kill(getpid(), SIGTERM);
}

} // namespace

void Win32_EndOnHangUpAsOnTerminate()
{
    // The handler is installed only while SIGHUP is at its default; SA_SIGINFO is tested first
    // because sa_handler is only meaningful without it. A handler or ignore set elsewhere stays.
    struct sigaction current {};
    if (sigaction(SIGHUP, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
        current.sa_handler != SIG_DFL)
        return;
    struct sigaction forward {};
    forward.sa_handler = &HangUp;
    // SA_RESTART resumes calls interrupted by the hang-up, leaving the SIGTERM handling to decide
    // what ends.
    forward.sa_flags = SA_RESTART;
    sigemptyset(&forward.sa_mask);
    sigaction(SIGHUP, &forward, nullptr);
}

// ---------------------------------------------------------------------------
// Last error

namespace {
// Each thread has its own last error, starting at ERROR_SUCCESS.
thread_local DWORD gLastError = ERROR_SUCCESS;
}

void SetLastError(DWORD error)
{
    gLastError = error;
}

DWORD GetLastError()
{
    return gLastError;
}

// ---------------------------------------------------------------------------
// Debugger channel

void OutputDebugStringW(LPCWSTR text)
{
    if (!text)
        return;
    // Converted to UTF-8 and flushed at once so each message appears as it is sent.
    const std::string bytes = Win32_WideToUtf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

void OutputDebugStringA(LPCSTR text)
{
    if (!text)
        return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

// ---------------------------------------------------------------------------
// Message boxes

namespace {
// Guards the three values below; count and last text are read back through Win32_MessageBoxCount
// and Win32_LastMessageBoxText.
std::mutex gMessageBoxMutex;
bool gMessageBoxesToStderr = false;
int gMessageBoxCount = 0;
std::wstring gLastMessageBoxText;

// The headless drivers have no one to click a dialog away.
bool HeadlessVideo()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// SDL draws a message box in a process it forks and waits for, deaf to signals. The box's
// process must end with the program, whichever way it ends: it takes default signal
// dispositions (not the program's handlers, which only ask the program to quit), dies
// with its parent, and a SIGTERM or SIGINT that the program handles ends it too, so that
// the wait returns and the program goes on to its end.
thread_local bool tShowingBox = false; // the fork is the box's
// Recorded before the fork so the child can tell whether its parent died before the death signal
// was armed.
pid_t gBoxParent = 0;
int gBoxPipe[2] = {-1, -1}; // the child's process id, from the child
// Atomic because BoxSignal reads it from a signal handler; zero means no child is known.
std::atomic<pid_t> gBoxChild{0};
std::atomic<bool> gBoxQuit{false}; // a signal came before the child was known
constexpr int kBoxSignals[] = {SIGTERM, SIGINT};
// The dispositions ShowBox found, called on from BoxSignal and put back after the box.
struct sigaction gBoxChained[std::size(kBoxSignals)];

void EndBox()
{
    // Uses only atomics and kill, which may be used inside a signal handler.
    const pid_t child = gBoxChild.load();
    if (child > 0)
        kill(child, SIGTERM);
}

void BoxSignal(int signal, siginfo_t* info, void* context)
{
    // The flag is set first: if the child's id is not yet known, BoxParentAtFork sees it and ends
    // the child once the id arrives.
    gBoxQuit.store(true);
    EndBox();
    // The program's own handler then runs, so its quit request still happens after the box is
    // ended.
    for (std::size_t i = 0; i < std::size(kBoxSignals); ++i) {
        if (kBoxSignals[i] != signal)
            continue;
        const struct sigaction& chained = gBoxChained[i];
        if (chained.sa_flags & SA_SIGINFO)
            chained.sa_sigaction(signal, info, context);
        else
            chained.sa_handler(signal);
    }
}

void BoxChildAtFork()
{
    if (!tShowingBox)
        return;
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    // The child inherits the program's handlers, which would only ask a copy of the program to
    // quit; defaults let SIGTERM end it.
    for (int signal = 1; signal < NSIG; ++signal)
        sigaction(signal, &defaults, nullptr); // SIGKILL and SIGSTOP refuse, as they may
    sigset_t none;
    sigemptyset(&none);
    // The inherited signal mask is cleared too, since a blocked SIGTERM would keep the box alive.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // From here the kernel sends SIGKILL when the parent goes; the getppid check below covers a
    // parent gone before this call.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != gBoxParent)
        _exit(1); // the parent is already gone
    const pid_t self = getpid();
    // The child sends its own id before closing its copies; the pipe's O_CLOEXEC keeps both ends
    // out of any program it later execs.
    if (write(gBoxPipe[1], &self, sizeof self) != sizeof self)
        _exit(1); // the parent could not end this box
    close(gBoxPipe[0]);
    close(gBoxPipe[1]);
}

void BoxParentAtFork()
{
    // A negative read end means ShowBox made no pipe and is not watching this fork.
    if (!tShowingBox || gBoxPipe[0] < 0)
        return;
    // Without a child (the fork failed) the read ends at once.
    close(gBoxPipe[1]);
    // The parent's write end must close, or the read below would never see end of file if the
    // child fails before writing.
    gBoxPipe[1] = -1;
    pid_t child = 0;
    ssize_t got;
    do {
        got = read(gBoxPipe[0], &child, sizeof child);
    } while (got < 0 && errno == EINTR);
    // Only a complete id is stored; a short read leaves no known child.
    if (got == sizeof child) {
        gBoxChild.store(child);
        // A signal that came before the id was known ends the box now.
        if (gBoxQuit.load())
            EndBox();
    }
}

// The box's text laid out for the screen it shows on (the first display, or the X
// screen before video has started), with room left for its button and the frame.
std::string LaidOutForBox(const std::wstring& text)
{
    // On failure the advances are cleared, so each character counts the fallback width of 10
    // pixels.
    win32::BoxTextMeasure measure;
    if (!win32::X11MeasureBoxText(text, measure)) {
        // No X display to measure on: a guess at a common font on a small screen.
        measure.screenWidth = 1024;
        measure.screenHeight = 768;
        measure.lineHeight = 16;
        measure.advances.clear();
    }
    SDL_Rect display{};
    // The SDL display's size replaces the measured screen whenever video is running and reports
    // one.
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayBounds(0, &display) == 0 && display.w > 0 &&
        display.h > 0) {
        measure.screenWidth = display.w;
        measure.screenHeight = display.h;
    }
    const auto advance = [&](wchar_t c) {
        const auto found = measure.advances.find(c);
        return found != measure.advances.end() ? found->second : 10;
    };
    // Two pixels of spacing per line. Example with the fallback: width 1024 * 3 / 4 = 768 and 768
    // * 3 / 4 / 18 - 4 = 28 are passed to WrapBoxText.
    const int lineHeight = std::max(measure.lineHeight, 1) + 2;
    return Win32_WideToUtf8(win32::WrapBoxText(text, advance, measure.screenWidth * 3 / 4,
                                               measure.screenHeight * 3 / 4 / lineHeight - 4));
}

// Shows the box through SDL with the box's process watched as above.
bool ShowBox(Uint32 flags, const char* title, const char* body)
{
    // Registered once, on the first box; if registration or the pipe fails, the box is shown
    // without the watch.
    static const bool registered = pthread_atfork(nullptr, &BoxParentAtFork, &BoxChildAtFork) == 0;
    if (!registered || pipe2(gBoxPipe, O_CLOEXEC) != 0)
        return SDL_ShowSimpleMessageBox(flags, title, body, nullptr) == 0;
    // Reset for each box so values from an earlier box cannot reach this one.
    gBoxParent = getpid();
    gBoxChild.store(0);
    gBoxQuit.store(false);
    // Marks the signals that received BoxSignal, so only those are restored afterwards.
    bool forwarded[std::size(kBoxSignals)] = {};
    for (std::size_t i = 0; i < std::size(kBoxSignals); ++i) {
        // Only a handler needs help: a default disposition ends the program, and with it
        // the box; an ignored signal stays ignored.
        if (sigaction(kBoxSignals[i], nullptr, &gBoxChained[i]) != 0 ||
            (!(gBoxChained[i].sa_flags & SA_SIGINFO) &&
             (gBoxChained[i].sa_handler == SIG_DFL || gBoxChained[i].sa_handler == SIG_IGN)))
            continue;
        struct sigaction forward {};
        forward.sa_sigaction = &BoxSignal;
        forward.sa_flags = SA_SIGINFO;
        sigemptyset(&forward.sa_mask);
        forwarded[i] = sigaction(kBoxSignals[i], &forward, nullptr) == 0;
    }
    tShowingBox = true;
    // tShowingBox is true only across this call, so the fork hooks act on SDL's fork alone.
    const bool shown = SDL_ShowSimpleMessageBox(flags, title, body, nullptr) == 0;
    tShowingBox = false;
    for (std::size_t i = 0; i < std::size(kBoxSignals); ++i) {
        struct sigaction current {};
        // The chained handler may have put itself back in the meantime (SDL's does).
        if (forwarded[i] && sigaction(kBoxSignals[i], nullptr, &current) == 0 &&
            (current.sa_flags & SA_SIGINFO) && current.sa_sigaction == &BoxSignal)
            sigaction(kBoxSignals[i], &gBoxChained[i], nullptr);
    }
    // Cleared so that a later signal does not reach a process that has since taken the box's id.
    gBoxChild.store(0);
    for (int& end : gBoxPipe) {
        if (end >= 0)
            close(end);
        end = -1;
    }
    return shown;
}
} // namespace

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type)
{
    const std::string body = Win32_WideToUtf8(text ? text : L"");
    // With no caption the title is "Error"; a null text gives an empty body.
    const std::string title = Win32_WideToUtf8(caption ? caption : L"Error");
    bool toStderr;
    {
        std::lock_guard<std::mutex> guard(gMessageBoxMutex);
        // Every call is counted and its text kept, whether the box is shown or only printed.
        ++gMessageBoxCount;
        gLastMessageBoxText = text ? text : L"";
        toStderr = gMessageBoxesToStderr;
    }
    bool shown = false;
    if (!toStderr && !HeadlessVideo()) {
        Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
        // Only the icon bits are read: MB_ICONERROR and MB_ICONWARNING pick their SDL kinds,
        // anything else is information.
        if ((type & 0xF0) == MB_ICONERROR)
            flags = SDL_MESSAGEBOX_ERROR;
        else if ((type & 0xF0) == MB_ICONWARNING)
            flags = SDL_MESSAGEBOX_WARNING;
        // The box gets the wrapped text; the stderr line below gets it unwrapped.
        shown = ShowBox(flags, title.c_str(), LaidOutForBox(text ? text : L"").c_str());
    }
    // Reached when messages go to stderr, the video driver is headless, or SDL could not show the
    // box.
    if (!shown) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), body.c_str());
        std::fflush(stderr);
    }
    // IDOK whatever buttons the type asks for, as the box only offers one.
    return IDOK;
}

void Win32_SetMessageBoxesToStderr(bool toStderr)
{
    std::lock_guard<std::mutex> guard(gMessageBoxMutex);
    gMessageBoxesToStderr = toStderr;
}

int Win32_MessageBoxCount()
{
    std::lock_guard<std::mutex> guard(gMessageBoxMutex);
    return gMessageBoxCount;
}

const wchar_t* Win32_LastMessageBoxText()
{
    std::lock_guard<std::mutex> guard(gMessageBoxMutex);
    return gLastMessageBoxText.c_str();
}

// ---------------------------------------------------------------------------
// Time

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter)
{
    if (!counter)
        return FALSE;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Nanoseconds on the monotonic clock, matching the fixed frequency of 1000000000 below, so
    // ticks divided by frequency give seconds.
    counter->QuadPart = static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    frequency->QuadPart = 1000000000LL;
    return TRUE;
}

void Sleep(DWORD milliseconds)
{
    // Example: 1500 ms becomes 1 s and 500000000 ns.
    timespec request{static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
    timespec remaining{};
    // A signal does not shorten the sleep: nanosleep resumes with the time it reports left.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

DWORD GetTickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Milliseconds cut to 32 bits, so the value wraps about every 49.7 days as on Windows.
    return static_cast<DWORD>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                              static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

// ---------------------------------------------------------------------------
// Per-user folders

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// mkdir -p, best effort: a missing data folder should not stop the first run.
void MakeFolders(const std::string& path)
{
    // The search starts after a leading slash so the root is not made. Example:
    // /home/u/.local/share makes /home, /home/u, /home/u/.local and /home/u/.local/share in turn;
    // each failure, such as an existing folder, is ignored.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (!part.empty())
            mkdir(part.c_str(), 0700);
        if (slash == std::string::npos)
            break;
    }
}

// The folder's path, or E_FAIL / E_INVALIDARG as SHGetFolderPathW says.
HRESULT UserFolder(int folder, std::wstring& path)
{
    const char* xdgName = nullptr;
    const char* homeSuffix = nullptr;
    // Only the app-data and documents folders are known; any other id is E_INVALIDARG.
    switch (folder) {
    case CSIDL_APPDATA:
        xdgName = "XDG_DATA_HOME";
        homeSuffix = "/.local/share";
        break;
    case CSIDL_PERSONAL:
        xdgName = "XDG_DOCUMENTS_DIR";
        homeSuffix = "/Documents";
        break;
    default:
        return E_INVALIDARG;
    }
    // Relative XDG paths are invalid by the XDG rules and are ignored.
    std::string result = Environment(xdgName);
    if (result.empty() || result[0] != '/') {
        const std::string home = Environment("HOME");
        if (home.empty())
            return E_FAIL;
        result = home + homeSuffix;
    }
    // Trailing slashes go, but a lone / stays.
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    // Only the app-data folder is created; documents are returned whether or not they exist.
    if (folder == CSIDL_APPDATA)
        MakeFolders(result);
    path = Win32_PathToWide(result);
    return S_OK;
}

bool SameId(const GUID& a, const GUID& b)
{
    // GUIDs are compared byte for byte.
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

} // namespace

HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path)
{
    if (!path)
        return E_INVALIDARG;
    std::wstring wide;
    const HRESULT result = UserFolder(folder, wide);
    if (result != S_OK)
        return result;
    // The caller's buffer is taken to hold MAX_PATH characters including the terminator, so a
    // longer path fails rather than overruns.
    if (wide.size() >= static_cast<std::size_t>(MAX_PATH))
        return E_FAIL;
    std::wmemcpy(path, wide.c_str(), wide.size() + 1);
    return S_OK;
}

HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID folder, DWORD, HANDLE, LPWSTR* path)
{
    if (!path)
        return E_INVALIDARG;
    *path = nullptr;
    // An unknown id leaves -1, which UserFolder rejects with E_INVALIDARG.
    int csidl = -1;
    if (SameId(folder, FOLDERID_RoamingAppData))
        csidl = CSIDL_APPDATA;
    else if (SameId(folder, FOLDERID_Documents))
        csidl = CSIDL_PERSONAL;
    std::wstring wide;
    const HRESULT result = UserFolder(csidl, wide);
    if (result != S_OK)
        return result;
    // malloc, so that CoTaskMemFree's free releases it.
    auto* copy = static_cast<LPWSTR>(std::malloc((wide.size() + 1) * sizeof(wchar_t)));
    if (!copy)
        return E_OUTOFMEMORY;
    std::wmemcpy(copy, wide.c_str(), wide.size() + 1);
    *path = copy;
    return S_OK;
}

void CoTaskMemFree(LPVOID memory)
{
    std::free(memory);
}

// ---------------------------------------------------------------------------
// Critical sections

struct Win32CriticalSectionImpl {
    // Recursive, as Windows critical sections are: the owning thread may enter again, and each
    // Enter needs its own Leave.
    std::recursive_mutex mutex;
};

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    // Every later call checks impl, so with impl null, Enter and Leave do nothing and TryEnter
    // returns FALSE.
    if (section)
        section->impl = new Win32CriticalSectionImpl;
}

void EnterCriticalSection(LPCRITICAL_SECTION section)
{
    if (section && section->impl)
        section->impl->mutex.lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section)
{
    if (section && section->impl)
        return section->impl->mutex.try_lock() ? TRUE : FALSE;
    return FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    if (section && section->impl)
        section->impl->mutex.unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    if (section) {
        delete section->impl;
        section->impl = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Threads

namespace {

// The HANDLE returned by CreateThread is this record; its mutex guards the flags and changed wakes
// waiters when released or done turns true.
struct ThreadRecord {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false; // false while created suspended
    bool done = false;
    bool detached = false; // the handle was closed while the thread ran
    int priority = THREAD_PRIORITY_NORMAL;
    std::thread thread;
};

// Ids come from one counter shared with GetCurrentThreadId, so threads not made here get distinct
// ids too.
std::atomic<DWORD> gNextThreadId{1};
thread_local DWORD gThreadId = 0;

} // namespace

HANDLE CreateThread(LPVOID, std::size_t, LPTHREAD_START_ROUTINE routine, LPVOID parameter, DWORD flags,
                    DWORD* threadId)
{
    if (!routine) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* record = new ThreadRecord;
    record->released = (flags & CREATE_SUSPENDED) == 0;
    const DWORD id = gNextThreadId++;
    if (threadId)
        *threadId = id;
    // The thread waits for released, which CREATE_SUSPENDED leaves false until ResumeThread; the
    // routine's return value is discarded.
    record->thread = std::thread([record, routine, parameter, id] {
        gThreadId = id;
        {
            std::unique_lock<std::mutex> lock(record->mutex);
            record->changed.wait(lock, [record] { return record->released; });
        }
        routine(parameter);
        bool detached;
        {
            std::lock_guard<std::mutex> guard(record->mutex);
            record->done = true;
            detached = record->detached;
            record->changed.notify_all();
        }
        // A thread whose handle was closed frees its own record, after its lock guard has released
        // the record's mutex.
        if (detached)
            delete record;
    });
    return record;
}

DWORD ResumeThread(HANDLE thread)
{
    if (!thread)
        return static_cast<DWORD>(-1);
    auto* record = static_cast<ThreadRecord*>(thread);
    std::lock_guard<std::mutex> guard(record->mutex);
    // Suspension does not nest: the previous count reported is 1 if the thread was waiting, else
    // 0.
    const DWORD previous = record->released ? 0 : 1;
    record->released = true;
    record->changed.notify_all();
    return previous;
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    if (!thread)
        return FALSE;
    auto* record = static_cast<ThreadRecord*>(thread);
    std::lock_guard<std::mutex> guard(record->mutex);
    // The priority is only stored and read back; thread scheduling is unchanged.
    record->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    if (!thread)
        return THREAD_PRIORITY_NORMAL;
    auto* record = static_cast<ThreadRecord*>(thread);
    std::lock_guard<std::mutex> guard(record->mutex);
    return record->priority;
}

DWORD WaitForSingleObject(HANDLE thread, DWORD milliseconds)
{
    if (!thread)
        return WAIT_FAILED;
    auto* record = static_cast<ThreadRecord*>(thread);
    std::unique_lock<std::mutex> lock(record->mutex);
    if (milliseconds == INFINITE) {
        record->changed.wait(lock, [record] { return record->done; });
        return WAIT_OBJECT_0;
    }
    // The predicate form rechecks done after each wake-up, so spurious wake-ups do not end the
    // wait early.
    const bool done = record->changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                               [record] { return record->done; });
    return done ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL CloseThreadHandle(HANDLE thread)
{
    if (!thread)
        return FALSE;
    auto* record = static_cast<ThreadRecord*>(thread);
    {
        std::lock_guard<std::mutex> guard(record->mutex);
        if (!record->done) {
            // Still running: it deletes its own record when it ends. A suspended
            // thread that is never resumed would wait forever, so let it run out.
            record->released = true;
            record->detached = true;
            record->thread.detach();
            record->changed.notify_all();
            return TRUE;
        }
    }
    // done is set just before the thread leaves, so the join waits out its last steps with the
    // record before deleting it.
    record->thread.join();
    delete record;
    return TRUE;
}

DWORD GetCurrentThreadId()
{
    // A thread not started by CreateThread gets its id on first use.
    if (gThreadId == 0)
        gThreadId = gNextThreadId++;
    return gThreadId;
}

// ---------------------------------------------------------------------------
// Shell

namespace {
// When set, ShellExecuteA hands permitted targets to it instead of starting anything.
std::atomic<void (*)(const char*, const char*)> gShellRecorder{nullptr};

// Case-insensitive for target only, so suffix must be lower case: a.EXE matches .exe.
bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i])
            return false;
    return true;
}

// Why the shell must not hand `target` to the desktop's opener, or null when it may:
// only web and mail links, and documents that are not programs, are opened.
const char* RefusalReason(std::string& target)
{
    const size_t colon = target.find(':');
    const size_t slash = target.find_first_of("/\\");
    if (colon != std::string::npos && colon > 1 && (slash == std::string::npos || colon < slash)) {
        std::string scheme = target.substr(0, colon);
        for (char& c : scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (scheme == "http" || scheme == "https" || scheme == "mailto")
            return nullptr;
        return "a link of a kind that may start a program";
    }
    // A path: Windows separators as the file calls take them.
    for (char& c : target)
        if (c == '\\')
            c = '/';
    for (const char* extension : {".exe", ".com", ".bat", ".cmd", ".msi", ".scr", ".pif", ".lnk", ".sh",
                                  ".desktop", ".appimage", ".run", ".bin", ".jar", ".py", ".pl"})
        if (EndsWith(target, extension))
            return "a program";
    struct stat info {};
    // Only existing regular files are inspected: any execute bit, or a first two or four bytes of
    // #!, MZ or the ELF mark, refuses them; a missing path is not refused here.
    if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        if (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))
            return "an executable file";
        char head[4] = {};
        if (std::FILE* file = std::fopen(target.c_str(), "rb")) {
            const size_t got = std::fread(head, 1, sizeof head, file);
            std::fclose(file);
            if ((got >= 2 && head[0] == '#' && head[1] == '!') ||
                (got >= 2 && head[0] == 'M' && head[1] == 'Z') ||
                (got == 4 && std::memcmp(head,
                                         "\x7f"
                                         "ELF",
                                         4) == 0))
                return "a program";
        }
    }
    return nullptr;
}
} // namespace

void Win32_SetShellExecuteRecorder(void (*recorder)(const char* file, const char* parameters))
{
    gShellRecorder = recorder;
}

HINSTANCE ShellExecuteA(HWND, LPCSTR, LPCSTR file, LPCSTR parameters, LPCSTR, int)
{
    // ShellExecute reports success with any value above 32; 2 and 5 are the file-not-found and
    // access-denied codes.
    constexpr std::intptr_t kFileNotFound = 2;
    constexpr std::intptr_t kSuccess = 42;
    constexpr std::intptr_t kAccessDenied = 5;
    if (!file || !*file)
        return reinterpret_cast<HINSTANCE>(kFileNotFound);
    // Documents and links only: a name from data must never start a program.
    std::string target = file;
    // target comes back with its separators converted when it is a path.
    if (const char* reason = RefusalReason(target)) {
        std::fprintf(stderr, "ShellExecuteA: refused to open %s: it is %s\n", file, reason);
        std::fflush(stderr);
        return reinterpret_cast<HINSTANCE>(kAccessDenied);
    }
    if (auto recorder = gShellRecorder.load()) {
        recorder(target.c_str(), parameters ? parameters : "");
        return reinterpret_cast<HINSTANCE>(kSuccess);
    }
    // The shell puts xdg-open in the background and exits at once, so the opened
    // program is not our child and nothing waits for it.
    const pid_t child = fork();
    if (child < 0)
        return reinterpret_cast<HINSTANCE>(kFileNotFound);
    if (child == 0) {
        // The target goes in as $1 rather than into the command text, so characters in the name
        // are not read by the shell as syntax.
        const char* argv[] = {"/bin/sh", "-c",           "xdg-open \"$1\" >/dev/null 2>&1 </dev/null &",
                              "sh",      target.c_str(), nullptr};
        execve("/bin/sh", const_cast<char**>(argv), environ);
        // _exit when exec fails, so the forked copy runs none of the program's exit handlers.
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The shell's status says only whether it launched xdg-open in the background, not whether the
    // target opened.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return reinterpret_cast<HINSTANCE>(kFileNotFound);
    return reinterpret_cast<HINSTANCE>(kSuccess);
}
