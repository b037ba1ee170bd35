#pragma once
// Click-to-move over portal routes: a press of the primary button casts a ray from the camera
// through the pointer; the agent walks the portal route to the point hit, jumping through each
// portal on the way.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/physics/Ray.hpp"

namespace eng {
class NavMeshAgent;
}

namespace NavMeshExtension {

class AgentController final : public eng::Behaviour {
  public:
    /// The ray from the main camera through the pointer when the primary button went down this
    /// frame, else none. Input and cameras plug in here.
    using PointerSource = std::function<std::optional<eng::Ray>()>;
    static void SetPointerSource(PointerSource source);

    /// Template of the click marker (made once, shared by all controllers).
    nlohmann::json pointer;

    /// The shared marker instance, if made.
    static eng::GameObject* GetPointerObject() { return pointerObj.Get(); }
    const std::vector<eng::Vector3>& GetRoute() const { return path; }
    /// Walks a route of point pairs (as the portal search gives it).
    void Walk(std::vector<eng::Vector3> route);

  protected:
    void Start() override;
    void Update() override;

  private:
    eng::Routine WalkRoute();

    static inline eng::Ref<eng::GameObject> pointerObj;
    eng::Ref<eng::NavMeshAgent> agent;
    std::vector<eng::Vector3> path;
    eng::RoutineId walk_{};
};

}  // namespace NavMeshExtension
