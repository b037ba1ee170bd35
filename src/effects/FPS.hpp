#pragma once
// The frame-rate monitor on the host object: measures the rate over periods of three seconds
// of unscaled time, and shows it with the battery, memory and script heap figures on the overlay.
// Its rate decides the effect quality levels.
#include <string>
#include <string_view>

#include "engine/core/Component.hpp"
#include "src/util/Helper.hpp"

namespace eng {
class Pool;
}

class FPS final : public eng::Behaviour, public Helper::FrameRateSource {
  public:
    std::string_view GetKindName() const override { return "FPS"; }

    float x_ = 0;       ///< overlay left, pixels
    float y_ = 0;       ///< overlay top, pixels; screen height / 1.5 once made
    float curFPS = 60;  ///< frames per second; 60 until the first measurement
    bool hideFPS = false;

    void PauseFpsCount() { isPause = true; }
    /// Counts again from zero when it was paused.
    void ResumeFpsCount();
    /// Tells every active effect in the pool's group the current rate.
    void OnFpsChangedSpawnPool(eng::Pool* pool);

    float GetCurFPS() const override { return curFPS; }
    const std::string& OverlayText() const { return text_; }

    static constexpr float kPeriod = 3;  ///< seconds of unscaled time per measurement

  protected:
    void Awake() override;
    void Update() override;
    void OnGUI() override;

  private:
    void RebuildText();

    float time_elapsed_ = 0;
    float frame_number_ = 0;
    bool isPause = false;
    std::string text_;
    int nLastGC = 0;  // kilobytes of script heap at the last rebuild
};
