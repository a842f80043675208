#include "timer/TimerThread.h"

#include <chrono>

TTimerThread::TTimerThread(TTickHandOff& HandOff, TWaitClock& Clock)
    : HandOff(HandOff), Clock(Clock) {}

TTimerThread::~TTimerThread() {
    Terminate();
}

void TTimerThread::SetEnabled(bool Value) {
    if (Value == EnabledFlag.load()) return;
    std::unique_lock Lock(M);
    EnabledFlag = Value;
    if (!Value || IntervalMs.load() == 0 || Terminating) return;
    // Enabling ends the current wait without a tick, so the first tick comes a full interval
    // from now, and wakes a sleeping worker.
    WakeSignalled = true;
    Resumed = true;
    if (!Worker.joinable()) {
        try {
            Worker = std::thread([this] { Run(); });
        } catch (...) {
            EnabledFlag = false;
            throw;
        }
    }
    Lock.unlock();
    WakeCv.notify_all();
}

void TTimerThread::SetInterval(uint16_t Value) {
    IntervalMs = Value;
}

void TTimerThread::SetPriority(TThreadPriority Value) {
    {
        std::lock_guard Lock(M);
        PriorityValue = Value;
        PriorityPending = true;
    }
    WakeCv.notify_all();
}

void TTimerThread::Terminate() {
    if (Terminating) return;
    Terminating = true;
    {
        std::lock_guard Lock(M);
        EnabledFlag = false;
        Terminated = true;
        WakeSignalled = true;
    }
    WakeCv.notify_all();
    if (!Worker.joinable()) {
        Finished = true;
        return;
    }
    // A delivery blocks the worker until this thread has run it, so keep serving them (Tick
    // drops them now that the timer is disabled) until the worker has left its loop.
    std::unique_lock Lock(M);
    while (!Finished.load()) {
        Lock.unlock();
        HandOff.Serve();
        Lock.lock();
        EndCv.wait_for(Lock, std::chrono::milliseconds(2), [this] { return Finished.load(); });
    }
    Lock.unlock();
    Worker.join();
}

void TTimerThread::ApplyPendingPriority() {
    if (!PriorityPending) return;
    PriorityPending = false;
    ApplyThreadPriority(PriorityValue.load());
}

bool TTimerThread::WaitInterval(std::unique_lock<std::mutex>& Lock) {
    // An absolute deadline, so that wake-ups for other reasons (a new priority, spurious ones)
    // neither end the wait nor lengthen it.
    const auto Deadline = Clock.Now() + std::chrono::milliseconds(IntervalMs.load());
    for (;;) {
        ApplyPendingPriority();
        if (WakeSignalled) {
            WakeSignalled = false;
            return false;
        }
        if (Terminated.load()) return false;
        if (Clock.Now() >= Deadline) return true;
        Clock.WaitUntil(WakeCv, Lock, Deadline);
    }
}

void TTimerThread::Tick(std::exception_ptr& Failure) {
    if (!EnabledFlag.load() || !OnTick) return;
    try {
        OnTick();
    } catch (...) {
        Failure = std::current_exception();
    }
}

void TTimerThread::Run() {
    std::exception_ptr Failure;
    std::unique_lock Lock(M);
    while (!Terminated.load()) {
        ApplyPendingPriority();
        if (!EnabledFlag.load()) {
            // Asleep until enabled with an interval above 0 (enabling with 0 leaves it asleep).
            // A new priority is taken up here without leaving the sleep: only enabling may
            // start a wait.
            Resumed = false;
            while (!Resumed && !Terminated.load()) {
                WakeCv.wait(Lock,
                            [this] { return Resumed || Terminated.load() || PriorityPending; });
                ApplyPendingPriority();
            }
            continue;
        }
        if (!WaitInterval(Lock) || Terminated.load() || !EnabledFlag.load()) continue;
        Lock.unlock();
        try {
            HandOff.Invoke([this, &Failure] { Tick(Failure); });
        } catch (...) {
            Failure = std::current_exception();
        }
        if (Failure) {
            // Reported on the owner thread after the delivery has returned, so that an error
            // display there cannot hold the worker; the worker ends, no tick comes any more.
            // The worker keeps no reference, so the error is released on the owner thread.
            HandOff.Post([this, Failure = std::move(Failure)] {
                if (!Terminating && OnError) OnError(Failure);
            });
            Lock.lock();
            break;
        }
        Lock.lock();
    }
    Finished = true;
    Lock.unlock();
    EndCv.notify_all();
}
