/*
 * Hosts one top-level window as a task. Create brings forward an existing window with the same
 * class and caption and stops the application when it finds one; otherwise it registers the class,
 * creates the window, stores the object in the window's user data and starts a timer. WindowProc
 * routes each message to its object, and HandleMessage turns them into window state (active,
 * minimized, position, client size) and calls on the input object and its listener. Tick carries
 * out a requested close and dispatches at most one message for this window per pass.
 * EnumerateMonitors fills a list with each monitor's full and work area.
 */
#include "Core/App/Win32/WindowWin32.h"
#include "Core/App/Application.h"
#include "Core/Base/CriticalSection.h"
#include "Core/Base/Log.h"
#include "Core/Input/Win32/InputWin32.h"

namespace app {

namespace {

// The window whose CreateWindowExW is running: its procedure has no user data yet.
WindowWin32* gCreatingWindow = nullptr;

// GET_X_LPARAM and GET_Y_LPARAM give signed values, so a point left of or above the client area
// stays negative instead of wrapping.
input::point MessagePoint(LPARAM lParam)
{
    return input::point{static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam))};
}

} // namespace

WindowWin32::WindowWin32(input::InputWin32* input) : base::Task(false, false, true, true), input(input)
{
    className = ClassName;
}

WindowWin32::~WindowWin32()
{
    // destroyIssued keeps a window that Tick already destroyed from getting a second
    // DestroyWindow.
    if (hwnd && !destroyIssued) {
        destroyIssued = 1;
        DestroyWindow(hwnd);
    }
}

GEResultEnum WindowWin32::OnStart()
{
    return GE_OK;
}

bool WindowWin32::CanClose()
{
    return true;
}

void WindowWin32::OnActivate() {}

void WindowWin32::OnDeactivate() {}

void WindowWin32::OnCreated() {}

bool WindowWin32::BringForward(const std::wstring& caption)
{
    // Matches on class name and exact caption together, so a window of another class with the same
    // title is not found.
    const HWND found = FindWindowW(ClassName, caption.c_str());
    if (!found)
        return false;
    ShowWindow(found, SW_RESTORE);
    return true;
}

GEResultEnum WindowWin32::Create(const point& windowPosition, const size& outerSize, const size& innerSize,
                                 bool isWindowed, const std::wstring& windowCaption)
{
    caption = windowCaption;
    className = ClassName;

    if (BringForward(caption)) {
        // Otherwise the copy would end without a word, as if it had not started.
        GE_LOG(L"%s is already running: its window was brought forward, and this copy ends.\n") << caption;
        // Create still returns GE_OK but no window exists and created stays 0, so Tick does
        // nothing; secondInstance tells the rest of the program why it stops.
        Application* application = GetApplication();
        application->secondInstance = 1;
        application->Stop();
        return GE_OK;
    }

    position = windowPosition;
    windowSize = outerSize;
    clientSize = innerSize;
    windowed = isWindowed ? 1 : 0;
    // A full-screen window is not placed at creation; it becomes placed once SwitchWindowMode
    // makes it windowed.
    placed = windowed;
    instance = GetModuleHandleW(nullptr);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = ClassStyle;
    windowClass.lpfnWndProc = &WindowWin32::WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(109));
    windowClass.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(108));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(6));
    windowClass.lpszClassName = className.c_str();
    RegisterClassExW(&windowClass);

    {
        // Messages sent during CreateWindowExW reach WindowProc before the user data is set;
        // gCreatingWindow routes them here, and the section keeps another Create from replacing it
        // meanwhile.
        CriticalSection& section = GlobalCriticalSection();
        section.Lock();
        gCreatingWindow = this;
        hwnd = CreateWindowExW(0, className.c_str(), caption.c_str(),
                               windowed ? WindowedStyle : FullScreenStyle, position.x, position.y,
                               windowSize.width, windowSize.height, nullptr, nullptr, instance, nullptr);
        if (!hwnd) {
            gCreatingWindow = nullptr;
            section.Unlock();
            GE_LOG(L"Failed to create the window.\n");
            return GE_FAIL;
        }
        // From here WindowProc finds the object through the user data, so gCreatingWindow can be
        // cleared.
        SetWindowLongW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
        gCreatingWindow = nullptr;
        // Each WM_TIMER polls the pointer through TestPointerLeave.
        SetTimer(hwnd, TimerId, TimerPeriodMs, nullptr);
        section.Unlock();
    }
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);

    accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(109));
    // Tick ignores the window until this is set, after the window is shown.
    created = 1;
    OnCreated();
    return GE_OK;
}

GEResultEnum WindowWin32::Tick(float)
{
    if (!created || IsDone())
        return GE_OK;
    // OnStop only sets closeRequested; the window is destroyed here at the next pass, and the
    // resulting WM_DESTROY sets finished.
    if (closeRequested && !destroyIssued) {
        destroyIssued = 1;
        DestroyWindow(hwnd);
    }
    MSG msg;
    // Only this window's messages, and one per pass; a backlog drains over several passes.
    if (PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return GE_OK;
}

void WindowWin32::OnStop()
{
    closeRequested = 1;
}

GEResultEnum WindowWin32::SwitchWindowMode(const size& newSize, bool isWindowed)
{
    const u8 newWindowed = isWindowed ? 1 : 0;
    // Same mode and same outer size: nothing changes, not even visibility or focus.
    if (newWindowed == windowed && newSize.width == windowSize.width && newSize.height == windowSize.height)
        return GE_OK;
    windowSize = newSize;
    windowed = newWindowed;
    ShowWindow(hwnd, SW_HIDE);
    int x = 0, y = 0;
    // Windowed mode returns to the last position stored on WM_MOVE; full screen goes to 0,0 at the
    // new size.
    if (windowed) {
        SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(WindowedStyle));
        x = position.x;
        y = position.y;
        placed = 1;
    } else {
        SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(FullScreenStyle));
    }
    SetWindowPos(hwnd, windowed ? HWND_NOTOPMOST : HWND_TOP, x, y, windowSize.width, windowSize.height,
                 windowed ? SWP_SHOWWINDOW | SWP_FRAMECHANGED
                          : SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_NOZORDER);
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    return GE_OK;
}

void WindowWin32::UpdateCursor()
{
    // The arrow shows when asked for, or while a windowed game's pointer is outside its client
    // area; otherwise the cursor is hidden.
    if (showSystemCursor || (windowed && !pointerInside))
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    else
        SetCursor(nullptr);
}

void WindowWin32::UpdateActive()
{
    // Minimizing while the application has focus gives 0, so OnDeactivate runs and mouse capture
    // is released; a repeat of the same state calls nothing.
    const u8 now = (appActive && !minimized) ? 1 : 0;
    if (now == active)
        return;
    active = now;
    if (active) {
        OnActivate();
    } else {
        OnDeactivate();
        ReleaseCapture();
    }
}

LRESULT CALLBACK WindowWin32::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* window = reinterpret_cast<WindowWin32*>(GetWindowLongW(hwnd, GWL_USERDATA));
    if (!window)
        window = gCreatingWindow;
    // A message for a window with no object and no window being created gets the default handling.
    if (!window)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    return window->HandleMessage(hwnd, message, wParam, lParam);
}

void WindowWin32::StoreButton(LPARAM lParam, int buttonIndex, u32 state)
{
    // The listener is then called with input->position, so it receives the click in virtual
    // coordinates.
    input->position = input->converter->ScreenToVirtual(MessagePoint(lParam));
    input->buttonState[buttonIndex] = state;
}

void WindowWin32::TestPointerLeave()
{
    // The client rectangle in screen coordinates, right and bottom exclusive: an 800x600 client at
    // screen 100,50 counts as inside for x 100 to 899 and y 50 to 649.
    POINT topLeft{0, 0};
    POINT bottomRight{clientSize.width, clientSize.height};
    ClientToScreen(hwnd, &topLeft);
    ClientToScreen(hwnd, &bottomRight);
    POINT cursor{};
    if (!GetCursorPos(&cursor))
        return;
    // The WindowFromPoint test makes a spot covered by another window count as outside even within
    // the rectangle.
    const u8 inside = (WindowFromPoint(cursor) == hwnd && topLeft.x <= cursor.x && cursor.x < bottomRight.x &&
                       topLeft.y <= cursor.y && cursor.y < bottomRight.y)
                          ? 1
                          : 0;
    if (inside == pointerInside)
        return;
    // Leaving gives input one last move at the pointer's client position, which may be out of
    // range (say x = -3), then the listener's leave; entering only updates the cursor.
    if (!inside) {
        const input::point relative{static_cast<float>(cursor.x - topLeft.x),
                                    static_cast<float>(cursor.y - topLeft.y)};
        input->OnMouseMove(relative);
        input->position = input->converter->ScreenToVirtual(relative);
        input->listener->OnMouseLeave(input->position);
    }
    pointerInside = inside;
    UpdateCursor();
}

LRESULT WindowWin32::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
    case WM_SYSCOLORCHANGE:
    case WM_ENDSESSION:
    case WM_DISPLAYCHANGE:
        return 0;
    case WM_DESTROY:
        finished = 1;
        return 0;
    case WM_MOVE:
        // Only a normally shown window stores its position, so a minimized or maximized state
        // never replaces the windowed position, and full screen never stores one.
        if (window == hwnd && windowed) {
            WINDOWPLACEMENT placement{};
            placement.length = sizeof(placement);
            if (GetWindowPlacement(window, &placement) &&
                (placement.showCmd == SW_SHOWNORMAL || placement.showCmd == SW_SHOW)) {
                position.x = placement.rcNormalPosition.left;
                position.y = placement.rcNormalPosition.top;
            }
        }
        return 0;
    case WM_SIZE:
        // A size with zero width or height keeps the previous client size.
        minimized = wParam == SIZE_MINIMIZED ? 1 : 0;
        // Keep the pointer test on the real client area after a mode switch.
        if (!minimized && LOWORD(static_cast<std::uintptr_t>(lParam)) &&
            HIWORD(static_cast<std::uintptr_t>(lParam)))
            clientSize = size{LOWORD(static_cast<std::uintptr_t>(lParam)),
                              HIWORD(static_cast<std::uintptr_t>(lParam))};
        UpdateActive();
        return 0;
    case WM_ENABLE:
        // While disabled, answering 0 to WM_QUERYOPEN keeps a minimized window from being
        // restored.
        disabled = wParam == 0 ? 1 : 0;
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        OnPaint();
        return 0;
    }
    case WM_CLOSE:
        // When CanClose says no, the message is swallowed and the default handling, which would
        // destroy the window, never runs.
        if (CanClose())
            Stop();
        return 0;
    case WM_QUERYOPEN:
        if (disabled)
            return 0;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_ACTIVATEAPP:
        appActive = wParam ? 1 : 0;
        if (window == hwnd)
            UpdateActive();
        return 0;
    case WM_SETCURSOR:
        UpdateCursor();
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (wParam == VK_MENU)
            altDown = 1;
        // Alt+Enter only sets switchModeRequested: the Enter is not passed to input, and altDown
        // is cleared so one press asks for one switch.
        if (altDown && wParam == VK_RETURN) {
            switchModeRequested = 1;
            altDown = 0;
            return 0;
        }
        // Other keys reach input and then the default handling, so system key combinations keep
        // working.
        input->OnKeyMessage(static_cast<unsigned>(wParam), static_cast<unsigned>(lParam));
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (wParam == VK_MENU)
            altDown = 0;
        // A release names no key; which key went up shows in the key states at the next poll.
        input->listener->OnKeyUp(0);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_CHAR:
    case WM_SYSCHAR:
        // Character messages are dropped; no text arrives through this window.
        return 0;
    case WM_COMMAND:
        // The close command destroys the window at once, without asking CanClose.
        if (LOWORD(wParam) == CloseCommand) {
            DestroyWindow(window);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_TIMER:
        TestPointerLeave();
        return 0;
    case WM_MOUSEMOVE:
        input->OnMouseMove(MessagePoint(lParam));
        return 0;
    case WM_LBUTTONDOWN:
        // Buttons use index 1 for left and 3 for right.
        StoreButton(lParam, 1, input::InputWin32::ButtonDown);
        input->listener->OnMouseDown(input->position, 1);
        return 0;
    case WM_LBUTTONUP:
        StoreButton(lParam, 1, input::InputWin32::ButtonUp);
        input->listener->OnMouseUp(input->position, 1);
        return 0;
    case WM_LBUTTONDBLCLK:
        StoreButton(lParam, 1, input::InputWin32::ButtonDoubleClicked);
        input->listener->OnMouseDoubleClick(input->position, 1);
        return 0;
    case WM_RBUTTONDOWN:
        StoreButton(lParam, 3, input::InputWin32::ButtonDown);
        input->listener->OnMouseDown(input->position, 3);
        return 0;
    case WM_RBUTTONUP:
        StoreButton(lParam, 3, input::InputWin32::ButtonUp);
        input->listener->OnMouseUp(input->position, 3);
        return 0;
    case WM_RBUTTONDBLCLK:
        StoreButton(lParam, 3, input::InputWin32::ButtonDoubleClicked);
        input->listener->OnMouseDoubleClick(input->position, 3);
        return 0;
    case WM_MOUSEWHEEL: {
        // The wheel message carries a screen position; the others client positions.
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(window, &at);
        input->position = input->converter->ScreenToVirtual(
            input::point{static_cast<float>(at.x), static_cast<float>(at.y)});
        input->listener->OnMouseWheel(input->position, GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

BOOL CALLBACK MonitorEnumProc(HMONITOR monitor, HDC, RECT*, LPARAM data)
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    // Returning FALSE stops the enumeration, so the list holds only the monitors read before the
    // failure.
    if (!GetMonitorInfoA(monitor, &info))
        return FALSE;
    MonitorInfo entry;
    entry.x = info.rcMonitor.left;
    entry.y = info.rcMonitor.top;
    entry.width = info.rcMonitor.right - info.rcMonitor.left;
    entry.height = info.rcMonitor.bottom - info.rcMonitor.top;
    entry.workX = info.rcWork.left;
    entry.workY = info.rcWork.top;
    entry.workWidth = info.rcWork.right - info.rcWork.left;
    entry.workHeight = info.rcWork.bottom - info.rcWork.top;
    entry.primary = (info.dwFlags & MONITORINFOF_PRIMARY) ? 1 : 0;
    reinterpret_cast<MonitorList*>(data)->push_back(entry);
    return TRUE;
}

void EnumerateMonitors(MonitorList& list)
{
    // Cleared first, so the list holds this enumeration's monitors alone.
    list.clear();
    EnumDisplayMonitors(nullptr, nullptr, &MonitorEnumProc, reinterpret_cast<LPARAM>(&list));
}

} // namespace app
