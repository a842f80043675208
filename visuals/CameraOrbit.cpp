/*
 * Computes the new X and Z from values read before either is overwritten; about 63 calls make a
 * full circle.
 */
#include "visuals/CameraOrbit.h"

#include <cmath>

#include "scene/Camera.h"

void OrbitCamera(TGLCamera& Camera, long double Height) {
    const long double X = Camera.Position.X();
    const long double Z = Camera.Position.Z();
    const long double C = std::cos(0.1L), S = std::sin(0.1L);
    Camera.Position.SetX(static_cast<float>(C * X + S * Z));
    Camera.Position.SetZ(static_cast<float>(-S * X + C * Z));
    Camera.Position.SetY(static_cast<float>(Height));
}
