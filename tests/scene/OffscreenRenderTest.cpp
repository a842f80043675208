#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "scene/GLScene.h"
#include "scene/OffscreenRenderer.h"
#include "scene/Projection.h"

namespace {

constexpr int W = 640, H = 480;
constexpr float Dpi = 96;

struct TRgb {
    int R, G, B;
};

class OffscreenRender : public testing::Test {
protected:
    static void SetUpTestSuite() { Renderer = std::make_unique<TOffscreenRenderer>(W, H); }
    static void TearDownTestSuite() { Renderer.reset(); }

    void Render() {
        Renderer->Resize(W, H);
        Pixels = Renderer->RenderToPixels(Scene, Dpi);
        ASSERT_EQ(Pixels.size(), static_cast<size_t>(W * H * 4));
    }
    TRgb At(int X, int Y) const {
        const uint8_t* P = &Pixels[(static_cast<size_t>(Y) * W + X) * 4];
        return {P[0], P[1], P[2]};
    }
    static bool IsBlack(TRgb C) { return C.R == 0 && C.G == 0 && C.B == 0; }
    // Rows (top-down) that hold any non-black pixel: first and last, or -1 when none.
    std::pair<int, int> LitRows() const {
        int First = -1, Last = -1;
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X)
                if (!IsBlack(At(X, Y))) {
                    if (First < 0) First = Y;
                    Last = Y;
                    break;
                }
        return {First, Last};
    }
    // Looks from the side: GLCamera2 placed at P, aimed at the origin, Y up on screen.
    void LookFrom(float X, float Y, float Z) {
        Scene.GLCamera2.Position.SetPoint(X, Y, Z);
        Scene.SetViewerCamera(&Scene.GLCamera2);
    }

    static inline std::unique_ptr<TOffscreenRenderer> Renderer;
    TGLScene Scene;
    std::vector<uint8_t> Pixels;
};

TEST_F(OffscreenRender, EmptySceneIsBlack) {
    Render();
    for (size_t I = 0; I < Pixels.size(); I += 4) {
        ASSERT_EQ(Pixels[I] + Pixels[I + 1] + Pixels[I + 2], 0) << "pixel " << I / 4;
        ASSERT_EQ(Pixels[I + 3], 255);
    }
}

// Lit colour = emission + 0.04 + (0.72, 0.728, 0.784) x max(0, N.L), per vertex, clamped.
TEST_F(OffscreenRender, SphereIsLitFromTwiceTheLightPosition) {
    LookFrom(0, 2, 5);
    Scene.DummyCube1.AddNewChild<TSphere>()->SetRadius(1);
    Render();
    TRgb Max{0, 0, 0}, Min{255, 255, 255};
    double SumX = 0, SumY = 0, BrightX = 0, BrightY = 0;
    int Count = 0, Bright = 0;
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const TRgb C = At(X, Y);
            if (IsBlack(C)) continue;
            Max = {std::max(Max.R, C.R), std::max(Max.G, C.G), std::max(Max.B, C.B)};
            Min = {std::min(Min.R, C.R), std::min(Min.G, C.G), std::min(Min.B, C.B)};
            SumX += X, SumY += Y, ++Count;
            if (C.R > 170) BrightX += X, BrightY += Y, ++Bright;
        }
    ASSERT_GT(Count, 1000);
    // The brightest vertex normals come within a few degrees of the light direction.
    EXPECT_LE(Max.R, 0.76 * 255 + 2);
    EXPECT_LE(Max.G, 0.768 * 255 + 2);
    EXPECT_LE(Max.B, 0.824 * 255 + 2);
    EXPECT_GE(Max.R, 0.76 * 255 * 0.96);
    EXPECT_GE(Max.B, 0.824 * 255 * 0.96);
    // The side turned away from the light shows only the ambient 0.04 grey.
    EXPECT_NEAR(Min.R, 0.04 * 255, 2);
    EXPECT_NEAR(Min.G, 0.04 * 255, 2);
    EXPECT_NEAR(Min.B, 0.04 * 255, 2);
    // The light at (30, 30, 30) is up and to the right of this camera.
    ASSERT_GT(Bright, 0);
    EXPECT_GT(BrightX / Bright, SumX / Count + 20);
    EXPECT_LT(BrightY / Bright, SumY / Count - 20);
}

TEST_F(OffscreenRender, EmissionAddsToTheLighting) {
    LookFrom(0, 2, 5);
    TSphere* S = Scene.DummyCube1.AddNewChild<TSphere>();
    S->Material.FrontProperties.Emission.SetRed(0.2f);
    S->Material.FrontProperties.Emission.SetGreen(0.5f);
    S->Material.FrontProperties.Emission.SetBlue(0.8f);
    Render();
    TRgb Min{255, 255, 255}, Max{0, 0, 0};
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const TRgb C = At(X, Y);
            if (IsBlack(C)) continue;
            Min = {std::min(Min.R, C.R), std::min(Min.G, C.G), std::min(Min.B, C.B)};
            Max = {std::max(Max.R, C.R), std::max(Max.G, C.G), std::max(Max.B, C.B)};
        }
    EXPECT_NEAR(Min.R, 0.24 * 255, 2);
    EXPECT_NEAR(Min.G, 0.54 * 255, 2);
    EXPECT_NEAR(Min.B, 0.84 * 255, 2);
    EXPECT_EQ(Max.B, 255) << "clamped where light and emission add up past 1";
}

TEST_F(OffscreenRender, CylinderOfZeroSizesDrawsNothingAndHeightTwoSpansTwo) {
    LookFrom(0, 0, 10);
    TCylinder* C = Scene.DummyCube1.AddNewChild<TCylinder>();
    C->SetSlices(15);
    C->SetStacks(15);
    C->SetTopRadius(0);
    C->SetBottomRadius(0);
    C->SetHeight(0);
    Render();
    EXPECT_EQ(LitRows().first, -1) << "nothing visible";

    C->SetTopRadius(0.5f);
    C->SetBottomRadius(0.5f);
    C->SetHeight(2);
    Render();
    // From straight ahead the side's front edge at z = 0.5 bounds the picture: y = +-1 lands
    // 1 / 9.5 / tan(half the vertical view) of the half height away from the centre row.
    const TFrustum F = ComputeFrustum(50, 100, W, H, Dpi);
    const double Rows = 1 / 9.5 / (F.Top / F.Near) * (H / 2.0);
    const auto [Top, Bottom] = LitRows();
    EXPECT_NEAR(Top, H / 2.0 - Rows, 2);
    EXPECT_NEAR(Bottom, H / 2.0 + Rows - 1, 2);
}

TEST_F(OffscreenRender, ChildrenAreTranslatedAndDrawnInCreationOrder) {
    LookFrom(0, 0, 10);
    // Two identical cubes in one place: with the depth test "less" the first one drawn stays.
    for (float Red : {1.0f, 0.0f}) {
        TCube* C = Scene.DummyCube1.AddNewChild<TCube>();
        C->Material.FrontProperties.Emission.SetRed(Red);
        C->Material.FrontProperties.Emission.SetGreen(1 - Red);
        C->Position.SetX(2);
    }
    Render();
    const TFrustum F = ComputeFrustum(50, 100, W, H, Dpi);
    const int CentreX = static_cast<int>(W / 2.0 + 2 / 9.5 / (F.Right / F.Near) * (W / 2.0));
    const TRgb C = At(CentreX, H / 2);
    // Red emission saturates red; the light alone gives green about 0.46.
    EXPECT_EQ(C.R, 255);
    EXPECT_LT(C.G, 200) << "the second (green) cube must not overdraw the first";
    EXPECT_TRUE(IsBlack(At(W / 2, H / 2))) << "nothing at the origin";
}

TEST_F(OffscreenRender, SwitchingCameraChangesTheView) {
    TSphere* S = Scene.DummyCube1.AddNewChild<TSphere>();
    S->Position.SetX(3);
    Render();
    const std::vector<uint8_t> First = Pixels;
    Scene.SetViewerCamera(&Scene.GLCamera4);
    Render();
    EXPECT_NE(First, Pixels);
}

TEST_F(OffscreenRender, ReadsBackTopDown) {
    // A sphere above the target shows in the upper half of the picture.
    LookFrom(0, 0, 10);
    Scene.DummyCube1.AddNewChild<TSphere>()->Position.SetY(2);
    Render();
    const auto [Top, Bottom] = LitRows();
    ASSERT_GE(Top, 0);
    EXPECT_LT(Bottom, H / 2);
}

// Boxes whose faces lie in one plane and overlap, as the flying cubes of a dense song do: the
// first one drawn shows where they overlap, never stripes of both.
TEST_F(OffscreenRender, OverlappingFacesInOnePlaneShowTheFirstBox) {
    // Straight down on pairs of flat boxes at uneven places: their tops share a plane.
    Scene.GLCamera1.Position.SetPoint(0, 12, 0);
    Scene.SetViewerCamera(&Scene.GLCamera1);
    auto AddPairs = [&](bool First, bool Second) {
        Scene.DummyCube1.DeleteChildren();
        for (int I = 0; I < 15; ++I) {
            const float X = -3.3f + static_cast<float>(I % 6) * 1.3f;
            const float Z = -2.4f + static_cast<float>(I / 6) * 1.45f + 0.013f * I;
            for (int Which = 0; Which < 2; ++Which) {
                if (!(Which ? Second : First)) continue;
                TCube* C = Scene.DummyCube1.AddNewChild<TCube>();
                C->SetCubeWidth(0.58f);
                C->SetCubeHeight(0.3f);
                C->SetCubeDepth(0.58f);
                C->Position.SetPoint(X + Which * 0.1f, 0.7f * (1 + I % 3),
                                     Z + Which * static_cast<float>(14 * (I % 5 + 1)) / 95);
                C->Material.FrontProperties.Emission.SetRed(Which ? 0.0f : 1.0f);
                C->Material.FrontProperties.Emission.SetBlue(Which ? 1.0f : 0.0f);
            }
        }
    };
    AddPairs(true, false);
    Render();
    const std::vector<uint8_t> FirstOnly = Pixels;
    AddPairs(false, true);
    Render();
    const std::vector<uint8_t> SecondOnly = Pixels;
    AddPairs(true, true);
    Render();
    size_t Overlap = 0, SecondShows = 0;
    for (size_t I = 0; I < Pixels.size(); I += 4) {
        // Both alone show a top there: lit alike, since green comes from the light alone.
        const bool Both = (FirstOnly[I] || FirstOnly[I + 2]) &&
                          (SecondOnly[I] || SecondOnly[I + 2]) &&
                          std::abs(FirstOnly[I + 1] - SecondOnly[I + 1]) <= 2;
        if (!Both) continue;
        ++Overlap;
        SecondShows += Pixels[I + 2] > Pixels[I];
    }
    ASSERT_GT(Overlap, 1000u);
    EXPECT_EQ(SecondShows, 0u) << "of " << Overlap << " pixels where the boxes overlap";
}

}  // namespace
