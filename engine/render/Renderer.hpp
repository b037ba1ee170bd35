#pragma once
// Renderers as data: which materials an object would be drawn with, in which sorting layer and
// order. Each renderer owns its materials (templates build them per instance), so changing one
// never changes another object's look.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/render/Material.hpp"

namespace eng {

struct ModelData;
class Transform;

/// Named sorting layers, drawn in the order they were added; "Default" (id 0) always exists.
class SortingLayer {
  public:
    /// The id of the layer; a name not yet known is added after the others.
    static int NameToID(std::string_view name);
    /// The name of the id; "" for ids never handed out.
    static std::string IDToName(int id);
    /// Place in the drawing order; -1 for unknown ids.
    static int GetLayerValueFromID(int id);
    static std::vector<std::string> Layers();
    /// Back to "Default" only (tests).
    static void Reset();
};

class Renderer : public Behaviour {
  public:
    std::string_view GetKindName() const override { return "Renderer"; }

    /// Null entries are allowed (a slot without a material).
    std::vector<std::shared_ptr<Material>> materials;

    /// The first material, or null.
    Material* GetMaterial() const { return materials.empty() ? nullptr : materials.front().get(); }
    void SetMaterial(std::shared_ptr<Material> m);

    const std::string& GetSortingLayerName() const { return sortingLayerName_; }
    void SetSortingLayerName(std::string_view name);
    int GetSortingLayerID() const { return sortingLayerID_; }
    void SetSortingLayerID(int id);
    int sortingOrder = 0;

    bool castShadows = true;
    bool receiveShadows = true;

  private:
    std::string sortingLayerName_ = "Default";
    int sortingLayerID_ = 0;
};

class MeshRenderer final : public Renderer {
  public:
    std::string_view GetKindName() const override { return "MeshRenderer"; }
    /// What to draw: a primitive ("Quad", "Plane", "Box", ...) or a mesh asset; empty draws the
    /// shape of the object's collider.
    std::string mesh;
};

class SkinnedMeshRenderer final : public Renderer {
  public:
    std::string_view GetKindName() const override { return "SkinnedMeshRenderer"; }
    /// Name of the mesh asset: a model (".vmodel"), whose bones become child objects of this one
    /// (Skeleton.hpp), or a JSON mesh drawn as it is.
    std::string sharedMesh;

    /// The model once bound, and a transform per bone (null where a bone object was destroyed).
    std::shared_ptr<const ModelData> model;
    std::vector<Ref<Transform>> bones;
    std::string boundMesh;  ///< the sharedMesh the bones were made for

  protected:
    /// Makes the bones in their rest pose, so that they are there before the first animation.
    void Start() override;
};

/// Draws the particles of the ParticleSystem on the same object.
class ParticleSystemRenderer final : public Renderer {
  public:
    std::string_view GetKindName() const override { return "ParticleSystemRenderer"; }
};

class TrailRenderer final : public Renderer {
  public:
    std::string_view GetKindName() const override { return "TrailRenderer"; }
    float startWidth = 1;  ///< world units at the head
    float endWidth = 1;    ///< world units at the tail
    float time = 5;        ///< seconds a point of the trail lasts
    bool autodestruct = false;
};

}  // namespace eng
