/*
 * Runs Lua chunks against a live camera scene and checks that what scripts write lands in the C++
 * objects and that engine values come back as Lua values. The fixture installs input, builds the
 * Lua state with the camera bindings, then adds a follow camera and puts a shake on the target.
 * Each test runs code through Eval, ErrorOf or DoString and moves time by hand with world.Step, so
 * results that depend on time rest on whole frames of 0.02 s.
 */
#include "engine/input/Input.hpp"
#include "engine/input/InputScript.hpp"
#include "src/camera/CameraBindings.hpp"
#include "src/camera/ShakeCameraSphereComp.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/ScriptError.hpp"
#include "tests/camera/CameraTestSupport.hpp"

namespace {

class CameraBindingsTest : public cameratest::CameraFixture {
  protected:
    void SetUp() override {
        CameraFixture::SetUp();
        eng::Input::Reset();
        eng::Input::Install();
        LuaManager::AddRegistrar(&RegisterCameraBindings);
        LuaManager::Instance().Create();
        // Adding the controller steps the world once, so a test starts at 0.02 s with no target
        // set.
        controller = AddController();
        target->gameObject()->AddComponent<ShakeCameraSphereComp>();
    }
    void TearDown() override {
        // The Lua state goes first, while the scene objects its scripts may refer to still exist;
        // the base call then puts back the 2D flag.
        LuaManager::DestroyInstance();
        eng::Input::Reset();
        CameraFixture::TearDown();
    }
    // Gives the chunk's first return value, or a default LuaValue if it returns none. A script
    // error is not caught here, so it fails the test.
    script::LuaValue Eval(std::string_view code) {
        auto r = LuaManager::Instance().DoString(code, "=test");
        return r.empty() ? script::LuaValue() : r.front();
    }
    // Empty text means the chunk ran without a script error, so a refusal is checked as a
    // non-empty result.
    std::string ErrorOf(std::string_view code) {
        try {
            LuaManager::Instance().DoString(code, "=test");
        } catch (const script::ScriptError& e) {
            return e.what();
        }
        return {};
    }
    CameraController* controller = nullptr;
};

TEST_F(CameraBindingsTest, ScriptsDriveTheFollowCameraThroughItsNames) {
    Eval(R"(
        local cc = Camera.main.gameObject:GetComponent("CameraController")
        cc.target_ = GameObject.Find("Hero").transform
        cc.alpha_ = 1.5
        cc.distance_ = 12
        cc.followCamAngle = 30
        cc.IsFollow = true
        cc.FieldOfView = 55
        cc.camera_inner_right_top_ = Vector3.New(1, 2, 3)
        cc:DoCameraAction()
    )");
    EXPECT_TRUE(controller->target_ == target);
    // In 3D a script's write to alpha_ or distance_ lands in the matching temp field.
    EXPECT_FLOAT_EQ(controller->alpha_temp_, 1.5f);
    EXPECT_FLOAT_EQ(controller->distance_temp_, 12.f);
    EXPECT_FLOAT_EQ(controller->followCamAngle, 30.f);
    EXPECT_TRUE(controller->GetIsFollow());
    EXPECT_FLOAT_EQ(camera->fieldOfView, 55.f);
    EXPECT_EQ(controller->camera_inner_right_top_, eng::Vector3(1, 2, 3));
    EXPECT_TRUE(controller->isInAction);
    GameGlobal::tIs2D_ = true;
    // alpha_temp_ still holds 1.5, yet in 2D the read gives the 2D angle. The expected value is a
    // float widened to double: the double 0.81 is about 2.4e-9 away and would fail this
    // comparison.
    EXPECT_DOUBLE_EQ(Eval("return Camera.main.gameObject:GetComponent('CameraController').alpha_").ToNumber(),
                     0.81f);
    EXPECT_DOUBLE_EQ(Eval("return Camera.main.gameObject:GetComponent('CameraController').beta_").ToNumber(),
                     0);

    // A wrong argument count names the method and changes nothing.
    std::string error =
        ErrorOf("Camera.main.gameObject:GetComponent('CameraController'):StopCameraAction(1)");
    EXPECT_NE(error.find("StopCameraAction"), std::string::npos) << error;
    EXPECT_TRUE(controller->isInAction);
    // Read-only members refuse writes.
    EXPECT_FALSE(ErrorOf("Camera.main = nil").empty());
    EXPECT_FALSE(ErrorOf("Camera.main.pixelWidth = 3").empty());
}

TEST_F(CameraBindingsTest, ScriptsShakeTheCameraAndConvertPoints) {
    Eval(R"(
        local shake = GameObject.Find("Hero"):GetComponent("ShakeCameraSphereComp")
        shake.range_ = 0.2
        shake.time_ = 0.1
        shake.enabled = false
        shake.enabled = true
    )");
    auto* shake = target->gameObject()->GetComponent<ShakeCameraSphereComp>();
    EXPECT_TRUE(shake->GetEnabled());
    EXPECT_FLOAT_EQ(shake->current_, 0.2f);
    // Ten frames make 0.2 s, twice the shake's 0.1 s, so it has ended by itself.
    world.Step(10);
    EXPECT_FALSE(shake->GetEnabled());

    // The camera has no target and has not moved, so a point straight ahead falls in the middle of
    // the screen at any field of view, and the ray back through it runs along +z.
    auto r = LuaManager::Instance().DoString(R"(
        local cam = Camera.main
        local p = cam:WorldToScreenPoint(Vector3.New(0, 0, 10))
        local ray = cam:ScreenPointToRay(Vector3.New(p.x, p.y, 0))
        return p.x, p.y, ray.direction.z, CameraClearFlags.SolidColor
    )",
                                             "=test");
    ASSERT_EQ(r.size(), 4u);
    EXPECT_NEAR(r[0].ToNumber(), eng::Screen::width / 2.0, 1e-3);
    EXPECT_NEAR(r[1].ToNumber(), eng::Screen::height / 2.0, 1e-3);
    EXPECT_NEAR(r[2].ToNumber(), 1, 1e-6);
    EXPECT_EQ(r[3].ToNumber(), 2);
}

TEST_F(CameraBindingsTest, ScriptsReadTheInputReplayedOnTheManualClock) {
    // 0.05 lies between the frames at 0.04 and 0.06, so both events show in the second frame
    // stepped below.
    eng::Input::Play(eng::InputScript::Parse(R"([
        {"time": 0.05, "type": "key", "key": "Escape", "action": "press"},
        {"time": 0.05, "type": "touch", "phase": "began", "id": 2, "position": [30, 40]}])"));
    world.Step(2);  // t = 0.06 (the fixture stepped once already)
    // GetTouch takes a position among the current touches, not a finger id: index 0 holds the
    // touch with id 2.
    auto r = LuaManager::Instance().DoString(R"(
        local t = Input.GetTouch(0)
        return Input.GetKeyDown(KeyCode.Escape), Input.GetKeyUp("escape"), Input.touchCount,
               t.fingerId, t.position.x, t.phase == TouchPhase.Began, #Input.touches, KeyCode.Escape
    )",
                                             "=test");
    ASSERT_EQ(r.size(), 8u);
    EXPECT_TRUE(r[0].ToBool());
    EXPECT_FALSE(r[1].ToBool());
    EXPECT_EQ(r[2].ToNumber(), 1);
    EXPECT_EQ(r[3].ToNumber(), 2);
    EXPECT_EQ(r[4].ToNumber(), 30);
    EXPECT_TRUE(r[5].ToBool());
    EXPECT_EQ(r[6].ToNumber(), 1);
    EXPECT_EQ(r[7].ToNumber(), 27);
    // A press is down in one frame and up in the next, so GetKeyUp turns true only after this
    // step.
    world.Step();
    EXPECT_TRUE(Eval("return Input.GetKeyUp(KeyCode.Escape)").ToBool());
    EXPECT_FALSE(ErrorOf("Input.GetTouch(5)").empty());
}

}  // namespace
