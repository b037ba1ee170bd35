/*
 * Checks that renderers, materials, trails and image effects take their values from JSON templates
 * or setters, and that particle systems keep time and report whether they are alive. The fixture
 * registers the component types before a template is built, advances the world 0.25 s per step,
 * and resets the sorting layers afterwards because they are shared static state. The particle
 * tests are plain arithmetic on that step: duration, particle lifetime and the number of steps
 * decide each answer.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Prefab.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/render/ImageEffects.hpp"
#include "engine/render/Material.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/RenderData.hpp"
#include "engine/render/Renderer.hpp"
#include "support/TestWorld.hpp"

namespace {

class RenderDataTest : public ::testing::Test {
  protected:
    // This runs for every test, so the registration has to bear being repeated.
    RenderDataTest() { eng::RegisterRenderDataTypes(); }
    ~RenderDataTest() override { eng::SortingLayer::Reset(); }
    test::TestWorld world{0.25};
};

TEST_F(RenderDataTest, TemplatesBuildRenderersWithTheirOwnMaterials) {
    nlohmann::json t = {{"name", "rock"},
                        {"components",
                         {{{"type", "MeshRenderer"},
                           {"sortingLayerName", "Terrain"},
                           {"sortingOrder", 3},
                           {"materials",
                            {{{"shader", "Custom/TextureColor"},
                              {"shaderSupported", false},
                              {"renderQueue", 3000},
                              {"colors", {{"_Color", {0.5, 0.25, 1, 1}}}},
                              {"floats", {{"_Cutoff", 0.3}}},
                              {"mainTextureOffset", {0.1, 0.2}}},
                             "Mobile/Diffuse"}}}}}};
    eng::GameObject* a = eng::Prefab::Instantiate(t);
    // A second instance of the same template, kept untouched so that the change made to the first
    // one's material below would show here if the two shared it.
    eng::GameObject* b = eng::Prefab::Instantiate(t);
    auto* r = a->GetComponent<eng::MeshRenderer>();
    ASSERT_EQ(r->materials.size(), 2u);
    const eng::Material& m = *r->materials[0];
    EXPECT_EQ(m.shaderName, "Custom/TextureColor");
    EXPECT_FALSE(m.shaderSupported);
    EXPECT_EQ(m.GetRenderQueue(), 3000);
    EXPECT_EQ(m.GetMainColor(), (eng::Color{0.5f, 0.25f, 1, 1}));
    EXPECT_FLOAT_EQ(m.GetFloat("_Cutoff"), 0.3f);
    EXPECT_EQ(m.mainTextureOffset, eng::Vector2(0.1f, 0.2f));
    // A material written as a bare string in the template gives only the shader name; the rest
    // keeps its defaults, such as the render queue.
    EXPECT_EQ(r->materials[1]->shaderName, "Mobile/Diffuse");
    EXPECT_EQ(r->materials[1]->GetRenderQueue(), eng::Material::kDefaultQueue);
    EXPECT_EQ(r->GetSortingLayerName(), "Terrain");
    EXPECT_EQ(r->GetSortingLayerID(), eng::SortingLayer::NameToID("Terrain"));
    EXPECT_EQ(r->sortingOrder, 3);

    r->materials[0]->SetMainColor({0, 0, 0, 1});
    EXPECT_EQ(b->GetComponent<eng::MeshRenderer>()->materials[0]->GetMainColor(),
              (eng::Color{0.5f, 0.25f, 1, 1}))
        << "each instance has its own materials";
    EXPECT_EQ(eng::TypeRegistry::Instance().Find("Renderer")->factory, nullptr)
        << "the base kind cannot be added";
}

TEST_F(RenderDataTest, MaterialPropertiesAndCopies) {
    eng::Material m("Custom/TextureColor");
    EXPECT_FALSE(m.HasProperty("_ColorAddictive"));
    EXPECT_EQ(m.GetColor("_ColorAddictive"), (eng::Color{1, 1, 1, 1})) << "unset colours read white";
    m.SetColor("_ColorAddictive", {0.1f, 0.2f, 0.3f, 0.4f});
    m.SetVector("_Wind", {1, 2, 3, 4});
    // A colour can be read back as a vector, component by component, so the two kinds of access
    // meet in the same property.
    EXPECT_EQ(m.GetVector("_ColorAddictive"), eng::Vector4(0.1f, 0.2f, 0.3f, 0.4f));
    auto copy = m.Clone();
    // Writing to the clone must not reach the original, while properties that were not touched,
    // such as the colour, were carried over.
    copy->SetVector("_Wind", {0, 0, 0, 0});
    EXPECT_EQ(m.GetVector("_Wind"), eng::Vector4(1, 2, 3, 4));
    EXPECT_EQ(copy->GetColor("_ColorAddictive"), m.GetColor("_ColorAddictive"));
}

TEST_F(RenderDataTest, SortingLayersKeepTheirOrder) {
    EXPECT_EQ(eng::SortingLayer::NameToID("Default"), 0);
    const int terrain = eng::SortingLayer::NameToID("Terrain");
    const int ui = eng::SortingLayer::NameToID("UI");
    // An id identifies a layer and its value gives its place in the order, so the order is
    // compared through the values and not through the ids.
    EXPECT_LT(eng::SortingLayer::GetLayerValueFromID(terrain), eng::SortingLayer::GetLayerValueFromID(ui));
    EXPECT_EQ(eng::SortingLayer::IDToName(ui), "UI");
    eng::GameObject* go = eng::GameObject::Create("r");
    auto* r = go->AddComponent<eng::SkinnedMeshRenderer>();
    // Id 99 was not obtained from any layer name; the renderer keeps the layer it started with.
    r->SetSortingLayerID(99);
    EXPECT_EQ(r->GetSortingLayerName(), "Default") << "unknown ids are ignored";
}

TEST_F(RenderDataTest, ASingleCycleLivesForItsDurationAndTheLastParticle) {
    nlohmann::json t = {{"name", "ps"},
                        {"components",
                         {{{"type", "ParticleSystem"},
                           {"loop", false},
                           {"duration", 1},
                           {"startLifetime", 0.5},
                           {"startSize", 2},
                           {"simulationSpace", "World"},
                           {"shape", {{"shapeType", "Box"}, {"box", {1, 2, 3}}, {"enabled", false}}}}}}};
    auto* ps = eng::Prefab::Instantiate(t)->GetComponent<eng::ParticleSystem>();
    // Enum fields are given by name in the template, and the nested shape object fills the shape's
    // own fields.
    EXPECT_EQ(ps->simulationSpace, eng::ParticleSystemSimulationSpace::World);
    EXPECT_EQ(ps->shape.shapeType, eng::ParticleSystemShapeType::Box);
    EXPECT_FALSE(ps->shape.enabled);
    EXPECT_EQ(ps->shape.box, eng::Vector3(1, 2, 3));
    EXPECT_TRUE(ps->isPlaying()) << "plays on awake";
    // The single cycle ends at 1 s, but a particle born at its end lives 0.5 s more. At 1.25 s the
    // system is thus still alive with its time held at the duration, and at 1.5 s it is finished
    // and stopped without a call to Stop.
    world.Step(5);  // 1.25 s
    EXPECT_TRUE(ps->IsAlive());
    EXPECT_FLOAT_EQ(ps->GetTime(), 1);
    world.Step(1);  // 1.5 s
    EXPECT_FALSE(ps->IsAlive());
    EXPECT_TRUE(ps->isStopped());
}

TEST_F(RenderDataTest, PauseHoldsTimeStopLetsParticlesDieAndDeactivationClears) {
    eng::GameObject* go = eng::GameObject::Create("ps");
    auto* ps = go->AddComponent<eng::ParticleSystem>();
    ps->startLifetime = 0.5f;
    // Two steps bring the time to 0.5 s. The four paused steps that follow last 1 s, twice a
    // particle's lifetime, so both the unchanged time and the living particles show that the pause
    // holds everything.
    world.Step(2);
    ps->Pause();
    world.Step(4);
    EXPECT_TRUE(ps->isPaused());
    EXPECT_TRUE(ps->IsAlive());
    EXPECT_FLOAT_EQ(ps->GetTime(), 0.5f);
    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
    ps->Stop();
    EXPECT_TRUE(ps->IsAlive()) << "particles made before Stop live on";
    // Two steps are 0.5 s, the full lifetime, so even a particle made just before Stop is gone.
    world.Step(2);
    EXPECT_FALSE(ps->IsAlive());

    ps->Play();
    go->SetActive(false);
    // Deactivation clears the particles at once; no step is needed, unlike after Stop.
    EXPECT_FALSE(ps->IsAlive());
    ps->Play();
    EXPECT_FALSE(ps->isPlaying()) << "an inactive system does not play";
    go->SetActive(true);
    EXPECT_TRUE(ps->isPlaying()) << "plays on awake again";
}

TEST_F(RenderDataTest, ChildrenCountUnlessLeftOut) {
    eng::GameObject* root = eng::GameObject::Create("root");
    auto* parent = root->AddComponent<eng::ParticleSystem>();
    // One cycle of 0.25 s with particles that do not last: the parent itself is finished well
    // within the two steps, or 0.5 s, below. The child keeps the default looping, so only it can
    // keep the pair alive.
    parent->loop = false;
    parent->duration = 0.25f;
    parent->startLifetime = 0;
    eng::GameObject* child = eng::GameObject::Create("child");
    child->transform()->SetParent(root->transform());
    auto* sub = child->AddComponent<eng::ParticleSystem>();
    world.Step(2);
    EXPECT_FALSE(parent->IsAlive(false));
    EXPECT_TRUE(parent->IsAlive(true)) << "the looping child still lives";
    // The flag passes the call on to the child, whose existing particles outlast a Stop. Clear
    // then removes them, and with emission already stopped the child is dead without another step.
    parent->Stop(true);
    EXPECT_TRUE(sub->IsAlive());
    parent->Clear(true);
    EXPECT_FALSE(sub->IsAlive());
}

TEST_F(RenderDataTest, TrailsAndImageEffectsAreData) {
    nlohmann::json t = {{"name", "blade"},
                        {"components",
                         {{{"type", "TrailRenderer"}, {"startWidth", 0.5}, {"endWidth", 0.1}, {"time", 0.3}},
                          {{"type", "Vignette"}, {"intensity", 0.4}}}}};
    // One template can carry several components; each takes the fields of its own entry, whatever
    // its kind.
    eng::GameObject* go = eng::Prefab::Instantiate(t);
    auto* trail = go->GetComponent<eng::TrailRenderer>();
    EXPECT_FLOAT_EQ(trail->startWidth, 0.5f);
    EXPECT_FLOAT_EQ(trail->endWidth, 0.1f);
    EXPECT_FLOAT_EQ(trail->time, 0.3f);
    EXPECT_FLOAT_EQ(go->GetComponent<eng::Vignette>()->intensity, 0.4f);
}

}  // namespace
