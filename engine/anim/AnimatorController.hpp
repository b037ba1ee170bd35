#pragma once
// Animation controller assets (".controller", JSON):
//   { "name": "hero",
//     "parameters": [ {"name": "speed", "type": "float", "default": 0}, ... ],   // float|int|bool|trigger
//     "layers": [ { "name": "Base Layer", "defaultState": "stand",
//                   "states": [ { "name": "pg1", "clip": "hero_pg1", "length": 0.6, "loop": false,
//                                 "speed": 1, "events": [ {"time": 0.25, "function": "OnAnimationHit",
//                                 "string": "", "int": 0, "float": 0} ] } ] } ] }
// A controller is shared by every animator that uses it and never changes after loading.
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/anim/AnimationEvent.hpp"

namespace eng {

class JsonAsset;

enum class AnimatorControllerParameterType { Float, Int, Bool, Trigger };

struct AnimatorControllerParameter {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

struct AnimatorStateDefinition {
    std::string name;
    int nameHash = 0;       ///< hash of "Layer.name"
    int shortNameHash = 0;  ///< hash of the name alone
    std::string clip;
    float length = 1;  ///< seconds of the clip at speed 1; at least a millisecond
    bool loop = false;
    float speed = 1;
    /// In time order (equal times keep file order).
    std::vector<std::unique_ptr<AnimationEvent>> events;
};

struct AnimatorLayerDefinition {
    std::string name;
    std::vector<AnimatorStateDefinition> states;
    int defaultState = -1;  ///< index into states, -1 for none
    int FindState(std::string_view name) const;
    int FindState(int hash) const;  ///< short-name or full-path hash

  private:
    friend class AnimatorController;
    std::unordered_map<std::string, int> byName_;
};

class AnimatorController {
  public:
    /// The controller described by `document`; null, with the reason in `error`, when
    /// the document is not a controller.
    static std::shared_ptr<AnimatorController> FromJson(std::string name, const nlohmann::json& document,
                                                        std::string* error = nullptr);
    static std::shared_ptr<AnimatorController> FromText(std::string name, std::string_view text,
                                                        std::string* error = nullptr);
    /// A ".controller" asset of the asset system.
    static std::shared_ptr<AnimatorController> FromAsset(const JsonAsset& asset,
                                                         std::string* error = nullptr);

    /// Finds controllers named in templates ({"type": "Animator", "controller": "hero"}).
    /// Looks in the named controllers, then in the loaded bundles ("hero.controller"), then in
    /// the built-in resources; a controller found is remembered under its name.
    static std::shared_ptr<AnimatorController> Find(std::string_view name);
    /// Makes a controller findable by name (tests, content loaders).
    static void AddNamed(std::shared_ptr<AnimatorController> controller);
    /// Replaces the lookup after the named controllers (empty restores the default).
    using Resolver = std::function<std::shared_ptr<AnimatorController>(std::string_view)>;
    static void SetResolver(Resolver resolver);
    /// Forgets the named controllers and the resolver (tests).
    static void ClearNamed();

    const std::string& GetName() const { return name_; }
    const std::vector<AnimatorLayerDefinition>& layers() const { return layers_; }
    const std::vector<AnimatorControllerParameter>& parameters() const { return parameters_; }
    const AnimatorStateDefinition* FindState(int layer, std::string_view state) const;

  private:
    std::string name_;
    std::vector<AnimatorLayerDefinition> layers_;
    std::vector<AnimatorControllerParameter> parameters_;
};

}  // namespace eng
