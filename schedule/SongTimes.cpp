/*
 * Rounds a song's length to whole milliseconds and finds the sample and event a seek lands on.
 */
#include "schedule/SongTimes.h"

#include <algorithm>
#include <climits>
#include <cmath>

int32_t LengthMs(const TEventSchedule& Schedule) {
    return int32_t(std::min<long double>(INT32_MAX, std::nearbyint(Schedule.EndMs)));
}

TSeekTarget SeekTarget(const TEventSchedule& Schedule, int32_t Ms) {
    Ms = std::clamp(Ms, 0, LengthMs(Schedule));
    // Rounded up: 1 ms at 44100 Hz gives sample 45, which reads back as 1 ms; 44 would read back
    // as 0.
    const int64_t Sample = (int64_t(Ms) * Schedule.SampleRate + 999) / 1000;
    const auto& Events = Schedule.Events;
    const auto Next =
        std::lower_bound(Events.begin(), Events.end(), Sample,
                         [](const TScheduledEvent& E, int64_t T) { return E.Sample < T; });
    return {Ms, Sample, size_t(Next - Events.begin())};
}
