/*
 * Gathers labels in one list while readers get the other, so a reader sees a finished pass. The
 * frame hooks clear the building list before OnGUI and swap the two afterwards.
 */
#include "engine/device/Overlay.hpp"

#include "engine/core/Engine.hpp"

namespace eng {
namespace {
// Each frame's labels are gathered while the components' OnGUI runs.
const bool kOverlayHooks = [] {
    Engine::AddFrameHooks(
        {.beforeGUI = &Overlay::BeginFrame, .afterGUI = &Overlay::EndFrame, .reset = &Overlay::Clear});
    return true;
}();
struct OverlayState {
    std::vector<OverlayLabel> building;
    std::vector<OverlayLabel> shown;
};
OverlayState& State() {
    static OverlayState state;
    return state;
}
}  // namespace

void Overlay::Label(Rect rect, std::string text, Color color) {
    State().building.push_back({rect, std::move(text), color});
}
const std::vector<OverlayLabel>& Overlay::Labels() {
    return State().shown;
}
void Overlay::BeginFrame() {
    State().building.clear();
}
void Overlay::EndFrame() {
    // Swapping copies no labels; the older set lands in building until BeginFrame clears it.
    State().shown.swap(State().building);
}
void Overlay::Clear() {
    State() = {};
}

}  // namespace eng
