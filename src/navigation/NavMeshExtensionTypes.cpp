/*
 * Makes the authoring, portal and agent components known to the type registry by name, along with
 * the fields that JSON may set. Members that need no conversion go through eng::FieldOf, while two
 * have their own setters and a shape text that tells what input they take.
 */
#include "src/navigation/NavMeshExtensionTypes.hpp"

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.hpp"
#include "engine/nav/NavigationTypes.hpp"
#include "src/navigation/AgentAnimator.hpp"
#include "src/navigation/AgentController.hpp"
#include "src/navigation/NavMeshManager.hpp"
#include "src/navigation/NavMeshObject.hpp"
#include "src/navigation/PortalManager.hpp"
#include "src/navigation/PortalObject.hpp"

namespace NavMeshExtension {

void RegisterTypes() {
    eng::RegisterNavigationTypes();
    auto& registry = eng::TypeRegistry::Instance();
    eng::TypeInfo& object = registry.Register<NavMeshObject>("NavMeshObject");
    object.fields["autoSplit"] = eng::FieldOf(&NavMeshObject::autoSplit);
    object.fields["splitAt"] = eng::FieldOf(&NavMeshObject::splitAt);
    object.fields["yOffset"] = eng::FieldOf(&NavMeshObject::yOffset);
    object.fields["list"] = eng::FieldOf(&NavMeshObject::list);
    object.fields["current"] = eng::FieldOf(&NavMeshObject::current);
    // Replaces the old sub-meshes instead of adding to them. The input [{"list": [0, 1, 2]},
    // {"list": [2, 1, 3]}] gives two sub-meshes that share points 1 and 2. An entry without "list"
    // makes at() throw, and the entries read before it stay.
    object.fields["subPoints"] = [](eng::Component& c, const nlohmann::json& j) {
        auto& o = static_cast<NavMeshObject&>(c);
        o.subPoints.clear();
        for (const auto& entry : j) o.subPoints.push_back({entry.at("list").get<std::vector<int>>()});
    };
    object.fields["subPoints"].shape = R"([{"list": [integer, ...]}, ...])";
    eng::TypeInfo& manager = registry.Register<NavMeshManager>("NavMeshManager");
    manager.fields["rendererToggle"] = eng::FieldOf(&NavMeshManager::rendererToggle);
    // Each assignment makes a new Material that carries just the name, so two managers given the
    // same name do not share one object. A value that is not a string throws before the old
    // material is replaced.
    manager.fields["meshMaterial"] = [](eng::Component& c, const nlohmann::json& j) {
        static_cast<NavMeshManager&>(c).meshMaterial =
            std::make_shared<Material>(Material{j.get<std::string>()});
    };
    manager.fields["meshMaterial"].shape = "string (a shader name)";
    registry.Register<PortalObject>("PortalObject").fields["color"] = eng::FieldOf(&PortalObject::color);
    registry.Register<PortalManager>("PortalManager");
    registry.Register<AgentController>("AgentController").fields["pointer"] =
        eng::FieldOf(&AgentController::pointer);
    eng::TypeInfo& animator = registry.Register<AgentAnimator>("AgentAnimator");
    animator.fields["speedParameter"] = eng::FieldOf(&AgentAnimator::speedParameter);
    animator.fields["angleParameter"] = eng::FieldOf(&AgentAnimator::angleParameter);
    animator.fields["angleDampTime"] = eng::FieldOf(&AgentAnimator::angleDampTime);
}

}  // namespace NavMeshExtension
