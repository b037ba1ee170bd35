/*
 * Copies the chosen parts of a target's transform onto its own object, once per Update and at once
 * from SetPosOffset or ForceUpdate. All three go through Step, which relies on its callers to have
 * checked attachTarget. The height last taken from the sub-target is kept between steps, so small
 * movements don't shake the effect.
 */
#include "src/effects/AttachComp.hpp"

#include <cmath>

#include "engine/core/GameObject.hpp"

namespace {
// Forces the next step to read the sub-target's height.
constexpr float kFreshReading = 1000;
}  // namespace

void AttachComp::Awake() {
    selfTrans = transform();
}

void AttachComp::Update() {
    if (attachTarget) Step();
}

void AttachComp::SetPosOffset(bool use, eng::Vector3 offset, eng::Transform* subTarget) {
    if (!attachTarget) return;
    posOffset = offset;
    useOffset = use;
    subAttachTarget = subTarget;
    lastSubAttachDelta = kFreshReading;
    Step();
}

void AttachComp::ForceUpdate() {
    if (!attachTarget) return;
    lastSubAttachDelta = kFreshReading;
    Step();
}

void AttachComp::Step() {
    // selfTrans is empty until Awake has run, and SetPosOffset may come earlier.
    eng::Transform* self = selfTrans ? selfTrans.Get() : transform();
    eng::Transform* target = attachTarget.Get();
    if (usePosition) {
        if (!useOffset) {
            self->SetPosition(target->GetPosition());
        } else {
            eng::Vector3 d = target->GetPosition() + posOffset;
            if (eng::Transform* sub = subAttachTarget.Get()) {
                float delta = sub->GetPosition().y - target->GetPosition().y;
                // With 1.8 remembered, a delta of 2.1 is only 0.3 away and 1.8 stays in use; 2.4
                // is 0.6 away and replaces it.
                if (std::fabs(lastSubAttachDelta - delta) > kSubTargetJitter)
                    lastSubAttachDelta = delta;
                else
                    delta = lastSubAttachDelta;
                d.y += delta;
            }
            // Squared distance: moves of 0.01 units or less are skipped.
            if (eng::Math::SqrMagnitude(d - self->GetPosition()) > 0.0001f) self->SetPosition(d);
        }
    }
    if (useRotation) self->SetRotation(target->GetRotation());
    if (useScale) self->SetLocalScale(target->GetLocalScale());
}

void AttachComp::Detach(eng::GameObject* instance) {
    if (!instance) return;
    for (AttachComp* attach : instance->GetComponents<AttachComp>()) {
        attach->attachTarget.Reset();
        attach->subAttachTarget.Reset();
        attach->SetEnabled(false);
    }
}
