#pragma once

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "timer/TickHandOff.h"

// How a thread is scheduled: policy and nice value.
struct TScheduling {
    int Policy = -1;
    int Nice = 0;
    bool operator==(const TScheduling&) const = default;
};

inline TScheduling CurrentScheduling() {
    TScheduling Result;
    sched_param Param{};
    pthread_getschedparam(pthread_self(), &Result.Policy, &Param);
    Result.Nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return Result;
}

// Stands in for the GUI thread: the test thread runs the queued work whenever it calls Run*.
// Also records how the worker was scheduled at its latest delivery.
class TFakeGuiThread : public TTickHandOff {
public:
    using Clock = std::chrono::steady_clock;

    void Invoke(const std::function<void()>& Task) override {
        std::unique_lock Lock(M);
        ++Invocations;
        WorkerScheduling = CurrentScheduling();
        bool Done = false;
        Queue.push_back([&] {
            Task();
            std::lock_guard DoneLock(M);
            Done = true;
            DoneCv.notify_all();
        });
        QueueCv.notify_all();
        DoneCv.wait(Lock, [&] { return Done; });
    }
    void Post(std::function<void()> Task) override {
        std::lock_guard Lock(M);
        Queue.push_back(std::move(Task));
        QueueCv.notify_all();
    }
    void Serve() override { RunPending(); }

    // Runs queued work until Done() holds or Timeout has passed; returns Done().
    template <class TPredicate>
    bool RunUntil(TPredicate Done, std::chrono::milliseconds Timeout) {
        const auto Deadline = Clock::now() + Timeout;
        while (!Done()) {
            if (Clock::now() >= Deadline) return false;
            RunPending();
            std::unique_lock Lock(M);
            QueueCv.wait_until(Lock,
                               std::min(Deadline, Clock::now() + std::chrono::milliseconds(1)),
                               [this] { return !Queue.empty(); });
        }
        return true;
    }
    void RunFor(std::chrono::milliseconds Time) {
        RunUntil([] { return false; }, Time);
    }

    int InvocationCount() {
        std::lock_guard Lock(M);
        return Invocations;
    }
    TScheduling LastWorkerScheduling() {
        std::lock_guard Lock(M);
        return WorkerScheduling;
    }

private:
    void RunPending() {
        for (;;) {
            std::function<void()> Task;
            {
                std::lock_guard Lock(M);
                if (Queue.empty()) return;
                Task = std::move(Queue.front());
                Queue.pop_front();
            }
            Task();
        }
    }

    std::mutex M;
    std::condition_variable QueueCv;
    std::condition_variable DoneCv;
    std::deque<std::function<void()>> Queue;
    int Invocations = 0;
    TScheduling WorkerScheduling;
};
