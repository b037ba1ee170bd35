/*
 * Keeps the object at its master's position plus offset_; without a master it stays put.
 */
#include "src/effects/Shadow.hpp"

#include "engine/core/Transform.hpp"

void Shadow::LateUpdate() {
    if (eng::GameObject* master = master_.Get())
        transform()->SetPosition(master->transform()->GetPosition() + offset_);
}
