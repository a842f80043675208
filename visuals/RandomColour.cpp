#include "visuals/RandomColour.h"

#include "scene/SceneObject.h"
#include "visuals/Random.h"

void RandomColour(TGLBaseSceneObject& Object, TRandomSource& From) {
    TGLColor& Emission = Object.Material.FrontProperties.Emission;
    // The draw order is part of the picture a seed gives: keep Green, Red, Blue.
    const double G = Random(From);
    Emission.SetGreen(static_cast<float>(G));
    const double R = Random(From);
    Emission.SetRed(static_cast<float>(R));
    const double B = Random(From);
    Emission.SetBlue(static_cast<float>(B));
}
