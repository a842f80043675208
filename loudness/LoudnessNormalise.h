#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TMediaPlayer;
struct TMediaPlayerOptions;

// The loudness files are published at (EBU R 128 integrated).
constexpr double kFileLoudnessLufs = -16.0;

// A song's loudness before the limiter at the volume it had: -infinity for a silent song.
struct TLoudnessResult {
    double Lufs;
    double VolumeDb;
};

// How far a measuring pass has come: Pass counts from 1, Done of Total sample frames.
using TMeasureProgress = std::function<void(int Pass, int64_t Done, int64_t Total)>;

// Offline clock, song open: renders the song from its start to its end plus TailMs at the
// player's volume, through the limiter as heard, and measures it. Leaves the song stopped.
double MeasureSongLoudness(TMediaPlayer& Player, int32_t TailMs,
                           const TMeasureProgress& Progress = {}, int Pass = 1);

// Offline clock, song open: sets the player's volume so that the song, rendered from its
// start with TailMs of release, comes out at TargetLufs, with the limiter's ceiling as the peak
// limit. The first pass measures the song before the limiter, where the level follows the
// volume exactly; up to two passes through the limiter make up what it takes off strong peaks.
// A silent song keeps its volume. Returns the loudness before the limiter and the volume
// before; render the song afterwards (RenderOffline, or Render from the start).
TLoudnessResult NormaliseLoudness(TMediaPlayer& Player, int32_t TailMs,
                                  double TargetLufs = kFileLoudnessLufs,
                                  const TMeasureProgress& Progress = {});

// The same for Song, measured on an offline player of its own made with Options, and the
// volume found given to Player: the measuring passes leave the synthesizer's effects ringing
// (a reverb tail), which must not sound at the start of what Player renders next.
TLoudnessResult NormaliseLoudnessApart(TMediaPlayer& Player, const std::string& Song,
                                       const TMediaPlayerOptions& Options, int32_t TailMs,
                                       double TargetLufs = kFileLoudnessLufs,
                                       const TMeasureProgress& Progress = {});
