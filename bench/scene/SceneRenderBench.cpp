// Frame time of the largest scenes each mode builds, drawn offscreen at 640 x 480 and
// 1280 x 720: 5,002 flying cubes, 100 jumping cylinders, 100 chaotic spheres and the Flare
// mode's 2,101 spheres of 16 x 16. Each iteration draws one frame and waits for it (glFinish);
// the median of the repetitions is the figure to report. Run with LP_NUM_THREADS=2 to stand
// for a machine of two cores.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>

#include "scene/GLScene.h"
#include "scene/OffscreenRenderer.h"

namespace {

TOffscreenRenderer& Renderer(int W, int H) {
    static TOffscreenRenderer R(W, H);
    R.Resize(W, H);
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

// A hundred cylinders of 15 x 15 in a row, of several sizes, seen from the orbit's camera.
void BuildCylinders(TGLScene& S) {
    std::mt19937 Rng(3);
    std::uniform_real_distribution<float> U(0, 1);
    S.SetViewerCamera(&S.GLCamera2);
    for (int L = 1; L <= 100; ++L) {
        TCylinder* C = S.DummyCube1.AddNewChild<TCylinder>();
        C->Position.SetPoint(4.0f * L / 100 - 1.5f, U(Rng) * 2, std::floor(U(Rng) * 4) - 2);
        C->SetTopRadius(0.05f + 0.1f * U(Rng));
        C->SetBottomRadius(0.05f + 0.1f * U(Rng));
        C->SetHeight(0.2f + U(Rng));
        C->SetSlices(15);
        C->SetStacks(15);
        SetColour(*C, Rng);
    }
}

// A hundred spheres of 12 x 12 on the chaotic mode's circle, at several heights.
void BuildChaotic(TGLScene& S) {
    std::mt19937 Rng(4);
    std::uniform_real_distribution<float> U(0, 1);
    S.SetViewerCamera(&S.GLCamera3);
    for (int L = 1; L <= 100; ++L) {
        TSphere* P = S.DummyCube1.AddNewChild<TSphere>();
        const double A = L / 100.0 * 6.28;
        P->Position.SetPoint(static_cast<float>((std::cos(A) + std::sin(A)) * 4.5), U(Rng) * 8,
                             static_cast<float>((std::cos(A) - std::sin(A)) * 4.5));
        P->SetRadius(0.6f);
        P->SetSlices(12);
        P->SetStacks(12);
        SetColour(*P, Rng);
    }
}

void RenderFrames(benchmark::State& State, void (*Build)(TGLScene&), int W, int H) {
    TGLScene Scene;
    Build(Scene);
    TOffscreenRenderer& R = Renderer(W, H);
    R.Render(Scene, 96);  // builds the shapes once, as the first frame of a mode does
    const double Cpu0 = ProcessCpuMs();
    for (auto _ : State) R.Render(Scene, 96);
    // CPU of every thread (the rasteriser's too): comparable even on a busy machine.
    State.counters["cpu_ms_per_frame"] = (ProcessCpuMs() - Cpu0) / State.iterations();
    State.counters["objects"] = Scene.DummyCube1.Count();
}

#define RUVO_SCENE_BENCH(Name, Build, W, H)            \
    BENCHMARK_CAPTURE(RenderFrames, Name, Build, W, H) \
        ->Unit(benchmark::kMillisecond)                \
        ->Iterations(10)                               \
        ->Repetitions(5)                               \
        ->ReportAggregatesOnly(true)

RUVO_SCENE_BENCH(FlyingCubes5002_640x480, BuildFlyingCubes, 640, 480);
RUVO_SCENE_BENCH(FlyingCubes5002_1280x720, BuildFlyingCubes, 1280, 720);
RUVO_SCENE_BENCH(CubesWorstCase5002_640x480, BuildCubesWorstCase, 640, 480);
RUVO_SCENE_BENCH(CubesWorstCase5002_1280x720, BuildCubesWorstCase, 1280, 720);
RUVO_SCENE_BENCH(Cylinders100_640x480, BuildCylinders, 640, 480);
RUVO_SCENE_BENCH(Cylinders100_1280x720, BuildCylinders, 1280, 720);
RUVO_SCENE_BENCH(ChaoticSpheres100_640x480, BuildChaotic, 640, 480);
RUVO_SCENE_BENCH(ChaoticSpheres100_1280x720, BuildChaotic, 1280, 720);
RUVO_SCENE_BENCH(FlareSpheres2101_640x480, BuildFlare, 640, 480);
RUVO_SCENE_BENCH(FlareSpheres2101_1280x720, BuildFlare, 1280, 720);

}  // namespace

BENCHMARK_MAIN();
