#pragma once

#include <cstddef>
#include <cstdint>

#include "schedule/EventSchedule.h"

// The times every sequencer reports the same way, whatever clock it plays on.

// The song's length: the time of its last event, to the nearest ms.
int32_t LengthMs(const TEventSchedule& Schedule);

// Where a seek to Ms lands: Ms within 0 and the length, the first sample at or after it, and
// the first event from there on (events at the target itself play after the seek).
struct TSeekTarget {
    int32_t Ms;
    int64_t Sample;
    size_t Next;
};
TSeekTarget SeekTarget(const TEventSchedule& Schedule, int32_t Ms);
