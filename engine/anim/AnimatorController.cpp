/*
 * Turns JSON documents into animator controllers and keeps a process-wide table of them by name.
 * Text and assets both end in FromJson, which builds layers, states and sorted events in one pass
 * and gives back either a complete controller or null with a reason. Find reads the table first,
 * then asks the resolver or, without one, the loaded bundles and resources, and stores what it
 * found. The table and the resolver are shared by all callers and have no lock.
 */
#include "engine/anim/AnimatorController.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/anim/Animator.hpp"
#include "engine/assets/Asset.hpp"
#include "engine/assets/AssetBundle.hpp"
#include "engine/assets/Resources.hpp"
#include "engine/core/JsonKeys.hpp"
#include "engine/core/JsonText.hpp"
#include "engine/core/Log.hpp"

namespace eng {

namespace {

// The shared lookup state. The transparent comparator std::less<> lets Find search with a
// string_view without building a string.
struct NamedControllers {
    std::map<std::string, std::shared_ptr<AnimatorController>, std::less<>> byName;
    AnimatorController::Resolver resolver;
};

// A function-local static is built on first use, so a caller running during static initialisation
// still gets a constructed table.
NamedControllers& Named() {
    static NamedControllers named;
    return named;
}

// Gives back false so that a parse step can store its reason and leave in one return statement. A
// null error pointer drops the message.
bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// The match is exact and case-sensitive; nullopt makes FromJson refuse the whole document.
std::optional<AnimatorControllerParameterType> ParameterType(const std::string& text) {
    if (text == "float") return AnimatorControllerParameterType::Float;
    if (text == "int") return AnimatorControllerParameterType::Int;
    if (text == "bool") return AnimatorControllerParameterType::Bool;
    if (text == "trigger") return AnimatorControllerParameterType::Trigger;
    return std::nullopt;
}

// The first bundle holding a controller asset of that name decides: if its document fails to
// parse, the result is null and no later bundle or resource is tried. An asset of another type is
// passed over and the search goes on.
std::shared_ptr<AnimatorController> FromLoadedBundles(std::string_view name) {
    std::string file = std::string(name) + ".controller";
    for (auto& bundle : AssetBundle::GetAllLoadedAssetBundles()) {
        if (!bundle->Contains(file)) continue;
        if (auto asset = bundle->LoadAsset<JsonAsset>(file);
            asset && asset->GetAssetType() == AssetType::Controller)
            return AnimatorController::FromAsset(*asset);
    }
    // Resources are asked for the bare name, whereas bundles are asked for the name with its
    // extension.
    if (auto asset = Resources::Load<JsonAsset>(name);
        asset && asset->GetAssetType() == AssetType::Controller)
        return AnimatorController::FromAsset(*asset);
    return nullptr;
}

}  // namespace

int AnimatorLayerDefinition::FindState(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? -1 : it->second;
}

// A linear scan in state order, so if two states share a hash the earlier one wins. A state
// answers to both its short hash and its "Layer.state" hash.
int AnimatorLayerDefinition::FindState(int hash) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].shortNameHash == hash || states[i].nameHash == hash) return static_cast<int>(i);
    return -1;
}

// The pointer aims into the controller's own storage, so it is valid only while the controller
// lives. A layer out of range and an unknown state both give null.
const AnimatorStateDefinition* AnimatorController::FindState(int layer, std::string_view state) const {
    if (layer < 0 || layer >= static_cast<int>(layers_.size())) return nullptr;
    int i = layers_[layer].FindState(state);
    return i < 0 ? nullptr : &layers_[layer].states[i];
}

std::shared_ptr<AnimatorController> AnimatorController::FromJson(std::string name, const nlohmann::json& doc,
                                                                 std::string* error) {
    // Filled in place by the lambda below; every failure path drops it, so callers never see a
    // half-read controller.
    auto c = std::make_shared<AnimatorController>();
    auto parse = [&]() -> bool {
        if (!doc.is_object()) return Fail(error, "a controller is a JSON object");
        const std::string file = (name.empty() ? std::string("controller") : name) + ".controller";
        RequireKnownKeys(doc, {"name", "parameters", "layers"}, file);
        c->name_ = doc.value("name", name);
        // An empty "name" in the document counts as missing and falls back to the argument.
        if (c->name_.empty()) c->name_ = name;
        if (auto p = doc.find("parameters"); p != doc.end()) {
            if (!p->is_array()) return Fail(error, "\"parameters\" must be a list");
            for (const auto& pj : *p) {
                RequireKnownKeys(pj, {"name", "type", "default"}, file, "a parameter");
                AnimatorControllerParameter param;
                param.name = pj.at("name").get<std::string>();
                auto type = ParameterType(pj.value("type", std::string("float")));
                if (!type) return Fail(error, "parameter " + param.name + ": unknown type");
                param.type = *type;
                if (auto d = pj.find("default"); d != pj.end()) {
                    if (d->is_boolean())
                        param.defaultBool = d->get<bool>();
                    else if (d->is_number()) {
                        // A number fills all three defaults whatever the declared type: 0.5 gives
                        // float 0.5, int 0 and bool true. A boolean default sets the bool alone.
                        param.defaultFloat = d->get<float>();
                        param.defaultInt = d->get<int>();
                        param.defaultBool = param.defaultFloat != 0;
                    }
                }
                c->parameters_.push_back(std::move(param));
            }
        }
        auto layers = doc.find("layers");
        if (layers == doc.end() || !layers->is_array() || layers->empty())
            return Fail(error, "a controller needs at least one layer");
        for (const auto& lj : *layers) {
            RequireKnownKeys(lj, {"name", "defaultState", "states"}, file, "a layer");
            AnimatorLayerDefinition layer;
            // Unnamed layers are named by position: the first becomes "Base Layer", the second
            // "Layer1". The name must be settled before the states are read, because their full
            // hashes include it.
            layer.name = lj.value("name", c->layers_.empty() ? std::string("Base Layer")
                                                             : "Layer" + std::to_string(c->layers_.size()));
            auto states = lj.find("states");
            if (states == lj.end() || !states->is_array())
                return Fail(error, "layer " + layer.name + ": \"states\" must be a list");
            for (const auto& sj : *states) {
                RequireKnownKeys(sj, {"name", "clip", "length", "loop", "speed", "events"}, file,
                                 "a state of layer " + layer.name);
                AnimatorStateDefinition s;
                s.name = sj.at("name").get<std::string>();
                if (s.name.empty()) return Fail(error, "layer " + layer.name + ": a state without a name");
                // Names must be unique within a layer because byName_ holds one index per name;
                // other layers may reuse them.
                if (layer.byName_.count(s.name))
                    return Fail(error, "layer " + layer.name + ": state " + s.name + " twice");
                s.clip = sj.value("clip", s.name);
                // The floor keeps later divisions by the length finite: a length of 0 or below
                // becomes 0.001.
                s.length = std::max(sj.value("length", 1.0f), 0.001f);
                s.loop = sj.value("loop", false);
                s.speed = sj.value("speed", 1.0f);
                s.shortNameHash = Animator::StringToHash(s.name);
                s.nameHash = Animator::StringToHash(layer.name + "." + s.name);
                if (auto ev = sj.find("events"); ev != sj.end()) {
                    if (!ev->is_array())
                        return Fail(error, "state " + s.name + ": \"events\" must be a list");
                    for (const auto& ej : *ev) {
                        RequireKnownKeys(ej, {"time", "function", "string", "int", "float"}, file,
                                         "an event of state " + s.name);
                        auto e = std::make_unique<AnimationEvent>(
                            ej.at("function").get<std::string>(), ej.value("time", 0.0f),
                            ej.value("float", 0.0f), ej.value("int", 0), ej.value("string", std::string()));
                        if (e->functionName.empty())
                            return Fail(error, "state " + s.name + ": an event without a function");
                        s.events.push_back(std::move(e));
                    }
                    // Events are put in time order here, so files may list them freely. Times 0.5,
                    // 0.2, 0.5 become 0.2, then the two 0.5 events as they were written.
                    std::stable_sort(s.events.begin(), s.events.end(),
                                     [](const auto& a, const auto& b) { return a->time < b->time; });
                }
                // The size before the push is the index the state will get. The name must be
                // registered before the next line moves the state away.
                layer.byName_.emplace(s.name, static_cast<int>(layer.states.size()));
                layer.states.push_back(std::move(s));
            }
            std::string def = lj.value("defaultState", std::string());
            // Without a named default the first state is used, or -1 when the layer has no states.
            // A named default has to exist, so a misspelling fails the load instead of falling
            // back to state 0.
            layer.defaultState = def.empty() ? (layer.states.empty() ? -1 : 0) : layer.FindState(def);
            if (!def.empty() && layer.defaultState < 0)
                return Fail(error, "layer " + layer.name + ": default state " + def + " does not exist");
            c->layers_.push_back(std::move(layer));
        }
        return true;
    };
    // Missing required keys also arrive here, since at() throws; callers get null rather than an
    // exception derived from std::exception.
    try {
        if (!parse()) return nullptr;
    } catch (const std::exception& e) {  // a JSON type error, or an unknown key
        Fail(error, e.what());
        return nullptr;
    }
    return c;
}

std::shared_ptr<AnimatorController> AnimatorController::FromText(std::string name, std::string_view text,
                                                                 std::string* error) {
    nlohmann::json doc;
    std::string parseError;
    // The file-like name given here labels parse errors; name is moved only afterwards.
    if (!TryParseJsonText(text, name + ".controller", doc, parseError)) {
        Fail(error, parseError);
        return nullptr;
    }
    return FromJson(std::move(name), doc, error);
}

std::shared_ptr<AnimatorController> AnimatorController::FromAsset(const JsonAsset& asset,
                                                                  std::string* error) {
    // The reason is collected locally so that it can be logged even when the caller passed no
    // error pointer.
    std::string message;
    auto c = FromJson(asset.GetName(), asset.document(), &message);
    // The asset's file name is the controller's name, whatever the document says.
    if (c) c->name_ = asset.GetName();
    if (!c) {
        Debug::LogError(fmt::format("controller {0}: {1}", asset.GetName(), message));
        if (error) *error = message;
    }
    return c;
}

std::shared_ptr<AnimatorController> AnimatorController::Find(std::string_view name) {
    auto& named = Named();
    if (auto it = named.byName.find(name); it != named.byName.end()) return it->second;
    // A resolver replaces both the bundle and the resource search. A miss is not remembered, so a
    // controller whose bundle is loaded later can still be found.
    auto found = named.resolver ? named.resolver(name) : FromLoadedBundles(name);
    // The key is the requested name, which may differ from the controller's own name when a
    // resolver supplies it.
    if (found) named.byName.emplace(std::string(name), found);
    return found;
}

void AnimatorController::AddNamed(std::shared_ptr<AnimatorController> controller) {
    if (!controller) return;
    // The name is copied before the pointer is moved. An existing entry of that name is replaced,
    // while holders of the old controller keep it alive through their shared pointers.
    std::string name = controller->GetName();
    Named().byName[name] = std::move(controller);
}

void AnimatorController::SetResolver(Resolver resolver) {
    Named().resolver = std::move(resolver);
}

// Drops the table's references only; a controller still held elsewhere stays alive.
void AnimatorController::ClearNamed() {
    Named().byName.clear();
    Named().resolver = {};
}

}  // namespace eng
