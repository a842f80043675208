/*
 * Exercises the scene's data model without drawing: stored and default values, ownership and order
 * of the child objects, limits on the focal length, and the change marks that lead to a repaint.
 * Setters on objects, materials, lights and cameras all report to the scene's one Change object.
 * The mark tests rely on a strict order: build the scene, clear the mark, make a change, then look
 * at Dirty and the count of OnMark calls. Each test makes its own scene, so none depends on
 * another.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scene/GLScene.h"

namespace {

// Compares floats exactly, which works because the tests expect stored values to come back
// unaltered, not computed ones.
void ExpectPoint(const TGLCoordinates& C, float X, float Y, float Z) {
    EXPECT_EQ(C.X(), X);
    EXPECT_EQ(C.Y(), Y);
    EXPECT_EQ(C.Z(), Z);
}

void ExpectColor(const TGLColor& C, float R, float G, float B, float A) {
    EXPECT_EQ(C.Red(), R);
    EXPECT_EQ(C.Green(), G);
    EXPECT_EQ(C.Blue(), B);
    EXPECT_EQ(C.Alpha(), A);
}

TEST(SceneModel, StoredSceneStartsWithItsValues) {
    TGLScene S;
    EXPECT_EQ(S.ViewerCamera(), &S.GLCamera1);
    EXPECT_EQ(S.DummyCube1.Count(), 0);
    EXPECT_FALSE(S.DummyCube1.VisibleAtRunTime);
    ExpectPoint(S.DummyCube1.Position, 0, 0, 0);

    const TGLLightSource& L = S.GLLightSource1;
    ExpectPoint(L.Position, 15, 15, 15);
    EXPECT_EQ(L.Position.W(), 1);
    ExpectColor(L.Diffuse, 0.9f, 0.91f, 0.98f, 1);
    ExpectColor(L.Specular, 0.74902f, 0.847059f, 0.847059f, 1);
    ExpectColor(L.Ambient, 0, 0, 0, 1);
    EXPECT_EQ(L.ConstAttenuation, 1);
    EXPECT_EQ(L.LinearAttenuation, 0);
    EXPECT_EQ(L.QuadraticAttenuation, 0);
    EXPECT_EQ(L.SpotCutOff, 180);
    EXPECT_TRUE(L.Shining);

    struct TCameraRow {
        const TGLCamera* Camera;
        float P[3], U[3];
    };
    // The first camera looks down at the origin only about 11 degrees off the vertical (3 across,
    // 15 up). Its up vector is therefore X, since Y would be almost parallel to the line of sight.
    const TCameraRow Rows[] = {{&S.GLCamera1, {3, 15, 0}, {1, 0, 0}},
                               {&S.GLCamera2, {0, 2, 5}, {0, 1, 0}},
                               {&S.GLCamera3, {-2, 10, -13}, {0, 1, 0}},
                               {&S.GLCamera4, {10, 10, 10}, {0, 1, 0}}};
    for (const TCameraRow& R : Rows) {
        // ExpectPoint reports its own line on failure, so the trace is what tells which camera was
        // wrong.
        SCOPED_TRACE(testing::Message()
                     << "camera at " << R.P[0] << "," << R.P[1] << "," << R.P[2]);
        ExpectPoint(R.Camera->Position, R.P[0], R.P[1], R.P[2]);
        ExpectPoint(R.Camera->Up, R.U[0], R.U[1], R.U[2]);
        EXPECT_EQ(R.Camera->FocalLength(), 50);
        EXPECT_EQ(R.Camera->DepthOfView(), 100);
        EXPECT_EQ(R.Camera->TargetObject, &S.DummyCube1);
    }
}

TEST(SceneModel, CreatedObjectsHaveTheirDefaults) {
    TGLScene S;
    TCube* C = S.DummyCube1.AddNewChild<TCube>();
    TCylinder* Y = S.DummyCube1.AddNewChild<TCylinder>();
    TSphere* P = S.DummyCube1.AddNewChild<TSphere>();
    EXPECT_EQ(C->Kind(), TSceneObjectKind::Cube);
    EXPECT_EQ(C->CubeWidth(), 1);
    EXPECT_EQ(C->CubeHeight(), 1);
    EXPECT_EQ(C->CubeDepth(), 1);
    EXPECT_EQ(Y->Kind(), TSceneObjectKind::Cylinder);
    EXPECT_EQ(Y->BottomRadius(), 0.5f);
    EXPECT_EQ(Y->TopRadius(), 0.5f);
    EXPECT_EQ(Y->Height(), 1);
    EXPECT_EQ(Y->Slices(), 16);
    EXPECT_EQ(Y->Stacks(), 16);
    EXPECT_EQ(Y->Loops(), 1);
    EXPECT_EQ(P->Kind(), TSceneObjectKind::Sphere);
    EXPECT_EQ(P->Radius(), 0.5f);
    EXPECT_EQ(P->Slices(), 16);
    EXPECT_EQ(P->Stacks(), 16);
    // The element type is spelled out because three different pointer types in bare braces cannot
    // be deduced to a common one.
    for (TGLBaseSceneObject* O : std::vector<TGLBaseSceneObject*>{C, Y, P}) {
        ExpectPoint(O->Position, 0, 0, 0);
        for (const TGLFaceProperties* F :
             {&O->Material.FrontProperties, &O->Material.BackProperties}) {
            ExpectColor(F->Ambient, 0.2f, 0.2f, 0.2f, 1);
            ExpectColor(F->Diffuse, 0.8f, 0.8f, 0.8f, 1);
            ExpectColor(F->Specular, 0, 0, 0, 1);
            ExpectColor(F->Emission, 0, 0, 0, 1);
            EXPECT_EQ(F->Shininess, 0);
        }
    }
}

// Gives plain pointers in list order. The scene still owns the objects, so after a Free an older
// result may be compared but not dereferenced.
std::vector<const TGLBaseSceneObject*> Children(const TGLScene& S) {
    std::vector<const TGLBaseSceneObject*> R;
    for (const auto& C : S.DummyCube1.Children()) R.push_back(C.get());
    return R;
}

TEST(SceneModel, ChildrenKeepCreationOrderThroughFrees) {
    TGLScene S;
    TCube* A = S.DummyCube1.AddNewChild<TCube>();
    TSphere* B = S.DummyCube1.AddNewChild<TSphere>();
    TCylinder* C = S.DummyCube1.AddNewChild<TCylinder>();
    TCube* D = S.DummyCube1.AddNewChild<TCube>();
    using V = std::vector<const TGLBaseSceneObject*>;
    EXPECT_EQ(Children(S), (V{A, B, C, D}));

    S.DummyCube1.Free(B);  // from the middle
    EXPECT_EQ(Children(S), (V{A, C, D}));
    S.DummyCube1.Free(D);  // the newest
    S.DummyCube1.Free(A);  // the oldest
    EXPECT_EQ(Children(S), (V{C}));

    // This cube lives on the stack, so a Free that deleted it would be undefined behaviour. It is
    // declared after S and thus destroyed first, while the Change it points to still exists.
    TCube Stranger(&S.Change);
    S.DummyCube1.Free(&Stranger);  // not a child: ignored
    S.DummyCube1.Free(nullptr);
    EXPECT_EQ(Children(S), (V{C}));

    TSphere* E = S.DummyCube1.AddNewChild<TSphere>();
    EXPECT_EQ(Children(S), (V{C, E}));
}

TEST(SceneModel, ClearingTheAnchorTwiceIsHarmless) {
    TGLScene S;
    for (int I = 0; I < 100; ++I) S.DummyCube1.AddNewChild<TCube>();
    S.DummyCube1.DeleteChildren();
    EXPECT_EQ(S.DummyCube1.Count(), 0);
    // Drops the marks left by the additions and the first clear, so that Dirty below speaks for
    // the second clear alone.
    S.Change.Clear();
    S.DummyCube1.DeleteChildren();
    EXPECT_EQ(S.DummyCube1.Count(), 0);
    EXPECT_FALSE(S.Change.Dirty()) << "a clear that finds nothing changes no picture";
    S.DummyCube1.AddNewChild<TSphere>();
    EXPECT_EQ(S.DummyCube1.Count(), 1);
}

TEST(SceneModel, FocalLengthBelowOneIsStoredAsOne) {
    TGLScene S;
    S.GLCamera2.SetFocalLength(0.5f);
    EXPECT_EQ(S.GLCamera2.FocalLength(), 1);
    S.GLCamera2.SetFocalLength(-3);
    EXPECT_EQ(S.GLCamera2.FocalLength(), 1);
    // 1.25 comes back unchanged: the limit is a minimum, not a rounding to whole numbers.
    S.GLCamera2.SetFocalLength(1.25f);
    EXPECT_EQ(S.GLCamera2.FocalLength(), 1.25f);
}

struct TWidthCase {
    const char* Name;
    int Width;
    float Focal;
};

class FocalLengthFromWidth : public testing::TestWithParam<TWidthCase> {};

TEST_P(FocalLengthFromWidth, SetsAllFourCameras) {
    TGLScene S;
    S.SetFocalLengthFromWidth(GetParam().Width);
    for (const TGLCamera* C : {&S.GLCamera1, &S.GLCamera2, &S.GLCamera3, &S.GLCamera4})
        EXPECT_EQ(C->FocalLength(), GetParam().Focal);
}

// The focal length is Width x 50 / 648: 540 gives 41.67, while 12 gives 0.93 and is raised to 1.
// The expected values are worked out in long double and rounded once to float, because the
// comparison is exact.
const TWidthCase WidthCases[] = {
    {"Width648Gives50", 648, 50.0f},
    {"Width1000", 1000, static_cast<float>(50000.0L / 648.0L)},
    {"ZoomedIn540", 540, static_cast<float>(27000.0L / 648.0L)},
    {"TinyWidthStoresOne", 12, 1.0f},
};
INSTANTIATE_TEST_SUITE_P(, FocalLengthFromWidth, testing::ValuesIn(WidthCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(SceneModel, FocalLengthAt1000IsAbout77) {
    TGLScene S;
    S.SetFocalLengthFromWidth(1000);
    EXPECT_NEAR(S.GLCamera4.FocalLength(), 77.16, 0.01);
}

// Every change that affects the picture marks the scene; marks coalesce until the viewer
// clears them, so OnMark (the viewer's repaint request) runs once per burst of changes.
struct TMarkedScene {
    // The children are added before OnMark is set, so Calls starts at 0, and Clear removes the
    // mark they left. The callback holds this, so the struct must not be copied or moved.
    TMarkedScene() {
        Cube = S.DummyCube1.AddNewChild<TCube>();
        Cylinder = S.DummyCube1.AddNewChild<TCylinder>();
        Sphere = S.DummyCube1.AddNewChild<TSphere>();
        S.Change.OnMark = [this] { ++Calls; };
        S.Change.Clear();
    }
    TGLScene S;
    // These point to children owned by S and dangle once a case frees them.
    TCube* Cube;
    TCylinder* Cylinder;
    TSphere* Sphere;
    int Calls = 0;
};

struct TChangeCase {
    const char* Name;
    void (*Change)(TMarkedScene&);
};

class SceneChangeMarks : public testing::TestWithParam<TChangeCase> {};

TEST_P(SceneChangeMarks, OneRequestPerBurstUntilCleared) {
    TMarkedScene M;
    // The case may set several values, such as three coordinates or four focal lengths, yet must
    // lead to one call.
    GetParam().Change(M);
    EXPECT_TRUE(M.S.Change.Dirty());
    EXPECT_EQ(M.Calls, 1);
    // A handler's further changes add no request before the repaint.
    M.S.GLLightSource1.Position.SetX(-10);
    M.S.DummyCube1.AddNewChild<TSphere>()->Material.FrontProperties.Emission.SetRed(1);
    EXPECT_EQ(M.Calls, 1);
    M.S.Change.Clear();
    // Z is 15 here, or 9 after LightMove, so 1 is a real change; setting an equal value would mark
    // nothing.
    M.S.GLLightSource1.Position.SetZ(1);  // the case may have freed the objects
    EXPECT_EQ(M.Calls, 2);
}

// A row must alter something from its starting value, or no mark would appear. The lambdas capture
// nothing, which lets them convert to the plain function pointer in TChangeCase.
const TChangeCase ChangeCases[] = {
    {"ObjectPosition", [](TMarkedScene& M) { M.Cube->Position.SetY(0.7f); }},
    {"EmissionColour",
     [](TMarkedScene& M) { M.Sphere->Material.FrontProperties.Emission.SetBlue(0.8f); }},
    {"CubeSize", [](TMarkedScene& M) { M.Cube->SetCubeDepth(0.58f); }},
    {"CylinderHeight", [](TMarkedScene& M) { M.Cylinder->SetHeight(0); }},
    {"CylinderRadius", [](TMarkedScene& M) { M.Cylinder->SetTopRadius(0.3f); }},
    {"SphereSubdivision", [](TMarkedScene& M) { M.Sphere->SetSlices(12); }},
    {"NewChild", [](TMarkedScene& M) { M.S.DummyCube1.AddNewChild<TCube>(); }},
    {"FreeChild", [](TMarkedScene& M) { M.S.DummyCube1.Free(M.Cylinder); }},
    {"ClearAnchor", [](TMarkedScene& M) { M.S.DummyCube1.DeleteChildren(); }},
    {"CameraSwitch", [](TMarkedScene& M) { M.S.SetViewerCamera(&M.S.GLCamera3); }},
    {"CameraMove", [](TMarkedScene& M) { M.S.GLCamera1.Position.SetY(12); }},
    {"LightMove", [](TMarkedScene& M) { M.S.GLLightSource1.Position.SetPoint(-10, 9, 9); }},
    {"FocalLength", [](TMarkedScene& M) { M.S.SetFocalLengthFromWidth(1000); }},
};
INSTANTIATE_TEST_SUITE_P(, SceneChangeMarks, testing::ValuesIn(ChangeCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(SceneChange, SettingTheSameValueMarksNothing) {
    TMarkedScene M;
    M.Cube->Position.SetPoint(0, 0, 0);
    M.Cube->SetCubeWidth(1);
    M.Sphere->SetRadius(0.5f);
    M.Sphere->Material.FrontProperties.Emission.SetGreen(0);
    M.S.SetViewerCamera(&M.S.GLCamera1);  // the camera it already has
    // 648 works out to exactly the 50 the cameras already hold; a result off by one rounding step
    // would count as a change.
    M.S.SetFocalLengthFromWidth(648);
    M.S.GLCamera2.SetFocalLength(50);
    EXPECT_FALSE(M.S.Change.Dirty());
    EXPECT_EQ(M.Calls, 0);
}

}  // namespace
