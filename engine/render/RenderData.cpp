/*
 * Fills the type registry with the render components and, for each, the setters that turn a
 * template's JSON into member values. Plain members get their setter from FieldOf; a lambda is
 * used where the JSON needs translating, such as enum names, partial objects or materials. The
 * setters cast the Component without a check, so each must stay registered under the kind it casts
 * to or a base of it. The primitive mesh names are kept here too, apart from the registry.
 */
#include "engine/render/RenderData.hpp"

#include <nlohmann/json.hpp>

#include "engine/core/JsonMath.hpp"
#include "engine/core/Text.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/render/ImageEffects.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/Renderer.hpp"

namespace eng {

namespace {

// Names match in exact letter case, and an unknown name falls back to Local. A number is cast as
// it is, with no range check.
ParticleSystemSimulationSpace ReadSpace(const nlohmann::json& j) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s == "World") return ParticleSystemSimulationSpace::World;
        if (s == "Custom") return ParticleSystemSimulationSpace::Custom;
        return ParticleSystemSimulationSpace::Local;
    }
    return static_cast<ParticleSystemSimulationSpace>(j.get<int>());
}

// Reads a number or a name like ReadSpace does, but an unknown name becomes Cone.
ParticleSystemShapeType ReadShapeType(const nlohmann::json& j) {
    if (!j.is_string()) return static_cast<ParticleSystemShapeType>(j.get<int>());
    const std::string s = j.get<std::string>();
    if (s == "Sphere") return ParticleSystemShapeType::Sphere;
    if (s == "Hemisphere") return ParticleSystemShapeType::Hemisphere;
    if (s == "Box") return ParticleSystemShapeType::Box;
    if (s == "Mesh") return ParticleSystemShapeType::Mesh;
    if (s == "Circle") return ParticleSystemShapeType::Circle;
    if (s == "Edge") return ParticleSystemShapeType::Edge;
    return ParticleSystemShapeType::Cone;
}

// Changes only the keys that are present: {"radius": 2} sets the radius and leaves the type, box,
// angle and enabled flag as they were. `j` must be a JSON object, since value() throws on other
// kinds.
void ReadShape(ParticleShapeModule& shape, const nlohmann::json& j) {
    shape.enabled = j.value("enabled", shape.enabled);
    if (auto it = j.find("shapeType"); it != j.end()) shape.shapeType = ReadShapeType(*it);
    if (auto it = j.find("box"); it != j.end()) shape.box = it->get<Vector3>();
    shape.radius = j.value("radius", shape.radius);
    shape.angle = j.value("angle", shape.angle);
}

// Added to the base kind alone; the derived renderers reach these setters through their base. The
// `shape` texts describe the JSON a field expects and have to follow its setter when that changes.
void AddRendererFields(TypeInfo& info) {
    info.fields["materials"] = [](Component& c, const nlohmann::json& j) {
        auto& r = static_cast<Renderer&>(c);
        // The list replaces the old one instead of adding to it.
        r.materials.clear();
        // A null keeps its place as an empty slot, so later materials stay at their index: [null,
        // m] puts m in slot 1.
        for (const auto& m : j) r.materials.push_back(m.is_null() ? nullptr : Material::FromJson(m));
    };
    info.fields["materials"].shape = "[material, ...] (as `material`; null for an empty slot)";
    // Sets the first slot only; further slots stay as they are.
    info.fields["material"] = [](Component& c, const nlohmann::json& j) {
        static_cast<Renderer&>(c).SetMaterial(Material::FromJson(j));
    };
    info.fields["material"].shape =
        R"({"shader": string, "colors": {"_Color": [r, g, b, a]}, "renderQueue": integer, ...})";
    // Goes through the setter so that the layer's id follows the name. A name not seen before
    // becomes a new layer.
    info.fields["sortingLayerName"] = [](Component& c, const nlohmann::json& j) {
        static_cast<Renderer&>(c).SetSortingLayerName(j.get<std::string>());
    };
    info.fields["sortingLayerName"].shape = "string";
    info.fields["sortingOrder"] = FieldOf(&Renderer::sortingOrder);
    info.fields["castShadows"] = FieldOf(&Renderer::castShadows);
    info.fields["receiveShadows"] = FieldOf(&Renderer::receiveShadows);
}

}  // namespace

// The array is static, so the span stays valid after the return.
std::span<const std::string_view> PrimitiveMeshNames() {
    // The drawing code maps the same names to its shapes.
    static constexpr std::string_view names[] = {"Box", "Cube", "Sphere", "Capsule", "Plane", "Quad"};
    return names;
}

// The whole name has to match once both sides are lowered: "QUAD" is a primitive, "Quad2" and ""
// are not.
bool IsPrimitiveMeshName(std::string_view name) {
    for (std::string_view known : PrimitiveMeshNames())
        if (ToLowerAscii(known) == ToLowerAscii(name)) return true;
    return false;
}

void RegisterRenderDataTypes() {
    // Runs on every call, before the check below, so it has to bear repetition itself.
    RegisterImageEffectTypes();
    auto& registry = TypeRegistry::Instance();
    // One kind stands for all those registered below; once it is found, the rest of the function
    // is skipped.
    if (registry.Find("MeshRenderer")) return;

    TypeInfo& renderer = registry.Register<Renderer>("Renderer");
    renderer.factory = {};  // a kind, not something to add
    AddRendererFields(renderer);
    // Field lookups walk to the base, so the derived kinds add only their own.
    TypeInfo& mesh = registry.Register<MeshRenderer>("MeshRenderer", "Renderer");
    mesh.fields["mesh"] = FieldOf(&MeshRenderer::mesh);
    TypeInfo& skinned = registry.Register<SkinnedMeshRenderer>("SkinnedMeshRenderer", "Renderer");
    skinned.fields["sharedMesh"] = FieldOf(&SkinnedMeshRenderer::sharedMesh);
    // Adds no fields of its own, so templates can set just the common renderer fields.
    registry.Register<ParticleSystemRenderer>("ParticleSystemRenderer", "Renderer");
    TypeInfo& trail = registry.Register<TrailRenderer>("TrailRenderer", "Renderer");
    trail.fields["startWidth"] = FieldOf(&TrailRenderer::startWidth);
    trail.fields["endWidth"] = FieldOf(&TrailRenderer::endWidth);
    trail.fields["time"] = FieldOf(&TrailRenderer::time);
    trail.fields["autodestruct"] = FieldOf(&TrailRenderer::autodestruct);

    TypeInfo& ps = registry.Register<ParticleSystem>("ParticleSystem");
    ps.fields["duration"] = FieldOf(&ParticleSystem::duration);
    ps.fields["loop"] = FieldOf(&ParticleSystem::loop);
    ps.fields["startDelay"] = FieldOf(&ParticleSystem::startDelay);
    ps.fields["startLifetime"] = FieldOf(&ParticleSystem::startLifetime);
    ps.fields["startSize"] = FieldOf(&ParticleSystem::startSize);
    ps.fields["startSpeed"] = FieldOf(&ParticleSystem::startSpeed);
    ps.fields["startColor"] = FieldOf(&ParticleSystem::startColor);
    ps.fields["playOnAwake"] = FieldOf(&ParticleSystem::playOnAwake);
    // A lambda rather than FieldOf, because the value may be a name or a number.
    ps.fields["simulationSpace"] = [](Component& c, const nlohmann::json& j) {
        static_cast<ParticleSystem&>(c).simulationSpace = ReadSpace(j);
    };
    ps.fields["simulationSpace"].shape = R"("Local", "World" or its number)";
    // Reads into the module the component already has, so omitted keys keep their values.
    ps.fields["shape"] = [](Component& c, const nlohmann::json& j) {
        ReadShape(static_cast<ParticleSystem&>(c).shape, j);
    };
    ps.fields["shape"].shape =
        R"({"enabled": boolean, "shapeType": string or number, "box": [x, y, z], "radius": number, "angle": number})";
}

}  // namespace eng
