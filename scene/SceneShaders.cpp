/*
 * Holds the GLSL sources for drawing meshes, boxes and ray-cast spheres, and builds programs from
 * them. Lighting is one shared function, Lit, working in eye coordinates: meshes and boxes call it
 * per vertex, spheres per fragment. The sources have no version line, so the Prefix given to
 * BuildProgram must supply it, along with the optional CYLINDER and PLAIN_LIGHT defines. A GL
 * context must be current, and a failed compile or link throws EOpenGLError with the driver's log.
 */
#include "scene/SceneShaders.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

#include "scene/OpenGLError.h"

namespace {

// One object's material and placement, per instance.
#define RUVO_INSTANCE_INPUTS                    \
    "layout(location = 2) in vec3 iOffset;\n"   \
    "layout(location = 3) in vec3 iSize;\n"     \
    "layout(location = 4) in vec4 iAmbient;\n"  \
    "layout(location = 5) in vec4 iDiffuse;\n"  \
    "layout(location = 6) in vec4 iSpecular;\n" \
    "layout(location = 7) in vec4 iEmission;\n" \
    "layout(location = 8) in float iShininess;\n"

// The light in eye coordinates. SpotCos below -1: no cone.
#define RUVO_LIGHTING                                                                         \
    "uniform mat4 uView, uProj;\n"                                                            \
    "uniform bool uLightOn;\n"                                                                \
    "uniform vec4 uLightPos, uLightAmbient, uLightDiffuse, uLightSpecular, uGlobalAmbient;\n" \
    "uniform vec3 uAttenuation, uSpotDir;\n"                                                  \
    "uniform float uSpotCos, uSpotExponent;\n"                                                \
    "vec3 Lit(vec3 P, vec3 N, vec4 Ka, vec4 Kd, vec4 Ks, vec4 Ke, float Sh) {\n"              \
    "    vec3 C = Ke.rgb + Ka.rgb * uGlobalAmbient.rgb;\n"                                    \
    "    if (uLightOn) {\n"                                                                   \
    "        vec3 V = uLightPos.xyz - P * uLightPos.w;\n"                                     \
    "        float D = length(V);\n"                                                          \
    "        vec3 L = D > 0.0 ? V / D : vec3(0.0);\n"                                         \
    "        float Att = uLightPos.w == 0.0 ? 1.0\n"                                          \
    "            : 1.0 / (uAttenuation.x + uAttenuation.y * D + uAttenuation.z * D * D);\n"   \
    "        float NL = max(dot(N, L), 0.0);\n"                                               \
    "#ifdef PLAIN_LIGHT\n"                                                                    \
    "        C += Ka.rgb * uLightAmbient.rgb + NL * Kd.rgb * uLightDiffuse.rgb;\n"            \
    "#else\n"                                                                                 \
    "        if (uSpotCos >= -1.0) {\n"                                                       \
    "            float S = dot(-L, uSpotDir);\n"                                              \
    "            Att *= S < uSpotCos ? 0.0 : pow(max(S, 0.0), uSpotExponent);\n"              \
    "        }\n"                                                                             \
    "        float NH = max(dot(N, normalize(L + vec3(0.0, 0.0, 1.0))), 0.0);\n"              \
    "        float Spec = NL > 0.0 ? (Sh == 0.0 ? 1.0 : pow(NH, Sh)) : 0.0;\n"                \
    "        C += Att * (Ka.rgb * uLightAmbient.rgb + NL * Kd.rgb * uLightDiffuse.rgb +\n"    \
    "                    Spec * Ks.rgb * uLightSpecular.rgb);\n"                              \
    "#endif\n"                                                                                \
    "    }\n"                                                                                 \
    "    return clamp(C, 0.0, 1.0);\n"                                                        \
    "}\n"

// Logs longer than the buffer are cut short.
void CheckShader(GLuint Shader, const char* What) {
    GLint Ok = 0;
    glGetShaderiv(Shader, GL_COMPILE_STATUS, &Ok);
    if (Ok) return;
    char Log[2048] = {};
    glGetShaderInfoLog(Shader, sizeof Log - 1, nullptr, Log);
    throw EOpenGLError(std::string("The 3D view's ") + What + " shader does not compile: " + Log);
}

// GL joins the two strings as they stand, so Prefix must end with a line break to keep its last
// directive apart from the source. The caller owns the returned shader.
GLuint Compile(GLenum Kind, const char* Prefix, const char* Source, const char* What) {
    const GLuint Shader = glCreateShader(Kind);
    const char* Parts[2] = {Prefix, Source};
    glShaderSource(Shader, 2, Parts, nullptr);
    glCompileShader(Shader);
    // The check throws, so the shader is deleted here before the error goes on.
    try {
        CheckShader(Shader, What);
    } catch (...) {
        glDeleteShader(Shader);
        throw;
    }
    return Shader;
}

}  // namespace

// With CYLINDER, one unit mesh serves every cylinder. Side normals in it are level and disc
// normals vertical, so the test on aNormal.y tells them apart. With radii 2 and 1 and height 3,
// the side vertex (1, 0.5, 0) gets R = 1, lands at (1, 1.5, 0) and has the normal (3, 1, 0) before
// scaling to unit length, leaning up towards the narrow end. Without CYLINDER, iSize scales the
// mesh and the normal is kept, which suits equal scales or faces square to the axes.
const char* const MeshVertexShader =
    "layout(location = 0) in vec3 aPos;\n"
    "layout(location = 1) in vec3 aNormal;\n" RUVO_INSTANCE_INPUTS RUVO_LIGHTING
    "out vec4 vColour;\n"
    "void main() {\n"
    "#ifdef CYLINDER\n"
    "    // The mesh is of radii and height 1; iSize holds bottom radius, top radius, height.\n"
    "    float Rb = iSize.x, Rt = iSize.y, H = iSize.z;\n"
    "    vec3 M, Normal = aNormal;\n"
    "    if (abs(aNormal.y) > 0.5) {\n"
    "        M = vec3(aPos.x * (aNormal.y > 0.0 ? Rt : Rb), aPos.y * H, aPos.z * (aNormal.y > 0.0 "
    "? Rt : Rb));\n"
    "    } else {\n"
    "        float R = mix(Rb, Rt, aPos.y + 0.5);\n"
    "        M = vec3(aPos.x * R, aPos.y * H, aPos.z * R);\n"
    "        Normal = H == 0.0 && Rb == Rt ? vec3(aPos.x, 0.0, aPos.z)\n"
    "                                      : vec3(H * aPos.x, Rb - Rt, H * aPos.z);\n"
    "    }\n"
    "    vec3 W = iOffset + M;\n"
    "#else\n"
    "    vec3 W = iOffset + iSize * aPos;\n"
    "    vec3 Normal = aNormal;\n"
    "#endif\n"
    "    vec4 E = uView * vec4(W, 1.0);\n"
    "    vec3 N = mat3(uView) * Normal;\n"
    "    float NL = length(N);\n"
    "    N = NL > 0.0 ? N / NL : N;\n"
    "    vColour = vec4(Lit(E.xyz, N, iAmbient, iDiffuse, iSpecular, iEmission, iShininess),\n"
    "                   iDiffuse.a);\n"
    "    gl_Position = uProj * E;\n"
    "}\n";

// Serves any vertex shader here that writes vColour; the light is already in it.
const char* const MeshFragmentShader =
    "in vec4 vColour;\n"
    "out vec4 oColour;\n"
    "void main() {\n"
    "    oColour = vColour;\n"
    "}\n";

// Positions are already in world coordinates. aFace holds the box number above its low three bits
// and the face in them: the face's upper bits choose the axis, an odd face points the negative
// way. So 21 is box 2, face 5, normal -Z, with its material in texels 10 to 14. Faces must be 0 to
// 5. The turned normal is not rescaled, so uView must not scale.
const char* const BoxVertexShader =
    "layout(location = 0) in vec3 aPos;\n"
    "layout(location = 1) in uint aFace;\n"
    "uniform samplerBuffer uMaterials;\n" RUVO_LIGHTING
    "out vec4 vColour;\n"
    "void main() {\n"
    "    int Box = int(aFace >> 3u), Face = int(aFace & 7u);\n"
    "    vec3 N = vec3(0.0);\n"
    "    N[Face >> 1] = (Face & 1) != 0 ? -1.0 : 1.0;\n"
    "    vec4 E = uView * vec4(aPos, 1.0);\n"
    "    vec4 Ka = texelFetch(uMaterials, 5 * Box), Kd = texelFetch(uMaterials, 5 * Box + 1);\n"
    "    vec4 Ks = texelFetch(uMaterials, 5 * Box + 2), Ke = texelFetch(uMaterials, 5 * Box + 3);\n"
    "    float Sh = texelFetch(uMaterials, 5 * Box + 4).x;\n"
    "    vColour = vec4(Lit(E.xyz, mat3(uView) * N, Ka, Kd, Ks, Ke, Sh), Kd.a);\n"
    "    gl_Position = uProj * E;\n"
    "}\n";

// Needs no vertex buffer for the corners: gl_VertexID 0 to 3 gives the corners of a square facing
// the eye, in triangle strip order. The square must be wider than the sphere because of
// perspective: radius 3 at distance 5 needs 3 * 5 / 4 = 3.75, or 3.825 with the spare. The early
// return also keeps the square root above zero.
const char* const SphereVertexShader = RUVO_INSTANCE_INPUTS
    "uniform mat4 uView, uProj;\n"
    "out vec3 vEyePos;\n"
    "flat out vec3 vCentre;\n"
    "flat out float vRadius;\n"
    "flat out vec4 vAmbient, vDiffuse, vSpecular, vEmission;\n"
    "flat out float vShininess;\n"
    "void main() {\n"
    "    vec3 C = (uView * vec4(iOffset, 1.0)).xyz;\n"
    "    float R = iSize.x, D = length(C);\n"
    "    vCentre = C;\n"
    "    vRadius = R;\n"
    "    vAmbient = iAmbient;\n"
    "    vDiffuse = iDiffuse;\n"
    "    vSpecular = iSpecular;\n"
    "    vEmission = iEmission;\n"
    "    vShininess = iShininess;\n"
    "    // From inside a sphere only its back faces would be seen, and those are culled.\n"
    "    if (D <= R * 1.0001) {\n"
    "        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);\n"
    "        vEyePos = vec3(0.0);\n"
    "        return;\n"
    "    }\n"
    "    vec3 F = C / D;\n"
    "    vec3 S = normalize(cross(F, abs(F.y) < 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, "
    "0.0)));\n"
    "    vec3 U = cross(S, F);\n"
    "    // The cone of rays that meet the sphere cuts the plane through its centre in a\n"
    "    // circle of this radius; the square around it has a little to spare.\n"
    "    float Half = R * D / sqrt(D * D - R * R) * 1.02;\n"
    "    vec2 K = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;\n"
    "    vEyePos = C + (S * K.x + U * K.y) * Half;\n"
    "    gl_Position = uProj * vec4(vEyePos, 1.0);\n"
    "}\n";

// Meets the ray from the eye with the sphere and takes the nearer hit. For radius 3 centred at (0,
// 0, -5), the middle ray has B = 5 and Disc = 25 - 16 = 9, so P is (0, 0, -2) with normal (0, 0,
// 1). Rays in the square's spare border have a negative Disc and are dropped. Depth comes from the
// hit, not from the flat square, so spheres cut correctly through other objects.
const char* const SphereFragmentShader = RUVO_LIGHTING
    "in vec3 vEyePos;\n"
    "flat in vec3 vCentre;\n"
    "flat in float vRadius;\n"
    "flat in vec4 vAmbient, vDiffuse, vSpecular, vEmission;\n"
    "flat in float vShininess;\n"
    "out vec4 oColour;\n"
    "void main() {\n"
    "    vec3 Ray = normalize(vEyePos);\n"
    "    float B = dot(Ray, vCentre);\n"
    "    float Disc = B * B - (dot(vCentre, vCentre) - vRadius * vRadius);\n"
    "    if (Disc < 0.0) discard;\n"
    "    vec3 P = Ray * (B - sqrt(Disc));\n"
    "    vec4 Clip = uProj * vec4(P, 1.0);\n"
    "    float Z = Clip.z / Clip.w;\n"
    "    // Cut open by the near plane: the inside is not drawn.\n"
    "    if (Z < -1.0) discard;\n"
    "    gl_FragDepth = Z * 0.5 + 0.5;\n"
    "    vec3 N = (P - vCentre) / vRadius;\n"
    "    oColour = vec4(Lit(P, N, vAmbient, vDiffuse, vSpecular, vEmission, vShininess),\n"
    "                   vDiffuse.a);\n"
    "}\n";

// The caller owns the returned program and must delete it.
unsigned BuildProgram(const char* Prefix, const char* Vertex, const char* Fragment) {
    const GLuint V = Compile(GL_VERTEX_SHADER, Prefix, Vertex, "vertex");
    GLuint F = 0;
    try {
        F = Compile(GL_FRAGMENT_SHADER, Prefix, Fragment, "fragment");
    } catch (...) {
        // A failed fragment shader would otherwise leave the vertex shader behind.
        glDeleteShader(V);
        throw;
    }
    const GLuint P = glCreateProgram();
    glAttachShader(P, V);
    glAttachShader(P, F);
    glLinkProgram(P);
    // Attached shaders are only marked for deletion; GL frees them together with the program.
    glDeleteShader(V);
    glDeleteShader(F);
    GLint Ok = 0;
    glGetProgramiv(P, GL_LINK_STATUS, &Ok);
    if (!Ok) {
        char Log[2048] = {};
        glGetProgramInfoLog(P, sizeof Log - 1, nullptr, Log);
        glDeleteProgram(P);
        throw EOpenGLError(std::string("The 3D view's shaders do not link: ") + Log);
    }
    return P;
}
