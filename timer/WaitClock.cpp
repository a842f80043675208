/*
 * Supplies the machine's steady clock as one shared object that is built on first request, which
 * C++ makes safe between threads.
 */
#include "timer/WaitClock.h"

namespace {

class TSteadyWaitClock : public TWaitClock {
public:
    TTime Now() override { return std::chrono::steady_clock::now(); }
    void WaitUntil(std::condition_variable& Wake, std::unique_lock<std::mutex>& Lock,
                   TTime Deadline) override {
        Wake.wait_until(Lock, Deadline);
    }
};

}  // namespace

TWaitClock& SteadyWaitClock() {
    static TSteadyWaitClock Clock;
    return Clock;
}
