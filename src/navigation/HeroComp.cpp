/*
 * Equips the hero's object when it is enabled, hands the audio listener back when it is destroyed
 * and steers the guide arrow each frame. The listener is moved rather than copied: set-up takes it
 * from Helper::mainLogicObj, and OnDestroy returns it there. The arrow works from the public arrow
 * fields alone, which nothing here assigns.
 */
#include "src/navigation/HeroComp.hpp"

#include "engine/audio/AudioSource.hpp"
#include "engine/core/Transform.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/render/Camera.hpp"
#include "src/actions/AvartarStateManager.hpp"
#include "src/core/TimerManagerComp.hpp"
#include "src/navigation/MonsterComp.hpp"
#include "src/navigation/NavigationComp.hpp"
#include "src/network/SynComp.hpp"
#include "src/util/Helper.hpp"

namespace {

/// Seconds between two position reports of the hero.
constexpr float kSyncInterval = 0.75f;

// The camera side is reached by type name: it sits beside navigation, not under it.
void AddByName(eng::GameObject& go, std::string_view type) {
    if (!go.GetComponent(type)) go.AddComponent(type);
}

}  // namespace

void HeroComp::OnEnable() {
    eng::GameObject& go = *gameObject();
    // The timer is added only together with its component, so a repeated enable does not start a
    // second one.
    if (!go.GetComponent<TimerManagerComp>())
        go.AddComponent<TimerManagerComp>()->AddTimer(eTimer_SynPosition, kSyncInterval, 0);
    if (!go.GetComponent<eng::AudioSource>()) go.AddComponent<eng::AudioSource>()->playOnAwake = false;
    if (!go.GetComponent<eng::AudioListener>()) {
        if (eng::GameObject* logic = Helper::mainLogicObj.Get())
            if (auto* listener = logic->GetComponent<eng::AudioListener>())
                eng::GameObject::Destroy(listener);
        go.AddComponent<eng::AudioListener>();
    }
    if (!go.GetComponent<NavigationComp>()) go.AddComponent<NavigationComp>();
    // The agent may be created only here, after NavigationComp; that works because NavigationComp
    // looks the agent up again while its reference is empty. The speed has to follow the shared
    // settings, which are written on every enable.
    character_setup::SharedAgentSettings(go).speed = 5.5f;
    if (!go.GetComponent<AvartarStateManager>()) go.AddComponent<AvartarStateManager>();
    if (eng::Camera* camera = eng::Camera::main()) AddByName(*camera->gameObject(), "CameraController");
    AddByName(go, "ShakeCameraSphereComp");
    if (!go.GetComponent<SynComp>()) go.AddComponent<SynComp>();
}

void HeroComp::OnDestroy() {
    eng::GameObject& go = *gameObject();
    auto* listener = go.GetComponent<eng::AudioListener>();
    if (!listener) return;
    eng::GameObject::Destroy(listener);
    if (eng::GameObject* logic = Helper::mainLogicObj.Get())
        if (!logic->GetComponent<eng::AudioListener>()) logic->AddComponent<eng::AudioListener>();
}

void HeroComp::Update() {
    if (arrowType <= 0) return;
    eng::GameObject* arrow = arrowObj.Get();
    if (!arrow) return;
    eng::Transform* arrowTransform = arrow->transform();
    eng::Vector3 aim;
    if (eng::GameObject* target = arrowTarget.Get()) {
        aim = target->transform()->GetPosition();
    } else if (targetPos.y > 10000.f) {
        arrow->SetActive(false);
        return;
    } else {
        // The point takes the arrow's own height, so the arrow stays level and height does not
        // count in the distance. With the arrow at (0, 1, 0), a point at x 12, z 9 gives 144 + 81
        // = 225, which is not beyond the limit, so the arrow hides; at z 10 the sum is 244 and it
        // shows.
        aim = {targetPos.x, arrowTransform->GetPosition().y, targetPos.z};
    }
    if (eng::Math::SqrMagnitude(arrowTransform->GetPosition() - aim) > kArrowShowSqrDistance) {
        arrow->SetActive(true);
        arrowTransform->LookAt(aim);
    } else {
        arrow->SetActive(false);
    }
}
