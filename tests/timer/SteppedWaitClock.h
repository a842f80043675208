#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "timer/WaitClock.h"

// A clock that moves only when the test steps it, so that the ticks a timer gives come at exact
// times whatever the machine's load. A worker waiting by it looks at it again every millisecond
// of real time, and the test sees which deadline it waits for.
class TSteppedWaitClock : public TWaitClock {
public:
    TTime Now() override {
        std::lock_guard Lock(M);
        return FNow;
    }
    void WaitUntil(std::condition_variable& Wake, std::unique_lock<std::mutex>& Lock,
                   TTime Deadline) override {
        SetWaiting(Deadline);
        Wake.wait_for(Lock, std::chrono::milliseconds(1));
        SetWaiting(std::nullopt);
    }

    void Step(std::chrono::milliseconds Time) {
        std::lock_guard Lock(M);
        FNow += Time;
    }
    // Milliseconds since the clock's start.
    int64_t Ms() { return MsOf(Now()); }
    // The deadline, in Ms, that a worker waits for now; -1 when none waits.
    int64_t WaitingUntilMs() {
        std::lock_guard Lock(M);
        return FWaitingUntil ? MsOf(*FWaitingUntil) : -1;
    }
    // Whether a worker waits for a deadline still to come: nothing happens before a step.
    bool WaitingForLater() {
        std::lock_guard Lock(M);
        return FWaitingUntil && *FWaitingUntil > FNow;
    }

private:
    static int64_t MsOf(TTime Time) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Time.time_since_epoch())
            .count();
    }
    void SetWaiting(std::optional<TTime> Deadline) {
        std::lock_guard Lock(M);
        FWaitingUntil = Deadline;
    }

    std::mutex M;
    TTime FNow{};
    std::optional<TTime> FWaitingUntil;
};
