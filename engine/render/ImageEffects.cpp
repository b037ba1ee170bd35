/*
 * Gives the type registry both image effect kinds and a settable entry for each of their fields.
 */
#include "engine/render/ImageEffects.hpp"

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.hpp"

namespace eng {

void RegisterImageEffectTypes() {
    auto& registry = TypeRegistry::Instance();
    // This one name stands for both kinds: once it is found, Vignette is not registered again
    // either.
    if (registry.Find("MotionBlur")) return;
    TypeInfo& blur = registry.Register<MotionBlur>("MotionBlur");
    blur.fields["blurAmount"] = FieldOf(&MotionBlur::blurAmount);
    blur.fields["extraBlur"] = FieldOf(&MotionBlur::extraBlur);
    blur.fields["shaderName"] = FieldOf(&MotionBlur::shaderName);
    registry.Register<Vignette>("Vignette").fields["intensity"] = FieldOf(&Vignette::intensity);
}

}  // namespace eng
