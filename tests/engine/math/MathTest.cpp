/*
 * Pins down the conventions of the math functions with values that can be worked out by hand:
 * left-handed axes, angles in degrees, the order of Euler turns, wrapping and clamping. Rotations
 * are mostly checked by where they send an axis, since that is what callers depend on. Tolerances
 * widen where angles are recovered from a quaternion.
 */
#include <gtest/gtest.h>

#include "engine/math/Math.hpp"

using namespace eng;
using namespace eng::Math;

namespace {

void ExpectVec(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(MathTest, EulerRotatesInZXYOrderLeftHanded) {
    ExpectVec(Euler(0, 90, 0) * Forward, {1, 0, 0});
    ExpectVec(Euler(90, 0, 0) * Forward, {0, -1, 0});
    ExpectVec(Euler(0, 0, 90) * Right, {0, 1, 0});
    // Z then X then Y: right turned up by Z, stays up under X=0, Y turns nothing of up.
    ExpectVec(Euler(0, 90, 90) * Right, {0, 1, 0});
    // X comes first and tilts forward down to (0, -0.5, 0.866); Y then swings the z part onto x,
    // giving (0.866, -0.5, 0).
    ExpectVec(Euler(30, 90, 0) * Forward, {0.8660254f, -0.5f, 0});
}

TEST(MathTest, EulerAnglesRoundTripIntoZeroTo360) {
    struct Case {
        Vector3 in, out;
    };
    const Case cases[] = {
        {{10, 20, 30}, {10, 20, 30}}, {{-10, -20, -30}, {350, 340, 330}}, {{0, 370, 0}, {0, 10, 0}},
        {{90, 45, 0}, {90, 45, 0}},   {{0, 180, 0}, {0, 180, 0}},
    };
    for (const Case& c : cases) {
        Vector3 e = EulerAngles(Euler(c.in));
        ExpectVec(e, c.out, 2e-3f);
        // The same rotation can be written with different angles, so the rotation rebuilt from
        // them is compared as well.
        EXPECT_TRUE(Approximately(Euler(e), Euler(c.in))) << ToString(c.in);
    }
}

TEST(MathTest, LookRotationAndAngles) {
    ExpectVec(LookRotation({1, 0, 0}) * Forward, {1, 0, 0});
    ExpectVec(EulerAngles(LookRotation({-1, 0, 0})), {0, 270, 0}, 1e-3f);
    ExpectVec(LookRotation({0, 0, 1}, {0, 1, 0}) * Up, {0, 1, 0});
    EXPECT_NEAR(Angle(Vector3(1, 0, 0), Vector3(0, 0, 1)), 90.f, 1e-4f);
    EXPECT_NEAR(Angle(Euler(0, 10, 0), Euler(0, 70, 0)), 60.f, 1e-3f);
    EXPECT_NEAR(SignedAngle({0, 0, 1}, {1, 0, 0}, Up), 90.f, 1e-4f);
    EXPECT_NEAR(SignedAngle({0, 0, 1}, {-1, 0, 0}, Up), -90.f, 1e-4f);
    // Opposite directions have a zero cross product and so no single turning axis; only where
    // forward ends up is checked.
    ExpectVec(FromToRotation({0, 0, 1}, {0, 0, -1}) * Forward, {0, 0, -1});
}

TEST(MathTest, RotateTowardsStepsByAtMostMaxDegrees) {
    Quaternion from = Euler(0, 0, 0), to = Euler(0, 90, 0);
    EXPECT_NEAR(EulerAngles(RotateTowards(from, to, 30)).y, 30.f, 1e-3f);
    EXPECT_TRUE(Approximately(RotateTowards(from, to, 100), to));
}

TEST(MathTest, SmoothDampMatchesKnownValuesAndNeverOvershoots) {
    float velocity = 0;
    float x = SmoothDamp(0.f, 10.f, velocity, 1.f, 1e9f, 0.1f);
    // omega = 2, x = 0.2: decay = 1 / (1 + 0.2 + 0.0192 + 0.00188) = 0.818947; temp = -2.
    EXPECT_NEAR(x, 0.17264f, 1e-4f);
    // The change is 0 - 10 = -10, so x = 10 + (-10 - 2) * 0.818947 = 0.17264 and velocity = (0 + 2
    // * 2) * 0.818947 = 3.27579.
    EXPECT_NEAR(velocity, 3.27579f, 1e-3f);
    float value = 0;
    // Velocity carries over from call to call, so a new motion has to start from zero.
    velocity = 0;
    for (int i = 0; i < 200; ++i) {
        value = SmoothDamp(value, 10.f, velocity, 0.3f, 1e9f, 0.033f);
        ASSERT_LE(value, 10.f);
    }
    EXPECT_NEAR(value, 10.f, 1e-3f);
    Vector3 v(0);
    Vector3 p = SmoothDamp(Vector3(0), Vector3(10, 0, 0), v, 1.f, 1e9f, 0.1f);
    EXPECT_NEAR(p.x, 0.17264f, 1e-4f);
    // Speed limit: at most maxSpeed * smoothTime of distance is considered.
    velocity = 0;
    // With 5 * 1 = 5 of the distance considered, the step is 5 + (-5 - 1) * 0.818947 = 0.086.
    EXPECT_LT(SmoothDamp(0.f, 1000.f, velocity, 1.f, 5.f, 0.1f), 0.1f);
}

TEST(MathTest, ScalarHelpers) {
    EXPECT_FLOAT_EQ(MoveTowards(0.f, 10.f, 3.f), 3.f);
    EXPECT_FLOAT_EQ(MoveTowards(9.f, 10.f, 3.f), 10.f);
    // The way is 5 long, so a step of 2.5 ends half way.
    ExpectVec(MoveTowards(Vector3(0), Vector3(3, 4, 0), 2.5f), {1.5f, 2, 0});
    EXPECT_FLOAT_EQ(DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(DeltaAngle(10, 350), -20);
    EXPECT_FLOAT_EQ(NormalizeAngle(-90), 270);
    EXPECT_FLOAT_EQ(NormalizeAngle(720), 0);
    // t is clamped to 1.
    EXPECT_FLOAT_EQ(Lerp(2.f, 4.f, 2.f), 4.f);
    // 350 plus half of the short way of 20 is 360; the result is not wrapped to 0.
    EXPECT_FLOAT_EQ(LerpAngle(350, 10, 0.5f), 360);
    // Up to 2, then back by 1.
    EXPECT_FLOAT_EQ(PingPong(3.f, 2.f), 1.f);
    EXPECT_TRUE(Approximately(Vector3(1, 2, 3), Vector3(1, 2, 3.000001f)));
    EXPECT_FALSE(Approximately(Vector3(1, 2, 3), Vector3(1, 2, 3.0001f)));
}

}  // namespace
