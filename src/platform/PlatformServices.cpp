#include "src/platform/PlatformServices.hpp"

#include "engine/core/Log.hpp"
#include "engine/device/SystemInfo.hpp"
#include "engine/input/Input.hpp"
#include "src/core/Bootstrap.hpp"
#include "src/core/StepReport.hpp"
#include "src/platform/GameLuaAPI.hpp"
#include "src/platform/SDK.hpp"

namespace platform {

void RegisterPlatformTypes() {
    SDK::Register();
    core::SetInstallationUuidSource([]() -> std::string {
        try {
            return SDK::UUID();
        } catch (const std::exception& e) {
            // Step reports must not fail because the phone side did.
            eng::Debug::LogWarning(std::string("device id from the phone side failed: ") + e.what());
            return eng::SystemInfo::deviceUniqueIdentifier();
        }
    });
    core::SetUidSink([](const std::string& uid) { GameLuaAPI::Uid = uid; });
    // The phone's back key arrives as Escape.
    Bootstrap::GetHooks().onBackKey = [] {
        if (eng::Input::GetKeyUp(eng::KeyCode::Escape)) SDK::OnBackKey();
    };
}

}  // namespace platform
