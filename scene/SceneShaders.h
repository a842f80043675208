#pragma once

// The GLSL programs of the renderer (GLSL 3.30). Every program lights as the fixed-function
// pipeline does with one light and a viewer at infinity, from the same uniforms.

// Triangle meshes of cubes, cylinders and spheres, one instance per object, lit at the
// vertices and shaded smoothly. Compiled twice: with EXACT_DEPTH defined, a box's face takes
// its depth from its plane, so that faces of different boxes in one plane get the very same
// depth at every pixel and the first one drawn shows, instead of stripes of both.
extern const char* const MeshVertexShader;
extern const char* const MeshFragmentShader;

// Spheres as a square facing the eye, one instance per sphere: each pixel finds where its ray
// meets the sphere and lights that point.
extern const char* const SphereVertexShader;
extern const char* const SphereFragmentShader;

// Compiles and links a program from the two sources, each preceded by Prefix (version and
// defines); throws EOpenGLError with the compiler's log on failure.
unsigned BuildProgram(const char* Prefix, const char* Vertex, const char* Fragment);
