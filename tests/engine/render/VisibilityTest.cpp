/*
 * Checks that an object is told when it enters or leaves the view of an enabled camera. Seen is
 * both the component and the visibility source, and logs the virtual hook and the registered
 * messages into one list, so their order and number can be compared. Visibility is brought up to
 * date by stepping the world, so every change is followed by a step before it is checked.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/GameObject.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Visibility.hpp"
#include "support/TestWorld.hpp"

namespace {

// A unit box at its object's position that counts what it hears.
class Seen : public eng::Behaviour, public eng::VisibilitySource {
  public:
    // Computed from the transform on each call, so moving the object moves its box.
    bool GetWorldBounds(eng::Bounds& out) const override {
        out = eng::Bounds(transform()->GetPosition(), eng::Vector3(1));
        return true;
    }
    eng::Behaviour& VisibilityOwner() override { return *this; }
    std::vector<std::string> events;

  protected:
    void OnVisibilityChanged(bool visible) override { events.push_back(visible ? "hook+" : "hook-"); }
};

TEST(VisibilityTest, ObjectsHearWhenTheyComeIntoAndLeaveTheView) {
    test::TestWorld world;
    auto& info = eng::TypeRegistry::Instance().Register<Seen>("VisibilityTestSeen");
    // The cast is sound because these handlers belong to the type info registered for Seen.
    info.messages["OnBecameVisible"] = [](eng::Component& c, const eng::MessageArg&) {
        static_cast<Seen&>(c).events.push_back("visible");
    };
    info.messages["OnBecameInvisible"] = [](eng::Component& c, const eng::MessageArg&) {
        static_cast<Seen&>(c).events.push_back("invisible");
    };

    auto* camera = eng::GameObject::Create("Camera")->AddComponent<eng::Camera>();
    auto* go = eng::GameObject::Create("Thing");
    go->transform()->SetPosition({0, 0, -10});  // behind the camera
    auto* seen = go->AddComponent<Seen>();
    EXPECT_EQ(eng::Visibility::SourceCount(), 1u);

    // Starting out of view is not a change, so nothing is reported.
    world.Step();
    EXPECT_TRUE(seen->events.empty());
    go->transform()->SetPosition({0, 0, 10});
    // Two steps in view give just one pair of events: only a change is reported.
    world.Step(2);
    EXPECT_EQ(seen->events, (std::vector<std::string>{"hook+", "visible"}));
    EXPECT_TRUE(seen->isVisible());

    // A layer the camera does not show, a disabled camera, a disabled owner: not seen.
    camera->cullingMask = ~(1 << 9);
    go->SetLayer(9);
    world.Step();
    EXPECT_FALSE(seen->isVisible());
    go->SetLayer(0);
    world.Step();
    EXPECT_TRUE(seen->isVisible());
    camera->SetEnabled(false);
    world.Step();
    EXPECT_FALSE(seen->isVisible());
    camera->SetEnabled(true);
    world.Step();
    seen->SetEnabled(false);
    world.Step();
    EXPECT_FALSE(seen->isVisible());
    // Six changes, each heard first through the hook.
    EXPECT_EQ(std::count(seen->events.begin(), seen->events.end(), "hook+"), 3);
    EXPECT_EQ(std::count(seen->events.begin(), seen->events.end(), "hook-"), 3);
    EXPECT_EQ(std::count(seen->events.begin(), seen->events.end(), "invisible"), 3);

    // The counts come first because seen dies with its object here. The source leaves the list at
    // once, and the last step runs without it.
    eng::GameObject::DestroyImmediate(go);
    EXPECT_EQ(eng::Visibility::SourceCount(), 0u);
    world.Step();
}

}  // namespace
