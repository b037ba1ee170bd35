/*
 * Loads the picture named after the object from the built-in resources; a miss logs that name and
 * leaves the clamp flag unset.
 */
#include "src/mode2d/Tile.hpp"

#include "engine/assets/Resources.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"

void Tile::Load() {
    const std::string& name = gameObject()->GetName();
    mainTexture_ = eng::Resources::Load<eng::Texture2D>(name);
    if (!mainTexture_) {
        eng::Debug::LogError(name);
        return;
    }
    clamp_ = true;
}
