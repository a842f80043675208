#pragma once

#include <cstdint>
#include <vector>

// Triangle geometry of one primitive, built once and drawn from a vertex buffer.
// Neighbouring triangles share vertices where their normals agree.
struct TMesh {
    std::vector<float> Positions;   // x, y, z per vertex
    std::vector<float> Normals;     // unit and outward, x, y, z per vertex
    std::vector<uint32_t> Indices;  // triangles, counter-clockwise seen from outside

    int VertexCount() const { return static_cast<int>(Positions.size() / 3); }
    int TriangleCount() const { return static_cast<int>(Indices.size() / 3); }
};

// Subdivisions above this are drawn at this count (a larger count only costs memory).
constexpr int MaxMeshSubdivision = 1024;

// A sphere of radius 1 around the origin, poles on the Y axis: Stacks bands from +Y down,
// Slices sectors; the point at latitude a, longitude b is (cos a sin b, sin a, cos a cos b).
// Fewer than 1 slice or stack gives an empty mesh.
TMesh BuildSphereMesh(int Slices, int Stacks);

// Axis along Y from -Height/2 (BottomRadius) to +Height/2 (TopRadius); the side split into
// Slices x Stacks, each disc into Loops rings, the bottom disc facing down and the top one up.
// Negative sizes draw the same surface as their absolute values (a negative height turns the
// cylinder upside down).
TMesh BuildCylinderMesh(float BottomRadius, float TopRadius, float Height, int Slices, int Stacks,
                        int Loops);
