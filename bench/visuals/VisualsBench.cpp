// One tick of the busiest cases: a full flying-cube list on a black-MIDI song, the flare
// with every lane of a byte LaneCount trailing, and the frame clock handing 1,000 notes to
// each mode in one tick.
#include <benchmark/benchmark.h>

#include "control/FixedFileView.h"
#include "control/FrameClock.h"
#include "scene/GLScene.h"
#include "tests/support/SteppedSequencer.h"
#include "visuals/Random.h"
#include "visuals/SmoothMotion.h"
#include "visuals/Visuals.h"

namespace {

// NotesPerTick notes dispatched and one frame animated per iteration, list in steady state.
void FlyingCubeTick(benchmark::State& State) {
    const int32_t NotesPerTick = static_cast<int32_t>(State.range(0));
    RandSeed(1);
    TGLScene Scene;
    TSongState Song;
    Song.LaneCount = 17;
    TVisuals Visuals(Scene, Song);
    Visuals.EnterMode(1);
    int32_t N = 0;
    auto Tick = [&] {
        for (int32_t I = 0; I < NotesPerTick; ++I, ++N)
            Visuals.PlayNote(1, {32 + N % 64, 100, 0, 1 + N % 16});
        Visuals.AnimateFrame(1);
    };
    for (int I = 0; I < 20; ++I) Tick();
    for (auto _ : State) Tick();
    State.counters["live_cubes"] = Visuals.FlyingCube().Count();
    State.SetItemsProcessed(State.iterations() * NotesPerTick);
}
BENCHMARK(FlyingCubeTick)->Arg(16)->Arg(312)->Arg(2000)->Unit(benchmark::kMicrosecond);

// 254 lanes, each note re-growing its lane's 20-sphere trail every tick.
void FlareTick(benchmark::State& State) {
    RandSeed(1);
    TGLScene Scene;
    TSongState Song;
    Song.LaneCount = 255;
    TVisuals Visuals(Scene, Song);
    Visuals.EnterMode(4);
    for (auto _ : State) {
        Song.SongTime += 100;
        for (int32_t L = 1; L < 255; ++L) Visuals.PlayNote(4, {0, 127, Song.SongTime, L});
        Visuals.AnimateFrame(4);
    }
    State.counters["objects"] = Scene.DummyCube1.Count();
}
BENCHMARK(FlareTick)->Unit(benchmark::kMicrosecond);

// One tick of the frame clock on a song whose every 100 ms step holds 1,000 notes in 16
// lanes: the notes handed to the mode's visualisation and its frame animated, as Timer1 does.
void FrameClockTick(benchmark::State& State) {
    const int32_t Mode = static_cast<int32_t>(State.range(0));
    constexpr int32_t PerStep = 1000, Steps = 100;
    RandSeed(1);
    TGLScene Scene;
    TSongState Song;
    Song.LaneCount = 17;
    Song.VisualMode = Mode;
    for (int32_t I = 0; I < PerStep * Steps; ++I)
        Song.NoteTable.push_back({32 + I % 64, 100, (I / PerStep + 1) * 100, 1 + I % 16});
    Song.LastNote = PerStep * Steps - 1;
    TSteppedSequencer Sequencer;
    Sequencer.Len = (Steps + 1) * 100;
    TFixedFileView View;
    TVisuals Visuals(Scene, Song);
    Visuals.EnterMode(Mode);
    TFrameClock Clock(Song, Sequencer, Visuals, View);
    int64_t Notes = 0;
    auto Tick = [&] {
        // Round again before the end, so that every tick measured is a full one.
        if (Song.NoteCursor > Song.LastNote - PerStep) {
            Song.NoteCursor = 0;
            Song.SongTime = 0;
            Sequencer.Pos = 0;
        }
        const int32_t Before = Song.NoteCursor;
        Clock.Ontimer();
        Notes += Song.NoteCursor - Before;
    };
    for (int I = 0; I < 20; ++I) Tick();  // the scene fills up first
    Notes = 0;
    for (auto _ : State) Tick();
    State.counters["notes/tick"] = double(Notes) / double(State.iterations());
    State.counters["objects"] = Scene.DummyCube1.Count();
}
BENCHMARK(FrameClockTick)->DenseRange(1, 4)->ArgName("mode")->Unit(benchmark::kMicrosecond);

// What Smooth Motion adds on the GUI thread for a full flying-cube list (5,002 cubes) and for
// Flare's 254 trailing lanes: after each tick the next one predicted (range 0 = 0), or one
// picture's blend (range 0 = 1).
void SmoothMotionCost(benchmark::State& State) {
    const int32_t Mode = static_cast<int32_t>(State.range(0));
    const bool Blend = State.range(1) == 1;
    TRandomGenerator Random(1);
    TGLScene Scene;
    TSongState Song;
    Song.LaneCount = Mode == 1 ? 17 : 255;
    Song.VisualMode = Mode;
    TVisuals Visuals(Scene, Song, Random);
    Visuals.EnterMode(Mode);
    for (int T = 0; T < 20; ++T) {
        Song.SongTime += 100;
        for (int32_t I = 0; I < (Mode == 1 ? 312 : 254); ++I)
            Visuals.PlayNote(Mode, {Mode == 1 ? 32 + I % 64 : 0, 127, Song.SongTime,
                                    Mode == 1 ? 1 + I % 16 : 1 + I});
        Visuals.AnimateFrame(Mode);
    }
    TSmoothMotion Motion;
    const auto Predict = [&] {
        Motion.AfterTick(Scene, Visuals, Song, Song.SongTime + 100, true, Random);
    };
    Predict();
    double F = 0;
    for (auto _ : State) {
        if (Blend) {
            F = F > 0.9 ? 0.1 : F + 0.17;
            benchmark::DoNotOptimize(&Motion.SceneAt(Scene, F));
        } else {
            Predict();
        }
    }
    State.counters["objects"] = Scene.DummyCube1.Count();
}
BENCHMARK(SmoothMotionCost)
    ->ArgsProduct({{1, 4}, {0, 1}})
    ->ArgNames({"mode", "blend"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
