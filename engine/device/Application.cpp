#include "engine/device/Application.hpp"

#include "engine/core/Engine.hpp"

namespace eng {

namespace {
// The frame loop paces itself and ends on the application's word.
const bool kApplicationHooks = [] {
    Engine::AddFrameHooks({.reset = &Application::Reset,
                           .targetFrameRate = [] { return Application::targetFrameRate; },
                           .quitRequested = &Application::QuitRequested});
    return true;
}();
}  // namespace

void Application::Quit(int exitCode) {
    if (!quitCode_) quitCode_ = exitCode;
}

void Application::Reset() {
    targetFrameRate = 30;
    sleepTimeout = SystemSetting;
    quitCode_.reset();
    openedUrls.clear();
}

}  // namespace eng
