#pragma once

#include "visuals/Random.h"

class TGLBaseSceneObject;

// Sets the emission Green, then Red, then Blue of Object to one fresh Random() each.
void RandomColour(TGLBaseSceneObject& Object, TRandomSource& From = ProgramRandom());
