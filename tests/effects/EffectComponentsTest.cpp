/*
 * Checks the components that make up and accompany visual effects: frame rate measurement,
 * projectiles, attachments, material tints, scrolling textures, shadows, picking and script
 * access. Most tests build a small object by hand or from a JSON prefab, step the fixture's world
 * and compare transforms, materials or pool counts. The world runs at ten frames per second, so
 * each step is 0.1 s and speeds and lifetimes can be followed by hand. Tests that call scripts use
 * PickTest, which adds a script state to the fixture.
 */
#include <lua.hpp>

#include "EffectFixture.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/core/Transform.hpp"
#include "engine/device/Overlay.hpp"
#include "engine/physics/PrimitiveColliders.hpp"
#include "engine/render/Renderer.hpp"
#include "src/effects/AttachComp.hpp"
#include "src/effects/FPS.hpp"
#include "src/effects/FollowEffectComp.hpp"
#include "src/effects/NcDestroyEvent.hpp"
#include "src/effects/ParticleSystemControler.hpp"
#include "src/effects/PickComp.hpp"
#include "src/effects/ShaderColorChange.hpp"
#include "src/effects/Shadow.hpp"
#include "src/effects/TextureColor.hpp"
#include "src/effects/TronTrailSection.hpp"
#include "src/effects/UVFlow.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/LuaMonoBehavior.hpp"

namespace {

using test::EffectTest;

TEST_F(EffectTest, FrameRateMonitorReports60UntilTheFirstPeriodEnds) {
    eng::GameObject* host = eng::GameObject::Create("host");
    // Helper looks for the monitor on this object. Until an FPS component is added there,
    // GetCurFPS answers 0 and not the starting value of 60.
    Helper::mainLogicObj = host;
    EXPECT_FLOAT_EQ(Helper::GetCurFPS(), 0) << "no monitor yet";
    auto* fps = host->AddComponent<FPS>();
    world.Step(29);  // 2.9 s at 10 frames per second
    EXPECT_FLOAT_EQ(fps->curFPS, 60);
    EXPECT_FLOAT_EQ(Helper::GetCurFPS(), 60);
    // Three more frames bring the total to 3.2 s, past the end of the first measuring period. The
    // measured 10 frames per second then replaces the assumed 60.
    world.Step(3);
    EXPECT_NEAR(fps->curFPS, 10, 0.1);
    EXPECT_NEAR(Helper::GetCurFPS(), 10, 0.1);
    EXPECT_NE(fps->OverlayText().find("FPS: "), std::string::npos);
    EXPECT_NE(fps->OverlayText().find("Lua GC: "), std::string::npos);
    ASSERT_FALSE(eng::Overlay::Labels().empty());
    EXPECT_EQ(eng::Overlay::Labels().back().rect.width, 2000);
}

TEST_F(EffectTest, FrameRateMonitorPausesAndStartsAfreshOnResume) {
    auto* fps = eng::GameObject::Create("host")->AddComponent<FPS>();
    fps->hideFPS = true;
    world.Step(20);
    fps->PauseFpsCount();
    world.Step(100);
    EXPECT_FLOAT_EQ(fps->curFPS, 60) << "nothing counted while paused";
    fps->ResumeFpsCount();
    // This is 2.9 s after the resume. Had the 2 s from before the pause been kept, the period
    // would have ended about one second into these frames and the rate would already read 10.
    world.Step(29);
    EXPECT_FLOAT_EQ(fps->curFPS, 60) << "the two seconds before the pause were dropped";
    world.Step(3);
    EXPECT_NEAR(fps->curFPS, 10, 0.1);
    EXPECT_TRUE(fps->OverlayText().empty()) << "hidden: no text";
}

TEST_F(EffectTest, FrameRateChangeReachesTheActiveEffectsOfAPool) {
    MakePools();
    eng::GameObject* a = fx->Spawn("fx_hit", EffectTemplate(-1));
    // The template is needed only for the first spawn. After that the pool can make the effect
    // from its name.
    eng::GameObject* b = fx->Spawn("fx_hit");
    for (auto* go : {a, b}) go->GetComponent<ParticleSystemControler>()->InitLevelObject();
    fx->Despawn(b);
    auto* fps = eng::GameObject::Create("host")->AddComponent<FPS>();
    // The rate is set by hand, so the test does not wait for a measuring period. At 10 the second
    // level object of a spawned effect is switched off. The despawned b keeps its own on, because
    // only effects in use are told of the change.
    fps->curFPS = 10;
    fps->OnFpsChangedSpawnPool(fx);
    EXPECT_FALSE(a->GetComponent<ParticleSystemControler>()->levelObject2->activeSelf());
    EXPECT_TRUE(b->GetComponent<ParticleSystemControler>()->levelObject2->activeSelf())
        << "waiting ones are skipped";
}

TEST_F(EffectTest, ProjectileWithinItsMinimumDistanceMovesOnceAndEnds) {
    eng::GameObject* target = eng::GameObject::Create("target");
    target->transform()->SetPosition({0, 0, 0.4f});
    auto* shot = eng::GameObject::Create("shot")->AddComponent<FollowEffectComp>();
    // The target is 0.4 away and the minimum distance is 0.5, so the flight is over on its first
    // frame. It still moves first, by 1 x 0.1 s.
    shot->Init(target->transform(), 1, 0.5f, 5);
    EXPECT_TRUE(shot->autoRotate);
    world.Step();
    EXPECT_FALSE(shot->IsActive());
    EXPECT_TRUE(eng::Math::Approximately(shot->transform()->GetPosition(), eng::Vector3(0, 0, 0.1f)))
        << "it moved once, by speed x frame time";
    EXPECT_FLOAT_EQ(shot->speed, 0) << "the fields are cleared";
}

TEST_F(EffectTest, ProjectileFliesWithoutOvershootAndRefusesASecondInit) {
    auto* shot = eng::GameObject::Create("shot")->AddComponent<FollowEffectComp>();
    // Speed 10 gives one unit a frame along x. The second call aims along z and is refused with a
    // warning, so the later positions also prove that the first target was kept.
    shot->InitEx(3, 0, 0, 10, 0.01f, 5);
    shot->InitEx(0, 0, 9, 10, 0.01f, 5);
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Warning, "FollowEffectComp 重复Init"));
    world.Step();
    EXPECT_TRUE(eng::Math::Approximately(shot->transform()->GetPosition(), eng::Vector3(1, 0, 0)));
    EXPECT_NEAR(shot->transform()->GetEulerAngles().y, 90, 1e-3) << "turned along its flight";
    // Four frames at full speed would reach x = 4. The last move is cut short, so the projectile
    // stops exactly on its target at 3.
    world.Step(3);
    EXPECT_TRUE(eng::Math::Approximately(shot->transform()->GetPosition(), eng::Vector3(3, 0, 0)));
    EXPECT_FALSE(shot->IsActive());
}

TEST_F(EffectTest, EndOfFlightShowsTheImpactAndReturnsTheProjectile) {
    MakePools();
    nlohmann::json boom = EffectTemplate(-1);
    boom["name"] = "boom";
    // Spawning once with the template teaches the pool this name. Despawning at once brings the
    // count back to 0, so the 1 checked later can only be the impact.
    skillfx->Despawn(skillfx->Spawn("boom", boom));  // the pool knows the impact effect
    eng::GameObject* go =
        fx->Spawn("shot", {{"name", "shot"}, {"components", {{{"type", "FollowEffectComp"}}}}});
    auto* shot = go->GetComponent<FollowEffectComp>();
    go->transform()->SetPosition({5, 0, 0});
    // The target is the projectile's own position, so the distance is 0 and the flight ends on the
    // next step.
    shot->InitEx(5, 0, 0, 10, 0.5f, 5);
    shot->explodeEffectName = "effect\\skill\\boom";
    world.Step();
    // A pooled projectile goes back to its pool when it ends. The ones that were created directly
    // in the tests above are only made inactive.
    EXPECT_FALSE(fx->IsSpawned(go));
    // Only the last part of the path names the effect: the folders are cut off and boom is looked
    // up in the pool.
    ASSERT_EQ(skillfx->SpawnedCount("boom"), 1) << "backslashes read as folder separators";
    EXPECT_TRUE(shot->explodeEffectName.empty());

    // The impact stops at the cap unless the projectile has priority.
    Helper::SkillEffectLimitNum = 1;
    go = fx->Spawn("shot");
    shot = go->GetComponent<FollowEffectComp>();
    shot->InitEx(0, 0, 0, 10, 0.5f, 5);
    shot->explodeEffectName = "boom";
    world.Step();
    EXPECT_EQ(skillfx->SpawnedCount("boom"), 1);
}

TEST_F(EffectTest, ProjectileWhoseTargetVanishesOrWhichIsTooOldEnds) {
    eng::GameObject* target = eng::GameObject::Create("target");
    target->transform()->SetPosition({0, 0, 100});
    auto* a = eng::GameObject::Create("a")->AddComponent<FollowEffectComp>();
    // The target is far out of reach and the lifetime is long, so only the loss of the target can
    // end this one.
    a->Init(target->transform(), 1, 0.1f, 100);
    auto* b = eng::GameObject::Create("b")->AddComponent<FollowEffectComp>();
    // Has a fixed point as its goal and so is not touched by the destroyed target. Its age is 0.1
    // s after the first step, within 0.25, and 0.4 s after the fourth, which ends it.
    b->InitEx(0, 0, 100, 1, 0.1f, 0.25f);
    // Destroyed at once and not at the end of the frame, so the very next step already finds the
    // target gone.
    eng::GameObject::DestroyImmediate(target);
    world.Step();
    EXPECT_FALSE(a->IsActive());
    EXPECT_TRUE(b->IsActive());
    world.Step(3);
    EXPECT_FALSE(b->IsActive());
}

TEST_F(EffectTest, AttachmentIgnoresSmallHeightJitterOfItsSubTarget) {
    eng::GameObject* bone = eng::GameObject::Create("bone");
    eng::GameObject* head = eng::GameObject::Create("head");
    head->transform()->SetPosition({0, 1, 0});
    auto* attach = eng::GameObject::Create("fx")->AddComponent<AttachComp>();
    attach->attachTarget = bone->transform();
    attach->SetPosOffset(true, {1, 0, 0}, head->transform());
    // The position is mixed: x and z come from the bone plus the offset, while the height comes
    // from the sub-target.
    EXPECT_TRUE(eng::Math::Approximately(attach->transform()->GetPosition(), eng::Vector3(1, 1, 0)));

    head->transform()->SetPosition({0, 1.4f, 0});
    world.Step();
    EXPECT_TRUE(eng::Math::Approximately(attach->transform()->GetPosition(), eng::Vector3(1, 1, 0)))
        << "a change below 0.5 keeps the earlier height";
    // The change is measured from the kept height of 1, not from the ignored 1.4. It is therefore
    // 0.6 and passes the threshold, where 0.2 would not have.
    head->transform()->SetPosition({0, 1.6f, 0});
    world.Step();
    EXPECT_TRUE(eng::Math::Approximately(attach->transform()->GetPosition(), eng::Vector3(1, 1.6f, 0)));
    // This is only 0.3 below the kept 1.6 and a normal step would ignore it. ForceUpdate skips the
    // threshold.
    head->transform()->SetPosition({0, 1.3f, 0});
    attach->ForceUpdate();
    EXPECT_TRUE(eng::Math::Approximately(attach->transform()->GetPosition(), eng::Vector3(1, 1.3f, 0)))
        << "a forced update reads afresh";
}

TEST_F(EffectTest, AttachmentCopiesWhatItIsToldTo) {
    eng::GameObject* bone = eng::GameObject::Create("bone");
    bone->transform()->SetPosition({2, 0, 0});
    bone->transform()->SetRotation(eng::Math::Euler(0, 30, 0));
    bone->transform()->SetLocalScale(eng::Vector3(3));
    auto* attach = eng::GameObject::Create("fx")->AddComponent<AttachComp>();
    attach->attachTarget = bone->transform();
    world.Step();
    EXPECT_TRUE(eng::Math::Approximately(attach->transform()->GetPosition(), eng::Vector3(2, 0, 0)));
    // Only the position is copied by default. Rotation and scale have to be switched on, although
    // the bone has both.
    EXPECT_TRUE(eng::Math::Approximately(attach->transform()->GetRotation(), eng::Math::Identity));
    attach->useRotation = attach->useScale = true;
    world.Step();
    EXPECT_TRUE(
        eng::Math::Approximately(attach->transform()->GetRotation(), bone->transform()->GetRotation()));
    EXPECT_EQ(attach->transform()->GetLocalScale(), eng::Vector3(3));

    // Detach takes the object and finds the component itself. It clears the target and also
    // disables the component, so no further frames are spent on it.
    AttachComp::Detach(attach->gameObject());
    EXPECT_FALSE(attach->attachTarget);
    EXPECT_FALSE(attach->GetEnabled());
}

TEST_F(EffectTest, HitFlashColoursSupportedMaterialsAndTurnsItselfOff) {
    // The renderer sits on an inactive child, so the flash must search inactive objects too. Of
    // the three materials only the first qualifies: the second has the right shader but it is
    // unsupported, and the third uses another shader.
    nlohmann::json model = {{"name", "hero"},
                            {"children",
                             {{{"name", "body"},
                               {"active", false},
                               {"components",
                                {{{"type", "SkinnedMeshRenderer"},
                                  {"materials",
                                   {{{"shader", "Custom/TextureColor"}},
                                    {{"shader", "Custom/TextureColor"}, {"shaderSupported", false}},
                                    {{"shader", "Mobile/Diffuse"}}}}}}}}}}};
    eng::GameObject* hero = eng::Prefab::Instantiate(model);
    auto* renderer = hero->GetComponentInChildren<eng::SkinnedMeshRenderer>(true);
    auto* flash = hero->AddComponent<ShaderColorChange>();
    EXPECT_EQ(renderer->materials[0]->GetColor("_ColorAddictive"), (eng::Color{0.5f, 0.5f, 0.5f, 0.5f}));
    // A material that does not qualify is not merely left at its old colour: the property is never
    // set on it.
    EXPECT_FALSE(renderer->materials[1]->HasProperty("_ColorAddictive"));
    EXPECT_FALSE(renderer->materials[2]->HasProperty("_ColorAddictive"));
    world.Step(1);
    EXPECT_TRUE(flash->GetEnabled()) << "0.1 s is not past 0.1 s";
    world.Step(1);
    EXPECT_FALSE(flash->GetEnabled()) << "past 0.1 s";
    // Switching off also clears the added colour, so the model does not stay tinted.
    EXPECT_EQ(renderer->materials[0]->GetColor("_ColorAddictive"), (eng::Color{0, 0, 0, 0}));

    flash->mColor = {1, 0, 0, 1};
    // Enabling applies the colour at once, without a step, so mColor has to be set before this
    // line.
    flash->SetEnabled(true);
    EXPECT_EQ(renderer->materials[0]->GetColor("_ColorAddictive"), (eng::Color{1, 0, 0, 1}));
}

TEST_F(EffectTest, TextureColorTintsOnlyItsShaderAndStopsOnAnother) {
    nlohmann::json model = {
        {"name", "m"},
        {"components",
         {{{"type", "MeshRenderer"},
           {"material", {{"shader", "Custom/TextureColor"}, {"colors", {{"_Color", {0.2, 0.3, 0.4, 1}}}}}}},
          {{"type", "TextureColor"}}}}};
    eng::GameObject* go = eng::Prefab::Instantiate(model);
    world.Step();
    auto* tint = go->GetComponent<TextureColor>();
    // The colour found on the material is remembered as the original one, apart from the tints
    // that SetColor applies later.
    EXPECT_EQ(tint->GetOriginalColor(), (eng::Color{0.2f, 0.3f, 0.4f, 1}));
    tint->SetColor({1, 0, 0, 1});
    EXPECT_EQ(go->GetComponent<eng::MeshRenderer>()->GetMaterial()->GetMainColor(), (eng::Color{1, 0, 0, 1}));
    EXPECT_TRUE(tint->GetEnabled());

    eng::GameObject* other = eng::GameObject::Create("other");
    other->AddComponent<eng::MeshRenderer>()->SetMaterial(std::make_shared<eng::Material>("Mobile/Diffuse"));
    // The child joins after the first SetColor, so the second call has to look at the hierarchy
    // again. It meets a renderer with another shader and disables the component.
    other->transform()->SetParent(go->transform());
    tint->SetColor({0, 1, 0, 1});
    EXPECT_FALSE(tint->GetEnabled());
}

TEST_F(EffectTest, UVFlowScrollsAndShadowFollows) {
    eng::GameObject* go = eng::GameObject::Create("water");
    go->AddComponent<eng::MeshRenderer>()->SetMaterial(std::make_shared<eng::Material>());
    auto* flow = go->AddComponent<UVFlow>();
    flow->scrollSpeed = 0.5f;
    eng::GameObject* master = eng::GameObject::Create("master");
    master->transform()->SetPosition({1, 0, 1});
    auto* shadow = eng::GameObject::Create("shadow")->AddComponent<Shadow>();
    shadow->master_ = master;
    world.Step(4);
    // Four steps of 0.1 s at speed 0.5 shift the texture by 0.2. The shadow takes its master's
    // position with a height of 0.5.
    EXPECT_NEAR(go->GetComponent<eng::MeshRenderer>()->GetMaterial()->mainTextureOffset.x, 0.2f, 1e-5);
    EXPECT_TRUE(eng::Math::Approximately(shadow->transform()->GetPosition(), eng::Vector3(1, 0.5f, 1)));
}

// The script state is created after the base fixture and destroyed before it, so the world exists
// for as long as scripts can refer to its objects.
class PickTest : public EffectTest {
  protected:
    PickTest() { LuaManager::Instance().Create(); }
    ~PickTest() override { LuaManager::DestroyInstance(); }
};

TEST_F(PickTest, TakesOverTheModelColliderAndReportsTaps) {
    eng::GameObject* monster = eng::GameObject::Create("monster");
    // The id is text because it is too long for a double. Near 9e17 neighbouring doubles are 128
    // apart, so the final 42 would be lost if a script received it as a number.
    monster->AddComponent<LuaDataComp>()->UID = "900000000000000042";
    eng::GameObject* model = eng::GameObject::Create("model");
    model->transform()->SetParent(monster->transform());
    auto* box = model->AddComponent<eng::BoxCollider>();
    box->center = {0, 1, 0};
    box->size = {1, 2, 1};

    auto* pick = monster->AddComponent<PickComp>();
    // The box on the model is switched off and its centre and size are copied to a new trigger on
    // the monster. Taps then arrive at the object that carries the id.
    pick->AddPick(model);
    EXPECT_FALSE(box->GetEnabled());
    auto* own = monster->GetComponent<eng::BoxCollider>();
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isTrigger);
    EXPECT_EQ(own->center, eng::Vector3(0, 1, 0));
    EXPECT_EQ(own->size, eng::Vector3(1, 2, 1));
    EXPECT_EQ(pick->GetUid(), "900000000000000042");

    // The script function is defined only after AddPick, so it has to be looked up when the tap
    // comes. The message below is the one the engine sends for a click on the collider.
    LuaManager::Instance().DoString("AIModule = { OnPick = function(uid) picked = uid end }");
    monster->SendMessage("OnMouseUpAsButton");
    EXPECT_EQ(LuaManager::Instance().DoString("return picked").front().ToString(), "900000000000000042");
    pick->Reset();
    EXPECT_TRUE(pick->GetUid().empty());
}

TEST_F(PickTest, AModelWithoutABoxIsLogged) {
    auto* pick = eng::GameObject::Create("npc")->AddComponent<PickComp>();
    // Without a box there is nothing to copy. The call logs the model's name and returns with the
    // component not listening for taps.
    pick->AddPick(eng::GameObject::Create("bare"));
    EXPECT_TRUE(world.Logs().Contains("AddPick 找不到点击判定框BoxCollider  name=bare"));
    EXPECT_FALSE(pick->IsListening());
}

TEST_F(EffectTest, DestroyEventRunsOnce) {
    int calls = 0;
    eng::GameObject* go = eng::GameObject::Create("fx");
    go->AddComponent<NcDestroyEvent>()->onDestroyEvt = [&] { ++calls; };
    eng::GameObject::Destroy(go);
    // Destroy is deferred, so frames must pass before the event is due. The second step would
    // reveal a repeated call.
    world.Step(2);
    EXPECT_EQ(calls, 1);

    TronTrailSection empty;
    TronTrailSection made({1, 2, 3}, 4.5f);
    EXPECT_EQ(empty.point, eng::Vector3(0));
    EXPECT_EQ(made.point, eng::Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(made.time, 4.5f);
}

}  // namespace

namespace {

TEST_F(PickTest, ScriptsDriveTheEffectControllerAndReadTheRenderKinds) {
    eng::GameObject* go = eng::Prefab::Instantiate(EffectTemplate(-1));
    // The script finds both objects by name, so these names must match the ones given to
    // GameObject.Find below.
    go->SetName("effect");
    eng::GameObject::Create("bone");
    // The results are kept in script globals so that they outlive this chunk. Reading c.Parent
    // raises an error, and pcall turns it into false instead of ending the chunk.
    LuaManager::Instance().DoString(R"(
        local c = GameObject.Find('effect'):GetComponent('ParticleSystemControler')
        c:InitLevelObject()
        c:OnFpsChanged(20)
        c:SetScale(2)
        c.Parent = GameObject.Find('bone').transform
        size = c.ps_[1].startSize
        level3 = c.levelObject3.activeSelf
        ok = pcall(function() return c.Parent end)
    )");
    // Reads one global by running a short return statement and taking its first result.
    auto value = [](const char* name) {
        return LuaManager::Instance().DoString(std::string("return ") + name).front();
    };
    EXPECT_EQ(value("size").ToNumber(), 4);
    EXPECT_FALSE(value("level3").ToBool());
    EXPECT_FALSE(value("ok").ToBool()) << "Parent is write-only";
    // The script cannot read Parent back, so the C++ side is asked whether the assignment arrived.
    EXPECT_TRUE(go->GetComponent<ParticleSystemControler>()->HasParent());
}

}  // namespace
