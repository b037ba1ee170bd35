#pragma once
// Skeletons of models: the bones of a skinned renderer's model become child objects named as in
// the model (so scripts and effects find a bone such as the weapon's by name and follow it), and
// the animator's current states pose them each frame from the model's clips: a state plays the
// clip its controller names (else the clip of the state's name) at the same fraction of its
// length, a cross-fade blends the two states, and a higher layer replaces the bones its clip moves.
#include <memory>
#include <string_view>

namespace eng {

class Animator;
class SkinnedMeshRenderer;
struct ModelData;

/// The model of that name among the loaded bundles and the built-in resources; none otherwise.
std::shared_ptr<const ModelData> FindModel(std::string_view name);

/// Makes the bone objects for the renderer's model (once per sharedMesh); false when the mesh
/// names no model. An object of a bone's name already under the renderer (a weapon placed in a
/// template) is moved into its place in the skeleton and keeps its children.
bool BindSkeleton(SkinnedMeshRenderer& renderer);

/// Poses the bones: from the animator's states, or the model's rest pose without one.
void PoseSkeleton(SkinnedMeshRenderer& renderer, const Animator* animator);

}  // namespace eng
