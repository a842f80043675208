#pragma once

#include "scene/Camera.h"
#include "scene/Cube.h"
#include "scene/Cylinder.h"
#include "scene/DummyCube.h"
#include "scene/LightSource.h"
#include "scene/SceneChange.h"
#include "scene/Sphere.h"

// The stored scene of the main window: the anchor, the light and the four cameras, with the
// values they are stored with. Also holds the camera the viewer shows (GLSceneViewer1.Camera)
// so that code without a window can choose it.
class TGLScene {
public:
    TGLScene();
    TGLScene(const TGLScene&) = delete;
    TGLScene& operator=(const TGLScene&) = delete;

    TSceneChange Change;  // declared first: every member below reports to it
    TDummyCube DummyCube1;
    TGLLightSource GLLightSource1;
    TGLCamera GLCamera1;
    TGLCamera GLCamera2;
    TGLCamera GLCamera3;
    TGLCamera GLCamera4;

    TGLCamera* ViewerCamera() const { return FViewerCamera; }
    // Setting the camera the viewer already has does nothing.
    void SetViewerCamera(TGLCamera* Camera) {
        if (Camera != FViewerCamera) {
            FViewerCamera = Camera;
            Change.Mark();
        }
    }

    // Sets the four cameras' focal length, in order, from the main window's outer width.
    void SetFocalLengthFromWidth(int OuterWidth);

private:
    TGLCamera* FViewerCamera;
};
