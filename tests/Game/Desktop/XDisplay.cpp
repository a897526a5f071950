/*
 * Runs a private Xvfb server, and openbox on it when asked, as child processes, and holds one Xlib
 * connection to that server. Through this connection it finds windows by owning process or by
 * title, reads their places, fakes pointer and key events through XTest, and captures the root
 * window. Start must succeed before anything else is useful; most calls simply return when there
 * is no connection. Stop ends the manager, closes the connection and then ends the server, and it
 * runs again at each Start and on destruction. Spawned children get the test's environment with
 * DISPLAY set to this server and their standard streams sent to /dev/null.
 */
#include "tests/Game/Desktop/XDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace desktop {

namespace {

using namespace std::chrono_literals;

// Sends SIGTERM and polls every 10 ms for up to 5 s, then sends SIGKILL and waits without a limit,
// so the child is always reaped. Setting pid to -1 makes a second call do nothing.
void End(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + 5s;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    pid = -1;
}

// Errors of requests about windows that went away meanwhile only mean "not there".
int IgnoreErrors(Display*, XErrorEvent*)
{
    // Returning 0 stops Xlib's default handler from ending the test program on such errors; Start
    // installs this handler for the whole process.
    return 0;
}

// Reads at most one 32-bit CARDINAL item and reports found only when the type, the format and the
// single item all match. Xlib hands format-32 data back as longs, hence the read as long; the
// result is 0 when nothing was found.
long CardinalProperty(Display* display, Window window, Atom property, bool* found)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long value = 0;
    *found = XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                &after, &data) == Success &&
             type == XA_CARDINAL && format == 32 && items == 1;
    if (*found)
        value = *reinterpret_cast<long*>(data);
    if (data)
        XFree(data);
    return value;
}

} // namespace

XDisplay::~XDisplay()
{
    Stop();
}

// Copies argv so that data() gives the mutable char pointers posix_spawnp wants. The environment
// is copied without any DISPLAY entry, and DISPLAY=name is added only once a name is set, so Xvfb
// itself gets none.
bool XDisplay::Spawn(const std::vector<std::string>& argv, pid_t& pid)
{
    std::vector<std::string> args = argv;
    std::vector<char*> pointers;
    for (std::string& a : args)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0)
            env.push_back(*e);
    if (!name.empty())
        env.push_back("DISPLAY=" + name);
    std::vector<char*> envPointers;
    for (std::string& e : env)
        envPointers.push_back(e.data());
    envPointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Nothing of the test's own: not its input, not its output.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned =
        posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, pointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number instead of setting errno, hence strerror(spawned).
    if (spawned != 0) {
        pid = -1;
        error = args[0] + " cannot be started (scripts/setup.sh installs it): " + std::strerror(spawned);
        return false;
    }
    return true;
}

// The size is stored because Capture reads exactly this much of the root.
bool XDisplay::Start(int screenWidth, int screenHeight, bool windowManager)
{
    Stop();
    width = screenWidth;
    height = screenHeight;
    int fds[2];
    if (pipe(fds) != 0) {
        error = "no pipe";
        return false;
    }
    // The server writes the display number it chose once it accepts connections. The
    // pipe's write end is the only descriptor the child inherits on purpose.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    name.clear();
    if (!Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0", screen},
               server)) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    close(fds[1]);
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    // Each byte gets up to 20 s to arrive; a timeout, end-of-file or newline ends the number. For
    // example, "5\n" gives the name ":5".
    while (poll(&ready, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) {
        error = "Xvfb did not report its display";
        return false;
    }
    name = ":" + number;
    x = XOpenDisplay(name.c_str());
    if (!x) {
        error = "cannot connect to " + name;
        return false;
    }
    // Set right after connecting, before any request that names a window which may already be
    // gone.
    XSetErrorHandler(&IgnoreErrors);
    int event = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(x, &event, &errorBase, &major, &minor)) {
        error = "the X server has no XTest extension";
        return false;
    }
    if (!windowManager)
        return true;
    if (!Spawn({"openbox"}, manager))
        return false;
    // The manager is up once it names its supporting window on the root.
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    // One 20 s deadline covers both the wait for the supporting window and WaitForManagerLoop.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const bool named = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type,
                                              &format, &items, &after, &data) == Success &&
                           items == 1;
        if (data)
            XFree(data);
        if (named)
            return WaitForManagerLoop(end);
        std::this_thread::sleep_for(20ms);
    }
    error = "openbox did not come up";
    return false;
}

bool XDisplay::WaitForManagerLoop(std::chrono::steady_clock::time_point end)
{
    // Openbox names its supporting window before it enters its event loop, and a map
    // request that comes in between can wait there until some later event wakes it: a
    // game started at once would block in its first showing, for good. A probe window
    // is mapped instead, and the root is touched until the manager takes the probe
    // into a frame.
    const Window root = DefaultRootWindow(x);
    // Mapping a 16x16 window at the corner is what the manager has to answer by reparenting it.
    const Window probe = XCreateSimpleWindow(x, root, 0, 0, 16, 16, 0, 0, 0);
    const Atom wake = XInternAtom(x, "_TD_TEST_WAKE", False);
    XMapWindow(x, probe);
    XFlush(x);
    bool framed = false;
    while (!framed && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(50ms);
        Window rootOut = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        // A parent other than the root means the manager has put the probe into its frame.
        framed = XQueryTree(x, probe, &rootOut, &parent, &children, &count) && parent != root;
        if (children)
            XFree(children);
        if (!framed) {
            const unsigned char nothing = 0;
            // Replacing a property on the root makes a property event for clients listening on the
            // root, which gives the manager a reason to run its loop.
            XChangeProperty(x, root, wake, XA_CARDINAL, 8, PropModeReplace, &nothing, 1);
            XFlush(x);
        }
    }
    XDestroyWindow(x, probe);
    XDeleteProperty(x, root, wake);
    // XSync makes sure the probe and the property are gone on the server before the game starts.
    XSync(x, False);
    if (!framed)
        error = "openbox did not take a window into a frame";
    return framed;
}

// Ends only the manager; the server and the connection stay up.
void XDisplay::StopWindowManager()
{
    End(manager);
}

// The manager goes first while the server still serves it, and the connection is closed before the
// server is killed.
void XDisplay::Stop()
{
    End(manager);
    if (x) {
        XCloseDisplay(x);
        x = nullptr;
    }
    End(server);
}

// Walks the whole tree depth first from the root. Among viewable windows whose _NET_WM_PID equals
// pid it keeps the largest, and on equal areas the first one found, so a small helper window loses
// to the main one. It returns 0 when none matches.
unsigned long XDisplay::FindWindow(pid_t pid)
{
    if (!x)
        return 0;
    const Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
    Window best = 0;
    long bestArea = 0;
    std::function<void(Window)> walk = [&](Window w) {
        bool found = false;
        const long owner = CardinalProperty(x, w, pidAtom, &found);
        XWindowAttributes attributes;
        // Attributes are read only for windows the pid already matched, because && stops early.
        if (found && owner == pid && XGetWindowAttributes(x, w, &attributes) &&
            attributes.map_state == IsViewable) {
            const long area = static_cast<long>(attributes.width) * attributes.height;
            if (area > bestArea) {
                best = w;
                bestArea = area;
            }
        }
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(x, w, &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i)
                walk(children[i]);
            if (children)
                XFree(children);
        }
    };
    walk(DefaultRootWindow(x));
    return best;
}

// Returns the first viewable window, in depth-first order, whose name has exactly these bytes; the
// children of unmapped windows are still searched. It returns 0 when none is found.
unsigned long XDisplay::FindWindowNamed(const std::string& title)
{
    if (!x)
        return 0;
    std::function<Window(Window)> walk = [&](Window w) -> Window {
        XWindowAttributes attributes;
        // The name as its bytes, of whatever type it was set with (SDL's boxes use UTF-8).
        XTextProperty name{};
        bool found = XGetWindowAttributes(x, w, &attributes) && attributes.map_state == IsViewable &&
                     XGetWMName(x, w, &name) && name.value &&
                     title == std::string(reinterpret_cast<const char*>(name.value), name.nitems);
        if (name.value)
            XFree(name.value);
        if (found)
            return w;
        Window root = 0, parent = 0, inside = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(x, w, &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && !inside; ++i)
                inside = walk(children[i]);
            if (children)
                XFree(children);
        }
        return inside;
    };
    return walk(DefaultRootWindow(x));
}

// The size is the window's own inner size without its border, and the origin is translated into
// root coordinates.
bool XDisplay::ClientRect(unsigned long window, Rect& out)
{
    XWindowAttributes attributes;
    if (!x || !window || !XGetWindowAttributes(x, window, &attributes))
        return false;
    int rootX = 0, rootY = 0;
    Window child = 0;
    if (!XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &rootX, &rootY, &child))
        return false;
    out = Rect{rootX, rootY, attributes.width, attributes.height};
    return true;
}

// Climbs parents until the one whose parent is the root (or that has no parent), then takes that
// window's rectangle.
bool XDisplay::OuterRect(unsigned long window, Rect& out)
{
    if (!x || !window)
        return false;
    // The ancestor just below the root: the manager's frame, or the window itself.
    Window top = window;
    for (;;) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(x, top, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            break;
        top = parent;
    }
    return ClientRect(top, out);
}

void XDisplay::Resize(unsigned long window, int newWidth, int newHeight)
{
    if (!x || !window)
        return;
    // Only a request: a window manager may change or refuse it, and nothing here waits for the
    // result.
    XResizeWindow(x, window, static_cast<unsigned>(newWidth), static_cast<unsigned>(newHeight));
    XFlush(x);
}

void XDisplay::Flush(int gapMs)
{
    // Makes the server process every queued request, so faked events are in before the pause
    // starts. There is no null check, so callers must check x first.
    XSync(x, False);
    if (gapMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
}

void XDisplay::MoveTo(int px, int py, int gapMs)
{
    if (!x)
        return;
    // Screen -1 means the current screen; the coordinates are absolute on the root.
    XTestFakeMotionEvent(x, -1, px, py, CurrentTime);
    Flush(gapMs);
}

void XDisplay::Click(int px, int py, int gapMs)
{
    if (!x)
        return;
    // Moves, then presses and releases button 1 with 40 ms after each of those steps; gapMs
    // follows only the release.
    MoveTo(px, py, 40);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    Flush(40);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    Flush(gapMs);
}

void XDisplay::Key(const std::string& key, bool down)
{
    const KeySym symbol = XStringToKeysym(key.c_str());
    // A name that is no keysym, or a keysym with no keycode, sends nothing without any error.
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(x, symbol);
    if (code)
        XTestFakeKeyEvent(x, code, down ? True : False, CurrentTime);
}

void XDisplay::Tap(const std::string& key, int gapMs)
{
    if (!x)
        return;
    Key(key, true);
    Flush(gapMs);
    Key(key, false);
    Flush(gapMs);
}

void XDisplay::Chord(const std::vector<std::string>& keys, int gapMs)
{
    if (!x)
        return;
    // Presses in order and releases in reverse, so Alt_L+Return lets go of Return before Alt_L.
    for (const std::string& key : keys) {
        Key(key, true);
        Flush(gapMs);
    }
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        Key(*it, false);
        Flush(gapMs);
    }
}

// Sends each character as the keysym named by that one character, so a character whose name is no
// keysym is dropped by Key. For example, "Kai" gives Shift_L+k, a, i.
void XDisplay::Type(const std::string& text, int gapMs)
{
    for (char c : text) {
        const std::string key(1, c);
        if (c >= 'A' && c <= 'Z')
            Chord({"Shift_L", std::string(1, static_cast<char>(c - 'A' + 'a'))}, gapMs);
        else
            Tap(key, gapMs);
    }
}

// Returns a picture of width 0 when there is no connection or XGetImage fails, which is what
// callers test for. The alpha byte is always forced to 0xFF.
Picture XDisplay::Capture()
{
    Picture picture;
    if (!x)
        return picture;
    XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return picture;
    picture.width = width;
    picture.height = height;
    picture.argb.resize(static_cast<size_t>(width) * height);
    // Only 32-bit little-endian images are read directly as words; any other layout goes through
    // XGetPixel.
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int yy = 0; yy < height; ++yy) {
        // Rows are bytes_per_line apart, which can be more than width times 4.
        const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + static_cast<size_t>(yy) *
                                                                                   image->bytes_per_line);
        for (int xx = 0; xx < width; ++xx) {
            const std::uint32_t p = direct ? row[xx] : static_cast<std::uint32_t>(XGetPixel(image, xx, yy));
            picture.argb[static_cast<size_t>(yy) * width + xx] = 0xFF000000u | (p & 0xFFFFFFu);
        }
    }
    XDestroyImage(image);
    return picture;
}

} // namespace desktop
