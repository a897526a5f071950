/*
 * Starts a program through posix_spawn, with an environment built from the inherited one plus the
 * caller's entries, standard input and output on /dev/null and standard error in a file that is
 * truncated at each start. The stored pid links the calls. Start kills any earlier child before it
 * overwrites the pid. WaitExit polls until a deadline, and Kill sends SIGKILL and reaps. WaitExit
 * and Kill set the pid back to -1 once the child has been reaped, so later calls, and the
 * destructor, do nothing.
 */
#include "tests/Support/ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Everything before the first '='; with no '=' the whole entry is the name, so "PATH" and "PATH=x"
// match.
std::string NameOf(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}

} // namespace

bool ChildProcess::Start(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, const std::filesystem::path& errFile,
                         const std::filesystem::path& workDir)
{
    // The old child must be reaped first, or its pid would be lost and it would run on.
    Kill();
    // The last entry for a name wins; inherited ones come first.
    std::vector<std::string> entries;
    // Drops every entry of that name, then appends only entries with a value; env {"A=1", "A=2"}
    // leaves just "A=2", and {"A=1", "A"} leaves no A.
    const auto set = [&entries](const std::string& entry) {
        const std::string name = NameOf(entry);
        std::erase_if(entries, [&](const std::string& e) { return NameOf(e) == name; });
        if (entry.find('=') != std::string::npos)
            entries.push_back(entry);
    };
    for (char** e = environ; *e; ++e)
        set(*e);
    for (const std::string& entry : env)
        set(entry);
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers point into argv and entries, which stay alive and unchanged until posix_spawn
    // returns.
    std::vector<char*> argvPtrs, envPtrs;
    for (std::string& a : argv)
        argvPtrs.push_back(a.data());
    argvPtrs.push_back(nullptr);
    for (std::string& e : entries)
        envPtrs.push_back(e.data());
    envPtrs.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string errPath = errFile.string();
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string dir = workDir.string();
    // An empty workDir leaves the child in the parent's working folder.
    if (!dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    const int spawned =
        posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, argvPtrs.data(), envPtrs.data());
    posix_spawn_file_actions_destroy(&actions);
    // After a failed spawn, Running() must report false.
    if (spawned != 0)
        pid = -1;
    return spawned == 0;
}

int ChildProcess::WaitExit(std::chrono::milliseconds limit)
{
    if (pid <= 0)
        return -1;
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            // A child ended by SIGKILL (9) gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() > end)
            return -1;
        // Polls every 20 ms, so an exit is seen up to 20 ms late; a zero limit checks once.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ChildProcess::Kill()
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    // The blocking wait reaps the child, so it leaves no zombie.
    waitpid(pid, nullptr, 0);
    pid = -1;
}

bool ChildProcess::Signal(int signal) const
{
    return pid > 0 && kill(pid, signal) == 0;
}

std::string ReadTextFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Binary mode keeps the bytes as written; a file that cannot be opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}
