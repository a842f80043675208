// How closely the pictures follow the sound: each song played whole on the sequencer's silent
// real-time clock, File/Open and Play as the window runs them, and the frame clock ticked the
// way Timer1 ticks it (100 ms after the previous tick returned). Prints, per song and in total,
// the notes dispatched of the notes due, each note's lateness at dispatch (the sequencer's
// position then minus its StartTime) as percentiles, and the ticks that moved SongTime by
// two steps or more (200 ms at normal speed); then times one tick of the clock on a dense song
// with Google Benchmark.
// --speed PERCENT (repeatable) plays each song at those speeds too; times are then given in
// real time (song time divided by the speed), what a viewer sees.
//
//   sync_bench [--speed PERCENT ...] [song.mid ...] [--benchmark_...]   (default: demo, 100 %)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "midi/MidiFile.h"
#include "control/FixedFileView.h"
#include "control/FrameClock.h"
#include "synth/MediaPlayer.h"
#include "control/PlaybackControl.h"
#include "timeline/SongState.h"
#include "control/VisualStage.h"
#include "tests/support/SteppedSequencer.h"

namespace {

// Records, for every note handed over, the sequencer's position at that moment.
class TBenchStage : public TVisualStage {
public:
    explicit TBenchStage(TSequencer* Sequencer = nullptr) : Sequencer(Sequencer) {}
    void PlayNote(int32_t, const TNoteEntry& Entry) override {
        if (Sequencer)
            Lateness.push_back(double(Sequencer->Position() - Entry.StartTime) * 100 /
                               Sequencer->Speed());
        ++Notes;
    }
    void AnimateFrame(int32_t) override {}
    void ResetTimeline() override {}
    void ClearScene() override {}
    void EnterMode(int32_t) override {}

    TSequencer* Sequencer;
    std::vector<double> Lateness;  // ms of real time, positive: the picture comes after the sound
    int64_t Notes = 0;
};

void PrintPercentiles(const char* What, std::vector<double> V) {
    if (V.empty()) {
        std::printf("  %-36s (none)\n", What);
        return;
    }
    std::sort(V.begin(), V.end());
    auto At = [&](double P) { return V[size_t(P * double(V.size() - 1) + 0.5)]; };
    std::printf("  %-36s n=%7zu  min %6.0f  p50 %6.0f  p90 %6.0f  p99 %6.0f  max %6.0f\n", What,
                V.size(), V.front(), At(0.5), At(0.9), At(0.99), V.back());
}

// What one or more songs played whole came to.
struct TSyncFigures {
    int64_t Due = 0;  // notes whose StartTime the clock reaches before it stops dispatching
    std::vector<double> Lateness;  // per dispatched note
    int64_t Ticks = 0;
    int64_t Jumps = 0;   // ticks that moved SongTime by two steps (200 ms at 100 %) or more
    int64_t Stalls = 0;  // of those, by three or more: notes older than a step dropped
    std::vector<double> Gaps;  // |position - SongTime| per tick while following the sequencer, real time

    void Add(const TSyncFigures& O) {
        Due += O.Due;
        Lateness.insert(Lateness.end(), O.Lateness.begin(), O.Lateness.end());
        Ticks += O.Ticks;
        Jumps += O.Jumps;
        Stalls += O.Stalls;
        Gaps.insert(Gaps.end(), O.Gaps.begin(), O.Gaps.end());
    }

    void Print(const std::string& Title) const {
        int64_t Late150 = 0;
        for (double L : Lateness) Late150 += L > 150;
        std::printf(
            "%s\n  notes dispatched %zu of %lld due; %lld later than 150 ms; ticks %lld, "
            "%lld moved SongTime by two steps or more, %lld of them by three or more\n",
            Title.c_str(), Lateness.size(), (long long)Due, (long long)Late150, (long long)Ticks,
            (long long)Jumps, (long long)Stalls);
        PrintPercentiles("lateness at dispatch, ms", Lateness);
        PrintPercentiles("|position - SongTime|, ms", Gaps);
    }
};

TSyncFigures RunSync(const std::string& Path, int32_t Speed) {
    TMediaPlayerOptions Options;
    Options.Clock = TAudioClock::Silent;
    TMediaPlayer MediaPlayer1(Options);
    TFixedFileView View(Path);
    View.ShowSeekBar = true;
    TBenchStage Stage(&MediaPlayer1);
    TSongState Song;
    TMidiFile MidiFile1;
    TPlaybackControl Control(Song, MidiFile1, MediaPlayer1, Stage, View);
    TFrameClock Clock(Song, MediaPlayer1, Stage, View);

    Control.OpenClick();
    const int32_t Length = MediaPlayer1.Length();
    TSyncFigures F;
    // The clock dispatches only while SongTime - 50 < Length.
    for (int32_t I = 0; I <= Song.LastNote; ++I)
        F.Due += int64_t(Song.NoteTable[size_t(I)].StartTime) - 50 < Length;
    std::printf("song %s at %d %%: %d notes, length %d ms\n", Path.c_str(), Speed,
                Song.LastNote + 1, Length);
    std::fflush(stdout);
    MediaPlayer1.SetSpeed(Speed);
    Control.PlayClick();
    // Song time per ms of real time; a jump is two of the clock's steps or more, a step being
    // 100 ms of song time or a tick's worth, whichever is longer.
    const double SongMsPerRealMs = double(Speed) / 100;
    const double Step = std::max(100.0, double(Speed));

    while (View.TimerEnabled) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const bool Follows = Song.NoteCursor < Song.LastNote;
        const int32_t Before = Song.SongTime;
        Clock.Ontimer();
        ++F.Ticks;
        if (!View.TimerEnabled) break;  // the ending tick rewound the sequencer
        const double Moved = Song.SongTime - Before;
        if (Moved >= 2 * Step) ++F.Jumps;
        if (Moved >= 3 * Step) ++F.Stalls;
        const int32_t Position = MediaPlayer1.Position();
        if (Follows && Position < Length)
            F.Gaps.push_back(std::abs(double(Position) - Song.SongTime) / SongMsPerRealMs);
    }
    F.Lateness = std::move(Stage.Lateness);
    return F;
}

// One tick's cost on a dense table: 1000 notes due per second in 10 lanes, the sequencer
// position following the clock.
void BM_OntimerDenseSong(benchmark::State& State) {
    TSongState Song;
    constexpr int32_t Notes = 600000;  // ten minutes
    for (int32_t I = 0; I < Notes; ++I) Song.NoteTable.push_back({60, 100, I / 100 * 100, I % 10});
    Song.LastNote = Notes - 1;
    TSteppedSequencer Sequencer;
    Sequencer.Len = Notes + 100;
    TFixedFileView View;
    View.ShowSeekBar = true;
    TBenchStage Stage;
    TFrameClock Clock(Song, Sequencer, Stage, View);
    for (auto _ : State) {
        if (Song.NoteCursor >= Song.LastNote) {
            Song.NoteCursor = 0;
            Song.SongTime = 0;
            Sequencer.Pos = -100;
        }
        Clock.Ontimer();
    }
    State.counters["notes/tick"] =
        benchmark::Counter(double(Stage.Notes) / double(State.iterations()));
}
BENCHMARK(BM_OntimerDenseSong);

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> Paths;
    std::vector<int32_t> Speeds;
    std::vector<char*> Rest{argv[0]};
    for (int I = 1; I < argc; ++I) {
        if (std::string(argv[I]).rfind("--benchmark", 0) == 0) {
            Rest.push_back(argv[I]);
        } else if (std::string(argv[I]) == "--speed" && I + 1 < argc) {
            const int Speed = std::atoi(argv[++I]);
            if (Speed < 25 || Speed > 200) {
                std::fprintf(stderr, "sync_bench: --speed takes a per cent from 25 to 200\n");
                return 1;
            }
            Speeds.push_back(Speed);
        } else {
            Paths.push_back(argv[I]);
        }
    }
    if (Paths.empty()) Paths.push_back(std::string(RUVO_SOURCE_DIR) + "/assets/demo.mid");
    if (Speeds.empty()) Speeds.push_back(100);
    TSyncFigures Total;
    for (const std::string& Path : Paths) for (const int32_t Speed : Speeds) {
        try {
            const TSyncFigures F = RunSync(Path, Speed);
            F.Print(Path + " at " + std::to_string(Speed) + " %");
            Total.Add(F);
        } catch (const std::exception& E) {
            std::fprintf(stderr, "sync_bench: %s: %s\n", Path.c_str(), E.what());
            return 2;
        }
    }
    if (Paths.size() * Speeds.size() > 1) Total.Print("total");
    int N = int(Rest.size());
    benchmark::Initialize(&N, Rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
