/*
 * Draws the children of a scene's dummy cube with OpenGL 3.3, seen through a perspective camera.
 * InitGL has to run with a current context before Render, and ReleaseGL gives the GL names back
 * while that context still exists. For each frame, Render sets the camera and light uniforms,
 * sorts the children into a box list and instanced batches, and draws the boxes first and the
 * batches after them. Boxes go through a visibility pass and are built face by face, finely
 * divided spheres are drawn as squares facing the eye, and the other shapes come from a cache of
 * unit meshes. The frame counter ties these steps together: it tells which cached shapes are in
 * use and which batch indices still hold.
 */
#include "scene/GLRenderer.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <numbers>

#include "scene/GLScene.h"
#include "scene/LookAt.h"
#include "scene/OpenGLError.h"
#include "scene/Projection.h"
#include "scene/SceneMeshes.h"
#include "scene/SceneShaders.h"

namespace {

enum : int { KindCylinder, KindSphere };  // shapes drawn from meshes (boxes are not)

// Spheres this finely divided look round: they are drawn as true spheres. Coarser ones show
// their facets and are drawn from their mesh.
constexpr int RoundSubdivision = 12;

using TMatrix = double[4][4];  // [column][row], as GL reads it

// Drops the fourth component, so it serves positions and directions alike.
TVec Point(const TGLCoordinates& C) {
    return {C.X(), C.Y(), C.Z()};
}

// Program must be the one in use, because glUniform calls write to the current program. The
// matrices are computed in double and narrowed to float only here. Column 3, row 1 lands in F[13],
// which is already GL's column order, hence no transposing.
void SetMatrix(GLuint Program, const char* Name, const TMatrix& M) {
    GLfloat F[16];
    for (int C = 0; C < 4; ++C)
        for (int R = 0; R < 4; ++R) F[C * 4 + R] = static_cast<GLfloat>(M[C][R]);
    glUniformMatrix4fv(glGetUniformLocation(Program, Name), 1, GL_FALSE, F);
}

void SetColour(GLuint Program, const char* Name, const TGLColor& C) {
    glUniform4f(glGetUniformLocation(Program, Name), C.Red(), C.Green(), C.Blue(), C.Alpha());
}

void CopyColour(float* Out, const TGLColor& C) {
    Out[0] = C.Red();
    Out[1] = C.Green();
    Out[2] = C.Blue();
    Out[3] = C.Alpha();
}

// The instance attributes (locations 2 to 8) of the bound VAO, reading from Offset bytes into
// the bound array buffer.
void PointInstances(size_t Offset) {
    using T = TGLRenderer::TInstance;
    struct TField {
        GLuint Location;
        GLint Size;
        size_t At;
    };
    // Locations 0 and 1 are left to the position and normal of the mesh vertices. Each row gives
    // the location, the number of floats and the byte position inside TInstance, so a change to
    // that struct's fields has to be matched here.
    static constexpr TField Fields[] = {
        {2, 3, offsetof(T, Offset)},   {3, 3, offsetof(T, Size)},     {4, 4, offsetof(T, Ambient)},
        {5, 4, offsetof(T, Diffuse)},  {6, 4, offsetof(T, Specular)}, {7, 4, offsetof(T, Emission)},
        {8, 1, offsetof(T, Shininess)}};
    for (const TField& F : Fields) {
        glEnableVertexAttribArray(F.Location);
        glVertexAttribPointer(F.Location, F.Size, GL_FLOAT, GL_FALSE, sizeof(T),
                              reinterpret_cast<const void*>(Offset + F.At));
        // A divisor of 1 moves the attribute on once per instance instead of once per vertex.
        glVertexAttribDivisor(F.Location, 1);
    }
}

}  // namespace

// Compares the major number first: "4.0" satisfies 3.3 although its minor is lower, "3.2" does
// not. A null text, a text that does not start with a number ("OpenGL ES 3.2") and one without a
// minor number all give false.
bool IsOpenGLVersionAtLeast(const char* Version, int WantMajor, int WantMinor) {
    if (!Version) return false;
    // "major.minor[.release][ vendor text]"; OpenGL ES contexts start with "OpenGL ES".
    char* End = nullptr;
    const long Major = std::strtol(Version, &End, 10);
    if (End == Version || *End != '.') return false;
    const char* MinorText = End + 1;
    const long Minor = std::strtol(MinorText, &End, 10);
    if (End == MinorText) return false;
    return Major > WantMajor || (Major == WantMajor && Minor >= WantMinor);
}

// Multiplying after each exclusive-or makes the order count, so 8 slices by 16 stacks and 16 by 8
// usually hash apart. The counts pass through uint32_t so that a negative one is not sign-extended
// to 64 bits.
size_t TGLRenderer::TShapeKeyHash::operator()(const TShapeKey& K) const {
    size_t H = static_cast<size_t>(K.Kind);
    for (uint64_t V :
         {uint64_t(uint32_t(K.Slices)), uint64_t(uint32_t(K.Stacks)), uint64_t(uint32_t(K.Loops))})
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
    if (!IsOpenGLVersionAtLeast(Version, 3, 3))
        throw EOpenGLError("Need at least OpenGL version 3.3");
    // The names created below would overwrite the ones already held, so nothing is created while
    // HoldsGL answers true. The version is checked before this on every call.
    if (HoldsGL()) return;
    // BuildProgram may throw halfway through the list. ReleaseGL then deletes the programs already
    // stored and passes over members that are still 0.
    try {
        FMeshProgram = BuildProgram("#version 330 core\n", MeshVertexShader, MeshFragmentShader);
        FCylinderProgram = BuildProgram("#version 330 core\n#define CYLINDER\n", MeshVertexShader,
                                        MeshFragmentShader);
        FBoxProgram = BuildProgram("#version 330 core\n", BoxVertexShader, MeshFragmentShader);
        FSphereProgram =
            BuildProgram("#version 330 core\n", SphereVertexShader, SphereFragmentShader);
        FPlainSphereProgram = BuildProgram("#version 330 core\n#define PLAIN_LIGHT\n",
                                           SphereVertexShader, SphereFragmentShader);
    } catch (...) {
        ReleaseGL();
        throw;
    }
    glGenBuffers(1, &FInstanceBuffer);
    // The true spheres have no vertex data of their own, but a core profile refuses to draw
    // without a bound vertex array object. This one carries just the instance attributes.
    glGenVertexArrays(1, &FSphereVao);
    glGenVertexArrays(1, &FBoxVao);
    glGenBuffers(1, &FBoxVertexBuffer);
    glGenBuffers(1, &FBoxIndexBuffer);
    glGenBuffers(1, &FMaterialBuffer);
    glGenTextures(1, &FMaterialTexture);
    glBindVertexArray(FBoxVao);
    glBindBuffer(GL_ARRAY_BUFFER, FBoxVertexBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(TBoxVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribIPointer(1, 1, GL_UNSIGNED_INT, sizeof(TBoxVertex),
                           reinterpret_cast<const void*>(offsetof(TBoxVertex, Face)));
    // The index buffer binding is part of the vertex array object's state. It is made while
    // FBoxVao is bound, and DrawBoxFaces relies on finding it there.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, FBoxIndexBuffer);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Zero makes the first DrawBoxFaces with anything to draw fill the index buffer.
    FBoxQuadCapacity = 0;
}

// Needs the context current, and has to be called explicitly because the default destructor
// deletes no GL names. Members are set to 0 after deletion, so a second call finds nothing to
// delete and InitGL can start afresh.
void TGLRenderer::ReleaseGL() {
    for (auto& [Key, S] : FCache) {
        glDeleteVertexArrays(1, &S.Vao);
        glDeleteBuffers(1, &S.Vertices);
        glDeleteBuffers(1, &S.Indices);
    }
    FCache.clear();
    for (GLuint* P :
         {&FMeshProgram, &FCylinderProgram, &FBoxProgram, &FSphereProgram, &FPlainSphereProgram}) {
        if (*P) glDeleteProgram(*P);
        *P = 0;
    }
    for (GLuint* B : {&FInstanceBuffer, &FBoxVertexBuffer, &FBoxIndexBuffer, &FMaterialBuffer}) {
        if (*B) glDeleteBuffers(1, B);
        *B = 0;
    }
    for (GLuint* A : {&FSphereVao, &FBoxVao}) {
        if (*A) glDeleteVertexArrays(1, A);
        *A = 0;
    }
    if (FMaterialTexture) glDeleteTextures(1, &FMaterialTexture);
    FMaterialTexture = 0;
    FBoxQuadCapacity = 0;
}

// Builds the mesh on the first request for a key and returns the cache entry. Batches keep a
// pointer to that entry until DrawBatches is done, so entries must not move or be erased between
// collecting and drawing.
TGLRenderer::TShape& TGLRenderer::Shape(const TShapeKey& Key) {
    auto It = FCache.find(Key);
    if (It == FCache.end()) {
        TMesh M;
        switch (Key.Kind) {
            case KindCylinder:
                M = BuildCylinderMesh(1, 1, 1, Key.Slices, Key.Stacks,
                                      Key.Loops);  // shaped per instance
                break;
            default:
                M = BuildSphereMesh(Key.Slices, Key.Stacks);  // scaled per instance
                break;
        }
        TShape S;
        S.Cylinder = Key.Kind == KindCylinder;
        S.IndexCount = static_cast<int>(M.Indices.size());
        // An empty mesh gets no GL objects, but its entry is cached all the same. CollectBatches
        // sees the zero count and skips the object.
        if (S.IndexCount > 0) {
            // Positions and normals interleaved, x y z nx ny nz.
            std::vector<float> Interleaved;
            Interleaved.reserve(M.Positions.size() * 2);
            // One step per vertex, three floats each, so Normals must be as long as Positions.
            for (size_t I = 0; I < M.Positions.size(); I += 3)
                Interleaved.insert(Interleaved.end(),
                                   {M.Positions[I], M.Positions[I + 1], M.Positions[I + 2],
                                    M.Normals[I], M.Normals[I + 1], M.Normals[I + 2]});
            glGenVertexArrays(1, &S.Vao);
            glGenBuffers(1, &S.Vertices);
            glGenBuffers(1, &S.Indices);
            glBindVertexArray(S.Vao);
            glBindBuffer(GL_ARRAY_BUFFER, S.Vertices);
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(Interleaved.size() * sizeof(float)),
                         Interleaved.data(), GL_STATIC_DRAW);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                                  reinterpret_cast<const void*>(3 * sizeof(float)));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, S.Indices);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(M.Indices.size() * sizeof(uint32_t)),
                         M.Indices.data(), GL_STATIC_DRAW);
            glBindVertexArray(0);
        }
        It = FCache.emplace(Key, S).first;
    }
    TShape& S = It->second;
    // On the first request in a frame, Batch still holds an index into the previous frame's list,
    // which has been cleared. Later requests in the same frame keep it, and that is how objects
    // with the same key end up in one batch.
    if (S.LastFrame != FFrame) S.Batch = -1;
    S.LastFrame = FFrame;
    return S;
}

// Runs after drawing, when no batch needs the erased entries any more.
void TGLRenderer::EvictUnused() {
    // Shapes change every frame in some modes (cylinders that grow and shrink): keep only what
    // the last frame drew, so the cache never outgrows one scene.
    for (auto It = FCache.begin(); It != FCache.end();) {
        if (It->second.LastFrame != FFrame) {
            glDeleteVertexArrays(1, &It->second.Vao);
            glDeleteBuffers(1, &It->second.Vertices);
            glDeleteBuffers(1, &It->second.Indices);
            It = FCache.erase(It);
        } else {
            ++It;
        }
    }
}

// Without a camera the frame counter does not advance and the shape cache stays as it is.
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
    // glClear obeys the depth and colour masks, so both are opened before it.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Depth test "less", back faces culled, no blending.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);

    const TVec Eye = Point(Camera.Position);
    // Without a target object the camera looks one Direction away from the eye: an eye at (0, 0,
    // 10) with direction (0, 0, -1) aims at (0, 0, 9).
    const TVec Target = Camera.TargetObject
                            ? Point(Camera.TargetObject->Position)
                            : TVec{Eye.X + Camera.Direction.X(), Eye.Y + Camera.Direction.Y(),
                                   Eye.Z + Camera.Direction.Z()};
    const TLookAt Look = ComputeLookAt(Eye, Target, Point(Camera.Up));
    // The order matters. SetUpUniforms decides FPlainLight, which CollectBatches may still clear,
    // and CollectBatches fills the lists that both drawing steps read.
    SetUpUniforms(Scene, F, Look);
    CollectBatches(Scene.DummyCube1);
    DrawBoxes(F, Look);
    DrawBatches();
    EvictUnused();
}

void TGLRenderer::SetUpUniforms(const TGLScene& Scene, const TFrustum& F, const TLookAt& L) {
    const TVec &S = L.S, &U = L.U, &Fw = L.F;
    // World to eye space, with the view along negative Z. For an eye at (0, 0, 10) and Fw (0, 0,
    // -1), the world origin gets the eye depth Dot(Fw, Eye) = -10.
    const TMatrix View = {{S.X, U.X, -Fw.X, 0},
                          {S.Y, U.Y, -Fw.Y, 0},
                          {S.Z, U.Z, -Fw.Z, 0},
                          {-Dot(S, L.Eye), -Dot(U, L.Eye), Dot(Fw, L.Eye), 1}};
    // Maps eye z = -Near to depth -1 and z = -Far to depth 1. Near must be above zero, and
    // opposite sides of the frustum must differ, or the divisions break down.
    const TMatrix Proj = {
        {2 * F.Near / (F.Right - F.Left), 0, 0, 0},
        {0, 2 * F.Near / (F.Top - F.Bottom), 0, 0},
        {(F.Right + F.Left) / (F.Right - F.Left), (F.Top + F.Bottom) / (F.Top - F.Bottom),
         -(F.Far + F.Near) / (F.Far - F.Near), -1},
        {0, 0, -2 * F.Far * F.Near / (F.Far - F.Near), 0}};

    // The light shines from twice its Position, in world coordinates.
    const TGLLightSource& Light = Scene.GLLightSource1;
    double LightEye[3], SpotEye[3];
    const double LW[3] = {2.0 * Light.Position.X(), 2.0 * Light.Position.Y(),
                          2.0 * Light.Position.Z()};
    const double SD[3] = {Light.SpotDirection.X(), Light.SpotDirection.Y(),
                          Light.SpotDirection.Z()};
    // The light's position takes the view's translation as its starting value; the spot direction
    // starts at 0 because a direction only turns. With the eye at (0, 0, 10) looking along
    // negative Z, a light Position of (0, 0, 3) becomes 6 in the world and -4 in eye space.
    for (int R = 0; R < 3; ++R) {
        LightEye[R] = View[3][R];
        SpotEye[R] = 0;
        for (int K = 0; K < 3; ++K) {
            LightEye[R] += View[K][R] * LW[K];
            SpotEye[R] += View[K][R] * SD[K];
        }
    }
    const double SpotLength =
        std::sqrt(SpotEye[0] * SpotEye[0] + SpotEye[1] * SpotEye[1] + SpotEye[2] * SpotEye[2]);
    // A cutoff of 60 degrees gives 0.5. From 180 on the light has no cone, and -2 lies below any
    // real cosine.
    const double SpotCos =
        Light.SpotCutOff >= 180 ? -2.0 : std::cos(Light.SpotCutOff * std::numbers::pi / 180);

    const TGLColor& LS = Light.Specular;
    // Chooses the simpler sphere program when there is neither a cone nor a falloff. This is only
    // a first answer for the frame: AddInstance withdraws it when a sphere has highlights.
    FPlainLight = Light.SpotCutOff >= 180 && Light.ConstAttenuation == 1 &&
                  Light.LinearAttenuation == 0 && Light.QuadraticAttenuation == 0;
    FLightSpecular = LS.Red() != 0 || LS.Green() != 0 || LS.Blue() != 0;
    // Uniform values belong to a program, so each one gets the full set. A name that a program
    // does not use yields location -1, which glUniform ignores.
    for (GLuint P :
         {FMeshProgram, FCylinderProgram, FBoxProgram, FSphereProgram, FPlainSphereProgram}) {
        glUseProgram(P);
        SetMatrix(P, "uView", View);
        SetMatrix(P, "uProj", Proj);
        glUniform1i(glGetUniformLocation(P, "uLightOn"), Light.Shining ? 1 : 0);
        glUniform4f(glGetUniformLocation(P, "uLightPos"), static_cast<float>(LightEye[0]),
                    static_cast<float>(LightEye[1]), static_cast<float>(LightEye[2]), 1);
        SetColour(P, "uLightAmbient", Light.Ambient);
        SetColour(P, "uLightDiffuse", Light.Diffuse);
        SetColour(P, "uLightSpecular", Light.Specular);
        glUniform4f(glGetUniformLocation(P, "uGlobalAmbient"), 0.2f, 0.2f, 0.2f, 1);
        glUniform3f(glGetUniformLocation(P, "uAttenuation"), Light.ConstAttenuation,
                    Light.LinearAttenuation, Light.QuadraticAttenuation);
        // A zero spot direction stays zero instead of being divided by its length.
        const double Norm = SpotLength > 0 ? 1 / SpotLength : 0;
        glUniform3f(glGetUniformLocation(P, "uSpotDir"), static_cast<float>(SpotEye[0] * Norm),
                    static_cast<float>(SpotEye[1] * Norm), static_cast<float>(SpotEye[2] * Norm));
        glUniform1f(glGetUniformLocation(P, "uSpotCos"), static_cast<float>(SpotCos));
        glUniform1f(glGetUniformLocation(P, "uSpotExponent"), Light.SpotExponent);
    }
}

// A null S stands for the true spheres, which share a single batch. Index refers to the stored
// batch number itself, so assigning it also records the new batch for the next object: with two
// batches present, a new shape gets 2 and its later instances find 2.
void TGLRenderer::AddInstance(TShape* S, const TGLBaseSceneObject& Object, const float* Offset,
                              const float* Size) {
    int& Index = S ? S->Batch : FSpheresBatch;
    if (Index < 0) {
        Index = static_cast<int>(FBatches.size());
        FBatches.push_back({S, S && S->Cylinder, {}});
    }
    const TGLFaceProperties& P = Object.Material.FrontProperties;
    // The true spheres are drawn in one call with one program, so a single sphere with a specular
    // colour under a specular light moves them all to the full program.
    if (!S && FLightSpecular &&
        (P.Specular.Red() != 0 || P.Specular.Green() != 0 || P.Specular.Blue() != 0))
        FPlainLight = false;
    TInstance I;
    for (int K = 0; K < 3; ++K) {
        I.Offset[K] = Offset[K];
        I.Size[K] = Size[K];
    }
    CopyColour(I.Ambient, P.Ambient);
    CopyColour(I.Diffuse, P.Diffuse);
    CopyColour(I.Specular, P.Specular);
    CopyColour(I.Emission, P.Emission);
    I.Shininess = P.Shininess;
    // Batches are found by index because FBatches may move its elements when it grows.
    FBatches[static_cast<size_t>(Index)].Instances.push_back(I);
}

void TGLRenderer::CollectBatches(const TDummyCube& Anchor) {
    // DummyCube1 draws nothing itself; its children follow in creation order, which each
    // batch keeps.
    for (TBatch& B : FBatches) B.Instances.clear();
    FBatches.clear();
    FSpheresBatch = -1;
    FLastDrawnCount = 0;
    FBoxes.clear();
    uint32_t Index = 0;
    for (const auto& Child : Anchor.Children()) {
        // Counted before anything is skipped, so a sphere whose radius drops to 0 does not change
        // the numbers, and with them the insets, of the boxes after it.
        ++Index;
        const float Offset[3] = {Anchor.Position.X() + Child->Position.X(),
                                 Anchor.Position.Y() + Child->Position.Y(),
                                 Anchor.Position.Z() + Child->Position.Z()};
        TShapeKey Key{};
        float Size[3] = {1, 1, 1};
        bool Round = false;
        switch (Child->Kind()) {
            case TSceneObjectKind::Cube: {
                const auto& C = static_cast<const TCube&>(*Child);
                FBoxes.push_back({{Offset[0], Offset[1], Offset[2]},
                                  {std::fabs(C.CubeWidth()) / 2, std::fabs(C.CubeHeight()) / 2,
                                   std::fabs(C.CubeDepth()) / 2},
                                  Child.get(),
                                  Index,
                                  {}});
                ++FLastDrawnCount;
                continue;
            }
            case TSceneObjectKind::Cylinder: {
                const auto& C = static_cast<const TCylinder&>(*Child);
                // Radii and height stay out of the key, so cylinders of different sizes share a
                // mesh as long as their subdivisions agree.
                Key = {KindCylinder, C.Slices(), C.Stacks(), C.Loops()};
                // Upside down is the same surface with the discs swapped.
                const bool Flip = C.Height() < 0;
                // The shader sizes are bottom radius, top radius, height. A height of -3 with
                // bottom 2 and top 1 becomes 1, 2, 3.
                Size[0] = std::fabs(Flip ? C.TopRadius() : C.BottomRadius());
                Size[1] = std::fabs(Flip ? C.BottomRadius() : C.TopRadius());
                Size[2] = std::fabs(C.Height());
                break;
            }
            case TSceneObjectKind::Sphere: {
                // One unit mesh per subdivision, scaled to the radius. The mirror image of a
                // sphere is the same sphere.
                const auto& S = static_cast<const TSphere&>(*Child);
                const float R = std::fabs(S.Radius());
                // A sphere without a usable radius is neither drawn nor counted.
                if (R == 0 || std::isnan(R)) continue;
                Size[0] = Size[1] = Size[2] = R;
                // Both counts must reach the limit: 12 by 12 is drawn round, 12 by 11 from its
                // mesh.
                Round = S.Slices() >= RoundSubdivision && S.Stacks() >= RoundSubdivision;
                Key = {KindSphere, S.Slices(), S.Stacks(), 0};
                break;
            }
        }
        if (Round) {
            AddInstance(nullptr, *Child, Offset, Size);
        } else {
            TShape& S = Shape(Key);
            if (S.IndexCount == 0) continue;
            AddInstance(&S, *Child, Offset, Size);
        }
        ++FLastDrawnCount;
    }
}

void TGLRenderer::DrawBatches() {
    // Every batch's instances in one buffer, uploaded once.
    FUpload.clear();
    for (const TBatch& B : FBatches)
        FUpload.insert(FUpload.end(), B.Instances.begin(), B.Instances.end());
    glBindBuffer(GL_ARRAY_BUFFER, FInstanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(FUpload.size() * sizeof(TInstance)),
                 FUpload.data(), GL_STREAM_DRAW);
    // Index of the batch's first instance in the shared buffer. After a batch of 3, the next one
    // reads from 3 * sizeof(TInstance). OpenGL 3.3 has no draw call with a base instance, so the
    // attributes are pointed anew for each batch.
    size_t First = 0;
    for (const TBatch& B : FBatches) {
        const GLsizei Count = static_cast<GLsizei>(B.Instances.size());
        if (B.Shape) {
            glUseProgram(B.Cylinder ? FCylinderProgram : FMeshProgram);
            glBindVertexArray(B.Shape->Vao);
            // Reads from FInstanceBuffer, bound above the loop: binding a vertex array object
            // leaves the GL_ARRAY_BUFFER binding alone.
            PointInstances(First * sizeof(TInstance));
            glDrawElementsInstanced(GL_TRIANGLES, B.Shape->IndexCount, GL_UNSIGNED_INT, nullptr,
                                    Count);
        } else {
            // A square that faces the eye has no back to cull.
            glDisable(GL_CULL_FACE);
            glUseProgram(FPlainLight ? FPlainSphereProgram : FSphereProgram);
            glBindVertexArray(FSphereVao);
            PointInstances(First * sizeof(TInstance));
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, Count);
            glEnable(GL_CULL_FACE);
        }
        First += B.Instances.size();
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
}

void TGLRenderer::DrawBoxes(const TFrustum& F, const TLookAt& Look) {
    const double Eye[3] = {Look.Eye.X, Look.Eye.Y, Look.Eye.Z};
    FBoxOrder.clear();
    for (size_t I = 0; I < FBoxes.size(); ++I) {
        TBox& B = FBoxes[I];
        double Distance2 = 0;
        for (int K = 0; K < 3; ++K) Distance2 += (B.Centre[K] - Eye[K]) * (B.Centre[K] - Eye[K]);
        // Faces of different boxes in one plane would meet at depths that differ only by the
        // GL's rounding, in stripes. Each box is drawn smaller by one of 32 steps (by its place
        // among the children), each some eight steps of a 24-bit depth buffer at its
        // distance: a fraction of a pixel, but one face of the two lies clearly in front.
        const double Inset = 5e-7 * Distance2 / F.Near * (1 + B.Index % 32);
        TBody& Body = B.Body;
        Body = {};
        // Leads from a body back to its box, whatever order FBoxOrder is in.
        Body.Id = I;
        double Outer2 = 0;
        for (int K = 0; K < 3; ++K) {
            Body.Centre[K] = B.Centre[K];
            // The inset takes at most a tenth of the half size, so small or distant boxes do not
            // vanish. An inset of 0.02 turns a half size of 0.5 into 0.48, but 0.1 only into 0.09.
            Body.Half[K] = std::max(B.Half[K] - std::min(Inset, 0.1 * B.Half[K]), 0.0);
            Outer2 += Body.Half[K] * Body.Half[K];
        }
        // Radius of a sphere around the shrunken box, widened slightly so that rounding cannot
        // leave a corner outside.
        Body.Outer = std::sqrt(Outer2) * 1.0001;
        // Points into FBoxes, which must not grow again before the frame's boxes are drawn.
        FBoxOrder.push_back(&Body);
    }
    // Nearest first, so that the depth test spares the GL the shading of what lies behind,
    // and without the boxes that cannot show. Each part is drawn while the next is decided:
    // the GL's threads rasterise the near boxes while this one works out the far ones
    // (5,002 flying cubes at 1280 x 720 on two cores: 14 ms a frame instead of 24).
    GLint Samples = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &Samples);
    FVisibility.MarkHidden(
        ComputeView(F, Look), FBoxOrder, Samples == 0,
        [&](size_t Begin, size_t End) {
            // Each part starts with empty lists, so its box numbers count from 0 again, in step
            // with the materials uploaded beside them.
            FBoxVertices.clear();
            FBoxMaterials.clear();
            for (size_t I = Begin; I < End; ++I)
                if (!FBoxOrder[I]->Hidden) AddBoxFaces(FBoxes[FBoxOrder[I]->Id], Eye);
            DrawBoxFaces();
            // Hands the part's commands to the GL now; left in a queue, they might not start until
            // the next part was decided.
            glFlush();
        },
        256);
}

void TGLRenderer::AddBoxFaces(const TBox& B, const double* Eye) {
    // The box's number is the count of materials already in this part, 20 floats each. A box that
    // shows no face adds neither vertices nor a material, so the numbering has no gaps.
    const uint32_t Box = static_cast<uint32_t>(FBoxMaterials.size() / 20);
    const double* Half = B.Body.Half;
    bool Any = false;
    for (int K = 0; K < 3; ++K)
        for (int Minus = 0; Minus < 2; ++Minus) {
            // The eye is compared with the rounded float that is really drawn. For a box at the
            // origin with half size 1 and the eye at (5, 0, 0), only the +X face passes. An eye
            // inside the box passes none.
            const float Side =
                static_cast<float>(Minus ? B.Centre[K] - Half[K] : B.Centre[K] + Half[K]);
            // Only a face whose outside holds the eye can show.
            if (Minus ? !(Eye[K] < Side) : !(Eye[K] > Side)) continue;
            // The other two axes in cyclic order. Both sides of an axis use the same corner order,
            // so their windings are opposite when seen from outside, and the faces can only be
            // drawn with culling off.
            const int U = (K + 1) % 3, V = (K + 2) % 3;
            const float SU[4] = {-1, 1, 1, -1}, SV[4] = {-1, -1, 1, 1};
            for (int C = 0; C < 4; ++C) {
                TBoxVertex Vx;
                Vx.Position[K] = Side;
                Vx.Position[U] = static_cast<float>(B.Centre[U] + SU[C] * Half[U]);
                Vx.Position[V] = static_cast<float>(B.Centre[V] + SV[C] * Half[V]);
                // The low three bits hold the face, 0 to 5, and the rest the box: box 2 with its
                // -Y face gives 2 << 3 | 3 = 19.
                Vx.Face = Box << 3 | static_cast<uint32_t>(2 * K + Minus);
                FBoxVertices.push_back(Vx);
            }
            Any = true;
        }
    if (!Any) return;
    const TGLFaceProperties& P = B.Object->Material.FrontProperties;
    // Five groups of four floats, one RGBA texel each. The last holds the shininess and three
    // zeros. Box 2 starts at float 40, texel 10.
    float M[20] = {};
    CopyColour(M, P.Ambient);
    CopyColour(M + 4, P.Diffuse);
    CopyColour(M + 8, P.Specular);
    CopyColour(M + 12, P.Emission);
    M[16] = P.Shininess;
    FBoxMaterials.insert(FBoxMaterials.end(), M, M + 20);
}

void TGLRenderer::DrawBoxFaces() {
    const size_t Quads = FBoxVertices.size() / 4;
    if (Quads == 0) return;
    // Has to come before the index upload below, which goes to the element buffer of the bound
    // vertex array object.
    glBindVertexArray(FBoxVao);
    if (Quads > FBoxQuadCapacity) {
        // The same two triangles per quad for every frame: grown, never rebuilt.
        FBoxQuadCapacity = std::max(Quads, 2 * FBoxQuadCapacity);
        // Capacity at least doubles, so uploads become rare: from 100, a need for 120 gives 200
        // and a need for 500 gives 500. The first quad becomes the triangles 0 1 2 and 0 2 3.
        std::vector<uint32_t> Indices;
        Indices.reserve(FBoxQuadCapacity * 6);
        for (uint32_t Q = 0; Q < FBoxQuadCapacity; ++Q)
            Indices.insert(Indices.end(),
                           {4 * Q, 4 * Q + 1, 4 * Q + 2, 4 * Q, 4 * Q + 2, 4 * Q + 3});
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(Indices.size() * sizeof(uint32_t)), Indices.data(),
                     GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, FBoxVertexBuffer);
    // New storage for each part: draws already issued keep the data they were given.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(FBoxVertices.size() * sizeof(TBoxVertex)),
                 FBoxVertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_TEXTURE_BUFFER, FMaterialBuffer);
    glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(FBoxMaterials.size() * sizeof(float)),
                 FBoxMaterials.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_BUFFER, FMaterialTexture);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, FMaterialBuffer);
    glUseProgram(FBoxProgram);
    glUniform1i(glGetUniformLocation(FBoxProgram, "uMaterials"), 0);
    // Only faces towards the eye were made: nothing to cull.
    glDisable(GL_CULL_FACE);
    // Uses only the front of the index buffer, which may hold more quads than this part has.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(Quads * 6), GL_UNSIGNED_INT, nullptr);
    // DrawBatches expects culling to be on for its meshes.
    glEnable(GL_CULL_FACE);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    glBindBuffer(GL_TEXTURE_BUFFER, 0);
    glBindVertexArray(0);
}
