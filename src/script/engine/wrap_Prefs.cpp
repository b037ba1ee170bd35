/*
 * Gives Lua the engine's stored preferences under one Prefs table. Reads come in two forms, with
 * and without a fallback value; the other calls are bound directly.
 */
#include "engine/storage/Prefs.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineWraps.hpp"

namespace script::engine_wraps {
namespace {
using eng::Prefs;
// Each argument count needs its own wrapper, because a function pointer carries no default
// arguments. This form leaves the result for a missing key to Prefs, while GetInt2 passes the
// script's own d.
int GetInt1(std::string_view k) {
    return Prefs::GetInt(k);
}
int GetInt2(std::string_view k, int d) {
    return Prefs::GetInt(k, d);
}
float GetFloat1(std::string_view k) {
    return Prefs::GetFloat(k);
}
float GetFloat2(std::string_view k, float d) {
    return Prefs::GetFloat(k, d);
}
std::string GetString1(std::string_view k) {
    return Prefs::GetString(k);
}
std::string GetString2(std::string_view k, std::string_view d) {
    return Prefs::GetString(k, d);
}
}  // namespace

void RegisterPrefs(lua_State* L) {
    bind::Class<Prefs>(L, "Prefs")
        .Static<&GetInt1, &GetInt2>("GetInt")
        .Static<&Prefs::SetInt>("SetInt")
        .Static<&GetFloat1, &GetFloat2>("GetFloat")
        .Static<&Prefs::SetFloat>("SetFloat")
        .Static<&GetString1, &GetString2>("GetString")
        .Static<&Prefs::SetString>("SetString")
        .Static<&Prefs::HasKey>("HasKey")
        .Static<&Prefs::DeleteKey>("DeleteKey")
        .Static<&Prefs::DeleteAll>("DeleteAll")
        .Static<&Prefs::Save>("Save");
}

}  // namespace script::engine_wraps
