// The engine's renderers as scripts see them.
#include "engine/render/Renderer.hpp"
#include "src/effects/EffectWraps.hpp"
#include "src/script/bind/Kit.hpp"

namespace effects_wraps {
namespace {
using eng::Renderer;
// The pointers are only lent, as the renderer keeps ownership. An empty slot stays in the list as
// null, so a position in the list is also the slot number.
std::vector<eng::Material*> GetMaterials(Renderer& r) {
    std::vector<eng::Material*> out;
    for (auto& m : r.materials) out.push_back(m.get());
    return out;
}
// A renderer owns its materials: one given from elsewhere is copied.
void SetMaterials(Renderer& r, std::vector<eng::Material*> list) {
    r.materials.clear();
    for (eng::Material* m : list) r.materials.push_back(m ? m->Clone() : nullptr);
}
eng::Material* GetMaterial(Renderer& r) {
    return r.GetMaterial();
}
void SetMaterial(Renderer& r, eng::Material* m) {
    // Assigning the current material back does nothing; without the test it would be replaced by a
    // copy of itself. Any other material is cloned, so later changes to the script's own object do
    // not show here: read the property again to reach the renderer's copy. Null clears the
    // material.
    if (m != r.GetMaterial()) r.SetMaterial(m ? m->Clone() : nullptr);
}
std::string GetLayerName(const Renderer& r) {
    return r.GetSortingLayerName();
}
void SetLayerName(Renderer& r, std::string_view name) {
    r.SetSortingLayerName(name);
}
}  // namespace

void RegisterRenderer(lua_State* L) {
    using script::bind::Class;
    // The shared names use the same accessors as the plain ones, so a script that changes
    // sharedMaterial changes this renderer's own material and no other's.
    Class<Renderer, eng::Behaviour>(L, "Renderer")
        .Property<&GetMaterials, &SetMaterials>("materials")
        .Property<&GetMaterials, &SetMaterials>("sharedMaterials")
        .Property<&GetMaterial, &SetMaterial>("material")
        .Property<&GetMaterial, &SetMaterial>("sharedMaterial")
        .Property<&GetLayerName, &SetLayerName>("sortingLayerName")
        .Property<&Renderer::GetSortingLayerID, &Renderer::SetSortingLayerID>("sortingLayerID")
        .Field<&Renderer::sortingOrder>("sortingOrder")
        .Field<&Renderer::castShadows>("castShadows")
        .Field<&Renderer::receiveShadows>("receiveShadows");
    // These three add no members of their own; they give scripts distinct types with Renderer as
    // the base.
    Class<eng::MeshRenderer, Renderer>(L, "MeshRenderer");
    Class<eng::SkinnedMeshRenderer, Renderer>(L, "SkinnedMeshRenderer");
    Class<eng::ParticleSystemRenderer, Renderer>(L, "ParticleSystemRenderer");
    Class<eng::TrailRenderer, Renderer>(L, "TrailRenderer")
        .Field<&eng::TrailRenderer::startWidth>("startWidth")
        .Field<&eng::TrailRenderer::endWidth>("endWidth")
        .Field<&eng::TrailRenderer::time>("time")
        .Field<&eng::TrailRenderer::autodestruct>("autodestruct");
}

}  // namespace effects_wraps
