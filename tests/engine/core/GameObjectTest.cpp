/*
 * Drives scene objects through their public calls: components added by name or type, trees built
 * from JSON, messages, lookup by path or tag, and placement in space. Two small behaviours record
 * what reaches them, and the type registry ties their names to code. That registration has to come
 * before a test names a type, so it happens once in a static object, while each test gets its own
 * world.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Prefab.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "support/TestWorld.hpp"

using namespace eng;

namespace {

// Receives messages through the handlers registered for its type, and has fields that a template
// can set by name.
class Mover : public Behaviour {
  public:
    float speed = 1;
    std::string label;
    Vector3 target{0};
    // Keeps the speed that Awake saw. The start value of -1 shows that Awake has not run, and the
    // default speed of 1 would show that it ran before the template's fields were set.
    float awakeSpeed = -1;
    std::vector<std::string> heard;
    void OnAnimationHit(std::string arg) { heard.push_back("hit:" + arg); }
    void OnAnimationEnd() { heard.push_back("end"); }

  protected:
    void Awake() override { awakeSpeed = speed; }
};

// Receives messages through OnMessage instead of registered handlers. It returns true only for the
// one name it accepts, which tells the sender whether the message was handled.
class Catcher : public Behaviour {
  public:
    std::vector<std::string> heard;
    bool OnMessage(std::string_view name, const MessageArg&) override {
        if (name != "OnAnimationHit") return false;
        heard.emplace_back(name);
        return true;
    }
};

struct Registration {
    // The keys are the strings that templates and SendMessage use, so renaming one here breaks
    // those callers at run time, not at compile time.
    Registration() {
        TypeInfo& info = TypeRegistry::Instance().Register<Mover>("Mover");
        info.fields["speed"] = FieldOf(&Mover::speed);
        info.fields["label"] = FieldOf(&Mover::label);
        info.fields["target"] = FieldOf(&Mover::target);
        info.messages["OnAnimationHit"] = MessageOf(&Mover::OnAnimationHit);
        info.messages["OnAnimationEnd"] = MessageOf(&Mover::OnAnimationEnd);
        TypeRegistry::Instance().Register<Catcher>("Catcher");
    }
};

struct GameObjectTest : ::testing::Test {
    // Static, so the types are registered once for the whole fixture and not again for each test.
    static inline Registration registration;
    test::TestWorld world;
};

TEST_F(GameObjectTest, AddComponentByNameAndFindByBaseName) {
    GameObject* go = GameObject::Create("hero");
    auto* c = go->AddComponent("Mover");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(go->GetComponent("Mover"), c);
    // The name of a base class finds a component of a derived type.
    EXPECT_EQ(go->GetComponent("Behaviour"), c);
    EXPECT_EQ(go->GetComponent<Mover>(), c);
    // An object already has its Transform, so adding one returns the existing component.
    EXPECT_EQ(go->AddComponent("Transform"), go->transform());
    EXPECT_EQ(go->AddComponent("NoSuchType"), nullptr);
    EXPECT_TRUE(world.Logs().Contains(LogType::Error, "NoSuchType"));
}

TEST_F(GameObjectTest, TemplateSetsFieldsBeforeAwakeAndBuildsChildren) {
    // The component of type Unknown does not keep the rest of the object from being built, and the
    // target leaves out y, which stays 0.
    auto json = nlohmann::json::parse(R"({
        "name": "monster", "tag": "Monster", "layer": 9, "position": [1, 2, 3], "rotation": [0, 90, 0],
        "components": [{"type": "Mover", "speed": 4.5, "label": "orc", "target": {"x": 1, "z": 2}},
                       {"type": "Unknown"}],
        "children": [{"name": "weapon", "position": [0, 0, 1], "active": false,
                      "children": [{"name": "tip"}]}]
    })");
    GameObject* go = Prefab::Instantiate(json);
    ASSERT_NE(go, nullptr);
    auto* mover = go->GetComponent<Mover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_FLOAT_EQ(mover->awakeSpeed, 4.5f);
    EXPECT_EQ(mover->label, "orc");
    EXPECT_EQ(mover->target, Vector3(1, 0, 2));
    EXPECT_EQ(go->GetTag(), "Monster");
    EXPECT_EQ(go->GetLayer(), 9);
    Transform* weapon = go->transform()->Find("weapon");
    // A search through the transform finds inactive children, unlike GameObject::Find below.
    ASSERT_NE(weapon, nullptr);
    EXPECT_FALSE(weapon->gameObject()->activeSelf());
    EXPECT_NE(go->transform()->Find("weapon/tip"), nullptr);
    // Child one unit forward of a parent turned 90 degrees about Y lies along +X.
    EXPECT_TRUE(Math::Approximately(weapon->GetPosition(), Vector3(2, 2, 3)));
    EXPECT_EQ(GameObject::Find("tip"), nullptr);  // under an inactive parent
    EXPECT_EQ(GameObject::FindWithTag("Monster"), go);
}

TEST_F(GameObjectTest, SendMessageReachesTableHandlersAndScriptedReceivers) {
    GameObject* go = GameObject::Create("hero");
    auto* mover = go->AddComponent<Mover>();
    auto* catcher = go->AddComponent<Catcher>();
    // Mover gets this through its registered handler with the argument, Catcher through OnMessage.
    // OnAnimationEnd is accepted by Mover alone, which is enough for a true result and leaves
    // Catcher with one entry.
    EXPECT_TRUE(go->SendMessage("OnAnimationHit", std::string("fx01")));
    EXPECT_TRUE(go->SendMessage("OnAnimationEnd"));
    EXPECT_EQ(mover->heard, (std::vector<std::string>{"hit:fx01", "end"}));
    EXPECT_EQ(catcher->heard.size(), 1u);
    EXPECT_FALSE(go->SendMessage("OnNobody"));
    EXPECT_TRUE(world.Logs().Contains(LogType::Error, "OnNobody"));
    // Cleared so that the error logged above cannot be taken for one from the next call.
    world.Logs().Clear();
    // The false turns off the error for a message nobody handles; the result still reports it.
    EXPECT_FALSE(go->SendMessage("OnNobody", {}, false));
    EXPECT_FALSE(world.Logs().Contains("OnNobody"));
}

TEST_F(GameObjectTest, FindByPathAndTagSkipsInactive) {
    GameObject* root = GameObject::Create("UI");
    GameObject* panel = GameObject::Create("Panel");
    panel->transform()->SetParent(root->transform());
    GameObject* button = GameObject::Create("Button");
    button->transform()->SetParent(panel->transform());
    EXPECT_EQ(GameObject::Find("UI/Panel/Button"), button);
    EXPECT_EQ(GameObject::Find("/UI/Panel"), panel);
    EXPECT_EQ(GameObject::Find("Panel/Button"), nullptr);  // a path starts at a root
    // A bare name matches at any depth, while a name with a slash is followed from a root.
    EXPECT_EQ(GameObject::Find("Button"), button);
    // Switching off the parent hides the button from the search, but the button's own flag stays
    // set.
    panel->SetActive(false);
    EXPECT_EQ(GameObject::Find("Button"), nullptr);
    EXPECT_FALSE(button->activeInHierarchy());
    EXPECT_TRUE(button->activeSelf());
}

TEST_F(GameObjectTest, ReparentingKeepsWorldPlacementAndRefusesCycles) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    a->transform()->SetPosition({10, 0, 0});
    a->transform()->SetLocalScale({2, 2, 2});
    a->transform()->SetEulerAngles({0, 90, 0});
    b->transform()->SetPosition({10, 0, 5});
    ASSERT_TRUE(b->transform()->SetParent(a->transform()));
    EXPECT_TRUE(Math::Approximately(b->transform()->GetPosition(), Vector3(10, 0, 5)));
    // The child lies 5 along +Z from the parent. After the 90 degree turn the parent's right
    // points along -Z, so that is -5 on its x axis, and its scale of 2 halves it to -2.5.
    EXPECT_TRUE(Math::Approximately(b->transform()->GetLocalPosition(), Vector3(-2.5f, 0, 0)));
    EXPECT_TRUE(Math::Approximately(b->transform()->GetLossyScale(), Vector3(1, 1, 1)));
    // b is already under a, so this would close a loop; it is refused with false.
    EXPECT_FALSE(a->transform()->SetParent(b->transform()));
    // With false the local values are kept instead of the world placement, so the local -2.5
    // becomes the world position.
    b->transform()->SetParent(nullptr, false);
    EXPECT_TRUE(Math::Approximately(b->transform()->GetPosition(), Vector3(-2.5f, 0, 0)));
}

TEST_F(GameObjectTest, LookAtFacesTheTarget) {
    GameObject* a = GameObject::Create("a");
    a->transform()->SetPosition({1, 0, 1});
    // The target is 5 units along -Z, which is a yaw of 180; the later one lies along +X, a yaw of
    // 90.
    a->transform()->LookAt(Vector3(1, 0, -4));
    EXPECT_TRUE(Math::Approximately(a->transform()->GetForward(), Vector3(0, 0, -1)));
    EXPECT_NEAR(a->transform()->GetEulerAngles().y, 180.f, 1e-3f);
    a->transform()->LookAt(Vector3(5, 0, 1));
    EXPECT_NEAR(a->transform()->GetEulerAngles().y, 90.f, 1e-3f);
    EXPECT_TRUE(Math::Approximately(a->transform()->GetRight(), Vector3(0, 0, -1)));
}

}  // namespace
