#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "scene/Visibility.h"

class TGLScene;
class TGLCamera;
class TGLLightSource;
class TDummyCube;
class TGLBaseSceneObject;
struct TFrustum;

// Draws a scene with OpenGL 3.3 shaders into the current context: the faces of all boxes that
// face the eye in one draw, nearest first; one instanced draw per other shape, the objects'
// places and materials streamed in one buffer each frame; round spheres as squares that find
// the sphere per pixel. Every GL call needs the context
// current: InitGL before the first frame, ReleaseGL before the context goes.
class TGLRenderer {
public:
    TGLRenderer();
    ~TGLRenderer();  // makes no GL call: ReleaseGL first while the context is current
    TGLRenderer(const TGLRenderer&) = delete;
    TGLRenderer& operator=(const TGLRenderer&) = delete;

    // Throws EOpenGLError "Need at least OpenGL version 3.3" when the context offers less.
    void InitGL();
    // One frame through the scene's viewer camera, for a view of W x H pixels.
    void Render(const TGLScene& Scene, int W, int H, float DpiX);
    void Render(const TGLScene& Scene, const TGLCamera& Camera, int W, int H, float DpiX);
    // Frees the programs, buffers and cached geometry.
    void ReleaseGL();
    // Whether InitGL made GL objects that ReleaseGL must free.
    bool HoldsGL() const { return FMeshProgram != 0; }

    int CachedShapeCount() const { return static_cast<int>(FCache.size()); }
    // Objects drawn in the last frame.
    int LastDrawnCount() const { return FLastDrawnCount; }

    // One object as the programs read it.
    struct TInstance {
        float Offset[3];
        float Size[3];
        float Ambient[4], Diffuse[4], Specular[4], Emission[4];
        float Shininess;
    };

private:
    struct TShapeKey {
        int Kind;
        int Slices, Stacks, Loops;
        bool operator==(const TShapeKey&) const = default;
    };
    struct TShapeKeyHash {
        size_t operator()(const TShapeKey& K) const;
    };
    struct TShape {
        unsigned Vao = 0, Vertices = 0, Indices = 0;
        int IndexCount = 0;
        uint64_t LastFrame = 0;
        int Batch = -1;  // this frame's batch of the shape, -1 for none yet
        bool Cylinder = false;
    };
    // The instances of one draw: a mesh (Shape), or round spheres (Shape null).
    struct TBatch {
        TShape* Shape;
        bool Cylinder;
        std::vector<TInstance> Instances;
    };

    // A box as the frame sees it: where it is, its half sizes, its place among the children.
    struct TBox {
        float Centre[3], Half[3];
        const TGLBaseSceneObject* Object;
        uint32_t Index;
        TBody Body;  // as drawn: a little smaller, see DrawBoxes
    };
    struct TBoxVertex {
        float Position[3];
        uint32_t Face;  // box << 3 | face, the face 2 axis + (1 when facing the axis' minus)
    };

    void SetUpUniforms(const TGLScene& Scene, const TFrustum& F, const TLookAt& Look);
    void DrawBoxes(const TFrustum& F, const TLookAt& Look);
    void AddBoxFaces(const TBox& B, const double* Eye);
    void DrawBoxFaces();
    void CollectBatches(const TDummyCube& Anchor);
    void DrawBatches();
    void EvictUnused();
    TShape& Shape(const TShapeKey& Key);
    void AddInstance(TShape* Shape, const TGLBaseSceneObject& Object, const float* Offset,
                     const float* Size);

    std::unordered_map<TShapeKey, TShape, TShapeKeyHash> FCache;
    std::vector<TBatch> FBatches;
    int FSpheresBatch = -1;  // this frame's batch of round spheres
    std::vector<TInstance> FUpload;
    uint64_t FFrame = 0;
    int FLastDrawnCount = 0;
    std::vector<TBox> FBoxes;
    std::vector<TBody*> FBoxOrder;
    TVisibility FVisibility;
    std::vector<TBoxVertex> FBoxVertices;
    std::vector<float> FBoxMaterials;
    size_t FBoxQuadCapacity = 0;  // quads the index buffer holds
    // Round spheres are lit per pixel: where no cone, fall-off or highlight can show (as in
    // every mode), the plain program leaves them out (Flare's 2,101 spheres at 1280 x 720 on
    // two cores: 12.5 ms a frame instead of 16.6).
    bool FPlainLight = false;
    bool FLightSpecular = false;  // the light has a highlight colour
    unsigned FMeshProgram = 0, FCylinderProgram = 0, FBoxProgram = 0, FSphereProgram = 0,
             FPlainSphereProgram = 0;
    unsigned FInstanceBuffer = 0, FSphereVao = 0;
    unsigned FBoxVao = 0, FBoxVertexBuffer = 0, FBoxIndexBuffer = 0;
    unsigned FMaterialBuffer = 0, FMaterialTexture = 0;
};

// True when a GL_VERSION string names version Major.Minor or later (an OpenGL ES string,
// "OpenGL ES ...", never does).
bool IsOpenGLVersionAtLeast(const char* Version, int Major, int Minor);
