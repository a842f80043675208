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

// Objects that cannot show are left out before the GL sees them; the picture must not change.
struct THiddenCase {
    const char* Name;
    void (*Build)(TGLScene&);
    bool SomeHidden;  // whether the scene has objects that cannot show
};

// A tight cluster of spheres of several sizes with a few cubes and cylinders among them.
void BuildCluster(TGLScene& S) {
    S.SetViewerCamera(&S.GLCamera4);
    for (int I = 0; I < 400; ++I) {
        const double P = I * 0.35;
        TGLBaseSceneObject* O;
        if (I % 37 == 0) {
            auto* C = S.DummyCube1.AddNewChild<TCylinder>();
            C->SetHeight(0.8f);
            O = C;
        } else if (I % 23 == 0) {
            O = S.DummyCube1.AddNewChild<TCube>();
        } else {
            auto* Sp = S.DummyCube1.AddNewChild<TSphere>();
            Sp->SetRadius(0.2f + 0.05f * static_cast<float>(I % 7));
            O = Sp;
        }
        O->Position.SetPoint(static_cast<float>(4 * std::cos(P)),
                             static_cast<float>(3 * std::cos(2.1 * P)),
                             static_cast<float>(4 * std::sin(P)));
        O->Material.FrontProperties.Emission.SetRed(static_cast<float>(I % 5) / 5);
        O->Material.FrontProperties.Emission.SetGreen(static_cast<float>(I % 3) / 3);
    }
    S.DummyCube1.AddNewChild<TSphere>()->SetRadius(1.5f);
}

// The same cluster seen from inside it: objects cross the near plane and the view's edges.
void BuildClusterInside(TGLScene& S) {
    BuildCluster(S);
    S.GLCamera4.Position.SetPoint(2.5f, 1, 3);
}

// Flat boxes in rising layers under a camera that looks down on them; the same box twice in
// one place, and boxes that overlap in one layer.
void BuildLayers(TGLScene& S) {
    S.SetViewerCamera(&S.GLCamera1);
    S.GLCamera1.Position.SetPoint(3, 12, 0);
    for (int Layer = 15; Layer >= 1; --Layer)
        for (int I = 0; I < 120; ++I) {
            auto* C = S.DummyCube1.AddNewChild<TCube>();
            C->SetCubeWidth(0.58f);
            C->SetCubeHeight(0.3f);
            C->SetCubeDepth(0.58f);
            C->Position.SetPoint(
                5.5f - static_cast<float>(I % 16) * 11 / 15, 0.7f * Layer,
                7 - static_cast<float>(I / 16 * 14 % 95) / 95 * 14 - (I % 3) * 0.15f);
            C->Material.FrontProperties.Emission.SetBlue(static_cast<float>(I % 4) / 4);
        }
}

// Two layers of spheres and boxes facing the camera, the back one just behind the front one and
// showing only through the gaps between its members: nothing may be left out.
void BuildPeeking(TGLScene& S) {
    S.SetViewerCamera(&S.GLCamera2);
    S.GLCamera2.Position.SetPoint(0, 0, 10);
    for (int Layer = 0; Layer < 2; ++Layer)
        for (int I = 0; I < 100; ++I) {
            const float X = -4.5f + static_cast<float>(I % 10) * 0.9f + Layer * 0.45f;
            const float Y = -4.5f + static_cast<float>(I / 10) * 0.9f + Layer * 0.45f;
            const float Z = -0.15f * Layer;
            TGLBaseSceneObject* O;
            if (I % 2) {
                auto* C = S.DummyCube1.AddNewChild<TCube>();
                C->SetCubeWidth(0.8f);
                C->SetCubeHeight(0.8f);
                C->SetCubeDepth(0.1f);
                O = C;
            } else {
                O = S.DummyCube1.AddNewChild<TSphere>();
            }
            O->Position.SetPoint(X, Y, Z);
            O->Material.FrontProperties.Emission.SetRed(static_cast<float>(Layer));
        }
}

// Objects that show by a hair: spheres whose caps poke through a wall just in front of them,
// and a sphere seen around the edges of a nearer, slightly smaller-looking one.
void BuildTouching(TGLScene& S) {
    S.SetViewerCamera(&S.GLCamera2);
    S.GLCamera2.Position.SetPoint(0, 0, 10);
    auto* Wall = S.DummyCube1.AddNewChild<TCube>();
    Wall->SetCubeWidth(4);
    Wall->SetCubeHeight(6);
    Wall->SetCubeDepth(0.1f);
    Wall->Position.SetX(-3);
    for (int I = 0; I < 6; ++I) {
        auto* Ball = S.DummyCube1.AddNewChild<TSphere>();
        Ball->Position.SetPoint(-4.2f + 0.5f * I, -1.5f + 0.6f * I, -0.4f - 0.004f * I);
        Ball->Material.FrontProperties.Emission.SetRed(1);
    }
    auto* Front = S.DummyCube1.AddNewChild<TSphere>();
    Front->SetRadius(1);
    Front->Position.SetX(2.5f);
    auto* Behind = S.DummyCube1.AddNewChild<TSphere>();
    Behind->SetRadius(1.14f);
    Behind->Position.SetPoint(2.875f, 0, -1.5f);
    Behind->Material.FrontProperties.Emission.SetGreen(1);
}

// Spheres of several subdivisions all around the eye, some almost touching it, some cut by
// the near plane: the eye looks at each from a different direction and distance.
void BuildAroundTheEye(TGLScene& S) {
    S.SetViewerCamera(&S.GLCamera2);
    S.GLCamera2.Position.SetPoint(0.3f, 0.2f, 0.1f);
    for (int I = 0; I < 27; ++I) {
        const int DX = I % 3 - 1, DY = I / 3 % 3 - 1, DZ = I / 9 - 1;
        if (DX == 0 && DY == 0 && DZ == 0) continue;
        auto* Ball = S.DummyCube1.AddNewChild<TSphere>();
        Ball->SetSlices(8 + 5 * (I % 6));
        Ball->SetStacks(6 + 3 * (I % 5));
        Ball->SetRadius(I % 2 ? 0.6f : 1.0f);
        const float Away = 1.1f + 0.3f * static_cast<float>(I % 4);
        Ball->Position.SetPoint(0.3f + Away * DX, 0.2f + Away * DY, 0.1f + Away * DZ);
        Ball->Material.FrontProperties.Emission.SetGreen(static_cast<float>(I % 4) / 4);
    }
}

class HiddenObjects : public OffscreenRender, public testing::WithParamInterface<THiddenCase> {};

TEST_P(HiddenObjects, AreLeftOutWithoutChangingAPixel) {
    GetParam().Build(Scene);
    Renderer->SetSkipHidden(false);
    Render();
    const std::vector<uint8_t> Every = Pixels;
    const int Count = Renderer->LastDrawnCount();
    Renderer->SetSkipHidden(true);
    Render();
    if (GetParam().SomeHidden) {
        EXPECT_LT(Renderer->LastDrawnCount(), Count) << "something is hidden in this scene";
    }
    ASSERT_EQ(Pixels.size(), Every.size());
    size_t Differ = 0;
    for (size_t I = 0; I < Pixels.size(); ++I) Differ += Pixels[I] != Every[I];
    EXPECT_EQ(Differ, 0u);
}

INSTANTIATE_TEST_SUITE_P(, HiddenObjects,
                         testing::Values(THiddenCase{"Cluster", BuildCluster, true},
                                         THiddenCase{"ClusterFromInside", BuildClusterInside, true},
                                         THiddenCase{"Layers", BuildLayers, true},
                                         THiddenCase{"Peeking", BuildPeeking, false},
                                         THiddenCase{"Touching", BuildTouching, false},
                                         THiddenCase{"AroundTheEye", BuildAroundTheEye, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
