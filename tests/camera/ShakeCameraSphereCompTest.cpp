#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "src/camera/ShakeCameraSphereComp.hpp"
#include "tests/camera/CameraTestSupport.hpp"

namespace {

class ShakeTest : public cameratest::CameraFixture {
  protected:
    void SetUp() override {
        CameraFixture::SetUp();
        controller = AddController();
        // The angles are set after the controller's first frame and differ from its start-up
        // values of 0, so a wrong restore shows.
        controller->alpha_temp_ = 0.5f;
        controller->beta_temp_ = 1.2f;
        shake = target->gameObject()->AddComponent<ShakeCameraSphereComp>();
    }
    /// Frames until the shake has stopped; the game time it took.
    double RunUntilStopped(double started) {
        world.StepUntil([&] { return !shake->GetEnabled(); }, 100);
        // Time counts from the moment the caller passes in, so frames stepped before this call are
        // included.
        return eng::Time::time - started;
    }
    CameraController* controller = nullptr;
    ShakeCameraSphereComp* shake = nullptr;
};

TEST_F(ShakeTest, AShakeJittersTheAnglesAndEndsAfterItsTimeWithThemRestoredExactly) {
    EXPECT_FALSE(shake->GetEnabled());  // starts disabled
    shake->range_ = 0.1f;
    shake->time_ = 0.3f;
    const double started = eng::Time::time;
    shake->SetEnabled(true);
    EXPECT_FLOAT_EQ(shake->current_, 0.1f);
    world.Step();
    EXPECT_TRUE(controller->alpha_temp_ != 0.5f || controller->beta_temp_ != 1.2f);
    EXPECT_LE(std::abs(controller->alpha_temp_ - 0.5f), 0.1f);
    EXPECT_LT(shake->current_, 0.1f);
    // The offset is added to the saved angle, not to last frame's result, so the jitter cannot
    // drift away.
    EXPECT_FLOAT_EQ(controller->alpha_temp_, 0.5f + shake->rand_.x);
    const double took = RunUntilStopped(started);
    EXPECT_GE(took, 0.3 - 1e-9);
    // The end falls on the first frame at or after 0.3 s, so 0.32 is the latest; 1e-9 absorbs
    // rounding in the summed time.
    EXPECT_LE(took, 0.32 + 1e-9);
    // Compared exactly: the saved value has to come back, since subtracting the offset could leave
    // a rounding error.
    EXPECT_EQ(controller->alpha_temp_, 0.5f);
    EXPECT_EQ(controller->beta_temp_, 1.2f);
    EXPECT_FLOAT_EQ(shake->current_, 0.1f);
    EXPECT_EQ(shake->speed_, 0.f);
}

// A shake lasts its time in whole frames: steps that add up to it (up to rounding) are enough.
TEST(ShakeFramesTest, LastsTheFramesItsTimeFillsWhateverTheRounding) {
    struct Case {
        float time;
        double dt;
        int warmUp;  // frames before the start, so that it starts at an uneven game time
        int frames;
    };
    const Case cases[] = {
        {0.3f, 0.05, 0, 6},      {0.3f, 0.05, 7, 6}, {0.3f, 0.02, 3, 15}, {0.1f, 1.0 / 30, 0, 3},
        {0.1f, 1.0 / 30, 11, 3}, {0.25f, 0.1, 0, 3}, {0.31f, 0.05, 0, 7}, {0.29f, 0.05, 0, 6},
    };
    for (const Case& c : cases) {
        test::TestWorld world(c.dt);
        world.Step(c.warmUp);
        auto* shake = eng::GameObject::Create("shake")->AddComponent<ShakeCameraSphereComp>();
        shake->time_ = c.time;
        shake->SetEnabled(true);
        int frames = 0;
        while (shake->GetEnabled() && frames < 100) {
            world.Step();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.time << " s at " << c.dt << " after " << c.warmUp;
    }
}

TEST_F(ShakeTest, ARestartReturnsToTheTrueAnglesAndTheEarlierTimerStillEndsIt) {
    shake->time_ = 0.3f;
    const double started = eng::Time::time;
    shake->SetEnabled(true);
    world.Step(10);  // 0.2 s into the shake
    shake->SetEnabled(false);
    EXPECT_EQ(controller->alpha_temp_, 0.5f);
    shake->SetEnabled(true);  // saves the true angles again
    // The first start's timer ends the new shake at 0.3 s, not 0.5 s.
    const double took = RunUntilStopped(started);
    EXPECT_LE(took, 0.32 + 1e-9);
    EXPECT_EQ(controller->alpha_temp_, 0.5f);
    EXPECT_EQ(controller->beta_temp_, 1.2f);
    // Its own timer still comes and finds it stopped; a new shake is not cut short by the old one.
    world.Step(15);
    // The second start's timer was due at 0.5 s and has passed by now. The new shake gets 14
    // frames, 0.28 s, which is just short of its own 0.3 s.
    shake->SetEnabled(true);
    world.Step(14);
    EXPECT_TRUE(shake->GetEnabled());
}

TEST_F(ShakeTest, WithPauseShakeOffTheTimerRunsButTheCameraStaysStill) {
    // Despite the name, false is the value that holds the camera still.
    shake->pauseShake = false;
    const double started = eng::Time::time;
    shake->SetEnabled(true);
    for (int i = 0; i < 10; ++i) {
        world.Step();
        EXPECT_EQ(controller->alpha_temp_, 0.5f);
        EXPECT_EQ(controller->beta_temp_, 1.2f);
    }
    EXPECT_LE(RunUntilStopped(started), 0.32 + 1e-9);
}

TEST_F(ShakeTest, In2DTheEffectiveAnglesAreWrittenIntoThe3DFieldsAtTheEnd) {
    GameGlobal::tIs2D_ = true;
    shake->SetEnabled(true);
    RunUntilStopped(eng::Time::time);
    // The saved angles were read in 2D, giving 0.81 and 0, while the restore writes the 3D fields,
    // so 0.5 and 1.2 are replaced.
    EXPECT_EQ(controller->alpha_temp_, 0.81f);
    EXPECT_EQ(controller->beta_temp_, 0.f);
}

TEST_F(ShakeTest, WithoutAFollowCameraTheShakeOnlyTimesOut) {
    eng::GameObject::DestroyImmediate(controller);
    const double started = eng::Time::time;
    shake->SetEnabled(true);
    world.Step();
    // With no controller to move, the strength does not decay either.
    EXPECT_FLOAT_EQ(shake->current_, 0.1f);
    EXPECT_LE(RunUntilStopped(started), 0.32 + 1e-9);
}

}  // namespace
