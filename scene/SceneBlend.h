#pragma once

#include <vector>

class TGLScene;
class TGLBaseSceneObject;

// Scene states as values: a copy of everything a frame draws, and the state part of the way
// between two, for pictures between two ticks.

// Makes To draw exactly as From does: To's children become copies of From's, in From's order,
// and the light, the cameras and the viewer's camera take From's values.
void CopySceneState(const TGLScene& From, TGLScene& To);

// Sets To (made by CopySceneState from A, or by an earlier blend of A) to the state at F
// (0 to 1) of the way from A to B. Ends[I] is B's object for A's child I, of the same kind.
// Positions, sizes and colours move in a straight line; cameras turn about the vertical axis
// through the target, as the modes orbit them. At F = 0 every value is A's, at F = 1 B's.
void BlendSceneState(const TGLScene& A, const TGLScene& B,
                     const std::vector<const TGLBaseSceneObject*>& Ends, double F, TGLScene& To);
