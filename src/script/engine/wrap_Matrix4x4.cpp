/*
 * Gives Lua a 4x4 matrix type built on glm, and adds matrix getters and the Translate and Rotate
 * overloads to Transform. Scripts address elements by row and column while glm stores columns, so
 * each element access here swaps the two indices. Points and directions are treated as column
 * vectors, so in a product the right-hand matrix acts first.
 */
#include <fmt/format.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Transform.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineKinds.hpp"

namespace script::engine_wraps {
namespace {

using eng::Matrix4x4;
using eng::Quaternion;
using eng::Transform;
using eng::Vector3;

// Matrices cross as objects that Lua owns; m[row][column] of the platform is m.m<row><column>.
Matrix4x4 Identity() {
    // glm puts a single number on the diagonal and zeros elsewhere, so 1 gives the identity and 0
    // the zero matrix.
    return Matrix4x4(1);
}
Matrix4x4 Zero() {
    return Matrix4x4(0);
}
// A new matrix starts as the identity, not as zeros.
Matrix4x4 New() {
    return Matrix4x4(1);
}
Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s) {
    // Read from right to left: scale, then rotate, then move. With s = (2, 2, 2), a quarter turn
    // about z and t = (5, 0, 0), the point (1, 0, 0) becomes (2, 0, 0), then (0, 2, 0), then (5,
    // 2, 0).
    return glm::translate(Matrix4x4(1), t) * glm::mat4_cast(r) * glm::scale(Matrix4x4(1), s);
}
Matrix4x4 Translate(Vector3 t) {
    return glm::translate(Matrix4x4(1), t);
}
Matrix4x4 Scale(Vector3 s) {
    return glm::scale(Matrix4x4(1), s);
}
Matrix4x4 Rotate(Quaternion q) {
    return glm::mat4_cast(q);
}
Matrix4x4 Multiply(const Matrix4x4& a, const Matrix4x4& b) {
    return a * b;
}
// The matrix needs a nonzero determinant, since glm divides by it without checking.
Matrix4x4 Inverse(const Matrix4x4& m) {
    return glm::inverse(m);
}
Matrix4x4 Transpose(const Matrix4x4& m) {
    return glm::transpose(m);
}
float Determinant(const Matrix4x4& m) {
    return glm::determinant(m);
}
// Compares exactly, so a matrix that is off by a rounding error is not the identity.
bool IsIdentity(const Matrix4x4& m) {
    return m == Matrix4x4(1);
}
Vector3 MultiplyPoint(const Matrix4x4& m, Vector3 p) {
    glm::vec4 v = m * glm::vec4(p, 1);
    // Divides by w for projection matrices: (2, 4, 6) with w = 2 gives (1, 2, 3). When w is 0 the
    // undivided vector is returned.
    return v.w != 0 ? Vector3(v) / v.w : Vector3(v);
}
// Skips the division by w. For matrices whose last row is 0 0 0 1 the result equals
// MultiplyPoint's.
Vector3 MultiplyPoint3x4(const Matrix4x4& m, Vector3 p) {
    return Vector3(m * glm::vec4(p, 1));
}
Vector3 MultiplyVector(const Matrix4x4& m, Vector3 d) {
    // With w = 0 the translation column drops out, so a direction is turned and scaled but not
    // moved.
    return Vector3(m * glm::vec4(d, 0));
}
// glm keeps columns: element (row, column) is m[column][row].
float Get(const Matrix4x4& m, int row, int column) {
    // Valid indices are 0 to 3. The check comes before the access because glm's own operator does
    // not throw on a bad index.
    if (row < 0 || row > 3 || column < 0 || column > 3)
        throw std::out_of_range("Matrix4x4: index out of range");
    return m[column][row];
}
void Set(Matrix4x4& m, int row, int column, float v) {
    if (row < 0 || row > 3 || column < 0 || column > 3)
        throw std::out_of_range("Matrix4x4: index out of range");
    m[column][row] = v;
}
// Backs the m00 to m33 properties. Row and column are fixed at compile time, so no range check is
// needed: m03 reads m[3][0], the x of the translation.
template <int R, int C>
float GetElement(const Matrix4x4& m) {
    return m[C][R];
}
template <int R, int C>
void SetElement(Matrix4x4& m, float v) {
    m[C][R] = v;
}
std::string ToString(const Matrix4x4& m) {
    std::string out;
    // Writes one line per matrix row, taking element r from each of the four columns.
    for (int r = 0; r < 4; ++r)
        out += fmt::format("{:.5f}\t{:.5f}\t{:.5f}\t{:.5f}\n", m[0][r], m[1][r], m[2][r], m[3][r]);
    return out;
}

Matrix4x4 LocalToWorld(const Transform& t) {
    return t.GetLocalToWorldMatrix();
}
Matrix4x4 WorldToLocal(const Transform& t) {
    // The inverse is computed again on every read, so a script that needs it often in a loop does
    // better to keep the result.
    return glm::inverse(t.GetLocalToWorldMatrix());
}
// Space.World is 0 and Space.Self 1, as the platform numbers them.
void TranslateSpace(Transform& t, Vector3 d, int space) {
    // Any number other than 0 counts as the transform's own space.
    t.Translate(d, space == 0);
}
// The flag runs opposite to the Space numbers: true means world, whose number is 0.
void TranslateBool(Transform& t, Vector3 d, bool world) {
    t.Translate(d, world);
}
void Translate1(Transform& t, Vector3 d) {
    t.Translate(d);
}
void TranslateXYZ(Transform& t, float x, float y, float z) {
    t.Translate({x, y, z});
}
void TranslateRelative(Transform& t, Vector3 d, const Transform& relativeTo) {
    // Turns d from relativeTo's axes into a world direction, then adds it to the world position.
    t.SetPosition(t.GetPosition() + relativeTo.TransformDirection(d));
}
void RotateSpace(Transform& t, Vector3 e, int space) {
    t.Rotate(e, space == 0);
}
void RotateBool(Transform& t, Vector3 e, bool world) {
    t.Rotate(e, world);
}
void Rotate1(Transform& t, Vector3 e) {
    t.Rotate(e);
}
void RotateXYZ(Transform& t, float x, float y, float z) {
    t.Rotate({x, y, z});
}
void RotateAxis(Transform& t, Vector3 axis, float angle, int space) {
    // The angle is in degrees and glm wants radians. The axis may have any length except zero,
    // which normalize cannot handle.
    const Quaternion q = glm::angleAxis(glm::radians(angle), glm::normalize(axis));
    // The side of the product picks the space: q on the left turns about the world axis, q on the
    // right about the transform's own axis.
    if (space == 0)
        t.SetRotation(q * t.GetRotation());
    else
        t.SetLocalRotation(t.GetLocalRotation() * q);
}

}  // namespace

void RegisterMatrix4x4(lua_State* L) {
    bind::Enum(L, "Space", {{"World", 0}, {"Self", 1}});
    bind::Class<Matrix4x4>(L, "Matrix4x4")
        .Static<&New>("New")
        .StaticReadOnly<&Identity>("identity")
        .StaticReadOnly<&Zero>("zero")
        .Static<&TRS>("TRS")
        .Static<&Translate>("Translate")
        .Static<&Scale>("Scale")
        .Static<&Rotate>("Rotate")
        .Static<&Multiply>("Multiply")
        .ReadOnly<&Inverse>("inverse")
        .ReadOnly<&Transpose>("transpose")
        .ReadOnly<&Determinant>("determinant")
        .ReadOnly<&IsIdentity>("isIdentity")
        .Method<&MultiplyPoint>("MultiplyPoint")
        .Method<&MultiplyPoint3x4>("MultiplyPoint3x4")
        .Method<&MultiplyVector>("MultiplyVector")
        .Method<&Get>("Get")
        .Method<&Set>("Set")
        .Method<&ToString>("ToString")
        .Property<&GetElement<0, 0>, &SetElement<0, 0>>("m00")
        .Property<&GetElement<0, 1>, &SetElement<0, 1>>("m01")
        .Property<&GetElement<0, 2>, &SetElement<0, 2>>("m02")
        .Property<&GetElement<0, 3>, &SetElement<0, 3>>("m03")
        .Property<&GetElement<1, 0>, &SetElement<1, 0>>("m10")
        .Property<&GetElement<1, 1>, &SetElement<1, 1>>("m11")
        .Property<&GetElement<1, 2>, &SetElement<1, 2>>("m12")
        .Property<&GetElement<1, 3>, &SetElement<1, 3>>("m13")
        .Property<&GetElement<2, 0>, &SetElement<2, 0>>("m20")
        .Property<&GetElement<2, 1>, &SetElement<2, 1>>("m21")
        .Property<&GetElement<2, 2>, &SetElement<2, 2>>("m22")
        .Property<&GetElement<2, 3>, &SetElement<2, 3>>("m23")
        .Property<&GetElement<3, 0>, &SetElement<3, 0>>("m30")
        .Property<&GetElement<3, 1>, &SetElement<3, 1>>("m31")
        .Property<&GetElement<3, 2>, &SetElement<3, 2>>("m32")
        .Property<&GetElement<3, 3>, &SetElement<3, 3>>("m33");
    // The transform's matrices, and moves and turns in a coordinate space.
    bind::Class<Transform, eng::Component>(L, "Transform")
        .ReadOnly<&LocalToWorld>("localToWorldMatrix")
        .ReadOnly<&WorldToLocal>("worldToLocalMatrix")
        .Method<&Translate1, &TranslateSpace, &TranslateBool, &TranslateRelative, &TranslateXYZ>("Translate")
        .Method<&Rotate1, &RotateSpace, &RotateBool, &RotateXYZ, &RotateAxis>("Rotate");
}

}  // namespace script::engine_wraps
