#include "scene/GLRenderer.h"

#include <GL/gl.h>
#include <malloc.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "scene/GLScene.h"
#include "scene/OpenGLError.h"
#include "scene/Projection.h"
#include "scene/SceneMeshes.h"

namespace {

enum : int { KindCube, KindCylinder, KindSphere };

// Shapes of this many triangles are worth the finer (dearer) test for being hidden.
constexpr int FineTestTriangles = 64;

TVec Point(const TGLCoordinates& C) {
    return {C.X(), C.Y(), C.Z()};
}

void LoadLookAt(const TLookAt& L) {
    const TVec &S = L.S, &U = L.U, &F = L.F;
    const GLdouble M[16] = {S.X, U.X, -F.X, 0, S.Y, U.Y, -F.Y, 0, S.Z, U.Z, -F.Z, 0, 0, 0, 0, 1};
    glLoadMatrixd(M);
    glTranslated(-L.Eye.X, -L.Eye.Y, -L.Eye.Z);
}

void SetColor(GLenum Face, GLenum Name, const TGLColor& C) {
    const GLfloat V[4] = {C.Red(), C.Green(), C.Blue(), C.Alpha()};
    glMaterialfv(Face, Name, V);
}

void SetLight(GLenum Name, const TGLColor& C) {
    const GLfloat V[4] = {C.Red(), C.Green(), C.Blue(), C.Alpha()};
    glLightfv(GL_LIGHT0, Name, V);
}

bool SameColor(const TGLColor& A, const TGLColor& B) {
    return A.Red() == B.Red() && A.Green() == B.Green() && A.Blue() == B.Blue() &&
           A.Alpha() == B.Alpha();
}

// Sets the front material, skipping the values the previous object already set.
class TMaterialState {
public:
    void Apply(const TGLFaceProperties& P) {
        if (!FLast || !SameColor(P.Ambient, FLast->Ambient))
            SetColor(GL_FRONT, GL_AMBIENT, P.Ambient);
        if (!FLast || !SameColor(P.Diffuse, FLast->Diffuse))
            SetColor(GL_FRONT, GL_DIFFUSE, P.Diffuse);
        if (!FLast || !SameColor(P.Specular, FLast->Specular))
            SetColor(GL_FRONT, GL_SPECULAR, P.Specular);
        if (!FLast || !SameColor(P.Emission, FLast->Emission))
            SetColor(GL_FRONT, GL_EMISSION, P.Emission);
        if (!FLast || P.Shininess != FLast->Shininess)
            glMaterialf(GL_FRONT, GL_SHININESS, P.Shininess);
        FLast = &P;
    }

private:
    const TGLFaceProperties* FLast = nullptr;
};

}  // namespace

bool IsOpenGLVersionAtLeast11(const char* Version) {
    if (!Version) return false;
    // "major.minor[.release][ vendor text]"; OpenGL ES contexts start with "OpenGL ES".
    char* End = nullptr;
    const long Major = std::strtol(Version, &End, 10);
    if (End == Version || *End != '.') return false;
    const char* MinorText = End + 1;
    const long Minor = std::strtol(MinorText, &End, 10);
    if (End == MinorText) return false;
    return Major > 1 || (Major == 1 && Minor >= 1);
}

size_t TGLRenderer::TShapeKeyHash::operator()(const TShapeKey& K) const {
    size_t H = static_cast<size_t>(K.Kind);
    for (uint64_t V : {uint64_t{K.A}, uint64_t{K.B}, uint64_t{K.C}, uint64_t(uint32_t(K.Slices)),
                       uint64_t(uint32_t(K.Stacks)), uint64_t(uint32_t(K.Loops))})
        H = (H ^ V) * 0x100000001b3ull;
    return H;
}

TGLRenderer::TGLRenderer() = default;
TGLRenderer::~TGLRenderer() = default;

void TGLRenderer::InitGL() {
    // The software GL allocates and frees megabytes of bins for every frame. The C library
    // hands freed memory at the top of the heap back to the system past 128 KB, so each frame
    // faulted the same pages in again: at some scene sizes that tripled the frame time. Up to
    // 64 MB now stay for reuse (for the whole process: the bins are the GL's, not ours).
    static const bool HeapKept = mallopt(M_TRIM_THRESHOLD, 64 << 20) == 1;
    (void)HeapKept;
    const char* Version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!IsOpenGLVersionAtLeast11(Version)) throw EOpenGLError("Need at least OpenGL version 1.1");
    // Multisampling (and the query for it) came with 1.3.
    char* End = nullptr;
    const long Major = std::strtol(Version, &End, 10);
    FHasSampleBuffers = Major > 1 || std::strtol(End + 1, nullptr, 10) >= 3;
}

void TGLRenderer::ReleaseGL() {
    for (auto& [Key, S] : FCache) DeleteLists(S);
    FCache.clear();
}

void TGLRenderer::DeleteLists(const TShape& S) {
    if (S.List) glDeleteLists(S.List, 1);
}

TGLRenderer::TShape& TGLRenderer::Shape(const TShapeKey& Key) {
    auto It = FCache.find(Key);
    if (It == FCache.end()) {
        TMesh M;
        switch (Key.Kind) {
            case KindCube:
                M = BuildCubeMesh(std::bit_cast<float>(Key.A), std::bit_cast<float>(Key.B),
                                  std::bit_cast<float>(Key.C));
                break;
            case KindCylinder:
                M = BuildCylinderMesh(std::bit_cast<float>(Key.A), std::bit_cast<float>(Key.B),
                                      std::bit_cast<float>(Key.C), Key.Slices, Key.Stacks,
                                      Key.Loops);
                break;
            default:
                M = BuildSphereMesh(Key.Slices, Key.Stacks);
                break;
        }
        TShape S;
        S.Radius = OuterRadius(M);
        if (Key.Kind == KindCube) {
            for (int I = 0; I < 3; ++I)
                S.Half[I] = std::fabs(std::bit_cast<float>((&Key.A)[I])) / 2.0;
        } else if (Key.Kind == KindSphere && Key.Slices >= 3 && Key.Stacks >= 2) {
            S.InnerRadius = InnerRadius(M);  // closed and convex from 3 slices and 2 stacks
        }
        if (M.TriangleCount() > 0) {
            S.TriangleCount = M.TriangleCount();
            S.List = glGenLists(1);
            // Array pointers and client state are not recorded in a list; glDrawElements is,
            // with the array contents it reads now.
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_NORMAL_ARRAY);
            glVertexPointer(3, GL_FLOAT, 0, M.Positions.data());
            glNormalPointer(GL_FLOAT, 0, M.Normals.data());
            glNewList(S.List, GL_COMPILE);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(M.Indices.size()), GL_UNSIGNED_INT,
                           M.Indices.data());
            glEndList();
            glDisableClientState(GL_NORMAL_ARRAY);
            glDisableClientState(GL_VERTEX_ARRAY);
            // Spheres share one mesh per subdivision, and the Flare mode draws thousands.
            if (Key.Kind == KindSphere && S.TriangleCount >= FineTestTriangles)
                S.Facing = std::make_unique<TFacingMesh>(BuildFacingMesh(std::move(M), S.Radius));
        }
        It = FCache.emplace(Key, std::move(S)).first;
    }
    It->second.LastFrame = FFrame;
    return It->second;
}

void TGLRenderer::EvictUnused() {
    // Shapes change every frame in some modes (cylinders that grow and shrink): keep only what
    // the last frame drew, so the cache never outgrows one scene.
    for (auto It = FCache.begin(); It != FCache.end();) {
        if (It->second.LastFrame != FFrame) {
            DeleteLists(It->second);
            It = FCache.erase(It);
        } else {
            ++It;
        }
    }
}

void TGLRenderer::Render(const TGLScene& Scene, int W, int H, float DpiX) {
    if (const TGLCamera* Camera = Scene.ViewerCamera()) {
        Render(Scene, *Camera, W, H, DpiX);
    } else {
        // No camera: nothing to look through, the view stays black.
        glViewport(0, 0, std::max(W, 1), std::max(H, 1));
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
}

void TGLRenderer::Render(const TGLScene& Scene, const TGLCamera& Camera, int W, int H, float DpiX) {
    ++FFrame;
    const TView View = SetUpView(Camera, W, H, DpiX);
    SetUpSwitches();
    SetUpLight(Scene.GLLightSource1);
    CollectItems(Scene.DummyCube1);
    // Leaving out hidden objects relies on one sample per pixel, at its centre.
    GLint SampleBuffers = 0;
    if (FHasSampleBuffers) glGetIntegerv(GL_SAMPLE_BUFFERS, &SampleBuffers);
    const bool Skip = FSkipHidden && SampleBuffers == 0;
    if (Skip) {
        FOrder.clear();
        for (TItem& It : FItems) FOrder.push_back(&It.Body);
        FVisibility.MarkHidden(View, FOrder);
    }
    DrawItems(Scene.DummyCube1, View, Skip);
    EvictUnused();
}

TView TGLRenderer::SetUpView(const TGLCamera& Camera, int W, int H, float DpiX) {
    const TFrustum F = ComputeFrustum(Camera.FocalLength(), Camera.DepthOfView(), W, H, DpiX);
    glViewport(0, 0, F.ViewportWidth, F.ViewportHeight);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(F.Left, F.Right, F.Bottom, F.Top, F.Near, F.Far);

    glMatrixMode(GL_MODELVIEW);
    const TVec Eye = Point(Camera.Position);
    const TVec Target = Camera.TargetObject
                            ? Point(Camera.TargetObject->Position)
                            : TVec{Eye.X + Camera.Direction.X(), Eye.Y + Camera.Direction.Y(),
                                   Eye.Z + Camera.Direction.Z()};
    const TLookAt Look = ComputeLookAt(Eye, Target, Point(Camera.Up));
    LoadLookAt(Look);
    return ComputeView(F, Look);
}

void TGLRenderer::SetUpSwitches() {
    // Depth test, back-face culling, lighting, no fog, no blending.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_COLOR_MATERIAL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_LIGHTING);
    const GLfloat GlobalAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, GlobalAmbient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
}

void TGLRenderer::SetUpLight(const TGLLightSource& L) {
    // The light shines from twice its Position, in world coordinates (placed after the view).
    if (!L.Shining) {
        glDisable(GL_LIGHT0);
        return;
    }
    const GLfloat Pos[4] = {2 * L.Position.X(), 2 * L.Position.Y(), 2 * L.Position.Z(), 1};
    glLightfv(GL_LIGHT0, GL_POSITION, Pos);
    SetLight(GL_AMBIENT, L.Ambient);
    SetLight(GL_DIFFUSE, L.Diffuse);
    SetLight(GL_SPECULAR, L.Specular);
    glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, L.ConstAttenuation);
    glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, L.LinearAttenuation);
    glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, L.QuadraticAttenuation);
    const GLfloat Dir[3] = {L.SpotDirection.X(), L.SpotDirection.Y(), L.SpotDirection.Z()};
    glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, Dir);
    glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, L.SpotExponent);
    glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, L.SpotCutOff);
    glEnable(GL_LIGHT0);
}

void TGLRenderer::CollectItems(const TDummyCube& Anchor) {
    // DummyCube1 draws nothing itself; its children follow in creation order.
    FItems.clear();
    for (const auto& Child : Anchor.Children()) {
        TShapeKey Key{};
        float Scale = 1;
        switch (Child->Kind()) {
            case TSceneObjectKind::Cube: {
                const auto& C = static_cast<const TCube&>(*Child);
                Key = {KindCube,
                       std::bit_cast<uint32_t>(C.CubeWidth()),
                       std::bit_cast<uint32_t>(C.CubeHeight()),
                       std::bit_cast<uint32_t>(C.CubeDepth()),
                       0,
                       0,
                       0};
                break;
            }
            case TSceneObjectKind::Cylinder: {
                const auto& C = static_cast<const TCylinder&>(*Child);
                Key = {KindCylinder,
                       std::bit_cast<uint32_t>(C.BottomRadius()),
                       std::bit_cast<uint32_t>(C.TopRadius()),
                       std::bit_cast<uint32_t>(C.Height()),
                       C.Slices(),
                       C.Stacks(),
                       C.Loops()};
                break;
            }
            case TSceneObjectKind::Sphere: {
                // One unit mesh per subdivision, scaled to the radius; GL_NORMALIZE keeps
                // the normals unit length. The mirror image of a sphere is the same sphere.
                const auto& S = static_cast<const TSphere&>(*Child);
                Key = {KindSphere, 0, 0, 0, S.Slices(), S.Stacks(), 0};
                Scale = std::fabs(S.Radius());
                break;
            }
        }
        if (Scale == 0 || std::isnan(Scale)) continue;
        TShape& S = Shape(Key);
        if (!S.List) continue;
        TItem It{&S, Child.get(), Scale, {}};
        It.Body.Outer = S.Radius * Scale;
        It.Body.Inner = S.InnerRadius * Scale;
        It.Body.Half = S.Half[0] > 0 ? S.Half : nullptr;
        It.Body.Fine = S.TriangleCount >= FineTestTriangles;
        // Where the GL will put it: translated by the anchor, then by the child.
        const float Centre[3] = {Anchor.Position.X() + Child->Position.X(),
                                 Anchor.Position.Y() + Child->Position.Y(),
                                 Anchor.Position.Z() + Child->Position.Z()};
        for (int I = 0; I < 3; ++I) It.Body.Centre[I] = Centre[I];
        FItems.push_back(It);
    }
}

void TGLRenderer::DrawItems(const TDummyCube& Anchor, const TView& View, bool Skip) {
    glPushMatrix();
    glTranslatef(Anchor.Position.X(), Anchor.Position.Y(), Anchor.Position.Z());
    TMaterialState Material;
    FLastDrawnCount = 0;
    const TFacingMesh* Arrays = nullptr;  // the mesh the client arrays point into
    for (const TItem& It : FItems) {
        if (It.Body.Hidden) continue;
        const TGLBaseSceneObject& Child = *It.Object;
        Material.Apply(Child.Material.FrontProperties);
        glPushMatrix();
        glTranslatef(Child.Position.X(), Child.Position.Y(), Child.Position.Z());
        if (It.Scale != 1) glScalef(It.Scale, It.Scale, It.Scale);
        TShape& S = *It.Shape;
        // Translated and scaled alike on every axis, the object sees the eye from the
        // direction the world does.
        const double* C = It.Body.Centre;
        const int Cell = Skip && S.Facing
                             ? FacingCell({View.Eye.X - C[0], View.Eye.Y - C[1], View.Eye.Z - C[2]})
                             : -1;
        if (Cell < 0) {
            glCallList(S.List);
        } else if (FVisibility.SelectShown(*S.Facing, It.Body, It.Scale, Cell, FShown)) {
            if (Arrays != S.Facing.get()) {
                if (!Arrays) {
                    glEnableClientState(GL_VERTEX_ARRAY);
                    glEnableClientState(GL_NORMAL_ARRAY);
                }
                glVertexPointer(3, GL_FLOAT, 0, S.Facing->Positions.data());
                glNormalPointer(GL_FLOAT, 0, S.Facing->Normals.data());
                Arrays = S.Facing.get();
            }
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(FShown.size()), GL_UNSIGNED_INT,
                           FShown.data());
        }
        glPopMatrix();
        ++FLastDrawnCount;
    }
    if (Arrays) {
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    glPopMatrix();
}
