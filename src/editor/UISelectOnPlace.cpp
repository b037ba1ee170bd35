/*
 * Projects two opposite corners of a renderer's world bounds onto the screen and turns them into
 * the position and size of a UI sprite. Awake looks up the sprites, and both may be absent;
 * SetSelect then places the frame through RePosition and stores the colour. Nothing here runs per
 * frame, so a moved object or camera needs another call.
 */
#include "src/editor/UISelectOnPlace.hpp"

#include <cmath>

#include "engine/core/GameObject.hpp"
#include "engine/device/Application.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Visibility.hpp"
#include "engine/ui/UIWidgets.hpp"

void UISelectOnPlace::Awake() {
    select_sprite_ = gameObject()->GetComponent<eng::UISprite>();
    if (eng::Transform* marker = transform()->Find("IsCurrent")) {
        current_sprite_ = marker->gameObject()->GetComponent<eng::UISprite>();
        marker->gameObject()->SetActive(false);
    }
}

void UISelectOnPlace::RePosition(eng::Transform* selectTrans) {
    eng::Camera* camera = eng::Camera::main();
    auto* root = gameObject()->GetComponentInParent<eng::UIRoot>();
    if (!camera || !root) return;
    eng::Bounds bounds;
    if (selectTrans) {
        if (auto* r = selectTrans->gameObject()->GetComponentInChildren<eng::Renderer>()) {
            // A renderer that can't give world bounds counts as a point at its position: both
            // corners coincide and the frame gets size 0.
            auto* source = dynamic_cast<eng::VisibilitySource*>(r);
            if (!source || !source->GetWorldBounds(bounds))
                bounds = eng::Bounds(r->transform()->GetPosition(), eng::Vector3(0));
        }
    }
    const eng::Vector3 a = camera->WorldToScreenPoint(bounds.center + bounds.extents);
    const eng::Vector3 b = camera->WorldToScreenPoint(bounds.center - bounds.extents);
    const float adjust = root->pixelSizeAdjustment();
    const eng::Vector3 half(static_cast<float>(eng::Screen::width / 2),
                            static_cast<float>(eng::Screen::height / 2), 0);
    // Screen points count from a corner, the local position from the middle. On a 1280x720 screen,
    // corners (700, 400) and (600, 300) give mid (650, 350), less half (640, 360) is (10, -10); an
    // adjust of 1.5 makes it (15, -15), with a frame of 150x150.
    const eng::Vector3 mid = (a + b) * 0.5f;
    transform()->SetLocalPosition((mid - half) * adjust);
    if (select_sprite_)
        select_sprite_->SetSize(static_cast<int>(std::abs(a.x - b.x) * adjust),
                                static_cast<int>(std::abs(a.y - b.y) * adjust));
}

eng::Color UISelectOnPlace::SelectColor(bool isSelect, int batch, bool isTrigger) {
    // The order ranks the states: a selected trigger in batch 2 is yellow, an unselected one red,
    // and the batch colour shows only when neither flag is set.
    if (isSelect) return {1, 0.92156863f, 0.015686275f, 1};  // yellow
    if (isTrigger) return {1, 0, 0, 1};
    switch (batch) {
        case 1:
            return {0, 1, 0, 1};
        case 2:
            return {0, 0, 1, 1};
        case 3:
            return {0, 1, 1, 1};
        case 4:
            return {1, 0, 1, 1};
        default:
            return {1, 1, 1, 1};
    }
}

void UISelectOnPlace::SetSelect(eng::Transform* selectTrans, bool isSelect, bool isCurrent, int batch,
                                bool isTrigger) {
    RePosition(selectTrans);
    if (isCurrent && current_sprite_) current_sprite_->gameObject()->SetActive(true);
    color = SelectColor(isSelect, batch, isTrigger);
}
