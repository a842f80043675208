#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "timer/ThreadPriority.h"
#include "timer/TickHandOff.h"
#include "timer/WaitClock.h"

// The worker of a thread-driven timer and the flags it shares with the owner thread. The worker
// waits for the interval, then hands the tick to the owner thread through the hand-off and
// blocks until it has been handled there, so ticks never overlap and never queue. Everything
// but the worker itself (properties, OnTick, OnError, destruction) belongs to the owner thread.
class TTimerThread {
public:
    // The intervals are measured by Clock, which must outlive the timer.
    explicit TTimerThread(TTickHandOff& HandOff, TWaitClock& Clock = SteadyWaitClock());
    // Ends the worker like Terminate().
    ~TTimerThread();
    TTimerThread(const TTimerThread&) = delete;
    TTimerThread& operator=(const TTimerThread&) = delete;

    // Run on the owner thread at each tick while Enabled.
    std::function<void()> OnTick;
    // Run on the owner thread, queued, when an exception escaped OnTick; the worker has ended
    // then and no tick comes any more.
    std::function<void(std::exception_ptr)> OnError;

    bool Enabled() const { return EnabledFlag.load(); }
    // Enabling (with Interval above 0) starts a full interval; setting the current value does
    // nothing. The worker is started at the first enabling; a std::system_error from starting
    // it leaves the timer disabled.
    void SetEnabled(bool Value);
    uint16_t Interval() const { return IntervalMs.load(); }
    // Taken up at the next wait; a wait under way keeps its time-out.
    void SetInterval(uint16_t Value);
    // Reads back what was written; the worker applies it as soon as it is written.
    TThreadPriority Priority() const { return PriorityValue.load(); }
    void SetPriority(TThreadPriority Value);

    // Disables the timer, marks the worker terminated, wakes it and waits for it to end, serving
    // the hand-off meanwhile so that a worker caught in a delivery can finish (the delivered tick
    // is dropped). Must not be called from inside OnTick. Does nothing the second time.
    void Terminate();
    // Whether the worker has left its loop (after Terminate or an error in OnTick).
    bool Ended() const { return Finished.load(); }

private:
    void Run();
    // Waits until the deadline or a wake-up; returns true when the wait timed out.
    bool WaitInterval(std::unique_lock<std::mutex>& Lock);
    void ApplyPendingPriority();
    // Runs on the owner thread: the tick is dropped when the timer was disabled on its way.
    void Tick(std::exception_ptr& Failure);

    TTickHandOff& HandOff;
    TWaitClock& Clock;

    std::mutex M;
    std::condition_variable WakeCv;  // worker waits here: wake event, resume, priority, end
    std::condition_variable EndCv;   // owner waits here for the worker to end
    bool WakeSignalled = false;      // auto-reset: a wait it ends gives no tick
    bool Resumed = false;            // set by enabling with Interval > 0; ends the sleep
    bool PriorityPending = true;     // the worker starts with tpNormal, not its creator's level

    std::atomic<bool> EnabledFlag{false};
    std::atomic<uint16_t> IntervalMs{1000};
    std::atomic<TThreadPriority> PriorityValue{TThreadPriority::tpNormal};
    std::atomic<bool> Terminated{false};
    std::atomic<bool> Finished{false};

    // Owner thread only.
    std::thread Worker;
    bool Terminating = false;
};
