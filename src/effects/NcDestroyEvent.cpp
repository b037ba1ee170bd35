#include "src/effects/NcDestroyEvent.hpp"

void NcDestroyEvent::OnDestroy() {
    // Cleared before the call, so a callback that throws or destroys more cannot run twice.
    auto callback = std::move(onDestroyEvt);
    onDestroyEvt = nullptr;
    if (callback) callback();
}
