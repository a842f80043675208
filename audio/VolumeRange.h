#pragma once

#include <algorithm>
#include <cmath>

// The volume the user sets, in dB around the playback gain: Volume Up and Down move it in
// steps of 2 dB between -40 and +6 dB.
constexpr double kVolumeStepDb = 2.0;
constexpr double kMinVolumeDb = -40.0;
constexpr double kMaxVolumeDb = 6.0;

// Anything that is not a number counts as 0 dB.
inline double ClampedVolume(double Db) {
    return std::isfinite(Db) ? std::clamp(Db, kMinVolumeDb, kMaxVolumeDb) : 0.0;
}

inline double SteppedVolume(double Db, int Steps) {
    return ClampedVolume(ClampedVolume(Db) + Steps * kVolumeStepDb);
}
