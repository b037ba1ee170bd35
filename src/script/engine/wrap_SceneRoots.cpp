// GameObject.GetRootObjects(): the scene's top-level objects, for tools and scripts that walk
// the whole scene.
#include "engine/core/World.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineWraps.hpp"

namespace script::engine_wraps {
namespace {

std::vector<eng::GameObject*> GetRootObjects() {
    std::vector<eng::GameObject*> out;
    for (eng::GameObject* go : eng::World::Instance().RootObjects())
        if (!go->IsDestroyQueued()) out.push_back(go);
    return out;
}

}  // namespace

void RegisterSceneRoots(lua_State* L) {
    bind::Class<eng::GameObject, eng::Object>(L, "GameObject").Static<&GetRootObjects>("GetRootObjects");
}

}  // namespace script::engine_wraps
