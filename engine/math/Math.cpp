/*
 * Scalar, vector, quaternion and colour helpers over GLM. They keep no state: what SmoothDamp
 * needs from one frame to the next is the velocity the caller passes by reference. The angle
 * functions rest on DeltaAngle, and that on Repeat, so turns take the short way round. Normalize
 * turns a vector too short to have a direction into zero, and the rotation builders test for that
 * zero and return Identity.
 */
#include "engine/math/Math.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace eng::Math {

float Clamp(float value, float min, float max) {
    return value < min ? min : (value > max ? max : value);
}
float Clamp01(float value) {
    return Clamp(value, 0.f, 1.f);
}
float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
float InverseLerp(float a, float b, float value) {
    // Equal ends give 0 instead of a division by zero. A falling range works too: from 10 to 0,
    // the value 2.5 gives -7.5 / -10 = 0.75.
    return a != b ? Clamp01((value - a) / (b - a)) : 0.f;
}

// A negative maxDelta moves away from the target: from 0 toward 5 by -1 gives -1.
float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

float Repeat(float t, float length) {
    // floor, unlike fmod, wraps negative input upward: -30 over 360 gives -30 + 360 = 330. The
    // clamp catches rounding at the ends.
    return Clamp(t - std::floor(t / length) * length, 0.f, length);
}

float PingPong(float t, float length) {
    t = Repeat(t, length * 2.f);
    // For t = 5 and length 3, Repeat over 6 leaves 5, and 3 - |5 - 3| = 1: two steps back from the
    // top.
    return length - std::fabs(t - length);
}

float DeltaAngle(float current, float target) {
    // From 10 to 350 the difference 340 becomes -20; from 350 to 10, -340 wraps to 20.
    float delta = Repeat(target - current, 360.f);
    if (delta > 180.f) delta -= 360.f;
    return delta;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    // Counts on from current without wrapping: 350 toward 20 by 20 gives 370.
    return MoveTowards(current, current + delta, maxDelta);
}

float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float NormalizeAngle(float degrees) {
    float r = std::fmod(degrees, 360.f);
    if (r < 0) r += 360.f;
    // Adding 360 to a tiny negative remainder can round to exactly 360, which must become 0.
    if (r >= 360.f) r -= 360.f;
    return r;
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.f / smoothTime;
    float x = omega * deltaTime;
    float decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTarget = target;
    float maxChange = maxSpeed * smoothTime;
    // Limiting the gap limits the speed. The working target moves along with it, so the real one
    // is kept aside for the overshoot test.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never overshoot the target.
    if ((originalTarget - current > 0.f) == (output > originalTarget)) {
        output = originalTarget;
        velocity = deltaTime > 0 ? (output - originalTarget) / deltaTime : 0.f;
    }
    return output;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                      float deltaTime) {
    // Restates the target on the turn nearest to current: from 350, a target of 10 becomes 370.
    target = current + DeltaAngle(current, target);
    return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    return a + (b - a) * Clamp01(t);
}

Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    Vector3 d = target - current;
    float sq = glm::dot(d, d);
    // The sign is tested because squaring would lose it; the zero test avoids dividing by a zero
    // length below.
    if (sq == 0.f || (maxDistanceDelta >= 0 && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
    return current + d / std::sqrt(sq) * maxDistanceDelta;
}

Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                   float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.f / smoothTime;
    float x = omega * deltaTime;
    float decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = current - target;
    Vector3 originalTarget = target;
    change = ClampMagnitude(change, maxSpeed * smoothTime);
    target = current - change;
    Vector3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    Vector3 output = target + (change + temp) * decay;
    // The dot product is positive when output lies beyond the target as seen from current.
    if (glm::dot(originalTarget - current, output - originalTarget) > 0.f) {
        output = originalTarget;
        velocity = deltaTime > 0 ? (output - originalTarget) / deltaTime : Vector3(0);
    }
    return output;
}

float Magnitude(Vector3 v) {
    return std::sqrt(glm::dot(v, v));
}
float SqrMagnitude(Vector3 v) {
    return glm::dot(v, v);
}
float Distance(Vector3 a, Vector3 b) {
    return Magnitude(a - b);
}

Vector3 Normalize(Vector3 v) {
    float m = Magnitude(v);
    return m > 1e-5f ? v / m : Vector3(0);
}

Vector3 ClampMagnitude(Vector3 v, float maxLength) {
    float sq = SqrMagnitude(v);
    if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
    return v;
}

float Angle(Vector3 from, Vector3 to) {
    float denominator = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
    if (denominator < 1e-15f) return 0.f;
    // Rounding can push the cosine just past 1, where acos returns NaN.
    float d = Clamp(glm::dot(from, to) / denominator, -1.f, 1.f);
    return std::acos(d) * Rad2Deg;
}

float SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    float angle = Angle(from, to);
    Vector3 c = glm::cross(from, to);
    // The cross product tells the side: Forward to Right about Up is +90, and the reverse is -90.
    return glm::dot(axis, c) < 0 ? -angle : angle;
}

Vector3 Project(Vector3 v, Vector3 onNormal) {
    float sq = SqrMagnitude(onNormal);
    // A zero normal projects to zero, so ProjectOnPlane then returns v unchanged.
    if (sq < Epsilon) return Vector3(0);
    return onNormal * glm::dot(v, onNormal) / sq;
}

Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
    return v - Project(v, planeNormal);
}
Vector3 Scale(Vector3 a, Vector3 b) {
    return a * b;
}
bool Approximately(Vector3 a, Vector3 b) {
    return SqrMagnitude(a - b) < 1e-10f;
}
bool Approximately(float a, float b) {
    // The tolerance grows with the values, about 0.001 at 1000; the Epsilon term keeps it above
    // zero when both are 0.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.f);
}

Quaternion AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = Normalize(axis);
    if (n == Vector3(0)) return Identity;
    return glm::angleAxis(degrees * Deg2Rad, n);
}

Quaternion Euler(float x, float y, float z) {
    // Z first, then X, then Y.
    return AngleAxis(y, Up) * AngleAxis(x, Right) * AngleAxis(z, Forward);
}

Vector3 EulerAngles(Quaternion q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));  // m[column][row]
    // For the order Y * X * Z this element is -sin(x). The pairs given to atan2 below share the
    // factor cos(x), which vanishes when looking straight up or down, hence the separate branch.
    float m12 = m[2][1];
    float x, y, z;
    if (std::fabs(m12) < 0.99999f) {
        x = std::asin(-Clamp(m12, -1.f, 1.f));
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: put all of the turn into Y.
        x = m12 < 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.f;
    }
    return {NormalizeAngle(x * Rad2Deg), NormalizeAngle(y * Rad2Deg), NormalizeAngle(z * Rad2Deg)};
}

Quaternion LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = Normalize(forward);
    if (f == Vector3(0)) return Identity;
    Vector3 r = glm::cross(up, f);
    if (SqrMagnitude(r) < 1e-12f) {
        // Forward parallel to up: any perpendicular right will do.
        r = glm::cross(std::fabs(f.y) < 0.9f ? Up : Forward, f);
    }
    r = Normalize(r);
    // Up is rebuilt from the other two axes, so the matrix is orthogonal even when the given up
    // leans toward forward.
    Vector3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

Quaternion FromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = Normalize(from), b = Normalize(to);
    if (a == Vector3(0) || b == Vector3(0)) return Identity;
    float d = glm::dot(a, b);
    if (d < -0.999999f) {
        // Opposite: half a turn about any axis perpendicular to from.
        Vector3 axis = glm::cross(Right, a);
        if (SqrMagnitude(axis) < 1e-6f) axis = glm::cross(Up, a);
        return glm::angleAxis(glm::pi<float>(), Normalize(axis));
    }
    Vector3 c = glm::cross(a, b);
    // (1 + cos, sin * axis) points the same way as the half-angle quaternion, so normalizing is
    // enough: 90 degrees gives w = 1 and length 1 for c, both 0.707 afterwards. At a half turn all
    // four parts vanish, which is why that case is handled above.
    return glm::normalize(Quaternion(1.f + d, c.x, c.y, c.z));
}

float Angle(Quaternion a, Quaternion b) {
    // The dot product is the cosine of half the angle; its sign is dropped because q and -q turn
    // alike.
    float d = std::min(std::fabs(glm::dot(a, b)), 1.f);
    return d > 0.999999f ? 0.f : std::acos(d) * 2.f * Rad2Deg;
}

Quaternion Slerp(Quaternion a, Quaternion b, float t) {
    return glm::slerp(a, b, Clamp01(t));
}

Quaternion Lerp(Quaternion a, Quaternion b, float t) {
    t = Clamp01(t);
    // Flipping one sign keeps the rotation but makes the blend take the shorter way.
    if (glm::dot(a, b) < 0) b = -b;
    return glm::normalize(Quaternion(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                                     a.z + (b.z - a.z) * t));
}

Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    // Angle snaps tiny differences to exactly 0, so this test also prevents the division by zero
    // below.
    if (angle == 0.f) return to;
    return glm::slerp(from, to, std::min(1.f, maxDegreesDelta / angle));
}

Quaternion Inverse(Quaternion q) {
    return glm::inverse(q);
}
// q and -q are the same rotation.
bool Approximately(Quaternion a, Quaternion b) {
    return std::fabs(glm::dot(a, b)) > 1.f - 1e-6f;
}
Vector3 Rotate(Quaternion q, Vector3 v) {
    return q * v;
}

Color Lerp(Color a, Color b, float t) {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

std::string ToString(Vector3 v) {
    return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z);
}
std::string ToString(Quaternion q) {
    // Prints w last, although the quaternion constructor takes it first.
    return fmt::format("({:.5f}, {:.5f}, {:.5f}, {:.5f})", q.x, q.y, q.z, q.w);
}

}  // namespace eng::Math
