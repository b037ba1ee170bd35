// Models (`.vmodel`): read; a model that reads is written again, must read back the same, and is
// posed at a few times of each clip, as the client does each frame.
#include <cstdlib>

#include "FuzzSupport.hpp"
#include "engine/assets/ModelData.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    eng::ModelData model;
    std::string error;
    if (!eng::ReadModel(std::span<const std::uint8_t>(data, size), model, error)) return 0;
    const std::string again = eng::WriteModel(model);
    eng::ModelData back;
    if (!eng::ReadModel(std::span(reinterpret_cast<const std::uint8_t*>(again.data()), again.size()), back,
                        error) ||
        !(back == model))
        std::abort();
    std::vector<eng::BonePose> pose;
    std::vector<eng::Matrix4x4> matrices;
    for (const auto& clip : model.clips)
        for (float t : {-1.f, 0.f, clip.duration * 0.37f, clip.duration, clip.duration + 1}) {
            eng::SampleClip(model, clip, t, pose);
            eng::PoseToModelSpace(model, pose, matrices);
        }
    return 0;
}
