#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

struct TFrustum;
struct TMesh;

// Which objects of a frame, and which triangles of a finely divided sphere, can change a
// pixel. Pure geometry, no GL: the renderer asks before it draws and leaves the rest out.
// Every test errs towards "may show", so the picture is the same as drawing everything.

struct TVec {
    double X, Y, Z;
};
inline TVec Sub(TVec A, TVec B) {
    return {A.X - B.X, A.Y - B.Y, A.Z - B.Z};
}
inline TVec Cross(TVec A, TVec B) {
    return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}
inline double Dot(TVec A, TVec B) {
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}
inline double Length(TVec A) {
    return std::sqrt(Dot(A, A));
}
inline TVec Scaled(TVec A, double S) {
    return {A.X * S, A.Y * S, A.Z * S};
}

// The standard look-at: the eye looks at the target, Up made perpendicular to the line of
// sight. Side, up and the line of sight are the rows of the view's rotation.
struct TLookAt {
    TVec Eye, S, U, F;
};
TLookAt ComputeLookAt(TVec Eye, TVec Target, TVec Up);

// What a frame needs to decide which objects can show: the frustum's planes, the eye and its
// axes.
struct TView {
    double Planes[6][4];  // inside where a x + b y + c z + d >= 0; unit normals
    double Near, Far, Left, Right, Bottom, Top;
    int W, H;
    TVec Eye, S, U, F;  // the eye, its side, up and forward axes
};
TView ComputeView(const TFrustum& Frustum, const TLookAt& Look);

// One object as visibility sees it. Only convex bodies hide what lies behind them: a sphere
// mesh by the ball inside it (Inner), a box by itself (Half).
struct TBody {
    double Centre[3];              // in the world
    double Outer;                  // radius of a ball around it
    double Inner = 0;              // radius of a ball inside it (0: none)
    const double* Half = nullptr;  // a box's half sizes along the world axes (null: not a box)
    bool Fine = false;             // costs the GL enough to be worth the finer test
    bool Hidden = false;
};

// A finely divided sphere's unit mesh with, per cell of directions from its centre to the eye,
// the triangles that can face an eye there (from Start[Cell] to Start[Cell + 1] in Indices),
// so that the GL does not transform and set up the back half just to cull it.
struct TFacingMesh {
    std::vector<float> Positions, Normals;
    std::vector<uint32_t> Indices, Start;
    // The vertices in the eye's axes, for the frame RotatedFrame.
    std::vector<double> Rotated;
    uint64_t RotatedFrame = 0;
};
// Radius is that of a ball around the mesh.
TFacingMesh BuildFacingMesh(TMesh Mesh, double Radius);
// The cell of the direction D from an object's centre to the eye, -1 for no direction.
int FacingCell(TVec D);
constexpr int FacingCellCount = 6 * 8 * 8;

// Radius of the ball around a mesh, a little enlarged for rounding.
double OuterRadius(const TMesh& Mesh);
// Radius of a ball inside a closed convex mesh around the origin (0: none).
double InnerRadius(const TMesh& Mesh);

class TOcclusion;

// Decides visibility for one renderer, frame by frame; keeps its buffers between frames.
class TVisibility {
public:
    TVisibility();
    ~TVisibility();
    TVisibility(const TVisibility&) = delete;
    TVisibility& operator=(const TVisibility&) = delete;

    // Marks Hidden every body that lies wholly outside the view or behind nearer ones at every
    // pixel it could reach. Sorts Bodies nearest first. Starts a new frame.
    void MarkHidden(const TView& View, std::vector<TBody*>& Bodies);
    // After MarkHidden: puts into Shown the triangles of Mesh, centred at Body scaled by Scale
    // and seen from direction cell Cell, that can change a pixel; false for none.
    bool SelectShown(TFacingMesh& Mesh, const TBody& Body, double Scale, int Cell,
                     std::vector<uint32_t>& Shown);

private:
    std::unique_ptr<TOcclusion> FOcclusion;
    uint64_t FFrame = 0;
    std::vector<double> FWindow;  // x, y and depth of each vertex of the sphere being selected
};
