#pragma once

// Scheduling priority of a timer's worker thread, lowest to highest.
enum class TThreadPriority {
    tpIdle,
    tpLowest,
    tpLower,
    tpNormal,
    tpHigher,
    tpHighest,
    tpTimeCritical
};

// Gives the calling thread the scheduling that stands for Priority on Linux: nice 19, 10, 5, 0,
// -5, -10 for tpIdle to tpHighest, and real-time SCHED_FIFO for tpTimeCritical. Where the process
// may not have that (real-time or negative nice values need privilege), the closest level it may
// have is taken instead. Returns whether the exact level was applied; failure is never an error.
bool ApplyThreadPriority(TThreadPriority Priority);
