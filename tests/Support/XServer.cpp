#include "tests/Support/XServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

bool XServer::Start(const std::string& screen)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const std::string fd = std::to_string(fds[1]);
    // -noreset: a test's own short connections (ShowsWindow) would otherwise reset the
    // server each time the last client leaves, and a program connecting then is refused.
    std::vector<std::string> argv{"Xvfb",     "-displayfd", fd,  "-nolisten", "tcp",
                                  "-noreset", "-screen",    "0", screen};
    std::vector<char*> argvPtrs;
    for (std::string& a : argv)
        argvPtrs.push_back(a.data());
    argvPtrs.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argvPtrs.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        pid = -1;
        close(fds[0]);
        return false;
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    display = ":" + number;
    return !number.empty();
}

void XServer::End()
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        kill(pid, SIGCONT); // a frozen server ends too
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

void XServer::Freeze(bool frozen)
{
    if (pid > 0)
        kill(pid, frozen ? SIGSTOP : SIGCONT);
}

namespace {

// A window listed by the tree query can be destroyed before its attributes are asked
// for; Xlib's own handler would end the whole test process over that.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

bool XServer::ShowsWindow(const std::string& title) const
{
    Display* x = XOpenDisplay(display.c_str());
    if (!x)
        return false;
    XSetErrorHandler(IgnoreXError);
    Window root = DefaultRootWindow(x);
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (XQueryTree(x, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes{};
            // The name as its bytes, of whatever type it was set with (SDL's boxes use UTF-8).
            XTextProperty name{};
            if (XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable &&
                XGetWMName(x, children[i], &name) && name.value)
                found = title == std::string(reinterpret_cast<const char*>(name.value), name.nitems);
            if (name.value)
                XFree(name.value);
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(x);
    return found;
}
