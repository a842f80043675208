/*
 * Builds the scene with all four cameras aimed at the anchor, and derives their shared focal
 * length from the window width.
 */
#include "scene/GLScene.h"

TGLScene::TGLScene()
    : DummyCube1(&Change),
      GLLightSource1(&Change),
      GLCamera1(&Change, 3, 15, 0, 1, 0, 0, 0, 1, 0),
      GLCamera2(&Change, 0, 2, 5, 0, 1, 0, 1, 0, 0),
      GLCamera3(&Change, -2, 10, -13, 0, 1, 0, 1, 0, 0),
      GLCamera4(&Change, 10, 10, 10, 0, 1, 0, 0, 0, -1),
      FViewerCamera(&GLCamera1) {
    // While a target is set, the renderer ignores the camera's Direction.
    for (TGLCamera* C : {&GLCamera1, &GLCamera2, &GLCamera3, &GLCamera4})
        C->TargetObject = &DummyCube1;
}

// A width of 648 gives 50, 1296 gives 100.
void TGLScene::SetFocalLengthFromWidth(int OuterWidth) {
    // The product is an integer, the division extended floating point.
    const long double Focal = static_cast<long double>(OuterWidth * 50) / 648.0L;
    for (TGLCamera* C : {&GLCamera1, &GLCamera2, &GLCamera3, &GLCamera4})
        C->SetFocalLength(static_cast<float>(Focal));
}
