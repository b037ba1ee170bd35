/*
 * Exposes keyboard, mouse and touch input to Lua scripts. RegisterInput adds the TouchPhase and
 * KeyCode enums first and then the Touch and Input classes; the small functions above it adapt the
 * engine's calls and variables to the shapes the binding kit takes. Input holds only statics here,
 * while a Touch is a value whose members scripts can read but not set.
 */
#include "engine/input/Input.hpp"
#include "src/camera/CameraBindings.hpp"
#include "src/script/bind/Kit.hpp"

namespace camera_wraps {
namespace {

using eng::Input;
using eng::KeyCode;
using eng::Touch;

// GetKey takes either a code or a name, and a template argument must be one definite function, so
// each form gets its own function here, as do the key-down and key-up pairs.
bool KeyByCode(KeyCode k) {
    return Input::GetKey(k);
}
bool KeyByName(std::string_view n) {
    return Input::GetKey(n);
}
bool KeyDownByCode(KeyCode k) {
    return Input::GetKeyDown(k);
}
bool KeyDownByName(std::string_view n) {
    return Input::GetKeyDown(n);
}
bool KeyUpByCode(KeyCode k) {
    return Input::GetKeyUp(k);
}
bool KeyUpByName(std::string_view n) {
    return Input::GetKeyUp(n);
}
bool AnyKey() {
    return Input::anyKey();
}
bool AnyKeyDown() {
    return Input::anyKeyDown();
}
eng::Vector3 MousePosition() {
    return Input::mousePosition();
}
int TouchCount() {
    return Input::touchCount();
}
Touch GetTouch(int i) {
    return Input::GetTouch(i);
}
// The engine keeps this switch as a plain variable; the getter and setter pair lets it be bound as
// a static property.
bool GetMultiTouch() {
    return Input::multiTouchEnabled;
}
void SetMultiTouch(bool b) {
    Input::multiTouchEnabled = b;
}
bool GetSimulateMouse() {
    return Input::simulateMouseWithTouches;
}
void SetSimulateMouse(bool b) {
    Input::simulateMouseWithTouches = b;
}

// Each touch crosses as its own copy: the input's list changes every frame.
script::bind::Pushed Touches(lua_State* L) {
    const auto& touches = Input::touches();
    lua_createtable(L, static_cast<int>(touches.size()), 0);
    for (std::size_t i = 0; i < touches.size(); ++i) {
        script::bind::Stack<Touch>::Push(L, Touch(touches[i]));
        // Lua lists count from 1, so touch 0 goes into slot 1. The table is at -2 because the
        // pushed touch lies on top, and lua_rawseti pops that touch again.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return {1};
}

int FingerId(const Touch& t) {
    return t.fingerId;
}
eng::Vector2 Position(const Touch& t) {
    return t.position;
}
eng::Vector2 DeltaPosition(const Touch& t) {
    return t.deltaPosition;
}
float DeltaTime(const Touch& t) {
    return t.deltaTime;
}
int TapCount(const Touch& t) {
    return t.tapCount;
}
eng::TouchPhase Phase(const Touch& t) {
    return t.phase;
}

}  // namespace

void RegisterInput(lua_State* L) {
    namespace bind = script::bind;
    bind::Enum(L, "TouchPhase",
               {{"Began", 0}, {"Moved", 1}, {"Stationary", 2}, {"Ended", 3}, {"Canceled", 4}});
    // Declared empty first, because the block below looks the table up by this global name to fill
    // it.
    bind::Enum(L, "KeyCode", {});
    {
        // Too many values for a written list: filled from the engine's table.
        lua_getglobal(L, "KeyCode");
        for (const auto& [name, code] : eng::KeyCodeNames()) {
            lua_pushinteger(L, static_cast<lua_Integer>(code));
            // lua_setfield needs a null-terminated key, hence the std::string copy. It pops the
            // number, which leaves the table on top for the next round.
            lua_setfield(L, -2, std::string(name).c_str());
        }
        // Takes the KeyCode table off again, so the stack is as it was before the block.
        lua_pop(L, 1);
    }

    bind::Class<Touch>(L, "Touch")
        .ReadOnly<&FingerId>("fingerId")
        .ReadOnly<&Position>("position")
        .ReadOnly<&DeltaPosition>("deltaPosition")
        .ReadOnly<&DeltaTime>("deltaTime")
        .ReadOnly<&TapCount>("tapCount")
        .ReadOnly<&Phase>("phase");

    bind::Class<Input>(L, "Input")
        .Static<&KeyByCode, &KeyByName>("GetKey")
        .Static<&KeyDownByCode, &KeyDownByName>("GetKeyDown")
        .Static<&KeyUpByCode, &KeyUpByName>("GetKeyUp")
        .Static<&Input::GetMouseButton>("GetMouseButton")
        .Static<&Input::GetMouseButtonDown>("GetMouseButtonDown")
        .Static<&Input::GetMouseButtonUp>("GetMouseButtonUp")
        .Static<&GetTouch>("GetTouch")
        .StaticReadOnly<&AnyKey>("anyKey")
        .StaticReadOnly<&AnyKeyDown>("anyKeyDown")
        .StaticReadOnly<&MousePosition>("mousePosition")
        .StaticReadOnly<&TouchCount>("touchCount")
        .StaticReadOnly<&Touches>("touches")
        .StaticProperty<&GetMultiTouch, &SetMultiTouch>("multiTouchEnabled")
        .StaticProperty<&GetSimulateMouse, &SetSimulateMouse>("simulateMouseWithTouches");
}

}  // namespace camera_wraps
