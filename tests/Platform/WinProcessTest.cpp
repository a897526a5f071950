#include "Platform/Win32/WinProcess.h"
#include "Platform/Win32/WinBoxText.h"
#include "Platform/Win32/WinFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Splits a line with CommandLineToArgvW, copies each argument, checks the array ends with a null
// entry, and frees it; a failed split gives an empty vector.
std::vector<std::wstring> Split(const wchar_t* line)
{
    int count = -1;
    LPWSTR* argv = CommandLineToArgvW(line, &count);
    std::vector<std::wstring> result;
    if (!argv)
        return result;
    for (int i = 0; i < count; ++i)
        result.emplace_back(argv[i]);
    // The array holds count entries followed by a null pointer, which this checks.
    EXPECT_EQ(argv[count], nullptr);
    // One LocalFree releases the whole array, strings included.
    LocalFree(argv);
    return result;
}

TEST(CommandLineTest, SplitsByTheWindowsRules)
{
    using Args = std::vector<std::wstring>;
    struct Case {
        const wchar_t* line;
        Args expected;
    };
    // Runs of blanks and tabs separate arguments and trailing ones add none, while a quoted empty
    // pair is an empty argument.
    const Case cases[] = {
        {L"prog a b", {L"prog", L"a", L"b"}},
        {L"prog", {L"prog"}},
        {L"prog \t a\t\tb  ", {L"prog", L"a", L"b"}},
        // The program name takes no escapes.
        {L"\"C:\\Program Files\\x.exe\" c", {L"C:\\Program Files\\x.exe", L"c"}},
        {L"C:\\dir\\x.exe c", {L"C:\\dir\\x.exe", L"c"}},
        {L"prog \"a b\" c", {L"prog", L"a b", L"c"}},
        {L"prog \"\" x", {L"prog", L"", L"x"}},
        {L"prog \"\"", {L"prog", L""}},
        {L"prog a\\b c\\\\d", {L"prog", L"a\\b", L"c\\\\d"}}, // backslashes alone are literal
        {L"prog a\\\"b", {L"prog", L"a\"b"}},                 // \" is a quote
        {L"prog a\\\\\"b c\"", {L"prog", L"a\\b c"}},         // \\" is a backslash, then quoting
        {L"prog a\\\\\\\"b", {L"prog", L"a\\\"b"}},           // \\\" is a backslash and a quote
        {L"prog \"a\"\"b\"", {L"prog", L"a\"b"}},             // "" inside quotes is a quote
        {L"prog x\"y z\"w", {L"prog", L"xy zw"}},             // quotes inside an argument
        {L"prog \"unterminated arg", {L"prog", L"unterminated arg"}},
    };
    for (const Case& c : cases) {
        // PrintToString renders the wide line readably in the failure trace.
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.line)));
        EXPECT_EQ(Split(c.line), c.expected);
    }
}

TEST(CommandLineTest, EmptyLineGivesTheExecutablePathAndNullCountFails)
{
    // An empty line still yields one argument, the path of the running executable.
    const std::vector<std::wstring> args = Split(L"");
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(fs::path(args[0]), fs::read_symlink("/proc/self/exe"));
    // Without a place for the count the call fails and returns null.
    EXPECT_EQ(CommandLineToArgvW(L"prog", nullptr), nullptr);
}

TEST(CommandLineTest, ArgumentsFromMainComeBackUnchanged)
{
    const char* argv[] = {
        "/opt/some dir/prog",
        "",
        "a b",
        "quote\"in",
        "trail\\",
        "back\\\\\"",
        "tab\there",
        "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80",
        "\xFF-not-utf8",
    };
    // The line is built from main-style arguments and must split back into each one unchanged:
    // empty, blank-holding, quoted, ending in backslashes, or holding tabs.
    Win32_SetCommandLine(static_cast<int>(std::size(argv)), argv);
    const std::vector<std::wstring> expected = {
        L"/opt/some dir/prog",
        L"",
        L"a b",
        L"quote\"in",
        L"trail\\",
        L"back\\\\\"",
        L"tab\there",
        std::wstring{L'\u00FC', L'\u20AC', static_cast<wchar_t>(0x1F600)},
        // A byte that is not UTF-8 reads as its Windows-1252 character.
        std::wstring(L"\u00FF-not-utf8"),
    };
    EXPECT_EQ(Split(GetCommandLineW()), expected);
}

TEST(ModuleTest, ExecutablePathAndShortBuffer)
{
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    wchar_t buffer[MAX_PATH * 16] = {};
    // Cleared so the check below shows that a call that fits sets no error.
    SetLastError(0);
    // The main module's handle names the same file as /proc/self/exe.
    const DWORD length = GetModuleFileNameW(GetModuleHandleW(nullptr), buffer, MAX_PATH * 16);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(std::wstring(buffer, length), exe.wstring());
    EXPECT_EQ(GetModuleHandleA(nullptr), GetModuleHandleW(nullptr));
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);

    wchar_t small[5];
    // Filled with '#' so a missing terminator would show in the comparison below.
    std::fill(std::begin(small), std::end(small), L'#');
    // A 5-character buffer returns 5, sets ERROR_INSUFFICIENT_BUFFER, and holds the first 4
    // characters plus a terminator.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::wstring(small), exe.wstring().substr(0, 4));
}

TEST(LastErrorTest, IsPerThread)
{
    SetLastError(1234);
    DWORD seen = 99;
    // A new thread starts with last error 0, and its reads leave this thread's 1234 alone.
    std::thread([&] { seen = GetLastError(); }).join();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(GetLastError(), 1234u);
}

// Sets environment variables for one test and puts the old values back.
class EnvironmentTest : public ::testing::Test {
protected:
    // Records each variable's value, or its absence, the first time the test sets it, so later
    // sets do not overwrite what TearDown restores; a nullopt value unsets the variable.
    void Set(const char* name, std::optional<std::string> value)
    {
        if (!saved.count(name)) {
            const char* old = std::getenv(name);
            saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    void TearDown() override
    {
        // Set does not record again here, because every name is already saved.
        for (const auto& [name, value] : saved)
            Set(name.c_str(), value);
        saved.clear();
        // The folder is named after the process id and is made only by the tests that need it.
        fs::remove_all(root);
    }

    std::map<std::string, std::optional<std::string>> saved;
    fs::path root = fs::temp_directory_path() / ("ge_proc_env_" + std::to_string(getpid()));
};

TEST_F(EnvironmentTest, PerUserFoldersFollowXdgAndHome)
{
    const std::string r = root.string();
    struct Case {
        const char* what;
        int folder;
        std::optional<std::string> dataHome, documents, home;
        HRESULT result;
        std::string path;
    };
    // A trailing slash is dropped, an empty or relative XDG_DATA_HOME falls back to
    // HOME/.local/share, a data home works without HOME, a path longer than MAX_PATH fails, and
    // any other folder is an invalid argument.
    const Case cases[] = {
        {"data home", CSIDL_APPDATA, r + "/data/", std::nullopt, r + "/home", S_OK, r + "/data"},
        {"home fallback", CSIDL_APPDATA, std::nullopt, std::nullopt, r + "/home", S_OK,
         r + "/home/.local/share"},
        {"empty data home", CSIDL_APPDATA, "", std::nullopt, r + "/home", S_OK, r + "/home/.local/share"},
        {"relative data home is ignored", CSIDL_APPDATA, "rel/dir", std::nullopt, r + "/home", S_OK,
         r + "/home/.local/share"},
        {"no home", CSIDL_APPDATA, std::nullopt, r + "/docs", std::nullopt, E_FAIL, ""},
        {"data home without home", CSIDL_APPDATA, r + "/data", std::nullopt, std::nullopt, S_OK, r + "/data"},
        {"documents", CSIDL_PERSONAL, r + "/data", r + "/docs", std::nullopt, S_OK, r + "/docs"},
        {"documents from home", CSIDL_PERSONAL, std::nullopt, std::nullopt, r + "/home", S_OK,
         r + "/home/Documents"},
        {"documents without home", CSIDL_PERSONAL, std::nullopt, std::nullopt, std::nullopt, E_FAIL, ""},
        {"longer than MAX_PATH", CSIDL_APPDATA, "/" + std::string(300, 'x'), std::nullopt, r, E_FAIL, ""},
        {"other folders", 0x0023, std::nullopt, std::nullopt, r + "/home", E_INVALIDARG, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All three variables are set every round, so no case inherits the previous one's values.
        Set("XDG_DATA_HOME", c.dataHome);
        Set("XDG_DOCUMENTS_DIR", c.documents);
        Set("HOME", c.home);
        wchar_t path[MAX_PATH] = L"untouched";
        EXPECT_EQ(SHGetFolderPathW(nullptr, c.folder, nullptr, 0, path), c.result);
        if (c.result == S_OK) {
            EXPECT_EQ(std::wstring(path), fs::path(c.path).wstring());
            if (c.folder == CSIDL_APPDATA) { // the data folder exists for the first write
                EXPECT_TRUE(fs::is_directory(c.path));
            }
        }
    }
}

// The per-user folder as the environment names it: at any length, and with bytes that are
// no UTF-8, which the file calls take back as the same bytes (no sibling folder).
TEST_F(EnvironmentTest, KnownFoldersComeWholeAndAsTheirBytes)
{
    const std::string r = root.string();
    std::string deep = r;
    // 200-byte segments are appended until the path reaches 4000 bytes, then it is cut to exactly
    // 4000.
    while (deep.size() < 4000)
        deep += "/" + std::string(200, 'd');
    deep.resize(4000);
    const struct {
        const char* what;
        const KNOWNFOLDERID& folder;
        std::optional<std::string> dataHome, documents, home;
        HRESULT result;
        std::string path;
    } cases[] = {
        {"not UTF-8", FOLDERID_RoamingAppData, r + "/caf\xE9 \xFF", std::nullopt, r, S_OK,
         r + "/caf\xE9 \xFF"},
        {"a backslash in a name", FOLDERID_RoamingAppData, r + "/a\\b", std::nullopt, r, S_OK, r + "/a\\b"},
        {"4,000 bytes", FOLDERID_RoamingAppData, deep, std::nullopt, r, S_OK, deep},
        {"home fallback", FOLDERID_RoamingAppData, std::nullopt, std::nullopt, r + "/home", S_OK,
         r + "/home/.local/share"},
        {"documents", FOLDERID_Documents, std::nullopt, r + "/docs", std::nullopt, S_OK, r + "/docs"},
        {"no home", FOLDERID_RoamingAppData, std::nullopt, r + "/docs", std::nullopt, E_FAIL, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Set("XDG_DATA_HOME", c.dataHome);
        Set("XDG_DOCUMENTS_DIR", c.documents);
        Set("HOME", c.home);
        // A non-null start value shows that a failing call sets the output to null.
        LPWSTR path = reinterpret_cast<LPWSTR>(1);
        ASSERT_EQ(SHGetKnownFolderPath(c.folder, 0, nullptr, &path), c.result);
        if (c.result != S_OK) {
            EXPECT_EQ(path, nullptr);
            continue;
        }
        ASSERT_NE(path, nullptr);
        const std::wstring folder = path;
        // The returned string is freed with CoTaskMemFree once it has been copied.
        CoTaskMemFree(path);
        // A file made through the wide path lands in the folder the bytes name.
        fs::create_directories(c.path);
        // The path is extended in its wide form; the file must still appear under the byte path
        // the environment named.
        const std::wstring file = folder + L"/made";
        HANDLE made = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(made, INVALID_HANDLE_VALUE) << GetLastError();
        CloseHandle(made);
        EXPECT_TRUE(fs::exists(c.path + "/made"));
    }
    // The older call keeps its buffer of MAX_PATH characters.
    Set("XDG_DATA_HOME", deep);
    wchar_t buffer[MAX_PATH];
    // The same 4000-byte folder does not fit a MAX_PATH buffer, so the older call fails with
    // E_FAIL.
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, buffer), E_FAIL);
}

TEST_F(EnvironmentTest, ShellExecuteOpensDetachedWithTheFileAsOneArgument)
{
    fs::create_directories(root);
    const fs::path seen = root / "seen.txt";
    const fs::path opener = root / "xdg-open";
    {
        std::ofstream script(opener);
        // The script writes its first argument to a temporary file and then renames it, so the
        // poll below never reads a half-written file.
        script << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << seen.string() << ".tmp\"\nmv \"" << seen.string()
               << ".tmp\" \"" << seen.string() << "\"\n";
    }
    // owner_all makes the script executable.
    fs::permissions(opener, fs::perms::owner_all);
    // The test folder comes first on PATH, so this script is the xdg-open that runs.
    Set("PATH", root.string() + ":/usr/bin:/bin");

    // Blanks, quotes and '&' in the target must arrive as a single argument, untouched by any
    // shell.
    const char* target = "https://example.org/a b?c=\"d\"&e";
    const auto result =
        reinterpret_cast<std::intptr_t>(ShellExecuteA(nullptr, "open", target, nullptr, nullptr, 1));
    // Results above 32 mean success, in the ShellExecute convention.
    EXPECT_GT(result, 32);
    // The opener runs in the background; wait for its file.
    for (int i = 0; i < 500 && !fs::exists(seen); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(seen);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, target);

    // A null or empty file is refused with a result of 32 or less.
    EXPECT_LE(reinterpret_cast<std::intptr_t>(ShellExecuteA(nullptr, "open", nullptr, nullptr, nullptr, 1)),
              32);
    EXPECT_LE(reinterpret_cast<std::intptr_t>(ShellExecuteA(nullptr, "open", "", nullptr, nullptr, 1)), 32);
}

TEST(ShellExecuteTest, RecorderSeesTheRequestInsteadOfAProgram)
{
    // Static so a captureless lambda, which converts to a plain function pointer, can write to it.
    static std::string recorded;
    Win32_SetShellExecuteRecorder([](const char* file, const char*) { recorded = file; });
    EXPECT_GT(
        reinterpret_cast<std::intptr_t>(ShellExecuteA(nullptr, "open", "page.html", nullptr, nullptr, 1)),
        32);
    // Reset so later calls launch real programs again.
    Win32_SetShellExecuteRecorder(nullptr);
    EXPECT_EQ(recorded, "page.html");
}

TEST(DebugChannelTest, DebugStringsAndMessageBoxesGoToStderrAsUtf8)
{
    testing::internal::CaptureStderr();
    OutputDebugStringW(L"h\u00E9llo \u20AC\n");
    // A null string writes nothing.
    OutputDebugStringW(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "h\xC3\xA9llo \xE2\x82\xAC\n");

    Win32_SetMessageBoxesToStderr(true);
    const int before = Win32_MessageBoxCount();
    testing::internal::CaptureStderr();
    // With boxes routed to stderr the call returns IDOK without waiting and writes "title: text";
    // the count and last text record the box.
    EXPECT_EQ(MessageBoxW(nullptr, L"Something \u00E9", L"Error", MB_ICONERROR), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Something \xC3\xA9\n");
    EXPECT_EQ(Win32_MessageBoxCount(), before + 1);
    EXPECT_STREQ(Win32_LastMessageBoxText(), L"Something \u00E9");
}

// A box's text fits the screen: lines break after a blank or a '/', a run without
// either where it must, by the widths of the characters; a text too tall loses its
// middle lines.
TEST(MessageBoxTest, TextBreaksIntoLinesThatFitTheScreen)
{
    // Only 'W' is two units wide, so "WWWWW" in width 5 breaks after each pair: 2 + 2 = 4 fits and
    // a third W would make 6.
    const auto advance = [](wchar_t c) { return c == L'W' ? 2 : 1; };
    const struct {
        const wchar_t* what;
        const wchar_t* text;
        int width;
        int lines;
        const wchar_t* laidOut;
    } cases[] = {
        {L"short enough", L"Error here", 20, 10, L"Error here"},
        {L"words, the blank at a break gone", L"aaa bbb ccc", 7, 10, L"aaa bbb\nccc"},
        {L"a blank where the line is full", L"aaaa bbbb", 4, 10, L"aaaa\nbbbb"},
        {L"a path after its slashes", L"/home/user/folder", 8, 10, L"/home/\nuser/\nfolder"},
        {L"an unbroken run where it must", L"abcdefghij", 4, 10, L"abcd\nefgh\nij"},
        {L"by the characters' widths", L"WWWWW", 5, 10, L"WW\nWW\nW"},
        {L"its own lines stay", L"one\n\ntwo words", 5, 10, L"one\n\ntwo\nwords"},
        {L"too tall: the middle goes", L"a\nb\nc\nd\ne\nf\ng", 5, 5, L"a\nb\n...\nf\ng"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(win32::WrapBoxText(c.text, advance, c.width, c.lines), c.laidOut);
    }
}

TEST(TimeTest, CounterIsNanosecondsAndSleepWaits)
{
    LARGE_INTEGER frequency{}, start{}, end{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    // A frequency of 10^9 makes the counter count nanoseconds, so 20 ms is 20 * 10^6 counts.
    EXPECT_EQ(frequency.QuadPart, 1000000000);
    ASSERT_TRUE(QueryPerformanceCounter(&start));
    Sleep(20);
    ASSERT_TRUE(QueryPerformanceCounter(&end));
    // Only a lower bound: Sleep must not return early.
    EXPECT_GE(end.QuadPart - start.QuadPart, 20 * 1000000LL);
    // A null output pointer fails.
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(CriticalSectionTest, IsRecursiveAndExcludesOtherThreads)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section); // the owner may enter again
    // Tries the section from a fresh thread; a thread that gets in leaves again, so it does not
    // end while owning it.
    auto tryFromOtherThread = [&] {
        BOOL entered = FALSE;
        std::thread([&] {
            entered = TryEnterCriticalSection(&section);
            if (entered)
                LeaveCriticalSection(&section);
        }).join();
        return entered;
    };
    EXPECT_FALSE(tryFromOtherThread());
    LeaveCriticalSection(&section);
    // Entered twice and left once, the section is still held.
    EXPECT_FALSE(tryFromOtherThread()) << "still held once";
    LeaveCriticalSection(&section);
    EXPECT_TRUE(tryFromOtherThread());
    DeleteCriticalSection(&section);
}

TEST(ThreadTest, SuspendedThreadWaitsForResumeAndHandlesClose)
{
    std::atomic<int> runs{0};
    // A captureless lambda converts to the thread routine's function pointer type.
    auto routine = [](LPVOID parameter) -> DWORD {
        ++*static_cast<std::atomic<int>*>(parameter);
        return 0;
    };
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, routine, &runs, CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    // A thread created suspended has not run, so a 50 ms wait times out and the counter stays 0.
    EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);
    EXPECT_EQ(runs, 0);
    // Priority can be set and read back while the thread is still suspended.
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_HIGHEST);
    // ResumeThread returns the previous suspend count, 1 here, and lets the thread run.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(CloseThreadHandle(thread));

    // Closing the handle of a thread that never ran lets it run out on its own.
    HANDLE never = CreateThread(nullptr, 0, routine, &runs, CREATE_SUSPENDED, nullptr);
    EXPECT_TRUE(CloseThreadHandle(never));
    // Polls for up to 500 rounds of 2 ms, 1 s in all, for the second thread to bump the counter to
    // 2.
    for (int i = 0; i < 500 && runs < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(runs, 2);
}

} // namespace
