#pragma once

class TGLCamera;

// Turns Camera by 0.1 radian about the vertical axis through the origin, keeping its distance
// from the axis, and puts it at Height.
void OrbitCamera(TGLCamera& Camera, long double Height);
