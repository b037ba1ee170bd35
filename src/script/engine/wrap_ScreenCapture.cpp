// ScreenCapture.CaptureScreenshot(name): a picture of the frame, when the client draws.
#include "engine/render/ScreenCapture.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineWraps.hpp"

namespace script::engine_wraps {
namespace {
bool CaptureScreenshot(std::string name) {
    return eng::ScreenCapture::CaptureScreenshot(name);
}
}  // namespace

void RegisterScreenCapture(lua_State* L) {
    bind::Class<eng::ScreenCapture>(L, "ScreenCapture").Static<&CaptureScreenshot>("CaptureScreenshot");
}

}  // namespace script::engine_wraps
