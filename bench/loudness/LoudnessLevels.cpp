// loudness_levels [--seconds S] SONG.mid...: for each song, as Ruvo renders it at the playback
// gain, the loudness (EBU R 128 integrated, LUFS), the sample peak (dBFS) and the share of
// samples at or over full scale:
//   before  the synthesizer's output as it was before the limiter (the limiter bypassed)
//   live    what the sound card gets now (limited)
//   file    what ruvo-wav writes (normalised to -16 LUFS, limited)
// With no song, the demo. --seconds cuts every song to its first S seconds (for the huge ones).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "loudness/LoudnessMeter.h"
#include "loudness/LoudnessNormalise.h"
#include "synth/MediaPlayer.h"

namespace {

constexpr int32_t kTailMs = 2000;

struct TLevels {
    double Lufs, PeakDb, FullScalePercent;
};

// Renders the song from its start as the normaliser does, for Frames frames.
TLevels Measure(TMediaPlayer& Player, int64_t Frames) {
    Player.Rewind();
    Player.Play();
    constexpr int32_t Block = 4096;
    std::vector<float> L(Block), R(Block);
    TLoudnessMeter Meter(Player.SampleRate());
    int64_t FullScale = 0;
    for (int64_t Done = 0; Done < Frames; Done += Block) {
        const int32_t N = int32_t(std::min<int64_t>(Block, Frames - Done));
        Player.Render(N, L.data(), R.data());
        Meter.Add(L.data(), R.data(), N);
        for (int32_t I = 0; I < N; ++I)
            FullScale += (std::fabs(L[size_t(I)]) >= 1.0f) + (std::fabs(R[size_t(I)]) >= 1.0f);
    }
    Player.Stop();
    return {Meter.IntegratedLufs(), 20 * std::log10(std::max(Meter.SamplePeak(), 1e-10)),
            100.0 * double(FullScale) / double(2 * Frames)};
}

void Print(const char* What, const TLevels& L) {
    std::printf("  %-7s %7.1f LUFS  peak %+6.2f dBFS  at full scale %6.3f %%\n", What, L.Lufs,
                L.PeakDb, L.FullScalePercent);
}

}  // namespace

int main(int Argc, char** Argv) {
    double Seconds = 0;
    std::vector<std::string> Songs;
    for (int I = 1; I < Argc; ++I) {
        const std::string A = Argv[I];
        if (A == "--seconds" && I + 1 < Argc)
            Seconds = std::atof(Argv[++I]);
        else
            Songs.push_back(A);
    }
    if (Songs.empty()) Songs.push_back(std::string(RUVO_SOURCE_DIR) + "/assets/demo.mid");
    try {
        TMediaPlayerOptions Options;
        Options.Clock = TAudioClock::Offline;
        for (const std::string& Song : Songs) {
            // A fresh synthesizer for every row, so that each starts from the same state.
            auto Fresh = [&] {
                auto Player = std::make_unique<TMediaPlayer>(Options);
                Player->Open(Song);
                return Player;
            };
            const auto Start = std::chrono::steady_clock::now();
            auto Player = Fresh();
            int64_t Frames = int64_t(Player->Length() + kTailMs) * Player->SampleRate() / 1000;
            if (Seconds > 0) Frames = std::min(Frames, int64_t(Seconds * Player->SampleRate()));
            std::printf("%s (%.1f s rendered)\n", Song.c_str(),
                        double(Frames) / Player->SampleRate());
            Player->SetLimiterBypass(true);
            Print("before", Measure(*Player, Frames));
            Print("live", Measure(*Fresh(), Frames));
            if (Seconds <= 0) {
                Player = Fresh();
                NormaliseLoudness(*Player, kTailMs);
                const double Volume = Player->Volume();
                Player = Fresh();
                Player->SetVolume(Volume);
                Print("file", Measure(*Player, Frames));
                std::printf("  (file volume %+.1f dB)\n", Volume);
            }
            std::printf("  %.1f s to measure\n",
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start)
                            .count());
        }
    } catch (const std::exception& E) {
        std::fprintf(stderr, "loudness_levels: %s\n", E.what());
        return 1;
    }
    return 0;
}
