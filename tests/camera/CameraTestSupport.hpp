#pragma once
// A world with a main camera carrying the follow camera, and a target, for the camera tests.
#include <gtest/gtest.h>

#include "engine/core/GameObject.hpp"
#include "engine/device/Application.hpp"
#include "engine/render/Camera.hpp"
#include "src/camera/CameraController.hpp"
#include "src/camera/CameraTypes.hpp"
#include "src/core/GameGlobal.hpp"
#include "support/TestWorld.hpp"

namespace cameratest {

inline void ExpectNear(eng::Vector3 actual, eng::Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << eng::Math::ToString(actual);
    EXPECT_NEAR(actual.y, expected.y, tolerance) << eng::Math::ToString(actual);
    EXPECT_NEAR(actual.z, expected.z, tolerance) << eng::Math::ToString(actual);
}

class CameraFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterCameraTypes();
        GameGlobal::tIs2D_ = false;
        auto* go = eng::GameObject::Create("Main Camera");
        go->SetTag("MainCamera");
        camera = go->AddComponent<eng::Camera>();
        target = eng::GameObject::Create("Hero")->transform();
    }
    void TearDown() override { GameGlobal::tIs2D_ = false; }

    /// The follow camera on the main camera, started (its Start has run) without a target.
    CameraController* AddController() {
        auto* c = camera->gameObject()->AddComponent<CameraController>();
        world.Step();
        return c;
    }
    eng::Transform* CameraTransform() const { return camera->transform(); }

    test::TestWorld world{0.02};
    eng::Camera* camera = nullptr;
    eng::Transform* target = nullptr;
};

}  // namespace cameratest
