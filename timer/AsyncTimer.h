#pragma once

#include <QObject>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "timer/ThreadPriority.h"
#include "timer/WaitClock.h"

class TTimerThread;

// A timer whose interval is measured by a worker thread of its own, while every tick runs
// OnTimer on the GUI thread: the worker hands the tick over with a blocking call and starts the
// next interval only after the handler has returned. Create and use it on the GUI thread.
class TAsyncTimer : public QObject {
public:
    // The intervals are measured by Clock, which must outlive the timer.
    explicit TAsyncTimer(QObject* Parent = nullptr, TWaitClock& Clock = SteadyWaitClock());
    // Serves tick deliveries while it waits for the worker, so it never deadlocks; must not be
    // called from inside OnTimer.
    ~TAsyncTimer() override;

    bool Enabled() const;
    // The first tick comes one full Interval after enabling, never sooner. Enabling with
    // Interval 0 gives no ticks until disabled and enabled again with an interval above 0.
    void SetEnabled(bool Value);
    uint16_t Interval() const;  // milliseconds, default 1000
    void SetInterval(uint16_t Value);
    TThreadPriority ThreadPriority() const;  // default tpNormal
    void SetThreadPriority(TThreadPriority Value);

    std::function<void(TAsyncTimer* Sender)> OnTimer;
    // Called on the GUI thread when an exception escapes OnTimer; after it no ticks come any more
    // (the worker has ended), also after enabling again. The program's error guard shows it.
    std::function<void(std::exception_ptr)> OnError;

private:
    class THandOff;
    std::unique_ptr<THandOff> HandOff;
    std::unique_ptr<TTimerThread> Worker;
};
