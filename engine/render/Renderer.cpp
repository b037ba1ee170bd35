/*
 * Keeps the sorting layers in one program-wide list where a layer's id is its index, and so also
 * its place in the drawing order. Renderers store the id and name as a pair, and both setters use
 * the list to keep the two in step.
 */
#include "engine/render/Renderer.hpp"

#include <algorithm>

#include "engine/anim/Animator.hpp"
#include "engine/anim/Skeleton.hpp"
#include "engine/core/GameObject.hpp"

namespace eng {

namespace {

// Layers are only appended between resets, which keeps the ids already handed out valid.
std::vector<std::string>& LayerNames() {
    static std::vector<std::string> names{"Default"};
    return names;
}

}  // namespace

int SortingLayer::NameToID(std::string_view name) {
    auto& names = LayerNames();
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) return static_cast<int>(it - names.begin());
    // The new id is the old length: the first name added after "Default" gets 1.
    names.emplace_back(name);
    return static_cast<int>(names.size() - 1);
}

std::string SortingLayer::IDToName(int id) {
    auto& names = LayerNames();
    return id >= 0 && id < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(id)]
                                                          : std::string();
}

int SortingLayer::GetLayerValueFromID(int id) {
    return id >= 0 && id < static_cast<int>(LayerNames().size()) ? id : -1;
}

std::vector<std::string> SortingLayer::Layers() {
    return LayerNames();
}

void SortingLayer::Reset() {
    LayerNames() = {"Default"};
}

// Replaces slot 0 and keeps the others; an empty list gains its first slot.
void Renderer::SetMaterial(std::shared_ptr<Material> m) {
    if (materials.empty())
        materials.push_back(std::move(m));
    else
        materials.front() = std::move(m);
}

void Renderer::SetSortingLayerName(std::string_view name) {
    sortingLayerID_ = SortingLayer::NameToID(name);
    sortingLayerName_ = std::string(name);
}

void Renderer::SetSortingLayerID(int id) {
    std::string name = SortingLayer::IDToName(id);
    if (name.empty()) return;  // the platform ignores ids it never handed out
    sortingLayerID_ = id;
    sortingLayerName_ = std::move(name);
}

// Passes a null animator when there is no game object to search from.
void SkinnedMeshRenderer::Start() {
    PoseSkeleton(*this, gameObject() ? gameObject()->GetComponentInParent<Animator>() : nullptr);
}

}  // namespace eng
