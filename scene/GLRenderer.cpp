#include "scene/GLRenderer.h"

#include <GL/gl.h>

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

struct TVec {
    double X, Y, Z;
};
TVec Sub(TVec A, TVec B) {
    return {A.X - B.X, A.Y - B.Y, A.Z - B.Z};
}
TVec Cross(TVec A, TVec B) {
    return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}
double Length(TVec A) {
    return std::sqrt(A.X * A.X + A.Y * A.Y + A.Z * A.Z);
}
TVec Scaled(TVec A, double S) {
    return {A.X * S, A.Y * S, A.Z * S};
}
TVec Point(const TGLCoordinates& C) {
    return {C.X(), C.Y(), C.Z()};
}

// The standard look-at: the eye looks at the target, Up made perpendicular to the line of sight.
void LoadLookAt(TVec Eye, TVec Target, TVec Up) {
    TVec F = Sub(Target, Eye);
    if (Length(F) == 0) F = {0, 0, -1};  // eye on the target: keep the default direction
    F = Scaled(F, 1 / Length(F));
    TVec S = Cross(F, Up);
    if (Length(S) < 1e-12) {
        // Up along the line of sight leaves no "up" on screen: take any perpendicular one.
        S = Cross(F, std::fabs(F.Y) < 0.9 ? TVec{0, 1, 0} : TVec{1, 0, 0});
    }
    S = Scaled(S, 1 / Length(S));
    const TVec U = Cross(S, F);
    const GLdouble M[16] = {S.X, U.X, -F.X, 0, S.Y, U.Y, -F.Y, 0, S.Z, U.Z, -F.Z, 0, 0, 0, 0, 1};
    glLoadMatrixd(M);
    glTranslated(-Eye.X, -Eye.Y, -Eye.Z);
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
    if (!IsOpenGLVersionAtLeast11(reinterpret_cast<const char*>(glGetString(GL_VERSION))))
        throw EOpenGLError("Need at least OpenGL version 1.1");
}

void TGLRenderer::ReleaseGL() {
    for (auto& [Key, S] : FCache)
        if (S.List) glDeleteLists(S.List, 1);
    FCache.clear();
}

const TGLRenderer::TShape& TGLRenderer::Shape(const TShapeKey& Key) {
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
        }
        It = FCache.emplace(Key, S).first;
    }
    It->second.LastFrame = FFrame;
    return It->second;
}

void TGLRenderer::EvictUnused() {
    // Shapes change every frame in some modes (cylinders that grow and shrink): keep only what
    // the last frame drew, so the cache never outgrows one scene.
    for (auto It = FCache.begin(); It != FCache.end();) {
        if (It->second.LastFrame != FFrame) {
            if (It->second.List) glDeleteLists(It->second.List, 1);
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
    LoadLookAt(Eye, Target, Point(Camera.Up));

    // Render switches: depth test, back-face culling, lighting, no fog, no blending.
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

    // The light shines from twice its Position, in world coordinates (placed after the view).
    const TGLLightSource& L = Scene.GLLightSource1;
    if (L.Shining) {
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
    } else {
        glDisable(GL_LIGHT0);
    }

    // DummyCube1 draws nothing itself; its children follow in creation order.
    const TDummyCube& Anchor = Scene.DummyCube1;
    glPushMatrix();
    glTranslatef(Anchor.Position.X(), Anchor.Position.Y(), Anchor.Position.Z());
    TMaterialState Material;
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
        const TShape& S = Shape(Key);
        if (!S.List) continue;
        Material.Apply(Child->Material.FrontProperties);
        glPushMatrix();
        glTranslatef(Child->Position.X(), Child->Position.Y(), Child->Position.Z());
        if (Scale != 1) glScalef(Scale, Scale, Scale);
        glCallList(S.List);
        glPopMatrix();
    }
    glPopMatrix();
    EvictUnused();
}
