#pragma once

// The GLSL programs of the renderer (GLSL 3.30). Every program lights as the fixed-function
// pipeline does with one light and a viewer at infinity, from the same uniforms.

// Triangle meshes of cylinders and coarse spheres, one instance per object, lit at the
// vertices and shaded smoothly. With CYLINDER defined, the mesh is a cylinder of radii and
// height 1 that each instance shapes to its own radii and height.
extern const char* const MeshVertexShader;
extern const char* const MeshFragmentShader;

// Boxes as the faces that face the eye, all in one draw: each vertex names its box and face,
// the box's material is read from a buffer texture (five RGBA texels a box). Drawn with the
// mesh fragment shader.
extern const char* const BoxVertexShader;

// Spheres as a square facing the eye, one instance per sphere: each pixel finds where its ray
// meets the sphere and lights that point.
extern const char* const SphereVertexShader;
extern const char* const SphereFragmentShader;

// Compiles and links a program from the two sources, each preceded by Prefix (version and
// defines); throws EOpenGLError with the compiler's log on failure.
unsigned BuildProgram(const char* Prefix, const char* Vertex, const char* Fragment);
