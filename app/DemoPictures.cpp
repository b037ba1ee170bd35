#include "app/DemoPictures.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/render/ScreenCapture.hpp"
#include "engine/ui/UIWidgets.hpp"

namespace app {

// The download of the demo takes a few frames only: every frame of it is written over the last,
// so the picture shows the latest frame before the bar is full.
void WatchLoadingPicture() {
    auto said = std::make_shared<bool>(false);
    eng::Engine::Instance().AddSystem(eng::FramePhase::FrameEnd, [said] {
        eng::GameObject* bar = eng::GameObject::Find("LoadingScreen/Progress");
        eng::GameObject* tip = eng::GameObject::Find("LoadingScreen/Tip");
        auto* slider = bar ? bar->GetComponent<eng::UISlider>() : nullptr;
        auto* label = tip ? tip->GetComponent<eng::UILabel>() : nullptr;
        if (!slider || !label || slider->value() >= 1.f || label->text().rfind("正在更新资源", 0) != 0)
            return;
        if (eng::ScreenCapture::CaptureScreenshot("loading.png") && !*said) {
            *said = true;
            eng::Debug::Log("[demo] picture loading.png: the loading screen mid-download");
        }
    });
}

}  // namespace app
