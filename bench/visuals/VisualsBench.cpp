// One tick of the busiest cases: a full flying-cube list on a black-MIDI song, and the flare
// with every lane of a byte LaneCount trailing.
#include <benchmark/benchmark.h>

#include "scene/GLScene.h"
#include "visuals/Random.h"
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

}  // namespace

BENCHMARK_MAIN();
