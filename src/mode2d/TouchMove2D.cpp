/*
 * Turns a press and drag on the knob into a walking direction for the scripts. onPress picks the
 * pointer to follow and records the press point in world and screen space; Update compares the
 * pointer with that point each frame, moves the knob and calls the script function. Release clears
 * mThisTouch, which makes Update report standing still, and restores the rest positions saved in
 * Start. A routine animates the knob's scale alongside.
 */
#include "src/mode2d/TouchMove2D.hpp"

#include <cmath>

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/ui/UIEvents.hpp"
#include "src/script/LuaManager.hpp"

namespace {

constexpr float kTweenSeconds = 0.5f;

// The toolkit's ease-in-out curve.
float EaseInOut(float f) {
    constexpr float twoPi = 2.f * static_cast<float>(M_PI);
    // Runs from 0 to 1 with a flat slope at both ends: 0.25 gives about 0.09, 0.5 gives 0.5.
    return f - std::sin(f * twoPi) / twoPi;
}

// The pointer that pressed: a touch that began this frame, else the mouse (finger -1).
std::optional<eng::Touch> PressingPointer() {
    for (const eng::Touch& t : eng::Input::touches())
        if (t.phase == eng::TouchPhase::Began) return t;
    // No touch began this frame, so the first one listed stands in.
    if (!eng::Input::touches().empty()) return eng::Input::touches().front();
    // The release frame counts too, so a click reported only as the button goes up still yields a
    // pointer.
    if (eng::Input::GetMouseButton(0) || eng::Input::GetMouseButtonUp(0)) {
        eng::Touch mouse;
        mouse.fingerId = -1;
        mouse.position = eng::Vector2(eng::Input::mousePosition());
        return mouse;
    }
    return std::nullopt;
}

// The followed pointer as it is this frame (unchanged when it is gone).
void Refresh(eng::Touch& followed) {
    if (followed.fingerId == -1) {
        followed.position = eng::Vector2(eng::Input::mousePosition());
        return;
    }
    // Touches are matched by finger id, since their place in the list can change between frames.
    for (const eng::Touch& t : eng::Input::touches())
        if (t.fingerId == followed.fingerId) {
            followed = t;
            return;
        }
}

}  // namespace

void TouchMove2D::Start() {
    // The toolkit's event listener on the knob reports its presses and releases.
    if (focus_) {
        // The handler holds a Ref instead of a bare this, so an event arriving after the stick is
        // destroyed finds null and does nothing.
        eng::Ref<TouchMove2D> self(this);
        eng::UIEventListener::Get(focus_->gameObject())->onPress = [self](eng::GameObject* go, bool pressed) {
            if (auto* s = self.Get()) s->onPress(go, pressed);
        };
    }
    if (eng::Transform* base = transform()->Find("texture_background")) back_ground = base->gameObject();
    // Rest positions must be read before the first press moves the base, because release puts both
    // parts back to them.
    if (back_ground) back_pos1 = back_ground->transform()->GetLocalPosition();
    if (focus_) back_pos2 = focus_->GetLocalPosition();
}

eng::Camera* TouchMove2D::UICamera() {
    if (uiCamera_) return uiCamera_.Get();
    eng::Camera* main = eng::Camera::main();
    eng::Camera* fallback = nullptr;
    for (eng::Camera* c : eng::Camera::allCameras()) {
        if (!c->ShowsLayer(gameObject()->GetLayer())) continue;
        if (c != main) return c;
        fallback = c;
    }
    return fallback;
}

void TouchMove2D::onPress(eng::GameObject* /*go*/, bool pressed) {
    if (pressed) {
        // A further press while one is followed keeps the first pointer and origin.
        if (!mThisTouch) {
            mThisTouch = PressingPointer();
            eng::Camera* ui = UICamera();
            const eng::Vector3 knob = focus_ ? focus_->GetPosition() : transform()->GetPosition();
            if (ui && ui != eng::Camera::main() && mThisTouch) {
                // The press point on the knob's plane, as the toolkit's hit reports it.
                const float depth =
                    glm::dot(knob - ui->transform()->GetPosition(), ui->transform()->GetForward());
                // The depth is measured along the camera's forward axis, so the point lands on the
                // plane through the knob that faces the camera.
                origin_position_ =
                    ui->ScreenToWorldPoint({mThisTouch->position.x, mThisTouch->position.y, depth});
                origin_position_screen_ = ui->WorldToScreenPoint(origin_position_);
            } else if (mThisTouch) {
                // No camera of its own for the UI: the toolkit's screen mapping places the widgets.
                origin_position_ = eng::UICamera::ScreenToWorld(mThisTouch->position);
                // The knob's own depth is kept, so base and knob stay on one plane.
                origin_position_.z = knob.z;
                const eng::Vector2 screen = eng::UICamera::WorldToScreen(origin_position_, this);
                origin_position_screen_ = eng::Vector3(screen.x, screen.y, 0);
            } else {
                // With no pointer found mThisTouch stays empty, and Update keeps reporting no
                // direction.
                origin_position_ = knob;
                origin_position_screen_ = knob;
            }
            if (back_ground) back_ground->transform()->SetPosition(origin_position_);
            // Update subtracts this from a point with z = 0; a leftover depth would count as drag.
            origin_position_screen_.z = 0;
        }
        ScaleKnob(1.5f);
    } else {
        mThisTouch.reset();
        if (back_ground) back_ground->transform()->SetLocalPosition(back_pos1);
        if (focus_) focus_->SetLocalPosition(back_pos2);
        ScaleKnob(1.f);
    }
}

void TouchMove2D::Update() {
    // The script function is looked up each frame until found, then kept.
    if (!setStickDir_) {
        if (LuaManager::HasInstance())
            setStickDir_ = LuaManager::Instance().GetFunction("HeroController.SetStickDir");
        if (!setStickDir_) {
            eng::Debug::LogError("TouchMove2D 找不到HeroController.SetStickDir");
            return;
        }
    }
    if (mThisTouch) {
        Refresh(*mThisTouch);
        eng::Vector3 v =
            eng::Vector3(mThisTouch->position.x, mThisTouch->position.y, 0) - origin_position_screen_;
        // Compares squared lengths to avoid a root. A drag of (6, 8) gives exactly 100 and still
        // counts as rest.
        if (glm::dot(v, v) > kDeadZoneSquared) {
            v = eng::Math::ClampMagnitude(v, kMaxDrag);
            // The knob follows in proportion: 40 pixels move it 0.15 units, and 200 are clamped to
            // 80 and move it 0.3.
            if (focus_) focus_->SetPosition(origin_position_ + v / kMaxDrag * kKnobTravel);
            eng::Vector3 direction = eng::Math::Normalize(v);
            if (eng::Camera* main = eng::Camera::main())
                direction = main->transform()->TransformDirection(direction);
            // Flattens the camera-relative direction onto the ground. Under a 35 degree pitch,
            // straight up becomes (0, 0.82, 0.57); dropping y and normalizing again gives (0, 0,
            // 1), so the pitch does not shorten it.
            direction.y = 0;
            direction = eng::Math::Normalize(direction);
            setStickDir_(direction.x, direction.z, true);
            return;
        }
    }
    setStickDir_(0.0, 0.0, false);
}

void TouchMove2D::ScaleKnob(float to) {
    if (!focus_) return;
    // Two running tweens would both write the scale. The new one starts from the current scale, so
    // a quick release shrinks the knob without a jump.
    if (tween_) StopRoutine(tween_);
    tween_ = StartRoutine(ScaleKnobOver(focus_->GetLocalScale(), eng::Vector3(to), kTweenSeconds));
}

eng::Routine TouchMove2D::ScaleKnobOver(eng::Vector3 from, eng::Vector3 to, float seconds) {
    float elapsed = 0;
    while (elapsed < seconds) {
        co_await eng::NextFrame();
        // The knob may have been destroyed during the wait.
        if (!focus_) co_return;
        // UI tweens run on unscaled time: a paused game still animates its controls.
        elapsed += static_cast<float>(eng::Time::unscaledDeltaTime);
        // Capping at 1 makes the last step end on the target even when a long frame overshoots the
        // duration.
        const float f = EaseInOut(std::min(1.f, elapsed / seconds));
        focus_->SetLocalScale(from + (to - from) * f);
    }
    // Clears the id so that ScaleKnob does not try to stop a finished routine.
    tween_ = {};
}
