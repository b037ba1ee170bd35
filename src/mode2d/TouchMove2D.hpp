#pragma once
// The on-screen stick of the 2D mode. Pressing the knob (focus_) follows that touch and moves the
// stick's base under it; each frame, a drag of more than 10 pixels puts the knob up to 0.3 units
// from the press point and tells the scripts the walking direction on the ground through
// "HeroController.SetStickDir"(x, z, true); otherwise it tells them (0, 0, false).
#include <optional>

#include "engine/core/Component.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/Transform.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "src/script/LuaFunction.hpp"

class TouchMove2D : public eng::Behaviour {
  public:
    static constexpr float kDeadZoneSquared = 100;  ///< squared pixels
    static constexpr float kMaxDrag = 80;           ///< pixels
    static constexpr float kKnobTravel = 0.3f;      ///< world units at the full drag

    float hero_speed_ = 0.01f;                ///< kept for the scenes; not used
    eng::Vector3 origin_position_{0};         ///< world position of the press
    eng::Vector3 origin_position_screen_{0};  ///< its screen position (z = 0)
    eng::Ref<eng::Transform> focus_;          ///< the knob
    std::optional<eng::Touch> mThisTouch;     ///< the touch being followed (finger -1: the mouse)
    eng::Ref<eng::GameObject> back_ground;    ///< the stick's base, the child "texture_background"

  private:
    script::LuaFunction setStickDir_;

  public:
    eng::Vector3 back_pos1{0};  ///< rest local position of the base
    eng::Vector3 back_pos2{0};  ///< rest local position of the knob

    /// The camera that shows the stick; when unset, the first camera that shows this object's
    /// layer (other than the main camera if there is one).
    eng::Ref<eng::Camera> uiCamera_;

    /// The UI toolkit's press handler of the knob: pressed true on press, false on release.
    void onPress(eng::GameObject* go, bool pressed);

  protected:
    void Start() override;
    void Update() override;

  private:
    eng::Camera* UICamera();
    void ScaleKnob(float to);
    eng::Routine ScaleKnobOver(eng::Vector3 from, eng::Vector3 to, float seconds);
    eng::RoutineId tween_;
};
