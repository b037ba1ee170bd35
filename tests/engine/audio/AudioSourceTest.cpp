/*
 * Checks when an audio source plays, where it stands in its clip and how loud it is at a distance.
 * Nothing here waits on real time: the world steps 0.1 s of game time per frame, so an expected
 * position is the sum of the steps taken.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.hpp"
#include "support/TestWorld.hpp"

namespace {

// The last argument is the length in thousandths of a second, so 0.25 s becomes 250; the cast
// drops any fraction.
std::shared_ptr<eng::AudioClip> Clip(const char* name, double seconds) {
    return std::make_shared<eng::AudioClip>(name, 1, 1000, static_cast<std::int64_t>(seconds * 1000));
}

class AudioSourceTest : public ::testing::Test {
  protected:
    test::TestWorld world{0.1};
    eng::GameObject* go = eng::GameObject::Create("speaker");
};

TEST_F(AudioSourceTest, TimeFollowsGameTimeAndAClipStopsAtItsEnd) {
    auto* s = go->AddComponent<eng::AudioSource>();
    s->clip = Clip("hit", 0.5);
    s->Play();
    world.Step(3);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->GetTime(), 0.3, 1e-4);
    eng::Time::timeScale = 0.5;  // game time, not real time
    world.Step(2);
    // Two steps at half speed add 2 * 0.1 * 0.5 = 0.1 to the 0.3 already played.
    EXPECT_NEAR(s->GetTime(), 0.4, 1e-4);
    eng::Time::timeScale = 1;
    // Two full steps would carry 0.4 to 0.6, past the 0.5 s clip, so the source stops and its time
    // returns to 0.
    world.Step(2);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->GetTime(), 0.f);
}

TEST_F(AudioSourceTest, LoopingWrapsPauseHoldsStopRewinds) {
    auto* s = go->AddComponent<eng::AudioSource>();
    s->clip = Clip("steps", 0.25);
    s->loop = true;
    s->Play();
    world.Step(3);
    EXPECT_TRUE(s->isPlaying());
    // 0.3 s played of a 0.25 s loop leaves 0.05 s into the second round.
    EXPECT_NEAR(s->GetTime(), 0.05, 1e-3);
    s->Pause();
    world.Step(2);
    EXPECT_NEAR(s->GetTime(), 0.05, 1e-3);
    s->UnPause();
    world.Step(1);
    EXPECT_NEAR(s->GetTime(), 0.15, 1e-3);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->GetTime(), 0.f);
}

TEST_F(AudioSourceTest, OneShotsPlayBesideTheMainClip) {
    auto* s = go->AddComponent<eng::AudioSource>();
    s->PlayOneShot(Clip("a", 0.2), 0.5f);
    EXPECT_TRUE(s->isPlaying());
    ASSERT_EQ(s->oneShots().size(), 1u);
    EXPECT_FLOAT_EQ(s->oneShots()[0].volumeScale, 0.5f);
    // The one-shot lasts 0.2 s and is over after 0.3 s; until then it alone makes the source count
    // as playing, with no main clip set.
    world.Step(3);
    EXPECT_FALSE(s->isPlaying());
    s->PlayOneShot(nullptr);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWhenEnabledAndDisablingStops) {
    // The object is inactive while it is set up, so the clip and playOnAwake are in place before
    // enabling acts on them.
    go->SetActive(false);
    auto* s = go->AddComponent<eng::AudioSource>();
    s->clip = Clip("music", 10);
    auto* quiet = go->AddComponent<eng::AudioSource>();
    quiet->clip = Clip("later", 10);
    quiet->playOnAwake = false;
    go->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FALSE(quiet->isPlaying());
    go->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, RollOffLaws) {
    auto* s = go->AddComponent<eng::AudioSource>();
    s->minDistance = 1;
    s->maxDistance = 11;
    s->rolloffMode = eng::AudioRolloffMode::Linear;
    EXPECT_FLOAT_EQ(s->VolumeAt(0.5f), 1.f);
    // Linear falls from 1 at minDistance to 0 at maxDistance: (11 - 6) / (11 - 1) = 0.5.
    EXPECT_FLOAT_EQ(s->VolumeAt(6.f), 0.5f);
    EXPECT_FLOAT_EQ(s->VolumeAt(20.f), 0.f);
    s->rolloffMode = eng::AudioRolloffMode::Logarithmic;
    // Logarithmic is minDistance over distance, here 1 / 4.
    EXPECT_FLOAT_EQ(s->VolumeAt(4.f), 0.25f);
    s->mute = true;
    EXPECT_FLOAT_EQ(s->VolumeAt(0.f), 0.f);
}

}  // namespace
