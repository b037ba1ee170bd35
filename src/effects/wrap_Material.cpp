// The engine's materials as scripts see them (the engine itself knows nothing of scripts).
#include "engine/render/Material.hpp"
#include "src/effects/EffectWraps.hpp"
#include "src/script/bind/Kit.hpp"

namespace effects_wraps {
namespace {
using eng::Material;
std::string Shader(const Material& m) {
    return m.shaderName;
}
void SetShader(Material& m, std::string name) {
    // Changes only the name. shaderSupported is a field of its own and keeps its value.
    m.shaderName = std::move(name);
}
eng::Color GetColor(const Material& m) {
    return m.GetMainColor();
}
void SetColor(Material& m, eng::Color c) {
    m.SetMainColor(c);
}
eng::Color GetNamedColor(const Material& m, std::string_view name) {
    return m.GetColor(name);
}
void SetNamedColor(Material& m, std::string_view name, eng::Color c) {
    m.SetColor(name, c);
}
// Vectors cross as four numbers in a table {x, y, z, w}; a colour is accepted too.
script::bind::Pushed GetVector(lua_State* L, const Material& m, std::string_view name) {
    // The script gets a new table with copies of the numbers, so changing it does not change the
    // material until it is given to SetVector.
    const eng::Vector4 v = m.GetVector(name);
    lua_createtable(L, 0, 4);
    const char* keys[] = {"x", "y", "z", "w"};
    for (int i = 0; i < 4; ++i) {
        lua_pushnumber(L, v[i]);
        // Pops the number and leaves the table on top again, ready for the next key.
        lua_setfield(L, -2, keys[i]);
    }
    return {1};
}
void SetVector(lua_State* L, Material& m, std::string_view name, script::bind::LuaTable t) {
    // Puts the table on top of the stack, where the lookups below expect it at -1.
    t.ref.Push(L);
    eng::Vector4 v(0);
    const char* keys[] = {"x", "y", "z", "w"};
    const char* colourKeys[] = {"r", "g", "b", "a"};
    for (int i = 0; i < 4; ++i) {
        lua_getfield(L, -1, keys[i]);
        // The choice of key is made for each component, so {x=1, g=0.5} gives (1, 0.5, 0, 0).
        if (lua_isnil(L, -1)) {
            // The nil has to go first, or the second lookup would index it instead of the table.
            lua_pop(L, 1);
            lua_getfield(L, -1, colourKeys[i]);
        }
        // A component missing under both names reads as 0, because lua_tonumber turns nil into 0.
        // A colour given without a therefore has alpha 0, not 1.
        v[i] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    // Takes the table off again, so the stack is as high as before the call.
    lua_pop(L, 1);
    m.SetVector(name, v);
}
}  // namespace

// shaderName and shader read the same string, but only shaderName can be assigned.
void RegisterMaterial(lua_State* L) {
    script::bind::Class<Material, eng::Object>(L, "Material")
        .Property<&Shader, &SetShader>("shaderName")
        .ReadOnly<&Shader>("shader")
        .Field<&Material::shaderSupported>("shaderSupported")
        .Property<&Material::GetRenderQueue, &Material::SetRenderQueue>("renderQueue")
        .Property<&GetColor, &SetColor>("color")
        .Field<&Material::mainTextureOffset>("mainTextureOffset")
        .Field<&Material::mainTextureScale>("mainTextureScale")
        .Method<&Material::HasProperty>("HasProperty")
        .Method<&GetNamedColor>("GetColor")
        .Method<&SetNamedColor>("SetColor")
        .Method<&GetVector>("GetVector")
        .Method<&SetVector>("SetVector")
        .Method<&Material::GetFloat>("GetFloat")
        .Method<&Material::SetFloat>("SetFloat");
}

}  // namespace effects_wraps
