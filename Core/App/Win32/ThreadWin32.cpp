/*
 * Runs a task's loop on a system thread that the object creates itself. Start lists the object in
 * the application's threads, creates the thread suspended, sets its priority and then resumes it.
 * ThreadEntry records the new thread's id and calls Run, which updates once per pass with the
 * elapsed time until IsDone. The destructor waits for that thread to end, unless it runs on that
 * thread, and then closes the handle.
 */
#include "Core/App/Win32/ThreadWin32.h"
#include "Core/App/Application.h"
#include "Core/App/TimerLocal.h"

namespace app {

ThreadWin32::ThreadWin32(bool autoDelete, bool stopWhenChildrenDone, bool keepsParentRunning, bool threadSafe)
    : ThreadBase(autoDelete, stopWhenChildrenDone, keepsParentRunning, threadSafe)
{
}

ThreadWin32::~ThreadWin32()
{
    if (ownsThread && handle) {
        // The parent deletes a thread once it is done, so its loop is about to end.
        if (GetCurrentThreadId() != ownerThreadId)
            WaitForSingleObject(handle, INFINITE);
        CloseThreadHandle(handle);
    }
}

DWORD ThreadWin32::ThreadEntry(LPVOID self)
{
    auto* thread = static_cast<ThreadWin32*>(self);
    // Set on the new thread itself, so the id is the running thread's own.
    thread->ownerThreadId = GetCurrentThreadId();
    thread->Run();
    return 0;
}

bool ThreadWin32::Start(int priority)
{
    // A second Start on an object that already has a thread returns false and creates nothing.
    if (ownsThread)
        return false;
    GetApplication()->threads.push_back(this);
    // Created suspended, so the priority is already set before the first pass runs.
    handle = CreateThread(nullptr, 0, &ThreadWin32::ThreadEntry, this, CREATE_SUSPENDED, nullptr);
    if (!handle) {
        // Taken off the list again, so a failed Start leaves no entry for the application's Tick.
        GetApplication()->threads.remove(this);
        return false;
    }
    ownsThread = true;
    SetPriority(priority);
    ResumeThread(handle);
    return true;
}

void ThreadWin32::Run()
{
    TimerLocal timer;
    while (!IsDone()) {
        const float dt = timer.Update();
        // A failed frame only ends that pass early; the next one starts as usual.
        if (!paused)
            (void)Update(dt);
        // Checked again so that a pass which ends the loop does not wait for a pass that never
        // comes.
        if (!IsDone())
            WaitForNextPass();
    }
}

void ThreadWin32::SetPriority(int level)
{
    if (!ownsThread)
        return;
    // Level 0 gives idle, 1 below normal, 3 above normal, 4 highest and 5 time critical; 2 and any
    // other value stay normal.
    int priority = THREAD_PRIORITY_NORMAL;
    switch (level) {
    case 0:
        priority = THREAD_PRIORITY_IDLE;
        break;
    case 1:
        priority = THREAD_PRIORITY_BELOW_NORMAL;
        break;
    case 3:
        priority = THREAD_PRIORITY_ABOVE_NORMAL;
        break;
    case 4:
        priority = THREAD_PRIORITY_HIGHEST;
        break;
    case 5:
        priority = THREAD_PRIORITY_TIME_CRITICAL;
        break;
    default:
        break;
    }
    SetThreadPriority(handle, priority);
}

} // namespace app
