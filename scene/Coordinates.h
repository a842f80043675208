/*
 * Holds small groups of floats that report their own changes to a TSceneChange. Every setter goes
 * through a private Set, which stores and marks only when the value differs, so writing the same
 * value again causes no mark. The change object is borrowed, not owned, and must outlive the
 * values that point to it.
 */
#pragma once

#include "scene/SceneChange.h"

// A position or direction of four singles; the program only reads and writes X, Y and Z.
class TGLCoordinates {
public:
    TGLCoordinates(TSceneChange* Change, float X, float Y, float Z, float W)
        : FChange(Change), FX(X), FY(Y), FZ(Z), FW(W) {}

    float X() const { return FX; }
    float Y() const { return FY; }
    float Z() const { return FZ; }
    float W() const { return FW; }
    void SetX(float V) { Set(FX, V); }
    void SetY(float V) { Set(FY, V); }
    void SetZ(float V) { Set(FZ, V); }
    // Each differing component marks separately, up to three times a call; W keeps its constructed
    // value.
    void SetPoint(float X, float Y, float Z) {
        SetX(X);
        SetY(Y);
        SetZ(Z);
    }

private:
    void Set(float& Field, float V) {
        if (Field != V) {
            Field = V;
            // Without a change object the value is still stored, just not reported.
            if (FChange) FChange->Mark();
        }
    }
    TSceneChange* FChange;
    float FX, FY, FZ, FW;
};

// A colour of four singles in 0..1.
class TGLColor {
public:
    TGLColor(TSceneChange* Change, float R, float G, float B, float A)
        : FChange(Change), FRed(R), FGreen(G), FBlue(B), FAlpha(A) {}

    float Red() const { return FRed; }
    float Green() const { return FGreen; }
    float Blue() const { return FBlue; }
    float Alpha() const { return FAlpha; }
    void SetRed(float V) { Set(FRed, V); }
    void SetGreen(float V) { Set(FGreen, V); }
    void SetBlue(float V) { Set(FBlue, V); }

private:
    // Same rule as for coordinates: setting red from 0.5 to 0.5 leaves the scene unmarked.
    void Set(float& Field, float V) {
        if (Field != V) {
            Field = V;
            if (FChange) FChange->Mark();
        }
    }
    TSceneChange* FChange;
    float FRed, FGreen, FBlue, FAlpha;
};
