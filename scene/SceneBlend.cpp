/*
 * Copies what a scene draws into another scene, and sets a scene to a state part of the way
 * between two others. Both public functions run the same mixing helpers: a copy is a mix of one
 * scene with itself at F = 0. CopySceneState rebuilds To's children, while BlendSceneState only
 * writes into the children already there, matched by index, so a copy has to come first. Values
 * that cannot be mixed, such as subdivisions, focal lengths and the choice of viewer camera, stay
 * A's until F reaches 1.
 */
#include "scene/SceneBlend.h"

#include <cmath>
#include <numbers>

#include "scene/GLScene.h"

namespace {

float Mix(float A, float B, double F) {
    // std::lerp gives A at 0 and B at 1 exactly.
    return static_cast<float>(std::lerp(static_cast<double>(A), static_cast<double>(B), F));
}

void MixPoint(const TGLCoordinates& A, const TGLCoordinates& B, double F, TGLCoordinates& To) {
    To.SetPoint(Mix(A.X(), B.X(), F), Mix(A.Y(), B.Y(), F), Mix(A.Z(), B.Z(), F));
}

// Passes on red, green and blue only; To's alpha is not written.
void MixColour(const TGLColor& A, const TGLColor& B, double F, TGLColor& To) {
    To.SetRed(Mix(A.Red(), B.Red(), F));
    To.SetGreen(Mix(A.Green(), B.Green(), F));
    To.SetBlue(Mix(A.Blue(), B.Blue(), F));
}

// Sizes and subdivision of one kind; the integers are taken from Lo, the end in force.
void MixShape(const TGLBaseSceneObject& A, const TGLBaseSceneObject& B,
              const TGLBaseSceneObject& Lo, double F, TGLBaseSceneObject& To) {
    // Only To's kind is tested, so A, B and Lo must be of that same kind for the static casts
    // below to be valid.
    switch (To.Kind()) {
        case TSceneObjectKind::Cube: {
            const auto &CA = static_cast<const TCube&>(A), &CB = static_cast<const TCube&>(B);
            auto& C = static_cast<TCube&>(To);
            C.SetCubeWidth(Mix(CA.CubeWidth(), CB.CubeWidth(), F));
            C.SetCubeHeight(Mix(CA.CubeHeight(), CB.CubeHeight(), F));
            C.SetCubeDepth(Mix(CA.CubeDepth(), CB.CubeDepth(), F));
            break;
        }
        case TSceneObjectKind::Cylinder: {
            const auto &CA = static_cast<const TCylinder&>(A),
                       &CB = static_cast<const TCylinder&>(B);
            const auto& CL = static_cast<const TCylinder&>(Lo);
            auto& C = static_cast<TCylinder&>(To);
            C.SetTopRadius(Mix(CA.TopRadius(), CB.TopRadius(), F));
            C.SetBottomRadius(Mix(CA.BottomRadius(), CB.BottomRadius(), F));
            C.SetHeight(Mix(CA.Height(), CB.Height(), F));
            // Counts step instead of sliding: from 16 to 32 slices, F = 0.5 still gives 16.
            C.SetSlices(CL.Slices());
            C.SetStacks(CL.Stacks());
            break;
        }
        case TSceneObjectKind::Sphere: {
            const auto &SA = static_cast<const TSphere&>(A), &SB = static_cast<const TSphere&>(B);
            const auto& SL = static_cast<const TSphere&>(Lo);
            auto& S = static_cast<TSphere&>(To);
            S.SetRadius(Mix(SA.Radius(), SB.Radius(), F));
            S.SetSlices(SL.Slices());
            S.SetStacks(SL.Stacks());
            break;
        }
    }
}

void MixObject(const TGLBaseSceneObject& A, const TGLBaseSceneObject& B, double F,
               TGLBaseSceneObject& To) {
    MixPoint(A.Position, B.Position, F, To.Position);
    MixColour(A.Material.FrontProperties.Emission, B.Material.FrontProperties.Emission, F,
              To.Material.FrontProperties.Emission);
    MixShape(A, B, F < 1 ? A : B, F, To);
}

// Takes only the kind from Like; the caller fills in the values with MixObject.
TGLBaseSceneObject* AddLike(const TGLBaseSceneObject& Like, TDummyCube& Anchor) {
    switch (Like.Kind()) {
        case TSceneObjectKind::Cube:
            return Anchor.AddNewChild<TCube>();
        case TSceneObjectKind::Cylinder:
            return Anchor.AddNewChild<TCylinder>();
        case TSceneObjectKind::Sphere:
            break;
    }
    return Anchor.AddNewChild<TSphere>();
}

// The camera's place turned about the vertical axis: angle, distance from the axis and height
// each move evenly, so an orbiting camera keeps its distance between ticks.
void MixCamera(const TGLCamera& A, const TGLCamera& B, double F, TGLCamera& To) {
    To.SetFocalLength(F < 1 ? A.FocalLength() : B.FocalLength());
    To.Up.SetPoint(A.Up.X(), A.Up.Y(), A.Up.Z());
    const double AR = std::hypot(A.Position.X(), A.Position.Z());
    const double BR = std::hypot(B.Position.X(), B.Position.Z());
    // On the vertical axis there is no angle to turn from, so the camera then moves in a straight
    // line. The two ends also go this way, which gives their positions without rounding from sine
    // and cosine.
    if (F <= 0 || F >= 1 || AR == 0 || BR == 0) {
        MixPoint(A.Position, B.Position, F <= 0 ? 0 : F, To.Position);
        return;
    }
    const double AA = std::atan2(A.Position.Z(), A.Position.X());
    double Turn = std::atan2(B.Position.Z(), B.Position.X()) - AA;
    // Takes the shorter way round. From 170 to -170 degrees the raw turn is -340; adding 360 makes
    // it 20, so halfway the camera stands at 180 degrees and not at 0.
    if (Turn > std::numbers::pi) Turn -= 2 * std::numbers::pi;
    if (Turn < -std::numbers::pi) Turn += 2 * std::numbers::pi;
    const double Angle = AA + Turn * F, R = std::lerp(AR, BR, F);
    To.Position.SetPoint(static_cast<float>(R * std::cos(Angle)),
                         Mix(A.Position.Y(), B.Position.Y(), F),
                         static_cast<float>(R * std::sin(Angle)));
}

const TGLCamera* Cameras(const TGLScene& S, int I) {
    const TGLCamera* All[] = {&S.GLCamera1, &S.GLCamera2, &S.GLCamera3, &S.GLCamera4};
    return All[I];
}

TGLCamera* Cameras(TGLScene& S, int I) {
    TGLCamera* All[] = {&S.GLCamera1, &S.GLCamera2, &S.GLCamera3, &S.GLCamera4};
    return All[I];
}

void MixStage(const TGLScene& A, const TGLScene& B, double F, TGLScene& To) {
    MixPoint(A.GLLightSource1.Position, B.GLLightSource1.Position, F, To.GLLightSource1.Position);
    const TGLScene& Shown = F < 1 ? A : B;
    for (int I = 0; I < 4; ++I) {
        MixCamera(*Cameras(A, I), *Cameras(B, I), F, *Cameras(To, I));
        // A camera pointer belongs to its own scene, so the viewer's camera is carried over by its
        // index.
        if (Shown.ViewerCamera() == Cameras(Shown, I)) To.SetViewerCamera(Cameras(To, I));
    }
}

}  // namespace

void CopySceneState(const TGLScene& From, TGLScene& To) {
    // From and To must be different scenes, or the children to be copied would be deleted here.
    To.DummyCube1.DeleteChildren();
    for (const auto& Child : From.DummyCube1.Children()) {
        TGLBaseSceneObject* Copy = AddLike(*Child, To.DummyCube1);
        MixObject(*Child, *Child, 0, *Copy);
    }
    MixStage(From, From, 0, To);
}

void BlendSceneState(const TGLScene& A, const TGLScene& B,
                     const std::vector<const TGLBaseSceneObject*>& Ends, double F, TGLScene& To) {
    const auto& From = A.DummyCube1.Children();
    const auto& Into = To.DummyCube1.Children();
    // Stops at the shorter child list. An object whose entry in Ends is null or absent is mixed
    // with itself: with five children and three entries, children 3 and 4 keep A's values.
    for (size_t I = 0; I < From.size() && I < Into.size(); ++I)
        MixObject(*From[I], I < Ends.size() && Ends[I] ? *Ends[I] : *From[I], F, *Into[I]);
    MixStage(A, B, F, To);
}
