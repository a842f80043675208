#include "timer/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Real-time level for tpTimeCritical: above ordinary threads, well below the kernel's own.
constexpr int kRealTimeLevel = 10;
// Nice value standing for each level; tpTimeCritical's is the fallback when real-time is denied.
constexpr int kNice[] = {19, 10, 5, 0, -5, -10, -15};

bool SetNice(int Nice) {
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), Nice) == 0;
}

}  // namespace

bool ApplyThreadPriority(TThreadPriority Priority) {
    if (Priority == TThreadPriority::tpTimeCritical) {
        sched_param Param{};
        Param.sched_priority = kRealTimeLevel;
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &Param) == 0) return true;
    }
    // Leave real-time scheduling, if the thread had it, for the ordinary time-sharing class.
    sched_param Param{};
    int Policy = SCHED_OTHER;
    if (pthread_getschedparam(pthread_self(), &Policy, &Param) == 0 && Policy != SCHED_OTHER) {
        Param.sched_priority = 0;
        pthread_setschedparam(pthread_self(), SCHED_OTHER, &Param);
    }
    const int Target = kNice[static_cast<int>(Priority)];
    if (SetNice(Target)) return Priority != TThreadPriority::tpTimeCritical;
    // A raise beyond what the process may have: take the highest level it may have on the way
    // back to normal.
    for (int Nice = Target + 1; Nice <= 0; ++Nice) {
        if (SetNice(Nice)) break;
    }
    return false;
}
