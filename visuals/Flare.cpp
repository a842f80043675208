/*
 * Keeps a table of spheres per lane, with the head in slot 0 and its trail in slots 1 to
 * TrailLength, and moves them along a curve computed from the song time. PlayNote grows or cuts a
 * trail to the length TrailTarget gives; AnimateFrame places the spheres through PhaseBase and
 * CurvePoint, then shortens the trails from the end. TrailLength and the filled slots have to
 * change together, because both methods use the length to find the last sphere. BuildScene must
 * run first, since a lane without a head ignores notes.
 */
#include "visuals/Flare.h"

#include <algorithm>
#include <cmath>

#include "scene/GLScene.h"
#include "visuals/Random.h"

namespace {
constexpr long double kPi = 3.141592653589793238462643383279502884L;
}

int32_t TFlare::TrailTarget(const TNoteEntry& Entry) {
    // 64-bit so that no entry overflows; a negative target would eat into the head.
    const int64_t T = (int64_t{Entry.Velocity} - Entry.Pitch + 127) * 20 / 254;
    // Velocity 100 with pitch 60 gives 167 * 20 / 254 = 13 spheres; velocity 127 with pitch 0
    // gives 20.
    return static_cast<int32_t>(std::clamp<int64_t>(T, 0, kMaxTrail));
}

TFlare::TPoint TFlare::CurvePoint(int32_t L, int32_t LaneCount, long double P) {
    // The angles of the amplitudes are plain numbers taken as radians, factor 180 and all.
    const long double N = LaneCount;
    // The amplitudes depend only on the lane and the lane count, so P alone moves a point along
    // its curve. LaneCount must not be 0.
    const long double AX = 8 * std::cos((L + 2) / N * 180);
    const long double AZ = 7 * std::sin(L / N * 180);
    const long double AY = 6 * std::cos((L + 1) / N * 180);
    // With the factor 2.1 the height repeats only after ten turns in X and Z.
    return {AX * std::cos(P), AY * std::cos(2.1L * P), AZ * std::sin(P)};
}

int64_t TFlare::PhaseBase(int32_t SongTime) {
    // Time 600 gives 50 + 1000 = 1050, which AnimateFrame reads as degrees.
    return std::llrint(static_cast<long double>(SongTime) / 12) + 1000;
}

void TFlare::Forget() {
    for (auto& Lane : FlareSpheres) Lane.fill(nullptr);
}

void TFlare::BuildScene() {
    // Lengths go back to 0 along with the slots; an old length would make PlayNote treat empty
    // slots as an existing trail.
    ResetLanes();
    Forget();
    TSphere* Core = FScene.DummyCube1.AddNewChild<TSphere>();
    FlareSpheres[0][0] = Core;
    Core->SetRadius(1.5f);
    Core->Material.FrontProperties.Emission.SetRed(0.2f);
    Core->Material.FrontProperties.Emission.SetGreen(0.5f);
    Core->Material.FrontProperties.Emission.SetBlue(0.8f);
    Core->Position.SetPoint(0, 0, 0);
    for (int32_t L = 1; L < FSong.LaneCount; ++L) {
        TSphere* Head = FScene.DummyCube1.AddNewChild<TSphere>();
        FlareSpheres[L][0] = Head;
        Head->SetRadius(0.5f);
        // This mode draws Red, Green, Blue (the shared RandomColour draws Green first).
        TGLColor& Emission = Head->Material.FrontProperties.Emission;
        const double R = Random(FRandom);
        Emission.SetRed(static_cast<float>(R));
        const double G = Random(FRandom);
        Emission.SetGreen(static_cast<float>(G));
        const double B = Random(FRandom);
        Emission.SetBlue(static_cast<float>(B));
        const TPoint P = CurvePoint(L, FSong.LaneCount, 0);
        Head->Position.SetX(static_cast<float>(P.X));
        // At phase 0 the curve's Z is 0, as sin(0) is.
        Head->Position.SetZ(0);
        Head->Position.SetY(static_cast<float>(P.Y));
    }
}

void TFlare::PlayNote(const TNoteEntry& Entry) {
    const int32_t L = Entry.Lane;
    // Lane 0 grows its trail inside the core; other lanes need a head of their own.
    if (L != 0 && !HasLaneObject(FSong, L)) return;
    TSphere* Head = FlareSpheres[L][0];
    if (!Head) return;
    TFlareLane& Lane = FlareLanes[L];
    // A lane changes its trail at most once per song time. After a reset LastTrigger is 0, so a
    // note at time 0 changes nothing.
    if (Lane.LastTrigger >= FSong.SongTime) return;
    const int32_t T = TrailTarget(Entry);
    const int32_t N = Lane.TrailLength;
    // Leaving before LastTrigger is set lets another note at this same time still change the
    // trail.
    if (T == N) return;
    auto& Slots = FlareSpheres[L];
    if (T < N) {
        for (int32_t C = N; C > T; --C) {
            if (!Slots[C]) continue;
            FScene.DummyCube1.Free(Slots[C]);
            Slots[C] = nullptr;
        }
    } else {
        const TGLColor& HeadColour = Head->Material.FrontProperties.Emission;
        for (int32_t C = N + 1; C <= T; ++C) {
            TSphere* S = FScene.DummyCube1.AddNewChild<TSphere>();
            Slots[C] = S;
            TGLColor& Emission = S->Material.FrontProperties.Emission;
            Emission.SetRed(HeadColour.Red());
            Emission.SetGreen(HeadColour.Green());
            Emission.SetBlue(HeadColour.Blue());
            // New trail spheres wait at the origin; for lanes from 1 up the next AnimateFrame puts
            // them on the curve.
            S->Position.SetPoint(0, 0, 0);
        }
    }
    Lane.LastTrigger = FSong.SongTime;
    Lane.TrailLength = T;
    // Radii taper towards 0.2 at the end: with T = 10, sphere 5 gets 0.35 and sphere 10 gets 0.2.
    // With T = 0 the loop does not run, so nothing is divided by 0.
    for (int32_t C = 1; C <= T; ++C)
        if (Slots[C])
            Slots[C]->SetRadius(
                static_cast<float>(0.5L - (static_cast<long double>(C) / T) * 0.3L));
}

void TFlare::CopyStateFrom(const TFlare& From, const TObjectMap& Map) {
    FlareLanes = From.FlareLanes;
    for (size_t L = 0; L < FlareSpheres.size(); ++L)
        for (size_t C = 0; C < FlareSpheres[L].size(); ++C)
            FlareSpheres[L][C] = Mapped(Map, From.FlareSpheres[L][C]);
}

void TFlare::AnimateFrame() {
    if (FSong.LaneCount < 2) return;
    const int32_t Lanes = std::min<int32_t>(FSong.LaneCount, kLaneSlots);
    const int64_t B = PhaseBase(FSong.SongTime);
    for (int32_t L = 1; L < Lanes; ++L) {
        const int32_t N = FlareLanes[L].TrailLength;
        for (int32_t C = 0; C <= N; ++C) {
            TSphere* S = FlareSpheres[L][C];
            if (!S) continue;
            // Each trail sphere follows 4 degrees behind the one before it, and neighbouring lanes
            // are 50 degrees apart. At time 0, sphere 2 of lane 1 is at 1000 - 8 + 50 = 1042
            // degrees.
            const long double P = static_cast<long double>(B - 4 * C + 50 * L) * kPi / 180;
            const TPoint Q = CurvePoint(L, FSong.LaneCount, P);
            S->Position.SetX(static_cast<float>(Q.X));
            S->Position.SetZ(static_cast<float>(Q.Z));
            S->Position.SetY(static_cast<float>(Q.Y));
        }
    }
    for (int32_t L = 1; L < Lanes; ++L) {
        TFlareLane& Lane = FlareLanes[L];
        if (Lane.TrailLength <= 0) continue;
        for (int Step = 0; Step < 2 && Lane.TrailLength > 0; ++Step) {
            // A reference to the slot itself, so that setting it to null clears the table entry
            // and not a copy.
            TSphere*& Last = FlareSpheres[L][Lane.TrailLength];
            if (!Last) break;
            FScene.DummyCube1.Free(Last);
            Last = nullptr;
            --Lane.TrailLength;
        }
        // One draw for each lane that still had a trail, giving a radius of 1.40 to 1.49; the last
        // such lane decides the size seen.
        const int32_t Pulse = Random(FRandom, 10) + 140;
        if (TSphere* Core = FlareCore())
            Core->SetRadius(static_cast<float>(static_cast<long double>(Pulse) / 100));
    }
}
