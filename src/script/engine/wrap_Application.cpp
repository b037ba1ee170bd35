/*
 * Gives scripts the application, screen and sleep-timeout tables, all made of static members, so
 * no instance is involved. Thin wrappers fix the quit code and turn filesystem paths into strings.
 */
#include "engine/device/Application.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineWraps.hpp"

namespace script::engine_wraps {
namespace {
// Quitting without a code reports 0, the usual exit status for success.
void Quit0() {
    eng::Application::Quit(0);
}
void Quit1(int code) {
    eng::Application::Quit(code);
}
void OpenURL(std::string url) {
    eng::Application::OpenURL(std::move(url));
}
// Scripts get plain text, since the engine's value is a path object.
std::string DataPath() {
    return eng::Application::persistentDataPath().string();
}
std::string StreamingPath() {
    return eng::Application::streamingAssetsPath().string();
}
}  // namespace

void RegisterApplication(lua_State* L) {
    // Only the frame rate and the sleep timeout can be written by scripts.
    bind::Class<eng::Application>(L, "Application")
        .Static<&Quit0, &Quit1>("Quit")
        .Static<&OpenURL>("OpenURL")
        .StaticField<&eng::Application::targetFrameRate>("targetFrameRate")
        .StaticField<&eng::Application::sleepTimeout>("sleepTimeout")
        .StaticReadOnly<&eng::Application::platform>("platform")
        .StaticReadOnly<&eng::Application::version>("version")
        .StaticReadOnly<&eng::Application::isMobilePlatform>("isMobilePlatform")
        .StaticReadOnly<&eng::Application::isEditor>("isEditor")
        .StaticReadOnly<&DataPath>("persistentDataPath")
        .StaticReadOnly<&StreamingPath>("streamingAssetsPath");
    bind::Class<eng::Screen>(L, "Screen")
        .StaticReadOnly<&eng::Screen::width>("width")
        .StaticReadOnly<&eng::Screen::height>("height")
        .StaticReadOnly<&eng::Screen::dpi>("dpi");
    // The values come from the engine's own constants, so they can be assigned straight to
    // Application.sleepTimeout.
    bind::Enum(
        L, "SleepTimeout",
        {{"NeverSleep", eng::Application::NeverSleep}, {"SystemSetting", eng::Application::SystemSetting}});
}

}  // namespace script::engine_wraps
