/*
 * Drives the hero by clicks to try out the 2D mode. Awake collects the hero's agent and animator
 * and the terrain collider; a click that hits the terrain sends the agent off and raises
 * hasDestination_, and Update polls that flag until the hero is near enough to stop.
 */
#include "src/mode2d/Test2D.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "src/camera/CameraController.hpp"

void Test2D::Awake() {
    eng::GameObject* hero = eng::GameObject::FindWithTag("Hero");
    if (hero) {
        if (eng::Camera* camera = eng::Camera::main())
            if (auto* controller = camera->gameObject()->GetComponent<CameraController>())
                controller->target_ = hero->transform();
        agent_ = hero->GetComponent<eng::NavMeshAgent>();
        animator_ = hero->GetComponentInChildren<eng::Animator>();
    }
    if (eng::GameObject* terrain = eng::GameObject::FindWithTag("TerrainGeometry"))
        terrain_ = terrain->GetComponent<eng::MeshCollider>();
}

void Test2D::OnMouseUpAsButton() {
    eng::Camera* camera = eng::Camera::main();
    if (!camera || !terrain_) return;
    eng::RaycastHit hit;
    // A miss leaves any walk in progress as it was.
    if (!terrain_->Raycast(camera->ScreenPointToRay(eng::Input::mousePosition()), hit, camera->farClipPlane))
        return;
    hasDestination_ = true;
    if (agent_) agent_->SetDestination(hit.point);
    if (animator_) animator_->Play("run");
}

void Test2D::Update() {
    if (!hasDestination_ || !agent_) return;
    // Arrival is judged by straight-line distance, not by the path left to walk.
    if (eng::Math::Distance(agent_->GetDestination(), agent_->transform()->GetPosition()) >
        agent_->stoppingDistance)
        return;
    // Lowering the flag makes the stop run once per walk; the next click raises it again.
    hasDestination_ = false;
    if (agent_->GetEnabled()) agent_->ResetPath();
    if (animator_) animator_->Play("stand");
}
