// Animator controllers: parameters, layers, states and transitions; a few frames of one.
#include "FuzzSupport.hpp"
#include "engine/anim/AnimatorController.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    std::string error;
    (void)eng::AnimatorController::FromText("fuzz", fuzz::Text(data, size), &error);
    return 0;
}
