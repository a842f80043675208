/*
 * Checks frustum numbers, OpenGL version strings and generated meshes purely by comparing returned
 * values. Two tables drive parameterized tests: one compares each computed frustum with its row,
 * the other builds each mesh and walks first its vertices, then its triangles. The mesh walk reads
 * the flat arrays through small accessors that do no bounds checks, so sizes and indices are
 * asserted before they are used. Plain tests cover the viewing angles, the version comparison and
 * the exact placing of sphere points.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "scene/GLRenderer.h"
#include "scene/Projection.h"
#include "scene/SceneMeshes.h"

namespace {

// Only Right and Top are stored, since the frustum is symmetric and the test negates them for Left
// and Bottom. ViewportH is separate from H because a height of 0 is expected to come back as 1.
struct TProjectionCase {
    const char* Name;
    float Focal;
    int W, H;
    float Dpi;
    double Near, Far, Right, Top;
    int ViewportH;
};

class ProjectionNumbers : public testing::TestWithParam<TProjectionCase> {};

TEST_P(ProjectionNumbers, FollowFocalLengthSizeAndDpi) {
    const TProjectionCase& C = GetParam();
    const TFrustum F = ComputeFrustum(C.Focal, 100, C.W, C.H, C.Dpi);
    EXPECT_NEAR(F.Near, C.Near, 1e-6);
    EXPECT_NEAR(F.Far, C.Far, 1e-6);
    EXPECT_NEAR(F.Right, C.Right, 1e-6);
    EXPECT_NEAR(F.Left, -C.Right, 1e-6);
    // Looser than the horizontal check because the table rounds: 407 / 1280 is 0.317969, written
    // as 0.318.
    EXPECT_NEAR(F.Top, C.Top, 1e-3);
    EXPECT_NEAR(F.Bottom, -C.Top, 1e-3);
    EXPECT_EQ(F.ViewportWidth, std::max(C.W, 1));
    EXPECT_EQ(F.ViewportHeight, C.ViewportH);
}

// Near for a 640 wide view is 50 * 192 / (25.4 * 640) = 0.590551, the expression the zoomed row
// spells out, and Far lies 100 beyond it. The shorter side gets 0.5 * short / long, so 480 of 640
// gives 0.375.
const TProjectionCase ProjectionCases[] = {
    {"View640x480", 50, 640, 480, 96, 0.590551, 100.590551, 0.5, 0.375, 480},
    // A lower view keeps the horizontal extent; only the vertical one shrinks.
    {"View640x407", 50, 640, 407, 96, 0.590551, 100.590551, 0.5, 0.318, 407},
    // The longer side always spans -0.5..0.5, also when it is the height.
    {"Portrait480x640", 50, 480, 640, 96, 0.590551, 100.590551, 0.375, 0.5, 640},
    // The focal length follows the window, so a wider view keeps its framing.
    {"Zoomed1000Wide", 50000.0f / 648, 988, 741, 96, 50000.0 / 648 * 192 / (25.4 * 988),
     50000.0 / 648 * 192 / (25.4 * 988) + 100, 0.5, 741 / 1976.0, 741},
    {"ZeroHeightTakenAsOne", 50, 640, 0, 96, 0.590551, 100.590551, 0.5, 1 / 1280.0, 1},
    {"NoDpiTakenAs96", 50, 640, 480, 0, 0.590551, 100.590551, 0.5, 0.375, 480},
};
// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(, ProjectionNumbers, testing::ValuesIn(ProjectionCases),
                         [](const auto& I) { return std::string(I.param.Name); });

// With Near 0.590551, the half extents 0.5 and 0.375 give 2 * atan(0.8467) = 80.5 and 2 *
// atan(0.635) = 64.8 degrees.
TEST(Projection, FieldOfViewOfTheStoredCamera) {
    const TFrustum F = ComputeFrustum(50, 100, 640, 480, 96);
    const double Across = 2 * std::atan(F.Right / F.Near) * 180 / std::numbers::pi;
    const double High = 2 * std::atan(F.Top / F.Near) * 180 / std::numbers::pi;
    EXPECT_NEAR(Across, 80.5, 0.1);
    EXPECT_NEAR(High, 64.8, 0.1);
}

// The major number decides first: 4.0 passes although its minor 0 is below 3. Null must give false
// too, as glGetString returns it on failure.
TEST(OpenGLVersion, NeedsAtLeast33) {
    EXPECT_TRUE(IsOpenGLVersionAtLeast("3.3", 3, 3));
    EXPECT_TRUE(IsOpenGLVersionAtLeast("3.3.0 Vendor", 3, 3));
    EXPECT_TRUE(IsOpenGLVersionAtLeast("4.5 (Core Profile) Mesa 22.3.6", 3, 3));
    EXPECT_TRUE(IsOpenGLVersionAtLeast("4.0", 3, 3));
    EXPECT_FALSE(IsOpenGLVersionAtLeast("3.2", 3, 3));
    EXPECT_FALSE(IsOpenGLVersionAtLeast("2.1 Mesa", 3, 3));
    EXPECT_FALSE(IsOpenGLVersionAtLeast("OpenGL ES 3.2 Mesa", 3, 3));
    EXPECT_FALSE(IsOpenGLVersionAtLeast("", 3, 3));
    EXPECT_FALSE(IsOpenGLVersionAtLeast(nullptr, 3, 3));
}

// Meshes: every triangle with an area must face outwards (counter-clockwise seen from outside,
// which back-face culling relies on) and agree with its vertex normals.
using TVec = std::array<double, 3>;

// Three consecutive values make one vertex: index 2 reads elements 6 to 8.
TVec Vertex(const TMesh& M, uint32_t I) {
    return {M.Positions[3 * I], M.Positions[3 * I + 1], M.Positions[3 * I + 2]};
}
TVec Normal(const TMesh& M, uint32_t I) {
    return {M.Normals[3 * I], M.Normals[3 * I + 1], M.Normals[3 * I + 2]};
}
double Dot(TVec A, TVec B) {
    return A[0] * B[0] + A[1] * B[1] + A[2] * B[2];
}

struct TMeshCase {
    const char* Name;
    // A callable rather than a finished mesh, so building happens inside the test and not while
    // the table is initialized.
    std::function<TMesh()> Build;
    TVec Min, Max;  // bounding box
    int Triangles;
};

class MeshGeometry : public testing::TestWithParam<TMeshCase> {};

TEST_P(MeshGeometry, FacesOutwardWithinItsBounds) {
    const TMesh M = GetParam().Build();
    // Fatal, because the loop below reads normals with indices bounded only by the vertex count.
    ASSERT_EQ(M.Normals.size(), M.Positions.size());
    EXPECT_EQ(M.TriangleCount(), GetParam().Triangles);
    TVec Lo{1e9, 1e9, 1e9}, Hi{-1e9, -1e9, -1e9};
    for (int I = 0; I < M.VertexCount(); ++I) {
        const TVec P = Vertex(M, I);
        for (int A = 0; A < 3; ++A) {
            Lo[A] = std::min(Lo[A], P[A]);
            Hi[A] = std::max(Hi[A], P[A]);
        }
        // A squared length of 1 is required even of meshes with zero sizes, whose normals can't be
        // derived from their triangles.
        EXPECT_NEAR(Dot(Normal(M, I), Normal(M, I)), 1, 1e-5) << "vertex " << I;
    }
    // An empty mesh leaves Lo and Hi at their starting values, which would fail against any box.
    if (M.VertexCount() > 0) {
        for (int A = 0; A < 3; ++A) {
            EXPECT_NEAR(Lo[A], GetParam().Min[A], 1e-6) << "axis " << A;
            EXPECT_NEAR(Hi[A], GetParam().Max[A], 1e-6) << "axis " << A;
        }
    }
    int Faced = 0;
    for (int T = 0; T < M.TriangleCount(); ++T) {
        const uint32_t I[3] = {M.Indices[3 * T], M.Indices[3 * T + 1], M.Indices[3 * T + 2]};
        // Must stop the test before Vertex and Normal read with a bad index.
        for (uint32_t K : I) ASSERT_LT(K, static_cast<uint32_t>(M.VertexCount()));
        const TVec A = Vertex(M, I[0]), B = Vertex(M, I[1]), C = Vertex(M, I[2]);
        const TVec U{B[0] - A[0], B[1] - A[1], B[2] - A[2]},
            V{C[0] - A[0], C[1] - A[1], C[2] - A[2]};
        // The cross product of two edges points to the side from which the corners run
        // counter-clockwise; its length is twice the area.
        const TVec G{U[1] * V[2] - U[2] * V[1], U[2] * V[0] - U[0] * V[2],
                     U[0] * V[1] - U[1] * V[0]};
        if (Dot(G, G) < 1e-14) continue;  // no area, never drawn
        ++Faced;
        // The shapes are convex around the origin: outwards is away from it.
        const TVec Centre{(A[0] + B[0] + C[0]) / 3, (A[1] + B[1] + C[1]) / 3,
                          (A[2] + B[2] + C[2]) / 3};
        // The tolerance admits triangles whose plane passes through the origin, such as those of
        // the flat disc at height 0, where the product is 0. For them only the normals check below
        // tells the facing.
        EXPECT_GE(Dot(G, Centre), -1e-12) << "triangle " << T << " faces inwards";
        for (uint32_t K : I) EXPECT_GT(Dot(G, Normal(M, K)), 0) << "triangle " << T;
    }
    // Guards against a mesh passing because every triangle was skipped as having no area. Shapes
    // without height are exempt: with all sizes 0 nothing has an area.
    if (GetParam().Triangles > 0 && GetParam().Max[1] > GetParam().Min[1]) {
        EXPECT_GT(Faced, 0);
    }
}

// Triangles counts those without area too. A sphere has 2 * Slices * (Stacks - 1), as the bands at
// the poles need one triangle per slice: 2 * 16 * 15 = 480. The boxes are exact only because the
// slices of every shape with a radius are a multiple of 4 and sphere stacks are even, which puts
// vertices on the axes; keep to that when adding rows.
const TMeshCase MeshCases[] = {
    {"Sphere16x16", [] { return BuildSphereMesh(16, 16); }, {-1, -1, -1}, {1, 1, 1}, 480},
    {"Sphere12x12", [] { return BuildSphereMesh(12, 12); }, {-1, -1, -1}, {1, 1, 1}, 264},
    {"Sphere4x2", [] { return BuildSphereMesh(4, 2); }, {-1, -1, -1}, {1, 1, 1}, 8},
    {"SphereNoSlices", [] { return BuildSphereMesh(0, 16); }, {}, {}, 0},
    // Cylinders: (Slices x Stacks x 2) side triangles and Slices x (2 Loops - 1) per disc.
    {"CylinderDefault",
     [] { return BuildCylinderMesh(0.5f, 0.5f, 1, 16, 16, 1); },
     {-0.5, -0.5, -0.5},
     {0.5, 0.5, 0.5},
     16 * 16 * 2 + 2 * 16},
    {"CylinderHeight2",
     [] { return BuildCylinderMesh(0.5f, 0.5f, 2, 16, 15, 1); },
     {-0.5, -1, -0.5},
     {0.5, 1, 0.5},
     16 * 15 * 2 + 2 * 16},
    {"ConeNarrowingUp",
     [] { return BuildCylinderMesh(1, 0.25f, 1, 8, 3, 1); },
     {-1, -0.5, -1},
     {1, 0.5, 1},
     8 * 3 * 2 + 2 * 8},
    {"UpsideDown",
     [] { return BuildCylinderMesh(1, 0.25f, -1, 8, 3, 1); },
     {-1, -0.5, -1},
     {1, 0.5, 1},
     8 * 3 * 2 + 2 * 8},
    {"ThreeLoops",
     [] { return BuildCylinderMesh(0.5f, 0.5f, 1, 4, 1, 3); },
     {-0.5, -0.5, -0.5},
     {0.5, 0.5, 0.5},
     4 * 2 + 2 * 4 * 5},
    {"FlatDisc",
     [] { return BuildCylinderMesh(0.5f, 0.5f, 0, 4, 2, 1); },
     {-0.5, 0, -0.5},
     {0.5, 0, 0.5},
     4 * 2 * 2 + 2 * 4},
    {"ZeroSizes",
     [] { return BuildCylinderMesh(0, 0, 0, 15, 15, 1); },
     {0, 0, 0},
     {0, 0, 0},
     15 * 15 * 2 + 2 * 15},
};
INSTANTIATE_TEST_SUITE_P(, MeshGeometry, testing::ValuesIn(MeshCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(SphereMesh, PointsFollowLatitudeAndLongitude) {
    const int Slices = 16, Stacks = 16;
    const TMesh M = BuildSphereMesh(Slices, Stacks);
    // Each pole is a single vertex: 2 + 15 * 16 = 242.
    EXPECT_EQ(M.VertexCount(), 2 + (Stacks - 1) * Slices);  // neighbours share vertices
    // Stack j from the north pole, slice i: latitude pi/2 - pi j/Stacks, longitude 2 pi i/Slices.
    for (auto [J, I] : {std::pair{1, 0}, {5, 3}, {8, 4}, {15, 15}}) {
        const double A = std::numbers::pi / 2 - std::numbers::pi * J / Stacks;
        const double B = 2 * std::numbers::pi * I / Slices;
        // Longitude 0 points to +Z and a quarter turn to +X: stack 8, slice 4 gives A = 0 and B =
        // pi/2, so the point is (1, 0, 0).
        const TVec Want{std::cos(A) * std::sin(B), std::sin(A), std::cos(A) * std::cos(B)};
        bool Found = false;
        // Searching by position leaves the vertex order free, apart from the pole checked below.
        for (int K = 0; K < M.VertexCount() && !Found; ++K) {
            const TVec P = Vertex(M, K);
            Found = std::fabs(P[0] - Want[0]) < 1e-6 && std::fabs(P[1] - Want[1]) < 1e-6 &&
                    std::fabs(P[2] - Want[2]) < 1e-6;
        }
        EXPECT_TRUE(Found) << "stack " << J << " slice " << I;
    }
    // The first band touches the north pole (+Y).
    EXPECT_EQ(Vertex(M, 0), (TVec{0, 1, 0}));
}

}  // namespace
