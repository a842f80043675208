#include "scene/SceneMeshes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

uint32_t AddVertex(TMesh& M, double X, double Y, double Z, double NX, double NY, double NZ) {
    const double Len = std::sqrt(NX * NX + NY * NY + NZ * NZ);
    if (Len > 0) {
        NX /= Len;
        NY /= Len;
        NZ /= Len;
    }
    const uint32_t Index = static_cast<uint32_t>(M.VertexCount());
    M.Positions.insert(M.Positions.end(),
                       {static_cast<float>(X), static_cast<float>(Y), static_cast<float>(Z)});
    M.Normals.insert(M.Normals.end(),
                     {static_cast<float>(NX), static_cast<float>(NY), static_cast<float>(NZ)});
    return Index;
}

void AddTriangle(TMesh& M, uint32_t A, uint32_t B, uint32_t C) {
    M.Indices.insert(M.Indices.end(), {A, B, C});
}

int Clamp(int N) {
    return std::min(N, MaxMeshSubdivision);
}

// One disc of Loops rings at height Y, facing up (Up) or down.
void AddDisc(TMesh& M, double Radius, double Y, bool Up, int Slices, int Loops) {
    const double NY = Up ? 1.0 : -1.0;
    const uint32_t Centre = AddVertex(M, 0, Y, 0, 0, NY, 0);
    // Ring k (1..Loops) has radius Radius * k / Loops; vertex i of ring k sits at Ring[k-1] + i.
    std::vector<uint32_t> Ring(Loops);
    for (int K = 1; K <= Loops; ++K) {
        const double R = Radius * K / Loops;
        Ring[K - 1] = static_cast<uint32_t>(M.VertexCount());
        for (int I = 0; I < Slices; ++I) {
            const double B = 2 * std::numbers::pi * I / Slices;
            AddVertex(M, R * std::sin(B), Y, R * std::cos(B), 0, NY, 0);
        }
    }
    // Seen from +Y, (centre, angle b, angle b + step) runs counter-clockwise.
    auto Tri = [&](uint32_t A, uint32_t B, uint32_t C) {
        if (Up)
            AddTriangle(M, A, B, C);
        else
            AddTriangle(M, A, C, B);
    };
    for (int I = 0; I < Slices; ++I) {
        const uint32_t I0 = static_cast<uint32_t>(I), I1 = static_cast<uint32_t>((I + 1) % Slices);
        Tri(Centre, Ring[0] + I0, Ring[0] + I1);
        for (int K = 1; K < Loops; ++K) {
            const uint32_t In = Ring[K - 1], Out = Ring[K];
            Tri(In + I0, Out + I0, Out + I1);
            Tri(In + I0, Out + I1, In + I1);
        }
    }
}

}  // namespace

TMesh BuildSphereMesh(int Slices, int Stacks) {
    TMesh M;
    if (Slices < 1 || Stacks < 1) return M;
    Slices = Clamp(Slices);
    Stacks = Clamp(Stacks);
    // Ring j (0..Stacks) at latitude pi/2 - pi j / Stacks; the poles are single vertices.
    auto RingStart = [&](int J) -> uint32_t { return 1 + static_cast<uint32_t>((J - 1) * Slices); };
    AddVertex(M, 0, 1, 0, 0, 1, 0);
    for (int J = 1; J < Stacks; ++J) {
        const double A = std::numbers::pi / 2 - std::numbers::pi * J / Stacks;
        for (int I = 0; I < Slices; ++I) {
            const double B = 2 * std::numbers::pi * I / Slices;
            const double X = std::cos(A) * std::sin(B), Y = std::sin(A),
                         Z = std::cos(A) * std::cos(B);
            AddVertex(M, X, Y, Z, X, Y, Z);
        }
    }
    const uint32_t South = AddVertex(M, 0, -1, 0, 0, -1, 0);
    if (Stacks == 1) return M;  // both poles only: nothing with an area
    // Seen from outside, longitude grows to the right and latitude upwards, so a band's quad
    // (lower left, lower right, upper right, upper left) runs counter-clockwise.
    for (int I = 0; I < Slices; ++I) {
        const uint32_t I0 = static_cast<uint32_t>(I), I1 = static_cast<uint32_t>((I + 1) % Slices);
        AddTriangle(M, RingStart(1) + I0, RingStart(1) + I1, 0);
        for (int J = 1; J + 1 < Stacks; ++J) {
            const uint32_t Up = RingStart(J), Lo = RingStart(J + 1);
            AddTriangle(M, Lo + I0, Lo + I1, Up + I1);
            AddTriangle(M, Lo + I0, Up + I1, Up + I0);
        }
        AddTriangle(M, South, RingStart(Stacks - 1) + I1, RingStart(Stacks - 1) + I0);
    }
    return M;
}

TMesh BuildCylinderMesh(float BottomRadius, float TopRadius, float Height, int Slices, int Stacks,
                        int Loops) {
    TMesh M;
    if (Slices < 1 || Stacks < 1) return M;
    Slices = Clamp(Slices);
    Stacks = Clamp(Stacks);
    Loops = std::clamp(Loops, 1, MaxMeshSubdivision);
    double Rb = std::fabs(static_cast<double>(BottomRadius));
    double Rt = std::fabs(static_cast<double>(TopRadius));
    double H = Height;
    if (H < 0) {
        // Upside down is the same surface with the discs swapped.
        H = -H;
        std::swap(Rb, Rt);
    }
    // Side: ring j (0..Stacks) from the bottom up; the normal leans with the side's slope.
    const uint32_t Side = 0;
    for (int J = 0; J <= Stacks; ++J) {
        const double Y = -H / 2 + H * J / Stacks;
        const double R = Rb + (Rt - Rb) * J / Stacks;
        for (int I = 0; I < Slices; ++I) {
            const double B = 2 * std::numbers::pi * I / Slices;
            double NX = H * std::sin(B), NY = Rb - Rt, NZ = H * std::cos(B);
            if (H == 0 && Rb == Rt) {
                NX = std::sin(B);
                NZ = std::cos(B);
            }
            AddVertex(M, R * std::sin(B), Y, R * std::cos(B), NX, NY, NZ);
        }
    }
    for (int J = 0; J < Stacks; ++J) {
        const uint32_t Lo = Side + static_cast<uint32_t>(J * Slices);
        const uint32_t Up = Lo + static_cast<uint32_t>(Slices);
        for (int I = 0; I < Slices; ++I) {
            const uint32_t I0 = static_cast<uint32_t>(I),
                           I1 = static_cast<uint32_t>((I + 1) % Slices);
            AddTriangle(M, Lo + I0, Lo + I1, Up + I1);
            AddTriangle(M, Lo + I0, Up + I1, Up + I0);
        }
    }
    AddDisc(M, Rb, -H / 2, false, Slices, Loops);
    AddDisc(M, Rt, H / 2, true, Slices, Loops);
    return M;
}
