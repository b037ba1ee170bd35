// The engine's kinds driven from scripts through the real state: each kind is a table of steps,
// a step being some Lua, frames of 0.1 s, and a Lua condition that must then hold.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.hpp"
#include "engine/anim/AnimatorController.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/physics/PrimitiveColliders.hpp"
#include "engine/render/RenderSettings.hpp"
#include "src/script/LuaLooper.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/LuaResLoader.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

namespace test {
namespace {

// Counts the messages an object gets by name (the events of animations).
class EventCounter final : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "EventCounter"; }
    // Shared by all instances and keyed by message name, so it adds up over every object that has
    // the component. It outlives a test, which is why the fixture clears it before each one.
    static inline std::map<std::string, int> counts;
};

// Code and check run as separate Lua chunks, so a value that the check or a later step needs must
// be a global. With 0 frames the check sees the direct effect of the code, before any game time
// passes.
struct Step {
    const char* code;   // run first
    int frames;         // then this many frames of 0.1 s
    const char* check;  // then this must be true
};

// Holds the Lua state and the world for one test. The members are built before the constructor
// body and destroyed after the destructor body, so the Lua state is created and destroyed while
// the world and the folder exist.
class EngineKindsTest : public ::testing::Test {
  protected:
    EngineKindsTest() {
        auto& registry = eng::TypeRegistry::Instance();
        // The registry is a singleton that keeps its types from one test to the next, so the kind
        // is registered only by the first test of the process.
        if (!registry.Find("EventCounter")) {
            eng::TypeInfo& info = registry.Register<EventCounter>("EventCounter");
            // Each handler owns a copy of its message name and ignores the component it is called
            // on. A message not in this list gets no handler here, so a new event name in the test
            // data must be added before it can be counted.
            for (const char* m : {"OnHit", "OnStep", "OnEnd"})
                info.messages[m] = [name = std::string(m)](eng::Component&, const eng::MessageArg&) {
                    ++EventCounter::counts[name];
                };
        }
        EventCounter::counts.clear();
        LuaResLoader::ResetConfiguration();
        // The folder is set before the state is created, so nothing loaded during creation can
        // look in another place.
        LuaResLoader::SetResourcesDir(dir.path() / "Resources");
        LuaManager::Instance().Create();
        Run("counts = function() end");
    }
    ~EngineKindsTest() override {
        LuaManager::DestroyInstance();
        LuaResLoader::ResetConfiguration();
        // Named controllers are kept outside the fixture. Clearing them lets the next test add
        // "walker" again from its own text.
        eng::AnimatorController::ClearNamed();
    }
    void Run(std::string_view code) { LuaManager::Instance().DoString(code, "=test"); }
    // The condition must be an expression, since "return " is put in front of it. A chunk that
    // gives no value counts as false, and an exception raised by the condition is not caught here.
    bool Holds(std::string_view condition) {
        auto r = LuaManager::Instance().DoString("return " + std::string(condition), "=test");
        return !r.empty() && r.front().ToBool();
    }
    // Gives an empty string when nothing is thrown. The callers search the result for a word, so
    // an error that fails to appear makes the test fail just as a wrong message does.
    std::string ErrorOf(std::string_view code) {
        try {
            Run(code);
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
    // Runs the steps in order on one world and one set of Lua globals, so each step starts from
    // what the earlier ones left and their order matters. EXPECT_TRUE lets the rest run after a
    // failure, so when several steps fail, look at the first one: the others may only follow from
    // it.
    void Play(std::initializer_list<Step> steps) {
        int i = 0;
        for (const Step& s : steps) {
            // An empty string skips the script call, for steps that only let time pass or check
            // again.
            if (*s.code) Run(s.code);
            world.Step(s.frames);
            EXPECT_TRUE(Holds(s.check)) << "step " << i << ": " << s.code << " | " << s.check;
            ++i;
        }
    }

    TempDir dir{"vorkinds"};
    // The frame length that the step tables count in: 3 frames are 0.3 s. Changing it shifts
    // nearly every expected time below.
    TestWorld world{0.1};
};

// There are no transitions in this text, so setting the "attack" trigger changes only the
// parameter, and the tests change state with Play and CrossFade. The order of the parameters
// matters too: Lua reads "combo" as parameters[3], counting from 1.
constexpr const char* kController = R"({
  "name": "walker",
  "parameters": [{"name": "speed", "type": "float"}, {"name": "run", "type": "bool"},
                 {"name": "combo", "type": "int", "default": 2}, {"name": "attack", "type": "trigger"}],
  "layers": [{"name": "Base Layer", "defaultState": "idle", "states": [
    {"name": "idle", "length": 1.0, "loop": true, "events": [{"time": 0.5, "function": "OnStep"}]},
    {"name": "attack", "length": 0.5, "events": [{"time": 0.25, "function": "OnHit"}, {"time": 0.5, "function": "OnEnd"}]}]}]
})";

TEST_F(EngineKindsTest, AnimatorStatesParametersTimeAndEventsFollowGameTime) {
    // Must come before the script below, which picks the controller by its name alone.
    eng::AnimatorController::AddNamed(eng::AnimatorController::FromText("walker", kController));
    Run(R"(
        go = GameObject.New("Walker"); go:AddComponent("EventCounter")
        anim = go:AddComponent("Animator"); anim.runtimeAnimatorController = "walker"
        function info() return anim:GetCurrentAnimatorStateInfo(0) end
        function near(a, b) return math.abs(a - b) < 1e-4 end)");
    // Normalized time is clip time divided by the state's length. Two frames of attack give 0.2 /
    // 0.5 = 0.4, and two more at half speed add 0.1 s of clip, giving 0.3 / 0.5 = 0.6. The
    // cross-fade given as 0.4 must be over after three frames, 0.3 s, so it cannot be in seconds;
    // as a share of attack's 0.5 s it lasts 0.2 s.
    Play({
        {"", 0, "anim.layerCount == 1 and anim.parameterCount == 4 and anim:GetInteger('combo') == 2"},
        {"", 0,
         "anim.parameters[3].name == 'combo' and anim.parameters[3].type == "
         "AnimatorControllerParameterType.Int"},
        {"", 0, "anim.parameters[3].defaultInt == 2 and anim.parameters[4].type == 9"},
        {"", 3,
         "info():IsName('idle') and near(info().normalizedTime, 0.3) and info().loop and near(info().length, "
         "1)"},
        {"", 9, "near(info().normalizedTime, 1.2)"},  // the integer part counts the loops done
        {"anim:SetFloat('speed', 2.5); anim:SetBool('run', true); anim:SetTrigger('attack')", 0,
         "anim:GetFloat('speed') == 2.5 and anim:GetBool('run') and anim:GetBool('attack')"},
        {"anim:ResetTrigger('attack')", 0, "not anim:GetBool('attack')"},
        {"anim:Play('attack')", 2, "info():IsName('attack') and near(info().normalizedTime, 0.4)"},
        {"", 0, "info().shortNameHash == Animator.StringToHash('attack') and not info().loop"},
        {"anim.speed = 0.5", 2, "near(info().normalizedTime, 0.6)"},
        {"anim.speed = 1; anim:CrossFade('idle', 0.4)", 1,
         "anim:IsInTransition(0) and anim:GetNextAnimatorStateInfo(0):IsName('idle')"},
        {"", 2, "not anim:IsInTransition(0) and info():IsName('idle')"},
        {"anim:Play(Animator.StringToHash('attack'), 0, 0.5)", 0, "near(info().normalizedTime, 0.5)"},
        {"", 0,
         "anim:HasState(0, 'attack') and not anim:HasState(0, 'fly') and anim:GetLayerName(0) == 'Base "
         "Layer'"},
    });
    // idle's step at 0.5 s (idle ran to 1.2 s, then 0.3 s after the fade); attack's hit once, at
    // 0.25 s of its first playing (0.2 s at speed 1, then 0.1 s of clip at half speed cross it).
    EXPECT_EQ(EventCounter::counts["OnStep"], 1);
    // The last Play starts attack at 0.5 of its length, exactly on the OnHit time of 0.25 s, but
    // no frame runs after it, so it must not add a second hit.
    EXPECT_EQ(EventCounter::counts["OnHit"], 1);
}

TEST_F(EngineKindsTest, AnimatorCullingModeStopsTimeWhileNoRendererIsSeen) {
    eng::AnimatorController::AddNamed(eng::AnimatorController::FromText("walker", kController));
    Run(R"(
        go = GameObject.New("Culled")
        anim = go:AddComponent("Animator"); anim.runtimeAnimatorController = "walker"
        r = go:AddComponent("MeshRenderer")
        function t() return anim:GetCurrentAnimatorStateInfo(0).normalizedTime end
        function near(a, b) return math.abs(a - b) < 1e-4 end)");
    // Idle is 1 s long, so its normalized time equals the seconds played. After the culled frames
    // the time goes on from 0.2 to 0.4: the 0.2 s spent culled are lost and not caught up,
    // otherwise it would be 0.6.
    Play({
        {"", 0, "anim.cullingMode == AnimatorCullingMode.AlwaysAnimate"},
        {"r.enabled = false", 2, "near(t(), 0.2) and not anim.isCulled"},  // always animates
        {"anim.cullingMode = AnimatorCullingMode.CullCompletely", 2, "near(t(), 0.2) and anim.isCulled"},
        {"r.enabled = true", 2, "near(t(), 0.4) and not anim.isCulled"},
    });
}

TEST_F(EngineKindsTest, LegacyAnimationPlaysBlendsQueuesAndWraps) {
    // The prefab text names its components by type, so the animation kinds have to be registered
    // before it is instantiated.
    eng::RegisterAnimationTypes();
    // EventCounter sits on the same object as the Animation, so it receives the clips' events.
    // With playAutomatically set, walk starts without any script call, and the first step relies
    // on that.
    eng::Prefab::Instantiate(nlohmann::json::parse(R"({"name": "Legacy", "components": [
        {"type": "EventCounter"},
        {"type": "Animation", "clip": "walk", "playAutomatically": true, "clips": [
          {"name": "walk", "length": 1, "wrapMode": "Loop", "events": [{"time": 0.5, "function": "OnStep"}]},
          {"name": "jump", "length": 0.5, "wrapMode": "Once", "events": [{"time": 0.45, "function": "OnEnd"}]},
          {"name": "wave", "length": 0.4, "wrapMode": "PingPong"},
          {"name": "pose", "length": 0.3, "wrapMode": "ClampForever"}]}]})"));
    Run(R"(
        a = GameObject.Find("Legacy"):GetComponent("Animation")
        function st(n) return a:GetState(n) end
        function near(x, y) return math.abs(x - y) < 1e-4 end)");
    // The queued walk waits for jump: after 4 frames jump is at 0.4 of 0.5 s, and the fifth frame
    // ends it and starts walk. The 0.2 s fade is half done after one frame, so both weights are
    // 0.5. Pose has then run 1 + 1 + 3 frames, and its time of 0.5 s goes past its length of 0.3
    // s. Wave also reports plain elapsed time, 0.6 s for a 0.4 s clip.
    Play({
        {"", 1, "a.isPlaying and a:IsPlaying('walk') and a.clip.name == 'walk' and a:GetClipCount() == 4"},
        {"", 14, "near(st('walk').time, 1.5) and near(st('walk').normalizedTime, 1.5)"},  // a loop goes on
        {"a:Play('jump')", 0, "a:IsPlaying('jump') and not a:IsPlaying('walk') and st('jump').weight == 1"},
        {"a:PlayQueued('walk', QueueMode.CompleteOthers)", 4,
         "a:IsPlaying('jump') and not a:IsPlaying('walk')"},
        {"", 1, "not a:IsPlaying('jump') and a:IsPlaying('walk') and st('jump').time == 0"},  // once: stops
                                                                                              // at its end
        {"a:CrossFade('pose', 0.2)", 1, "near(st('pose').weight, 0.5) and near(st('walk').weight, 0.5)"},
        {"", 1, "near(st('pose').weight, 1) and not a:IsPlaying('walk')"},  // faded out, stopped
        {"", 3, "a:IsPlaying('pose') and near(st('pose').time, 0.5)"},      // clamp forever keeps playing
        {"a:Blend('wave', 0.5, 0)", 6, "a:IsPlaying('pose') and st('wave').weight == 0.5"},
        {"st('wave').wrapMode = WrapMode.PingPong", 0, "near(st('wave').time, 0.6)"},
        {"a:Stop()", 0, "not a.isPlaying and st('pose').time == 0"},
        {"", 0, "a:Play('missing') == false"},
    });
    EXPECT_EQ(EventCounter::counts["OnStep"],
              2);  // walk at 0.5 s and 1.5 s; its second playing ends at 0.2 s
    // Jump's last frame runs from 0.4 s to its end at 0.5 s, so the event at 0.45 s has to fire in
    // the same frame that stops the clip.
    EXPECT_EQ(EventCounter::counts["OnEnd"], 1);
}

TEST_F(EngineKindsTest, AudioSourcePlaysPausesLoopsAndEndsOnGameTime) {
    // playOnAwake is turned off before a clip is set, so the test can show that assigning a clip
    // does not start it and that only the Play calls do.
    Run(R"(
        clip = AudioClip.Create("beep", 22050, 1, 44100, false)   -- half a second
        go = GameObject.New("Speaker")
        src = go:AddComponent("AudioSource"); src.playOnAwake = false
        listener = go:AddComponent("AudioListener")
        function near(x, y) return math.abs(x - y) < 1e-4 end)");
    // Sample positions follow from the rate: 0.3 s * 44100 = 13230. Looping for 0.7 s over a 0.5 s
    // clip leaves 0.2 s. Linear rolloff from 1 to 11 gives (11 - 6) / (11 - 1) = 0.5 at distance
    // 6, and the source volume of 0.5 brings it to 0.25. The source is stopped before PlayOneShot,
    // so isPlaying there can come only from the one-shot, which ends after 5 frames.
    Play({
        {"", 0,
         "near(clip.length, 0.5) and clip.frequency == 44100 and clip.channels == 1 and clip.samples == "
         "22050"},
        {"src.clip = clip", 1, "not src.isPlaying and src.clip == clip"},
        {"src:Play()", 3, "src.isPlaying and near(src.time, 0.3) and src.timeSamples == 13230"},
        {"src:Pause()", 2, "near(src.time, 0.3)"},
        {"src:UnPause()", 1, "near(src.time, 0.4) and src.isPlaying"},
        {"", 1, "not src.isPlaying and src.time == 0"},  // the end of a clip that does not loop
        {"src.loop = true; src:Play()", 7, "src.isPlaying and near(src.time, 0.2)"},
        {"src:Stop()", 0, "not src.isPlaying"},
        {"src.volume = 0.5; src.rolloffMode = AudioRolloffMode.Linear; src.minDistance = 1; src.maxDistance "
         "= 11",
         0, "near(src:VolumeAt(6), 0.25) and near(src:VolumeAt(1), 0.5) and src:VolumeAt(11) == 0"},
        {"src.loop = false; src:PlayDelayed(0.2)", 2, "src.isPlaying and src.time == 0"},
        {"", 2, "src.isPlaying and near(src.time, 0.2)"},  // its time runs once the delay passed
        {"src:Stop(); src:PlayOneShot(clip, 1)", 2, "src.isPlaying"},
        {"", 3, "not src.isPlaying"},
        {"AudioListener.volume = 0.3", 0, "near(AudioListener.volume, 0.3)"},
    });
    // This volume is static and survives the Lua state, so the value set by the script would carry
    // over into later tests.
    eng::AudioListener::volume = 1;
}

TEST_F(EngineKindsTest, RenderDataKinds) {
    // A released temporary texture is handed out again for the same size, but while it is in use
    // the next request gets another one; the check relies on "and" running left to right. Quality
    // levels count from 0 while the names table counts from 1, so level 3 is names[4]. Level 99 is
    // brought down to 5, the level that DecreaseLevel then starts from.
    Play({
        {"sh = Shader.Find('Mobile/Diffuse')", 0,
         "sh.name == 'Mobile/Diffuse' and sh.isSupported and Shader.Find('Mobile/Diffuse') == sh"},
        {"", 0, "Shader.Find('') == nil and Shader.PropertyToID('_Color') == Shader.PropertyToID('_Color')"},
        {"rt = RenderTexture.New(256, 128, 24, RenderTextureFormat.ARGB32)", 0,
         "rt.width == 256 and rt.height == 128 and rt.depth == 24 and rt.format == 0 and not rt:IsCreated()"},
        {"rt:Create()", 0, "rt:IsCreated()"},
        {"rt:Release(); bad = RenderTexture.New(0, 8, 0)", 0, "not rt:IsCreated() and not bad:Create()"},
        {"t1 = RenderTexture.GetTemporary(64, 64); RenderTexture.ReleaseTemporary(t1)", 0,
         "RenderTexture.GetTemporary(64, 64) == t1 and RenderTexture.GetTemporary(64, 64) ~= t1"},
        {"RenderTexture.active = rt", 0, "RenderTexture.active == rt"},
        {"RenderTexture.active = nil; tex = Texture2D.New(4, 2)", 0,
         "tex.width == 4 and tex.height == 2 and tex.format == TextureFormat.RGBA32 and tex:GetPixel(0, 0).a "
         "== 0"},
        {"", 0, "QualitySettings.GetQualityLevel() == 3 and QualitySettings.names[4] == 'Good'"},
        {"QualitySettings.SetQualityLevel(0)", 0,
         "QualitySettings.antiAliasing == 0 and QualitySettings.shadowDistance == 15"},
        {"QualitySettings.SetQualityLevel(99)", 0,
         "QualitySettings.GetQualityLevel() == 5 and QualitySettings.antiAliasing == 8"},
        {"QualitySettings.DecreaseLevel()", 0, "QualitySettings.GetQualityLevel() == 4"},
        {"RenderSettings.fog = true; RenderSettings.fogMode = FogMode.Linear; RenderSettings.fogColor = "
         "Color.New(1, 0, 0, 1)",
         0, "RenderSettings.fog and RenderSettings.fogMode == 1 and RenderSettings.fogColor.r == 1"},
    });
    // Both settings are static, so they are put back for the tests that follow. The steps use
    // EXPECT and do not return early, so a failed check still reaches these lines.
    eng::QualitySettings::Reset();
    eng::RenderSettings::Reset();
}

TEST_F(EngineKindsTest, RigidBodiesFallAndCharacterControllersStandOnTheGround) {
    eng::GameObject* ground = eng::GameObject::Create("Ground");
    // The box is centred on its object at the origin, so half of its height of 1 lies above zero.
    ground->AddComponent<eng::BoxCollider>()->size = eng::Vector3(100, 1, 100);  // top at y = 0.5
    // near takes an optional tolerance, because positions summed over frames need more room than
    // the default of 1e-3.
    Run(R"(
        function near(x, y, e) return math.abs(x - y) < (e or 1e-3) end
        ball = GameObject.New("Ball"):AddComponent("Rigidbody")
        ball.useGravity = false
        hero = GameObject.New("Hero")
        hero.transform.position = Vector3.New(0, 3, 0)
        cc = hero:AddComponent("CharacterController"))");
    // A speed of 2 for 0.5 s moves the ball by 1.0, and 0.5 s of gravity gives about 9.81 * 0.5 =
    // 4.9, inside the range checked. The controller moves at once, without a frame: a sideways
    // move in the air touches nothing, and the move of -10 from y = 3 stops at 1.5, which puts the
    // hero's position 1 above the ground's top.
    Play({
        {"ball:AddForce(Vector3.New(0, 0, 2), ForceMode.VelocityChange)", 5,
         "near(ball.velocity.z, 2) and near(ball.position.z, 1.0, 0.05)"},
        {"ball.drag = 1; ball.velocity = Vector3.New(0, 0, 0); ball:AddForce(Vector3.New(0, 0, 1), "
         "ForceMode.Impulse)",
         0, "ball.mass == 1"},
        {"ball.drag = 0; ball.velocity = Vector3.zero; ball.useGravity = true", 5,
         "ball.velocity.y < -4.5 and ball.velocity.y > -5.2"},
        {"ball.isKinematic = true; ball.velocity = Vector3.zero; p = ball.position", 5, "ball.position == p"},
        {"ball:MovePosition(Vector3.New(5, 5, 5))", 1, "ball.position == Vector3.New(5, 5, 5)"},
        {"flags = cc:Move(Vector3.New(1, 0, 0))", 0,
         "flags == 0 and not cc.isGrounded and near(hero.transform.position.x, 1)"},
        {"flags = cc:Move(Vector3.New(0, -10, 0))", 0,
         "flags == CollisionFlags.Below and cc.isGrounded and near(hero.transform.position.y, 1.5)"},
        {"cc:SimpleMove(Vector3.New(2, 0, 0))", 0, "cc.isGrounded and near(hero.transform.position.y, 1.5)"},
    });
}

TEST_F(EngineKindsTest, MatricesAndSpaces) {
    // TRS scales, then rotates, then moves: (1, 0, 0) becomes (2, 0, 0), the turn of 90 degrees
    // about y makes it (0, 0, -2), and adding (1, 2, 3) gives (1, 2, 1). MultiplyVector leaves out
    // the move. The determinant is 2 * 2 * 2 = 8. The product with the inverse is not reported as
    // identity, though it brings a point back to within 1e-4, so compare such results with a
    // tolerance.
    Play({
        {"m = Matrix4x4.TRS(Vector3.New(1, 2, 3), Quaternion.Euler(0, 90, 0), Vector3.New(2, 2, 2))", 0,
         "(m:MultiplyPoint(Vector3.New(1, 0, 0)) - Vector3.New(1, 2, 1)).magnitude < 1e-4"},
        {"", 0, "(m:MultiplyVector(Vector3.New(0, 0, 1)) - Vector3.New(2, 0, 0)).magnitude < 1e-4"},
        {"", 0, "math.abs(m.determinant - 8) < 1e-3 and m.m03 == 1 and m.m13 == 2 and m:Get(2, 3) == 3"},
        {"", 0, "Matrix4x4.Multiply(m, m.inverse).isIdentity == false and Matrix4x4.identity.isIdentity"},
        {"", 0,
         "(Matrix4x4.Multiply(m, m.inverse):MultiplyPoint(Vector3.New(4, 5, 6)) - Vector3.New(4, 5, "
         "6)).magnitude < 1e-4"},
        {"m:Set(0, 3, 7)", 0, "m.m03 == 7"},
        {"go = GameObject.New('Mover'); t = go.transform; t.rotation = Quaternion.Euler(0, 90, 0)", 0,
         "Space.World == 0 and Space.Self == 1"},
        {"t:Translate(Vector3.New(0, 0, 1), Space.Self)", 0,
         "(t.position - Vector3.New(1, 0, 0)).magnitude < 1e-4"},
        {"t:Translate(Vector3.New(0, 0, 1), Space.World)", 0,
         "(t.position - Vector3.New(1, 0, 1)).magnitude < 1e-4"},
        {"t:Rotate(Vector3.New(0, 90, 0), Space.World)", 0, "math.abs(t.eulerAngles.y - 180) < 1e-3"},
        {"", 0, "(t.localToWorldMatrix:MultiplyPoint(Vector3.zero) - t.position).magnitude < 1e-4"},
    });
    // Rows and columns count from 0 to 3, so 4 is the first index that must raise an error.
    EXPECT_NE(ErrorOf("Matrix4x4.identity:Get(4, 0)").find("out of range"), std::string::npos);
}

TEST_F(EngineKindsTest, WaitInstructionsResumeCoroutinesWhenDone) {
    // The two predicates are opposites, so a single change of flag must release both the WaitUntil
    // and the WaitWhile coroutine. The looper is added before the coroutines start. The object w
    // is polled directly and shows that the wait works without a coroutine.
    Run(R"(
        GameObject.New("host"):AddComponent("LuaLooper")
        flag, done = false, {}
        coroutine.start(function() coroutine.www(WaitUntil.New(function() return flag end)); done.untilAt = Time.frameCount end)
        coroutine.start(function() coroutine.www(WaitWhile.New(function() return not flag end)); done.whileAt = Time.frameCount end)
        coroutine.start(function() coroutine.www(WaitForSeconds.New(0.5)); done.secondsAt = Time.time end)
        w = WaitForSecondsRealtime.New(0.3))");
    // Six frames have run by the last step, 0.6 s, yet the stored time must be 0.5: the coroutine
    // has to resume in the frame when its wait ends, not merely some time before the check.
    Play({
        {"", 2, "done.untilAt == nil and done.whileAt == nil and w.keepWaiting and not w.isDone"},
        {"", 1, "w.isDone and not w.keepWaiting"},  // at 0.3 s
        {"", 1, "done.untilAt == nil"},
        {"flag = true", 2, "done.untilAt ~= nil and done.whileAt ~= nil"},
        {"", 0, "done.secondsAt ~= nil and math.abs(done.secondsAt - 0.5) < 1e-6"},
    });
}

TEST_F(EngineKindsTest, ParticleShapeEmittersAndAnimators) {
    Run(R"(
        ps = GameObject.New("Fx"):AddComponent("ParticleSystem")
        fx = GameObject.New("Legacy")
        em = fx:AddComponent("ParticleEmitter"); an = fx:AddComponent("ParticleAnimator"))");
    // The counts use the middle of each range: (10 + 30) / 2 = 20 births a second, or 2 a frame,
    // and a life of 0.4 s, or 4 frames. Three frames after emission stops, only the last frame's 2
    // births remain. Emit(5) still works with emit off, and the object goes only once those
    // particles have died.
    Play({
        {"", 0, "ps.shape.shapeType == 4 and ps.shape.enabled and ps.shape.angle == 25"},  // a cone at first
        {"local s = ps.shape; s.shapeType = 5; s.box = Vector3.New(2, 3, 4)", 0,
         "ps.shape.shapeType == 5 and ps.shape.box == Vector3.New(2, 3, 4)"},  // written through to the
                                                                               // system
        {"ps.shape.radius = 0.5; ps.shape.enabled = false", 0,
         "ps.shape.radius == 0.5 and not ps.shape.enabled"},
        {"em.minEmission = 10; em.maxEmission = 30; em.minEnergy = 0.3; em.maxEnergy = 0.5", 2,
         "em.particleCount == 4"},
        {"", 3, "em.particleCount == 8"},  // born 20/s, each lives 0.4 s: the last four frames' births
        {"em.emit = false", 3, "em.particleCount == 2"},
        {"em:ClearParticles(); em:Emit(5)", 0, "em.particleCount == 5"},
        {"an.autodestruct = true", 5, "IsNull(fx)"},
    });
    // The script still holds the shape after its system is destroyed. Reading it must raise a Lua
    // error that says so, not return an old value.
    EXPECT_NE(ErrorOf("local s = ps.shape; GameObject.DestroyImmediate(ps.gameObject); return s.radius")
                  .find("destroyed"),
              std::string::npos);
}

TEST_F(EngineKindsTest, DatesAndTimeSpans) {
    // The time is 23:30 UTC on a leap day, and the offset of 8 hours is given in seconds. Local
    // time therefore falls in the next day and month, so mixing up local and UTC values shows in
    // the day, the month and the hour.
    eng::FakeWallClock clock(std::chrono::sys_days(std::chrono::year{2024} / 2 / 29) +
                                 std::chrono::hours(23) + std::chrono::minutes(30),
                             8 * 3600);
    // Day 61 is 31 + 29 + 1. AddMonths keeps to the last day of a shorter month: 31 January 2023
    // becomes 28 February, or 29 February 2024 after 13 months. The large tick count is compared
    // as text, so every digit has to be there. The span's parts are what is left after the larger
    // units, while TotalHours covers it all: 24 + 5 + 29/60 + 45/3600 = 29.4958.
    Play({
        // Known answers: 2024-03-01 07:30 in UTC+8; 1 Mar 2024 was a Friday.
        {"now = DateTime.Now", 0,
         "now.Year == 2024 and now.Month == 3 and now.Day == 1 and now.Hour == 7 and now.Minute == 30"},
        {"", 0,
         "now.DayOfWeek == DayOfWeek.Friday and now.DayOfYear == 61 and now.Kind == DateTimeKind.Local"},
        {"", 0, "DateTime.UtcNow.Day == 29 and DateTime.UtcNow.Hour == 23 and DateTime.Today.Hour == 0"},
        {"", 0,
         "now:ToString('yyyy-MM-dd HH:mm:ss') == '2024-03-01 07:30:00' and now:ToString('h:mm tt') == '7:30 "
         "AM'"},
        {"d = DateTime.New(2023, 1, 31)", 0,
         "d:AddMonths(1).Day == 28 and d:AddMonths(13).Day == 29 and d:AddDays(1).Month == 2"},
        {"", 0,
         "DateTime.New(1, 1, 1).Ticks == 0 and tostring(DateTime.New(1970, 1, 1).Ticks) == "
         "'621355968000000000'"},
        {"", 0,
         "DateTime.IsLeapYear(2000) and not DateTime.IsLeapYear(1900) and DateTime.DaysInMonth(2024, 2) == "
         "29"},
        {"span = DateTime.New(2024, 3, 2, 12, 0, 0):Subtract(DateTime.New(2024, 3, 1, 6, 30, 15))", 0,
         "span.Days == 1 and span.Hours == 5 and span.Minutes == 29 and span.Seconds == 45 and "
         "span:ToString() == '1.05:29:45'"},
        {"", 0,
         "math.abs(span.TotalHours - 29.4958333) < 1e-6 and TimeSpan.FromMinutes(90):ToString() == "
         "'01:30:00'"},
        {"", 0,
         "TimeSpan.FromSeconds(-1.5):ToString() == '-00:00:01.5000000' and "
         "TimeSpan.FromSeconds(-1.5):Duration().TotalSeconds == 1.5"},
        {"", 0,
         "TimeSpan.New(1, 2, 3):Add(TimeSpan.New(0, 0, 57)).TotalSeconds == 3780 and TimeSpan.Zero.Ticks == "
         "0"},
        {"", 0, "DateTime.FromFileTimeUtc(0).Year == 1601 and now:ToUniversalTime().Hour == 23"},
        {"", 0,
         "DateTime.Compare(now, now:AddSeconds(1)) == -1 and now:AddSeconds(1):CompareTo(now) == 1 and "
         "now:Equals(now)"},
    });
    // 2023 is not a leap year; the date must be refused and not rolled over to 1 March.
    EXPECT_NE(ErrorOf("DateTime.New(2023, 2, 29)").find("out of range"), std::string::npos);
    EXPECT_NE(ErrorOf("DateTime.MaxValue:AddDays(1)").find("outside"), std::string::npos);
}

TEST_F(EngineKindsTest, FilesArraysEnumerationsDelegatesTypesAndStrings) {
    const std::string path = (dir.path() / "save.txt").string();
    // The long brackets keep Lua from reading the backslashes of a Windows path as escapes.
    Run("path = [[" + path + "]]");
    // Array and String positions count from 0, with -1 for a value not found, but results that are
    // plain Lua tables count from 1, such as the names of an enumeration or the parts of Split.
    // Combine keeps order and duplicates, so f, g, f runs as f1g1f1. Remove takes out the last f,
    // leaving f2g2; removing the first would give g2f2.
    Play({
        {"File.WriteAllText(path, 'level=3'); File.AppendAllText(path, ';gold=9')", 0,
         "File.Exists(path) and File.ReadAllText(path) == 'level=3;gold=9'"},
        {"File.Copy(path, path .. '.bak'); File.Delete(path)", 0,
         "not File.Exists(path) and File.Exists(path .. '.bak')"},
        {"File.Delete(path)", 0, "true"},  // a missing file is no error
        {"arr = Array.CreateInstance(nil, 3); arr:SetValue('b', 0); arr:SetValue('a', 2); arr:SetValue('c', "
         "1)",
         0,
         "arr.Length == 3 and arr:GetValue(2) == 'a' and Array.IndexOf(arr, 'c') == 1 and Array.IndexOf(arr, "
         "'z') == -1"},
        {"Array.Sort(arr)", 0, "table.concat(arr:ToTable(), ',') == 'a,b,c'"},
        {"Array.Reverse(arr); e = arr:GetEnumerator(); seen = {}; while e:MoveNext() do seen[#seen + 1] = "
         "e.Current end",
         0, "table.concat(seen, ',') == 'c,b,a' and not e:MoveNext()"},
        {"nums = Array.FromTable({5, 1, 3}); Array.Sort(nums)", 0,
         "nums:GetValue(0) == 1 and nums:GetValue(2) == 5"},
        {"", 0,
         "Enum.GetNames(Space)[1] == 'World' and Enum.Parse(Space, 'Self') == 1 and Enum.Parse(Space, "
         "'self', true) == 1"},
        {"", 0,
         "Enum.IsDefined(Space, 1) and not Enum.IsDefined(Space, 7) and Enum.GetName(Space, 0) == 'World' "
         "and Enum.ToInt(Space.Self) == 1"},
        {"log = {}; f = function(x) log[#log + 1] = 'f' .. x end; g = function(x) log[#log + 1] = 'g' .. x "
         "end",
         0, "true"},
        {"d = Delegate.Combine(f, g); d = Delegate.Combine(d, f); d:DynamicInvoke(1)", 0,
         "table.concat(log) == 'f1g1f1' and d.Count == 3"},
        {"log = {}; d = Delegate.Remove(d, f); d:Invoke(2)", 0, "table.concat(log) == 'f2g2'"},
        {"", 0,
         "typeof(Animator).Name == 'Animator' and typeof(Animator):IsSubclassOf(typeof(Behaviour)) and "
         "typeof(Space).IsEnum"},
        {"", 0,
         "Type.GetType('AudioSource').IsClass and Type.GetType('NoSuchType') == nil and "
         "typeof(GameObject.New('x')).Name == 'GameObject'"},
        {"", 0,
         "String.Format('{0} has {1:F1} hp, lv {2:D3}, {3:N0} gold', 'Ann', 12.345, 7, 1234567) == 'Ann has "
         "12.3 hp, lv 007, 1,234,567 gold'"},
        {"", 0,
         "String.IsNullOrEmpty(nil) and String.IsNullOrEmpty('') and not String.IsNullOrEmpty('a') and "
         "String.Empty == ''"},
        {"", 0,
         "String.Join('-', {1, 'b', 3}) == '1-b-3' and String.Split('a,b;c', ',;')[3] == 'c' and "
         "String.Trim('  x ') == 'x'"},
        {"", 0,
         "String.Substring('hello', 1, 3) == 'ell' and String.IndexOf('hello', 'lo') == 3 and "
         "String.Replace('aXbX', 'X', '--') == 'a--b--'"},
    });
    // Uses the array left by the steps above: it has 3 elements, so 3 is the first index past its
    // end.
    EXPECT_NE(ErrorOf("arr:GetValue(3)").find("outside 0 to 2"), std::string::npos);
    EXPECT_NE(ErrorOf("String.Format('{2}', 1)").find("no argument"), std::string::npos);
    // The steps above deleted this file and kept only the .bak copy. Deleting a missing file is
    // accepted, but reading one must raise an error.
    EXPECT_NE(ErrorOf("File.ReadAllText(path)").find("could not open"), std::string::npos);
}

}  // namespace
}  // namespace test
