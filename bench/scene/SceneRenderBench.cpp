// Frame time of the largest scenes the modes build, drawn offscreen at 640 x 480:
// 5,002 flying cubes and the Flare mode's 2,101 spheres of 16 x 16. Each iteration draws one
// frame and waits for it (glFinish); the median of the repetitions is the figure to report.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>

#include "scene/GLScene.h"
#include "scene/OffscreenRenderer.h"

namespace {

TOffscreenRenderer& Renderer() {
    static TOffscreenRenderer R(640, 480);
    return R;
}

double ProcessCpuMs() {
    rusage U;
    getrusage(RUSAGE_SELF, &U);
    return (U.ru_utime.tv_sec + U.ru_stime.tv_sec) * 1e3 +
           (U.ru_utime.tv_usec + U.ru_stime.tv_usec) / 1e3;
}

void SetColour(TGLBaseSceneObject& O, std::mt19937& Rng) {
    std::uniform_real_distribution<float> U(0, 1);
    O.Material.FrontProperties.Emission.SetRed(U(Rng));
    O.Material.FrontProperties.Emission.SetGreen(U(Rng));
    O.Material.FrontProperties.Emission.SetBlue(U(Rng));
}

// What the flying cubes look like with a full list: 16 lanes, pitches over the piano's range
// (the lowest and highest land on the edges Z = 7 and -7), 15 rising layers of about 333
// cubes each, the oldest (highest) first, seen from the orbit at height 12.
void BuildFlyingCubes(TGLScene& S) {
    std::mt19937 Rng(1);
    std::uniform_int_distribution<int> LaneOf(0, 15), PitchOf(21, 108);
    S.SetViewerCamera(&S.GLCamera1);
    S.GLCamera1.Position.SetPoint(3, 12, 0);
    S.GLLightSource1.Position.SetPoint(15, 24, 15);
    const int LaneCount = 16, Count = 5002, Layers = 15;
    for (int I = 0; I < Count; ++I) {
        TCube* C = S.DummyCube1.AddNewChild<TCube>();
        const int Lane = LaneOf(Rng), Pitch = PitchOf(Rng);
        C->Position.SetX(5.5f - static_cast<float>(Lane) / (LaneCount - 1) * 11);
        C->Position.SetZ(Pitch <= 31   ? 7.0f
                         : Pitch >= 96 ? -7.0f
                                       : static_cast<float>((95 - Pitch) * 14) / 95 - 7);
        const int Layer = Layers - I * Layers / Count;  // 15 down to 1
        float Y = 0;
        for (int K = 0; K < Layer; ++K) Y += 0.7f;
        C->Position.SetY(Y);
        C->SetCubeWidth(0.58f);
        C->SetCubeHeight(0.3f);
        C->SetCubeDepth(0.58f);
        SetColour(*C, Rng);
    }
}

// A harder layout than the mode makes: every lane and pitch filled evenly on all layers, the
// camera moved so that the top layers crowd the view.
void BuildCubesWorstCase(TGLScene& S) {
    std::mt19937 Rng(1);
    S.SetViewerCamera(&S.GLCamera1);
    S.GLCamera1.Position.SetPoint(2.2f, 12, -1.8f);
    S.GLLightSource1.Position.SetPoint(15, 24, 15);
    const int LaneCount = 17;
    for (int I = 0; I < 5002; ++I) {
        TCube* C = S.DummyCube1.AddNewChild<TCube>();
        const int Lane = I % LaneCount, Pitch = 32 + (I / LaneCount) % 64;
        C->Position.SetX(5.5f - static_cast<float>(Lane) / (LaneCount - 1) * 11);
        C->Position.SetZ(static_cast<float>((95 - Pitch) * 14) / 95 - 7);
        C->Position.SetY(0.7f * (1 + I % 15));
        C->SetCubeWidth(0.58f);
        C->SetCubeHeight(0.3f);
        C->SetCubeDepth(0.58f);
        SetColour(*C, Rng);
    }
}

// The core, 100 lane heads and 20 trail spheres per lane on the lanes' curves.
void BuildFlare(TGLScene& S) {
    std::mt19937 Rng(2);
    S.SetViewerCamera(&S.GLCamera4);
    S.GLLightSource1.Position.SetPoint(-10, 9, 9);
    TSphere* Core = S.DummyCube1.AddNewChild<TSphere>();
    Core->SetRadius(1.5f);
    const int LaneCount = 101, Trail = 20, B = 1000 + 250;
    for (int L = 1; L < LaneCount; ++L) {
        const double AX = 8 * std::cos((L + 2.0) / LaneCount * 180);
        const double AZ = 7 * std::sin(static_cast<double>(L) / LaneCount * 180);
        const double AY = 6 * std::cos((L + 1.0) / LaneCount * 180);
        TSphere* Head = nullptr;
        for (int C = 0; C <= Trail; ++C) {
            TSphere* P = S.DummyCube1.AddNewChild<TSphere>();
            if (C == 0) {
                Head = P;
                SetColour(*P, Rng);
            } else {
                const auto& E = Head->Material.FrontProperties.Emission;
                P->Material.FrontProperties.Emission.SetRed(E.Red());
                P->Material.FrontProperties.Emission.SetGreen(E.Green());
                P->Material.FrontProperties.Emission.SetBlue(E.Blue());
            }
            P->SetRadius(C == 0 ? 0.5f : static_cast<float>(0.5 - (C / double(Trail)) * 0.3));
            const double Phase = (B - 4 * C + 50 * L) * std::numbers::pi / 180;
            P->Position.SetPoint(static_cast<float>(AX * std::cos(Phase)),
                                 static_cast<float>(AY * std::cos(2.1 * Phase)),
                                 static_cast<float>(AZ * std::sin(Phase)));
        }
    }
}

// Skip: whether the renderer leaves out what cannot show (the default) or draws everything;
// the pair shows what that culling wins.
void RenderFrames(benchmark::State& State, void (*Build)(TGLScene&), bool Skip) {
    TGLScene Scene;
    Build(Scene);
    TOffscreenRenderer& R = Renderer();
    R.SetSkipHidden(Skip);
    R.Render(Scene, 96);  // builds the shapes once, as the first frame of a mode does
    const double Cpu0 = ProcessCpuMs();
    for (auto _ : State) R.Render(Scene, 96);
    // CPU of every thread (the rasteriser's too): comparable even on a busy machine.
    State.counters["cpu_ms_per_frame"] = (ProcessCpuMs() - Cpu0) / State.iterations();
    State.counters["objects"] = Scene.DummyCube1.Count();
    State.counters["drawn"] = R.LastDrawnCount();  // the others cannot show
    R.SetSkipHidden(true);
}

BENCHMARK_CAPTURE(RenderFrames, FlyingCubes5002, BuildFlyingCubes, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(RenderFrames, FlyingCubes5002_DrawAll, BuildFlyingCubes, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(RenderFrames, FlareSpheres2101, BuildFlare, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(RenderFrames, FlareSpheres2101_DrawAll, BuildFlare, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(RenderFrames, CubesWorstCase5002, BuildCubesWorstCase, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(RenderFrames, CubesWorstCase5002_DrawAll, BuildCubesWorstCase, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
