#include "scene/Visibility.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "scene/Projection.h"
#include "scene/SceneMeshes.h"

namespace {

// The eye at the origin looking down -Z, 200 x 150 pixels; the view spans about +-15 degrees
// across, so at depth 20 it reaches about 5 to either side.
TView EyeAtOrigin() {
    const TFrustum F = ComputeFrustum(50, 100, 200, 150, 96);
    return ComputeView(F, ComputeLookAt({0, 0, 0}, {0, 0, -1}, {0, 1, 0}));
}

const double kSlab[3] = {3, 3, 0.5};  // half sizes of a wall facing the eye

// A sphere mesh of radius R registers the ball inside it; Inner 0 registers nothing.
TBody Ball(double X, double Y, double Z, double R, bool Covers = true) {
    TBody B{};
    B.Centre[0] = X, B.Centre[1] = Y, B.Centre[2] = Z;
    B.Outer = R * 1.01;
    B.Inner = Covers ? R * 0.98 : 0;
    B.Fine = true;
    return B;
}

TBody Box(double X, double Y, double Z) {
    TBody B{};
    B.Centre[0] = X, B.Centre[1] = Y, B.Centre[2] = Z;
    B.Outer = Length({kSlab[0], kSlab[1], kSlab[2]});
    B.Half = kSlab;
    return B;
}

struct THiddenCase {
    const char* Name;
    std::vector<TBody> Bodies;
    std::vector<bool> Hidden;
};

class MarkHidden : public testing::TestWithParam<THiddenCase> {};

TEST_P(MarkHidden, LeavesOutOnlyWhatCannotShow) {
    std::vector<TBody> Bodies = GetParam().Bodies;
    std::vector<TBody*> Order;
    for (TBody& B : Bodies) Order.push_back(&B);
    TVisibility Visibility;
    Visibility.MarkHidden(EyeAtOrigin(), Order);
    for (size_t I = 0; I < Bodies.size(); ++I)
        EXPECT_EQ(Bodies[I].Hidden, GetParam().Hidden[I]) << "body " << I;
}

const THiddenCase HiddenCases[] = {
    {"BallBehindBall", {Ball(0, 0, -20, 0.5), Ball(0, 0, -10, 2)}, {true, false}},
    {"BallBesideBall", {Ball(4, 0, -20, 0.5), Ball(0, 0, -10, 2)}, {false, false}},
    // Seen wider than the ball in front, so its rim shows around it.
    {"LargerBallBehind", {Ball(0, 0, -20, 5), Ball(0, 0, -10, 2)}, {false, false}},
    // Only bodies known to cover their outline hide anything (a cylinder does not).
    {"BehindWhatDoesNotCover", {Ball(0, 0, -20, 0.5), Ball(0, 0, -10, 2, false)}, {false, false}},
    {"BallBehindBox", {Ball(0.5, -0.5, -20, 0.5), Box(0, 0, -10)}, {true, false}},
    {"BehindTheEye", {Ball(0, 0, 10, 1)}, {true}},
    {"BeyondFarPlane", {Ball(0, 0, -200, 1)}, {true}},
    {"OffToTheSide", {Ball(30, 0, -20, 1)}, {true}},
    // Whatever the near plane cuts is drawn: the GL decides which of it shows.
    {"CutByNearPlane", {Ball(0, 0, -1, 1.5), Ball(0, 0, -30, 0.5)}, {false, false}},
};

INSTANTIATE_TEST_SUITE_P(, MarkHidden, testing::ValuesIn(HiddenCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A triangle left out of a cell's list must face away from every eye whose direction falls in
// that cell: the GL would cull it anyway.
TEST(FacingMesh, KeepsEveryTriangleThatFacesAnEyeOfTheCell) {
    const TMesh Sphere = BuildSphereMesh(16, 16);
    const TFacingMesh Facing = BuildFacingMesh(Sphere, OuterRadius(Sphere));
    ASSERT_EQ(Facing.Start.size(), size_t(FacingCellCount) + 1);
    EXPECT_LT(Facing.Start[1] - Facing.Start[0], Sphere.Indices.size() * 3 / 4)
        << "a cell should hold far fewer triangles than the sphere";
    const auto V = [&](uint32_t I) {
        return TVec{Sphere.Positions[3 * I], Sphere.Positions[3 * I + 1],
                    Sphere.Positions[3 * I + 2]};
    };
    int Checked = 0;
    for (double Distance : {1.05, 1.5, 4.0, 100.0})
        for (int K = 0; K < 400; ++K) {
            // Directions spread over the sphere (a Fibonacci lattice).
            const double Z = 1 - (K + 0.5) / 200.0, R = std::sqrt(std::max(0.0, 1 - Z * Z));
            const double A = K * 2.399963;
            const TVec Eye = Scaled({R * std::cos(A), R * std::sin(A), Z}, Distance);
            const int Cell = FacingCell(Eye);
            ASSERT_GE(Cell, 0);
            std::set<std::array<uint32_t, 3>> Listed;
            for (uint32_t T = Facing.Start[size_t(Cell)]; T < Facing.Start[size_t(Cell) + 1];
                 T += 3)
                Listed.insert({Facing.Indices[T], Facing.Indices[T + 1], Facing.Indices[T + 2]});
            for (size_t T = 0; T < Sphere.Indices.size(); T += 3) {
                const std::array<uint32_t, 3> Tri{Sphere.Indices[T], Sphere.Indices[T + 1],
                                                  Sphere.Indices[T + 2]};
                const TVec P = V(Tri[0]);
                const TVec N = Cross(Sub(V(Tri[1]), P), Sub(V(Tri[2]), P));
                if (Dot(N, Sub(Eye, P)) > 0) {
                    EXPECT_TRUE(Listed.count(Tri)) << "triangle " << T / 3 << " faces the eye";
                    ++Checked;
                }
            }
        }
    EXPECT_GT(Checked, 0);
    EXPECT_EQ(FacingCell({0, 0, 0}), -1);
}

// A fine sphere half behind a nearer ball: the triangles behind the ball go, the ones that
// peek out stay.
TEST(SelectShown, DropsTrianglesBehindANearerBall) {
    const TMesh Sphere = BuildSphereMesh(32, 32);
    TFacingMesh Facing = BuildFacingMesh(Sphere, OuterRadius(Sphere));
    const TView View = EyeAtOrigin();
    std::vector<TBody> Bodies = {Ball(1, 0, -10, 1), Ball(1.5, 0, -20, 2)};
    std::vector<TBody*> Order = {&Bodies[0], &Bodies[1]};
    TVisibility Visibility;
    Visibility.MarkHidden(View, Order);
    ASSERT_FALSE(Bodies[1].Hidden);

    const TBody& Far = Bodies[1];
    const int Cell = FacingCell(Sub(View.Eye, {Far.Centre[0], Far.Centre[1], Far.Centre[2]}));
    const size_t Listed = Facing.Start[size_t(Cell) + 1] - Facing.Start[size_t(Cell)];
    std::vector<uint32_t> Shown;
    ASSERT_TRUE(Visibility.SelectShown(Facing, Far, 2, Cell, Shown));
    EXPECT_LT(Shown.size(), Listed);
    EXPECT_GT(Shown.size(), Listed / 4);

    // Alone, the same sphere keeps every triangle of its cell that faces the eye.
    std::vector<TBody> Alone = {Ball(1.5, 0, -20, 2)};
    std::vector<TBody*> AloneOrder = {&Alone[0]};
    Visibility.MarkHidden(View, AloneOrder);
    std::vector<uint32_t> AloneShown;
    ASSERT_TRUE(Visibility.SelectShown(Facing, Alone[0], 2, Cell, AloneShown));
    EXPECT_GT(AloneShown.size(), Shown.size());
}

}  // namespace
