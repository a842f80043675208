#include "loudness/LoudnessNormalise.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "loudness/LoudnessMeter.h"
#include "synth/MediaPlayer.h"

namespace {

constexpr int kMaxPasses = 3;  // measuring passes
constexpr double kCloseEnoughDb = 0.1;
// A song that needs more than this is mostly silence; raising it further only raises noise.
constexpr double kMaxVolumeDb = 40.0;

}  // namespace

double MeasureSongLoudness(TMediaPlayer& Player, int32_t TailMs, const TMeasureProgress& Progress,
                           int Pass) {
    Player.Rewind();
    Player.Play();
    const int64_t Frames =
        int64_t(Player.Length() + std::max(TailMs, 0)) * Player.SampleRate() / 1000;
    constexpr int32_t Block = 4096;
    std::vector<float> Left(Block), Right(Block);
    TLoudnessMeter Meter(Player.SampleRate());
    for (int64_t Done = 0; Done < Frames; Done += Block) {
        const int32_t N = int32_t(std::min<int64_t>(Block, Frames - Done));
        Player.Render(N, Left.data(), Right.data());
        Meter.Add(Left.data(), Right.data(), N);
        if (Progress) Progress(Pass, Done + N, Frames);
    }
    Player.Stop();
    return Meter.IntegratedLufs();
}

TLoudnessResult NormaliseLoudnessApart(TMediaPlayer& Player, const std::string& Song,
                                       const TMediaPlayerOptions& Options, int32_t TailMs,
                                       double TargetLufs, const TMeasureProgress& Progress) {
    TMediaPlayerOptions Offline = Options;
    Offline.Clock = TAudioClock::Offline;
    TMediaPlayer Measuring(Offline);
    Measuring.Open(Song);
    Measuring.SetVolume(Player.Volume());
    const TLoudnessResult Before = NormaliseLoudness(Measuring, TailMs, TargetLufs, Progress);
    Player.SetVolume(Measuring.Volume());
    return Before;
}

TLoudnessResult NormaliseLoudness(TMediaPlayer& Player, int32_t TailMs, double TargetLufs,
                                  const TMeasureProgress& Progress) {
    // Before the limiter the level follows the volume exactly, so one measurement there gives
    // the volume; the limiter then takes a little off songs with strong peaks, which a pass
    // through it finds and makes up.
    Player.SetLimiterBypass(true);
    const TLoudnessResult Before{MeasureSongLoudness(Player, TailMs, Progress, 1), Player.Volume()};
    Player.SetLimiterBypass(false);
    double Lufs = Before.Lufs;
    for (int Pass = 1; std::isfinite(Lufs) && std::fabs(TargetLufs - Lufs) > kCloseEnoughDb;
         ++Pass) {
        const double Volume = std::min(kMaxVolumeDb, Player.Volume() + TargetLufs - Lufs);
        Player.SetVolume(Volume);
        if (Pass == kMaxPasses || Volume == kMaxVolumeDb) break;
        Lufs = MeasureSongLoudness(Player, TailMs, Progress, Pass + 1);
    }
    return Before;
}
