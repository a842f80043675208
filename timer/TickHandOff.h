#pragma once

#include <functional>

// How a timer's worker hands work to the thread that owns the timer (the GUI thread).
class TTickHandOff {
public:
    virtual ~TTickHandOff() = default;

    // Called on the worker: runs Task on the owner thread and returns once it has run there.
    virtual void Invoke(const std::function<void()>& Task) = 0;
    // Called on the worker: queues Task to run on the owner thread later. Tasks still queued
    // when the timer is destroyed must be dropped, not run.
    virtual void Post(std::function<void()> Task) = 0;
    // Called on the owner thread while it waits for the worker to end: runs the tasks that are
    // waiting for it now, without blocking for new ones.
    virtual void Serve() = 0;
};
