// Templates (game objects with components and children, as JSON): instantiated with the engine's
// own kinds, then two frames run so every component wakes and starts with what it was given.
#include <nlohmann/json.hpp>

#include "FuzzSupport.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/core/World.hpp"
#include "engine/nav/NavigationTypes.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/pool/Pool.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/RenderData.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    static const bool registered = [] {
        eng::RegisterRenderTypes();
        eng::RegisterRenderDataTypes();
        eng::RegisterPhysicsTypes();
        eng::RegisterNavigationTypes();
        eng::RegisterAnimationTypes();
        eng::RegisterAudioTypes();
        eng::RegisterPoolTypes();
        return true;
    }();
    (void)registered;
    const auto doc = nlohmann::json::parse(fuzz::Text(data, size), nullptr, false);
    if (doc.is_discarded()) return 0;
    eng::Engine::Instance().UseManualClock(1.0 / 30);
    try {
        (void)eng::Prefab::Instantiate(doc);
        eng::Engine::Instance().Step();
        eng::Engine::Instance().Step();
    } catch (const std::exception&) {  // what the asset loader catches
    }
    eng::Engine::Reset();
    return 0;
}
