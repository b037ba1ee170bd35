/*
 * Exercises the scene side of Helper on real objects in a test world: hierarchy search and
 * placement, transforms, time labels, component sets, materials, particles and camera effects.
 * Tests build small object trees by hand or from JSON prefabs, call one helper and read the result
 * back from the components. The fixture registers the component types and resets the static state
 * of Helper around a test. Tests that change other global state, such as the application directory
 * or the sorting layers, restore it at their end.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/Resources.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/device/Application.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/ImageEffects.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/RenderData.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "src/script/LuaMonoBehavior.hpp"
#include "src/util/Helper.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

namespace {

// Stand-ins for the components of other folders that the entity sets add by name.
struct ResetCounter : eng::Behaviour {
    // Counts the Reset messages that arrive, which lets a test tell a component that was reset
    // again from one that was merely found.
    int resets = 0;
    void Reset() { ++resets; }
};
// Separate types are needed so that GetComponent can tell the four fakes apart; they share only
// the counter.
struct FakeNav final : ResetCounter {};
struct FakeStates final : ResetCounter {};
struct FakeEvents final : ResetCounter {};
struct FakePick final : ResetCounter {};

// Registers T under the name that the entity sets ask for and routes the "Reset" message to its
// counter. The registry is a single instance that outlives a test, so a name already taken is left
// as it is. The tests then find a fake by its C++ type only if that type was the one registered
// under the name.
template <class T>
void RegisterFake(const char* name) {
    auto& registry = eng::TypeRegistry::Instance();
    if (registry.Find(name)) return;
    registry.Register<T>(name).messages["Reset"] = eng::MessageOf(&T::Reset);
}

// Registers the render and UI types before any test body runs, because the prefabs below name
// their components as text, for example "UILabel". The destructor resets Helper while the world
// member still exists, as members are destroyed after the destructor body.
class HelperSceneTest : public ::testing::Test {
  protected:
    HelperSceneTest() {
        eng::RegisterRenderDataTypes();
        eng::RegisterUITypes();
        Helper::ResetFields();
        Helper::ResetSceneServices();
    }
    ~HelperSceneTest() override {
        Helper::ResetFields();
        Helper::ResetSceneServices();
    }

    static eng::GameObject* Child(eng::GameObject* parent, const char* name) {
        eng::GameObject* go = eng::GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        return go;
    }

    test::TestWorld world;
};

TEST_F(HelperSceneTest, GetChildSearchesDepthFirstInChildOrder) {
    eng::GameObject* root = eng::GameObject::Create("root");
    eng::GameObject* a = Child(root, "A");
    // Two objects share the name B: this one at root/A/X/B, three levels down, and one directly
    // under root. Only a depth-first search reaches the deeper one first; a level-by-level search
    // would return the other.
    eng::GameObject* deep = Child(Child(a, "X"), "B");
    eng::GameObject* shallow = Child(root, "B");

    EXPECT_EQ(Helper::GetChild(root->transform(), "B"), deep->transform())
        << "the grandchild of the earlier child comes before the later child";
    EXPECT_EQ(Helper::GetChild(root->transform(), "root"), root->transform()) << "the start counts";
    EXPECT_EQ(Helper::GetChild(root->transform(), "none"), nullptr);
    EXPECT_EQ(Helper::GetChild(nullptr, "B"), nullptr);
    EXPECT_EQ(Helper::GetChildByName(root, "B"), deep);
    EXPECT_EQ(Helper::GetChildByName(nullptr, "B"), nullptr);
    EXPECT_EQ(Helper::GetTransChildByName(a->transform(), "B"), deep->transform());

    // The list starts with an entry of its own to show that GetChildren appends and does not clear
    // what the caller passes in.
    std::vector<eng::Transform*> all{root->transform()};
    Helper::GetChildren(root->transform(), "B", all);
    EXPECT_EQ(all, (std::vector<eng::Transform*>{root->transform(), deep->transform(), shallow->transform()}))
        << "appended in the same order";
}

TEST_F(HelperSceneTest, StructureHelpersPlaceChildrenAtTheParentsOrigin) {
    eng::GameObject* parent = eng::GameObject::Create("parent");
    parent->SetLayer(5);
    // The parent sits away from the origin, and the child starts with its own position and a scale
    // of 4. That way the zero local position, unit scale and layer 5 checked below can only come
    // from AddChild.
    parent->transform()->SetPosition({10, 0, 0});
    eng::GameObject* go = eng::GameObject::Create("go");
    go->transform()->SetPosition({1, 2, 3});
    go->transform()->SetLocalScale(eng::Vector3(4));
    Helper::AddChild(parent, go);
    EXPECT_EQ(go->transform()->GetParent(), parent->transform());
    EXPECT_EQ(go->transform()->GetLocalPosition(), eng::Vector3(0));
    EXPECT_EQ(go->transform()->GetLocalScale(), eng::Vector3(1));
    EXPECT_EQ(go->GetLayer(), 5);

    eng::GameObject* bone = Child(parent, "bone");
    eng::GameObject* sword = eng::GameObject::Create("sword");
    // The turn of 30 degrees gives AttackBone something to clear; with an unturned sword the
    // identity check below would prove nothing.
    sword->transform()->SetLocalRotation(eng::Math::Euler(0, 30, 0));
    Helper::AttackBone(bone->transform(), sword->transform());
    EXPECT_EQ(sword->transform()->GetParent(), bone->transform());
    EXPECT_TRUE(eng::Math::Approximately(sword->transform()->GetLocalRotation(), eng::Math::Identity));

    Helper::DestroyObjAllChild(parent);
    // Destruction may only be queued by the helper, so the world takes a step before the children
    // are counted.
    world.Step();
    EXPECT_EQ(parent->transform()->GetChildCount(), 0);
}

TEST_F(HelperSceneTest, AddChildFromTemplateGivesTheComponent) {
    test::TempDir dir{"helperscene"};
    // Resource paths resolve below this directory, so "ui/Tip" is read from
    // Resources/ui/Tip.prefab in the temporary folder. The setting is global and is put back at
    // the end of the test.
    eng::Application::appDir = dir.path();
    // The position of 5, 5, 5 is there to be overwritten: the instance must end at the parent's
    // origin.
    dir.Write("Resources/ui/Tip.prefab",
              R"({"name": "Tip", "position": [5, 5, 5], "components": [{"type": "UILabel", "text": "hi"}]})");
    eng::Resources::Reset();
    eng::GameObject* parent = eng::GameObject::Create("panel");
    parent->SetLayer(8);
    auto* label = Helper::AddChild<eng::UILabel>(parent, "ui/Tip");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "hi");
    EXPECT_EQ(label->gameObject()->GetLayer(), 8);
    EXPECT_EQ(label->transform()->GetLocalPosition(), eng::Vector3(0));
    auto* sprite = Helper::AddChild2<eng::UISprite>(parent, "ui/Tip");
    ASSERT_NE(sprite, nullptr) << "AddChild2 adds what the template lacks";
    // AddChild gives null both when the template lacks the component and when the template itself
    // is missing, so callers can't tell the two cases apart from the result.
    EXPECT_EQ(Helper::AddChild<eng::UISprite>(parent, "ui/Tip"), nullptr);
    EXPECT_EQ(Helper::AddChild<eng::UILabel>(parent, "ui/Missing"), nullptr);

    dir.Write("Resources/SO/Weapons.txt", "blade");
    EXPECT_EQ(Helper::LoadSO<eng::TextAsset>("Weapons")->text(), "blade")
        << "no bundle: the built-in SO folder";
    eng::Resources::Reset();
    eng::Application::appDir = ".";
}

// One row of the distance check. The limit is compared with the squared distance, so a minDistance
// of 4 stands for two units, not four.
struct OffsetCase {
    float distance;
    float minDistance;
    bool moves;
};

class HelperOffsetTest : public HelperSceneTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(HelperOffsetTest, MovesOnlyBeyondTheSquaredMinimum) {
    eng::GameObject* target = eng::GameObject::Create("target");
    eng::GameObject* source = eng::GameObject::Create("source");
    target->transform()->SetPosition({GetParam().distance, 0, 0});
    // The source stays at the origin, so a target that moves lands exactly on the offset, (0, 1,
    // 0); one that does not keeps its starting x.
    Helper::SetObjectPositionOffset(target, source->transform(), {0, 1, 0}, GetParam().minDistance);
    const eng::Vector3 expected =
        GetParam().moves ? eng::Vector3(0, 1, 0) : eng::Vector3(GetParam().distance, 0, 0);
    EXPECT_EQ(target->transform()->GetPosition(), expected);
}

// The third row fixes the comparison as strict. The last two show that a limit of zero or below
// lets a distance as small as 0.1 through, since 0.01 is above both 0 and -1.
INSTANTIATE_TEST_SUITE_P(Distances, HelperOffsetTest,
                         ::testing::Values(OffsetCase{2.5f, 4, true},   // 6.25 > 4
                                           OffsetCase{1.5f, 4, false},  // 2.25 <= 4
                                           OffsetCase{2.0f, 4, false},  // 4 is not above 4
                                           OffsetCase{0.1f, 0, true}, OffsetCase{0.1f, -1, true}));

TEST_F(HelperSceneTest, TransformsReadAndWriteLocalOrWorld) {
    eng::GameObject* parent = eng::GameObject::Create("p");
    parent->transform()->SetPosition({1, 0, 0});
    parent->transform()->SetLocalScale(eng::Vector3(2));
    eng::GameObject* go = Child(parent, "c");
    // A local (1, 1, 1) is doubled by the parent's scale and shifted by its position: 1 * 2 + 1 =
    // 3 on x, and 2 on the other axes.
    Helper::SetObjectPosition(go, {1, 1, 1}, true);
    EXPECT_EQ(Helper::GetObjectPosition(go, false), eng::Vector3(3, 2, 2));
    // The reverse path: world zero lies one unit left of the parent, and dividing by the scale
    // gives (0 - 1) / 2 = -0.5.
    Helper::SetObjectPosition(go, {0, 0, 0}, false);
    EXPECT_EQ(Helper::GetObjectPosition(go, true), eng::Vector3(-0.5f, 0, 0));
    Helper::SetObjectScale(go, 3);
    EXPECT_FLOAT_EQ(Helper::GetObjectScale(go, true), 3);
    // The local scale of 3 times the parent's 2 gives 6 in the world.
    EXPECT_FLOAT_EQ(Helper::GetObjectScale(go, false), 6);
    EXPECT_EQ(Helper::GetObjectPosition(nullptr, false), eng::Vector3(0));

    const eng::Quaternion q = eng::Math::Euler(0, 45, 0);
    eng::GameObject* other = eng::GameObject::Create("o");
    // Null entries are skipped without ending the list: the object after the first null must still
    // be turned.
    Helper::MultiSetRotation(q, go, nullptr, other, nullptr);
    EXPECT_TRUE(eng::Math::Approximately(Helper::GetObjectRotation(go, false), q));
    EXPECT_TRUE(eng::Math::Approximately(Helper::GetObjectRotation(other, true), q));
    EXPECT_TRUE(eng::Math::Approximately(Helper::CalcCamearRotation(), eng::Math::Identity))
        << "no main camera";
}

TEST_F(HelperSceneTest, MinimapMarkerTurnsWithTheModelAgainstTheCamera) {
    eng::GameObject* cam = eng::GameObject::Create("cam");
    // The tag is what makes this the main camera. Without one, CalcCamearRotation falls back to
    // the identity, as the test above shows.
    cam->SetTag("MainCamera");
    cam->AddComponent<eng::Camera>();
    cam->transform()->SetEulerAngles({0, 30, 0});
    eng::GameObject* model = eng::GameObject::Create("model");
    model->transform()->SetEulerAngles({0, 100, 0});
    eng::GameObject* flag = eng::GameObject::Create("flag");
    Helper::SetSmallMapObjectRotation(flag, model);
    // The marker turns about z by the camera's yaw minus the model's yaw minus a half turn. Here
    // that is 30 - 100 - 180 = -250, the same heading as 110, and both sides have to be in the
    // same angle range to be compared.
    EXPECT_NEAR(flag->transform()->GetLocalEulerAngles().z, eng::Math::NormalizeAngle(30 - 100 - 180), 1e-3);
    EXPECT_TRUE(eng::Math::Approximately(Helper::CalcCamearRotation(), cam->transform()->GetRotation()));
}

struct TimeCase {
    float seconds;
    const char* text;
};

class HelperTimeTextTest : public HelperSceneTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(HelperTimeTextTest, WritesTheDurationAsATimeSpan) {
    EXPECT_EQ(Helper::FormatTimeSpan(GetParam().seconds), GetParam().text);
}

// 90061 seconds are 86400 + 3600 + 60 + 1, so a day part and a point come before the hours. A
// fraction is written with seven digits and is left out when it is zero. The two fractions used,
// 0.5 and 0.25, are exact as floats, so no rounding shows up in the text.
INSTANTIATE_TEST_SUITE_P(Durations, HelperTimeTextTest,
                         ::testing::Values(TimeCase{3725, "01:02:05"}, TimeCase{0, "00:00:00"},
                                           TimeCase{90061, "1.01:01:01"}, TimeCase{-5, "-00:00:05"},
                                           TimeCase{1.5f, "00:00:01.5000000"},
                                           TimeCase{59.25f, "00:00:59.2500000"}));

TEST_F(HelperSceneTest, SetTimeTextPutsPrefixAndSuffixAround) {
    auto* label = eng::GameObject::Create("l")->AddComponent<eng::UILabel>();
    // An absent prefix or suffix adds nothing, so the label holds the bare duration.
    Helper::SetTimeText(label, 3725, std::nullopt, std::nullopt);
    EXPECT_EQ(label->text(), "01:02:05");
    Helper::SetTimeText(label, 61, "剩余 ", "!");
    EXPECT_EQ(label->text(), "剩余 00:01:01!");
    Helper::SetTimeText(nullptr, 1, std::nullopt, std::nullopt);  // no label: nothing
}

TEST_F(HelperSceneTest, EntitySetsEnsureAndResetTheirComponents) {
    // The fakes must be registered before the first Init call, because the entity sets look these
    // components up by name. The spelling has to match the names used there, odd ones included.
    RegisterFake<FakeNav>("NavigationComp");
    RegisterFake<FakeStates>("AvartarStateManager");
    RegisterFake<FakeEvents>("AnimationEventSimulator");
    RegisterFake<FakePick>("PickComp");

    eng::GameObject* dummy = eng::GameObject::Create("dummy");
    Helper::InitDummy(dummy);
    // The second call is the point of the test: components that exist are kept and reset again.
    // Hence one FakeNav with a count of 2, not two with a count of 1 each.
    Helper::InitDummy(dummy);
    auto* agent = dummy->GetComponent<eng::NavMeshAgent>();
    ASSERT_NE(agent, nullptr);
    EXPECT_FLOAT_EQ(agent->radius, 0);
    EXPECT_FLOAT_EQ(agent->speed, 5.5f);
    EXPECT_FLOAT_EQ(agent->stoppingDistance, 0.1f);
    EXPECT_FLOAT_EQ(agent->acceleration, 300);
    EXPECT_FLOAT_EQ(agent->angularSpeed, 1200);
    auto* audio = dummy->GetComponent<eng::AudioSource>();
    ASSERT_NE(audio, nullptr);
    EXPECT_FALSE(audio->playOnAwake);
    EXPECT_EQ(audio->clip, nullptr);
    EXPECT_EQ(dummy->GetComponents<FakeNav>().size(), 1u) << "ensured, not added twice";
    EXPECT_EQ(dummy->GetComponent<FakeNav>()->resets, 2);
    EXPECT_EQ(dummy->GetComponent<FakeStates>()->resets, 2);
    EXPECT_EQ(dummy->GetComponent<FakeEvents>()->resets, 2);
    EXPECT_EQ(dummy->GetComponent<FakePick>()->resets, 2);

    // Monsters share the acceleration of 300 with the dummy, but not its speed: 5.5 is set for the
    // dummy only, and here the agent stays at 3.5.
    eng::GameObject* monster = eng::GameObject::Create("monster");
    Helper::InitMonster(monster);
    EXPECT_FLOAT_EQ(monster->GetComponent<eng::NavMeshAgent>()->speed, 3.5f)
        << "a monster keeps its agent's speed";
    EXPECT_FLOAT_EQ(monster->GetComponent<eng::NavMeshAgent>()->acceleration, 300);

    // An NPC gets the state component but neither a navigation agent nor an audio source, so code
    // that handles NPCs must not count on those two.
    eng::GameObject* npc = eng::GameObject::Create("npc");
    Helper::InitNPC(npc);
    EXPECT_EQ(npc->GetComponent<eng::NavMeshAgent>(), nullptr);
    EXPECT_EQ(npc->GetComponent<eng::AudioSource>(), nullptr);
    EXPECT_NE(npc->GetComponent<FakeStates>(), nullptr);

    eng::GameObject* collect = eng::GameObject::Create("collect");
    Helper::InitCollect(collect);
    EXPECT_NE(collect->GetComponent<FakeNav>(), nullptr);
    EXPECT_NE(collect->GetComponent<FakePick>(), nullptr);
    EXPECT_EQ(collect->GetComponent<FakeStates>(), nullptr);

    // The identifier is passed as text and must come back with all 18 digits. A double could not
    // hold it exactly, since its whole numbers are exact only up to about 9.007e15.
    Helper::AddLuaDataComp(collect, "123456789012345678", true);
    auto* data = collect->GetComponent<LuaDataComp>();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->UID, "123456789012345678");
    EXPECT_TRUE(data->InterruptAttack);
    Helper::InitDummy(nullptr);  // nothing for a missing object
}

TEST_F(HelperSceneTest, ModelColoursAndQueuesReachActiveRenderersOnly) {
    // The doubled braces matter. nlohmann::json reads a brace list as an object when all its
    // elements are pairs that start with a string, so the extra pair of braces around a component
    // or child list is what keeps it an array. The three children cover an active skinned mesh
    // with two materials, an inactive mesh and a particle renderer.
    nlohmann::json t = {
        {"name", "model"},
        {"children",
         {{{"name", "body"}, {"components", {{{"type", "SkinnedMeshRenderer"}, {"materials", {"A", "B"}}}}}},
          {{"name", "hidden"},
           {"active", false},
           {"components", {{{"type", "MeshRenderer"}, {"materials", {"C"}}}}}},
          {{"name", "sparks"},
           {"components", {{{"type", "ParticleSystemRenderer"}, {"materials", {"D"}}}}}}}}};
    eng::GameObject* model = eng::Prefab::Instantiate(t);
    auto* body = model->GetComponentInChildren<eng::SkinnedMeshRenderer>();
    // The flag includes inactive objects; without it the search would pass over the hidden child
    // and the checks below would dereference null.
    auto* hidden = model->GetComponentInChildren<eng::MeshRenderer>(true);
    auto* sparks = model->GetComponentInChildren<eng::ParticleSystemRenderer>();
    const eng::Color red{1, 0, 0, 1};
    Helper::SetModelColor(model, 1, 0, 0, 1);
    EXPECT_EQ(body->materials[0]->GetMainColor(), red);
    EXPECT_EQ(body->materials[1]->GetMainColor(), red);
    // The property being absent proves that no colour was ever written, which a comparison with
    // some default colour could not show.
    EXPECT_FALSE(hidden->materials[0]->HasProperty("_Color"));
    EXPECT_FALSE(sparks->materials[0]->HasProperty("_Color")) << "only mesh and skinned mesh renderers";

    Helper::SetModelColorEx(model, 0, 1, 0, 1);
    EXPECT_EQ(body->materials[0]->GetMainColor(), red);
    EXPECT_EQ(body->materials[1]->GetMainColor(), (eng::Color{0, 1, 0, 1})) << "the last material only";

    // The queue reaches further than the colour does: the particle renderer is changed as well.
    // The inactive child is left alone in both cases.
    Helper::SetObjectRenderQueue(model, 3100);
    EXPECT_EQ(body->materials[0]->GetRenderQueue(), 3100);
    EXPECT_EQ(sparks->materials[0]->GetRenderQueue(), 3100);
    EXPECT_EQ(hidden->materials[0]->GetRenderQueue(), eng::Material::kDefaultQueue);
}

TEST_F(HelperSceneTest, ParticleScaleFollowsSpaceAndShape) {
    // The root system has an enabled box shape and no simulation space of its own. The child
    // differs in two ways, world space and a disabled shape, so its size and its box each test a
    // separate condition. The trail has no particle system at all.
    nlohmann::json t = {
        {"name", "fx"},
        {"components",
         {{{"type", "ParticleSystem"},
           {"startSize", 2},
           {"shape", {{"shapeType", "Box"}, {"box", {1, 1, 1}}}}}}},
        {"children",
         {{{"name", "world"},
           {"active", false},
           {"components",
            {{{"type", "ParticleSystem"},
              {"startSize", 2},
              {"simulationSpace", "World"},
              {"shape", {{"shapeType", "Box"}, {"enabled", false}}}}}}},
          {{"name", "trail"},
           {"components", {{{"type", "TrailRenderer"}, {"startWidth", 1}, {"endWidth", 0.5}}}}}}}};
    eng::GameObject* go = eng::Prefab::Instantiate(t);
    // With a factor of 2 the root's size goes from 2 to 4 and its box from 1 to 2, while the trail
    // widths 1 and 0.5 become 2 and 1.
    Helper::SetParticleScale(go, 2);
    // The child system is inactive, so it is found only with the flag set. The root's own system
    // comes first in the result, which the indexes below rely on.
    auto systems = go->GetComponentsInChildren<eng::ParticleSystem>(true);
    ASSERT_EQ(systems.size(), 2u);
    EXPECT_FLOAT_EQ(systems[0]->startSize, 4);
    EXPECT_EQ(systems[0]->shape.box, eng::Vector3(2));
    EXPECT_FLOAT_EQ(systems[1]->startSize, 2) << "world space keeps its size";
    EXPECT_EQ(systems[1]->shape.box, eng::Vector3(1)) << "a disabled shape keeps its box";
    auto* trail = go->GetComponentInChildren<eng::TrailRenderer>();
    EXPECT_FLOAT_EQ(trail->startWidth, 2);
    EXPECT_FLOAT_EQ(trail->endWidth, 1);
}

TEST_F(HelperSceneTest, TerrainAndFadeBlack) {
    // InitTerrain takes no argument, so the renderer has to hang below an object named CJ before
    // the call.
    eng::GameObject* cj = eng::GameObject::Create("CJ");
    auto* ground = Child(cj, "ground")->AddComponent<eng::MeshRenderer>();
    Helper::InitTerrain();
    EXPECT_EQ(ground->GetSortingLayerName(), "Terrain");

    Helper::SetCameraFadeBlack(0.5f);  // no main camera: nothing
    eng::GameObject* cam = eng::GameObject::Create("cam");
    cam->SetTag("MainCamera");
    cam->AddComponent<eng::Camera>();
    Helper::SetCameraFadeBlack(0.7f);
    auto* vignette = cam->GetComponent<eng::Vignette>();
    ASSERT_NE(vignette, nullptr);
    EXPECT_TRUE(vignette->GetEnabled());
    EXPECT_FLOAT_EQ(vignette->intensity, 0.7f);
    // Switching the effect off by hand shows that a later call turns it on again, even for an
    // intensity of 0. The same Vignette is reused, so the count stays at 1.
    vignette->SetEnabled(false);
    Helper::SetCameraFadeBlack(0);
    EXPECT_TRUE(vignette->GetEnabled());
    EXPECT_EQ(cam->GetComponents<eng::Vignette>().size(), 1u);
    // Sorting layers are global, so they are reset here for the tests that follow.
    eng::SortingLayer::Reset();
}

TEST_F(HelperSceneTest, HalfScreenSpansAtTheNearPlane) {
    eng::GameObject* cam = eng::GameObject::Create("cam");
    auto* camera = cam->AddComponent<eng::Camera>();
    camera->orthographic = true;
    // The orthographic size is half the height of the view, so the half span in y is 5. The half
    // span in x is that times the aspect ratio; a 16:9 screen would give about 8.89. A null camera
    // gives 0.
    camera->orthographicSize = 5;
    EXPECT_NEAR(Helper::GetHalfScreenInWorldSpaceY(camera), 5, 1e-3);
    EXPECT_NEAR(Helper::GetHalfScreenInWorldSpaceX(camera), 5.f * eng::Screen::width / eng::Screen::height,
                1e-2);
    EXPECT_FLOAT_EQ(Helper::GetHalfScreenInWorldSpaceX(nullptr), 0);
}

TEST_F(HelperSceneTest, CameraMoveNotificationCallsEverySubscriber) {
    float sum = 0;
    int calls = 0;
    // The id must be known before the second subscriber is added, since that one captures it by
    // reference to unsubscribe the first.
    const int a = Helper::eCameraMove.Add([&](float x, float y) { sum += x + y; });
    Helper::eCameraMove.Add([&](float, float) {
        ++calls;
        Helper::eCameraMove.Remove(a);  // unsubscribing during the call is safe
    });
    // The first call reaches both subscribers: the sum becomes 1 + 2 = 3, and the second one
    // removes the first. The next call reaches only the second, so the sum stays at 3 while the
    // call count rises to 2. It also removes an id that is already gone, which must do no harm.
    Helper::FireCameraMove(1, 2);
    Helper::FireCameraMove(1, 2);
    EXPECT_FLOAT_EQ(sum, 3);
    EXPECT_EQ(calls, 2);
}

}  // namespace
