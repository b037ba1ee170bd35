#pragma once
// Vectors and rotations: GLM underneath, with the platform's helpers. Left-handed, Y up, +Z
// forward; angles in degrees; Euler angles apply Z, then X, then Y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

namespace eng {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Color&) const = default;
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool operator==(const Rect&) const = default;
};

namespace Math {

inline constexpr float Deg2Rad = 0.017453292519943295f;
inline constexpr float Rad2Deg = 57.29577951308232f;
inline constexpr float Epsilon = 1.17549435e-38f;

inline const Vector3 Forward{0, 0, 1};
inline const Vector3 Up{0, 1, 0};
inline const Vector3 Right{1, 0, 0};
inline const Quaternion Identity{1, 0, 0, 0};  // glm takes w first

float Clamp(float value, float min, float max);
float Clamp01(float value);
float Lerp(float a, float b, float t);
float LerpUnclamped(float a, float b, float t);
float InverseLerp(float a, float b, float value);
float MoveTowards(float current, float target, float maxDelta);
/// Angle difference in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
float MoveTowardsAngle(float current, float target, float maxDelta);
float LerpAngle(float a, float b, float t);
float Repeat(float t, float length);
float PingPong(float t, float length);
/// Wraps an angle into [0, 360).
float NormalizeAngle(float degrees);
/// Critically damped smoothing toward target; velocity is carried between calls.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                      float deltaTime);

Vector3 Lerp(Vector3 a, Vector3 b, float t);
Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                   float deltaTime);
/// Unsigned angle between two vectors in degrees.
float Angle(Vector3 from, Vector3 to);
/// Signed angle about an axis, in degrees.
float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
float Distance(Vector3 a, Vector3 b);
float Magnitude(Vector3 v);
float SqrMagnitude(Vector3 v);
Vector3 Normalize(Vector3 v);  // zero for tiny vectors
Vector3 ClampMagnitude(Vector3 v, float maxLength);
Vector3 Project(Vector3 v, Vector3 onNormal);
Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
Vector3 Scale(Vector3 a, Vector3 b);
/// The platform's equality: squared distance below 1e-10.
bool Approximately(Vector3 a, Vector3 b);
bool Approximately(float a, float b);

Quaternion Euler(float x, float y, float z);
inline Quaternion Euler(Vector3 e) {
    return Euler(e.x, e.y, e.z);
}
/// Euler angles in [0, 360) that Euler() turns back into q.
Vector3 EulerAngles(Quaternion q);
Quaternion AngleAxis(float degrees, Vector3 axis);
Quaternion LookRotation(Vector3 forward, Vector3 up = Up);
Quaternion FromToRotation(Vector3 from, Vector3 to);
float Angle(Quaternion a, Quaternion b);
Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);
Quaternion Slerp(Quaternion a, Quaternion b, float t);
Quaternion Lerp(Quaternion a, Quaternion b, float t);
Quaternion Inverse(Quaternion q);
bool Approximately(Quaternion a, Quaternion b);
Vector3 Rotate(Quaternion q, Vector3 v);

Color Lerp(Color a, Color b, float t);

std::string ToString(Vector3 v);
std::string ToString(Quaternion q);

}  // namespace Math
}  // namespace eng
