/*
 * Draws rigid meshes, skinned models and loose coloured triangles or lines with three GLSL ES 3.00
 * programs, and turns engine textures into GL ones. The constructor makes the programs, one vertex
 * buffer for loose geometry and two small built-in textures, so a GL context must be current from
 * then until destruction. Meshes from Upload go to DrawMesh and those from UploadModelMesh to
 * DrawSkinned; both end with Release. The attribute locations in the shaders and in the uploads
 * must agree. Blending, depth test and viewport stay as the caller set them.
 */
#include "engine/render/gl/GpuPipeline.hpp"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>
#include <string>

#include "engine/assets/ModelData.hpp"
#include "engine/assets/Texture2D.hpp"

namespace eng::gl {

namespace {

// Locations 0 to 2 match the layout Upload writes. mat3(uModel) drops the translation, so moving
// an object does not change its normals. The text starts right after the parenthesis because GLSL
// ES wants #version on the very first line.
const char* const kLitVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform vec4 uUvScaleOffset;
out vec3 vNormal;
out vec2 vUv;
void main() {
    gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0);
    vNormal = mat3(uModel) * aNormal;
    vUv = aUv * uUvScaleOffset.xy + uUvScaleOffset.zw;
}
)";

const char* const kLitFragment = R"(#version 300 es
precision mediump float;
in vec3 vNormal;
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform vec4 uAdded;
uniform float uLit;
out vec4 oColor;
void main() {
    vec4 base = texture(uTexture, vUv) * uColor;
    // One light from above and behind the viewer's usual place, plus a flat ambient term.
    float diffuse = abs(dot(normalize(vNormal), normalize(vec3(0.35, 0.85, -0.4))));
    float light = mix(1.0, 0.45 + 0.6 * diffuse, uLit);
    oColor = vec4(clamp(base.rgb * light + uAdded.rgb, 0.0, 1.0), base.a);
}
)";

// The bone count is put in front at start-up, as far as the device's uniforms allow.
const char* const kSkinnedVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aWeights;
layout(location = 5) in uvec4 aJoints;
uniform mat4 uViewProjection;
uniform mat4 uBones[MAX_BONES];
uniform vec4 uUvScaleOffset;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    mat4 skin = aWeights.x * uBones[aJoints.x] + aWeights.y * uBones[aJoints.y] +
                aWeights.z * uBones[aJoints.z] + aWeights.w * uBones[aJoints.w];
    gl_Position = uViewProjection * skin * vec4(aPosition, 1.0);
    vNormal = mat3(skin) * aNormal;
    vUv = aUv * uUvScaleOffset.xy + uUvScaleOffset.zw;
    vColor = aColor;
}
)";

// Texture, surface and vertex alpha are multiplied before the cutoff test, so fading a surface
// also discards more of it: a texel of 0.8 under a uColor alpha of 0.5 gives 0.4 and is dropped at
// cutoff 0.5. Discarded fragments write neither colour nor depth. There is no uLit here; the light
// applies to every skinned draw.
const char* const kSkinnedFragment = R"(#version 300 es
precision mediump float;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform vec4 uAdded;
uniform float uCutoff;
out vec4 oColor;
void main() {
    vec4 base = texture(uTexture, vUv) * uColor * vColor;
    if (base.a < uCutoff) discard;
    float diffuse = abs(dot(normalize(vNormal), normalize(vec3(0.35, 0.85, -0.4))));
    oColor = vec4(clamp(base.rgb * (0.45 + 0.6 * diffuse) + uAdded.rgb, 0.0, 1.0), base.a);
}
)";

// The three locations are those the constructor sets up on flatArray_.
const char* const kFlatVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMvp;
out vec2 vUv;
out vec4 vColor;
void main() {
    gl_Position = uMvp * vec4(aPosition, 1.0);
    vUv = aUv;
    vColor = aColor;
}
)";

// With uAlphaFromRed 0 the whole texel multiplies the vertex colour; with 1 only its red channel
// counts, as coverage. The font atlas needs the second: a GL_R8 texture samples as (r, 0, 0, 1),
// so without it glyphs would come out as opaque boxes.
const char* const kFlatFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform float uAlphaFromRed;
out vec4 oColor;
void main() {
    vec4 t = texture(uTexture, vUv);
    oColor = vColor * mix(t, vec4(1.0, 1.0, 1.0, t.r), uAlphaFromRed);
}
)";

// Compiles one stage and throws with the driver's log on failure. The buffer cuts the log to 1023
// characters.
unsigned Compile(unsigned kind, const char* source) {
    const unsigned shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        throw std::runtime_error(std::string("shader does not compile: ") + log);
    }
    return shader;
}

unsigned Link(const char* vertex, const char* fragment) {
    const unsigned v = Compile(GL_VERTEX_SHADER, vertex), f = Compile(GL_FRAGMENT_SHADER, fragment);
    const unsigned program = glCreateProgram();
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    // A shader still attached to a program is only marked here; GL frees it when the program is
    // deleted, so the destructor has no shaders to track.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) throw std::runtime_error("shader program does not link");
    return program;
}

// A name the program lacks, or one dropped by the GLSL compiler as unused, gives -1. The glUniform
// calls ignore that without an error, so a misspelt name shows up only in the picture.
int Uniform(unsigned program, const char* name) {
    return glGetUniformLocation(program, name);
}

}  // namespace

GpuPipeline::GpuPipeline() {
    litProgram_ = Link(kLitVertex, kLitFragment);
    flatProgram_ = Link(kFlatVertex, kFlatFragment);
    GLint vectors = 0;
    glGetIntegerv(GL_MAX_VERTEX_UNIFORM_VECTORS, &vectors);
    // A mat4 takes four uniform vectors, and 16 are held back for the other uniforms. With 256
    // vectors this gives (256 - 16) / 4 = 60 bones; from 1040 vectors up it stays at 256.
    // UploadModelMesh and DrawSkinned both cut to this number, so the shader's array is not
    // overrun.
    maxBones_ = std::clamp((vectors - 16) / 4, 1, 256);
    // The define has to come after the version line and before the array that uses it, so
    // kSkinnedVertex carries no #version. Its leading line break ends the #define line.
    const std::string skinned =
        "#version 300 es\n#define MAX_BONES " + std::to_string(maxBones_) + kSkinnedVertex;
    skinnedProgram_ = Link(skinned.c_str(), kSkinnedFragment);
    glGenVertexArrays(1, &flatArray_);
    glGenBuffers(1, &flatBuffer_);
    glBindVertexArray(flatArray_);
    // Each glVertexAttribPointer call records the buffer bound at that moment, so flatBuffer_ must
    // be bound first. DrawFlat later refills the same buffer and can rely on this set-up.
    glBindBuffer(GL_ARRAY_BUFFER, flatBuffer_);
    constexpr auto stride = static_cast<GLsizei>(sizeof(ColouredVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ColouredVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ColouredVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ColouredVertex, color)));
    glBindVertexArray(0);

    // One opaque white texel is used wherever no texture is given. Multiplying by it changes
    // nothing, so the shaders need no untextured branch.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps; without this line the texture would be
    // incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    constexpr int kSpot = 32;
    std::vector<std::uint8_t> spot(kSpot * kSpot * 4);
    for (int y = 0; y < kSpot; ++y)
        for (int x = 0; x < kSpot; ++x) {
            // Texel centres are mapped to -1..1: x = 0 gives -0.96875 and x = 31 gives 0.96875, so
            // the spot is symmetrical.
            const float dx = (static_cast<float>(x) + 0.5f) / kSpot * 2 - 1,
                        dy = (static_cast<float>(y) + 0.5f) / kSpot * 2 - 1;
            // Falls evenly from the middle to 0 at distance 1; squaring it below softens the edge.
            // At (15, 15) the distance is about 0.044, the falloff 0.956 and the alpha 232. In a
            // corner the distance is 1.37, and max stops a negative value, which would square to a
            // visible alpha again.
            const float falloff = std::max(0.f, 1 - std::sqrt(dx * dx + dy * dy));
            std::uint8_t* p = &spot[static_cast<std::size_t>(y * kSpot + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(255 * falloff * falloff);
        }
    glGenTextures(1, &spot_);
    glBindTexture(GL_TEXTURE_2D, spot_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSpot, kSpot, 0, GL_RGBA, GL_UNSIGNED_BYTE, spot.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// white_ is never stored in a cache, so no name is deleted twice. Meshes are not tracked here:
// their holders must pass them to Release while the context still exists.
GpuPipeline::~GpuPipeline() {
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.name);
    glDeleteTextures(1, &white_);
    glDeleteTextures(1, &spot_);
    glDeleteBuffers(1, &flatBuffer_);
    glDeleteVertexArrays(1, &flatArray_);
    glDeleteProgram(flatProgram_);
    glDeleteProgram(litProgram_);
    glDeleteProgram(skinnedProgram_);
    for (auto& [id, t] : sampled_) glDeleteTextures(1, &t.name);
}

// Packs position, normal and UV into eight floats per vertex. The positions set the vertex count;
// where normals or UVs run short, an upward normal and a zero UV fill in. The caller owns the
// result.
GpuMesh GpuPipeline::Upload(const MeshData& mesh) {
    GpuMesh out;
    std::vector<float> interleaved;
    interleaved.reserve(mesh.positions.size() * 8);
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const Vector3 p = mesh.positions[i], n = i < mesh.normals.size() ? mesh.normals[i] : Vector3(0, 1, 0);
        const Vector2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vector2(0);
        for (float f : {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y}) interleaved.push_back(f);
    }
    glGenVertexArrays(1, &out.vertexArray);
    glBindVertexArray(out.vertexArray);
    glGenBuffers(1, &out.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, out.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
                 interleaved.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &out.indexBuffer);
    // The vertex array stores this binding, which is why the draw calls bind only the array.
    // Unbinding the index buffer while the array is still bound would lose the indices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, out.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);
    // 32 bytes per vertex: normals start at byte 12 and UVs at byte 24.
    constexpr GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    out.indexCount = static_cast<int>(mesh.indices.size());
    return out;
}

// Takes meshes from either upload. Clearing the struct drops the deleted names, which GL may hand
// out again for other objects.
void GpuPipeline::Release(GpuMesh& mesh) {
    glDeleteBuffers(1, &mesh.indexBuffer);
    glDeleteBuffers(1, &mesh.vertexBuffer);
    glDeleteVertexArrays(1, &mesh.vertexArray);
    mesh = {};
}

// Uniforms stay in the program between draws, so all of them are set each time; leaving one out
// would reuse the last surface's value. The null pointer in glDrawElements is an offset into the
// index buffer of the bound vertex array.
void GpuPipeline::DrawMesh(const GpuMesh& mesh, const Matrix4x4& viewProjection, const Matrix4x4& model,
                           const Surface& s) {
    glUseProgram(litProgram_);
    glUniformMatrix4fv(Uniform(litProgram_, "uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniformMatrix4fv(Uniform(litProgram_, "uModel"), 1, GL_FALSE, glm::value_ptr(model));
    glUniform4f(Uniform(litProgram_, "uUvScaleOffset"), s.uvScaleOffset.x, s.uvScaleOffset.y,
                s.uvScaleOffset.z, s.uvScaleOffset.w);
    glUniform4f(Uniform(litProgram_, "uColor"), s.color.r, s.color.g, s.color.b, s.color.a);
    glUniform4f(Uniform(litProgram_, "uAdded"), s.added.r, s.added.g, s.added.b, s.added.a);
    glUniform1f(Uniform(litProgram_, "uLit"), s.lit ? 1.f : 0.f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s.texture ? s.texture : white_);
    glUniform1i(Uniform(litProgram_, "uTexture"), 0);
    glBindVertexArray(mesh.vertexArray);
    glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

// Each three vertices form a separate triangle. Texture 0 gives plain vertex colours; alphaFromRed
// is for single-channel textures such as the font atlas.
void GpuPipeline::DrawTriangles(std::span<const ColouredVertex> vertices, const Matrix4x4& mvp,
                                unsigned texture, bool alphaFromRed) {
    DrawFlat(GL_TRIANGLES, vertices, mvp, texture, alphaFromRed);
}

void GpuPipeline::DrawLines(std::span<const ColouredVertex> vertices, const Matrix4x4& mvp) {
    DrawFlat(GL_LINES, vertices, mvp, 0, false);
}

// Sends the vertices anew on each call, so it pays to gather many shapes into one vector, as the
// error overlay does with its glyphs. glBufferData replaces the whole store, so the driver can
// keep the old data for draws still pending.
void GpuPipeline::DrawFlat(unsigned mode, std::span<const ColouredVertex> vertices, const Matrix4x4& mvp,
                           unsigned texture, bool alphaFromRed) {
    if (vertices.empty()) return;
    glUseProgram(flatProgram_);
    glUniformMatrix4fv(Uniform(flatProgram_, "uMvp"), 1, GL_FALSE, glm::value_ptr(mvp));
    glUniform1f(Uniform(flatProgram_, "uAlphaFromRed"), alphaFromRed ? 1.f : 0.f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture ? texture : white_);
    glUniform1i(Uniform(flatProgram_, "uTexture"), 0);
    glBindVertexArray(flatArray_);
    glBindBuffer(GL_ARRAY_BUFFER, flatBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size_bytes()), vertices.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size()));
    glBindVertexArray(0);
}

// Uploads on first use and again when the size has changed; otherwise the name cached under the
// instance ID is returned. Sampling here is linear and repeating, while the overload below lets
// the caller choose. The pipeline owns the returned name, so callers must not delete it.
unsigned GpuPipeline::TextureOf(const Texture2D& texture) {
    const auto key = static_cast<std::uint64_t>(texture.GetInstanceID());
    auto it = textures_.find(key);
    if (it != textures_.end() && it->second.width == texture.width() && it->second.height == texture.height())
        return it->second.name;
    const auto& pixels = texture.GetPixels32();
    // Empty or short pixel data gives the white texture and is not cached, so a later call looks
    // again and picks up the pixels once they are there. The check also keeps the row copies below
    // in bounds.
    if (texture.width() <= 0 || texture.height() <= 0 ||
        pixels.size() < static_cast<std::size_t>(texture.width()) * texture.height() * 4)
        return white_;
    // A resized texture keeps its GL name and gets new storage, so no old name is left behind.
    unsigned name = it != textures_.end() ? it->second.name : 0;
    if (!name) glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows arrive from the top; texture coordinates count from the bottom, so flip while uploading.
    const std::size_t row = static_cast<std::size_t>(texture.width()) * 4;
    std::vector<std::uint8_t> flipped(pixels.size());
    // At height 4, rows 0, 1, 2, 3 land in rows 3, 2, 1, 0.
    for (int y = 0; y < texture.height(); ++y)
        std::copy_n(pixels.data() + static_cast<std::size_t>(y) * row, row,
                    flipped.data() + static_cast<std::size_t>(texture.height() - 1 - y) * row);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 flipped.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    textures_[key] = {name, texture.width(), texture.height()};
    return name;
}

// Like Upload, with colour, weights and joints added for skinning. A missing colour becomes white,
// which leaves the shader's product unchanged. A vertex with neither weights nor joints follows
// bone 0 with full weight.
GpuMesh GpuPipeline::UploadModelMesh(const ModelMesh& mesh) {
    struct Vertex {
        float position[3], normal[3], uv[2], color[4], weights[4];
        std::uint16_t joints[4];
    };
    // 16 floats take 64 bytes and four 16-bit joints take 8, with no padding.
    static_assert(sizeof(Vertex) == 72);
    std::vector<Vertex> vertices(mesh.positions.size());
    // An index past the shader's bone array would read undefined data, so joints are held at the
    // last bone: with maxBones_ 60, joint 75 becomes 59.
    const auto last = static_cast<std::uint16_t>(maxBones_ - 1);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        Vertex& v = vertices[i];
        const Vector3 p = mesh.positions[i];
        const Vector3 n = i < mesh.normals.size() ? mesh.normals[i] : Vector3(0, 1, 0);
        const Vector2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vector2(0);
        const Color c = i < mesh.colors.size() ? mesh.colors[i] : Color{1, 1, 1, 1};
        const Vector4 w = i < mesh.weights.size() ? mesh.weights[i] : Vector4(1, 0, 0, 0);
        v = {{p.x, p.y, p.z},      {n.x, n.y, n.z},      {uv.x, uv.y},
             {c.r, c.g, c.b, c.a}, {w.x, w.y, w.z, w.w}, {0, 0, 0, 0}};
        if (i < mesh.joints.size())
            for (int k = 0; k < 4; ++k)
                v.joints[k] = std::min(mesh.joints[i][static_cast<std::size_t>(k)], last);
    }
    GpuMesh out;
    glGenVertexArrays(1, &out.vertexArray);
    glBindVertexArray(out.vertexArray);
    glGenBuffers(1, &out.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, out.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &out.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, out.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);
    constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex));
    // Component counts and offsets for locations 0 to 4, in the order kSkinnedVertex declares
    // them. A change to Vertex must be carried into both lists and the shader.
    const int sizes[] = {3, 3, 2, 4, 4};
    const std::size_t offsets[] = {offsetof(Vertex, position), offsetof(Vertex, normal), offsetof(Vertex, uv),
                                   offsetof(Vertex, color), offsetof(Vertex, weights)};
    for (unsigned a = 0; a < 5; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsets[a]));
    }
    glEnableVertexAttribArray(5);
    // Joints are array indices and the shader declares them uvec4, so they need the integer call;
    // glVertexAttribPointer would convert them to floats.
    glVertexAttribIPointer(5, 4, GL_UNSIGNED_SHORT, stride,
                           reinterpret_cast<void*>(offsetof(Vertex, joints)));
    glBindVertexArray(0);
    out.indexCount = static_cast<int>(mesh.indices.size());
    return out;
}

// palette holds one matrix per joint index. s.lit is not read, as the skinned shader has no such
// switch. With cutoff 0 no fragment of zero or positive alpha is discarded.
void GpuPipeline::DrawSkinned(const GpuMesh& mesh, const Matrix4x4& viewProjection,
                              std::span<const Matrix4x4> palette, const Surface& s, float cutoff) {
    glUseProgram(skinnedProgram_);
    glUniformMatrix4fv(Uniform(skinnedProgram_, "uViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(viewProjection));
    // The count is in matrices. A longer palette is cut to the shader's array; a shorter one
    // leaves the remaining bones as an earlier draw set them, so it has to cover each joint the
    // mesh uses. An empty one is skipped because palette[0] would not exist.
    const auto count =
        static_cast<GLsizei>(std::min<std::size_t>(palette.size(), static_cast<std::size_t>(maxBones_)));
    if (count > 0)
        glUniformMatrix4fv(Uniform(skinnedProgram_, "uBones"), count, GL_FALSE, glm::value_ptr(palette[0]));
    glUniform4f(Uniform(skinnedProgram_, "uUvScaleOffset"), s.uvScaleOffset.x, s.uvScaleOffset.y,
                s.uvScaleOffset.z, s.uvScaleOffset.w);
    glUniform4f(Uniform(skinnedProgram_, "uColor"), s.color.r, s.color.g, s.color.b, s.color.a);
    glUniform4f(Uniform(skinnedProgram_, "uAdded"), s.added.r, s.added.g, s.added.b, s.added.a);
    glUniform1f(Uniform(skinnedProgram_, "uCutoff"), cutoff);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s.texture ? s.texture : white_);
    glUniform1i(Uniform(skinnedProgram_, "uTexture"), 0);
    glBindVertexArray(mesh.vertexArray);
    glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

// Filter and wrap are stored in the GL texture itself, so each combination asked for gets its own
// upload, and one engine texture may have several entries in sampled_.
unsigned GpuPipeline::TextureOf(const Texture2D& texture, bool linear, bool mipmaps, unsigned wrapS,
                                unsigned wrapT) {
    // The ID sits above eight low bits, six of which hold the sampling flags. ID 5 with linear
    // filtering and clamping both ways gives 5 * 256 + 1 + 4 + 16 = 1301. A wrap mode other than
    // clamp or mirror sets no bit and shares the key of repeat.
    const std::uint64_t key =
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(texture.GetInstanceID())) << 8 |
        (linear ? 1u : 0u) | (mipmaps ? 2u : 0u) | (wrapS == GL_CLAMP_TO_EDGE ? 4u : 0u) |
        (wrapS == GL_MIRRORED_REPEAT ? 8u : 0u) | (wrapT == GL_CLAMP_TO_EDGE ? 16u : 0u) |
        (wrapT == GL_MIRRORED_REPEAT ? 32u : 0u);
    auto it = sampled_.find(key);
    if (it != sampled_.end() && it->second.width == texture.width() && it->second.height == texture.height())
        return it->second.name;
    const auto& pixels = texture.GetPixels32();
    if (texture.width() <= 0 || texture.height() <= 0 ||
        pixels.size() < static_cast<std::size_t>(texture.width()) * texture.height() * 4)
        return white_;
    unsigned name = it != sampled_.end() ? it->second.name : 0;
    if (!name) glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const std::size_t row = static_cast<std::size_t>(texture.width()) * 4;
    std::vector<std::uint8_t> flipped(pixels.size());
    for (int y = 0; y < texture.height(); ++y)
        std::copy_n(pixels.data() + static_cast<std::size_t>(y) * row, row,
                    flipped.data() + static_cast<std::size_t>(texture.height() - 1 - y) * row);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 flipped.data());
    // Has to follow glTexImage2D, since the smaller levels are computed from the image just
    // uploaded. After a resize they are made afresh with it.
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    // mipmaps outranks linear: with mipmaps on, texels are blended even when linear is false. Only
    // with both off do they keep hard edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipmaps  ? GL_LINEAR_MIPMAP_LINEAR
                    : linear ? GL_LINEAR
                             : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear || mipmaps ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrapT));
    sampled_[key] = {name, texture.width(), texture.height()};
    return name;
}

}  // namespace eng::gl
