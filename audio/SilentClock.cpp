/*
 * Calls the tick on its own thread, pausing up to 5 ms between calls, until the destructor sets
 * the stop flag, wakes the thread and joins it.
 */
#include "audio/SilentClock.h"

#include <chrono>
#include <utility>

TSilentClock::TSilentClock(std::function<void()> Tick) : FTick(std::move(Tick)) {
    FThread = std::thread(&TSilentClock::Run, this);
}

TSilentClock::~TSilentClock() {
    {
        std::lock_guard<std::mutex> Lock(FLock);
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
}

void TSilentClock::Run() {
    std::unique_lock<std::mutex> Wait(FLock);
    while (!FStop) {
        // The destructor can set FStop while a tick runs.
        Wait.unlock();
        FTick();
        Wait.lock();
        FWake.wait_for(Wait, std::chrono::milliseconds(5), [this] { return FStop; });
    }
}
