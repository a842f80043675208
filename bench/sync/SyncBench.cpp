// How closely the pictures follow the sound: the demo song played whole on the sequencer's
// silent real-time clock, File/Open and Play as the window runs them, and the frame clock
// ticked the way Timer1 ticks it (100 ms after the previous tick returned). Prints
// percentiles of |position - SongTime| per tick and of each note's dispatch against its
// StartTime; then times one tick of the clock on a dense song with Google Benchmark.
//
//   sync_bench [song.mid] [--benchmark_...]     (default: assets/demo.mid)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "midi/MidiFile.h"
#include "playback/FixedFileView.h"
#include "playback/FrameClock.h"
#include "playback/MediaPlayer.h"
#include "playback/PlaybackControl.h"
#include "playback/SongState.h"
#include "playback/VisualStage.h"
#include "tests/support/SteppedSequencer.h"

namespace {

// Records, for every note handed over, the sequencer's position at that moment.
class TBenchStage : public TVisualStage {
public:
    explicit TBenchStage(TSequencer* Sequencer = nullptr) : Sequencer(Sequencer) {}
    void PlayNote(int32_t, const TNoteEntry& Entry) override {
        if (Sequencer) Lateness.push_back(Sequencer->Position() - Entry.StartTime);
        ++Notes;
    }
    void AnimateFrame(int32_t) override {}
    void ResetTimeline() override {}
    void ClearScene() override {}
    void EnterMode(int32_t) override {}

    TSequencer* Sequencer;
    std::vector<int32_t> Lateness;  // ms, positive: the picture comes after the sound
    int64_t Notes = 0;
};

void PrintPercentiles(const char* What, std::vector<double> V) {
    if (V.empty()) {
        std::printf("%-44s (none)\n", What);
        return;
    }
    std::sort(V.begin(), V.end());
    auto At = [&](double P) { return V[size_t(P * double(V.size() - 1) + 0.5)]; };
    std::printf("%-44s n=%6zu  p50 %7.1f  p90 %7.1f  p99 %7.1f  max %7.1f  min %7.1f\n", What,
                V.size(), At(0.5), At(0.9), At(0.99), V.back(), V.front());
}

int RunSync(const std::string& Path) {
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
    std::printf("song %s: %d notes, length %d ms\n", Path.c_str(), Song.LastNote + 1, Length);
    Control.PlayClick();

    using Clk = std::chrono::steady_clock;
    std::vector<double> Following, FreeRunning, AfterEnd, Periods, HandlerUs;
    int Jumps = 0;  // ticks whose SongTime moved by 200 ms or more: notes there are skipped
    auto Previous = Clk::now();
    bool First = true;
    while (View.TimerEnabled) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto Start = Clk::now();
        if (!First)
            Periods.push_back(std::chrono::duration<double, std::milli>(Start - Previous).count());
        First = false;
        Previous = Start;
        const bool Follows = Song.NoteCursor < Song.LastNote;
        const int32_t Before = Song.SongTime;
        Clock.Ontimer();
        const auto End = Clk::now();
        HandlerUs.push_back(std::chrono::duration<double, std::micro>(End - Start).count());
        if (!View.TimerEnabled) break;  // the ending tick rewound the sequencer
        if (Song.SongTime - Before >= 200) ++Jumps;
        // Past its end the sequencer stands at Length while the clock runs on for 500 ms.
        const int32_t Position = MediaPlayer1.Position();
        const double Gap = std::abs(double(Position) - Song.SongTime);
        (Position >= Length ? AfterEnd : Follows ? Following : FreeRunning).push_back(Gap);
    }

    std::vector<double> Late(Stage.Lateness.begin(), Stage.Lateness.end()), AbsLate;
    for (double L : Late) AbsLate.push_back(std::abs(L));
    std::printf(
        "ticks %zu (%d moved SongTime by 200 ms or more), notes dispatched %zu of %d (%d "
        "skipped)\n",
        HandlerUs.size(), Jumps, Late.size(), Song.LastNote + 1,
        Song.LastNote + 1 - int(Late.size()));
    PrintPercentiles("|position - SongTime| ms, following ticks", Following);
    PrintPercentiles("|position - SongTime| ms, free-running ticks", FreeRunning);
    PrintPercentiles("|position - SongTime| ms, ticks after Length", AfterEnd);
    PrintPercentiles("note: position at dispatch - StartTime, ms", Late);
    PrintPercentiles("note: |position at dispatch - StartTime|, ms", AbsLate);
    PrintPercentiles("tick period, ms", Periods);
    PrintPercentiles("tick handler, us", HandlerUs);
    return 0;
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
    std::string Path = std::string(RUVO_SOURCE_DIR) + "/assets/demo.mid";
    std::vector<char*> Rest{argv[0]};
    for (int I = 1; I < argc; ++I) {
        if (std::string(argv[I]).rfind("--benchmark", 0) == 0)
            Rest.push_back(argv[I]);
        else
            Path = argv[I];
    }
    try {
        RunSync(Path);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "sync_bench: %s\n", E.what());
        return 1;
    }
    int N = int(Rest.size());
    benchmark::Initialize(&N, Rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
