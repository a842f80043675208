#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// The time a timer's worker reads and waits by: the machine's steady clock, or in tests a clock
// they step by hand, so that what each wait gives is exact whatever the machine's load.
class TWaitClock {
public:
    using TTime = std::chrono::steady_clock::time_point;
    virtual ~TWaitClock() = default;
    virtual TTime Now() = 0;
    // Waits on Wake, Lock held (released while waiting), until Deadline or a notification;
    // may return sooner, as condition variables do.
    virtual void WaitUntil(std::condition_variable& Wake, std::unique_lock<std::mutex>& Lock,
                           TTime Deadline) = 0;
};

// The steady clock, shared by every timer.
TWaitClock& SteadyWaitClock();
