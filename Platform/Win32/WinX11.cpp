/*
 * Asks the X server behind SDL's windows whether a freedesktop window manager is alive, what frame
 * it puts around a window, and how wide SDL's X11 message box will draw each character. X11Of
 * takes the Display and Window out of SDL's window-manager info, and WindowProperty reads fixed
 * counts of 32-bit property items; the window-manager check and the frame request are built on
 * both. The frame request runs the check first, since a stale supporting window would leave it
 * waiting on a request no manager answers. The text measure opens and closes its own connection to
 * $DISPLAY, so it needs no SDL window.
 */
#include "Platform/Win32/WinX11.h"
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace win32 {

namespace {

// False for a null window, a driver other than X11 (Wayland or offscreen, for example) or a null
// display; SDL_VERSION must fill info.version before the query.
bool X11Of(SDL_Window* window, Display*& display, Window& xwindow)
{
    if (!window)
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    xwindow = info.info.x11.window;
    return display != nullptr;
}

// The first 32-bit item of a window's property of type `type`.
bool WindowProperty(Display* display, Window window, Atom property, Atom type, long count, long* out)
{
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, count, False, type, &actualType,
                                          &format, &items, &after, &data);
    // Succeeds only when the type matches, the format is 32 and at least `count` items came back;
    // otherwise `out` keeps what it held. Xlib hands format-32 data over as longs, hence the cast.
    const bool ok =
        status == Success && actualType == type && format == 32 && items >= static_cast<unsigned long>(count);
    if (ok) {
        const long* values = reinterpret_cast<const long*>(data);
        for (long i = 0; i < count; ++i)
            out[i] = values[i];
    }
    if (data)
        XFree(data);
    return ok;
}

// Errors of the check (a stale supporting window) are expected: they only mean "no".
int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

// The fonts SDL's X11 box asks for (a font set of any character set, or the Latin-1
// font alone), in the character sets whose fonts the set may take for the text.
constexpr const char* kBoxFonts[] = {"-*-*-medium-r-normal--*-120-*-*-*-*-iso8859-1",
                                     "-*-*-medium-r-normal--*-120-*-*-*-*-iso10646-1"};

// The advance of `c` in `font`; a character the font lacks counts as its widest.
int Advance(const XFontStruct& font, wchar_t c)
{
    const auto code = static_cast<unsigned long>(c);
    const unsigned long row = code >> 8, column = code & 0xFF;
    // The number of glyphs in one row of a two-byte font's table.
    const unsigned long columns = font.max_char_or_byte2 - font.min_char_or_byte2 + 1;
    unsigned long index = 0;
    if (font.min_byte1 == 0 && font.max_byte1 == 0) {
        // One row: the whole code is the column.
        if (code < font.min_char_or_byte2 || code > font.max_char_or_byte2)
            return font.max_bounds.width;
        index = code - font.min_char_or_byte2;
    } else {
        if (row < font.min_byte1 || row > font.max_byte1 || column < font.min_char_or_byte2 ||
            column > font.max_char_or_byte2)
            return font.max_bounds.width;
        // With min_byte1 0 and columns 0x20 to 0x7E (95 per row), code 0x0141 is row 1, column
        // 0x41, so index 95 + 33 = 128.
        index = (row - font.min_byte1) * columns + (column - font.min_char_or_byte2);
    }
    // Without a per-character table every glyph has the font's maximum width.
    if (!font.per_char)
        return font.max_bounds.width;
    const XCharStruct& glyph = font.per_char[index];
    // All-zero metrics mark a hole in the table, not a real zero-width glyph.
    const bool missing = glyph.width == 0 && glyph.lbearing == 0 && glyph.rbearing == 0 &&
                         glyph.ascent == 0 && glyph.descent == 0;
    return missing ? font.max_bounds.width : glyph.width;
}

} // namespace

bool X11MeasureBoxText(const std::wstring& text, BoxTextMeasure& out)
{
    // A connection of its own, from $DISPLAY, closed again before returning.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    std::vector<XFontStruct*> fonts;
    for (const char* name : kBoxFonts)
        if (XFontStruct* font = XLoadQueryFont(display, name))
            fonts.push_back(font);
    const int screen = DefaultScreen(display);
    out.screenWidth = DisplayWidth(display, screen);
    out.screenHeight = DisplayHeight(display, screen);
    out.lineHeight = 0;
    out.advances.clear();
    // The tallest of the loaded fonts; zero when none loaded.
    for (const XFontStruct* font : fonts)
        out.lineHeight = std::max(out.lineHeight, font->ascent + font->descent);
    for (wchar_t c : text) {
        // operator[] starts a new character at zero, and repeats of a character reuse its entry.
        int& advance = out.advances[c];
        for (const XFontStruct* font : fonts)
            advance = std::max(advance, Advance(*font, c));
    }
    for (XFontStruct* font : fonts)
        XFreeFont(display, font);
    XCloseDisplay(display);
    // The screen size is filled in even when no font loaded, but the answer is still false.
    return !fonts.empty();
}

bool X11WindowManagerRuns(SDL_Window* window)
{
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Of(window, display, xwindow))
        return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    long supporting = 0;
    if (!WindowProperty(display, DefaultRootWindow(display), check, XA_WINDOW, 1, &supporting))
        return false;
    // The supporting window names itself while its manager lives.
    XSync(display, False);
    // The first XSync delivers earlier errors to the old handler; the handler is process-wide, so
    // it is swapped only around this one read.
    auto previous = XSetErrorHandler(&IgnoreError);
    long self = 0;
    const bool alive = WindowProperty(display, static_cast<Window>(supporting), check, XA_WINDOW, 1, &self) &&
                       self == supporting;
    // Makes any error of the read on a vanished window arrive while IgnoreError is still
    // installed.
    XSync(display, False);
    XSetErrorHandler(previous);
    return alive;
}

bool X11RequestFrameExtents(SDL_Window* window, int waitMs, FrameExtents& out)
{
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Of(window, display, xwindow) || !X11WindowManagerRuns(window))
        return false;
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    long values[4] = {0, 0, 0, 0};
    // A frame already known is returned at once, without a request.
    if (!WindowProperty(display, xwindow, extents, XA_CARDINAL, 4, values)) {
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = xwindow;
        request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
        request.xclient.format = 32;
        // Sent to the root window with the redirect masks, so the window manager and not the
        // window receives it.
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &request);
        XFlush(display);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        bool answered = false;
        // Polls every 5 ms; with waitMs 0 the loop never runs and the call fails. XSync brings the
        // property change the manager made up to date before each read.
        while (!answered && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            XSync(display, False);
            answered = WindowProperty(display, xwindow, extents, XA_CARDINAL, 4, values);
        }
        if (!answered)
            return false;
    }
    // The property's order is left, right, top, bottom.
    out.left = static_cast<int>(values[0]);
    out.right = static_cast<int>(values[1]);
    out.top = static_cast<int>(values[2]);
    out.bottom = static_cast<int>(values[3]);
    return true;
}

} // namespace win32
