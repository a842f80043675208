#include "scene/Visibility.h"

#include <gtest/gtest.h>

#include <vector>

#include "scene/Projection.h"

namespace {

// The eye at the origin looking down -Z, 200 x 150 pixels; the view spans about +-15 degrees
// across, so at depth 20 it reaches about 5 to either side.
TView EyeAtOrigin() {
    const TFrustum F = ComputeFrustum(50, 100, 200, 150, 96);
    return ComputeView(F, ComputeLookAt({0, 0, 0}, {0, 0, -1}, {0, 1, 0}));
}

TBody Box(double X, double Y, double Z, double HX, double HY, double HZ) {
    TBody B{};
    B.Centre[0] = X, B.Centre[1] = Y, B.Centre[2] = Z;
    B.Half[0] = HX, B.Half[1] = HY, B.Half[2] = HZ;
    B.Outer = Length({HX, HY, HZ}) * 1.0001;
    return B;
}
TBody Wall(double X, double Y, double Z) {
    return Box(X, Y, Z, 3, 3, 0.5);
}
TBody Small(double X, double Y, double Z) {
    return Box(X, Y, Z, 0.3, 0.3, 0.3);
}

struct THiddenCase {
    const char* Name;
    std::vector<TBody> Bodies;
    std::vector<bool> Hidden;
    bool Occlude = true;
};

class MarkHidden : public testing::TestWithParam<THiddenCase> {};

TEST_P(MarkHidden, LeavesOutOnlyWhatCannotShow) {
    std::vector<TBody> Bodies = GetParam().Bodies;
    std::vector<TBody*> Order;
    for (TBody& B : Bodies) Order.push_back(&B);
    TVisibility Visibility;
    Visibility.MarkHidden(EyeAtOrigin(), Order, GetParam().Occlude);
    for (size_t I = 0; I < Bodies.size(); ++I)
        EXPECT_EQ(Bodies[I].Hidden, GetParam().Hidden[I]) << "body " << I;
}

const THiddenCase HiddenCases[] = {
    {"BoxBehindWall", {Small(0.5, -0.5, -20), Wall(0, 0, -10)}, {true, false}},
    // Several samples a pixel may see past what covers every pixel centre.
    {"BoxBehindWallWithoutOcclusion",
     {Small(0.5, -0.5, -20), Wall(0, 0, -10)},
     {false, false},
     false},
    {"BoxBesideWall", {Small(2.5, 0, -20), Wall(-4, 0, -10)}, {false, false}},
    // Seen wider than the wall in front, so its rim shows around it.
    {"LargerBoxBehind", {Box(0, 0, -20, 9, 9, 1), Wall(0, 0, -10)}, {false, false}},
    // A flat box covers nothing.
    {"BehindAFlatBox", {Small(0, 0, -20), Box(0, 0, -10, 3, 3, 0)}, {false, false}},
    {"BehindTheEye", {Small(0, 0, 10)}, {true}},
    {"BeyondFarPlane", {Small(0, 0, -200)}, {true}},
    {"OffToTheSide", {Small(30, 0, -20)}, {true}},
    // Whatever the near plane cuts is drawn: the GL decides which of it shows.
    {"CutByNearPlane", {Wall(0, 0, -1), Small(0, 0, -30)}, {false, false}},
};

INSTANTIATE_TEST_SUITE_P(, MarkHidden, testing::ValuesIn(HiddenCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
