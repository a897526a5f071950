// The Win32 window stand-in on a real X display without a window manager: a click
// activates the window it lands on, as Windows does. Nothing else would give it the
// focus back there, and a full-screen game stops drawing while it has not.
#include "Platform/Win32/WinSdl.h"
#include "Platform/Win32/Windows.h"
#include "tests/Support/XServer.h"
#include <SDL.h>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <thread>
// Xlib's macros (None, Bool, Status) last, after the headers they would break.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

std::map<HWND, bool> gActive; // as the last WM_ACTIVATEAPP of each window said

LRESULT ActivationProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ACTIVATEAPP)
        gActive[hwnd] = wParam != 0;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Dispatches the window messages until `done` holds or ten seconds pass.
bool PumpUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(WinWindowFocus, AClickGivesTheFocusBackWithoutAWindowManager)
{
    XServer server;
    ASSERT_TRUE(server.Start("640x480x24")) << "Xvfb is missing (scripts/setup.sh --tests)";
    setenv("DISPLAY", server.display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);

    WNDCLASSEXW c{};
    c.cbSize = sizeof(c);
    c.lpfnWndProc = &ActivationProc;
    c.lpszClassName = L"FocusClass";
    RegisterClassExW(&c);
    // The game's window covers the screen; another program's window lies on it.
    HWND game = CreateWindowExW(0, L"FocusClass", L"game", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                nullptr, nullptr);
    HWND other = CreateWindowExW(0, L"FocusClass", L"other", WS_POPUP, 40, 40, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(game && other);
    ShowWindow(game, SW_SHOW);
    ShowWindow(other, SW_SHOW);
    ASSERT_TRUE(PumpUntil([] { return true; }));

    // The focus goes to the other window, as a program that grabs it would do.
    SDL_SetWindowInputFocus(Win32_SdlWindow(other));
    ASSERT_TRUE(PumpUntil([&] { return gActive[other] && !gActive[game]; }))
        << "the other window takes the focus from the game";

    // The player clicks the game where the other window does not cover it.
    Display* display = XOpenDisplay(server.display.c_str());
    ASSERT_NE(display, nullptr);
    XTestFakeMotionEvent(display, 0, 500, 400, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XFlush(display);
    EXPECT_TRUE(PumpUntil([&] { return gActive[game] && !gActive[other]; }))
        << "the click makes the game the active window again";
    XCloseDisplay(display);

    DestroyWindow(other);
    DestroyWindow(game);
}

} // namespace
