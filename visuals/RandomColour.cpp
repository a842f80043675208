#include "visuals/RandomColour.h"

#include "scene/SceneObject.h"
#include "visuals/Random.h"

void RandomColour(TGLBaseSceneObject& Object) {
    TGLColor& Emission = Object.Material.FrontProperties.Emission;
    // The draw order is part of the picture a seed gives: keep Green, Red, Blue.
    const double G = Random();
    Emission.SetGreen(static_cast<float>(G));
    const double R = Random();
    Emission.SetRed(static_cast<float>(R));
    const double B = Random();
    Emission.SetBlue(static_cast<float>(B));
}
