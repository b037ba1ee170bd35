/*
 * Ties a skinned mesh renderer to a tree of bone transforms and poses that tree from an animator's
 * layers. PoseSkeleton first calls BindSkeleton, which loads the model and finds or creates one
 * transform per bone, then mixes the sampled clips in a local pose and writes the result out. The
 * renderer keeps the model, the bones and the mesh name they were bound for, so binding work is
 * repeated only when the name changes.
 */
#include "engine/anim/Skeleton.hpp"

#include <cmath>
#include <functional>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/Animator.hpp"
#include "engine/assets/AssetBundle.hpp"
#include "engine/assets/ModelData.hpp"
#include "engine/assets/Resources.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/Renderer.hpp"

namespace eng {

namespace {

// Depth first: a child's whole subtree is searched before its next sibling, and the first match
// wins. The root itself is not tested.
Transform* FindDescendant(Transform& root, std::string_view name) {
    for (Transform* child : root.Children()) {
        if (child->gameObject()->GetName() == name) return child;
        if (Transform* deeper = FindDescendant(*child, name)) return deeper;
    }
    return nullptr;
}

// The clip a state plays: its controller's clip name, else the state's own name.
const ModelClip* ClipOf(const ModelData& model, const AnimatorStateDefinition& state) {
    int c = state.clip.empty() ? -1 : model.FindClip(state.clip);
    if (c < 0) c = model.FindClip(state.name);
    return c >= 0 ? &model.clips[static_cast<std::size_t>(c)] : nullptr;
}

// The clip time for `seconds` into a state: the same fraction of the clip as of the state.
float ClipTime(const ModelClip& clip, const AnimatorStateDefinition& state, double seconds) {
    // With a 2 s state and a 1 s clip, 3 s is fraction 1.5: a looping state wraps to 0.5 and
    // samples 0.5 s, another clamps to 1 and holds the end at 1 s.
    double fraction = seconds / std::max(1e-3f, state.length);
    fraction = state.loop ? fraction - std::floor(fraction) : std::min(std::max(fraction, 0.0), 1.0);
    return static_cast<float>(fraction * clip.duration);
}

// Weight 0 keeps the pose in place and 1 replaces it; rotations use slerp so that they stay unit
// length.
void Blend(BonePose& into, const BonePose& from, float w) {
    into.position = glm::mix(into.position, from.position, w);
    into.rotation = glm::slerp(into.rotation, from.rotation, w);
    into.scale = glm::mix(into.scale, from.scale, w);
}

// Mixes the bones the clip moves into `pose` with weight w.
void Apply(const ModelData& model, const ModelClip& clip, float time, float w, std::vector<BonePose>& pose,
           std::vector<BonePose>& scratch) {
    SampleClip(model, clip, time, scratch);
    // Bones without a channel in this clip are left alone, so they keep what the bind pose or an
    // earlier layer gave them.
    std::vector<bool> moved(model.bones.size(), false);
    for (const ModelChannel& ch : clip.channels) moved[static_cast<std::size_t>(ch.bone)] = true;
    for (std::size_t b = 0; b < pose.size(); ++b)
        if (moved[b]) Blend(pose[b], scratch[b], w);
}

}  // namespace

std::shared_ptr<const ModelData> FindModel(std::string_view name) {
    if (name.empty()) return nullptr;
    if (auto asset = Resources::Load<ModelAsset>(name)) return asset->model();
    for (const auto& bundle : AssetBundle::GetAllLoadedAssetBundles())
        if (bundle->Contains(name))
            if (auto asset = bundle->LoadAsset<ModelAsset>(name)) return asset->model();
    return nullptr;
}

bool BindSkeleton(SkinnedMeshRenderer& r) {
    if (r.boundMesh == r.sharedMesh && r.model) return true;
    // A failed lookup is remembered through boundMesh, so a missing model is not searched for on
    // every call; changing sharedMesh allows a new try.
    if (r.boundMesh == r.sharedMesh && !r.sharedMesh.empty() && !r.model) return false;  // tried already
    r.boundMesh = r.sharedMesh;
    r.model = FindModel(r.sharedMesh);
    r.bones.clear();
    if (!r.model || !r.gameObject()) return false;
    Transform& root = *r.transform();
    for (const ModelBone& bone : r.model->bones) {
        // Reads a bone already added by this loop, so the model must list parents before their
        // children.
        Transform* parent = bone.parent >= 0 ? r.bones[static_cast<std::size_t>(bone.parent)].Get() : &root;
        if (!parent) parent = &root;
        Transform* t = FindDescendant(root, bone.name);
        // Existing transforms are reused, wherever they sit below the root, and moved under the
        // right parent. The comparison keeps a transform from becoming its own parent when a bone
        // shares its parent's name.
        if (t && t != parent) {
            t->SetParent(parent, false);
        } else if (!t) {
            GameObject* go = GameObject::Create(bone.name);
            go->SetLayer(r.gameObject()->GetLayer());
            t = go->transform();
            t->SetParent(parent, false);
        }
        // Found and created bones alike start in the model's rest pose.
        t->SetLocalPosition(bone.position);
        t->SetLocalRotation(bone.rotation);
        t->SetLocalScale(bone.scale);
        r.bones.emplace_back(t);
    }
    return true;
}

void PoseSkeleton(SkinnedMeshRenderer& r, const Animator* animator) {
    if (!BindSkeleton(r)) return;
    const ModelData& model = *r.model;
    std::vector<BonePose> pose(model.bones.size()), scratch;
    // Each call starts again from the rest pose, so nothing builds up between calls; with a null
    // animator this is the final pose.
    for (std::size_t b = 0; b < pose.size(); ++b)
        pose[b] = {model.bones[b].position, model.bones[b].rotation, model.bones[b].scale};
    if (animator)
        for (int layer = 0; layer < animator->layerCount(); ++layer) {
            Animator::LayerState s;
            if (!animator->GetLayerState(layer, s)) continue;
            // Full weight means a later layer overrides earlier ones on the bones its clip moves.
            if (const ModelClip* clip = ClipOf(model, *s.state))
                Apply(model, *clip, ClipTime(*clip, *s.state, s.time), 1, pose, scratch);
            // The next state is laid over the current one: at fade 0.25 a bone it moves goes a
            // quarter of the way. A bone that only the current clip moves keeps that pose
            // throughout the fade.
            if (s.next)
                if (const ModelClip* clip = ClipOf(model, *s.next))
                    Apply(model, *clip, ClipTime(*clip, *s.next, s.nextTime), s.fade, pose, scratch);
        }
    // Bones whose handle yields null are skipped, and the others are still posed.
    for (std::size_t b = 0; b < pose.size() && b < r.bones.size(); ++b)
        if (Transform* t = r.bones[b].Get()) {
            t->SetLocalPosition(pose[b].position);
            t->SetLocalRotation(pose[b].rotation);
            t->SetLocalScale(pose[b].scale);
        }
}

}  // namespace eng
