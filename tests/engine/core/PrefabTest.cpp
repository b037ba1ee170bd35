// Templates: unknown keys fail before anything is built, references by path inside a template,
// and copies of scene objects.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/core/World.hpp"
#include "support/TestWorld.hpp"

namespace {

// Has two reference fields of different component types, so a path in a template must be turned
// into the right component of the object it names, not just into the object.
class Follower final : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "Follower"; }
    eng::Ref<eng::Transform> target;
    eng::Ref<eng::AudioSource> sound;
};

class PrefabTest : public ::testing::Test {
  protected:
    // The type registry is a singleton that outlives each test, so Follower is registered only if
    // an earlier test has not done it. The field names given here are the keys a template may use,
    // and they also appear in the log messages about paths that fail.
    PrefabTest() {
        eng::RegisterAudioTypes();
        auto& registry = eng::TypeRegistry::Instance();
        if (!registry.Find("Follower")) {
            eng::TypeInfo& info = registry.Register<Follower>("Follower");
            info.fields["target"] = eng::ReferenceField(&Follower::target, "target");
            info.fields["sound"] = eng::ReferenceField(&Follower::sound, "sound");
        }
    }
    test::TestWorld world;
};

// The expected texts are searched for within the error, so a case may leave out the file name or
// the suggestion. An empty expectation is stricter: the error must then be exactly empty.
TEST_F(PrefabTest, UnknownKeysAreErrorsNamingTheFileTheKeyAndTheNearestKey) {
    struct Case {
        const char* json;
        const char* expect;  // empty: no error
    } cases[] = {
        {R"({"name": "ok", "components": [{"type": "AudioSource", "volume": 0.5}], "children": [{"name": "c"}]})",
         ""},
        {R"({"name": "a", "postion": [0, 0, 0]})",
         R"(crate.prefab: unknown key "postion" in the root (did you mean "position"?))"},
        {R"({"name": "a", "children": [{"name": "b", "childs": []}]})",
         R"(unknown key "childs" in the root.children[0])"},
        {R"({"components": [{"type": "AudioSource", "volum": 1}]})",
         R"(unknown key "volum" in the root.components[0] (did you mean "volume"?))"},
        // Every behaviour may start switched off; a key near that is named with it.
        {R"({"components": [{"type": "AudioSource", "enabled": false}]})", ""},
        {R"({"components": [{"type": "AudioSource", "enable": false}]})",
         R"(unknown key "enable" in the root.components[0] (did you mean "enabled"?))"},
        {R"({"components": [{"type": "NoSuchKind", "anything": 1}]})", ""},  // logged and skipped when built
    };
    for (const auto& c : cases) {
        const std::string error = eng::Prefab::CheckKeys(nlohmann::json::parse(c.json), "crate.prefab");
        if (!*c.expect)
            EXPECT_EQ(error, "") << c.json;
        else
            EXPECT_NE(error.find(c.expect), std::string::npos) << c.json << " -> " << error;
    }
    // The misspelt key sits in a child while the root itself is sound. The object count must not
    // change, so the whole description has to be checked before the root is created.
    const std::size_t before = eng::World::Instance().Objects().size();
    EXPECT_EQ(eng::Prefab::Instantiate(nlohmann::json::parse(R"({"name": "x", "children": [{"nme": "y"}]})"),
                                       nullptr, "crate.prefab"),
              nullptr);
    EXPECT_EQ(eng::World::Instance().Objects().size(), before) << "nothing is built";
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Error, R"(unknown key "nme")"));
}

// What a publish refuses and the client leaves out: component types it cannot add, with the nearest
// one; values of the wrong kind where a list or an object belongs.
TEST_F(PrefabTest, UnknownComponentTypesNameTheNearestOne) {
    // Runs the same document through both checks. A component that cannot be added fails only
    // CheckTemplate, whereas a value of the wrong shape, such as text where a list belongs, fails
    // both because nothing can be built from it.
    struct Case {
        const char* json;
        const char* strict;  // CheckTemplate's error
        const char* plain;   // CheckKeys' error (the client builds the rest)
    } cases[] = {
        {R"({"components": [{"type": "AudioSorce"}]})",
         R"(crate.prefab: the root.components[0]: "AudioSorce" is not a component type (did you mean "AudioSource"?))",
         ""},
        {R"({"children": [{"components": [{"type": 5}]}]})",
         R"(the root.children[0].components[0]: a component needs "type")", ""},
        {R"({"components": [{"volume": 1}]})", R"(a component needs "type")", ""},
        {R"({"components": {"type": "AudioSource"}})", "the root.components is an object, not a list",
         "the root.components is an object, not a list"},
        {R"({"children": "none"})", "the root.children is text, not a list", "the root.children is text"},
        {R"("Plane")", "crate.prefab: the root is text, not a JSON object", "the root is text"},
    };
    for (const auto& c : cases) {
        const auto doc = nlohmann::json::parse(c.json);
        const std::string strict = eng::Prefab::CheckTemplate(doc, "crate.prefab");
        EXPECT_NE(strict.find(c.strict), std::string::npos) << c.json << " -> " << strict;
        const std::string plain = eng::Prefab::CheckKeys(doc, "crate.prefab");
        // An empty expectation means CheckKeys must accept the document, so it is compared
        // exactly; a search for an empty string would succeed in any error.
        if (!*c.plain)
            EXPECT_EQ(plain, "") << c.json;
        else
            EXPECT_NE(plain.find(c.plain), std::string::npos) << c.json << " -> " << plain;
    }
    // Built without the components it cannot add, each said once with the file.
    eng::GameObject* built = eng::Prefab::Instantiate(
        nlohmann::json::parse(R"({"name": "x", "components": [{"type": 5}, {"type": "AudioSorce"}]})"),
        nullptr, "crate.prefab");
    // Neither component can be added, yet the object itself must exist: the client prefers a
    // partial object to none.
    ASSERT_NE(built, nullptr);
    // A count of one also guards against the same fault being logged by both the check and the
    // build.
    EXPECT_EQ(world.Logs().Count("crate.prefab: the root.components[0]: a component needs"), 1);
    EXPECT_EQ(world.Logs().Count("(did you mean \"AudioSource\"?); the component is left out"), 1);
}

// Both fields point forward: the AudioSource comes after the Follower in the component list, and
// Head is two levels down. The paths can therefore be resolved only once those parts of the tree
// exist. A path starts at the object that carries the field, and "." is that object itself.
TEST_F(PrefabTest, FieldsNameOtherObjectsOfTheTemplateByPath) {
    const auto description = nlohmann::json::parse(R"({"name": "Rig", "components": [
        {"type": "Follower", "target": "Body/Head", "sound": "."}, {"type": "AudioSource"}],
        "children": [{"name": "Body", "children": [{"name": "Head"}]}]})");
    // Two copies from one description show that a path is resolved anew for each copy and that no
    // object is stored in the description.
    eng::GameObject* a = eng::Prefab::Instantiate(description);
    eng::GameObject* b = eng::Prefab::Instantiate(description);
    ASSERT_TRUE(a && b);
    auto* fa = a->GetComponent<Follower>();
    auto* fb = b->GetComponent<Follower>();
    EXPECT_EQ(fa->target.Get(), a->transform()->Find("Body/Head"));
    EXPECT_EQ(fb->target.Get(), b->transform()->Find("Body/Head")) << "each copy names its own parts";
    EXPECT_EQ(fa->sound.Get(), a->GetComponent<eng::AudioSource>());
    // A path that names nothing, or an object without the component, leaves the field empty.
    eng::GameObject* c = eng::Prefab::Instantiate(nlohmann::json::parse(
        R"({"name": "Odd", "components": [{"type": "Follower", "target": "Nobody", "sound": "Part"}], "children": [{"name": "Part"}]})"));
    // The two failures differ: nothing is called "Nobody", while "Part" exists but has no
    // AudioSource. Each gets its own log message, and the object is built all the same.
    EXPECT_FALSE(c->GetComponent<Follower>()->target);
    EXPECT_FALSE(c->GetComponent<Follower>()->sound);
    EXPECT_TRUE(world.Logs().Contains(R"(Follower.target: no object at "Nobody")"));
    EXPECT_TRUE(world.Logs().Contains(R"(Follower.sound: no such component at "Part")"));
}

// Covers an object built from a template and then changed, and one put together by hand with no
// template behind it. The copy must show the present state, so the moved position is expected and
// not the one the template gave.
TEST_F(PrefabTest, ClonesOfSceneObjects) {
    eng::GameObject* built = eng::Prefab::Instantiate(nlohmann::json::parse(
        R"({"name": "Rig", "components": [{"type": "Follower", "target": "Head"}], "children": [{"name": "Head"}]})"));
    built->transform()->SetLocalPosition({1, 2, 3});
    eng::GameObject* copy = eng::Prefab::Clone(*built);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), "Rig(Clone)");
    EXPECT_EQ(copy->transform()->GetLocalPosition(), eng::Vector3(1, 2, 3));
    // The reference has to lead to the copy's own Head; a plain copy of the field would still
    // point into the original.
    EXPECT_EQ(copy->GetComponent<Follower>()->target.Get(), copy->transform()->Find("Head"));

    // Name, tag, layer, components, children and active state can come only from the live object
    // here, since no description was used to make it.
    eng::GameObject* plain = eng::GameObject::Create("Plain");
    plain->SetTag("Player");
    plain->SetLayer(5);
    plain->AddComponent("AudioSource");
    eng::GameObject* child = eng::GameObject::Create("Child");
    child->transform()->SetParent(plain->transform(), false);
    child->SetActive(false);
    eng::GameObject* parent = eng::GameObject::Create("Holder");
    // The new parent is passed to Clone, so the copy hangs under Holder while the original stays a
    // root.
    eng::GameObject* plainCopy = eng::Prefab::Clone(*plain, parent->transform());
    EXPECT_EQ(plainCopy->GetName(), "Plain(Clone)");
    EXPECT_EQ(plainCopy->GetTag(), "Player");
    EXPECT_EQ(plainCopy->GetLayer(), 5);
    EXPECT_NE(plainCopy->GetComponent<eng::AudioSource>(), nullptr);
    EXPECT_EQ(plainCopy->transform()->GetParent(), parent->transform());
    eng::Transform* childCopy = plainCopy->transform()->Find("Child");
    ASSERT_NE(childCopy, nullptr);
    // The child's own switch is checked with activeSelf, since activeInHierarchy would also depend
    // on its parents. Find has to reach inactive children for this to work.
    EXPECT_FALSE(childCopy->gameObject()->activeSelf());
}

}  // namespace
